// Operations that change a whole continuum: closing, appending, moving,
// turning, reversing, changing segment kinds, scaling a function to its peak,
// repairing abscissae that go back, renaming identifiers in node texts.

#include <cmath>
#include <memory>
#include <vector>

#include "curves/Continuum.h"

namespace zq::curves {

TReplaceIdentifierProc ReplaceIdentifierHook = nullptr;

void TCustomContinuum::Close() {
  if (FClosed) return;
  BeginUpdate();
  try {
    if (!IsFullCircle() && Count() > 0) {
      Add(Last()->CurveClass()->CreateXY(0, 0));
      SetClosed(true);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCustomContinuum::Append(const TCustomContinuum& Obj) {
  TCustomContinuum Temp;
  Temp.Assign(Obj);
  while (Temp.Count() > 0) {
    TCurve* node = Temp.Extract(Temp.First());
    Add(node);
  }
}

void TCustomContinuum::Rotate(double Angle) {
  const double c = std::cos(Angle), s = std::sin(Angle);
  for (int k = 0; k < Count(); ++k) {
    TCurve* n = Get(k);
    const double x = n->FX, y = n->FY;
    n->SetY(-s * x + c * y);
    n->SetX(c * x + s * y);
  }
  SetModified(true);
}

void TCustomContinuum::Translate(double sx, double sy) {
  for (int k = 0; k < Count(); ++k) {
    TCurve* n = Get(k);
    n->SetX(n->FX + sx);
    n->SetY(n->FY + sy);
  }
  SetModified(true);
}

void TCustomContinuum::InvertPoints() {
  if (Count() == 0) return;
  // Each segment keeps its kind: the segment from node k to node k+1 will
  // end at node k.
  for (int k = 0; k + 1 < Count(); ++k) Get(k)->ChangeType(Get(k + 1)->CurveClass());
  Last()->ChangeType(TLine::StaticClass());
  const int n = Count();
  for (int k = 0; k < n / 2; ++k) Exchange(k, n - 1 - k);
  SetModified(true);
  Refresh();
}

void TCustomContinuum::ChangeType(RTCurve aType) {
  for (int k = 0; k < Count(); ++k) Get(k)->ChangeType(aType);
  SetModified(true);
}

void TCustomContinuum::ReplaceType(RTCurve OldType, RTCurve NewType) {
  BeginUpdate();
  try {
    if (OldType != NewType)
      for (int k = 0; k < Count(); ++k)
        if (Get(k)->CurveClass() == OldType) Get(k)->ChangeType(NewType);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  Refresh();
}

bool TCustomContinuum::StretchToMax() {
  if (Count() == 0) return false;
  int k = 0;
  for (int i = 1; i < Count(); ++i)
    if (Get(i)->FY > Get(k)->FY) k = i;
  const double Ymax = Get(k)->FY;
  if (!(Ymax > 0)) return false;
  // Curves that pass through their nodes end at once; smoothing curves
  // settle in a few rounds.
  constexpr int MaxRounds = 100;
  for (int round = 0; round < MaxRounds; ++round) {
    if (std::fabs(Derivation_dYdX(0, Get(k)->FX) - Ymax) <= 0.01 * Ymax) return true;
    for (int i = 0; i < Count(); ++i) {
      const double y = Derivation_dYdX(0, Get(k)->FX);
      if (y == 0 || !std::isfinite(y)) return false;
      TCurve* n = Get(i);
      n->SetY(n->FY * Ymax / y);
    }
  }
  return std::fabs(Derivation_dYdX(0, Get(k)->FX) - Ymax) <= 0.01 * Ymax;
}

bool TCustomContinuum::CorrectFunction(double factor) {
  if (factor == 0 || !std::isfinite(factor)) return false;
  bool result = false;
  for (int k = 1; k < Count(); ++k) {
    const double xPrev = Get(k - 1)->FX;
    if (!(xPrev > Get(k)->FX)) continue;
    SetModified(true);
    result = true;
    int j = 0;
    while (k + j < Count() && Get(k + j)->FX < xPrev) ++j;
    if (k + j == Count()) {
      // The last node becomes the right anchor, one unit on; when that still
      // lies left of the node before the run, one unit right of that node,
      // so that the run can spread between them.
      TCurve* last = Last();
      last->SetX(last->FX + 1 > xPrev ? last->FX + 1 : xPrev + 1);
      j = Count() - k - 1;
    }
    const double delta = (Get(k + j)->FX - xPrev) / (j + 1) / factor;
    for (int m = 0; m < j; ++m) {
      TCurve* n = Get(k + m);
      n->SetX(xPrev + delta * (m + 1));
      n->NeedRefresh = true;
    }
  }
  return result;
}

void TCustomContinuum::ChangeIdentName(const std::string& OldName, const std::string& NewName) {
  if (!ReplaceIdentifierHook) return;
  for (TCurve* n : *this) {
    if (n->SymbolicXValue) ReplaceIdentifierHook(OldName, NewName, n->FSymbolicX, 0);
    if (n->SymbolicYValue) ReplaceIdentifierHook(OldName, NewName, n->FSymbolicY, 0);
  }
}

}  // namespace zq::curves
