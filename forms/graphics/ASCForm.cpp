// The sub-form of imported triangle meshes.

#include "forms/graphics/ASCForm.h"

#include <cmath>

#include "forms/EditorHost.h"
#include "forms/graphics/PolyForm.h"
#include "forms/joints/FormControls.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Menus.h"

namespace zq::forms {

using controls::Make;
using controls::MakeCaptioned;
using controls::MakeLabel;
using namespace graphics;

std::string TASCForm::CoordinateText(double Value) { return FloatToStrGeneral(Value, 6); }

// Builds the controls and wires their handlers, but loads no mesh data. SetCurrentData fills the
// lists and row counts later, and the two grids pull their cell text from the current record
// through callbacks.
TASCForm::TASCForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("ASCForm");
  SetBounds(0, 0, 320, 420);
  Panel1 = Make<ui::TPanel>(this, PanelData, "Panel1");
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(54);
  MakeLabel(this, Panel1, "lbSmoothAngle", "Угол сглаживания", 8, 9, 130);
  seSmoothAngle = Make<base::TZqRXSpinEdit>(this, Panel1, "seSmoothAngle");
  seSmoothAngle->SetBounds(140, 6, 90, 21);
  seSmoothAngle->SetValueType(ui::vtFloat);
  seSmoothAngle->SetDecimal(2);
  seSmoothAngle->SetMinValue(0);
  seSmoothAngle->SetMaxValue(180);
  seSmoothAngle->SetIncrement(10);
  WireSpinEdit(seSmoothAngle, true);
  chkVerticesVisible = MakeCaptioned<ui::TCheckBox>(this, Panel1, "chkVerticesVisible", "Вершины видимы", "", 8, 32,
                                                    200, 18);
  chkVerticesVisible->OnClick = [this](TObject* s) { Guarded([&] { chkVerticesVisibleClick(s); }); };

  PanelForMirror = Make<ui::TPanel>(this, PanelData, "PanelForMirror");
  PanelForMirror->SetAlign(ui::alBottom);
  PanelForMirror->SetHeight(50);
  rgMirrorAxis = MakeCaptioned<ui::TRadioGroup>(this, PanelForMirror, "rgMirrorAxis", "Ось зеркального отражения", "",
                                                4, 2, 200, 44);
  for (const char* item : {"x", "y", "z"}) rgMirrorAxis->Items().Add(item);
  rgMirrorAxis->SetColumns(3);
  rgMirrorAxis->SetItemIndex(0);
  Button1 = MakeCaptioned<ui::TButton>(this, PanelForMirror, "Button1", "Отразить",
                                       "Выполнить зеркальное отражение относительно выбранной оси", 210, 14, 90, 25);
  Button1->OnClick = [this](TObject* s) { Guarded([&] { MirrorReflectClick(s); }); };
  PanelForComputeEdges = Make<ui::TPanel>(this, PanelData, "PanelForComputeEdges");
  PanelForComputeEdges->SetAlign(ui::alBottom);
  PanelForComputeEdges->SetHeight(26);
  chkComputeEdges = MakeCaptioned<ui::TCheckBox>(this, PanelForComputeEdges, "chkComputeEdges",
                                                 "Автоматический расчет ребер", "", 8, 4, 260, 18);
  chkComputeEdges->OnClick = [this](TObject* s) { Guarded([&] { chkComputeEdgesClick(s); }); };

  gbSize = MakeCaptioned<ui::TGroupBox>(this, PanelData, "gbSize", "Размер", "", 4, 60, 300, 20);
  gbSize->SetVisible(false);

  PageControl1 = Make<ui::TPageControl>(this, PanelData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  tsVertices = PageControl1->AddPage("Вершины");
  tsVertices->SetName("tsVertices");
  TabSheet1 = PageControl1->AddPage("Треугольники");
  TabSheet1->SetName("TabSheet1");
  tsEdges = PageControl1->AddPage("Дуги");
  tsEdges->SetName("tsEdges");
  tsFaces = PageControl1->AddPage("Поверхности");
  tsFaces->SetName("tsFaces");

  PointGrid = Make<ui::TDataTable>(this, tsVertices, "PointGrid");
  PointGrid->SetAlign(ui::alClient);
  PointGrid->SetColumns({"", "X", "Y", "Z"});
  PointGrid->SetColWidths(0, 60);
  // Cells are read from the record on request, so the grid keeps no copy of the coordinates.
  // Column 0 shows a one-based row number, and columns 1 to 3 index the vector directly because
  // its components are numbered from 1. A missing record, a row out of range or a non-finite
  // coordinate gives an empty cell.
  PointGrid->CellText = [this](int Col, int Row) -> std::string {
    const IASCRec* r = Rec();
    if (!r || Row < 0 || Row >= int(r->VertexArray.size())) return {};
    if (Col == 0) return std::to_string(Row + 1);
    const double v = r->VertexArray[size_t(Row)][Col];
    return std::isfinite(v) ? CoordinateText(v) : std::string();
  };
  // This panel is the parent of FaceGrid, which covers it completely. When SetCurrentData hides
  // the grid for a mesh with no triangles, the panel's caption shows through.
  auto* noFaces = Make<ui::TPanel>(this, TabSheet1, "PanelNoFaces");
  noFaces->SetCaption("Нет полигонов");
  noFaces->SetAlign(ui::alClient);
  FaceGrid = Make<ui::TDataTable>(this, noFaces, "FaceGrid");
  FaceGrid->SetAlign(ui::alClient);
  FaceGrid->SetColumns({"", "", "", ""});
  FaceGrid->SetShowHeader(false);
  FaceGrid->SetColWidths(0, 60);
  // Vertex indices are shown exactly as stored in the triple, with no offset added; only the row
  // number in column 0 is shifted by one.
  FaceGrid->CellText = [this](int Col, int Row) -> std::string {
    const IASCRec* r = Rec();
    if (!r || Row < 0 || Row >= int(r->TriangleArray.size())) return {};
    const TIndexTriple& t = r->TriangleArray[size_t(Row)];
    switch (Col) {
      case 0: return std::to_string(Row + 1);
      case 1: return std::to_string(t.i1);
      case 2: return std::to_string(t.i2);
      default: return std::to_string(t.i3);
    }
  };

  cbEdges = Make<base::TZQCheckListBox>(this, tsEdges, "cbEdges");
  cbEdges->SetAlign(ui::alClient);
  cbEdges->SetMultiSelect(true);
  cbEdges->OnClickCheck = [this](TObject* s) { Guarded([&] { cbEdgesClickCheck(s); }); };
  ppmEdges = new ui::TPopupMenu(this);
  ppmEdges->SetName("ppmEdges");
  ppmEdges->Items()->AddItem("Показать все дуги", [this](TObject* s) { Guarded([&] { btnShowAllEdgesClick(s); }); })
      ->SetName("btnShowAllEdges");
  ppmEdges->Items()->AddItem("Скрыть все дуги", [this](TObject* s) { Guarded([&] { btnHideAllEdgesClick(s); }); })
      ->SetName("btnHideAllEdges");
  cbEdges->SetPopupMenu(ppmEdges);

  cbSurfaces = Make<base::TZQCheckListBox>(this, tsFaces, "cbSurfaces");
  cbSurfaces->SetAlign(ui::alClient);
  cbSurfaces->SetMultiSelect(true);
  cbSurfaces->OnClickCheck = [this](TObject* s) { Guarded([&] { cbSurfacesClickCheck(s); }); };
  ppmFaces = new ui::TPopupMenu(this);
  ppmFaces->SetName("ppmFaces");
  miShowAllFaces = ppmFaces->Items()->AddItem("Показать все поверхности",
                                              [this](TObject* s) { Guarded([&] { miShowAllFacesClick(s); }); });
  miShowAllFaces->SetName("miShowAllFaces");
  // Both menu items share miShowAllFacesClick, which tells them apart by Tag: 0 shows the faces, 1
  // hides them.
  miShowAllFaces->Tag = 0;
  miHideAllFaces = ppmFaces->Items()->AddItem("Скрыть все поверхности",
                                              [this](TObject* s) { Guarded([&] { miShowAllFacesClick(s); }); });
  miHideAllFaces->SetName("miHideAllFaces");
  miHideAllFaces->Tag = 1;
  cbSurfaces->SetPopupMenu(ppmFaces);
  cbFaces = Make<ui::TComboBox>(this, tsFaces, "cbFaces");
  cbFaces->SetVisible(false);

  if (IEditorHost* view = aWindow()) view->SetVerticesVisible(false);
  PageControl1->SetActivePage(tsVertices);
}

// The pick callback captures this form, so it must not outlive it. It is removed only when this
// form is still the registered installer, which leaves alone a callback that another form has set
// since.
TASCForm::~TASCForm() {
  if (IEditorHost* view = aWindow(); view && view->OnSelectPointInstaller() == static_cast<const void*>(this))
    view->SetOnSelectPoint({}, nullptr);
}

void TASCForm::RepaintView() {
  if (IEditorHost* view = aWindow()) view->RepaintView();
}

// Loads the record into the controls. NewDataInit is raised meanwhile so that handlers triggered
// by these assignments return early instead of writing back to the record. The earlier value is
// restored rather than cleared, so a call made while the flag is already up leaves it up. Without
// a record, the method stops after the base class call and the controls keep their previous
// contents.
void TASCForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  IASCRec* r = Rec();
  if (!r) return;
  const bool old = NewDataInit;
  NewDataInit = true;
  PanelForComputeEdges->SetVisible(r->CanComputeEdges);
  if (r->CanComputeEdges) chkComputeEdges->SetChecked(r->ComputeEdges);
  seSmoothAngle->SetValue(r->Smoothing);

  const int vertices = int(r->VertexArray.size());
  const int triangles = int(r->TriangleArray.size());
  PointGrid->SetRowCount(vertices);
  PointGrid->SetVisible(vertices > 0);
  FaceGrid->SetRowCount(triangles);
  FaceGrid->SetVisible(triangles > 0);

  // The handlers for edges, faces and rebuilding all work on this cached element, so it has to be
  // refreshed whenever the current record changes.
  GrElement = GE();
  // Passing this as the installer is what lets the destructor recognise its own callback.
  if (IEditorHost* view = aWindow(); view && view->HasView())
    view->SetOnSelectPoint([this](TObject* p) { Guarded([&] { OnSelectPoint(p); }); }, this);

  const bool hasEdges = GrElement && GrElement->gEdges && !GrElement->gEdges->empty();
  tsEdges->SetTabVisible(hasEdges);
  cbEdges->Items().Clear();
  if (hasEdges) {
    const auto& edges = *GrElement->gEdges;
    // Row k of the list stands for edges[k], and SetEdgesChecked relies on that match. Edge labels
    // count from 0, whereas face labels below count from 1.
    for (size_t k = 0; k < edges.size(); ++k) {
      cbEdges->Items().Add(std::to_string(k) + ". " + T3DCurve::TypeName(edges[k].CurveType));
      cbEdges->SetChecked(int(k), edges[k].Visible);
    }
  }
  // fListedFaces runs parallel to the rows of cbSurfaces and must be cleared and filled together
  // with it, since faces without a surface are skipped and a row number is therefore not a face
  // index.
  fListedFaces.clear();
  cbSurfaces->Items().Clear();
  cbFaces->Items().Clear();
  const bool hasFaces = GrElement && GrElement->gFaces && GrElement->gFaces->Count() > 0;
  if (hasFaces) {
    bool gap = false;
    // Labels keep the original face number. With three faces where the second has no surface,
    // cbSurfaces gets rows numbered 1 and 3, fListedFaces holds those two faces, and cbFaces gets
    // only number 1 because it stops at the first gap.
    for (int k = 0; k < GrElement->gFaces->Count(); ++k) {
      TFace* f = (*GrElement->gFaces)[k];
      if (!f || !f->Surface) {
        gap = true;
        continue;
      }
      const std::string text = std::to_string(k + 1) + ". " + f->Surface->ShortName;
      cbSurfaces->Items().Add(text);
      cbSurfaces->SetChecked(cbSurfaces->Items().Count() - 1, f->Visible);
      fListedFaces.push_back(f);
      if (!gap) cbFaces->Items().Add(text);
    }
    cbFaces->SetVisible(false);
  }
  tsFaces->SetTabVisible(hasFaces);
  gbSize->SetVisible(false);
  NewDataInit = old;
}

// Common last step after a change to the geometry or smoothing: the element is marked modified,
// then asked for its graphic data again. Does nothing when the record has no graphic element.
void TASCForm::Rebuild() {
  if (!GrElement) return;
  GrElement->SetModified(true);
  GrElement->GetDataGraphElem(true);
}

// Accepts a change only from the smoothing editor, with ButtonUsed set and outside loading. An
// unchanged value returns before the costly rebuild, and the record is updated first so that the
// rebuild sees the new angle.
void TASCForm::SpinEditChanged(TObject* Sender) {
  IASCRec* r = Rec();
  if (NewDataInit || !r || Sender != seSmoothAngle || !seSmoothAngle->ButtonUsed) return;
  if (seSmoothAngle->Value() == r->Smoothing) return;
  r->Smoothing = seSmoothAngle->Value();
  Rebuild();
  SetModifiedControl(seSmoothAngle);
  SetDataModification(true);
}

// Comparing the box with the record filters out clicks that change nothing.
void TASCForm::chkComputeEdgesClick(TObject*) {
  IASCRec* r = Rec();
  if (NewDataInit || !r || chkComputeEdges->Checked() == r->ComputeEdges) return;
  r->ComputeEdges = chkComputeEdges->Checked();
  bool merged = false;
  if (GrElement) {
    GrElement->SetModified(true);
    // Equal points are merged only when edge computation is switched on, and before the graphic
    // data is rebuilt. The result is kept until the end, because a merge changes the vertex data
    // and the form then has to be reloaded.
    if (r->ComputeEdges) merged = GrElement->ASCRemoveEqualPoints();
    GrElement->GetDataGraphElem(true);
  }
  SetModifiedControl(chkComputeEdges);
  SetDataModification(true);
  if (merged) ReplaceCurrentData(fData);
}

// Reflects the mesh by negating one coordinate of each vertex. The radio index is zero-based and
// vector components start at 1, so choosing "y" gives item 1 and axis 2, and (1, 2, 3) becomes (1,
// -2, 3).
void TASCForm::MirrorReflectClick(TObject*) {
  IASCRec* r = Rec();
  const int item = rgMirrorAxis->ItemIndex();
  if (!r || item < 0 || item > 2) return;
  const int axis = item + 1;
  for (numerics::TVector3& v : r->VertexArray) v[axis] = -v[axis];
  // Edges record the reflection as an axis number, with -1 for none. Mirroring twice over x takes
  // Mirror from -1 to 1 and back to -1, just as negating the vertices twice restores them.
  if (GrElement && GrElement->gEdges)
    for (TEdgeCurve& e : *GrElement->gEdges) e.Mirror = e.Mirror == axis ? -1 : axis;
  Rebuild();
  ReplaceCurrentData(fData);
  SetModifiedControl(Button1);
  SetDataModification(true);
}

// Updates both the edge flags and the check marks, which would otherwise disagree. Visibility
// changes need only a repaint, not a rebuild, and do not mark the data as modified.
void TASCForm::btnShowAllEdgesClick(TObject*) {
  if (NewDataInit || !GrElement || !GrElement->gEdges) return;
  for (TEdgeCurve& e : *GrElement->gEdges) e.Visible = true;
  for (int i = 0; i < cbEdges->Items().Count(); ++i) cbEdges->SetChecked(i, true);
  RepaintView();
}

void TASCForm::btnHideAllEdgesClick(TObject*) {
  if (NewDataInit || !GrElement || !GrElement->gEdges) return;
  for (TEdgeCurve& e : *GrElement->gEdges) e.Visible = false;
  for (int i = 0; i < cbEdges->Items().Count(); ++i) cbEdges->SetChecked(i, false);
  RepaintView();
}

void TASCForm::cbEdgesClickCheck(TObject*) {
  if (NewDataInit) return;
  SetEdgesChecked();
  RepaintView();
}

// Copies check marks to edges by position. The loop is bounded by both the list and the edge
// array, so a difference in length cannot cause an access past either end.
void TASCForm::SetEdgesChecked() {
  if (!GrElement || !GrElement->gEdges) return;
  auto& edges = *GrElement->gEdges;
  for (int i = 0; i < cbEdges->Items().Count() && i < int(edges.size()); ++i) edges[size_t(i)].Visible = cbEdges->Checked(i);
}

// Goes through fListedFaces instead of the element's own face list, because the rows leave out
// faces without a surface.
void TASCForm::cbSurfacesClickCheck(TObject*) {
  if (NewDataInit) return;
  for (size_t i = 0; i < fListedFaces.size() && int(i) < cbSurfaces->Items().Count(); ++i)
    fListedFaces[i]->Visible = cbSurfaces->Checked(int(i));
  RepaintView();
}

// Serves both menu items; a sender that is not a menu item counts as "show".
void TASCForm::miShowAllFacesClick(TObject* Sender) {
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  const bool show = !item || item->Tag == 0;
  const bool old = NewDataInit;
  // Keeps cbSurfacesClickCheck from acting on the check marks set in this loop, so the view is
  // repainted once at the end.
  NewDataInit = true;
  for (size_t i = 0; i < fListedFaces.size(); ++i) {
    fListedFaces[i]->Visible = show;
    if (int(i) < cbSurfaces->Items().Count()) cbSurfaces->SetChecked(int(i), show);
  }
  NewDataInit = old;
  RepaintView();
}

// Vertex visibility belongs to the host view rather than the record, so the box is compared with
// the view and no data is marked as modified.
void TASCForm::chkVerticesVisibleClick(TObject*) {
  IEditorHost* view = aWindow();
  if (NewDataInit || !view || chkVerticesVisible->Checked() == view->VerticesVisible()) return;
  view->SetVerticesVisible(chkVerticesVisible->Checked());
  view->RepaintView();
}

// Row is zero-based, and a row outside the grid is ignored. The outer and inner pages are switched
// first, because a grid on a hidden page cannot take the focus.
void TASCForm::SelectVertexRow(int Row) {
  if (!Rec() || Row < 0 || Row >= PointGrid->RowCount()) return;
  if (auto* gre = GrEForm()) gre->pcGE->SetActivePageIndex(0);
  PageControl1->SetActivePage(tsVertices);
  PointGrid->SetCurrent(1, Row);
  if (PointGrid->CanFocus()) PointGrid->SetFocus();
}

// PickedVertexNumber is an optional callback returning a one-based number: vertex 7 selects row 6,
// while 0 becomes -1 and is rejected by SelectVertexRow.
void TASCForm::OnSelectPoint(TObject* Sender) {
  if (Rec() && PickedVertexNumber) SelectVertexRow(PickedVertexNumber(Sender) - 1);
}

}  // namespace zq::forms
