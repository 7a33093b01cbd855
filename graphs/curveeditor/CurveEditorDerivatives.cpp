// The curve editor's derivative and curvature graphs: 2001 points of the
// first curve in a graph window of variables owned by the editor (one
// window for the derivatives, one for the curvatures).
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/Continuum.h"
#include "graphs/curveeditor/CurveDerivatives.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"

namespace zq::graphs {

using namespace ui;

void TCurveEditorFrm::tlbDerivClick(TObject*) {
  // In a window that is not modal both derivative items need a function curve; in a modal one they
  // are enabled regardless, though miDeriv2 is still hidden for other curves.
  const bool function = fGrWin->FunctionOnly();
  miDeriv2->SetVisible(function);
  miCurvature2->SetVisible(function);
  if (!Modal()) {
    miDeriv->SetEnabled(function);
    miDeriv2->SetEnabled(function);
  } else {
    miDeriv->SetEnabled(true);
    miDeriv2->SetEnabled(true);
  }
}

void TCurveEditorFrm::miDerivClick(TObject* Sender) {
  auto* item = dynamic_cast<TComponent*>(Sender);
  // The tag is the kind passed to CurveDerivativePoints, 1 to 4. A sender that is no component
  // counts as kind 1.
  const int tag = item ? item->Tag : 1;
  curves::TContinuumList* list = fGrWin->Continuums;
  curves::TCustomContinuum* c = list && list->Count() > 0 ? list->GetItem(0) : nullptr;
  // Checked here to give the user a message; CurveDerivativePoints would refuse such a curve too,
  // but silently.
  if (!c || c->Count() < 2) {
    base::ProgramMessageDlg(base::LocalisedStrings(1932), platform::mtError, {platform::mbOK}, 0);
    return;
  }
  std::vector<double> xs, ys;
  if (!CurveDerivativePoints(*c, tag, fGrWin->FunctionOnly(), xs, ys)) return;
  const bool derivative = tag <= 2;
  // A reference to the member, so the assignment below stores the new window in the editor, and
  // slot stays valid after this method returns.
  TZQVarGraphs*& w = derivative ? fDerivativeWindow : fSmoothnessWindow;
  if (!w) {
    w = new TZQVarGraphs(this);
    TZQVarGraphs** slot = &w;
    // Clears the member when the window goes, so the next click creates a new one instead of using
    // a dangling pointer. The external handler is called first, while the pointer is still stored.
    w->OnDestroyVarGrWin = [this, slot](TObject* Sender) {
      auto* gone = static_cast<TZQVarGraphs*>(*slot);
      if (OnDestroyGraphWindowExternal) OnDestroyGraphWindowExternal(gone);
      *slot = nullptr;
      (void)Sender;
    };
    if (derivative) {
      w->SetDimMarkAbscissa(GetDerivativeAbscissaCaption());
    } else {
      w->SetDimMarkAbscissa(GetCurvatureAbscissaCaption());
      w->SetDimMarkOrdinate(GetCurvatureOrdinateCaption());
    }
  }
  if (OnAddGraphWindow) OnAddGraphWindow(w);
  auto* v = new TCustomGraphVar(nullptr);
  v->SetAvailDropTargets(2);
  v->XValues.resize(xs.size());
  v->YValues.resize(ys.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    v->XValues[i] = float(xs[i]);
    v->YValues[i] = float(ys[i]);
  }
  const int caption = tag == 1 ? 743 : tag == 2 ? 744 : tag == 3 ? 745 : 1203;
  v->SetCaption(base::LocalisedStrings(caption));
  w->AddGraphVar(v, true);
  w->Refresh();
  // The alignment and the size of 80 are applied only while the window is not aligned to the top,
  // so later clicks leave an aligned window's size alone.
  if (w->Align() != alTop) {
    w->SetAlign(alTop);
    w->SetContainerSize(80);
  }
  w->SetFullView(false);
  // Over a modal editor the window stays on top; else it takes the
  // editor's style.
  w->SetFormStyle(Modal() ? fsStayOnTop : FormStyle());
  w->Show();
}

}  // namespace zq::graphs
