#pragma once
// Tool bars and the control bar that holds them: a tool bar is a row of flat
// buttons at its own Left and Top inside the control bar.

#include <string>
#include <vector>

#include "platform/ui/StdCtrls.h"

namespace zq::ui {

class TImageList;
class TPopupMenu;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// A button of a tool bar: a check-style button toggles its down state at a
// click (with Grouped, one of its group at a time, as with GroupIndex); the
// down state of any button may be set by code. A drop-down button shows its
// DropdownMenu below itself when clicked and no OnClick is set. OnMouseDown
// and OnMouseUp come with every press and release, so press-and-hold
// buttons see both.
class TToolButton : public TSpeedButton {
  ZQ_CLASS(TToolButton, TSpeedButton)
 public:
  explicit TToolButton(TComponent* Owner);
  TToolButtonStyle Style() const { return fStyle; }
  void SetStyle(TToolButtonStyle Value);
  bool Down() const { return fToolDown; }
  void SetDown(bool Value);
  bool Grouped = false;
  // The picture of the bar's image list (-1: none).
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int Value);
  TPopupMenu* DropdownMenu = nullptr;
  void Click() override;

 private:
  void ShowState();
  TToolButtonStyle fStyle = tbsButton;
  bool fToolDown = false;
  int fImageIndex = -1;
};

class TToolBar : public TPanel {
  ZQ_CLASS(TToolBar, TPanel)
 public:
  explicit TToolBar(TComponent* Owner);
  // A flat button after the last one, owned by the bar's owner; the bar
  // grows to hold it.
  TSpeedButton* AddButton(const std::string& Name, const std::string& Caption, const std::string& Hint = {});
  // A control placed after the last button (edits, gauges), width kept.
  void AddControl(TControl* Control);
  // A tool button after the last item, owned by the bar's owner, with the
  // hint shown as the button's tip and the picture ImageIndex of Images.
  TToolButton* AddToolButton(const std::string& Name, const std::string& Hint, TToolButtonStyle Style = tbsButton,
                             int ImageIndex = -1, int Tag = 0);
  // The pictures of the tool buttons (not owned).
  TImageList* Images() const { return fImages; }
  void SetImages(TImageList* Value);
  // The size of the tool buttons; the visible items are placed again.
  void SetButtonSize(int Width, int Height);
  int ButtonWidthNow() const { return fButtonWidth; }
  int ButtonHeightNow() const { return fButtonHeight; }
  // Places the visible items from the left, hidden ones take no room. A
  // wrapping bar starts a new row where the next item would pass its width
  // and takes the height of its rows.
  void Arrange();
  bool Wrapable() const { return fWrapable; }
  void SetWrapable(bool Value);
  void ChildWidened(TControl* Child) override;
  void Resized() override;
  int ButtonCount() const { return int(fItems.size()); }
  TControl* Items(int Index) const { return fItems.at(size_t(Index)); }
  static constexpr int ButtonHeight = 24;

 private:
  int NextLeft() const;
  std::vector<TControl*> fItems;
  TImageList* fImages = nullptr;
  int fButtonWidth = ButtonHeight, fButtonHeight = ButtonHeight;
  bool fWrapable = false;
  bool fArranging = false;
  // After an item was added: the bar widens to hold it, or a wrapping bar
  // places it (in a new row where it does not fit).
  void ItemAdded();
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
  // Lays the visible bars out from their wanted places (the places they
  // were given or moved to; a place FlowBars gave stays unwanted): rows by
  // wanted top, each bar at its wanted left unless it runs into the bar
  // before it or past Width (Width <= 0: no limit), a bar that does not
  // fit going on below from the left; every bar packed up to just below
  // the bars above it, so no empty band stays. Returns the height the
  // bars take plus a margin of 2 (0 without visible bars).
  int FlowBars(int Width);

 private:
  std::vector<TToolBar*> fBars;
};

}  // namespace zq::ui
