#pragma once
// Tool bars and the control bar that holds them: a tool bar is a row of flat
// buttons at its own Left and Top inside the control bar.

#include <string>
#include <vector>

#include "platform/ui/StdCtrls.h"

namespace zq::ui {

class TToolBar : public TPanel {
  ZQ_CLASS(TToolBar, TPanel)
 public:
  explicit TToolBar(TComponent* Owner);
  // A flat button after the last one, owned by the bar's owner; the bar
  // grows to hold it.
  TSpeedButton* AddButton(const std::string& Name, const std::string& Caption, const std::string& Hint = {});
  // A control placed after the last button (edits, gauges), width kept.
  void AddControl(TControl* Control);
  int ButtonCount() const { return int(fItems.size()); }
  TControl* Items(int Index) const { return fItems.at(size_t(Index)); }
  static constexpr int ButtonHeight = 24;

 private:
  int NextLeft() const;
  std::vector<TControl*> fItems;
};

// A panel whose children are tool bars (only tool bars may be docked on it).
class TControlBar : public TPanel {
  ZQ_CLASS(TControlBar, TPanel)
 public:
  explicit TControlBar(TComponent* Owner);
  void AddBar(TToolBar* Bar);
  int BarCount() const { return int(fBars.size()); }
  TToolBar* Bars(int Index) const { return fBars.at(size_t(Index)); }
  // Height enough for the lowest visible bar.
  void AdjustHeight();

 private:
  std::vector<TToolBar*> fBars;
};

}  // namespace zq::ui
