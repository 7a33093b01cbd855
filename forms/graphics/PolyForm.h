#pragma once
// The polygon sub-form: the vertices of a polygon element in a table (the
// number, then x, y, z as expressions) and its plane polygons as lines of
// comma-separated vertex numbers with a fill box each. Edits of the table
// and the lines go into the element's polygon record through
// ApplyConstStringGridData; the owner form rebuilds the mesh.

#include <functional>
#include <string>
#include <vector>

#include "forms/graphics/PrimitiveForms.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"

namespace zq::forms {

// The vertex number (1-based) of a point picked in a 3D view, or -1 when
// the picked object is no vertex; set where the views are linked.
extern std::function<int(TObject* Picked)> PickedVertexNumber;

// The numbers of a polygon line: its parts between commas that are
// integers from 1 to VertexCount, in order. Removed is set when any
// non-empty part was left out.
std::vector<int> CleanPolygonLine(const std::string& Text, int VertexCount, bool& Removed);
// The numbers joined by ",".
std::string JoinPolygonLine(const std::vector<int>& Numbers);
// A polygon line without vertex N: parts that are empty or N go, parts
// above N are lowered by one.
std::string LineWithoutVertex(const std::string& Text, int N);

class TPolyForm : public TPrimitiveForm<graphics::IPolyRec> {
  ZQ_CLASS(TPolyForm, TGESubForm)
 public:
  explicit TPolyForm(ui::TComponent* Owner);
  ~TPolyForm() override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void ApplyConstStringGridData() override;
  void ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
  void DeletePoint(int N);
  void OnSelectPoint(TObject* Sender);
  // Makes vertex Number (1-based) the current table row.
  void SelectVertex(int Number);

  void btnAddPointClick(TObject* Sender);
  void btnCopyPointClick(TObject* Sender);
  void btnDeletePointClick(TObject* Sender);
  void btnPolyAddClick(TObject* Sender);
  void btnPolyDeleteClick(TObject* Sender);
  void btnConvertClick(TObject* Sender);
  // The text of item Index was edited to Text.
  void ListViewEdited(int Index, const std::string& Text);
  void ListViewChange(TObject* Sender);
  void ListViewKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void StringGridMouseUp(TObject* Sender);
  void Panel4Resize(TObject* Sender);

  // The texts of the polygon lines, in list order.
  std::vector<std::string> Lines() const;
  // Starts editing the text of item Index (its editor opens in the list).
  void EditItem(int Index);

  ui::TPanel* Panel4;
  ui::TSpeedButton* tbtnAddPoint;
  ui::TSpeedButton* tbtnCopyPoint;
  ui::TSpeedButton* tbtnDelete;
  ui::TStringGrid* StringGrid;
  ui::TPanel* Panel2;
  ui::TSpeedButton* tbtnPolyAdd;
  ui::TSpeedButton* tbtnPolyDelete;
  ui::TSpeedButton* tbtnConvert;
  ui::TListView* ListView;

 private:
  void AddPolygonItem(const std::string& Text, bool Fill);
  bool fBuildingList = false;
};

}  // namespace zq::forms
