#include "platform/ui/testing/UiTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "platform/ui/Forms.h"
#include "platform/ui/Internal.h"
#include "platform/ui/testing/TitledPicture.h"

namespace zq::ui::testing {

std::string ShotsDirectory() {
  const char* env = std::getenv("ZQ_UI_SHOTS_DIR");
  std::string dir = env && *env ? env : S(QDir::currentPath()) + "/ui_shots";
  QDir().mkpath(Q(dir));
  return dir;
}

std::string RenderToPng(TControl& Control, const std::string& Name) {
  QWidget* w = Control.Widget();
  auto* form = dynamic_cast<TCustomForm*>(&Control);
  if (form && !w->isVisible()) {
    w->ensurePolished();
    form->Realign();
  }
  QImage body = w->grab().toImage();
  // A plain frame with the caption, so that a person sees the title too.
  QImage img = form && form->BorderStyle() != bsNone ? TitledPicture(body, w->windowTitle()) : body;
  std::string path = ShotsDirectory() + "/" + Name + ".png";
  return img.save(Q(path), "PNG") ? path : std::string();
}

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ShowAndActivate(TControl& Control) {
  TCustomForm* f = Control.GetParentForm();
  if (f && !f->Visible()) f->Show();
  if (f) f->ActivateForFocus();
  Settle();
}

void MouseClick(TControl& Control) {
  // Check and radio boxes answer clicks on their mark and caption only.
  if (qobject_cast<QCheckBox*>(Control.Widget()) || qobject_cast<QRadioButton*>(Control.Widget()))
    MouseClick(Control, 7, Control.Height() / 2);
  else
    MouseClick(Control, Control.Width() / 2, Control.Height() / 2);
}

void MouseClick(TControl& Control, int X, int Y) {
  ShowAndActivate(Control);
  QWidget* target = Control.Widget()->childAt(X, Y);
  QPoint p(X, Y);
  if (target && target != Control.Widget()) p = target->mapFrom(Control.Widget(), p);
  else target = Control.Widget();
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, p);
  Settle();
}

static Qt::KeyboardModifiers Mods(TShiftState Shift) {
  Qt::KeyboardModifiers m;
  if (Shift.Contains(ssShift)) m |= Qt::ShiftModifier;
  if (Shift.Contains(ssCtrl)) m |= Qt::ControlModifier;
  if (Shift.Contains(ssAlt)) m |= Qt::AltModifier;
  return m;
}

static QWidget* FocusTarget(TWinControl& Control) {
  QWidget* f = QApplication::focusWidget();
  if (f && FindControl(f) == &Control) return f;
  return Control.Widget();
}

void FocusControl(TWinControl& Control) {
  ShowAndActivate(Control);
  Control.Widget()->setFocus(Qt::TabFocusReason);
  Settle();
}

void PressKey(TWinControl& Control, uint16_t Key, TShiftState Shift) {
  ShowAndActivate(Control);
  if (!Control.Focused()) FocusControl(Control);
  QTest::keyClick(FocusTarget(Control), Qt::Key(QtKeyFromVirtual(Key)), Mods(Shift));
  Settle();
}

void TypeText(TWinControl& Control, const std::string& Text) {
  ShowAndActivate(Control);
  if (!Control.Focused()) FocusControl(Control);
  QTest::keyClicks(FocusTarget(Control), Q(Text));
  Settle();
}

}  // namespace zq::ui::testing
