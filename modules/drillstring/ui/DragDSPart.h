#pragma once
// What a drag of drill-string parts carries between the module's windows:
// the parts in the order first added (no duplicates, never freed here), the
// control the drag starts from and its kind. The module keeps one such
// object and one cursor of its own, number -23 of the screen's cursor table
// (an arrow with a plus: the parts are copied), both made at start-up and
// removed at shut-down.

#include <vector>

#include "platform/ui/Controls.h"

namespace zq::modules::drillstring {

class TDSPart;

enum TDragDSSenderType { dstProject, dstDSDatabase, dstDSEditor };

class TDragDSPart : public ui::TDragObject {
  ZQ_CLASS(TDragDSPart, ui::TDragObject)
 public:
  TDragDSPart() = default;
  int PartCount() const { return int(fParts.size()); }
  // Appends Item unless the list holds it already (a null part is ignored).
  void AddPart(TDSPart* Item);
  void Clear() { fParts.clear(); }
  // The part at aIndex; null when aIndex is negative or not below PartCount.
  TDSPart* GetPart(int aIndex) const;

  ui::TWinControl* Sender = nullptr;
  TDragDSSenderType SenderType = dstProject;

 private:
  std::vector<TDSPart*> fParts;
};

// A target takes a drop of parts only from a drag object of parts that
// holds at least one.
bool AcceptsDSPartDrop(const TObject* Source);

// The copy-drag cursor of the module.
inline constexpr ui::TCursor crDragDSCopy = ui::TCursor(-23);

// The module's drag object (null before InstallDragDSPart and after
// UninstallDragDSPart).
TDragDSPart* DragDSPart();
// Makes the drag object and registers the cursor picture; again does nothing.
void InstallDragDSPart();
// Frees the drag object (not its parts) and forgets the cursor.
void UninstallDragDSPart();

}  // namespace zq::modules::drillstring
