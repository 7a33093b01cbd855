#pragma once
// Message dialogs, file dialogs and the clipboard.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::ui {

using platform::TMsgDlgType;
using platform::TMsgDlgBtn;
using platform::TMsgDlgButtons;

// The message dialog: icon, word-wrapped text and a row of buttons named
// after their kind ("Yes", "No", "OK" ...), the text label named "Message".
class TMessageForm : public TForm {
  ZQ_CLASS(TMessageForm, TForm)
 public:
  explicit TMessageForm(TComponent* Owner);
  TLabel* Message = nullptr;
  TImage* Image = nullptr;  // null for the custom type
  // The buttons in their order; DefaultBtn / CancelBtn may be null.
  std::vector<TButton*> Buttons;
  TButton* DefaultBtn = nullptr;
  TButton* CancelBtn = nullptr;
  // The button of a kind, or null.
  TButton* ButtonOf(TMsgDlgBtn Kind) const;

  // Layout measures of the dialog (pixels), kept for descendants that add
  // controls.
  int HorzMargin = 0, VertMargin = 0, HorzSpacing = 0, VertSpacing = 0;
  int ButtonWidth = 0, ButtonHeight = 0, ButtonSpacing = 0;
  int TextHeight = 0, IconTextHeight = 0;
};

// Builds the standard message dialog into Form: the font, measures and
// placement of the platform's message dialog (centred on the screen).
void BuildMessageDialog(TMessageForm& Form, const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
std::unique_ptr<TMessageForm> CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType,
                                                  TMsgDlgButtons Buttons);
// The button captions of the dialogs.
std::string ButtonCaption(TMsgDlgBtn Button);
std::string ButtonName(TMsgDlgBtn Button);

// Builds the window that answers a check-box dialog request (installed by
// the application base); without one, the standard dialog answers it.
using TCheckDialogFactory = std::function<std::unique_ptr<TMessageForm>(const platform::TMessageRequest&)>;
void SetCheckDialogFactory(TCheckDialogFactory Factory);
// Shows the window for a request modally and returns the answer (what the
// installed message handler does in interactive runs).
platform::TMessageAnswer ShowMessageWindow(const platform::TMessageRequest& Request);

enum TOpenOption { ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofAllowMultiSelect,
                   ofNoChangeDir, ofEnableSizing };
using TOpenOptions = TSet<TOpenOption, 31>;

class TOpenDialog : public TComponent {
  ZQ_CLASS(TOpenDialog, TComponent)
 public:
  explicit TOpenDialog(TComponent* Owner) : TComponent(Owner) {}
  std::string FileName;
  std::string InitialDir;
  std::string Filter;  // "description|pattern|..."
  int FilterIndex = 1;
  std::string DefaultExt;
  std::string Title;
  TOpenOptions Options{ofHideReadOnly, ofEnableSizing};
  std::vector<std::string> Files;
  // Shows the dialog; true when the user chose.
  virtual bool Execute();

 protected:
  platform::TFileDialogMode fMode = platform::TFileDialogMode::Open;
};

class TSaveDialog : public TOpenDialog {
  ZQ_CLASS(TSaveDialog, TOpenDialog)
 public:
  explicit TSaveDialog(TComponent* Owner) : TOpenDialog(Owner) { fMode = platform::TFileDialogMode::Save; }
};

// The colour dialog: Color is the start and receives the choice.
class TColorDialog : public TComponent {
  ZQ_CLASS(TColorDialog, TComponent)
 public:
  explicit TColorDialog(TComponent* Owner) : TComponent(Owner) {}
  TColor Color = clBlack;
  bool FullOpen = false;
  // Shows the dialog (or asks the installed handler); true when the user
  // chose a colour.
  bool Execute();
};
// Answers colour dialogs in place of the platform's dialog (tests,
// unattended runs): gets the start colour, returns whether a colour was
// chosen. Returns the previous handler; empty: the platform's dialog.
using TColorDialogHandler = std::function<bool(TColor& Color)>;
TColorDialogHandler SetColorDialogHandler(TColorDialogHandler Handler);

// Asks for a folder; Directory holds the start and receives the choice.
bool SelectDirectory(const std::string& Caption, const std::string& Root, std::string& Directory);

// The clipboard.
class TClipboard {
 public:
  std::string AsText() const;
  void SetAsText(const std::string& Text);
  void Assign(const TBitmap& Bitmap);
  bool HasText() const;
  bool HasBitmap() const;
  // The clipboard's picture into Bitmap; false when it holds none.
  bool GetBitmap(TBitmap& Bitmap) const;
  void Clear();
};
TClipboard& Clipboard();

}  // namespace zq::ui
