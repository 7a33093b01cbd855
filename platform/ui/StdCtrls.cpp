/*
 * Wraps Qt's standard widgets, and a few painted here, as controls with properties and events. A
 * constructor hands its widget to the base class and connects the widget's signals to the
 * control's events. Combo boxes, list boxes, memos and radio groups keep their lines in a
 * TStrings, whose callbacks carry changes into the widget, so list and widget must stay in step,
 * index by index. The flags fByCode and fSyncing mark changes that come from the program, so that
 * the signals they cause are not taken for the user's. Painted widgets point back to their control
 * and draw its current fields.
 */
#include "platform/ui/StdCtrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Icons.h"
#include "platform/ui/EditToolTip.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Internal.h"

namespace zq::ui {

// ---- TStrings --------------------------------------------------------------

void TStrings::CheckIndex(int Index) const {
  // Valid indexes run from 0 to Count() - 1. The check comes before the casts to size_t, where a
  // negative index would turn into a huge one.
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// The reference points into the list, so it holds only until the list changes; copy the text to
// keep it longer.
const std::string& TStrings::Get(int Index) const {
  CheckIndex(Index);
  return fItems[size_t(Index)].S;
}

void TStrings::Put(int Index, const std::string& S) {
  CheckIndex(Index);
  fItems[size_t(Index)].S = S;
  // The text is stored before the callback runs, because handlers read it back from the list.
  // Inside an update block the change is just noted, and EndUpdate reports the whole block as one
  // OnReset.
  if (fUpdating) fPending = true;
  else if (OnChanged) OnChanged(Index);
}

TObject* TStrings::Objects(int Index) const {
  CheckIndex(Index);
  return fItems[size_t(Index)].Object;
}

void TStrings::SetObject(int Index, TObject* Object) {
  CheckIndex(Index);
  // No callback runs here: attached objects are not shown, so the widget has nothing to renew.
  fItems[size_t(Index)].Object = Object;
}

int TStrings::AddObject(const std::string& S, TObject* Object) {
  Insert(Count(), S);
  // The object is attached after Insert has returned, so an OnInserted handler still finds null
  // there.
  fItems.back().Object = Object;
  return Count() - 1;
}

void TStrings::Insert(int Index, const std::string& S) {
  // Unlike the other calls, Insert accepts Index equal to Count(), which appends.
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  fItems.insert(fItems.begin() + Index, Item{S, nullptr});
  if (fUpdating) fPending = true;
  else if (OnInserted) OnInserted(Index);
}

void TStrings::Delete(int Index) {
  CheckIndex(Index);
  fItems.erase(fItems.begin() + Index);
  if (fUpdating) fPending = true;
  else if (OnDeleted) OnDeleted(Index);
}

void TStrings::Clear() {
  // Clearing an empty list sends no OnReset, so the widget is not filled again for nothing.
  if (fItems.empty()) return;
  fItems.clear();
  if (fUpdating) fPending = true;
  else if (OnReset) OnReset();
}

int TStrings::IndexOf(std::string_view S) const {
  // SameText decides, and the first match wins when lines repeat; -1 means there is none.
  for (int i = 0; i < Count(); ++i)
    if (SameText(fItems[size_t(i)].S, S)) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* Object) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[size_t(i)].Object == Object) return i;
  return -1;
}

void TStrings::Assign(const TStringList& List) {
  BeginUpdate();
  fItems.clear();
  for (int i = 0; i < List.Count(); ++i) fItems.push_back({List[i], List.Objects(i)});
  // The items are written directly, past Insert and Clear, so the change has to be noted by hand.
  // OnReset then comes even if both lists are empty.
  fPending = true;
  EndUpdate();
}

void TStrings::Assign(const TStrings& Other) {
  BeginUpdate();
  // Only the items are copied; the callbacks stay those of this list, so its own widget is the one
  // renewed. Objects are copied as pointers and shared by both lists.
  fItems = Other.fItems;
  fPending = true;
  EndUpdate();
}

void TStrings::AddStrings(const TStringList& List) {
  // The block turns one OnInserted for each line into a single OnReset at the end. An empty List
  // sends nothing.
  BeginUpdate();
  for (int i = 0; i < List.Count(); ++i) AddObject(List[i], List.Objects(i));
  EndUpdate();
}

std::string TStrings::Text() const {
  std::string s;
  // Each line gets a break, the last one too: the lines a and b give "a\r\nb\r\n", and an empty
  // list gives an empty text.
  for (const Item& it : fItems) s += it.S + "\r\n";
  return s;
}

void TStrings::SetText(std::string_view Text) {
  TStringList l;
  l.SetText(Text);
  Assign(l);
}

TStringList TStrings::ToStringList() const {
  TStringList l;
  for (const Item& it : fItems) l.AddObject(it.S, it.Object);
  return l;
}

void TStrings::EndUpdate() {
  // Blocks may be nested, and just the outermost end reports. An EndUpdate without a BeginUpdate
  // leaves the count at 0.
  if (fUpdating > 0) --fUpdating;
  if (fUpdating == 0 && fPending) {
    // The note is cleared before the handler runs, so a handler that opens and closes a block of
    // its own does not set off this reset again.
    fPending = false;
    if (OnReset) OnReset();
  }
}

// ---- TLabel ----------------------------------------------------------------

TLabel::TLabel(TComponent* Owner) : TControl(Owner, new QLabel) {
  // Qt would otherwise guess from the text whether it is markup, and a caption with tags in it
  // would lose them.
  Label()->setTextFormat(Qt::PlainText);
  ApplyAlignment();
  SetBounds(0, 0, 65, 13);
}

QLabel* TLabel::Label() const { return static_cast<QLabel*>(Widget()); }

void TLabel::SetCaption(const std::string& Value) {
  fCaption = Value;
  // '&' marks an accelerator in captions; "&&" is a literal ampersand.
  std::string shown;
  // A lone '&' is dropped, not underlined: "Save && &Exit" is shown as "Save & Exit". fCaption
  // keeps the text as it was given.
  for (size_t i = 0; i < Value.size(); ++i) {
    if (Value[i] == '&') {
      if (i + 1 < Value.size() && Value[i + 1] == '&') {
        shown += '&';
        ++i;
      }
      continue;
    }
    shown += Value[i];
  }
  Label()->setText(Q(shown));
  AdjustBounds();
}

void TLabel::SetAutoSize(bool Value) {
  fAutoSize = Value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool Value) {
  fWordWrap = Value;
  Label()->setWordWrap(Value);
  AdjustBounds();
}

void TLabel::SetAlignment(TAlignment Value) {
  fAlignment = Value;
  ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout Value) {
  fLayout = Value;
  ApplyAlignment();
}

void TLabel::ApplyAlignment() {
  Qt::Alignment a = fAlignment == taRightJustify ? Qt::AlignRight : fAlignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  a |= fLayout == tlCenter ? Qt::AlignVCenter : fLayout == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  Label()->setAlignment(a);
}

void TLabel::SetColor(TColor Value) {
  TControl::SetColor(Value);
  // The default colour stands for no ground of its own; another colour makes the label opaque.
  Transparent = Value == clDefault;
}

void TLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // An auto-sized label overrules the size it was just given, apart from the width of a wrapped
  // one. While fInRealign is set the given bounds stand.
  if (fAutoSize && !fInRealign) AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!fAutoSize) return;
  QLabel* l = Label();
  QFontMetrics fm(l->font());
  int w, h;
  if (fWordWrap) {
    w = std::max(1, Width());
    // A wrapped label keeps its width and grows downwards, so the text is measured in a box of
    // that width and practically no limit in height. At least one line's height remains for an
    // empty text.
    QRect r = fm.boundingRect(QRect(0, 0, w, 100000), int(Qt::TextWordWrap), l->text());
    h = std::max(fm.height(), r.height());
  } else {
    QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), 0, l->text());
    // A line's trailing blanks take room as well.
    int widest = r.width();
    // The bounding rectangle leaves blanks at a line's end out, so the advance of each line is
    // measured too and the larger width counts. A carriage return is removed first so that it adds
    // no width.
    for (QString line : l->text().split(u'\n')) widest = std::max(widest, fm.horizontalAdvance(line.remove(u'\r')));
    w = l->text().isEmpty() ? 0 : widest + 1;
    h = std::max(fm.height(), r.height());
  }
  // For a right-aligned label at left 100 and 65 wide, a new width of 40 gives left = 100 + 65 -
  // 40 = 125, and the right edge stays at 165.
  int left = Left();
  // A right-aligned label keeps its right edge.
  if (fAlignment == taRightJustify && !fWordWrap) left = Left() + Width() - w;
  QWidget* wd = Widget();
  // The widget is placed directly, because SetBounds would call AdjustBounds again without end.
  // The anchor distances are then taken anew from the changed place.
  wd->setGeometry(left, Top(), w, h);
  RememberAnchorDistances();
}

bool TLabel::WidgetEvent(QObject* Watched, QEvent* Event) {
  if (Watched == Widget() && Event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(Event);
    // The base class handles the release before Click runs. Its answer is kept aside, so nothing
    // of the label is read after the click handler, which may do anything.
    bool r = TControl::WidgetEvent(Watched, Event);
    // A press that is dragged off the label and released outside is no click.
    if (me->button() == Qt::LeftButton && Widget()->rect().contains(me->position().toPoint())) Click();
    return r;
  }
  // A new font changes the text's size, so an auto-sized label is measured again.
  if (Watched == Widget() && Event->type() == QEvent::FontChange) AdjustBounds();
  return TControl::WidgetEvent(Watched, Event);
}

// ---- TEdit -----------------------------------------------------------------

TEdit::TEdit(TComponent* Owner) : TEdit(Owner, nullptr, nullptr) {}

TEdit::TEdit(TComponent* Owner, QWidget* Widget, QLineEdit* Edit)
    : TWinControl(Owner, Widget ? Widget : new QLineEdit), fEdit(Edit ? Edit : static_cast<QLineEdit*>(this->Widget())) {
  ConnectEdit();
  SetBounds(0, 0, 121, 21);
}

void TEdit::ConnectEdit() {
  ShowWholeTextInToolTip(*this);
  // Qt sends textEdited for the user's edits alone, while textChanged also follows setText. So
  // Modified is not set by a text from the program, though OnChange still runs for it.
  ConnectEvent(this, fEdit, &QLineEdit::textEdited, [this](const QString&) { Modified = true; });
  ConnectEvent(this, fEdit, &QLineEdit::textChanged, [this](const QString&) {
    // A text given by the program shows its start, as a person reads it
    // (the line edit would scroll to its end).
    if (!fEdit->hasFocus()) fEdit->setCursorPosition(0);
    if (OnChange) OnChange(this);
  });
}

QLineEdit* TEdit::LineEdit() const { return fEdit; }
std::string TEdit::Caption() const { return S(fEdit->text()); }
void TEdit::SetCaption(const std::string& Value) {
  // Setting the text already shown changes nothing: the caret stays where it is and OnChange does
  // not run.
  if (Caption() == Value) return;
  fEdit->setText(Q(Value));
  // The program's text shows its start, focused or not.
  fEdit->setCursorPosition(0);
}
bool TEdit::ReadOnly() const { return fEdit->isReadOnly(); }
void TEdit::SetReadOnly(bool Value) { fEdit->setReadOnly(Value); }
// 32767 is the line edit's own default limit and stands for "no limit", which callers see as 0;
// SetMaxLength translates the other way.
int TEdit::MaxLength() const { return fEdit->maxLength() == 32767 ? 0 : fEdit->maxLength(); }
void TEdit::SetMaxLength(int Value) { fEdit->setMaxLength(Value <= 0 ? 32767 : Value); }
void TEdit::SetPasswordChar(char32_t Value) {
  // Any character other than 0 switches to Qt's password display, which uses its own sign; the
  // character given is not shown.
  fEdit->setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
}
void TEdit::SelectAll() { fEdit->selectAll(); }
// With a selection the start is its left end, wherever the caret stands; without one it is the
// caret.
int TEdit::SelStart() const { return fEdit->hasSelectedText() ? fEdit->selectionStart() : fEdit->cursorPosition(); }
// Moving the cursor drops the selection, so the start has to be set before the length.
void TEdit::SetSelStart(int Value) { fEdit->setCursorPosition(Value); }
int TEdit::SelLength() const { return int(fEdit->selectedText().size()); }
// The selection is built from the current start: with characters 3 to 7 selected, a length of 2
// leaves 3 to 5.
void TEdit::SetSelLength(int Value) { fEdit->setSelection(SelStart(), Value); }

// ---- buttons ---------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* Owner, QWidget* Widget) : TWinControl(Owner, Widget) {}

// The cast is not checked: descendants must pass a widget derived from QAbstractButton to the
// constructor.
QAbstractButton* TButtonControl::Button() const { return static_cast<QAbstractButton*>(Widget()); }

std::string TButtonControl::Caption() const { return fCaption; }

void TButtonControl::SetCaption(const std::string& Value) {
  fCaption = Value;
  Button()->setText(Q(Value));
  // A longer caption widens the button rather than being cut.
  if (Width() < ContentMinWidth()) {
    SetBounds(Left(), Top(), Width(), Height());
    if (Parent()) Parent()->ChildWidened(this);
  }
}

namespace {
// The text a button shows for its caption: '&' marks the mnemonic, "&&" is
// one '&'.
QString ShownCaption(const QString& Text) {
  QString shown;
  shown.reserve(Text.size());
  for (int i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&') {
      if (i + 1 < Text.size() && Text[i + 1] == u'&') {
        shown += u'&';
        ++i;
      }
      continue;
    }
    shown += Text[i];
  }
  return shown;
}
}  // namespace

int TButtonControl::ContentMinWidth() const {
  QAbstractButton* b = Button();
  // The mnemonic sign takes no room on screen, so "&Retry" is measured as "Retry". A button
  // without text makes no demand, reported as 0.
  const QString text = ShownCaption(b->text());
  if (text.isEmpty()) return 0;
  QStyle* st = b->style();
  const int textWidth = b->fontMetrics().horizontalAdvance(text);
  if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
    const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
    const int mark = st->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, b);
    const int gap = st->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                    nullptr, b);
    // With a mark of 13 pixels, a gap of 6 and a text of 40, the least width is 13 + 6 + 40 + 2 =
    // 61. Mark and gap come from the style, since they differ between platforms.
    return mark + gap + textWidth + 2;
  }
  if (qobject_cast<QToolButton*>(b)) {
    // A tool button shows its caption only where it has no picture.
    if (!b->icon().isNull()) return 0;
    return textWidth + st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) + 4;
  }
  // Push buttons are what is left here. They show picture and text side by side, so the picture's
  // width and 4 pixels of gap are added, then margin and frame for both sides.
  const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
  return textWidth + iconWidth + 2 * st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
         2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
}

TButton::TButton(TComponent* Owner) : TButton(Owner, new QPushButton) {}

TButton::TButton(TComponent* Owner, QWidget* Widget) : TButtonControl(Owner, Widget) {
  auto* b = static_cast<QPushButton*>(Widget);
  // In a dialog Qt would make the focused push button the default one, and Enter would press it.
  // With this off, SetDefault alone decides.
  b->setAutoDefault(false);
  ConnectEvent(this, b, &QPushButton::clicked, [this] { Click(); });
  SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool Value) {
  Default = Value;
  static_cast<QPushButton*>(Widget())->setDefault(Value);
}

void TButton::Click() {
  if (!Enabled()) return;
  // The form gets its result before TControl::Click runs, so a click handler finds it already set.
  if (ModalResult != mrNone)
    if (TCustomForm* f = GetParentForm()) f->SetModalResult(ModalResult);
  TControl::Click();
}

TBitBtn::TBitBtn(TComponent* Owner) : TButton(Owner) {}

void TBitBtn::SetGlyph(const TBitmap& Glyph) {
  QImage img = Glyph.Image();
  if (Glyph.TransparentColor != clNone) {
    img = img.convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is left out of the comparison, and matching pixels become fully transparent.
    // Without the conversion above an image without alpha could not hold them.
    const uint32_t key = ColorToArgb(Glyph.TransparentColor) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == key) img.setPixel(x, y, 0);
  }
  Button()->setIcon(QIcon(QPixmap::fromImage(img)));
  // The icon size follows the picture; the style's default size would scale a larger picture down.
  Button()->setIconSize(img.size());
}

void TBitBtn::SetKind(TBitBtnKind Kind) {
  // A kind sets just what it names. Close and Help leave ModalResult alone, Custom changes
  // nothing, and values from an earlier kind stay where the new one is silent.
  switch (Kind) {
    case bkOK: SetCaption("OK"); ModalResult = mrOk; SetDefault(true); break;
    case bkCancel: SetCaption("Cancel"); ModalResult = mrCancel; Cancel = true; break;
    case bkYes: SetCaption("&Yes"); ModalResult = mrYes; SetDefault(true); break;
    case bkNo: SetCaption("&No"); ModalResult = mrNo; Cancel = true; break;
    case bkClose: SetCaption("&Close"); break;
    case bkAbort: SetCaption("Abort"); ModalResult = mrAbort; break;
    case bkRetry: SetCaption("&Retry"); ModalResult = mrRetry; break;
    case bkIgnore: SetCaption("&Ignore"); ModalResult = mrIgnore; break;
    case bkAll: SetCaption("&All"); ModalResult = mrAll; break;
    case bkHelp: SetCaption("&Help"); break;
    case bkCustom: break;
  }
}

TSpeedButton::TSpeedButton(TComponent* Owner) : TButtonControl(Owner, new QToolButton) {
  auto* b = static_cast<QToolButton*>(Widget());
  // A click must not take the focus away from the field the user is working in.
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ConnectEvent(this, b, &QToolButton::clicked, [this] { Click(); });
  TabStop = false;
  SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetGlyph(const TBitmap& Glyph) {
  // fIconName names the picture shown by name; a bitmap given directly has none, so the old name
  // must go.
  fIconName.clear();
  Button()->setIcon(QIcon(QPixmap::fromImage(Glyph.Image())));
  Button()->setIconSize(Glyph.Image().size());
}

void TSpeedButton::SetImage(TImageList* Images, int ImageIndex) {
  // A missing list or an index outside it removes the picture and is not an error.
  if (!Images || ImageIndex < 0 || ImageIndex >= Images->Count()) {
    fIconName.clear();
    Button()->setIcon(QIcon());
    return;
  }
  fIconName = Images->IconName(ImageIndex);
  Button()->setIcon(Images->Icon(ImageIndex));
  Button()->setIconSize(QSize(Images->Width(), Images->Height()));
}

void TSpeedButton::SetIconName(const std::string& Name, int Size) {
  const QImage img = IconImage(Name, Size, Size);
  // The name is checked before anything is changed, so after the exception the button still has
  // its old picture and name.
  if (img.isNull()) throw EListError("No built-in icon is named \"" + Name + "\"");
  Button()->setIcon(QIcon(QPixmap::fromImage(img)));
  Button()->setIconSize(QSize(Size, Size));
  fIconName = Name;
}

void TSpeedButton::SetFlat(bool Value) {
  fFlat = Value;
  static_cast<QToolButton*>(Widget())->setAutoRaise(Value);
}

bool TSpeedButton::Down() const { return fDown; }

void TSpeedButton::SetDown(bool Value) {
  // A button outside a group, GroupIndex 0, cannot stay down, so true is stored as false there.
  // GroupIndex therefore has to be set before Down.
  fDown = Value && GroupIndex > 0;
  Button()->setCheckable(GroupIndex > 0);
  Button()->setChecked(fDown);
  if (fDown && Parent()) {
    // At most one button of a group among the same parent's children is down. The others are
    // released through their fields, and setChecked does not emit clicked, so their click handlers
    // stay silent.
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)))
        if (other != this && other->GroupIndex == GroupIndex) {
          other->fDown = false;
          other->Button()->setChecked(false);
        }
  }
}

void TSpeedButton::Click() {
  if (!Enabled()) return;
  // Qt has already toggled a checkable button when clicked arrives, and SetDown puts the widget in
  // line with fDown again. Pressing a button that is down releases it with AllowAllUp, and
  // otherwise leaves it down.
  if (GroupIndex > 0) SetDown(fDown && AllowAllUp ? false : true);
  TControl::Click();
}

namespace {
// A check box whose click goes unchecked -> grayed -> checked -> unchecked
// when the grayed state is allowed, and otherwise between checked and
// unchecked only (a grayed box set by code becomes checked).
class TCheckBoxWidget : public QCheckBox {
 public:
  bool AllowGrayed = false;

 protected:
  void nextCheckState() override {
    switch (checkState()) {
      case Qt::Unchecked: setCheckState(AllowGrayed ? Qt::PartiallyChecked : Qt::Checked); break;
      case Qt::PartiallyChecked: setCheckState(Qt::Checked); break;
      default: setCheckState(Qt::Unchecked); break;
    }
  }
};
}  // namespace

TCheckBox::TCheckBox(TComponent* Owner) : TButtonControl(Owner, new TCheckBoxWidget) {
  // The signal leads to TControl::Click and not to this class's Click, which presses the widget
  // and would bring the same signal again without end.
  ConnectEvent(this, static_cast<QCheckBox*>(Widget()), &QCheckBox::clicked, [this] { TControl::Click(); });
  SetBounds(0, 0, 97, 17);
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->checkState() == Qt::Checked; }

void TCheckBox::SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }

TCheckBoxState TCheckBox::State() const {
  switch (static_cast<QCheckBox*>(Widget())->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
  }
}

void TCheckBox::SetState(TCheckBoxState Value) {
  // An unchanged state is no click, so handlers that set the box to what it already is do not call
  // themselves again.
  if (Value == State()) return;
  static_cast<QCheckBox*>(Widget())->setCheckState(Value == cbChecked ? Qt::Checked
                                                   : Value == cbGrayed ? Qt::PartiallyChecked
                                                                       : Qt::Unchecked);
  // Qt sends clicked for real presses and click(), not for setCheckState. The call makes a change
  // by the program run the same handler as the user's.
  TControl::Click();
}

bool TCheckBox::AllowGrayed() const { return static_cast<TCheckBoxWidget*>(Widget())->AllowGrayed; }
void TCheckBox::SetAllowGrayed(bool Value) {
  static_cast<TCheckBoxWidget*>(Widget())->AllowGrayed = Value;
  // A grayed box stays grayed until it is clicked or set.
  if (Value || State() != cbGrayed) static_cast<QCheckBox*>(Widget())->setTristate(Value);
}

void TCheckBox::Click() {
  if (!Enabled()) return;
  // Going through the widget moves the state on as a press does, and the clicked signal then runs
  // the handler.
  static_cast<QCheckBox*>(Widget())->click();
}

TRadioButton::TRadioButton(TComponent* Owner) : TButtonControl(Owner, new QRadioButton) {
  ConnectEvent(this, static_cast<QRadioButton*>(Widget()), &QRadioButton::clicked, [this] { TControl::Click(); });
  SetBounds(0, 0, 113, 17);
}

bool TRadioButton::Checked() const { return Button()->isChecked(); }

void TRadioButton::SetChecked(bool Value) {
  if (Value == Checked()) return;
  Button()->setChecked(Value);
  // The handler runs when the button is turned on; turning it off, by hand or because another one
  // was chosen, stays silent.
  if (Value) TControl::Click();
}

void TRadioButton::Click() {
  if (!Enabled()) return;
  Button()->click();
}

// ---- TComboBox -------------------------------------------------------------

TComboBox::TComboBox(TComponent* Owner) : TComboBox(Owner, new QComboBox) {}

TComboBox::TComboBox(TComponent* Owner, QComboBox* Combo) : TWinControl(Owner, Combo) { Init(); }

void TComboBox::Init() {
  QComboBox* c = Combo();
  c->setEditable(true);
  // By default Qt adds a text confirmed with Enter to its own list. fItems would not know of it,
  // and the indexes of both lists would part.
  c->setInsertPolicy(QComboBox::NoInsert);
  fItems.OnInserted = [this](int i) {
    // The first item put into an empty combo box becomes current at once, and without the flag
    // that would be reported as the user's change.
    fByCode = true;
    Combo()->insertItem(i, Q(fItems[i]));
    fByCode = false;
  };
  fItems.OnDeleted = [this](int i) {
    fByCode = true;
    Combo()->removeItem(i);
    fByCode = false;
  };
  fItems.OnChanged = [this](int i) { Combo()->setItemText(i, Q(fItems[i])); };
  fItems.OnReset = [this] {
    fByCode = true;
    // Clearing and filling the widget overwrites the edit's text, so it is saved first. The index
    // goes to -1 before the text is put back, because that step empties the edit as well.
    QString text = Combo()->currentText();
    Combo()->clear();
    for (int i = 0; i < fItems.Count(); ++i) Combo()->addItem(Q(fItems[i]));
    Combo()->setCurrentIndex(-1);
    if (Combo()->isEditable()) Combo()->setEditText(text);
    fByCode = false;
  };
  // Qt sends activated when the user picks an item, even the one already shown, and not when the
  // program sets the index.
  ConnectEvent(this, c, &QComboBox::activated, [this](int) {
    if (OnSelect) OnSelect(this);
  });
  ConnectEvent(this, c, &QComboBox::currentIndexChanged, [this](int) {
    // An editable box reports through editTextChanged below; reporting here as well would run
    // OnChange twice for one choice.
    if (!fByCode && !Combo()->isEditable() && OnChange) OnChange(this);
  });
  ConnectEvent(this, c, &QComboBox::editTextChanged, [this](const QString&) {
    // The text of an item or of the program shows its start.
    if (QLineEdit* e = Combo()->lineEdit(); e && !e->hasFocus()) e->setCursorPosition(0);
    if (!fByCode && OnChange) OnChange(this);
  });
  SetBounds(0, 0, 145, 21);
}

QComboBox* TComboBox::Combo() const { return static_cast<QComboBox*>(Widget()); }

int TComboBox::ItemIndex() const { return Combo()->currentIndex(); }

void TComboBox::SetItemIndex(int Value) {
  fByCode = true;
  // An index past the end selects nothing and does not throw. A negative one also empties the
  // edit, so that no text remains without an item.
  Combo()->setCurrentIndex(Value < fItems.Count() ? Value : -1);
  if (Value < 0 && Combo()->isEditable()) Combo()->setEditText(QString());
  if (QLineEdit* e = Combo()->lineEdit()) e->setCursorPosition(0);
  fByCode = false;
}

std::string TComboBox::Caption() const { return S(Combo()->currentText()); }

void TComboBox::SetCaption(const std::string& Value) {
  fByCode = true;
  if (Combo()->isEditable()) {
    int i = fItems.IndexOf(Value);
    // The index comes first, since setting it writes the item's own text into the edit. The given
    // text then replaces that, so its spelling is shown as given even where it differs from the
    // matching item's.
    Combo()->setCurrentIndex(i);
    Combo()->setEditText(Q(Value));
    if (QLineEdit* e = Combo()->lineEdit()) e->setCursorPosition(0);
  } else {
    // A box without an edit can show just its items, so an unknown text leaves none selected.
    Combo()->setCurrentIndex(fItems.IndexOf(Value));
  }
  fByCode = false;
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  fStyle = Value;
  fByCode = true;
  // Switching creates or removes the inner line edit, which can change the text; the flag keeps
  // that from running OnChange.
  Combo()->setEditable(Value == csDropDown || Value == csSimple);
  fByCode = false;
}

void TComboBox::SelectByUser(int Index) {
  Combo()->setCurrentIndex(Index);
  if (Combo()->isEditable() && OnChange) OnChange(this);
  // setCurrentIndex does not send activated, so OnSelect has to be run by hand.
  if (OnSelect) OnSelect(this);
}

// ---- TListBox --------------------------------------------------------------

TListBox::TListBox(TComponent* Owner) : TListBox(Owner, new QListWidget) {}

TListBox::TListBox(TComponent* Owner, QListWidget* List) : TWinControl(Owner, List) { Init(); }

int TListBox::TextWidth(const std::string& Text) const {
  return QFontMetrics(List()->font()).horizontalAdvance(Q(Text));
}

void TListBox::SetScrollWidth(int Value) {
  fScrollWidth = Value;
  // The value turns the scroll bar on or off and is otherwise just remembered; how far the list
  // scrolls follows from its items.
  List()->setHorizontalScrollBarPolicy(Value > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TListBox::Init() {
  QListWidget* l = List();
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt may then take the first item's height for all of them, which is faster in long lists.
  // ItemHeight relies on the same rule.
  l->setUniformItemSizes(true);
  fItems.OnInserted = [this](int i) {
    fByCode = true;
    List()->insertItem(i, Q(fItems[i]));
    // ItemAdded runs while fByCode is still set, because TCheckListBox gives the new item a check
    // state there, and that sends itemChanged.
    ItemAdded(i);
    fByCode = false;
  };
  fItems.OnDeleted = [this](int i) {
    fByCode = true;
    // takeItem removes the item from the list and hands it over to the caller, who must delete it.
    delete List()->takeItem(i);
    fByCode = false;
  };
  fItems.OnChanged = [this](int i) { List()->item(i)->setText(Q(fItems[i])); };
  fItems.OnReset = [this] {
    fByCode = true;
    List()->clear();
    for (int i = 0; i < fItems.Count(); ++i) {
      List()->addItem(Q(fItems[i]));
      ItemAdded(i);
    }
    // After a refill no line is current; a caller that wants the old one back has to set ItemIndex
    // again.
    List()->setCurrentRow(-1);
    fByCode = false;
  };
  ConnectEvent(this, l, &QListWidget::itemClicked, [this](QListWidgetItem*) { TControl::Click(); });
  // A double click on a line lands on the list's viewport, out of the
  // control's own events: the list tells of it by its signal.
  ConnectEvent(this, l, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) {
    if (OnDblClick) OnDblClick(this);
  });
  SetBounds(0, 0, 121, 97);
}

QListWidget* TListBox::List() const { return static_cast<QListWidget*>(Widget()); }

int TListBox::ItemIndex() const { return List()->currentRow(); }

void TListBox::SetItemIndex(int Value) {
  fByCode = true;
  List()->setCurrentRow(Value >= 0 && Value < fItems.Count() ? Value : -1);
  // Where several lines can be selected, having no current line does not deselect them, so the
  // selection is cleared on its own.
  if (Value < 0) List()->clearSelection();
  fByCode = false;
}

bool TListBox::MultiSelect() const { return List()->selectionMode() != QAbstractItemView::SingleSelection; }

void TListBox::SetMultiSelect(bool Value) {
  // ExtendedSelect is read at this moment, so it has to be set before MultiSelect to have an
  // effect. Extended selection uses Shift and Ctrl, while the other mode toggles lines by plain
  // clicks.
  List()->setSelectionMode(Value ? (ExtendedSelect ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::MultiSelection)
                                 : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int Index) const {
  QListWidgetItem* it = List()->item(Index);
  // item() gives null for an index outside the list, which counts as not selected.
  return it && it->isSelected();
}

void TListBox::SetSelected(int Index, bool Value) {
  if (QListWidgetItem* it = List()->item(Index)) it->setSelected(Value);
}

// A list for single selection answers -1 rather than 0 or 1.
int TListBox::SelCount() const { return MultiSelect() ? int(List()->selectedItems().size()) : -1; }

int TListBox::TopIndex() const {
  // The line that covers the point one pixel inside the visible area is the top one; an empty list
  // answers 0.
  QListWidgetItem* it = List()->itemAt(1, 1);
  return it ? List()->row(it) : 0;
}

void TListBox::SetTopIndex(int Value) {
  if (QListWidgetItem* it = List()->item(Value)) List()->scrollToItem(it, QAbstractItemView::PositionAtTop);
}

int TListBox::ItemHeight() const {
  if (List()->count() > 0) return List()->visualItemRect(List()->item(0)).height();
  // Without an item to measure, the font's height and two pixels serve as an estimate.
  return QFontMetrics(List()->font()).height() + 2;
}

int TListBox::ItemAtPos(TPoint P) const {
  QListWidgetItem* it = List()->itemAt(P.X, P.Y);
  return it ? List()->row(it) : -1;
}

TRect TListBox::ItemRect(int Index) const {
  QListWidgetItem* it = List()->item(Index);
  if (!it) return {};
  QRect r = List()->visualItemRect(it);
  // Qt gives the item's rectangle relative to the viewport, which lies inside the list's frame;
  // adding the viewport's place makes it relative to the control.
  QPoint o = List()->viewport()->mapTo(List(), QPoint(0, 0));
  r.translate(o);
  // QRect's right and bottom name the last pixel inside, while TRect's edges lie one past it: an
  // item from 1 with a width of 100 has right() = 100 and is returned with 101.
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

TCheckListBox::TCheckListBox(TComponent* Owner) : TListBox(Owner) {
  ConnectEvent(this, List(), &QListWidget::itemChanged, [this](QListWidgetItem*) {
    // itemChanged also comes when the program sets a check, so fByCode separates that from the
    // user's click.
    if (!fByCode && OnClickCheck) OnClickCheck(this);
  });
}

void TCheckListBox::ItemAdded(int Index) {
  QListWidgetItem* it = List()->item(Index);
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  // Qt draws no box for an item without a check state, so the state is set even though it is the
  // unchecked one.
  it->setCheckState(Qt::Unchecked);
}

bool TCheckListBox::Checked(int Index) const {
  QListWidgetItem* it = List()->item(Index);
  return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int Index, bool Value) {
  fByCode = true;
  if (QListWidgetItem* it = List()->item(Index)) it->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
  fByCode = false;
}

// ---- TMemo -----------------------------------------------------------------

TMemo::TMemo(TComponent* Owner) : TWinControl(Owner, new QPlainTextEdit) {
  auto resetEditor = [this] {
    // When the lines were just read from the editor, writing them back would move the caret and
    // throw away the undo history in the middle of typing.
    if (fSyncing) return;
    fSyncing = true;
    QStringList lines;
    for (int i = 0; i < fLines.Count(); ++i) lines << Q(fLines[i]);
    Editor()->setPlainText(lines.join('\n'));
    fSyncing = false;
  };
  fLines.OnInserted = [resetEditor](int) { resetEditor(); };
  fLines.OnDeleted = [resetEditor](int) { resetEditor(); };
  fLines.OnChanged = [resetEditor](int) { resetEditor(); };
  fLines.OnReset = resetEditor;
  ConnectEvent(this, Editor(), &QPlainTextEdit::textChanged, [this] {
    // Typing is copied into fLines. A text set through fLines arrives here too, but is not read
    // back; OnChange runs in both cases.
    if (!fSyncing) LinesFromEditor();
    if (OnChange) OnChange(this);
  });
  SetBounds(0, 0, 185, 89);
}

QPlainTextEdit* TMemo::Editor() const { return static_cast<QPlainTextEdit*>(Widget()); }

void TMemo::LinesFromEditor() {
  // The flag makes the OnReset that SetText causes return at once, so the copy goes one way.
  fSyncing = true;
  fLines.SetText(S(Editor()->toPlainText()));
  fSyncing = false;
}

std::string TMemo::Caption() const { return fLines.Text(); }

void TMemo::SetCaption(const std::string& Value) { fLines.SetText(Value); }

bool TMemo::ReadOnly() const { return Editor()->isReadOnly(); }
void TMemo::SetReadOnly(bool Value) { Editor()->setReadOnly(Value); }
void TMemo::SetWordWrap(bool Value) {
  Editor()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
void TMemo::SetScrollBars(TScrollStyle Value) {
  Editor()->setHorizontalScrollBarPolicy(Value == ssHorizontal || Value == ssBoth ? Qt::ScrollBarAsNeeded
                                                                                   : Qt::ScrollBarAlwaysOff);
  Editor()->setVerticalScrollBarPolicy(Value == ssVertical || Value == ssBoth ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
}

// ---- TPanel ----------------------------------------------------------------

class TPanelWidget : public QWidget {
 public:
  TPanel* Panel = nullptr;
  void paintEvent(QPaintEvent*) override {
    if (!Panel) return;
    QPainter p(this);
    QRect r = rect();
    // A bevel draws one ring of lines on the edge of r and then shrinks r by a pixel on each side,
    // so the next ring lies inside it. A cut that is neither raised nor lowered takes no room.
    auto bevel = [&](TBevelCut cut) {
      if (cut != bvLowered && cut != bvRaised) return;
      QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Mid);
      QColor tl = cut == bvRaised ? light : dark, br = cut == bvRaised ? dark : light;
      p.setPen(tl);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(br);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
      r.adjust(1, 1, -1, -1);
    };
    if (Panel->BorderStyle() == bsSingleBorder) {
      p.setPen(palette().color(QPalette::Dark));
      // An outline one pixel wide covers one pixel more than its rectangle's width and height, so
      // the rectangle is made smaller to stay inside the panel.
      p.drawRect(r.adjusted(0, 0, -1, -1));
      r.adjust(1, 1, -1, -1);
    }
    // Border, outer and inner bevel are drawn in this order from the edge inwards, and the caption
    // gets what is left: with a border and one bevel that starts 2 pixels in.
    bevel(Panel->BevelOuter());
    bevel(Panel->BevelInner());
    const std::string& cap = Panel->fCaption;
    if (!cap.empty()) {
      p.setPen(palette().color(QPalette::WindowText));
      Qt::Alignment a = Panel->Alignment == taLeftJustify ? Qt::AlignLeft
                        : Panel->Alignment == taRightJustify ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
      p.drawText(r, int(a | Qt::AlignVCenter), Q(cap));
    }
  }
};

TPanel::TPanel(TComponent* Owner) : TWinControl(Owner, new TPanelWidget) {
  static_cast<TPanelWidget*>(Widget())->Panel = this;
  Widget()->setAutoFillBackground(true);
  SetBounds(0, 0, 185, 41);
}

void TPanel::SetCaption(const std::string& Value) {
  fCaption = Value;
  Widget()->update();
}

void TPanel::SetBevelOuter(TBevelCut Value) {
  fBevelOuter = Value;
  Widget()->update();
}

void TPanel::SetBevelInner(TBevelCut Value) {
  fBevelInner = Value;
  Widget()->update();
}

void TPanel::SetBorderStyle(TBorderStyle Value) {
  fBorderStyle = Value;
  Widget()->update();
}

void TPanel::SetColor(TColor Value) {
  TControl::SetColor(Value);
  // The fill is switched on again after the base class has set the colour, so the panel paints its
  // own ground for the default colour too.
  Widget()->setAutoFillBackground(true);
}

// ---- TGroupBox -------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* Owner) : TWinControl(Owner, new QGroupBox) { SetBounds(0, 0, 185, 105); }

void TGroupBox::SetCaption(const std::string& Value) {
  fCaption = Value;
  static_cast<QGroupBox*>(Widget())->setTitle(Q(Value));
}

// ---- TRadioGroup -----------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* Owner) : TWinControl(Owner, new QGroupBox) {
  // Each button's handler holds its index, so an insertion or deletion makes the later ones wrong
  // and all buttons are built anew. A changed text leaves the indexes alone and needs just a new
  // caption.
  fItems.OnInserted = [this](int) { Rebuild(); };
  fItems.OnDeleted = [this](int) { Rebuild(); };
  fItems.OnChanged = [this](int i) { fButtons.at(size_t(i))->SetCaption(fItems[i]); };
  fItems.OnReset = [this] { Rebuild(); };
  SetBounds(0, 0, 185, 105);
}

void TRadioGroup::SetCaption(const std::string& Value) {
  fCaption = Value;
  static_cast<QGroupBox*>(Widget())->setTitle(Q(Value));
}

void TRadioGroup::Rebuild() {
  for (TRadioButton* b : fButtons) delete b;
  fButtons.clear();
  for (int i = 0; i < fItems.Count(); ++i) {
    // The buttons have no owner, so the group itself deletes them at the next rebuild.
    auto* b = new TRadioButton(nullptr);
    b->SetCaption(fItems[i]);
    b->SetParent(this);
    b->OnClick = [this, i](TObject*) {
      // A click on the button already chosen is no change and runs no handler. The index is stored
      // first, so the handler reads the new choice.
      if (fItemIndex != i) {
        fItemIndex = i;
        TControl::Click();
      }
    };
    fButtons.push_back(b);
  }
  if (fItemIndex >= fItems.Count()) fItemIndex = -1;
  // setChecked does not emit clicked, so restoring the choice runs no handler.
  if (fItemIndex >= 0) fButtons[size_t(fItemIndex)]->Button()->setChecked(true);
  Arrange();
}

void TRadioGroup::Arrange() {
  if (fButtons.empty()) return;
  const int cols = std::max(1, fColumns);
  // The division rounds up and the buttons fill column by column: 5 buttons in 2 columns give (5 +
  // 2 - 1) / 2 = 3 rows, with 0 to 2 in the first column and 3 and 4 in the second.
  const int rows = (int(fButtons.size()) + cols - 1) / cols;
  // The group's title takes the first line, so the buttons start below it.
  const int top = QFontMetrics(Widget()->font()).height() + 2;
  const int h = std::max(1, Height() - top - 4);
  // Columns share the width evenly; where a column's widest caption needs
  // more than its share and the captions fit side by side, each column gets
  // its captions' width and an even part of the room left.
  const int room = std::max(1, Width() - 16);
  std::vector<int> need(size_t(cols), 0);
  for (size_t i = 0; i < fButtons.size(); ++i)
    need[size_t(int(i) / rows)] = std::max(need[size_t(int(i) / rows)], fButtons[i]->ContentMinWidth());
  int total = 0;
  bool uneven = false;
  for (int n : need) {
    total += n;
    uneven = uneven || n > room / cols;
  }
  std::vector<int> left(size_t(cols) + 1, 8);
  for (int c = 0; c < cols; ++c) {
    // At a width of 185 the room is 169, or 84 for each of two columns. Needs of 100 and 40 are
    // uneven but total 140, so 14 is added to each: the columns are 114 and 54 wide and start at 8
    // and 122.
    const int w = uneven && total <= room ? need[size_t(c)] + (room - total) / cols : room / cols;
    left[size_t(c) + 1] = left[size_t(c)] + std::max(1, w);
  }
  for (size_t i = 0; i < fButtons.size(); ++i) {
    // Multiplying before dividing spreads the rounding over the rows: with h = 80 and 3 rows they
    // start 0, 26 and 53 below top, where a fixed step of 26 would leave 2 pixels at the end.
    int col = int(i) / rows, row = int(i) % rows;
    fButtons[i]->PlaceWidget(left[size_t(col)], top + row * h / rows, left[size_t(col) + 1] - left[size_t(col)],
                             std::max(17, h / rows));
  }
}

void TRadioGroup::SetItemIndex(int Value) {
  // An index outside the list means no choice, the same as -1.
  if (Value < -1 || Value >= fItems.Count()) Value = -1;
  fItemIndex = Value;
  if (Value >= 0) {
    fButtons[size_t(Value)]->Button()->setChecked(true);
  } else {
    for (TRadioButton* b : fButtons) {
      // Qt does not let the checked button of an exclusive group be unchecked, so each button
      // leaves the group's rule for the moment of the change.
      b->Button()->setAutoExclusive(false);
      b->Button()->setChecked(false);
      b->Button()->setAutoExclusive(true);
    }
  }
}

void TRadioGroup::SetColumns(int Value) {
  fColumns = std::max(1, Value);
  Arrange();
}

void TRadioGroup::Resized() {
  Arrange();
  TWinControl::Resized();
}

// ---- TScrollBox ------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* Owner) : TWinControl(Owner, new QScrollArea) {
  auto* area = static_cast<QScrollArea*>(Widget());
  fContent = new QWidget;
  area->setWidget(fContent);
  // The content's size is set by UpdateScrollRange; a resizable content would be fitted to the
  // area by Qt instead.
  area->setWidgetResizable(false);
  // Events of both inner widgets are wanted too: WidgetEvent learns from the viewport's resize
  // when the visible area changes.
  WatchWidget(fContent);
  WatchWidget(area->viewport());
  SetBounds(0, 0, 185, 41);
}

QWidget* TScrollBox::ClientWidget() const { return fContent; }

void TScrollBox::UpdateScrollRange() {
  auto* area = static_cast<QScrollArea*>(Widget());
  // The content is at least as large as the visible area. With a viewport 180 wide, an unaligned
  // child at 150 with a width of 100 makes it 250, and the area can scroll by 70.
  int w = area->viewport()->width(), h = area->viewport()->height();
  // Aligned children take their size from the area: only the sides they
  // keep count.
  for (TControl* c : fControls) {
    const TAlign a = c->Align();
    if (a == alNone || a == alLeft || a == alRight) w = std::max(w, c->Left() + c->Width());
    if (a == alNone || a == alTop || a == alBottom) h = std::max(h, c->Top() + c->Height());
    // No narrower than an aligned child's least size: the area scrolls to it.
    if (c->Visible()) {
      w = std::max(w, c->Widget()->minimumWidth());
      h = std::max(h, c->Widget()->minimumHeight());
    }
  }
  // An unchanged size is not set again, which spares the content a needless layout.
  if (fContent->size() != QSize(w, h)) fContent->resize(w, h);
}

bool TScrollBox::WidgetEvent(QObject* Watched, QEvent* Event) {
  auto* area = static_cast<QScrollArea*>(Widget());
  if (Watched == area->viewport()) {
    if (Event->type() == QEvent::Resize) {
      UpdateScrollRange();
      // The visible area changed size (the area lays it out after its own
      // resize): the box's handler hears it.
      if (OnResize && !EventsStopped()) OnResize(this);
    }
    // Returning false lets the viewport go on handling its event.
    return false;
  }
  return TWinControl::WidgetEvent(Watched, Event);
}

// ---- TBevel, TPaintBox, TImage ---------------------------------------------

class TBevelWidget : public QWidget {
 public:
  TBevel* Bevel = nullptr;
  void paintEvent(QPaintEvent*) override {
    if (!Bevel || Bevel->Shape == bsSpacer) return;
    QPainter p(this);
    QColor a = palette().color(QPalette::Mid), b = palette().color(QPalette::Light);
    // A dark line followed by a light one looks sunken; swapping the two colours makes the same
    // lines look raised.
    if (Bevel->Style == bsRaisedBevel) std::swap(a, b);
    QRect r = rect().adjusted(0, 0, -1, -1);
    switch (Bevel->Shape) {
      case bsBox:
      case bsFrame:
        // Two outlines, one pixel apart diagonally, make an etched frame two pixels thick.
        p.setPen(a);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(b);
        p.drawRect(r.adjusted(1, 1, 0, 0));
        break;
      case bsTopLine: p.setPen(a); p.drawLine(0, 0, r.right(), 0); p.setPen(b); p.drawLine(0, 1, r.right(), 1); break;
      case bsBottomLine: p.setPen(a); p.drawLine(0, r.bottom() - 1, r.right(), r.bottom() - 1); p.setPen(b); p.drawLine(0, r.bottom(), r.right(), r.bottom()); break;
      case bsLeftLine: p.setPen(a); p.drawLine(0, 0, 0, r.bottom()); p.setPen(b); p.drawLine(1, 0, 1, r.bottom()); break;
      case bsRightLine: p.setPen(a); p.drawLine(r.right() - 1, 0, r.right() - 1, r.bottom()); p.setPen(b); p.drawLine(r.right(), 0, r.right(), r.bottom()); break;
      default: break;
    }
  }
};

TBevel::TBevel(TComponent* Owner) : TControl(Owner, new TBevelWidget) {
  static_cast<TBevelWidget*>(Widget())->Bevel = this;
  // The bevel is decoration, so clicks on it go through to what lies beneath.
  Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
  SetBounds(0, 0, 50, 50);
}

class TPaintWidget : public QWidget {
 public:
  TPaintBox* Box = nullptr;
  void paintEvent(QPaintEvent*) override {
    if (!Box || !Box->OnPaint) return;
    QPainter p(this);
    TCanvas canvas(&p, this);
    canvas.Font.Assign(Box->Font());
    // The canvas lives on the stack of this paint, so the pointer is set just around the handler.
    // Canvas() gives it out meanwhile, and the drawing goes to the painter already open on the
    // widget.
    Box->fPaintCanvas = &canvas;
    Box->OnPaint(Box);
    Box->fPaintCanvas = nullptr;
  }
};

TPaintBox::TPaintBox(TComponent* Owner) : TControl(Owner, new TPaintWidget) {
  static_cast<TPaintWidget*>(Widget())->Box = this;
  SetBounds(0, 0, 105, 105);
}

// The base class still holds the widget after this; with the pointer cleared, a late paint finds
// no box.
TPaintBox::~TPaintBox() { static_cast<TPaintWidget*>(Widget())->Box = nullptr; }

TCanvas& TPaintBox::Canvas() {
  if (fPaintCanvas) return *fPaintCanvas;
  // Outside a paint a second canvas serves, made at first use and then kept, for example to
  // measure text.
  if (!fIdleCanvas) fIdleCanvas = std::make_unique<TCanvas>(Widget());
  return *fIdleCanvas;
}

class TImageWidget : public QWidget {
 public:
  TImage* Image = nullptr;
  void paintEvent(QPaintEvent*) override {
    if (!Image || Image->Picture().Empty()) return;
    QPainter p(this);
    const QImage& img = Image->Picture().Image();
    // Stretch goes before Center. A centred picture larger than the widget gets a negative offset
    // and is cut evenly: 205 pixels in 105 start at -50.
    if (Image->Stretch)
      p.drawImage(rect(), img);
    else if (Image->Center)
      p.drawImage((width() - img.width()) / 2, (height() - img.height()) / 2, img);
    else
      p.drawImage(0, 0, img);
  }
};

TImage::TImage(TComponent* Owner) : TControl(Owner, new TImageWidget) {
  static_cast<TImageWidget*>(Widget())->Image = this;
  SetBounds(0, 0, 105, 105);
}

void TImage::PictureChanged() { Widget()->update(); }

// ---- TProgressBar, TGauge --------------------------------------------------

TProgressBar::TProgressBar(TComponent* Owner) : TWinControl(Owner, new QProgressBar) {
  Bar()->setRange(0, 100);
  Bar()->setValue(0);
  Bar()->setTextVisible(false);
  TabStop = false;
  SetBounds(0, 0, 150, 17);
}

QProgressBar* TProgressBar::Bar() const { return static_cast<QProgressBar*>(Widget()); }
// The busy display needs a Qt range of 0 to 0, so in that style the limits are reported as 0 and
// 100.
int TProgressBar::Min() const { return fStyle == pbstMarquee ? 0 : Bar()->minimum(); }
int TProgressBar::Max() const { return Bar()->maximum() == 0 && fStyle == pbstMarquee ? 100 : Bar()->maximum(); }
void TProgressBar::SetMin(int Value) { Bar()->setMinimum(Value); }
void TProgressBar::SetMax(int Value) { Bar()->setMaximum(Value); }
// A Qt progress bar that has been reset holds a value just below its minimum; callers get the
// minimum instead.
int TProgressBar::Position() const { return Bar()->value() < Bar()->minimum() ? Bar()->minimum() : Bar()->value(); }
void TProgressBar::SetPosition(int Value) {
  // Qt ignores a value outside the range, and the bar would stay where it was; clamping moves it
  // to the nearer end.
  Bar()->setValue(std::clamp(Value, Bar()->minimum(), Bar()->maximum()));
}
void TProgressBar::StepIt() { StepBy(Step); }
void TProgressBar::StepBy(int Delta) {
  int v = Position() + Delta;
  // A step past the end wraps round: from 95 in 0 to 100 a step of 10 gives 105, which becomes 0 +
  // 5 = 5. Steps below the minimum stop there.
  if (v > Max()) v = Min() + (v - Max());
  SetPosition(v);
}

void TProgressBar::SetStyle(TProgressBarStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  if (Value == pbstMarquee)
    Bar()->setRange(0, 0);  // busy indicator
  else
    Bar()->setRange(0, 100);
}

class TGaugeWidget : public QWidget {
 public:
  TGauge* Gauge = nullptr;
  void paintEvent(QPaintEvent*) override {
    if (!Gauge) return;
    QPainter p(this);
    QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, QColor::fromRgba(ColorToArgb(Gauge->BackColor)));
    int pct = Gauge->PercentDone();
    // A vertical bar grows from the bottom and the other kinds from the left, while gkText draws
    // no bar at all.
    if (Gauge->Kind == gkVerticalBar) {
      int h = r.height() * pct / 100;
      p.fillRect(QRect(r.left(), r.bottom() - h, r.width(), h), QColor::fromRgba(ColorToArgb(Gauge->ForeColor)));
    } else if (Gauge->Kind != gkText) {
      int w = r.width() * pct / 100;
      p.fillRect(QRect(r.left(), r.top(), w, r.height()), QColor::fromRgba(ColorToArgb(Gauge->ForeColor)));
    }
    p.setPen(Qt::black);
    p.drawRect(r);
    if (Gauge->ShowText) {
      p.setPen(QColor(Qt::black));
      // White drawn by exclusive-or inverts what lies under it, so the number stands out against
      // both the filled and the empty part.
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.setPen(Qt::white);
      p.drawText(rect(), Qt::AlignCenter, QString::number(pct) + "%");
    }
  }
};

TGauge::TGauge(TComponent* Owner) : TControl(Owner, new TGaugeWidget) {
  static_cast<TGaugeWidget*>(Widget())->Gauge = this;
  SetBounds(0, 0, 100, 100);
}

void TGauge::SetMinValue(int Value) {
  fMin = Value;
  // Progress stays within the limits when one of them moves, so it is pushed along here.
  fProgress = std::max(fProgress, fMin);
  Widget()->update();
}

void TGauge::SetMaxValue(int Value) {
  fMax = Value;
  fProgress = std::min(fProgress, fMax);
  Widget()->update();
}

void TGauge::SetProgress(int Value) {
  // std::clamp needs a lower bound that is not above the upper one. While the maximum is still
  // below the minimum, both bounds are the minimum.
  fProgress = std::clamp(Value, fMin, std::max(fMin, fMax));
  Widget()->update();
}

int TGauge::PercentDone() const {
  // An empty or reversed range counts as 0 percent, which also keeps the division from a zero
  // divisor.
  if (fMax <= fMin) return 0;
  // The product is formed in 64 bits, since a progress of 30000000 times 100 does not fit into 32.
  // The result is cut, not rounded: 2 of 3 gives 66.
  return int(int64_t(fProgress - fMin) * 100 / (fMax - fMin));
}

// ---- TSplitter -------------------------------------------------------------

TSplitter::TSplitter(TComponent* Owner) : TControl(Owner, new QWidget) {
  Widget()->setCursor(Qt::SplitHCursor);
  fAlign = alLeft;
  SetBounds(0, 0, 3, 100);
}

TControl* TSplitter::FindTarget() const {
  if (!Parent()) return nullptr;
  TWinControl* p = Parent();
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    // The target is a visible sibling with the splitter's own alignment whose edge touches it
    // exactly: left-aligned, a control at 0 with a width of 100 fits a splitter at 100. With a gap
    // between them nothing is found, and MoveBy does nothing.
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    switch (Align()) {
      case alLeft: if (c->Left() + c->Width() == Left()) return c; break;
      case alRight: if (c->Left() == Left() + Width()) return c; break;
      case alTop: if (c->Top() + c->Height() == Top()) return c; break;
      case alBottom: if (c->Top() == Top() + Height()) return c; break;
      default: break;
    }
  }
  return nullptr;
}

void TSplitter::MoveBy(int Delta) {
  TControl* t = FindTarget();
  if (!t || Delta == 0) return;
  int size = 0;
  switch (Align()) {
    case alLeft: size = t->Width() + Delta; break;
    // Right- and bottom-aligned controls lie beyond the splitter, so the sign turns: a move of -20
    // makes a width of 100 into 120.
    case alRight: size = t->Width() - Delta; break;
    case alTop: size = t->Height() + Delta; break;
    case alBottom: size = t->Height() - Delta; break;
    default: return;
  }
  // The least size is applied before OnCanResize, so the handler judges a size that already
  // respects it.
  size = std::max(MinSize, size);
  bool accept = true;
  if (OnCanResize) OnCanResize(this, size, accept);
  if (!accept) return;
  if (Align() == alLeft || Align() == alRight)
    t->SetWidth(size);
  else
    t->SetHeight(size);
  // The new layout also moves the splitter to its target's new edge, where FindTarget will look
  // for it next time. OnMoved follows when all is in place.
  if (Parent()) Parent()->Realign();
  if (OnMoved) OnMoved(this);
}

bool TSplitter::WidgetEvent(QObject* Watched, QEvent* Event) {
  if (Watched == Widget()) {
    const bool vertical = Align() == alLeft || Align() == alRight;
    // Setting the cursor sends an event of its own: set it only when it
    // differs, or the events would call each other without end.
    const Qt::CursorShape shape = vertical ? Qt::SplitHCursor : Qt::SplitVCursor;
    if (Event->type() != QEvent::CursorChange && Widget()->cursor().shape() != shape) Widget()->setCursor(shape);
    if (Event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(Event);
      // Press and release are both read in screen coordinates, along the axis the splitter moves
      // on. The target is resized once, at the release: from 300 to 340 is MoveBy(40).
      fDragStart = vertical ? int(me->globalPosition().x()) : int(me->globalPosition().y());
    } else if (Event->type() == QEvent::MouseButtonRelease && fDragStart >= 0) {
      auto* me = static_cast<QMouseEvent*>(Event);
      int now = vertical ? int(me->globalPosition().x()) : int(me->globalPosition().y());
      MoveBy(now - fDragStart);
      fDragStart = -1;
    }
  }
  return TControl::WidgetEvent(Watched, Event);
}

}  // namespace zq::ui
