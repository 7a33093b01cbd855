/*
 * Drives controls through QTest and renders them to PNG files. The click and key functions first
 * show and activate the control's form, the key functions then focus the control if it lacks the
 * focus, and both settle before they return. TTitleDrag spreads one drag over its life: the
 * constructor presses, MoveTo moves and ReleaseAt lets go, in that order.
 */
#include "platform/ui/testing/UiTesting.h"

#include <gtest/gtest.h>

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
  // A variable that is set but empty counts as not set.
  std::string dir = env && *env ? env : S(QDir::currentPath()) + "/ui_shots";
  QDir().mkpath(Q(dir));
  return dir;
}

std::string RenderToPng(TControl& Control, const std::string& Name) {
  QWidget* w = Control.Widget();
  auto* form = dynamic_cast<TCustomForm*>(&Control);
  // A form that is not visible may lack its style and layout, so both are brought up to date
  // before the grab.
  if (form && !w->isVisible()) {
    w->ensurePolished();
    form->Realign();
  }
  QImage body = w->grab().toImage();
  // A plain frame with the caption, so that a person sees the title too
  // (a form that draws its own title strip shows it already).
  const bool titled = form && form->BorderStyle() != bsNone && !form->DockCaptionWidget();
  QImage img = titled ? TitledPicture(body, w->windowTitle()) : body;
  std::string path = ShotsDirectory() + "/" + Name + ".png";
  return img.save(Q(path), "PNG") ? path : std::string();
}

void Settle() {
  // Handling one event may post others, hence several passes.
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
  // QTest sends to exactly the widget it is given, so the child under the point is looked up and
  // the point mapped into it: (30, 10) on a child at (20, 4) becomes (10, 6).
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
  // The focus may sit on an inner widget belonging to the control; keys must go there.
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
  // Focus by Tab selects all the text of a QLineEdit, and typing would replace it, so a control
  // that already has the focus is not focused again.
  if (!Control.Focused()) FocusControl(Control);
  QTest::keyClicks(FocusTarget(Control), Q(Text));
  Settle();
}

TTitleDrag::TTitleDrag(TCustomForm& Form) : fTitle(Form.DockCaptionWidget()) {
  // Without a strip the test is marked as failed but goes on; MoveTo and ReleaseAt then do
  // nothing.
  if (!fTitle) {
    ADD_FAILURE() << "the form \"" << Form.Caption() << "\" shows no title strip";
    return;
  }
  const QPoint at(12, fTitle->height() / 2);
  const QPoint g = fTitle->mapToGlobal(at);
  fLast = {g.x(), g.y()};
  QTest::mousePress(fTitle, Qt::LeftButton, Qt::NoModifier, at);
}

void TTitleDrag::MoveTo(TPoint Screen) {
  if (!fTitle) return;
  // Mapped anew at each move, since the strip may have moved with its form.
  QTest::mouseMove(fTitle, fTitle->mapFromGlobal(QPoint(Screen.X, Screen.Y)));
  fLast = Screen;
}

void TTitleDrag::ReleaseAt(TPoint Screen) {
  if (!fTitle) return;
  QTest::mouseRelease(fTitle, Qt::LeftButton, Qt::NoModifier, fTitle->mapFromGlobal(QPoint(Screen.X, Screen.Y)));
  Settle();
}

void TTitleDrag::Drag(TCustomForm& Form, TPoint Screen, int Steps) {
  TTitleDrag d(Form);
  const TPoint from = d.fLast;
  // Multiplying before dividing makes the last step land on Screen: from 0 to 10 in 3 steps gives
  // 3, 6, 10.
  for (int i = 1; i <= Steps; ++i)
    d.MoveTo({from.X + (Screen.X - from.X) * i / Steps, from.Y + (Screen.Y - from.Y) * i / Steps});
  d.ReleaseAt(Screen);
}

}  // namespace zq::ui::testing
