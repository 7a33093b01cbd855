/*
 * Reads one entry of a subsystem's state vectors as a plotted value and names it for display.
 * v_isubs picks the subsystem, v_nr the entry and v_loctype the vector; the value and
 * compatibility methods check the first two against the simulation at each call.
 */
#include "results/CoordVarInfo.h"

#include "base/LocalisedStrings.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::results {

namespace {
sim::TSimSubsystem* ValidSubsystem(int ISubs) {
  return ISubs >= 1 && ISubs <= sim::SimSubsystemCount() ? sim::GetSimSubsystem(ISubs) : nullptr;
}
// An empty localised string is replaced by the English fallback, which must not be null.
std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}
}  // namespace

void TCoordVarInfo::SaveKeys(TStringList& Lines) {
  TVariableInfoOO::SaveKeys(Lines);
  static const char* const words[] = {"coor; ", "vel; ", "acc; "};
  // Outside 0 to 2 no line is written, which also keeps the index within words.
  if (v_loctype >= 0 && v_loctype <= 2) Lines.Add(GetIndent() + "  loctype=" + words[v_loctype]);
}

bool TCoordVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  NeedSetName = false;
  sim::TSimSubsystem* ss = ValidSubsystem(v_isubs);
  // The base check is asked only when the subsystem is missing or the variable is ignored.
  if (ss && !Ignored) return v_nr >= 1 && v_nr <= ss->VarCount();
  return TVariableInfoOO::CheckCompatibilityWithCurrentObject(NeedSetName, IgnoreNonCompatible);
}

void TCoordVarInfo::InitTargets() { fTargets = DropSet({dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtEXPRESSION_VAR}); }

double TCoordVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  const double base = TVariableInfoOO::GetVarValue(Vector, Point);
  sim::TSimSubsystem* ss = ValidSubsystem(v_isubs);
  if (!ss || Ignored || v_nr < 1 || v_nr > ss->VarCount()) return base;
  numerics::VectRPtr v;
  if (v_loctype == 0) v = ss->CurrentX();
  if (v_loctype == 1) v = ss->CurrentV();
  if (v_loctype == 2) v = ss->IntegrSet.dx[3];
  // v_nr starts at 1 and indexes the vector directly, without subtracting 1.
  return v ? v[v_nr] : base;
}

std::string TCoordVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  static const char* const prefixes[] = {"X", "V", "A"};
  const std::string p = v_loctype >= 0 && v_loctype <= 2 ? prefixes[v_loctype] : "";
  if (!ElementNames.empty()) return p + ElementNames;
  // Velocity 5 of subsystem 2 becomes "V2.5".
  return p + std::to_string(v_isubs) + "." + std::to_string(v_nr);
}

std::string TCoordVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  if (v_loctype < 0 || v_loctype > 2) return {};
  static const char* const named[] = {"coordinate", "velocity", "acceleration"};
  static const char* const numbered[] = {"coordinate %d of subsystem %d", "velocity %d of subsystem %d",
                                         "acceleration %d of subsystem %d"};
  if (!ElementNames.empty()) return Text(1844 + v_loctype, named[v_loctype]);
  // Text numbers 486 to 488 follow the order of v_loctype. A translation must keep both %d in this
  // order, coordinate first, then subsystem.
  return Format(Text(486 + v_loctype, numbered[v_loctype]), {v_nr, v_isubs});
}

}  // namespace zq::results
