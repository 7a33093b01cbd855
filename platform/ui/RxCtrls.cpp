/*
 * Puts an edit with a button at its right end, a calculator edit and a spin edit on top of Qt
 * widgets. A click goes from the tool button to TEditButton's Click, then through its OnClick to
 * the virtual ButtonClick, which the calculator edit overrides to open its popup. The calculator
 * keeps a typed entry, an accumulator and a pending operator apart from the edit's text, and
 * writes its result there on OK. The spin edit sets fByCode while it assigns a value, so that
 * Change is not run for the program's own assignments.
 */
#include "platform/ui/RxCtrls.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QIcon>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <cfloat>
#include <cmath>

#include "platform/rtl/Numbers.h"
#include "platform/ui/Internal.h"

namespace zq::ui {

namespace {
class TEditButtonWidget : public QToolButton {
 public:
  TEditButton* Button = nullptr;
  void paintEvent(QPaintEvent* e) override {
    // Button is null until TEditButton's constructor has set it; until then the plain tool button
    // is painted.
    if (!Button) return QToolButton::paintEvent(e);
    QPainter p(this);
    TCanvas canvas(&p, this);
    Button->Paint(canvas);
  }
};
}  // namespace

TEditButton::TEditButton(TComponent* Owner) : TControl(Owner, new TEditButtonWidget) {
  static_cast<TEditButtonWidget*>(Widget())->Button = this;
  Widget()->setFocusPolicy(Qt::NoFocus);
  Widget()->setCursor(Qt::ArrowCursor);
  ConnectEvent(this, ToolButton(), &QToolButton::clicked, [this] { Click(); });
  SetBounds(0, 0, 21, 21);
}

QToolButton* TEditButton::ToolButton() const { return static_cast<QToolButton*>(Widget()); }

void TEditButton::SetGlyph(const TBitmap& Value) {
  fGlyph.Assign(Value);
  Widget()->update();
}

TButtonState TEditButton::State() const {
  if (!Widget()->isEnabled()) return bsDisabled;
  if (ToolButton()->isDown()) return bsDown;
  // A disabled or pressed widget counts before fState. A stored bsDisabled on an enabled widget
  // reads as bsUp, so the widget alone decides whether the button looks disabled.
  return fState == bsDisabled ? bsUp : fState;
}

void TEditButton::DrawGlyph(TCanvas& Canvas, const TRect& Rect, TButtonState State) {
  if (fGlyph.Empty()) return;
  const QImage& img = fGlyph.Image();
  QImage shown = img;
  if (fGlyph.TransparentColor != clNone) {
    shown = img.convertToFormat(QImage::Format_ARGB32);
    // Colours are compared without their alpha byte. A matching pixel becomes 0, fully
    // transparent, which the copy can hold because it was converted to a format with alpha.
    const uint32_t key = ColorToArgb(fGlyph.TransparentColor) & 0xFFFFFF;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, y) & 0xFFFFFF) == key) shown.setPixel(x, y, 0);
  }
  if (State == bsDisabled)
    shown = QIcon(QPixmap::fromImage(shown)).pixmap(shown.size(), QIcon::Disabled).toImage();
  // An 11 by 4 glyph in a 21 by 21 button lands at x = (21 - 11) / 2 = 5 and y = (21 - 4) / 2 = 8;
  // pressed, it moves to 6 and 9.
  int x = Rect.Left + (Rect.Width() - shown.width()) / 2;
  int y = Rect.Top + (Rect.Height() - shown.height()) / 2;
  if (State == bsDown) {
    ++x;
    ++y;
  }
  TBitmap b;
  b.Image() = shown;
  Canvas.Draw(x, y, b);
}

void TEditButton::Paint(TCanvas& Canvas) {
  QToolButton* w = ToolButton();
  QStyleOptionToolButton opt;
  opt.initFrom(w);
  opt.state |= QStyle::State_AutoRaise;
  if (w->isDown()) opt.state |= QStyle::State_Sunken;
  w->style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &Canvas.Painter(), w);
  DrawGlyph(Canvas, {0, 0, Width(), Height()}, State());
}

namespace {
// Three dots on a transparent ground: the button's sign until the edit
// gives it a glyph of its own.
TBitmap EllipsisGlyph() {
  TBitmap b(11, 4);
  TCanvas& c = b.Canvas();
  c.Brush.Color = clFuchsia;
  c.FillRect({0, 0, 11, 4});
  c.Brush.Color = clBlack;
  // Dots three columns wide start at 0, 4 and 8, which leaves one column of ground between them
  // and ends at the bitmap's width of 11.
  for (int x : {0, 4, 8}) c.FillRect({x, 1, x + 3, 3});
  b.TransparentColor = clFuchsia;
  return b;
}
}  // namespace

TCustomComboEdit::TCustomComboEdit(TComponent* Owner) : TEdit(Owner) {
  auto* b = new TEditButton(this);
  b->SetName("Button");
  b->SetGlyph(EllipsisGlyph());
  SetButton(b);
}

TCustomComboEdit::~TCustomComboEdit() { MarkDestroying(); }

void TCustomComboEdit::SetButton(TEditButton* Button) {
  // The old button lives on with the caller, so it loses its handler before it could call into
  // this edit again.
  if (fButton) fButton->OnClick = nullptr;
  fButton = Button;
  if (!Button) return;
  if (Button->Owner() != this) Button->ChangeOwner(this);
  Button->Widget()->setParent(Widget());
  // Qt hides a widget whose parent changes, so it has to be shown again.
  Button->Widget()->show();
  Button->OnClick = [this](TObject*) { ButtonClick(); };
  LayoutButton();
}

void TCustomComboEdit::SetButtonWidth(int Value) {
  fButtonWidth = Value;
  LayoutButton();
}

void TCustomComboEdit::ButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
}

void TCustomComboEdit::LayoutButton() {
  if (!fButton) return;
  QWidget* b = fButton->Widget();
  const int frame = 1;
  const int h = std::max(0, Height() - 2 * frame);
  // An edit of 121 by 21 with a button width of 21 puts the button at x = 121 - 1 - 21 = 99, y =
  // 1, 19 high. The right text margin keeps the text from running under it.
  b->setGeometry(Width() - frame - fButtonWidth, frame, fButtonWidth, h);
  fEdit->setTextMargins(0, 0, fButtonWidth, 0);
}

void TCustomComboEdit::Resized() {
  LayoutButton();
  TEdit::Resized();
}

// ---- TRxSpinEdit -----------------------------------------------------------

TRxSpinEdit::TRxSpinEdit(TComponent* Owner) : TWinControl(Owner, new QDoubleSpinBox) {
  QDoubleSpinBox* s = SpinBox();
  s->setLocale(QLocale::c());
  s->setGroupSeparatorShown(false);
  // With keyboard tracking on, valueChanged comes while the number is being typed, not just when
  // the field is left.
  s->setKeyboardTracking(true);
  ConnectEvent(this, s, &QDoubleSpinBox::valueChanged, [this](double) {
    if (!fByCode) Change();
  });
  SetValueType(vtInteger);
  ApplyRange();
  SetBounds(0, 0, 121, 21);
}

void TRxSpinEdit::Change() {
  if (OnChange) OnChange(this);
}

QDoubleSpinBox* TRxSpinEdit::SpinBox() const { return static_cast<QDoubleSpinBox*>(Widget()); }

void TRxSpinEdit::ApplyRange() {
  // Qt's default range ends at 99.99, so "no limits" has to be set as the full range of double.
  if (fMin == 0 && fMax == 0)
    SpinBox()->setRange(-DBL_MAX, DBL_MAX);
  else
    SpinBox()->setRange(fMin, fMax);
}

double TRxSpinEdit::Value() const { return SpinBox()->value(); }

void TRxSpinEdit::SetValue(double Value) {
  fByCode = true;
  // Types other than vtFloat take whole numbers: 2.5 becomes 3 and -2.5 becomes -3. The spin box
  // then holds the result within its range.
  SpinBox()->setValue(fValueType == vtFloat ? Value : std::round(Value));
  fByCode = false;
}

int TRxSpinEdit::AsInteger() const { return int(std::lround(Value())); }

void TRxSpinEdit::SetMinValue(double Value) {
  fMin = Value;
  ApplyRange();
}

void TRxSpinEdit::SetMaxValue(double Value) {
  fMax = Value;
  ApplyRange();
}

double TRxSpinEdit::Increment() const { return SpinBox()->singleStep(); }
void TRxSpinEdit::SetIncrement(double Value) { SpinBox()->setSingleStep(Value); }

void TRxSpinEdit::SetValueType(TValueType Value) {
  fValueType = Value;
  // fDecimal is kept while a whole-number type is in use, so a switch back to vtFloat brings the
  // same decimals again.
  SpinBox()->setDecimals(Value == vtFloat ? fDecimal : 0);
}

void TRxSpinEdit::SetDecimal(int Value) {
  fDecimal = Value;
  if (fValueType == vtFloat) SpinBox()->setDecimals(Value);
}

std::string TRxSpinEdit::Caption() const { return S(SpinBox()->text()); }

void TRxSpinEdit::SetCaption(const std::string& Value) {
  double v;
  // Text that is not a number leaves the value as it was.
  if (TryTextToFloat(Value, v)) SetValue(v);
}

// ---- TRxCalcEdit -----------------------------------------------------------

TRxCalcEdit::TRxCalcEdit(TComponent* Owner) : TCustomComboEdit(Owner) {}

TRxCalcEdit::~TRxCalcEdit() {
  MarkDestroying();
  delete fPopup;
}

double TRxCalcEdit::Value() const {
  double v = 0;
  return TryTextToFloat(Text(), v) ? v : 0;
}

void TRxCalcEdit::SetValue(double Value) {
  std::string t = FloatToStrFixed(Value, std::max(0, DecimalPlaces));
  // Zeros are cut only behind a decimal point: 12.50 becomes 12.5 and 3.00 becomes 3, while 100
  // without decimals keeps its zeros. A tiny negative such as -0.001 would end as -0 and is shown
  // as 0.
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  if (t == "-0") t = "0";
  SetText(t);
}

bool TRxCalcEdit::CalculatorShown() const { return fPopup && fPopup->isVisible(); }

std::string TRxCalcEdit::CalculatorDisplay() const {
  return fEntry.empty() ? FloatToStrGeneral(fAccumulator, 15) : fEntry;
}

void TRxCalcEdit::ApplyPending() {
  double entry = 0;
  // Without a new entry the accumulator is its own operand, so 5 + = gives 10. With no operator
  // pending the entry simply becomes the accumulator.
  if (fEntry.empty() || !TryTextToFloat(fEntry, entry)) entry = fAccumulator;
  switch (fPending) {
    case '+': fAccumulator += entry; break;
    case '-': fAccumulator -= entry; break;
    case '*': fAccumulator *= entry; break;
    case '/': fAccumulator = entry != 0 ? fAccumulator / entry : 0; break;
    default: fAccumulator = entry; break;
  }
  fPending = 0;
  fEntry.clear();
}

void TRxCalcEdit::CalculatorKey(const std::string& Key) {
  if (Key.size() == 1 && ((Key[0] >= '0' && Key[0] <= '9') || Key[0] == '.')) {
    if (fFresh) {
      fEntry.clear();
      fFresh = false;
    }
    if (Key[0] == '.' && fEntry.find('.') != std::string::npos) return;
    fEntry += Key;
    if (fEntry == ".") fEntry = "0.";
  } else if (Key == "+" || Key == "-" || Key == "*" || Key == "/") {
    // A second operator in a row replaces the first: after 5 + * nothing is calculated and * is
    // pending. In 5 + 3 * the sum 8 is formed first, so operators work from left to right without
    // precedence.
    if (!fEntry.empty() || fPending == 0) ApplyPending();
    fPending = Key[0];
    fFresh = true;
  } else if (Key == "=") {
    ApplyPending();
    fFresh = true;
  } else if (Key == "C") {
    fEntry.clear();
    fAccumulator = 0;
    fPending = 0;
    fFresh = true;
  } else if (Key == "+/-") {
    if (!fEntry.empty())
      fEntry = fEntry[0] == '-' ? fEntry.substr(1) : "-" + fEntry;
    else
      fAccumulator = -fAccumulator;
  } else if (Key == "OK") {
    ApplyPending();
    SetValue(fAccumulator);
    if (fPopup) fPopup->hide();
    if (OnChange) OnChange(this);
  }
  if (fDisplay) fDisplay->setText(Q(CalculatorDisplay()));
}

void TRxCalcEdit::ButtonClick() {
  // Each opening starts from the edit's number, whatever the last use left pending.
  fAccumulator = Value();
  fEntry.clear();
  fPending = 0;
  fFresh = true;
  if (!fPopup) {
    fPopup = new QWidget(Widget(), Qt::Popup);
    auto* grid = new QGridLayout(fPopup);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    fDisplay = new QLabel(fPopup);
    fDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fDisplay->setFrameShape(QFrame::Panel);
    fDisplay->setFrameShadow(QFrame::Sunken);
    grid->addWidget(fDisplay, 0, 0, 1, 4);
    const char* keys[5][4] = {{"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"},
                              {"0", ".", "+/-", "+"}, {"C", "=", "OK", nullptr}};
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 4; ++c) {
        if (!keys[r][c]) continue;
        auto* b = new QToolButton(fPopup);
        const std::string key = keys[r][c];
        b->setText(Q(key));
        b->setMinimumSize(28, 22);
        // The key is captured by value, since the loop's string is gone when the click comes.
        ConnectEvent(this, b, &QToolButton::clicked, [this, key] { CalculatorKey(key); });
        grid->addWidget(b, r + 1, c);
      }
  }
  fDisplay->setText(Q(CalculatorDisplay()));
  fPopup->adjustSize();
  fPopup->move(Widget()->mapToGlobal(QPoint(0, Widget()->height())));
  fPopup->show();
  if (OnButtonClick) OnButtonClick(this);
}

}  // namespace zq::ui
