/*
 * Forwards a protocol's lines to a memo's text editor from whatever thread the protocol runs on.
 * Each view method converts its text to Qt strings on the calling thread and gives the work to
 * OnUIThread, which runs or queues it. The state is shared between the view and the queued work,
 * so work still waiting stays valid after the view is freed.
 */
#include "modules/drillstring/ui/ProtocolMemoView.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QThread>

#include <functional>

namespace zq::modules::drillstring {

struct TProtocolMemoView::TState {
  ui::TMemo* Memo = nullptr;
  // Qt sets this to null when the editor is destroyed, which makes it the test for whether the
  // plain Memo pointer may still be used.
  QPointer<QPlainTextEdit> Editor;

  // Runs aWork with the editor on the user-interface thread: at once there,
  // queued from any other thread; never once the memo is gone.
  static void OnUIThread(const std::shared_ptr<TState>& aState, std::function<void(TState&)> aWork) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
      if (aState->Editor) aWork(*aState);
      return;
    }
    QMetaObject::invokeMethod(
        app,
        [aState, work = std::move(aWork)] {
          // Tested on delivery and not when queued, since the memo can be destroyed in between.
          if (aState->Editor) work(*aState);
        },
        Qt::QueuedConnection);
  }

  void ScrollToEnd() {
    QTextCursor c = Editor->textCursor();
    c.movePosition(QTextCursor::End);
    Editor->setTextCursor(c);
    Editor->ensureCursorVisible();
  }
};

TProtocolMemoView::TProtocolMemoView(ui::TMemo* aMemo) : fState(std::make_shared<TState>()) {
  fState->Memo = aMemo;
  if (aMemo) {
    fState->Editor = aMemo->Editor();
    aMemo->SetReadOnly(true);
  }
}

TProtocolMemoView::~TProtocolMemoView() = default;

ui::TMemo* TProtocolMemoView::Memo() const { return fState->Editor ? fState->Memo : nullptr; }

void TProtocolMemoView::SetLines(const std::vector<std::string>& Lines) {
  QStringList text;
  for (const std::string& l : Lines) text << QString::fromStdString(l);
  TState::OnUIThread(fState, [text](TState& s) { s.Editor->setPlainText(text.join('\n')); });
}

void TProtocolMemoView::AppendLine(const std::string& Line) {
  const QString text = QString::fromStdString(Line);
  TState::OnUIThread(fState, [text](TState& s) {
    s.Editor->appendPlainText(text);
    s.ScrollToEnd();
  });
}

void TProtocolMemoView::ClearLines() {
  TState::OnUIThread(fState, [](TState& s) { s.Editor->clear(); });
}

void TProtocolMemoView::ScrollToCaret() {
  TState::OnUIThread(fState, [](TState& s) { s.ScrollToEnd(); });
}

std::unique_ptr<TProtocolMemoView> AttachProtocolMemo(TCustomProtocol& aProtocol, ui::TMemo* aMemo) {
  auto view = std::make_unique<TProtocolMemoView>(aMemo);
  aProtocol.SetMemo(view.get());
  return view;
}

// Does nothing for a null view or when another view has since been attached; call it before
// freeing aView, as the protocol holds a bare pointer.
void DetachProtocolMemo(TCustomProtocol& aProtocol, TProtocolMemoView* aView) {
  if (aView && aProtocol.Memo() == aView) aProtocol.SetMemo(nullptr);
}

}  // namespace zq::modules::drillstring
