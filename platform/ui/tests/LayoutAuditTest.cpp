// The layout audit names every control a person could not read or reach:
// children past their parent's visible area, captions, texts, combo items
// and tabs cut by the font's metrics, fields too narrow for a value; a
// window laid out with room for its content has an empty list.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTabWidget>
#include <set>
#include <string>

#include "platform/ui/ArrowOnly.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;
using zq::ui::testing::AuditEveryPage;
using zq::ui::testing::AuditLayout;
using zq::ui::testing::DescribeOffences;

namespace {

template <class T>
T* Put(TForm& Form, TWinControl* Parent, const std::string& Name, int L, int T_, int W, int H) {
  auto* c = new T(&Form);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(L, T_, W, H);
  return c;
}

std::set<std::string> Offenders(const std::vector<zq::ui::testing::TLayoutOffence>& List) {
  std::set<std::string> names;
  for (const auto& o : List) names.insert(o.Control);
  return names;
}

}  // namespace

TEST(LayoutAudit, AWindowWithRoomForItsContentHasNoOffence) {
  TForm form(nullptr);
  form.SetName("RoomyForm");
  form.SetClientSize(400, 200);
  auto* label = Put<TLabel>(form, &form, "lbMass", 8, 8, 10, 16);
  label->SetCaption("Mass");  // sized to its text
  auto* edit = Put<TEdit>(form, &form, "edMass", 80, 6, 200, 22);
  edit->SetCaption("1.5");
  auto* combo = Put<TComboBox>(form, &form, "cbKind", 80, 40, 200, 22);
  combo->Items().Add("Rigid body");
  combo->SetItemIndex(0);
  auto* ok = Put<TButton>(form, &form, "btnOK", 300, 160, 90, 28);
  ok->SetCaption("OK");
  auto* pages = Put<TPageControl>(form, &form, "Pages", 8, 70, 280, 80);
  pages->AddPage("Mass");
  pages->AddPage("Inertia");
  form.Show();
  ui::testing::Settle();
  const auto list = AuditEveryPage(form);
  EXPECT_TRUE(list.empty()) << DescribeOffences(list);
}

TEST(LayoutAudit, ListsEveryControlThatIsCutOrOutsideItsParent) {
  TForm form(nullptr);
  form.SetName("CrampedForm");
  form.SetClientSize(400, 300);
  const QFontMetrics fm(form.Widget()->font());

  auto* panel = Put<TPanel>(form, &form, "Panel", 0, 0, 120, 60);
  panel->SetCaption("");
  // Past the panel's right edge.
  Put<TEdit>(form, panel, "edPast", 60, 10, 100, 22);
  // A label held to a design width narrower than its caption.
  auto* label = Put<TLabel>(form, &form, "lbCut", 8, 70, 10, 16);
  label->SetAutoSize(false);
  label->SetBounds(8, 70, fm.horizontalAdvance("Information") / 2, 16);
  label->SetCaption("Information");
  // A field of no width (named itself, not its panel), and a value wider
  // than its field.
  auto* zeroPanel = Put<TPanel>(form, &form, "PanelZero", 8, 96, 320, 30);
  zeroPanel->SetCaption("");
  Put<TEdit>(form, zeroPanel, "edZero", 4, 4, 0, 22);
  auto* value = Put<TEdit>(form, &form, "edValue", 8, 130, 80, 22);
  value->SetCaption("123456789.123456789");
  // A combo box cutting its item.
  auto* combo = Put<TComboBox>(form, &form, "cbWindows", 8, 160, 80, 22);
  combo->Items().Add("Model editor - pendulum");
  combo->SetItemIndex(0);
  // Tabs squashed into a narrow page control.
  auto* pages = Put<TPageControl>(form, &form, "PagesNarrow", 200, 100, 90, 80);
  for (const char* caption : {"Translation x", "Translation y", "Rotation"}) pages->AddPage(caption);
  form.Show();
  ui::testing::Settle();

  const auto list = AuditLayout(form);
  EXPECT_EQ(Offenders(list),
            (std::set<std::string>{"edPast", "lbCut", "edZero", "edValue", "cbWindows", "PagesNarrow"}))
      << DescribeOffences(list);
  for (const auto& o : list) EXPECT_EQ(o.Window, "CrampedForm");
  EXPECT_NE(DescribeOffences(list).find("CrampedForm / edPast: extends past its parent's visible area"),
            std::string::npos)
      << DescribeOffences(list);
  EXPECT_NE(DescribeOffences(list).find("edZero: too narrow"), std::string::npos) << DescribeOffences(list);

  // Given room, each offender leaves the list.
  form.SetClientSize(900, 300);
  panel->SetWidth(200);
  label->SetAutoSize(true);
  label->SetCaption("Information");
  for (TEdit* e : {static_cast<TEdit*>(form.FindComponent("edZero")), value}) e->SetWidth(300);
  combo->SetWidth(300);
  pages->SetWidth(500);
  ui::testing::Settle();
  const auto after = AuditEveryPage(form);
  EXPECT_TRUE(after.empty()) << DescribeOffences(after);
}

TEST(LayoutAudit, VisitsThePagesOfNestedPageControlsAndTheTabsOfTabControls) {
  TForm form(nullptr);
  form.SetName("NestedForm");
  form.SetClientSize(500, 300);
  auto* outer = Put<TPageControl>(form, &form, "PagesOuter", 8, 8, 300, 240);
  outer->AddPage("First");
  TTabSheet* second = outer->AddPage("Second");
  auto* inner = Put<TPageControl>(form, second, "PagesInner", 4, 4, 260, 180);
  inner->AddPage("Upper");
  TTabSheet* lower = inner->AddPage("Lower");
  // Only on the inner control's second page, itself on the outer one's
  // second page.
  Put<TEdit>(form, lower, "edHidden", 4, 4, 0, 22);
  // Tabs that do not fit their tab control.
  auto* tabs = Put<TTabControl>(form, &form, "TabsNarrow", 320, 8, 90, 80);
  for (const char* caption : {"Translation x", "Translation y", "Rotation"}) tabs->Tabs().Add(caption);
  form.Show();
  ui::testing::Settle();

  EXPECT_EQ(Offenders(AuditLayout(form)), (std::set<std::string>{"TabsNarrow"}));
  const auto list = AuditEveryPage(form);
  EXPECT_EQ(Offenders(list), (std::set<std::string>{"edHidden", "TabsNarrow"})) << DescribeOffences(list);
  // The pages shown before the audit are shown again.
  EXPECT_EQ(outer->ActivePageIndex(), 0);
  EXPECT_EQ(inner->ActivePageIndex(), 0);
}

// A combo box or a button edit declared arrow-only is read as a button
// where it has no room for a value; undeclared, or wide enough for a value,
// it is audited as any other (a cut value is still named).
TEST(LayoutAudit, ArrowOnlyControlsAtTheirArrowsWidthAreButtons) {
  struct Case {
    const char* kind;
    bool arrowOnly;
    int width;
    std::string text;
    bool offends;
  } cases[] = {
      {"combo", false, 24, "", true},
      {"combo", true, 24, "", false},
      {"combo", true, 24, "/a/folder/of/some/length", false},
      {"combo", true, 90, "/a/folder/of/a/length/that/is/cut/at/ninety/pixels", true},
      {"combo", true, 400, "/a/folder", false},
      {"edit", false, 25, "", true},
      {"edit", true, 25, "0.33333333", false},
      {"edit", true, 100, "123456789012345678901234567890", true},
      {"edit", true, 100, "12.5", false},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.SetName("ArrowForm");
    form.SetClientSize(500, 100);
    TControl* control;
    if (std::string(c.kind) == "combo") {
      auto* box = Put<TComboBox>(form, &form, "cbArrow", 8, 8, c.width, 24);
      box->SetStyle(csDropDownList);
      box->Items().Add("/a/folder");
      if (!c.text.empty()) {
        box->Items().Add(c.text);
        box->SetItemIndex(1);
      }
      control = box;
    } else {
      auto* edit = Put<TRxCalcEdit>(form, &form, "ceArrow", 8, 8, c.width, 24);
      edit->SetText(c.text);
      control = edit;
    }
    if (c.arrowOnly) SetArrowOnly(*control);
    form.Show();
    ui::testing::Settle();
    const auto offences = AuditLayout(form);
    EXPECT_EQ(!offences.empty(), c.offends) << c.kind << " " << c.width << " " << c.text << ":\n"
                                            << DescribeOffences(offences);
  }
}
