// The text editor on long model texts: marking the keywords of every line
// beside reading the lines into the editor (the reference), and one key
// typed at the end of the text, whose cost must not grow with the text
// (1 000 against 100 000 lines, keywords shown, each key recorded for undo).
//
// Argument: the number of lines.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include "bench/OffscreenBenchMain.h"
#include "platform/rtl/StringList.h"
#include "shell/tools/TextEditor.h"

using namespace zq;

namespace {

TStringList ModelLines(int N) {
  TStringList l;
  for (int i = 0; i < N; ++i) {
    switch (i % 4) {
      case 0: l.Add("with body;"); break;
      case 1: l.Add("  name=Body" + std::to_string(i) + "; mass=1.5; begin_value=2;"); break;
      case 2: l.Add("  position={0 0 0} with_offset"); break;
      default: l.Add("end;"); break;
    }
  }
  return l;
}

// Reference: the lines read into the editor's tab.
void BM_LoadLines(benchmark::State& State) {
  const TStringList lines = ModelLines(int(State.range(0)));
  shell::TEdit_Main editor(nullptr);
  for (auto _ : State) editor.CreateFromStringList(lines);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_MarkKeywords(benchmark::State& State) {
  const TStringList lines = ModelLines(int(State.range(0)));
  shell::TEdit_Main editor(nullptr);
  editor.CreateFromStringList(lines);
  for (auto _ : State) editor.HighlightKeywords(0, editor.EditHelp()->LineCount() - 1);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void SendKey(QWidget* W, int Key, const QString& Text) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
  QApplication::sendEvent(W, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
  QApplication::sendEvent(W, &release);
}

void BM_TypeAtEnd(benchmark::State& State) {
  shell::TEdit_Main editor(nullptr);
  editor.Show();
  editor.CreateFromStringList(ModelLines(int(State.range(0))));
  editor.ParamKeyWordItemClick();
  ui::TRichEdit* e = editor.EditHelp();
  e->SetFocus();
  QApplication::processEvents();
  e->SetCaretPos(e->TextLength());
  QWidget* w = e->Editor();
  int i = 0;
  for (auto _ : State) {
    // A line of typing, then Enter: every kind of key's recording.
    if (++i % 40 == 0)
      SendKey(w, Qt::Key_Return, "\r");
    else
      SendKey(w, Qt::Key_A + i % 26, QString(QChar('a' + i % 26)));
  }
  State.counters["undo"] = double(editor.CurrentPage()->Spisok_Undo.Count());
}

}  // namespace

BENCHMARK(BM_LoadLines)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkKeywords)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeAtEnd)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
