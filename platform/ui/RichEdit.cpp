/*
 * A plain text editor widget is driven here as a text control with coloured and bold ranges, and a
 * font dialog follows at the end. Text goes in with its line breaks turned into LF and comes out
 * with CR LF. Positions count the document's UTF-16 units with one per line break, so they are not
 * offsets into the returned strings. Most edits go through a text cursor; the editor's signals
 * lead to OnChange and OnSelectionChange unless fSignalsOff mutes them.
 */
#include "platform/ui/RichEdit.h"

#include <QApplication>
#include <QFontDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/ui/Forms.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Menus.h"

namespace zq::ui {

namespace {

// Line breaks of a program text (CR LF, LF or CR) as the document's.
QString DocumentText(const std::string& Text) {
  // CR LF has to go first: replacing single CRs before it would make two breaks of each pair.
  // "a\r\nb\rc" becomes "a\nb\nc".
  QString s = Q(Text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

// A document text (paragraph separators or LF) with CR LF breaks.
std::string ProgramText(QString s) {
  // A cursor's selected text separates paragraphs with U+2029, the document's plain text with LF.
  // Both become LF before the CR LF step, so the input must not hold CR LF already.
  s.replace(QChar(0x2029), QChar('\n'));
  s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return S(s);
}

QColor QtColor(TColor C) { return QColor::fromRgba(ColorToArgb(C)); }

}  // namespace

TRichEdit::TRichEdit(TComponent* Owner) : TWinControl(Owner, new QPlainTextEdit) {
  QPlainTextEdit* e = Editor();
  e->document()->setUndoRedoEnabled(false);
  e->setLineWrapMode(QPlainTextEdit::NoWrap);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The selection stays visible while another control has the focus.
  QPalette p = e->palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
  e->setPalette(p);
  // Format changes are reported here too, with equal counts removed and added, so the counts can't
  // tell them from typing. That is why the formatting methods set fSignalsOff.
  ConnectEvent(this, e->document(), &QTextDocument::contentsChange, [this](int, int Removed, int Added) {
    if (fSignalsOff || (Removed == 0 && Added == 0)) return;
    if (OnChange) OnChange(this);
  });
  ConnectEvent(this, e, &QPlainTextEdit::cursorPositionChanged, [this] {
    if (!fSignalsOff && OnSelectionChange) OnSelectionChange(this);
  });
  // Shares its event with the signal above, so a single step that moves the caret and changes the
  // selection can call the handler twice.
  ConnectEvent(this, e, &QPlainTextEdit::selectionChanged, [this] {
    if (!fSignalsOff && OnSelectionChange) OnSelectionChange(this);
  });
}

// Closing a batch that is still open makes the document report its changes, so the signals are
// muted before endEditBlock and no handler is called for a dying control.
TRichEdit::~TRichEdit() {
  MarkDestroying();
  fSignalsOff = true;
  if (fBatch) fBatch->endEditBlock();
}

// The cast holds because the constructor hands the base class a QPlainTextEdit.
QPlainTextEdit* TRichEdit::Editor() const { return static_cast<QPlainTextEdit*>(Widget()); }

// The bytes are shown as UTF-8 text just as they are, with no markup interpreted; fRtf keeps them
// until Clear or SetCaption drops them.
void TRichEdit::LoadRtf(const std::string& Rtf) {
  Editor()->setPlainText(QString::fromUtf8(Rtf.data(), qsizetype(Rtf.size())));
  Editor()->document()->setModified(false);
  fRtf = Rtf;
}

void TRichEdit::Clear() {
  fRtf.clear();
  Editor()->clear();
}

void TRichEdit::SetScrollBars(TScrollStyle Value) {
  fScrollBars = Value;
  // A wanted bar still appears only when the text overflows; an unwanted one stays off even then.
  const bool h = Value == ssHorizontal || Value == ssBoth, v = Value == ssVertical || Value == ssBoth;
  Editor()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  Editor()->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

std::string TRichEdit::Caption() const { return ProgramText(Editor()->document()->toPlainText()); }

void TRichEdit::SetCaption(const std::string& Value) {
  Editor()->setPlainText(DocumentText(Value));
  Editor()->document()->setModified(false);
  fRtf.clear();
}

TStringList TRichEdit::GetLines() const {
  TStringList l;
  for (QTextBlock b = Editor()->document()->begin(); b.isValid(); b = b.next()) l.Add(S(b.text()));
  return l;
}

void TRichEdit::SetLines(const TStringList& Lines) {
  QStringList l;
  for (int i = 0; i < Lines.Count(); ++i) l << Q(Lines[i]);
  Editor()->setPlainText(l.join('\n'));
}

// At least 1, since an empty document still has one empty block.
int TRichEdit::LineCount() const { return Editor()->document()->blockCount(); }

std::string TRichEdit::Line(int Index) const {
  QTextBlock b = Editor()->document()->findBlockByNumber(Index);
  return b.isValid() ? S(b.text()) : std::string();
}

int TRichEdit::LineLength(int Index) const {
  QTextBlock b = Editor()->document()->findBlockByNumber(Index);
  // A block's length includes its separator: "abc" has length 4 and gives 3.
  return b.isValid() ? b.length() - 1 : 0;
}

int TRichEdit::LineStart(int Index) const {
  QTextBlock b = Editor()->document()->findBlockByNumber(Index);
  return b.isValid() ? b.position() : TextLength();
}

// A position outside the document gives -1.
int TRichEdit::LineFromChar(int Pos) const { return Editor()->document()->findBlock(Pos).blockNumber(); }

// The document counts a final separator even when empty, hence the 1 taken off.
int TRichEdit::TextLength() const { return Editor()->document()->characterCount() - 1; }

std::string TRichEdit::TextRange(int Start, int Length) const {
  QTextCursor c(Editor()->document());
  const int n = TextLength();
  // The end is reckoned from the clamped start: with 10 characters, Start -3 and Length 5 give 0
  // to 5, not 0 to 2.
  Start = std::clamp(Start, 0, n);
  c.setPosition(Start);
  c.setPosition(std::clamp(Start + Length, 0, n), QTextCursor::KeepAnchor);
  return ProgramText(c.selectedText());
}

// Length 0 only inserts and an empty Text only deletes. The editor's own caret ends up behind the
// new text, and any previous selection is lost.
void TRichEdit::ReplaceRange(int Start, int Length, const std::string& Text) {
  QTextCursor c(Editor()->document());
  const int n = TextLength();
  Start = std::clamp(Start, 0, n);
  c.setPosition(Start);
  c.setPosition(std::clamp(Start + Length, 0, n), QTextCursor::KeepAnchor);
  // The new text takes the style of the text regular.
  c.insertText(DocumentText(Text), QTextCharFormat());
  Editor()->setTextCursor(c);
}

int TRichEdit::SelStart() const {
  QTextCursor c = Editor()->textCursor();
  return c.selectionStart();
}

int TRichEdit::SelLength() const {
  QTextCursor c = Editor()->textCursor();
  return c.selectionEnd() - c.selectionStart();
}

// This drops the selection, so set the start first and the length after it.
void TRichEdit::SetSelStart(int Value) { Select(Value, 0); }

void TRichEdit::SetSelLength(int Value) { Select(SelStart(), Value); }

void TRichEdit::Select(int Start, int Length) {
  QTextCursor c = Editor()->textCursor();
  const int n = TextLength();
  c.setPosition(std::clamp(Start, 0, n));
  // The anchor stays at the start and the caret goes to the end. A Length of 0 or less just places
  // the caret.
  if (Length > 0) c.setPosition(std::clamp(Start + Length, 0, n), QTextCursor::KeepAnchor);
  Editor()->setTextCursor(c);
}

std::string TRichEdit::SelText() const { return ProgramText(Editor()->textCursor().selectedText()); }

void TRichEdit::SetSelText(const std::string& Value) {
  QTextCursor c = Editor()->textCursor();
  c.insertText(DocumentText(Value), QTextCharFormat());
  Editor()->setTextCursor(c);
}

// The moving end of the selection, not its start: after Select(2, 3) in a longer text this is 5
// while SelStart is 2.
int TRichEdit::CaretPos() const { return Editor()->textCursor().position(); }

void TRichEdit::SetCaretPos(int Pos) { Select(Pos, 0); }

void TRichEdit::MergeFormat(int Start, int Length, const QTextCharFormat& Format) {
  if (Length <= 0) return;
  // The previous value is restored rather than false, so a call made while signals are already
  // muted leaves them muted.
  const bool old = std::exchange(fSignalsOff, true);
  QTextCursor c(Editor()->document());
  c.setPosition(std::clamp(Start, 0, TextLength()));
  c.setPosition(std::clamp(Start + Length, 0, TextLength()), QTextCursor::KeepAnchor);
  // Merging changes just the properties set in Format, so colouring a range keeps its bold and the
  // other way round.
  c.mergeCharFormat(Format);
  fSignalsOff = old;
}

void TRichEdit::SetRangeColor(int Start, int Length, TColor Color) {
  QTextCharFormat f;
  f.setForeground(QtColor(Color));
  MergeFormat(Start, Length, f);
}

void TRichEdit::SetRangeBold(int Start, int Length, bool Bold) {
  QTextCharFormat f;
  f.setFontWeight(Bold ? QFont::Bold : QFont::Normal);
  MergeFormat(Start, Length, f);
}

void TRichEdit::SetAllRegular() {
  const bool old = std::exchange(fSignalsOff, true);
  QTextCursor c(Editor()->document());
  c.select(QTextCursor::Document);
  // Replaces the formats instead of merging, which removes colours and weights alike.
  c.setCharFormat(QTextCharFormat());
  fSignalsOff = old;
}

namespace {
// Pos is not clamped, so it must be an existing character, 0 to TextLength() - 1.
QTextCharFormat FormatAt(QTextDocument* D, int Pos) {
  QTextCursor c(D);
  c.setPosition(Pos);
  c.setPosition(Pos + 1, QTextCursor::KeepAnchor);
  // The format of a selection is that of its last character.
  return c.charFormat();
}
}  // namespace

TColor TRichEdit::CharColor(int Pos) const {
  QTextCharFormat f = FormatAt(Editor()->document(), Pos);
  // Text that was never coloured has no foreground of its own and shows in the control's font
  // colour.
  if (!f.hasProperty(QTextFormat::ForegroundBrush)) return Font().Color();
  const QColor q = f.foreground().color();
  return RGBColor(q.red(), q.green(), q.blue());
}

bool TRichEdit::CharBold(int Pos) const {
  QTextCharFormat f = FormatAt(Editor()->document(), Pos);
  return f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::Bold;
}

void TRichEdit::ApplyFontToText() {
  QFont f = Font().ToQFont(QApplication::font());
  Editor()->setFont(f);
  Editor()->document()->setDefaultFont(f);
  QPalette p = Editor()->palette();
  // These two colours stand for the default, so the palette's text colour is left alone.
  if (Font().Color() != clWindowText && Font().Color() != clDefault) {
    p.setColor(QPalette::Text, QtColor(Font().Color()));
    Editor()->setPalette(p);
  }
}

bool TRichEdit::Modified() const { return Editor()->document()->isModified(); }

void TRichEdit::SetModified(bool Value) { Editor()->document()->setModified(Value); }

bool TRichEdit::ReadOnly() const { return Editor()->isReadOnly(); }

void TRichEdit::SetReadOnly(bool Value) {
  // setReadOnly picks interaction flags of its own, so it has to come before the flags set below.
  Editor()->setReadOnly(Value);
  // A read-only edit keeps its caret and its keys.
  Editor()->setTextInteractionFlags(Value ? Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse
                                          : Qt::TextEditorInteraction);
}

bool TRichEdit::WordWrap() const { return Editor()->lineWrapMode() != QPlainTextEdit::NoWrap; }

void TRichEdit::SetWordWrap(bool Value) {
  Editor()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

bool TRichEdit::OverwriteMode() const { return Editor()->overwriteMode(); }
void TRichEdit::SetOverwriteMode(bool Value) { Editor()->setOverwriteMode(Value); }

void TRichEdit::BeginUpdate() {
  // Calls nest, and only the outermost pair acts: after two BeginUpdate calls the first EndUpdate
  // takes the count from 2 to 1 and returns, the second reaches 0 and closes the batch.
  if (fUpdates++ > 0) return;
  Editor()->setUpdatesEnabled(false);
  // The changes reach the layout once, at the end.
  fBatch = std::make_unique<QTextCursor>(Editor()->document());
  fBatch->beginEditBlock();
}

void TRichEdit::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, so the count never goes below 0.
  if (fUpdates == 0 || --fUpdates > 0) return;
  // The block ends while painting is still off, so the finished layout is drawn once.
  fBatch->endEditBlock();
  fBatch.reset();
  Editor()->setUpdatesEnabled(true);
}

void TRichEdit::CutToClipboard() { Editor()->cut(); }
void TRichEdit::CopyToClipboard() { Editor()->copy(); }
void TRichEdit::PasteFromClipboard() { Editor()->paste(); }

int TRichEdit::FindText(const std::string& Text, int Start, int End, bool MatchCase, bool WholeWord) const {
  if (Text.empty()) return -1;
  QTextDocument::FindFlags flags;
  if (MatchCase) flags |= QTextDocument::FindCaseSensitively;
  if (WholeWord) flags |= QTextDocument::FindWholeWords;
  const QString what = DocumentText(Text);
  QTextCursor c = Editor()->document()->find(what, std::clamp(Start, 0, TextLength()), flags);
  if (c.isNull()) return -1;
  // A negative End means no limit. The match must fit entirely: "abc" in "abcabc" from 1 is found
  // at 3 to 6, so End 6 gives 3 and End 5 gives -1. Later matches would end further on, so the
  // search need not continue.
  if (End >= 0 && c.selectionEnd() > End) return -1;
  return c.selectionStart();
}

bool TRichEdit::WidgetEvent(QObject* Watched, QEvent* Event) {
  // Qt asks with this event whether the focused widget wants a key before shortcuts run. The
  // editor would claim its editing keys, so a key that belongs to a visible menu item is kept from
  // it.
  if (Event->type() == QEvent::ShortcutOverride && Watched == Widget()) {
    auto* ke = static_cast<QKeyEvent*>(Event);
    const uint16_t key = VirtualKeyFromQt(ke->key(), ke->modifiers().testFlag(Qt::KeypadModifier));
    TCustomForm* form = GetParentForm();
    if (key != 0 && form && form->Menu()) {
      TShiftState s = ShiftFromQt(ke->modifiers(), Qt::NoButton);
      if (TMenuItem* it = form->Menu()->FindShortCutItem(key, s); it && it->Visible()) {
        // Not taken by the edit: the menu's shortcut runs.
        ke->ignore();
        return true;
      }
    }
  }
  if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) && Watched == Widget() &&
      FindControl(QApplication::focusWidget()) == this) {
    // Characters without a key code of their own come as the code of keys
    // an input method processed, so that the handlers see every typed key.
    auto* ke = static_cast<QKeyEvent*>(Event);
    if (VirtualKeyFromQt(ke->key(), ke->modifiers().testFlag(Qt::KeypadModifier)) == 0 && !ke->text().isEmpty() && ke->text()[0].isPrint()) {
      // OnKeyDown and OnKeyUp see this code in place of the 0 that the lookup gave.
      uint16_t key = VK_PROCESSKEY;
      const TShiftState shift = ShiftFromQt(ke->modifiers(), Qt::NoButton);
      if (Event->type() == QEvent::KeyPress) {
        if (OnKeyDown) OnKeyDown(this, key, shift);
      } else if (OnKeyUp) {
        OnKeyUp(this, key, shift);
      }
      // The code started out nonzero, so 0 means a handler cleared it. The event then stops here
      // and a pressed key types nothing.
      if (key == 0) return true;
    }
  }
  return TWinControl::WidgetEvent(Watched, Event);
}

// ---- TFontDialog -------------------------------------------------------------

namespace {
TFontDialogHandler& FontHandler() {
  // Created on first use, so it is ready even for a call made during static initialization.
  static TFontDialogHandler handler;
  return handler;
}
}  // namespace

// Returns the replaced handler so that the caller can put it back; an empty one brings back the
// real dialog.
TFontDialogHandler SetFontDialogHandler(TFontDialogHandler Handler) {
  TFontDialogHandler old = std::move(FontHandler());
  FontHandler() = std::move(Handler);
  return old;
}

bool TFontDialog::Execute() {
  // An installed handler replaces the dialog entirely: it gets Font to change, and its result is
  // returned.
  if (FontHandler()) return FontHandler()(Font);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, Font.ToQFont(QApplication::font()), QApplication::activeWindow());
  // Cancelling leaves Font as it was.
  if (!ok) return false;
  Font.SetName(S(chosen.family()));
  // A font sized in points reports -1 pixels; its size is then rounded to whole points, 9.5 to 10
  // and 10.4 to 10.
  if (chosen.pixelSize() > 0)
    Font.SetHeight(chosen.pixelSize());
  else
    Font.SetSize(int(chosen.pointSizeF() + 0.5));
  // Built from an empty set, so styles switched off in the dialog disappear from Font.
  TFontStyles st;
  if (chosen.bold()) st.Include(fsBold);
  if (chosen.italic()) st.Include(fsItalic);
  if (chosen.underline()) st.Include(fsUnderline);
  if (chosen.strikeOut()) st.Include(fsStrikeOut);
  Font.SetStyle(st);
  return true;
}

}  // namespace zq::ui
