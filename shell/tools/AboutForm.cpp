/*
 * Builds a fixed-size dialog in code and fills its text in two stages. The constructor creates the
 * controls and wires their events, while the caption and the configuration lines are put in by the
 * show handler. Those lines come from one list shared by the whole process, which the form only
 * reads, so it has to be filled before the dialog is shown or the box stays empty. The copy
 * command takes its text back from the controls.
 */
#include "shell/tools/AboutForm.h"

#include <thread>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/ui/CommonDialogs.h"
#include "shell/main/ToolCommands.h"

namespace zq::shell {

const char* const MakerWebAddress = "https://kinemorph.example";
const char* const MakerMailAddress = "support@kinemorph.example";

// The list is a function-local static, built on the first call, so code running during static
// initialisation can use it too. Callers get a reference to the same object, and a change made
// through it is seen by the others.
TStringList& ConfigurationList() {
  static TStringList list;
  return list;
}

// Clearing first lets this be called again without doubling the lines. The folders are read at the
// time of the call, so a folder changed later shows only after another call.
void FillConfigurationList() {
  TStringList& l = ConfigurationList();
  l.Clear();
  l.Add("Library folder: " + base::LibraryDirectory);
  l.Add("Working folder: " + base::DataDirectory);
  l.Add("Program folder: " + base::ProgramDirectory);
  // hardware_concurrency() may return 0 when the count is unknown; the maximum with 1 then gives
  // "Processors: 1".
  l.Add("Processors: " + std::to_string(std::max(1u, std::thread::hardware_concurrency())));
}

TFormAbout::TFormAbout(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("FormAbout");
  SetCaption("О программе...");
  HelpContext = 2300;
  SetBorderStyle(ui::bsDialog);
  Position = ui::poScreenCenter;
  SetClientSize(420, 330);

  LogoImage = new ui::TImage(this);
  LogoImage->SetParent(this);
  LogoImage->SetBounds(10, 10, 48, 48);
  {
    ui::TBitmap& b = LogoImage->Picture();
    b.SetSize(48, 48);
    b.Canvas().Brush.Color = ui::TColor(0x8C4A1E);
    b.Canvas().FillRect({0, 0, 48, 48});
    b.Canvas().Font.SetColor(ui::clWhite);
    b.Canvas().Font.SetSize(22);
    b.Canvas().TextOut(14, 6, "K");
    LogoImage->PictureChanged();
  }

  PopupMenu = new ui::TPopupMenu(this);
  miCopyConfigToClipboard = ui::AddMenuItem(PopupMenu->Items(), "miCopyConfigToClipboard",
                                            "Копировать конфигурацию в буфер обмена", "",
                                            [this](TObject*) { miCopyConfigToClipboardClick(); });

  LabelCaption = new ui::TLabel(this);
  LabelCaption->SetName("LabelCaption");
  LabelCaption->SetParent(this);
  LabelCaption->SetWordWrap(true);
  LabelCaption->SetBounds(70, 10, 340, 110);
  LabelCaption->SetPopupMenu(PopupMenu);

  GroupBoxConfiguration = new ui::TGroupBox(this);
  GroupBoxConfiguration->SetParent(this);
  GroupBoxConfiguration->SetCaption("Конфигурация");
  GroupBoxConfiguration->SetBounds(10, 124, 400, 120);
  ListBoxConfiguration = new ui::TListBox(this);
  ListBoxConfiguration->SetName("ListBoxConfiguration");
  // The parent is the group box, so the bounds below are relative to it: 8 + 384 = 392 stays
  // inside its width of 400, and 18 + 94 = 112 inside its height of 120.
  ListBoxConfiguration->SetParent(GroupBoxConfiguration);
  ListBoxConfiguration->HelpContext = 2300;
  ListBoxConfiguration->SetBounds(8, 18, 384, 94);
  ListBoxConfiguration->SetPopupMenu(PopupMenu);

  lInternet = new ui::TLabel(this);
  lInternet->SetName("lInternet");
  lInternet->SetParent(this);
  lInternet->SetCaption(MakerWebAddress);
  lInternet->SetCursor(ui::crHandPoint);
  lInternet->SetBounds(10, 254, 300, 18);
  lInternet->OnClick = [this](TObject*) { lInternetClick(); };
  lEmail = new ui::TLabel(this);
  lEmail->SetName("lEmail");
  lEmail->SetParent(this);
  lEmail->SetCaption(std::string("e-mail: ") + MakerMailAddress);
  lEmail->SetCursor(ui::crHandPoint);
  lEmail->SetBounds(10, 276, 300, 18);
  lEmail->OnClick = [this](TObject*) { lEmailClick(); };

  BtnClose = new ui::TButton(this);
  BtnClose->SetName("BtnClose");
  BtnClose->SetParent(this);
  BtnClose->SetCaption("Закрыть");
  BtnClose->SetDefault(true);
  BtnClose->Cancel = true;
  BtnClose->ModalResult = ui::mrOk;
  BtnClose->SetBounds(320, 294, 90, 28);

  OnShow = [this](TObject*) { FormShow(); };
}

void TFormAbout::FormShow() {
  const char* const lf = "\n\r";
  LabelCaption->SetCaption(base::LocalisedStrings(441) + lf + base::LocalisedStrings(1141) + lf + lf +
                           base::LocalisedStrings(444) + " 1.4 " + lf + base::LocalisedStrings(445) + lf +
                           base::LocalisedStrings(446) + lf + " ");
  ListBoxConfiguration->Items().Assign(ConfigurationList());
}

void TFormAbout::lInternetClick() { OpenDocument(MakerWebAddress); }

// The "e-mail: " prefix belongs to the label only; the link is built from the bare address with
// the mailto scheme.
void TFormAbout::lEmailClick() { OpenDocument(std::string("mailto:") + MakerMailAddress); }

// Reading the controls rather than the shared list makes the copy match what the box displays,
// even if the list has been refilled since.
void TFormAbout::miCopyConfigToClipboardClick() {
  std::string text = LabelCaption->Caption() + "\r\n\r\n";
  ui::TStrings& items = ListBoxConfiguration->Items();
  for (int i = 0; i < items.Count(); ++i) text += items[i] + "\r\n";
  ui::Clipboard().SetAsText(text);
}

}  // namespace zq::shell
