#pragma once
// The About box ("О программе..."): the program's caption lines, the
// configuration list with a pop-up item that copies both to the clipboard,
// and the maker's web and mail addresses, opened by the desktop when
// clicked.

#include <string>

#include "platform/rtl/StringList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::shell {

enum TAboutMode { amInput = 0, amIntegrator = 1 };

// The configuration lines the box shows (filled at start-up).
TStringList& ConfigurationList();
// Fills the configuration list from the program's folders and machine.
void FillConfigurationList();

// The maker's addresses behind the two labels.
extern const char* const MakerWebAddress;
extern const char* const MakerMailAddress;

class TFormAbout : public ui::TForm {
  ZQ_CLASS(TFormAbout, ui::TForm)
 public:
  explicit TFormAbout(ui::TComponent* Owner);

  ui::TImage* LogoImage;
  ui::TLabel* LabelCaption;
  ui::TGroupBox* GroupBoxConfiguration;
  ui::TListBox* ListBoxConfiguration;
  ui::TLabel *lInternet, *lEmail;
  ui::TButton* BtnClose;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem* miCopyConfigToClipboard;

  TAboutMode Mode() const { return fMode; }
  void SetMode(TAboutMode Value) { fMode = Value; }

  // The caption lines and the configuration list.
  void FormShow();
  void lInternetClick();
  void lEmailClick();
  // The caption, two line breaks, then each configuration line with its
  // line break.
  void miCopyConfigToClipboardClick();

 private:
  TAboutMode fMode = amInput;
};

}  // namespace zq::shell
