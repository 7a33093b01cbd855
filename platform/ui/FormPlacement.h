#pragma once
// The placement of a window kept in the registry between sessions: its
// left, top and client width and height as integers in the current user's key
// Key\Section. Restoring takes what is stored (nothing when the section
// holds no placement, or only part of one), keeping the window on the
// screen.

#include <string>

namespace zq::ui {

class TForm;

struct TFormPlacementStore {
  std::string Key, Section;
  // Writes the window's placement; false when the key cannot be written.
  bool Save(const TForm& Form) const;
  // True when a whole placement was stored and given to the window.
  bool Restore(TForm& Form) const;
};

}  // namespace zq::ui
