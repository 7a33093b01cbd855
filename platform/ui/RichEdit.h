#pragma once
// A plain-text rich edit: one font for the whole text, with coloured and
// bold ranges that the program sets, and no undo of its own (the program
// keeps its own history). Character positions count a line break as one
// character; lines are numbered from 0. It can also keep an RTF text it is
// given, byte for byte, so that the text can be saved, copied or handed on
// as it was written (shown as it stands).

#include <memory>
#include <string>

#include "platform/rtl/StringList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

class QPlainTextEdit;
class QTextCursor;
class QTextCharFormat;

namespace zq::ui {

class TMainMenu;

// The key code of typed characters that have no key code of their own.
constexpr uint16_t VK_PROCESSKEY = 229;

class TRichEdit : public TWinControl {
  ZQ_CLASS(TRichEdit, TWinControl)
 public:
  explicit TRichEdit(TComponent* Owner);
  ~TRichEdit() override;

  // The whole text, lines joined by CR LF (no break after the last line).
  std::string Caption() const override;
  void SetCaption(const std::string& Value) override;
  // The lines as a list, and a new text from one.
  TStringList GetLines() const;
  void SetLines(const TStringList& Lines);

  int LineCount() const;
  std::string Line(int Index) const;
  // Characters of the line (without its break).
  int LineLength(int Index) const;
  // Character position of the line's first character.
  int LineStart(int Index) const;
  // The line that holds character position Pos.
  int LineFromChar(int Pos) const;
  // Characters of the text, each line break counted once.
  int TextLength() const;
  // The text of a range with its breaks as CR LF.
  std::string TextRange(int Start, int Length) const;
  // Replaces the range by Text (CR LF, LF or CR make line breaks); the caret
  // goes to the end of the new text.
  void ReplaceRange(int Start, int Length, const std::string& Text);

  // The selection: its anchor is SelStart, the caret its other end.
  int SelStart() const;
  int SelLength() const;
  void SetSelStart(int Value);
  void SetSelLength(int Value);
  void Select(int Start, int Length);
  std::string SelText() const;
  // Replaces the selection by the text (typed text would do the same).
  void SetSelText(const std::string& Value);
  // The caret's character position (the end of a selection made forwards).
  int CaretPos() const;
  void SetCaretPos(int Pos);

  // Text style of a range: colour and bold; the whole text regular and in
  // the font's colour.
  void SetRangeColor(int Start, int Length, TColor Color);
  void SetRangeBold(int Start, int Length, bool Bold);
  void SetAllRegular();
  TColor CharColor(int Pos) const;
  bool CharBold(int Pos) const;
  // Applies Font to the whole text (its colour becomes the text colour).
  void ApplyFontToText();

  bool Modified() const;
  void SetModified(bool Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  bool WordWrap() const;
  void SetWordWrap(bool Value);
  // Typed characters replace those after the caret.
  bool OverwriteMode() const;
  void SetOverwriteMode(bool Value);

  // Loads an RTF text (as a stream of it would); the text is kept as given
  // and shown as it stands.
  void LoadRtf(const std::string& Rtf);
  // The RTF text last loaded (empty after Clear or another text).
  const std::string& Rtf() const { return fRtf; }
  void Clear();
  TScrollStyle ScrollBars() const { return fScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  QPlainTextEdit* TextEdit() const { return Editor(); }

  // Stops and restarts redrawing around many changes.
  void BeginUpdate();
  void EndUpdate();

  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();

  // The first occurrence of Text in [Start, End) (End < 0: to the end), -1
  // when none. Whole words stand between characters that are neither
  // letters, digits nor '_'.
  int FindText(const std::string& Text, int Start, int End, bool MatchCase, bool WholeWord) const;

  // Menu shortcuts of the form come before the edit's own keys (the edit's
  // clipboard, undo and line keys would take them otherwise).
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelectionChange;
  QPlainTextEdit* Editor() const;

 private:
  void MergeFormat(int Start, int Length, const QTextCharFormat& Format);
  bool fSignalsOff = false;
  int fUpdates = 0;
  std::string fRtf;
  TScrollStyle fScrollBars = ssBoth;
  std::unique_ptr<QTextCursor> fBatch;
};

// The font dialog: Font holds the start and receives the choice.
class TFontDialog : public TComponent {
  ZQ_CLASS(TFontDialog, TComponent)
 public:
  explicit TFontDialog(TComponent* Owner) : TComponent(Owner) {}
  TFont Font;
  // Shows the dialog (or asks the installed handler); true when the user
  // chose a font.
  bool Execute();
};
// Answers font dialogs in place of the platform's dialog (tests, unattended
// runs); returns the previous handler. Empty: the platform's dialog.
using TFontDialogHandler = std::function<bool(TFont& Font)>;
TFontDialogHandler SetFontDialogHandler(TFontDialogHandler Handler);

}  // namespace zq::ui
