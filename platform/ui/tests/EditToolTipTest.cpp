// A field too narrow for its value shows the whole value in its tool tip,
// above its own hint; a field that shows the whole value keeps its hint.
// The tool tip follows the text and the field's width as they change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <string>

#include "platform/ui/EditToolTip.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

namespace {

// What the pointer resting on the field shows (nothing: the field lets the
// tool tip event go unanswered).
std::string ShownToolTip(TEdit& Edit) {
  QWidget* w = Edit.LineEdit();
  QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(w, &event);
  if (!event.isAccepted()) return {};
  return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string("(none)");
}

}  // namespace

TEST(EditToolTip, ACutValueShowsWholeAboveTheHint) {
  TForm form(nullptr);
  form.SetClientSize(400, 120);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  // A coordinate field with the expression button at its right end, as the
  // attachment points have it.
  auto* point = new TComboEdit(&form);
  point->SetParent(&form);
  point->SetHint("Attachment point on the second body\n\rValues = 0.123457");
  form.Show();
  ui::testing::Settle();
  const std::string twelve = "-0.123456789012";
  struct TCase {
    TEdit* Edit;
    int Width;
    std::string Text;
    bool Cut;
  } cases[] = {
      {edit, 60, twelve, true},  {edit, 200, twelve, false}, {edit, 60, "0.5", false},
      {point, 78, twelve, true}, {point, 300, twelve, false}, {point, 78, "1.25", false},
      // An empty field cuts nothing.
      {point, 10, "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text + " at " + std::to_string(c.Width));
    c.Edit->SetBounds(8, 8, c.Width, 22);
    c.Edit->SetText(c.Text);
    ui::testing::Settle();
    EXPECT_EQ(EditCutsItsText(*c.Edit), c.Cut);
    const std::string hint = c.Edit->Hint();
    const std::string expected = !c.Cut ? hint : hint.empty() ? c.Text : c.Text + "\n" + hint;
    EXPECT_EQ(EditToolTip(*c.Edit), expected);
    // The hint the program set stays as it is.
    EXPECT_EQ(c.Edit->Hint(), hint);
    EXPECT_EQ(ShownToolTip(*c.Edit), expected);
  }
  QToolTip::hideText();
}
