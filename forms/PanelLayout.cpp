/*
 * Computes left edges and widths for controls in one, two or three columns from a client width
 * alone, touching no control itself.
 */
#include "forms/PanelLayout.h"

namespace zq::forms {

bool SingleColumnPlace(int cw, int f, int Left1, TColumnPlace& Place) {
  if (f == 0)
    Place = {4, cw - 7};
  else if (f == 1)
    Place = {Left1, cw - Left1 - 3};
  else
    return false;
  return Place.Width > 0;
}

TColumnPlace ThreeColumnPlace(int cw, int f) {
  // For cw = 316, col is 100: the single columns start at 4, 108 and 212, each 101 wide, and the
  // last ends at 313.
  const int col = (cw - 16) / 3;
  switch (f) {
    case 0: return {4, 3 * col + 9};
    case 1: return {4, 2 * col + 5};
    case 2: return {col + 8, 2 * col + 5};
    case 3: return {4, col + 1};
    case 4: return {col + 8, col + 1};
    case 5: return {2 * col + 12, col + 1};
    default: return {4, 3 * col + 9};
  }
}

void TwoColumnPlaces(int cw, int f, int Left1, TColumnPlace& Place1, TColumnPlace& Place2) {
  const int left = f == 0 ? 4 : Left1;
  const int half = (cw - left - 8) / 2;
  Place1 = {left, half + 1};
  Place2 = {left + half + 4, half + 1};
}

}  // namespace zq::forms
