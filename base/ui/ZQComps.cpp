/*
 * Draws the expression edit's glyph button and decides, in the grid and the spin edit, when typed
 * input counts as finished. Typing in the grid only flags one cell in the modified-cell record.
 * Moving off a numeric column, leaving the grid or pressing Enter then runs ValidateModifiedCell,
 * which either pulls the user back to a refused number or hands over the numbers of all numeric
 * columns. The spin edit instead lets its change event through only while ButtonUsed is set. The
 * panel, check list and combo box add small changes to their base classes.
 */
#include "base/ui/ZQComps.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QFont>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

using namespace ui;

// ---- glyphs ----------------------------------------------------------------

std::string ExpressionGlyphName(TExpressionType Type) {
  // Three kinds share "IMP", so the kind cannot be told back from the glyph name. The empty result
  // is a signal to SetExpressionType to keep the present glyph.
  switch (Type) {
    case etConstant: return "IMC";
    case etTimeFunction: return "IMT";
    case etBFrcExpression:
    case etParGoExpression:
    case etCurveExpression: return "IMP";
    case etNumeric: return "IMN";
    case etAdvancedConst: return "IMA";
    default: return {};
  }
}

TBitmap GlyphBitmap(const std::string& Name) {
  struct TGlyph {
    const char* Name;
    char Letter;
    TColor Color;
  };
  static const TGlyph glyphs[] = {
      {"IMC", 'C', clNavy}, {"IMT", 'T', clGreen}, {"IMP", 'P', clPurple}, {"IMN", 'N', clTeal}, {"IMA", 'A', clMaroon},
  };
  // Stays a default bitmap when no table row matches; only a match gives it a size and a picture.
  TBitmap b;
  for (const TGlyph& g : glyphs) {
    if (Name != g.Name) continue;
    // 20 × 20, the picture in the middle 11 × 11 pixels (what the narrow
    // edit button shows); the background colour is transparent.
    b.SetSize(20, 20);
    QImage& img = b.Image();
    img.fill(QColor::fromRgba(ColorToArgb(clFuchsia)));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(5, 5, 10, 10), QColor::fromRgba(ColorToArgb(g.Color)));
    QFont f("DejaVu Sans");
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(5, 5, 10, 10), Qt::AlignCenter, QString(QChar(g.Letter)));
    p.end();
    b.TransparentColor = clFuchsia;
    break;
  }
  return b;
}

// ---- TZQEditButton ---------------------------------------------------------

TZQEditButton::TZQEditButton(TComponent* Owner) : TEditButton(Owner) { OwnPaint = true; }

void TZQEditButton::RenderPicture() {
  TButtonState state = State();
  // A flat button keeps its own look only when disabled or pressed; any other state is drawn as
  // inactive.
  if (state != bsDisabled && state != bsDown && Flat) state = bsInactive;
  // The picture is square, sized by the width alone, and at least one pixel so that a collapsed
  // button still has a bitmap to draw on.
  const int w = std::max(1, Width());
  fPicture.SetSize(w, w);
  TCanvas& c = fPicture.Canvas();
  c.Brush.Color = clWindow;
  c.Brush.Style = bsSolid;
  c.FillRect(Rect(0, 0, w, w));
  c.Pen.Color = clSilver;
  DrawGlyph(c, Rect(0, 0, w, w), state);
  // The frame: only its left and bottom lines fall inside the picture.
  c.Brush.Style = bsClear;
  // With w = 11 the picture covers 0 to 10: the left line falls on x = 0 and the bottom line on y
  // = 10, while the top line at y = -1 and the right line at x = 11 are cut off.
  c.Rectangle(0, -1, w + 1, w);
  c.Flush();
}

void TZQEditButton::Paint(TCanvas& Canvas) {
  RenderPicture();
  Canvas.Draw(0, 0, fPicture);
}

// ---- TZqEdit ---------------------------------------------------------------

TZqEdit::TZqEdit(TComponent* Owner) : TCustomComboEdit(Owner) {
  // The inherited button's click handler is taken over before that button is deleted, and the
  // deletion waits until SetButton has put the new one in place. SetExpressionType must follow
  // SetButton, because it loads the glyph into whatever Button() returns.
  TEditButton* old = Button();
  auto* b = new TZQEditButton(this);
  b->SetBounds(0, 0, 11, 11);
  TNotifyEvent click = old->OnClick;
  SetButton(b);
  b->OnClick = click;
  delete old;
  SetExpressionType(etConstant);
  SetButtonWidth(11);
}

void TZqEdit::SetExpressionType(TExpressionType Value) {
  // The kind is stored even when it has no glyph, so the two can differ: after etNumeric, a kind
  // without a glyph is reported by ExpressionType() while GlyphName() still says "IMN".
  fExpressionType = Value;
  std::string glyph = ExpressionGlyphName(Value);
  if (glyph.empty()) return;  // the kinds without a glyph keep the old one
  fGlyphName = glyph;
  Button()->SetGlyph(GlyphBitmap(glyph));
}

// ---- TZQStringGrid ---------------------------------------------------------

namespace {
void ShowGridMessage(const std::string& Text) {
  platform::TMessageRequest r;
  r.Kind = platform::TDialogKind::StandardDialog;
  r.Text = Text;
  r.Type = platform::mtError;
  r.Buttons = {platform::mbOK};
  platform::ShowMessageRequest(r);
}

// A real item: leading blanks, then a number with '.' and nothing after it.
bool IsRealItem(const std::string& Text, double& Value) {
  size_t i = Text.find_first_not_of(' ');
  // Empty or all-blank text is refused here and leaves Value untouched.
  if (i == std::string::npos) return false;
  return TryTextToFloat(std::string_view(Text).substr(i), Value);
}

// An integer item: leading blanks, sign, decimal or hexadecimal digits.
bool IsIntegerItem(const std::string& Text, int32_t& Value) {
  size_t i = Text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  return TryStrToInt(std::string_view(Text).substr(i), Value);
}
}  // namespace

// The grid starts with a record of its own, which it releases itself unless SetModifiedCell
// replaces it.
TZQStringGrid::TZQStringGrid(TComponent* Owner) : TStringGrid(Owner), fModifiedCell(new AModifiedCell) {}

TZQStringGrid::~TZQStringGrid() {
  MarkDestroying();
  if (fOwnsModifiedCell) delete fModifiedCell;
}

// Releases only the grid's own first record; a record set here must outlive its use by the grid.
// It must not be null, since the column tests and the validation dereference it unchecked.
void TZQStringGrid::SetModifiedCell(TModifiedCell Value) {
  if (fOwnsModifiedCell) delete fModifiedCell;
  fModifiedCell = Value;
  fOwnsModifiedCell = false;
}

bool TZQStringGrid::IsNumericCol(int ACol) const {
  // The range test comes before the cast: without it column 256 would wrap to 0 and pass for the
  // first column.
  return ACol >= 0 && ACol <= 255 && fModifiedCell->NumericCols.Contains(uint8_t(ACol));
}

bool TZQStringGrid::IsStringCol(int ACol) const {
  return ACol >= 0 && ACol <= 255 && fModifiedCell->StringCols.Contains(uint8_t(ACol));
}

// Columns at or above ColCount stay in the set but are not listed: {1, 3, 7} in a grid of 5
// columns reads "1,3". The limit of 256 keeps the cast to a byte exact.
std::string TZQStringGrid::ColsText(const TByteSet& Set) const {
  std::string s;
  for (int c = 0; c < std::min(ColCount(), 256); ++c)
    if (Set.Contains(uint8_t(c))) s += (s.empty() ? "" : ",") + std::to_string(c);
  return s;
}

// Replaces the whole set and keeps the good items even when others are bad: "1,,a,300,4" gives {1,
// 4} and one message, caused by "a". Empty items and numbers outside 0 to 255 are passed over
// silently.
void TZQStringGrid::SetColsFromText(TByteSet& Set, const std::string& Value) {
  Set = TByteSet();
  bool bad = false;
  for (const std::string& item : SplitString(Trim(Value), ',')) {
    if (item.empty()) continue;
    int32_t c;
    if (!IsIntegerItem(item, c)) {
      bad = true;
      continue;
    }
    if (c >= 0 && c <= 255) Set.Include(uint8_t(c));
  }
  if (bad) ShowGridMessage("Syntax error");
}

std::string TZQStringGrid::NumericCols() const { return ColsText(fModifiedCell->NumericCols); }
void TZQStringGrid::SetNumericCols(const std::string& Value) { SetColsFromText(fModifiedCell->NumericCols, Value); }
std::string TZQStringGrid::StringCols() const { return ColsText(fModifiedCell->StringCols); }
void TZQStringGrid::SetStringCols(const std::string& Value) { SetColsFromText(fModifiedCell->StringCols, Value); }

// A cell is editable unless the handler says otherwise. The question is asked again while typing,
// selecting and validating, so a handler must expect repeated calls for one cell.
bool TZQStringGrid::CanEdit(int ACol, int ARow) {
  bool can = true;
  if (OnCanEdit) OnCanEdit(this, ACol, ARow, can);
  return can;
}

void TZQStringGrid::SetWidth(int Index) {
  if (Index < 0 || Index >= ColCount()) return;
  int w = 0;
  // Starts at row 0, so heading texts in fixed rows count too. A widest text of 42 pixels gives a
  // column of 52.
  for (int r = 0; r < RowCount(); ++r) w = std::max(w, Canvas().TextWidth(Cells(Index, r)));
  SetColWidths(Index, w + 10);
}

bool TZQStringGrid::VerifyNumeric(const std::string& Text) {
  double v;
  if (IsRealItem(Text, v)) return true;
  ShowGridMessage("Invalid numeric " + Text);
  return false;
}

void TZQStringGrid::SetEditorOptions(bool On) {
  TGridOptions o = Options();
  if (On) {
    o.Include(goEditing);
    o.Include(goAlwaysShowEditor);
  } else {
    o.Exclude(goEditing);
    o.Exclude(goAlwaysShowEditor);
  }
  // SelectCell comes through here on each accepted move, so the options are set again only when
  // they really differ.
  if (!(o == Options())) SetOptions(o);
}

void TZQStringGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
  // Only one changed cell is remembered, and a later edit elsewhere overwrites its position. The
  // base method gets the text whether or not the cell was flagged.
  if (ARow >= FixedRows() && (IsNumericCol(ACol) || IsStringCol(ACol)) && CanEdit(ACol, ARow)) {
    fModifiedCell->cModified = true;
    fModifiedCell->cCol = ACol;
    fModifiedCell->cRow = ARow;
  }
  TStringGrid::SetEditText(ACol, ARow, Value);
}

bool TZQStringGrid::SelectCell(int ACol, int ARow) {
  bool answer = TStringGrid::SelectCell(ACol, ARow);
  // Looks at Col(), the current column, and not at the wanted ACol: the pending change is checked
  // before the selection moves, and a refused number cancels the move. A change made in a string
  // column stays flagged until a later check.
  if (answer && IsNumericCol(Col())) answer = ValidateModifiedCell();
  // Skipped after a refusal, because ValidateModifiedCell has by then switched the editor on for
  // the refused cell.
  if (answer)
    SetEditorOptions(ARow >= FixedRows() && (IsNumericCol(ACol) || IsStringCol(ACol)) && CanEdit(ACol, ARow));
  return answer;
}

bool TZQStringGrid::CanEditShow() { return TStringGrid::CanEditShow(); }

// Sends the numbers of the whole grid below the fixed rows, not just the changed cell. The handler
// gets the row first and then the column, the reverse of the order used by Cells and CanEdit.
void TZQStringGrid::HandOver() {
  for (int r = FixedRows(); r < RowCount(); ++r)
    for (int c = FixedCols(); c < ColCount(); ++c) {
      if (!IsNumericCol(c)) continue;
      // A text that is no number gives the value of its leading number part.
      std::string text = Cells(c, r);
      size_t i = text.find_first_not_of(' ');
      // Blank cells are handed over as 0.
      double v = 0;
      if (i != std::string::npos) ParseFloatPrefix(std::string_view(text).substr(i), v);
      if (OnSetNumericData) OnSetNumericData(r, c, v);
    }
  if (OnApplyStringGridData) OnApplyStringGridData(this);
}

bool TZQStringGrid::ValidateModifiedCell() {
  AModifiedCell& m = *fModifiedCell;
  if (!m.cModified) return true;
  // If the handler has since closed the cell for editing, the change is forgotten without a check
  // or a hand-over, and the user may move on.
  if (!CanEdit(m.cCol, m.cRow)) {
    m.cModified = false;
    return true;
  }
  if (IsNumericCol(m.cCol) && !VerifyNumeric(Cells(m.cCol, m.cRow))) {
    // If the selection is already elsewhere, the flag falls before FocusCell, so that a SelectCell
    // run by that move finds nothing pending. If it is still on the cell, the flag stays and the
    // next attempt to leave checks the number again.
    if (Col() != m.cCol || Row() != m.cRow) m.cModified = false;
    // Back to the refused cell, with the editor open.
    fByCode = true;
    FocusCell(m.cCol, m.cRow);
    fByCode = false;
    SetEditorOptions(true);
    SetFocus();
    SetEditorMode(true);
    return false;
  }
  // The flag is cleared only after the hand-over, so the handlers still see which cell was
  // changed.
  HandOver();
  m.cModified = false;
  return true;
}

void TZQStringGrid::DoExit() {
  TStringGrid::DoExit();
  // OnExitEx is held back when the number was refused, since the focus has just been taken back to
  // the grid.
  if (ValidateModifiedCell() && OnExitEx) OnExitEx(this);
}

bool TZQStringGrid::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  bool refused = false;
  if (Key == VK_RETURN) {
    // Enter fires OnExitEx even when nothing was changed, because an unflagged cell validates as
    // true.
    if (ValidateModifiedCell()) {
      if (OnExitEx) OnExitEx(this);
    } else {
      refused = true;
    }
  }
  // Runs after the validation but before the key is cleared, so the handler sees Enter even when
  // the number was refused.
  if (OnKeyDownEx) OnKeyDownEx(this, Key, Shift);
  // A refused number keeps the editor: the key goes no further.
  if (refused) Key = 0;
  return TStringGrid::DoKeyDown(Key, Shift);
}

// ---- small controls --------------------------------------------------------

void TDockedPanel::SetVisible(bool Value) {
  // Fires on each call, for showing as well as hiding, even when Value equals the present state.
  if (onSetUnvisible) onSetUnvisible(this);
  TPanel::SetVisible(Value);
}

TZQCheckListBox::TZQCheckListBox(TComponent* Owner) : TCheckListBox(Owner) {
  SetMultiSelect(false);
  ExtendedSelect = true;
}

bool TZQCheckListBox::GetItemVisible(int Index) const {
  // Asks which items lie near the top and the bottom edge. With 3 at the top and 8 at the bottom,
  // 2 and 9 are hidden and 3 to 8 visible. A bottom of -1 means that the list ends higher up, so
  // nothing is cut off below.
  const int top = ItemAtPos({1, 1});
  const int bottom = ItemAtPos({1, Height() - 10});
  if (Index < top) return false;
  if (bottom != -1 && Index > bottom) return false;
  return true;
}

int TZQComboBoxEx::DropDownHeight() const {
  // The inner max keeps the upper bound from falling below 1, which std::clamp requires. With 3
  // items, DropDownCount 8, ItemHeight 16 and Height 22, the result is 3 × 20 + 22 + 2 = 84.
  const int count = std::clamp(const_cast<TZQComboBoxEx*>(this)->Items().Count(), 1, std::max(1, DropDownCount));
  return count * (ItemHeight() + 4) + Height() + 2;
}

void TZQComboBoxEx::DropDown() {
  // The handler goes first, so that items it adds count in the height computed below.
  if (OnDropDown) OnDropDown(this);
  QWidget* popup = Combo()->view()->window();
  // showPopup gives the list Qt's own size, so the resize has to come after it; with updates off
  // the first size does not flash up.
  popup->setUpdatesEnabled(false);
  Combo()->showPopup();
  popup->resize(Width(), DropDownHeight());
  popup->setUpdatesEnabled(true);
}

// ---- TZqRXSpinEdit

void TZqRXSpinEdit::Change() {
  if (ButtonUsed) ui::TRxSpinEdit::Change();
}

bool TZqRXSpinEdit::WidgetEvent(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress: {
      if (fInKey) return false;  // the widget's own turn, the flag still set
      const int key = static_cast<QKeyEvent*>(Event)->key();
      const bool commit = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                          key == Qt::Key_PageDown || key == Qt::Key_Return || key == Qt::Key_Enter;
      if (!commit) break;
      // A form may have set the flag around its own call, so the earlier value is put back rather
      // than false.
      const bool old = ButtonUsed;
      fInKey = true;
      ButtonUsed = true;
      try {
        // The key handlers first; a key they leave goes to the widget while
        // the flag is still set, so that its step reports the change.
        if (!ui::TRxSpinEdit::WidgetEvent(Watched, Event)) QCoreApplication::sendEvent(Watched, Event);
      } catch (...) {
        // Nothing passes through the window system.
      }
      ButtonUsed = old;
      fInKey = false;
      // The widget has already had the key, either from the handlers or through sendEvent;
      // returning false would let it act on the key twice.
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // The arrow buttons step while the button is held.
      ButtonUsed = true;
      break;
    // Cleared before the base class sees the release, so a change made while handling the release
    // itself is not reported.
    case QEvent::MouseButtonRelease:
      ButtonUsed = false;
      break;
    default: break;
  }
  return ui::TRxSpinEdit::WidgetEvent(Watched, Event);
}

}  // namespace zq::base
