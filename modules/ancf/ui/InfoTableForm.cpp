/*
 * Lays out a two-column grid above a centred button and fills it from text lines. SetData sizes
 * the grid to the lines and leaves row 0 to the two caption setters, so titles and data can be set
 * in either order. Key and Value read the split text back from the cells, as the form keeps no
 * other copy of it.
 */
#include "modules/ancf/ui/InfoTableForm.h"

#include "platform/ui/NewControl.h"

namespace zq::modules::ancf {

namespace {
constexpr int KeyWidth = 150, ValueWidth = 220, Frame = 24;
}

TInfoTableForm::TInfoTableForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("InfoTableForm");
  SetCaption("InfoTableForm");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons({ui::biSystemMenu});
  Position = ui::poOwnerFormCenter;
  PanelButton = ui::NewControl<ui::TPanel>(this, this, "PanelButton");
  PanelButton->SetBevelOuter(ui::bvNone);
  PanelButton->SetAlign(ui::alBottom);
  PanelButton->SetHeight(41);
  btnOK = ui::NewControl<ui::TButton>(this, PanelButton, "btnOK");
  btnOK->SetCaption("OK");
  btnOK->ModalResult = ui::mrOk;
  btnOK->Default = true;
  // With Default and Cancel both set, Enter and Esc press the same button, and either key closes
  // with mrOk.
  btnOK->Cancel = true;
  vleInfoTable = ui::NewControl<ui::TStringGrid>(this, this, "vleInfoTable");
  vleInfoTable->SetAlign(ui::alClient);
  vleInfoTable->SetColCount(2);
  vleInfoTable->SetRowCount(1);
  vleInfoTable->SetFixedCols(0);
  vleInfoTable->SetFixedRows(1);
  vleInfoTable->SetColWidths(0, KeyWidth);
  vleInfoTable->SetColWidths(1, ValueWidth);
  // The cells are read-only because goEditing is left out of this set.
  vleInfoTable->SetOptions({ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine,
                            ui::goRowSelect, ui::goThumbTracking});
  SetKeyColumnCaption("Key");
  SetValueColumnCaption("Value");
  // 150 + 220 + 24 gives a width of 394, which puts the button at x = 147; the height has room for
  // nine rows, the title row included.
  const int width = KeyWidth + ValueWidth + Frame;
  SetClientSize(width, 9 * vleInfoTable->DefaultRowHeight() + 8 + 41);
  btnOK->SetBounds((width - 100) / 2, 8, 100, 25);
  SetActiveControl(btnOK);
}

void TInfoTableForm::SetData(const std::vector<std::string>& Data) {
  // One row more than the lines, for the titles; an empty list leaves the title row alone.
  vleInfoTable->SetRowCount(int(Data.size()) + 1);
  for (size_t i = 0; i < Data.size(); ++i) {
    const std::string& line = Data[i];
    const size_t eq = line.find('=');
    // Without '=' eq is npos, and substr(0, npos) takes the whole line as the name. "a=b=c" gives
    // "a" and "b=c".
    vleInfoTable->SetCells(0, int(i) + 1, line.substr(0, eq));
    vleInfoTable->SetCells(1, int(i) + 1, eq == std::string::npos ? std::string() : line.substr(eq + 1));
  }
}

void TInfoTableForm::SetKeyColumnCaption(const std::string& Text) { vleInfoTable->SetCells(0, 0, Text); }
void TInfoTableForm::SetValueColumnCaption(const std::string& Text) { vleInfoTable->SetCells(1, 0, Text); }

std::string TInfoTableForm::Key(int Index) const { return vleInfoTable->Cells(0, Index + 1); }
std::string TInfoTableForm::Value(int Index) const { return vleInfoTable->Cells(1, Index + 1); }

}  // namespace zq::modules::ancf
