#pragma once
// Continua for the tests, read from their text form (one node a line: X, Y,
// optional "edge" and kind letter; a node without letter is a TLine).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "curves/Continuum.h"

namespace zq::curves::testing {

inline std::unique_ptr<TCustomContinuum> Continuum(const std::string& Text) {
  auto c = std::make_unique<TCustomContinuum>();
  EXPECT_TRUE(c->ReadFromString(Text)) << Text;
  return c;
}

// The full circle of radius R about (Cx, Cy), counter-clockwise.
inline std::unique_ptr<TCustomContinuum> FullCircle(double Cx, double Cy, double R) {
  auto c = std::make_unique<TCustomContinuum>();
  c->Add(new TLine(Cx, Cy));
  c->Add(new TCircle(Cx + R, Cy));
  c->Refresh();
  return c;
}

// The closed axis-parallel rectangle x0..x1 x y0..y1, counter-clockwise (or
// clockwise), of four TLine segments.
inline std::unique_ptr<TCustomContinuum> Rectangle(double x0, double y0, double x1, double y1, bool Clockwise = false) {
  auto c = std::make_unique<TCustomContinuum>();
  if (Clockwise) {
    for (auto [x, y] : {std::pair{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}) c->Add(new TLine(x, y));
  } else {
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) c->Add(new TLine(x, y));
  }
  c->SetClosed(true);
  c->Refresh();
  return c;
}

}  // namespace zq::curves::testing
