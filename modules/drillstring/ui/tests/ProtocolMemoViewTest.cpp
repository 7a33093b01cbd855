// A protocol shown in a memo: the lines it holds when the memo is attached,
// lines added on the window's thread and on other threads (each thread's in
// its own order, none lost), emptying, reloading from the protocol's file,
// the caret at the end, and a memo freed while lines are still on their way.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "modules/drillstring/ui/ProtocolMemoView.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::drillstring {
namespace {

std::vector<std::string> MemoLines(ui::TMemo& m) {
  std::vector<std::string> r;
  const QString text = m.Editor()->toPlainText();
  if (text.isEmpty()) return r;
  for (const QString& l : text.split('\n')) r.push_back(l.toStdString());
  return r;
}

bool CaretAtEnd(ui::TMemo& m) {
  return m.Editor()->textCursor().position() == m.Editor()->document()->characterCount() - 1;
}

class ProtocolMemo : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<ui::TForm>(nullptr);
    Memo = new ui::TMemo(Form.get());
    Memo->SetParent(Form.get());
  }
  std::unique_ptr<ui::TForm> Form;
  ui::TMemo* Memo = nullptr;
};

TEST_F(ProtocolMemo, ShowsTheLinesHeldWhenAttachedAndEachLineAdded) {
  const struct {
    const char* Name;
    bool InitOnAssigned;
    std::vector<std::string> Before;
    std::vector<std::string> Shown;
  } cases[] = {
      {"filled at once", true, {"first", "Привет, second"}, {"first", "Привет, second", "third"}},
      {"not filled at once", false, {"first", "second"}, {"third"}},
      {"nothing held", true, {}, {"third"}},
  };
  for (const auto& c : cases) {
    SetUp();
    TCustomProtocol p;
    p.SetInitMemoOnAssigned(c.InitOnAssigned);
    for (const auto& l : c.Before) p.Add(l);
    auto view = AttachProtocolMemo(p, Memo);
    EXPECT_EQ(p.Memo(), view.get()) << c.Name;
    EXPECT_TRUE(Memo->ReadOnly()) << c.Name;
    p.Add("third");
    EXPECT_EQ(MemoLines(*Memo), c.Shown) << c.Name;
    EXPECT_TRUE(CaretAtEnd(*Memo)) << c.Name;
    p.Clear();
    EXPECT_TRUE(MemoLines(*Memo).empty()) << c.Name;
    DetachProtocolMemo(p, view.get());
    EXPECT_EQ(p.Memo(), nullptr) << c.Name;
  }
}

TEST_F(ProtocolMemo, LinesFromOtherThreadsArriveInTheirOrderAndNoneIsLost) {
  TCustomProtocol p;
  auto view = AttachProtocolMemo(p, Memo);
  constexpr int Threads = 4, PerThread = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([&p, t] {
      for (int i = 0; i < PerThread; ++i) p.Add(std::to_string(t) + ":" + std::to_string(i));
    });
  for (auto& w : workers) w.join();
  // Nothing reached the memo off its own thread.
  EXPECT_TRUE(MemoLines(*Memo).empty());
  QCoreApplication::processEvents();
  const std::vector<std::string> lines = MemoLines(*Memo);
  ASSERT_EQ(lines.size(), size_t(Threads * PerThread));
  EXPECT_EQ(lines, p.Lines());  // the protocol's own order
  std::map<int, int> next;
  for (const std::string& l : lines) {
    const int t = std::stoi(l.substr(0, l.find(':'))), i = std::stoi(l.substr(l.find(':') + 1));
    EXPECT_EQ(i, next[t]) << l;
    next[t] = i + 1;
  }
  EXPECT_TRUE(CaretAtEnd(*Memo));
  DetachProtocolMemo(p, view.get());
}

TEST_F(ProtocolMemo, AFileNameOrRefreshShowsTheFilesLines) {
  const std::filesystem::path f = std::filesystem::temp_directory_path() / "zq_protocol_memo_test.log";
  {
    std::ofstream o(f, std::ios::binary);
    o << "one\r\ntwo\r\nthree\r\n";
  }
  TCustomProtocol p;
  p.Add("old");
  auto view = AttachProtocolMemo(p, Memo);
  p.SetFileName(f.string());
  EXPECT_EQ(MemoLines(*Memo), (std::vector<std::string>{"one", "two", "three"}));
  {
    std::ofstream o(f, std::ios::binary | std::ios::app);
    o << "four\r\n";
  }
  p.Refresh();
  EXPECT_EQ(MemoLines(*Memo), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_TRUE(CaretAtEnd(*Memo));
  DetachProtocolMemo(p, view.get());
  std::filesystem::remove(f);
}

TEST_F(ProtocolMemo, AMemoFreedBeforeItsLinesArriveIsLeftAlone) {
  TCustomProtocol p;
  auto view = AttachProtocolMemo(p, Memo);
  std::thread([&p] {
    for (int i = 0; i < 50; ++i) p.Add("late " + std::to_string(i));
  }).join();
  Form.reset();  // the memo goes with its form
  EXPECT_EQ(view->Memo(), nullptr);
  QCoreApplication::processEvents();  // the queued lines find no memo
  p.Add("after");                     // nor does a line added here
  EXPECT_EQ(p.Lines().size(), 51u);
  // A second view of another protocol does not take this protocol's view.
  TProtocolMemoView stranger(nullptr);
  DetachProtocolMemo(p, &stranger);
  EXPECT_EQ(p.Memo(), view.get());
  DetachProtocolMemo(p, view.get());
}

}  // namespace
}  // namespace zq::modules::drillstring
