#include "simshell/ui/CustomDataForm.h"

#include <algorithm>

#include "model/data/DataSets.h"
#include "platform/rtl/Strings.h"
#include "simshell/ui/FormControls.h"

namespace zq::simshell {

TCustomDataForm::TCustomDataForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("CustomDataForm");
  SetClientSize(360, 200);
  PanelForData = Make<ui::TPanel>(this, this, "PanelForData");
  PanelForData->SetAlign(ui::alClient);
  PanelForData->SetBevelOuter(ui::bvNone);
  PanelForData->SetCaption("");
  sgData = Make<ui::TStringGrid>(this, PanelForData, "sgData");
  sgData->SetAlign(ui::alClient);
  sgData->SetColCount(2);
  sgData->SetFixedCols(1);
  sgData->SetFixedRows(1);
  sgData->SetRowCount(2);
  sgData->SetDefaultRowHeight(20);
  sgData->SetColWidths(0, 220);
  sgData->SetColWidths(1, 110);
  sgData->SetOptions(sgData->Options() + ui::TGridOptions{ui::goEditing});
  sgData->SetCells(0, 0, "Параметр");
  sgData->SetCells(1, 0, "Значение");
  sgData->OnSelectCell = [this](TObject*, int, int, bool&) { CommitRow(sgData->Row()); };
  sgData->OnExit = [this](TObject*) { CommitRow(sgData->Row()); };
  sgData->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) CommitRow(sgData->Row());
  };
}

void TCustomDataForm::SetData(model::TCustomDataSet* Data) {
  fData = Data;
  const int n = fData ? fData->NReal() : 0;
  sgData->SetRowCount(std::max(n, 1) + 1);
  for (int i = 0; i < n; ++i) {
    model::TCustomData* item = fData->RealDataList.Get(i);
    sgData->SetCells(0, i + 1, item->DisplayName);
    sgData->SetCells(1, i + 1, item->GetValueAsString());
  }
}

void TCustomDataForm::CommitRow(int Row) {
  if (!fData || Row < 1 || Row > fData->NReal()) return;
  model::TCustomData* item = fData->RealDataList.Get(Row - 1);
  const std::string text = Trim(sgData->Cells(1, Row));
  // Through the set's own reading, so that a set refuses what it would
  // refuse in its file.
  int32_t err = 0;
  if (text != item->GetValueAsString()) fData->ReadParameter(item->SaveName, text, err);
  sgData->SetCells(1, Row, item->GetValueAsString());
}

}  // namespace zq::simshell
