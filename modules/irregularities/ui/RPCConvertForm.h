#pragma once
// The window that converts the channels of an RPC III file into SI units:
// shown after the reader has read the file's header and before it reads the
// samples. It lists every channel with its unit, the conversion detected from
// the unit text and its multiplier; a right or double click on a conversion
// chooses another from the conversion table, and the multiplier of a user
// conversion may be typed. "Загрузить" returns OK (convert on loading) or No
// (keep the file's units, when "Конвертировать при загрузке" is unchecked);
// "Закрыть" returns Cancel (load nothing). The choices stay in the channels.

#include <string>

#include "modules/irregularities/RPCData.h"
#include "platform/ui/Forms.h"

namespace zq::ui {
class TStringGrid;
class TPanel;
class TGroupBox;
class TCheckBox;
class TButton;
class TPopupMenu;
}  // namespace zq::ui

namespace zq::modules::irregularities {

class TRPCConvertForm : public ui::TForm {
  ZQ_CLASS(TRPCConvertForm, ui::TForm)
 public:
  explicit TRPCConvertForm(ui::TComponent* Owner);

  // The reader whose channels are shown (set before FillRows; not owned).
  TRPCData* RPCData = nullptr;
  // The grid row whose conversion menu was opened last.
  int MenuRow = 0;

  ui::TStringGrid* sgConversion = nullptr;
  ui::TPanel* pnBottom = nullptr;
  ui::TGroupBox* gbLoad = nullptr;
  ui::TCheckBox* cbUseConvertion = nullptr;
  ui::TButton* btnOK = nullptr;
  ui::TButton* btnClose = nullptr;
  // One item per conversion of ConvSIUnits, its Tag the position.
  ui::TPopupMenu* pmConversion = nullptr;

  // One row per channel: "description, [unit]", the conversion detected
  // from the unit text, its multiplier.
  void FillRows();
  // The channel of a grid row (null outside the channels).
  TRPCChannel* RowChannel(int ARow) const;
  // The conversion menu's item Tag chosen for MenuRow.
  void ConversionItemClick(int Tag);
  // Opens the conversion menu for a cell of column 1 below the titles at
  // the screen point; false elsewhere.
  bool OpenConversionMenu(int ACol, int ARow, ui::TPoint Screen);
  // Only a user conversion's multiplier may be edited.
  bool SelectCell(int ACol, int ARow);
  // A committed multiplier text: a number is the row's multiplier; another
  // text gives the number reader's message once, keeps the multiplier and
  // puts the user back into the cell.
  void MultiplierCommitted(int ARow, const std::string& Text);
  void btnOKClick();

 private:
  // Each column as wide as its widest text (its head, its cells and, for
  // the conversion, every choice of its menu); returns the columns' width.
  int FitColumns();
  bool fFilling = false;
  ui::TPoint fLastDown{0, 0};
};

// The conversion question of the RPC III import as a person answers it:
// the window over the reader's channels (a reader other than TRPCData is
// answered OK).
int AskRPCConversion(results::TRPCReader& Reader);
// Installs AskRPCConversion as results::RPCConversionQuestion.
void InstallRPCConversionWindow();

}  // namespace zq::modules::irregularities
