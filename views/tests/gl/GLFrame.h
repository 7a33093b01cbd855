#pragma once
// A picture read back from a canvas's framebuffer (RGBA rows from the top)
// and the colour tests of the GL pictures.
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zq::views::testing {

struct TFrame {
  std::vector<uint8_t> Rgba;
  int W = 0, H = 0;
  const uint8_t* At(int x, int y) const { return &Rgba[size_t(y * W + x) * 4]; }
  // The pixel's colour within tol in every channel.
  bool Is(int x, int y, int r, int g, int b, int tol = 2) const {
    const uint8_t* p = At(x, y);
    return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
  }
};

}  // namespace zq::views::testing
