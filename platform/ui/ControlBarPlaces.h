#pragma once
// The places a control bar's bars are wanted at. TControlBar::FlowBars lays
// the visible bars out from their wanted places (where the program or the
// person put them last, not where an earlier narrower width made them
// flow): in the rows those places make, packed from the top so that no
// empty band stays, each bar just below the bars before it that it would
// overlap (beside a tall bar the next row comes up); a bar keeps its left
// unless it would overlap the bar before it or pass the width, and a bar
// that does not fit the width goes on below, from the left.

namespace zq::ui {

class TToolBar;

// The bar's wanted place: the one FlowBars starts from (its place now when
// it was moved since FlowBars placed it, or was never placed by it).
void WantedBarPlace(const TToolBar& Bar, int& Left, int& Top);

}  // namespace zq::ui
