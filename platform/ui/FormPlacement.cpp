/*
 * Stores a window's position and client size as four integers under one registry key and gives
 * them back later. Save and Restore both go by the order of kValues. Restore reads all four before
 * it touches the form, so an incomplete placement changes nothing.
 */
#include "platform/ui/FormPlacement.h"

#include <algorithm>

#include "platform/Registry.h"
#include "platform/ui/Forms.h"

namespace zq::ui {

namespace {

constexpr const char* kValues[] = {"Left", "Top", "ClientWidth", "ClientHeight"};

std::string PlacementKey(const TFormPlacementStore& S) { return S.Key + "\\" + S.Section; }

}  // namespace

bool TFormPlacementStore::Save(const TForm& Form) const {
  platform::TRegistry reg;
  reg.SetRootKey(platform::HKEY_CURRENT_USER);
  if (!reg.OpenKey(PlacementKey(*this), true)) return false;
  const int values[] = {Form.Left(), Form.Top(), Form.ClientWidth(), Form.ClientHeight()};
  for (int i = 0; i < 4; ++i) reg.WriteInteger(kValues[i], values[i]);
  return true;
}

bool TFormPlacementStore::Restore(TForm& Form) const {
  platform::TRegistry reg(platform::KEY_READ);
  reg.SetRootKey(platform::HKEY_CURRENT_USER);
  if (!reg.KeyExists(PlacementKey(*this)) || !reg.OpenKeyReadOnly(PlacementKey(*this))) return false;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    if (!reg.ValueExists(kValues[i])) return false;
    v[i] = reg.ReadInteger(kValues[i]);
  }
  // A size no smaller than a title bar; a place from which some of the
  // window stays on the screen.
  const int w = std::max(v[2], 100), h = std::max(v[3], 40);
  const int sw = Screen().Width(), sh = Screen().Height();
  // At least 40 pixels stay in reach: with w 300 and a screen 1920 wide, left is kept within -260
  // to 1880. As w is at least 100, the lower limit stays below the upper, as clamp requires. A
  // screen of unknown size leaves the stored value.
  const int left = sw > 0 ? std::clamp(v[0], -w + 40, std::max(sw - 40, 0)) : v[0];
  const int top = sh > 0 ? std::clamp(v[1], 0, std::max(sh - 40, 0)) : v[1];
  Form.SetClientSize(w, h);
  Form.SetLeft(left);
  Form.SetTop(top);
  return true;
}

}  // namespace zq::ui
