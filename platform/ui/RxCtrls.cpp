#include "platform/ui/RxCtrls.h"

#include <QDoubleSpinBox>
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
  QObject::connect(ToolButton(), &QToolButton::clicked, [this] { Click(); });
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
  return fState == bsDisabled ? bsUp : fState;
}

void TEditButton::DrawGlyph(TCanvas& Canvas, const TRect& Rect, TButtonState State) {
  if (fGlyph.Empty()) return;
  const QImage& img = fGlyph.Image();
  QImage shown = img;
  if (fGlyph.TransparentColor != clNone) {
    shown = img.convertToFormat(QImage::Format_ARGB32);
    const uint32_t key = ColorToArgb(fGlyph.TransparentColor) & 0xFFFFFF;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, y) & 0xFFFFFF) == key) shown.setPixel(x, y, 0);
  }
  if (State == bsDisabled)
    shown = QIcon(QPixmap::fromImage(shown)).pixmap(shown.size(), QIcon::Disabled).toImage();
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

TCustomComboEdit::TCustomComboEdit(TComponent* Owner) : TEdit(Owner) {
  auto* b = new TEditButton(this);
  b->SetName("Button");
  SetButton(b);
}

TCustomComboEdit::~TCustomComboEdit() { MarkDestroying(); }

void TCustomComboEdit::SetButton(TEditButton* Button) {
  if (fButton) fButton->OnClick = nullptr;
  fButton = Button;
  if (!Button) return;
  if (Button->Owner() != this) Button->ChangeOwner(this);
  Button->Widget()->setParent(Widget());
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
  s->setKeyboardTracking(true);
  QObject::connect(s, &QDoubleSpinBox::valueChanged, [this](double) {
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
  if (fMin == 0 && fMax == 0)
    SpinBox()->setRange(-DBL_MAX, DBL_MAX);
  else
    SpinBox()->setRange(fMin, fMax);
}

double TRxSpinEdit::Value() const { return SpinBox()->value(); }

void TRxSpinEdit::SetValue(double Value) {
  fByCode = true;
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
  SpinBox()->setDecimals(Value == vtFloat ? fDecimal : 0);
}

void TRxSpinEdit::SetDecimal(int Value) {
  fDecimal = Value;
  if (fValueType == vtFloat) SpinBox()->setDecimals(Value);
}

std::string TRxSpinEdit::Caption() const { return S(SpinBox()->text()); }

void TRxSpinEdit::SetCaption(const std::string& Value) {
  double v;
  if (TryTextToFloat(Value, v)) SetValue(v);
}

}  // namespace zq::ui
