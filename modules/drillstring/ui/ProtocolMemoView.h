#pragma once
// A protocol shown in a memo: the memo gets the protocol's lines when it is
// attached, each line the protocol adds, and is emptied with it; after a
// change it scrolls to its caret at the end. Lines added on another thread
// reach the memo on the user-interface thread, in the order they were added;
// a memo destroyed before they arrive is left alone.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/Protocol.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::drillstring {

class TProtocolMemoView : public IProtocolView {
 public:
  // The view is read-only text of aMemo (not owned).
  explicit TProtocolMemoView(ui::TMemo* aMemo);
  ~TProtocolMemoView() override;
  TProtocolMemoView(const TProtocolMemoView&) = delete;
  TProtocolMemoView& operator=(const TProtocolMemoView&) = delete;

  ui::TMemo* Memo() const;

  void SetLines(const std::vector<std::string>& Lines) override;
  void AppendLine(const std::string& Line) override;
  void ClearLines() override;
  void ScrollToCaret() override;

 private:
  struct TState;
  std::shared_ptr<TState> fState;
};

// Shows aProtocol in aMemo: a view made for the memo is attached to the
// protocol (which then fills the memo when its InitMemoOnAssigned is set)
// and returned; the caller keeps it while it is attached and detaches it
// with DetachProtocolMemo before freeing it.
std::unique_ptr<TProtocolMemoView> AttachProtocolMemo(TCustomProtocol& aProtocol, ui::TMemo* aMemo);
// The protocol's view is taken away when it is aView (another view stays).
void DetachProtocolMemo(TCustomProtocol& aProtocol, TProtocolMemoView* aView);

}  // namespace zq::modules::drillstring
