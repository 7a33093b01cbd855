#pragma once
// The sub-form of imported triangle meshes (ASC): the smoothing angle of
// the normals, automatic edges with vertex merging, mirroring in one axis,
// the edge curves and CAD surfaces shown or hidden one by one, and the
// vertex and triangle tables. The tables are fed from the mesh as their
// rows come into view, so a mesh of millions of vertices opens at once.

#include "forms/graphics/PrimitiveForms.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DataTable.h"

namespace zq::forms {

class TASCForm : public TPrimitiveForm<graphics::IASCRec> {
  ZQ_CLASS(TASCForm, TGESubForm)
 public:
  explicit TASCForm(ui::TComponent* Owner);
  ~TASCForm() override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void SpinEditChanged(TObject* Sender) override;
  void chkComputeEdgesClick(TObject* Sender);
  void MirrorReflectClick(TObject* Sender);
  void btnShowAllEdgesClick(TObject* Sender);
  void btnHideAllEdgesClick(TObject* Sender);
  void cbEdgesClickCheck(TObject* Sender);
  // Every edge's visibility takes its item's check.
  void SetEdgesChecked();
  void cbSurfacesClickCheck(TObject* Sender);
  // Tag 0 shows every listed surface, tag 1 hides them.
  void miShowAllFacesClick(TObject* Sender);
  void chkVerticesVisibleClick(TObject* Sender);
  // The picked object; a vertex number (0-based row) from
  // PickedVertexNumber - 1 selects the row.
  void OnSelectPoint(TObject* Sender);
  // Shows vertex row Row (0-based) in the vertex table.
  void SelectVertexRow(int Row);

  // The text of a vertex coordinate in the table.
  static std::string CoordinateText(double Value);

  graphics::TGraphicElement* GrElement = nullptr;
  ui::TPanel* Panel1;
  base::TZqRXSpinEdit* seSmoothAngle;
  ui::TCheckBox* chkVerticesVisible;
  ui::TPageControl* PageControl1;
  ui::TTabSheet* tsVertices;
  ui::TDataTable* PointGrid;
  ui::TTabSheet* TabSheet1;
  ui::TDataTable* FaceGrid;
  ui::TTabSheet* tsEdges;
  base::TZQCheckListBox* cbEdges;
  ui::TPopupMenu* ppmEdges;
  ui::TTabSheet* tsFaces;
  base::TZQCheckListBox* cbSurfaces;
  ui::TPopupMenu* ppmFaces;
  ui::TMenuItem* miShowAllFaces;
  ui::TMenuItem* miHideAllFaces;
  ui::TComboBox* cbFaces;
  ui::TPanel* PanelForComputeEdges;
  ui::TCheckBox* chkComputeEdges;
  ui::TPanel* PanelForMirror;
  ui::TRadioGroup* rgMirrorAxis;
  ui::TButton* Button1;
  ui::TGroupBox* gbSize;

 private:
  // The faces listed in cbSurfaces, in item order.
  std::vector<graphics::TFace*> fListedFaces;
  void Rebuild();
  void RepaintView();
};

}  // namespace zq::forms
