// The drag object of drill-string parts: no duplicates, order of first
// addition, no part beyond the list, parts never freed by it; targets
// refuse a drag without parts; the module's object and its cursor -23 come
// and go with the module's windows.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/ui/DragDSPart.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Forms.h"

namespace zq::modules::drillstring {
namespace {

// A part that tells when it is destroyed.
class TTrackedPart : public TDSPart {
 public:
  // The flag belongs to the test, not to the part, so it can still be read once the part is gone;
  // it must outlive the part, whose destructor writes to it.
  explicit TTrackedPart(bool* Alive) : fAlive(Alive) { *fAlive = true; }
  ~TTrackedPart() override { *fAlive = false; }

 private:
  bool* fAlive;
};

TEST(DragDSPart, AddsEachPartOnceInTheOrderFirstAdded) {
  TDSPart a, b, c;
  struct TCase { const char* Name; std::vector<TDSPart*> Added; std::vector<TDSPart*> Held; };
  // Held is what remains of Added when nulls and repeats are dropped: c, a, c, b, a keeps c and a,
  // skips the second c, takes b and skips the second a, giving c, a, b.
  const TCase cases[] = {
      {"empty", {}, {}},
      {"one part twice", {&a, &a}, {&a}},
      {"two parts, the first twice", {&a, &b, &a}, {&a, &b}},
      {"three parts, repeats between", {&c, &a, &c, &b, &a}, {&c, &a, &b}},
      {"a null part is ignored", {nullptr, &b}, {&b}},
  };
  for (const TCase& t : cases) {
    TDragDSPart drag;
    EXPECT_EQ(drag.Sender, nullptr) << t.Name;
    for (TDSPart* p : t.Added) drag.AddPart(p);
    // A wrong count has to end the test here, since the loop below indexes Held up to PartCount
    // without a bounds check.
    ASSERT_EQ(drag.PartCount(), int(t.Held.size())) << t.Name;
    for (int i = 0; i < drag.PartCount(); ++i) EXPECT_EQ(drag.GetPart(i), t.Held[size_t(i)]) << t.Name << " " << i;
  }
}

TEST(DragDSPart, GetPartOutsideTheListGivesNone) {
  TDSPart a, b;
  TDragDSPart drag;
  drag.AddPart(&a);
  drag.AddPart(&b);
  // Two parts make 0 and 1 the valid indexes, so 2 is the first one past the end.
  for (int index : {-1, -100, 2, 3}) EXPECT_EQ(drag.GetPart(index), nullptr) << index;
  EXPECT_EQ(drag.GetPart(1), &b);
}

TEST(DragDSPart, ClearAndDestroyLeaveThePartsAlive) {
  bool aliveA = false, aliveB = false;
  auto a = std::make_unique<TTrackedPart>(&aliveA);
  auto b = std::make_unique<TTrackedPart>(&aliveB);
  {
    TDragDSPart drag;
    drag.AddPart(a.get());
    drag.AddPart(b.get());
    drag.Clear();
    EXPECT_EQ(drag.PartCount(), 0);
    EXPECT_EQ(drag.GetPart(0), nullptr);
    // Added again after Clear so that the drag object is destroyed while holding a part: a tests
    // Clear alone, b tests the destructor as well.
    drag.AddPart(b.get());
  }
  EXPECT_TRUE(aliveA);
  EXPECT_TRUE(aliveB);
  // Shows that the flag does fall when a part is destroyed, without which the two checks above
  // would prove nothing.
  b.reset();
  EXPECT_FALSE(aliveB);
}

TEST(DragDSPart, TargetsTakeOnlyADragHoldingParts) {
  TDSPart a;
  TDragDSPart empty, holding, cleared;
  holding.AddPart(&a);
  cleared.AddPart(&a);
  cleared.Clear();
  // A plain drag object of the base class: being a drag is not enough, it has to be one of parts.
  ui::TDragObject other;
  struct TCase { const char* Name; const TObject* Source; bool Accepted; };
  for (const TCase& t : {TCase{"no source", nullptr, false}, TCase{"another drag object", &other, false},
                         TCase{"no part", &empty, false}, TCase{"cleared", &cleared, false},
                         TCase{"one part", &holding, true}})
    EXPECT_EQ(AcceptsDSPartDrop(t.Source), t.Accepted) << t.Name;
}

TEST(DragDSPart, TheModuleObjectAndCursorComeAndGoWithItsWindows) {
  ui::InitWindowingLayer();
  // Starts from the uninstalled state, whatever ran earlier in the same process.
  UninstallDrillStringWindows();
  EXPECT_EQ(DragDSPart(), nullptr);
  EXPECT_FALSE(ui::Screen().CursorKnown(crDragDSCopy));
  InstallDrillStringWindows();
  TDragDSPart* object = DragDSPart();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(int(crDragDSCopy), -23);
  EXPECT_TRUE(ui::Screen().CursorKnown(crDragDSCopy));
  EXPECT_EQ(ui::DragCursor(object), crDragDSCopy) << "a drag of the module's object shows -23";
  InstallDrillStringWindows();
  EXPECT_EQ(DragDSPart(), object) << "one drag object for the module";
  bool alive = false;
  TTrackedPart part(&alive);
  object->AddPart(&part);
  // One uninstall undoes both installs above. From here object dangles and serves only as an
  // address to look up; it must not be dereferenced.
  UninstallDrillStringWindows();
  EXPECT_EQ(DragDSPart(), nullptr);
  EXPECT_FALSE(ui::Screen().CursorKnown(crDragDSCopy));
  EXPECT_EQ(ui::DragCursor(object), ui::crDefault) << "the freed object's cursor is forgotten";
  EXPECT_TRUE(alive) << "the part outlives the drag object";
}

}  // namespace
}  // namespace zq::modules::drillstring
