#pragma once
// The placements of the data panels' layout helpers as plain arithmetic:
// one, two or three columns of a client width, 4 pixels from the left edge
// and 4 pixels between columns. Division truncates toward zero.

namespace zq::forms {

struct TColumnPlace {
  int Left = 0;
  int Width = 0;
  bool operator==(const TColumnPlace&) const = default;
};

// One column over the width: mode 0 from the left margin, mode 1 from the
// control's own left (Left1). False (nothing to place) for any other mode
// or a width of 0 or less.
bool SingleColumnPlace(int cw, int f, int Left1, TColumnPlace& Place);
// The place f (0 to 5) of one control in the three-column grid: 0 all three
// columns, 1 the first two, 2 the last two, 3, 4, 5 one column each.
TColumnPlace ThreeColumnPlace(int cw, int f);
// Two halves from the left margin (f = 0) or from the first control's left.
void TwoColumnPlaces(int cw, int f, int Left1, TColumnPlace& Place1, TColumnPlace& Place2);

}  // namespace zq::forms
