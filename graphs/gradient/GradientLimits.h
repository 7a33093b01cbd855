#pragma once
// Limit regions of gradient graph windows: a boundary at a threshold of the
// argument (and at its negative for an absolute value), with an optional
// translucent fill of the side below or above it, and their record
// "with graphwindowarea;".

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/ui/Graphics.h"

namespace zq::graphs {

using ui::TColor;

// z rounded to the nearest integer, halves to the even neighbour (how the
// gradient drawings turn axis units into pixels).
inline int RoundEven(double z) { return int(std::nearbyint(z)); }

enum TLimitArgumentType { latValue = 0, latAbsValue = 1 };
enum TLimitDependency { ldpLessThan = 0, ldpMoreThan = 1 };

// The plot area a limit draws into: its size and offsets in pixels, the axis
// ranges, the window's background and whether the argument is the abscissa
// (special view) or the ordinate.
struct TGradientPlot {
  int W = 0, H = 0, OfsLeft = 0, OfsTop = 0;
  double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
  TColor BackColor = ui::clWhite;
  bool SpecialView = false;
};

class TGradientLimits;

class TGradientLimit {
 public:
  explicit TGradientLimit(TGradientLimits* aOwner) : fOwner(aOwner) {}

  // Every field but the owner.
  void Assign(const TGradientLimit* aSource);
  // The boundaries in Color and, with FillRegion, the fill of the chosen
  // side in the mixed colour.
  void DrawEx(ui::TCanvas& DestCanvas, const TGradientPlot& Plot) const;
  // Appends the nine lines of the record, each indented by SpaceCount
  // times two blanks.
  void Save(TStringList& Lines, int SpaceCount) const;
  // The fill colour: the background's share is Transparency percent.
  TColor FillColor(TColor BackColor) const;

  // Percent, kept within 0..100 (a value outside is clamped).
  int Transparency() const { return fTransparency; }
  void SetTransparency(int Value);
  TGradientLimits* Owner() const { return fOwner; }

  bool Visible = true;
  TColor Color = ui::clRed;
  TLimitArgumentType ArgumentType = latAbsValue;
  TLimitDependency Dependency = ldpMoreThan;
  double ArgumentValue = 0;
  bool DrawBoundary = false;
  bool FillRegion = true;

 private:
  TGradientLimits* fOwner;
  int fTransparency = 75;
};

// The window side of a list of limits (absent for a form's working copy).
class IGradientLimitsOwner {
 public:
  virtual ~IGradientLimitsOwner() = default;
};

class TGradientLimits {
 public:
  explicit TGradientLimits(IGradientLimitsOwner* aOwnerGrWin = nullptr) : fOwnerGrWin(aOwnerGrWin) {}

  TGradientLimit* NewLimit();
  // Reuses the first items, creates the missing ones, deletes the surplus.
  void Assign(const TGradientLimits& aSource);
  TGradientLimit* GetItem(int Index) const { return fItems.at(size_t(Index)).get(); }
  // Replaces (and frees) item Index.
  void SetItem(int Index, std::unique_ptr<TGradientLimit> Value);
  void Delete(int Index);
  void Clear() { fItems.clear(); }
  int Count() const { return int(fItems.size()); }
  int VisibleCount() const;
  void SetVisible(bool Value);
  IGradientLimitsOwner* OwnerGrWin() const { return fOwnerGrWin; }

 private:
  IGradientLimitsOwner* fOwnerGrWin;
  std::vector<std::unique_ptr<TGradientLimit>> fItems;
};

}  // namespace zq::graphs
