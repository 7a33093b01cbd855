#include "graphs/plot2d/PltPntInspector.h"

#include "curves/Curve.h"
#include "graphs/plot2d/PlotContinua.h"
#include "graphs/plot2d/PlotControls.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"

namespace zq::graphs {

using namespace ui;
using curves::TCurve;

TPltPntInspector::TPltPntInspector(TComponent* Owner) : TForm(Owner) {
  SetName("PltPntInspector");
  SetCaption("Точки");
  SetClientSize(200, 300);
  PanelInspector = new TPanel(this);
  PanelInspector->SetName("PanelInspector");
  PanelInspector->SetParent(this);
  PanelInspector->SetAlign(alClient);
  PanelInspector->SetBevelOuter(bvNone);
  PanelTop = new TPanel(this);
  PanelTop->SetName("PanelTop");
  PanelTop->SetParent(PanelInspector);
  PanelTop->SetAlign(alTop);
  PanelTop->SetHeight(52);
  PanelTop->SetBevelOuter(bvNone);
  cbClosed = new TCheckBox(this);
  cbClosed->SetName("cbClosed");
  cbClosed->SetParent(PanelTop);
  cbClosed->SetBounds(4, 2, 150, 20);
  cbClosed->SetCaption("Замкнутый");
  cbClosed->OnClick = [this](TObject*) {
    if (fFilling || !FContinuum) return;
    FContinuum->SetClosed(cbClosed->Checked());
    if (OnChanged) OnChanged();
  };
  lParameter = new TLabel(this);
  lParameter->SetParent(PanelTop);
  lParameter->SetBounds(4, 28, 70, 18);
  lParameter->SetCaption("Параметр");
  seParameter = RealSpinEdit(this, PanelTop, "seParameter", Bounds(76, 26, 110, 22));
  seParameter->OnChange = [this](TObject*) {
    if (fFilling || !FContinuum) return;
    FContinuum->SetParameter(seParameter->Value());
    if (OnChanged) OnChanged();
  };
  sgPoints = new TStringGrid(this);
  sgPoints->SetName("sgPoints");
  sgPoints->SetParent(PanelInspector);
  sgPoints->SetAlign(alClient);
  sgPoints->SetColCount(5);
  sgPoints->SetRowCount(2);
  sgPoints->SetFixedCols(1);
  sgPoints->SetFixedRows(1);
  sgPoints->SetOptions(sgPoints->Options() + TGridOptions{goEditing});
  sgPoints->SetColWidths(0, 28);
  sgPoints->SetCells(0, 0, "N");
  sgPoints->SetCells(1, 0, "X");
  sgPoints->SetCells(2, 0, "Y");
  sgPoints->SetCells(3, 0, "");
  sgPoints->SetCells(4, 0, "");
  sgPoints->OnSelectCell = [this](TObject*, int, int ARow, bool& CanSelect) {
    if (fFilling) return;
    if (!PntCanSelect) return;
    CanSelect = true;
    if (FContinuum && ARow >= 1 && ARow <= FContinuum->Count() && OnSelectPoint)
      OnSelectPoint(FContinuum->GetItem(ARow - 1));
  };
  sgPoints->OnSetEditText = [this](TObject*, int ACol, int ARow, const std::string& Value) {
    CellEdited(ACol, ARow, Value);
  };
}

TPltPntInspector::~TPltPntInspector() {
  MarkDestroying();
  if (FContinuum) FContinuum->SetInspector(nullptr);
  FContinuum = nullptr;
}

void TPltPntInspector::SetContinuum(TContinuum* Value) {
  if (FContinuum && FContinuum->Inspector() == this) FContinuum->SetInspector(nullptr);
  FContinuum = Value;
  if (FContinuum) FContinuum->SetInspector(this);
  fFilling = true;
  cbClosed->SetChecked(FContinuum && FContinuum->Closed());
  seParameter->SetValue(FContinuum ? FContinuum->Parameter() : 0);
  fFilling = false;
  sgRefresh();
}

void TPltPntInspector::sgRefresh() {
  fFilling = true;
  const int n = FContinuum ? FContinuum->Count() : 0;
  sgPoints->SetRowCount(std::max(2, n + 1));
  sgPoints->SetCells(4, 0, UseEdge ? "Гл." : "Tag");
  for (int i = 0; i < std::max(1, n); ++i) {
    const int r = i + 1;
    if (i >= n) {
      for (int c = 0; c < 5; ++c) sgPoints->SetCells(c, r, "");
      continue;
    }
    TCurve* p = FContinuum->GetItem(i);
    sgPoints->SetCells(0, r, std::to_string(i));
    sgPoints->SetCells(1, r, p->SymbolicXValue ? p->SymbolicX() : FloatToStrF(p->X(), ffGeneral, 8, 0));
    sgPoints->SetCells(2, r, p->SymbolicYValue ? p->SymbolicY() : FloatToStrF(p->Y(), ffGeneral, 8, 0));
    const int kind = curves::CurveTypeOf(p->CurveClass());
    sgPoints->SetCells(3, r, i == 0 || kind < 0 ? "" : curves::CurveTypeName(curves::TCurveType(kind)));
    sgPoints->SetCells(4, r, UseEdge ? (p->Smooth() ? "1" : "0") : std::to_string(p->Tag));
  }
  fFilling = false;
}

TCurve* TPltPntInspector::SelectedPoint() const {
  const int r = sgPoints->Row();
  if (!FContinuum || r < 1 || r > FContinuum->Count()) return nullptr;
  return FContinuum->GetItem(r - 1);
}

void TPltPntInspector::SetSelectedPoint(TCurve* Value) {
  if (!FContinuum || !Value) return;
  const int i = FContinuum->IndexOf(Value);
  if (i < 0) return;
  fFilling = true;
  sgPoints->SetRow(i + 1);
  fFilling = false;
}

void TPltPntInspector::CellEdited(int ACol, int ARow, const std::string& Value) {
  if (fFilling || !FContinuum || ARow < 1 || ARow > FContinuum->Count()) return;
  TCurve* p = FContinuum->GetItem(ARow - 1);
  double v = 0;
  if (ACol == 1 || ACol == 2) {
    if (!TryTextToFloat(Value, v)) return;
    fFilling = true;
    if (ACol == 1)
      p->MoveTo(v, p->Y());
    else
      p->MoveTo(p->X(), v);
    fFilling = false;
  } else if (ACol == 4) {
    int k = 0;
    if (!TryStrToInt(Value, k)) return;
    if (UseEdge)
      p->SetSmooth(k != 0);
    else
      p->Tag = k;
  } else {
    return;
  }
  if (OnChanged) OnChanged();
}

TPointProp::TPointProp(TComponent* Owner) : TForm(Owner) {
  SetName("PointProp");
  SetCaption("Точка");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientSize(220, 130);
  auto label = [this](const char* Text, int T) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetBounds(8, T + 3, 30, 18);
    l->SetCaption(Text);
    return l;
  };
  auto spin = [this](const char* Name, int T) { return RealSpinEdit(this, this, Name, Bounds(40, T, 170, 22)); };
  Label1 = label("X", 8);
  seCoordX = spin("seCoordX", 8);
  Label2 = label("Y", 36);
  seCoordY = spin("seCoordY", 36);
  cbSmooth = new TCheckBox(this);
  cbSmooth->SetName("cbSmooth");
  cbSmooth->SetParent(this);
  cbSmooth->SetBounds(40, 64, 150, 20);
  cbSmooth->SetCaption("Гладкость");
  Button1 = DialogButton(this, this, "Button1", "Принять", Bounds(20, 94, 90, 26), mrOk);
  Button2 = DialogButton(this, this, "Button2", "Отменить", Bounds(118, 94, 90, 26), mrCancel);
}

TCurveProperties::TCurveProperties(TComponent* Owner) : TForm(Owner) {
  SetName("CurveProperties");
  SetCaption("Свойства кривой");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientSize(220, 80);
  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetBounds(8, 11, 70, 18);
  Label1->SetCaption("Параметр");
  ParamSpinEdit = RealSpinEdit(this, this, "ParamSpinEdit", Bounds(80, 8, 130, 22));
  Button1 = DialogButton(this, this, "Button1", "OK", Bounds(20, 44, 90, 26), mrOk);
  Button2 = DialogButton(this, this, "Button2", "Отменить", Bounds(118, 44, 90, 26), mrCancel);
}

}  // namespace zq::graphs
