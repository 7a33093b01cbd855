/*
 * Carries an editor window's requests to its docked 3D view and brings the view's answers back to
 * the editor. Requests travel as strings: Call records the text and then, when the panel has a
 * view, turns it into calls on that view. MakeEditorView fills the panel's View and ties the two
 * sides together with callbacks; until then the pick methods and the camera methods do nothing or
 * return a neutral value. In the other direction a single host object, put in place by
 * InstallEditorViewHost, passes what the views report to the editor of the active model.
 */
#include "shell/editor/EditorView.h"

#include <string>

#include "cad/data/CadPart.h"
#include "cad/object/CadObject.h"
#include "model/bodies/Body.h"
#include "model/elements/ParameterLists.h"
#include "model/elements/UndoRecords.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/ModelFiles.h"
#include "views/InpAnimationWindow.h"

namespace zq::shell {

bool EditorsMakeViews = false;

// ---------------------------------------------------------------- the view panel

void TInputViewPanel::Call(const std::string& What) {
  // Recorded before the view is looked at, so the list grows in an editor without a view too, and
  // also with requests that no branch below knows.
  Calls.push_back(What);
  views::TInpAnimationWindow* v = View;
  if (!v) return;
  // Null when the panel's owner is no editor window; the three "set" requests that need an editor
  // then match no branch and leave the view as it was.
  auto* editor = dynamic_cast<TWizardForm*>(Owner());
  if (What == "Repaint" || What == "Modified" || What == "IdentifiersChanged") {
    v->FormPaint();
  } else if (What == "StopDrawing" || What == "BeginUpdate") {
    v->BeginUpDate();
  } else if (What == "StartDrawing" || What == "EndUpdate") {
    v->EndUpDate();
  } else if (What == "DrawFull" || What == "DrawElement") {
    v->SetDrawFull(What == "DrawFull");
  } else if (What == "FullSingle") {
    v->btnFull_SingleClick(nullptr);
  } else if (What == "FullView") {
    v->tbtnFullViewClick(nullptr);
  } else if (What == "ComponentDragOn" || What == "ComponentDragOff") {
    v->SetCompDragMode(What == "ComponentDragOn");
  } else if (What == "Focus") {
    if (v->EditFocus->CanFocus()) v->EditFocus->SetFocus();
  } else if (What == "Key Esc") {
    v->CancelOperations();
  } else if (What.rfind("MoveWindow ", 0) == 0) {
    // The number starts after the 11 characters of "MoveWindow ", so "MoveWindow 120" gives 120
    // and an unreadable number gives 0. WindEvent holds it only during the call to MoveWindow.
    v->WindEvent = StrToIntDef(What.substr(11), 0);
    v->MoveWindow();
    v->WindEvent = 0;
  } else if (What == "OnSelectPoint set" && editor) {
    v->SetOnSelectPoint([editor](TObject* Picked) { editor->PickInView(Picked); });
  } else if (What == "OnSelectPoint cleared") {
    v->SetOnSelectPoint(nullptr);
  } else if (What == "OnGetPoint set" && editor) {
    v->OnGetPoint = [editor](model::TVisualPoint* Point) { editor->PickSurfaceInView(Point); };
  } else if (What == "OnGetPoint cleared") {
    v->OnGetPoint = nullptr;
  } else if (What == "PartSet set" && editor) {
    // The parts in their places, the ones selected in the list marked.
    v->GetPartSet = [editor] {
      // Built anew at each call of GetPartSet, so the entries follow the parts as they are then.
      // Objects that are no parts are left out, so an entry's place can differ from its object's
      // place in PartSet. The picture index is -1 when the model is no CAD object.
      std::vector<views::TPartSetEntry> entries;
      auto* cadModel = dynamic_cast<cad::TZQCADObject*>(editor->WizardProject());
      for (TObject* o : editor->PartSet())
        if (auto* p = dynamic_cast<cad::TPart*>(o))
          entries.push_back(
              {p->FileName, p->r1l, p->A1l, p->Tag != 0, p, cadModel ? cadModel->PartPictureIndex(p) : -1});
      return entries;
    };
  } else if (What == "PartSet cleared") {
    v->GetPartSet = nullptr;
  } else if (What.rfind("DrawObjectType ", 0) == 0) {
    v->SetDrawObjectType(views::TInpAWindType(StrToIntDef(What.substr(15), 0)));
  }
}

// The handler is stored before the request goes out, and the choice of request tests the stored
// copy because Handler has been moved from. An empty handler clears the view's part set. The view
// panel must exist.
void TWizardForm::SetPartSet(std::function<std::vector<TObject*>()> Handler, const void*) {
  fPartSet = std::move(Handler);
  AllAnimationWindow->Call(fPartSet ? "PartSet set" : "PartSet cleared");
}

int TWizardForm::ViewMouseOperation() const {
  views::TInpAnimationWindow* v = AllAnimationWindow ? AllAnimationWindow->View : nullptr;
  return v ? int(v->MouseOperation()) : 0;
}

bool TWizardForm::CanPickInView() const {
  views::TInpAnimationWindow* v = AllAnimationWindow ? AllAnimationWindow->View : nullptr;
  return v && v->CanDoOperation(views::moGetSC);
}

// Operation is the number of a views::TMouseOperation, the same numbering ViewMouseOperation
// returns. Both handlers are set before the operation starts, and an empty one clears what an
// earlier pick left behind. Without a view neither answer is called.
void TWizardForm::StartViewPick(int Operation, bool ReverseNormal, TFrameAnswer OnFrame, TNormalAnswer OnNormal) {
  views::TInpAnimationWindow* v = AllAnimationWindow ? AllAnimationWindow->View : nullptr;
  if (!v) return;
  v->ReverseNormal = ReverseNormal;
  if (OnFrame)
    v->SetOnGetSC([OnFrame](model::TGrid* Grid) {
      // The pointers lead into the grid itself; a null grid reaches OnFrame as two null pointers,
      // so the handler has to test them.
      if (Grid)
        OnFrame(&Grid->Point, &Grid->Orientation);
      else
        OnFrame(nullptr, nullptr);
    });
  else
    v->SetOnGetSC(nullptr);
  if (OnNormal)
    v->SetonGetNormal([OnNormal](const numerics::TVector3& Normal, const numerics::TVector3& Point, TObject* Sender) {
      // The editor learns only whether an object came with the normal, not which one.
      OnNormal(Normal, Point, Sender != nullptr);
    });
  else
    v->SetonGetNormal(nullptr);
  v->SetMouseOperation(views::TMouseOperation(Operation));
}

void TWizardForm::EndViewPick() {
  if (views::TInpAnimationWindow* v = AllAnimationWindow ? AllAnimationWindow->View : nullptr) v->EndMouseOperation();
}

void TWizardForm::SetDrawObjectType(int Type) {
  // Kept in the field as well, because without a view the request is only recorded.
  fDrawObjectType = Type;
  AllAnimationWindow->Call("DrawObjectType " + std::to_string(Type));
}

void TInputViewPanel::BindModel(model::TZQCustomObject* Model) {
  if (!View) return;
  // A null model is handed on too, which takes the old one out of the view; the camera then stays
  // as it is.
  View->SetZQSimpleObject(Model);
  if (!Model) return;
  // The camera the model's text kept: a main model's orientation, and in
  // every case the target point and the distance.
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(Model);
  // Only a multibody object that is not the main one keeps the view's present orientation; a model
  // of another class fails the cast and is treated like a main one.
  if (!mbs || mbs->IsMainObject) {
    View->AViewR = Model->DesktopOrientation;
    View->GLView->SetOrientation(View->AViewR);
  }
  View->GLView->TargetPnt = Model->DesktopPoint;
  View->GLView->FDistance = Model->DesktopDistance;
  View->FormPaint();
}

void TInputViewPanel::SaveDesktopView(TStringList& Lines) const {
  if (!View) return;
  const numerics::TMatrix3& a = View->AViewR;
  std::string text = "  a={";
  // Indices run from 1, row by row. i + j > 2 fails only for the first element, so a space stands
  // before every number but that one: the unit matrix gives "a={1 0 0 0 1 0 0 0 1};".
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) text += (i + j > 2 ? " " : "") + FloatToStr(a[i][j]);
  Lines.Add(text + "};");
  const numerics::TVector3& t = View->GLView->TargetPnt;
  Lines.Add("  target={" + FloatToStr(t[1]) + " " + FloatToStr(t[2]) + " " + FloatToStr(t[3]) + "};");
  Lines.Add("  distance=" + FloatToStr(View->GLView->FDistance) + ";");
}

views::TInpAnimationWindow* MakeEditorView(
    TWizardForm& Editor, const std::function<views::TInpAnimationWindow*(TWizardForm& Editor)>& Make) {
  TInputViewPanel* panel = Editor.AllAnimationWindow;
  if (!panel) return nullptr;
  // A second call returns the view already made and does not call Make. The callbacks set below
  // hold plain pointers to the editor and the view, so neither may be called after its target is
  // gone.
  if (panel->View) return panel->View;
  auto* view = Make ? Make(Editor) : new views::TInpAnimationWindow(&Editor);
  view->SetName("AllAnimationWindow");
  view->DragKind = ui::dkDrag;
  view->ManualDock(panel, ui::alClient);
  view->SetVisible(true);
  panel->View = view;
  // The view's mouse operations show their hints in the editor's
  // information window.
  TWizardForm* editor = &Editor;
  // The line receiver is set anew when an operation starts; the information window is looked up
  // for each line, and lines are dropped while there is none.
  view->fOnMouseOperation = [editor, view](TObject*) {
    editor->AnimationMouseOperation(view->MouseOperationName(view->MouseOperation()));
    view->SetonSendInfo([editor](const std::string& Line) {
      if (editor->MouseOperationInfoForm) editor->MouseOperationInfoForm->AddLine(Line);
    });
  };
  view->fOnEndMouseOperation = [editor](TObject*) { editor->AnimationEndMouseOperation(nullptr); };
  // Ending from the editor's side: the line receiver goes first, and the view is told to end only
  // if an operation is still running.
  editor->OnEndViewMouseOperation = [view] {
    view->SetonSendInfo(nullptr);
    if (view->MouseOperation() != views::moNone) view->EndMouseOperation();
  };
  editor->OnViewWheel = [view](int Wind) {
    view->WindEvent = Wind;
    view->MoveWindow();
    view->WindEvent = 0;
  };
  // Hands over the model alone; the camera kept in the model is applied by BindModel.
  view->SetZQSimpleObject(Editor.WizardProject());
  return view;
}

// ---------------------------------------------------------------- the host of the views

namespace {

// Looks the editor up at every call, so a change of the active model needs no new host. Without a
// main window, an active model or an editor of class TZQWizardForm, the notifications do nothing.
// The last two methods ask for the editor of the model they are given, not of the active one.
class TEditorViewHost : public views::IInpViewHost {
 public:
  explicit TEditorViewHost(TMainModels* M) : Models(M) {}
  TMainModels* Models;

  TZQWizardForm* Editor() const {
    model::TZQCustomObject* m = Models ? Models->ActiveProject() : nullptr;
    return m ? dynamic_cast<TZQWizardForm*>(m->GetWizardForm()) : nullptr;
  }
  static TZQWizardForm* EditorOf(model::TZQCustomObject* Model) {
    return Model ? dynamic_cast<TZQWizardForm*>(Model->GetWizardForm()) : nullptr;
  }

  bool MainWindowExists() override { return Models != nullptr; }
  model::TZQCustomObject* GetActiveProject() override { return Models ? Models->ActiveProject() : nullptr; }
  model::TDragElement* DragElement() override { return Models ? Models->DragElement.get() : nullptr; }
  void btnCancelDragClick() override {
    if (TZQWizardForm* w = Editor()) w->SetDragEvent(deDragCancel);
  }
  void OnBodyMove() override {
    if (TZQWizardForm* w = Editor()) w->OnBodyMove();
  }
  void OnGEMove(model::TBasicElement* Element) override {
    if (TZQWizardForm* w = Editor()) w->OnGEMove(Element);
  }
  void RefreshBodyState(model::TBody* Body) override {
    if (TZQWizardForm* w = Editor()) w->RefreshBodyState(Body);
  }
  void ObjectDataModified(bool Value) override {
    if (TZQWizardForm* w = Editor()) w->ObjectDataModified(Value);
  }
  void AddFromDrop(const numerics::TVector3& Point) override {
    if (TZQWizardForm* w = Editor()) w->AddFromDrop(Point);
  }
  void ObjectViewKeyDown(uint16_t& Key, ui::TShiftState Shift) override {
    if (TZQWizardForm* w = Editor()) w->ObjectViewKeyDown(Key, Shift);
  }
  bool WizardOnFirstPage(model::TZQCustomObject* Model) override {
    TZQWizardForm* w = EditorOf(Model);
    return w && w->WActiveTab() == 0;
  }
  void RefreshFirstDataForm(model::TZQCustomObject* Model) override {
    TZQWizardForm* w = EditorOf(Model);
    if (w && !w->DataFormSet.empty() && w->DataFormSet[0]) w->DataFormSet[0]->RefreshData();
  }
};

std::unique_ptr<TEditorViewHost>& TheHost() {
  static std::unique_ptr<TEditorViewHost> host;
  return host;
}

}  // namespace

void InstallEditorViewHost(TMainModels* Models) {
  if (!Models) {
    // The views let go of the host before it is destroyed, since they hold only a plain pointer to
    // it.
    views::SetInpViewHost(nullptr);
    TheHost().reset();
    return;
  }
  // TheHost owns the object; Models is only referred to, so it must outlive the host or be
  // withdrawn first by a call with null.
  TheHost() = std::make_unique<TEditorViewHost>(Models);
  views::SetInpViewHost(TheHost().get());
}

}  // namespace zq::shell
