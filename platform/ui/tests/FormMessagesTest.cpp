// Messages posted to forms arrive later, in posting order, on the window
// thread; a form that is gone gets none. The track bar's range and change
// event.

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/FormMessages.h"
#include "platform/ui/TrackBar.h"

using namespace zq;
using namespace zq::ui;

namespace {

using TLog = std::vector<std::pair<int, intptr_t>>;

TEST(FormMessages, DeliveredLaterInPostingOrder) {
  TForm a(nullptr), b(nullptr);
  TLog log;
  SetFormMessageHandler(a, [&](int Code, intptr_t Param) {
    log.push_back({Code, Param});
    // A message posted while handling comes after the ones already waiting.
    if (Code == 101) PostFormMessage(&a, 103, 0);
  });
  SetFormMessageHandler(b, [&](int Code, intptr_t Param) { log.push_back({-Code, Param}); });
  PostFormMessage(&a, 101, 0);
  PostFormMessage(&b, 102, 4);
  PostFormMessage(&a, 102, 5);
  EXPECT_TRUE(log.empty());
  Application().ProcessMessages();
  Application().ProcessMessages();
  EXPECT_EQ(log, (TLog{{101, 0}, {-102, 4}, {102, 5}, {103, 0}}));

  // From another thread too.
  log.clear();
  std::thread([&] { PostFormMessage(&a, 102, 9); }).join();
  Application().ProcessMessages();
  EXPECT_EQ(log, (TLog{{102, 9}}));

  // Without a handler, nothing happens.
  log.clear();
  SetFormMessageHandler(a, nullptr);
  PostFormMessage(&a, 102, 1);
  PostFormMessage(nullptr, 102, 1);
  Application().ProcessMessages();
  EXPECT_TRUE(log.empty());
}

TEST(FormMessages, AFormThatIsGoneGetsNone) {
  TLog log;
  auto* form = new TForm(nullptr);
  SetFormMessageHandler(*form, [&](int Code, intptr_t Param) { log.push_back({Code, Param}); });
  PostFormMessage(form, 101, 0);
  delete form;
  Application().ProcessMessages();
  EXPECT_TRUE(log.empty());
}

TEST(TrackBar, RangeAndChanges) {
  TForm form(nullptr);
  auto* t = new TTrackBar(&form);
  t->SetParent(&form);
  int changes = 0;
  t->OnChange = [&](TObject*) { ++changes; };
  t->SetMin(1);  // the position 0 follows to 1
  EXPECT_EQ(changes, 1);
  changes = 0;
  t->SetMax(100);
  t->SetPosition(50);
  EXPECT_EQ(t->Position(), 50);
  EXPECT_EQ(changes, 1);
  t->SetMax(20);  // the position follows the range
  EXPECT_EQ(t->Position(), 20);
  EXPECT_EQ(changes, 2);
  t->SetPosition(20);
  EXPECT_EQ(changes, 2);
  t->SetPosition(-5);
  EXPECT_EQ(t->Position(), 1);
}

}  // namespace
