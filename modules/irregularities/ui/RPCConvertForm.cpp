/*
 * Shows the channels of a TRPCData reader in a modal grid and writes the user's conversion choices
 * straight into those channels. AskRPCConversion creates the form, hands it the reader, fills the
 * grid and returns the modal result. Grid row r stands for channel r - 1, and RowChannel does that
 * mapping for the menu and the multiplier handlers. RPCData has to be set before FillRows, which
 * does nothing without a reader. MenuRow carries the row from the opening of the menu to the click
 * on one of its items.
 */
#include "modules/irregularities/ui/RPCConvertForm.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::irregularities {

using namespace zq::ui;

namespace {

std::string Str(int N) { return base::LocalisedStrings(N); }

// A multiplier as text: '.' and up to 15 significant digits.
std::string MultiplierText(double Value) { return FloatToStrGeneral(Value, 15); }

}  // namespace

TRPCConvertForm::TRPCConvertForm(TComponent* Owner) : TForm(Owner) {
  SetName("RPCConvertForm");
  SetCaption("Преобразование в систему СИ");
  Position = poScreenCenter;
  SetClientSize(560, 300);

  pnBottom = new TPanel(this);
  pnBottom->SetName("pnBottom");
  pnBottom->SetParent(this);
  pnBottom->SetCaption("");
  pnBottom->SetHeight(64);
  pnBottom->SetAlign(alBottom);

  gbLoad = new TGroupBox(this);
  gbLoad->SetName("gbLoad");
  gbLoad->SetParent(pnBottom);
  gbLoad->SetCaption("Загрузка");
  gbLoad->SetBounds(6, 4, 400, 56);

  cbUseConvertion = new TCheckBox(this);
  cbUseConvertion->SetName("cbUseConvertion");
  cbUseConvertion->SetParent(gbLoad);
  cbUseConvertion->SetCaption("Конвертировать при загрузке");
  cbUseConvertion->SetBounds(10, 24, 250, 22);
  cbUseConvertion->SetChecked(true);

  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(gbLoad);
  btnOK->SetCaption("Загрузить");
  btnOK->SetBounds(280, 20, 110, 28);
  btnOK->SetDefault(true);
  btnOK->OnClick = [this](TObject*) { btnOKClick(); };

  btnClose = new TButton(this);
  btnClose->SetName("btnClose");
  btnClose->SetParent(pnBottom);
  btnClose->SetCaption("Закрыть");
  btnClose->SetBounds(440, 24, 110, 28);
  btnClose->SetAnchors({akRight, akTop});
  btnClose->Cancel = true;
  btnClose->ModalResult = mrCancel;

  sgConversion = new TStringGrid(this);
  sgConversion->SetName("sgConversion");
  sgConversion->SetParent(this);
  sgConversion->SetAlign(alClient);
  sgConversion->SetColCount(3);
  sgConversion->SetRowCount(2);
  sgConversion->SetFixedRows(1);
  sgConversion->SetFixedCols(0);
  TGridOptions options = sgConversion->Options();
  options.Include(goColSizing);
  // Editing starts switched off; SelectCell turns it on for the cells that allow it.
  options.Exclude(goEditing);
  sgConversion->SetOptions(options);
  sgConversion->SetCells(0, 0, Str(1471));
  sgConversion->SetCells(1, 0, Str(1472));
  sgConversion->SetCells(2, 0, Str(1473));
  FitColumns();
  sgConversion->OnSelectCell = [this](TObject*, int ACol, int ARow, bool& CanSelect) {
    CanSelect = SelectCell(ACol, ARow);
  };
  sgConversion->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // The position is kept for each button, before the test for the right one, because the double
    // click handler gets no coordinates.
    fLastDown = TPoint{X, Y};
    if (Button != mbRight) return;
    int col = -1, row = -1;
    sgConversion->MouseToCell(X, Y, col, row);
    OpenConversionMenu(col, row, sgConversion->ClientToScreen(TPoint{X, Y}));
  };
  // A double click comes after the press of its second click: the menu
  // opens where that press was.
  sgConversion->OnDblClick = [this](TObject*) {
    int col = -1, row = -1;
    sgConversion->MouseToCell(fLastDown.X, fLastDown.Y, col, row);
    OpenConversionMenu(col, row, sgConversion->ClientToScreen(fLastDown));
  };
  sgConversion->OnEditDone = [this](TObject*, int ACol, int ARow, const std::string& Value) {
    if (ACol == 2) MultiplierCommitted(ARow, Value);
  };

  pmConversion = new TPopupMenu(this);
  pmConversion->SetName("pmConversion");
  const auto& table = ConvSIUnits();
  for (size_t k = 0; k < table.size(); ++k) {
    TMenuItem* item = pmConversion->Items()->AddItem(table[k].SIComment, nullptr);
    item->Tag = int(k);
    item->OnClick = [this, item](TObject*) { ConversionItemClick(item->Tag); };
  }
}

TRPCChannel* TRPCConvertForm::RowChannel(int ARow) const {
  // With three channels rows 1 to 3 give channels 0 to 2, while row 0 (the titles) and row 4 give
  // null. The pointer leads into the reader's own list, so changes through it need no copying
  // back.
  if (!RPCData || ARow < 1 || ARow > int(RPCData->ChannelList().size())) return nullptr;
  return &RPCData->ChannelList()[size_t(ARow - 1)];
}

void TRPCConvertForm::FillRows() {
  if (!RPCData) return;
  // While this is set MultiplierCommitted ignores commits, so rewriting the cells cannot change a
  // channel.
  fFilling = true;
  auto& channels = RPCData->ChannelList();
  sgConversion->SetRowCount(int(channels.size()) + 1);
  for (size_t i = 0; i < channels.size(); ++i) {
    TRPCChannel& c = channels[i];
    const int row = int(i) + 1;
    sgConversion->SetCells(0, row, c.Description + ", [" + c.UnitDescription + "]");
    // Comes before the two reads below, so that the cells show the conversion just detected.
    c.SetSIType();
    sgConversion->SetCells(1, row, c.SIComment);
    sgConversion->SetCells(2, row, MultiplierText(c.SIMultiplier));
  }
  const int total = FitColumns();
  const int rowsHeight = sgConversion->RowCount() * (sgConversion->DefaultRowHeight() + 1);
  // The grid's share is clamped to 120 to 600 and the bottom panel is added outside the clamp.
  // Five rows of default height 24 need 125 + 12 = 137, which makes 201 with the panel's 64.
  SetClientSize(std::clamp(total + 24, 560, 1100), std::clamp(rowsHeight + 12, 120, 600) + pnBottom->Height());
  fFilling = false;
}

int TRPCConvertForm::FitColumns() {
  // Every text shown whole, the columns' heads too before any channel is read.
  TCanvas& canvas = sgConversion->Canvas();
  int total = 0;
  for (int col = 0; col < 3; ++col) {
    int w = 0;
    for (int row = 0; row < sgConversion->RowCount(); ++row)
      w = std::max(w, canvas.TextWidth(sgConversion->Cells(col, row)));
    // ConversionItemClick does not refit the columns, so the menu's texts are measured in advance.
    if (col == 1)
      for (const TConvSIUnit& u : ConvSIUnits()) w = std::max(w, canvas.TextWidth(u.SIComment));
    w += 16;
    sgConversion->SetColWidths(col, w);
    total += w;
  }
  return total;
}

bool TRPCConvertForm::OpenConversionMenu(int ACol, int ARow, TPoint At) {
  if (ACol != 1 || ARow < 1 || !RowChannel(ARow)) return false;
  // Stored before the popup opens, since the item's click handler looks the channel up by this
  // row.
  MenuRow = ARow;
  pmConversion->Popup(At.X, At.Y);
  return true;
}

void TRPCConvertForm::ConversionItemClick(int Tag) {
  const auto& table = ConvSIUnits();
  TRPCChannel* c = RowChannel(MenuRow);
  if (!c || Tag < 0 || Tag >= int(table.size())) return;
  const TConvSIUnit& u = table[size_t(Tag)];
  sgConversion->SetCells(1, MenuRow, u.SIComment);
  c->SetConvSIType(u.ConvSIType);
  sgConversion->SetCells(2, MenuRow, MultiplierText(u.SIMultiplier));
}

bool TRPCConvertForm::SelectCell(int ACol, int ARow) {
  TGridOptions options = sgConversion->Options();
  options.Exclude(goEditing);
  // The test compares the text of column 1 with the table's entry, so that cell has to hold the
  // table's wording unchanged.
  if (ACol == 2 && ARow >= 1 && sgConversion->Cells(1, ARow) == ConvSIUnits()[UserConv].SIComment)
    options.Include(goEditing);
  sgConversion->SetOptions(options);
  return true;
}

void TRPCConvertForm::MultiplierCommitted(int ARow, const std::string& Text) {
  TRPCChannel* c = RowChannel(ARow);
  if (fFilling || !c) return;
  try {
    // StrToFloat throws before the assignment, so a wrong text leaves the old multiplier in the
    // channel.
    c->SIMultiplier = StrToFloat(Text);
  } catch (const std::exception& e) {
    base::ShowProgramMessage(e.what(), base::mtError, {base::mbOK}, 0, false);
    // Back into the cell, the wrong text still there to be mended.
    if (sgConversion->Row() == ARow && sgConversion->Col() == 2) sgConversion->SetEditorMode(true);
  }
}

void TRPCConvertForm::btnOKClick() {
  // A multiplier still being typed counts.
  if (sgConversion->EditorMode()) {
    // Closing the editor commits its text through OnEditDone. MultiplierCommitted opens the editor
    // again on a wrong text, and the second check looks for exactly that.
    sgConversion->SetEditorMode(false);
    // A text that is not a number was reported; the user stays in the cell.
    if (sgConversion->EditorMode()) return;
  }
  SetModalResult(cbUseConvertion->Checked() ? mrOk : mrNo);
}

int AskRPCConversion(results::TRPCReader& Reader) {
  auto* data = dynamic_cast<TRPCData*>(&Reader);
  if (!data) return mrOk;
  // The form lives for this call alone and edits the reader through a pointer.
  TRPCConvertForm form(nullptr);
  form.RPCData = data;
  form.FillRows();
  return form.ShowModal();
}

void InstallRPCConversionWindow() { results::RPCConversionQuestion = AskRPCConversion; }

}  // namespace zq::modules::irregularities
