/*
 * Delivers pneumatic quantities as plotted variables: it finds the element a variable points to,
 * picks one of its quantities, converts it to the chosen units and builds its name and comment.
 * GetVarValue takes air springs from a subsystem's special forces and passes the other kinds to
 * ComputeVariable of the pneumatic system with the variable's number. Both ways choose the
 * quantity by v_loctype_adv, so the value switches, the symbol lists and the comment branches must
 * keep the same numbering. A variable whose element cannot be found has the value 0, not an error.
 */
#include "modules/pneumatics/network/PSVarInfo.h"

#include "base/LocalisedStrings.h"

#include <cmath>
#include <string>
#include <vector>

#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PSValves.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "model/forces/SpecialForce.h"
#include "numerics/DyxSt.h"
#include "platform/rtl/StringList.h"
#include "results/ForceLookups.h"
#include "results/FrcTrqVarInfo.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"

namespace zq::modules::pneumatics {

namespace {

// A whole number as the record writes it; false when the text is not one.
bool ParseInteger(const std::string& Text, int32_t& Value) {
  size_t b = Text.find_first_not_of(" \t"), e = Text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::string t = Text.substr(b, e - b + 1);
  size_t used = 0;
  try {
    const long v = std::stol(t, &used);
    // stol stops at the first character that does not fit, so "12a" gives 12 with only two of
    // three characters used and is refused here.
    if (used != t.size()) return false;
    Value = int32_t(v);
  } catch (...) {
    // stol throws when there is no number or it is too large for a long; Value is then left
    // untouched.
    return false;
  }
  return true;
}

// Meant for pressures at one point. Pressure drops are converted without it, because the
// atmosphere already cancels in a difference.
double Gauge(double Pa) { return Manager().GetPressureType() == ptGauge ? Pa - AtmosphericPressure : Pa; }

double MassInUnits(double Kg, int UnitSystem) { return UnitSystem != 0 ? Kg / PoundInKg : Kg; }
// Outside the pound system flows are shown in g/s although masses stay in kg: 0.002 kg/s becomes
// 2.
double FlowInUnits(double KgPerS, int UnitSystem) { return UnitSystem != 0 ? KgPerS / PoundInKg : KgPerS * 1000; }

template <class T>
T* At(const std::vector<std::unique_ptr<T>>& List, int Index) {
  // The sign is tested before the cast, since -1 as a size_t would be a huge number. An index
  // without an element gives null, which the callers turn into the value 0.
  return Index >= 0 && size_t(Index) < List.size() ? List[size_t(Index)].get() : nullptr;
}

}  // namespace

// A nonzero UnitSystem means psi and makes Unit irrelevant. Otherwise 250000 Pa gives 0.25 for
// unit 1, 2.5 for unit 2 and stays 250000 for any other.
double PSPressureInUnits(double Pa, int UnitSystem, int Unit) {
  if (UnitSystem != 0) return Pa / PsiInPascal;
  switch (Unit) {
    case 1: return Pa / 1000000;
    case 2: return Pa / 100000;
    default: return Pa;
  }
}

double PSVolumeInUnits(double M3, int UnitSystem, int Unit) {
  if (UnitSystem != 0) return M3 / CubicInchInM3;
  // Litres for unit 1, so 0.02 m3 becomes 20; any other unit leaves cubic metres.
  return Unit == 1 ? M3 * 1000 : M3;
}

// v_index counts from 0 within the list of the element's own kind, so index 0 is the first line
// for one kind and the first valve for another.
double TPneumaticSystem::ComputeVariable(const TPSVarInfo& Var) const {
  if (!Enabled) return 0;
  const int us = Var.v_unitsystem, u = Var.v_unit, c = Var.v_loctype_adv, i = Var.v_index;
  auto pressure = [&](double Pa) { return PSPressureInUnits(Pa, us, u); };
  switch (Var.v_loctype) {
    case pekRigidChamber: {
      TPSRigidChamber* ch = At(RigidChamberList, i);
      if (!ch) return 0;
      switch (c) {
        case 0: return PSVolumeInUnits(ch->GetVolume(), us, u);
        case 1: return pressure(Gauge(ch->GetPressure()));
        case 2: return MassInUnits(ch->AirMass, us);
        case 3: return ch->GetTemperature() - 273.15;
        default: return 0;
      }
    }
    case pekLine:
    case pekOrifice: {
      // Lines and nozzles share their three quantities, so both are handled through their common
      // base class.
      TPSConnection* e = Var.v_loctype == pekLine ? static_cast<TPSConnection*>(At(LineList, i))
                                                  : static_cast<TPSConnection*>(At(OrificeList, i));
      // An element with an end left open reads 0 for all its quantities.
      if (!e || !e->GetNode(1) || !e->GetNode(2)) return 0;
      switch (c) {
        case 0: return pressure(e->PressureDrop());
        case 1: return FlowInUnits(e->GetMassFlow(), us);
        case 2: return us != 0 ? e->Velocity() * FeetPerMetre : e->Velocity();
        default: return 0;
      }
    }
    case pekValve: {
      TPSHCV* v = At(HCVList, i);
      // Only end 1 is tested here, and for an open valve turned to its exhaust side that is the
      // system's exhaust; PressureDrop tests both ends itself.
      if (!v || !v->GetNode(1)) return 0;
      switch (c) {
        case 0: return v->CurrentAngle();
        case 1: return pressure(v->PressureDrop());
        case 2: return FlowInUnits(v->GetMassFlow(), us);
        default: return 0;
      }
    }
    case pekCompressor: {
      TPSCompressor* k = At(CompressorList, i);
      if (!k || !k->GetNode(1)) return 0;
      switch (c) {
        case 0: return pressure(k->PressureDrop());
        // A running compressor's flow is computed as negative because it feeds end 1; the plot
        // shows the delivered amount as positive.
        case 1: return FlowInUnits(std::abs(k->GetMassFlow()), us);
        default: return 0;
      }
    }
    case pekLineNode: {
      TPSNode* n = At(NodeList, i);
      if (!n || c != 0) return 0;
      return pressure(Gauge(n->GetPressure()));
    }
    default: return 0;
  }
}

TPSVarInfo::TPSVarInfo(TObject* Owner) : results::TVariableInfoOO(Owner, StaticClass()) {
  v_type = PSVariableKind;
  v_unitsystem = 0;
  v_unit = 0;
}

void TPSVarInfo::Assign(const results::TVariableInfo* Source, int Index) {
  results::TVariableInfoOO::Assign(Source, Index);
  // Set again after the base's Assign, so that a source of another kind cannot leave its own type
  // here.
  v_type = PSVariableKind;
  // From a variable of another class only the base's fields: the units stay.
  if (const auto* ps = dynamic_cast<const TPSVarInfo*>(Source)) {
    v_unitsystem = ps->v_unitsystem;
    v_unit = ps->v_unit;
  }
}

void TPSVarInfo::InitTargets() {
  results::TVariableInfoOO::InitTargets();
  // Replaces whatever targets the base has set instead of adding to them.
  fTargets = results::DropSet({results::dtGRAPHIC_WINDOW, results::dtVARLIST_WINDOW, results::dtEXPRESSION_VAR});
}

namespace {

// The air spring's special force: number v_nr of subsystem v_isubs's model,
// null when there is none, it is no air spring or the variable is ignored.
model::TBasicElement* AirSpringElement(const TPSVarInfo& V) {
  // Subsystem numbers count from 1, and the range is checked before the subsystem is asked for.
  if (V.Ignored || V.v_isubs < 1 || V.v_isubs > sim::SimSubsystemCount()) return nullptr;
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(V.v_isubs);
  if (!ss) return nullptr;
  auto* e = dynamic_cast<model::TSpecialFrc*>(results::LookupInputElement(*ss, numerics::etSFrc, V.v_nr));
  return e && e->SFrcType() == model::sfrcAirSpring ? e : nullptr;
}

}  // namespace

// Components 0 to 5 are volume, pressure, mass, temperature, force and height, in the order of the
// symbols V, P, M, T, F, H.
double PSAirSpringQuantity(const results::TAirSpringState& State, int Component, int UnitSystem, int Unit) {
  const bool us = UnitSystem != 0;
  switch (Component) {
    case 0: return PSVolumeInUnits(State.Volume, UnitSystem, Unit);
    case 1: return PSPressureInUnits(Gauge(State.Pressure), UnitSystem, Unit);
    case 2: return MassInUnits(State.Mass, UnitSystem);
    case 3: return State.Temperature - 273.15;
    // Newtons become kN in the metric case: 5000 N is shown as 5.
    case 4: return us ? State.Force * KipPerNewtonThousand / 1000 : State.Force / 1000;
    // Metres become inches in the pound system: 0.254 m is shown as 10.
    case 5: return us ? State.CurrentHeight / 0.0254 : State.CurrentHeight;
    default: return 0;
  }
}

double TPSVarInfo::GetVarValue(results::Coordin& Vector, results::Coordin& Point) {
  // These quantities have no direction or place, so both outputs are cleared on every path,
  // including the early returns.
  Vector = {0, 0, 0};
  Point = {0, 0, 0};
  // Here v_nr is the number of a special force within subsystem v_isubs; for the other kinds it is
  // the number of a pneumatic system.
  if (v_loctype == pekAirSpring) {
    model::TBasicElement* e = AirSpringElement(*this);
    results::TAirSpringState state;
    // The state is fetched through a hook that may not be set, so it is tested before it is
    // called.
    if (!e || !results::GetAirSpringState || !results::GetAirSpringState(e, state)) return 0;
    return PSAirSpringQuantity(state, v_loctype_adv, v_unitsystem, v_unit);
  }
  // System numbers count from 1 while the list counts from 0; a number beyond the list, as after a
  // system was removed, gives 0.
  if (v_nr < 1 || size_t(v_nr) > PSList().size()) return 0;
  return PSList()[size_t(v_nr - 1)]->ComputeVariable(*this);
}

// Air springs get an empty text here; the identifier and comment builders replace that part with
// the force element's name.
std::string TPSVarInfo::GetPSEName() const {
  switch (v_loctype) {
    case pekRigidChamber: return base::LocalisedStrings(2348);
    case pekLine: return base::LocalisedStrings(2349);
    case pekOrifice: return base::LocalisedStrings(2350);
    case pekValve: return base::LocalisedStrings(2394);
    case pekCompressor: return base::LocalisedStrings(2395);
    case pekLineNode: return base::LocalisedStrings(2351);
    default: return std::string();
  }
}

namespace {

const TPneumaticSystem* SystemOf(const TPSVarInfo& V) {
  return V.v_nr >= 1 && size_t(V.v_nr) <= PSList().size() ? PSList()[size_t(V.v_nr - 1)].get() : nullptr;
}

// The components' symbols of a kind, in the order of the components.
std::vector<std::string> Symbols(int Kind) {
  // The position in a list is the component number: a valve has its angle at 0 and so its pressure
  // drop at 1, whereas a line has the drop at 0.
  switch (Kind) {
    case pekRigidChamber: return {"V", "P", "M", "T"};
    case pekLine:
    case pekOrifice: return {"dP", "dM", "W"};
    case pekValve: return {"HVC angle var", "dP", "dM"};
    case pekCompressor: return {"dP", "dM"};
    case pekAirSpring: return {"V", "P", "M", "T", "F", "H"};
    case pekLineNode: return {"P"};
    default: return {};
  }
}

// ", " and the air spring's force element's full name; "" when none.
std::string AirSpringElementPart(const TPSVarInfo& V) {
  const std::string name = results::ElementFullNameByIndex(numerics::etSFrc, V.v_nr, V.v_isubs);
  return name.empty() ? std::string() : ", " + name;
}

}  // namespace

std::string TPSVarInfo::GetStandardIdentifier(int, const std::string&) const {
  // The stored index counts from 0 and the shown one from 1. Component 1 of the first rigid
  // chamber gives "P, ", then the kind's name, then " 1".
  std::string element = ", " + GetPSEName() + " " + std::to_string(v_index + 1);
  if (v_loctype == pekAirSpring) {
    element = AirSpringElementPart(*this);
    if (element.empty()) element = "Air spring: Not found!!";
  } else if (PSList().size() > 1)
    if (const TPneumaticSystem* s = SystemOf(*this)) element += "(" + s->Name + ")";
  const std::vector<std::string> symbols = Symbols(v_loctype);
  // A component number outside the list gives an empty symbol, not an access beyond its end.
  const std::string symbol =
      v_loctype_adv >= 0 && size_t(v_loctype_adv) < symbols.size() ? symbols[size_t(v_loctype_adv)] : std::string();
  return symbol + element;
}

std::string TPSVarInfo::GetStandardComment(int, const std::string&) const {
  std::string element = ", " + GetPSEName() + " " + std::to_string(v_index + 1);
  if (v_loctype == pekAirSpring) {
    element = AirSpringElementPart(*this);
  } else if (PSList().size() > 1) {
    const TPneumaticSystem* s = SystemOf(*this);
    // The system is named only when there is more than one, since otherwise the element's number
    // is enough to tell it apart.
    element += "(" + base::LocalisedStrings(2347) + ":" + (s ? s->Name : std::string()) + ")";
  }
  const bool us = v_unitsystem != 0;
  auto pressureUnit = [&] {
    if (us) return std::string("psi");
    // Unit 2 divides by 100000 Pa: bar, not the atmosphere of 101325 Pa.
    return base::LocalisedStrings(v_unit == 1 ? 2342 : v_unit == 2 ? 2325 : 2352);
  };
  auto with = [](int Quantity, const std::string& Unit) { return base::LocalisedStrings(Quantity) + " (" + Unit + ")"; };
  const int k = v_loctype, c = v_loctype_adv;
  // Stays empty when no branch below fits the kind and component; the comment then consists of the
  // element part alone.
  std::string quantity;
  // Lines and nozzles agree in their numbering, while a valve's drop and flow lie one higher,
  // which is why the branches below test each kind with its own number.
  const bool flowElement = k == pekLine || k == pekOrifice;
  if ((k == pekRigidChamber || k == pekAirSpring) && c == 0)
    quantity = with(2253, us ? "in³" : v_unit == 0 ? base::LocalisedStrings(183101) + "³" : base::LocalisedStrings(2337));
  else if ((k == pekRigidChamber || k == pekAirSpring) && c == 1)
    quantity = with(70095, pressureUnit());
  else if ((k == pekRigidChamber || k == pekAirSpring) && c == 2)
    quantity = with(776, us ? "lb" : base::LocalisedStrings(100091));
  else if ((k == pekRigidChamber || k == pekAirSpring) && c == 3)
    quantity = with(2274, "°C");
  else if (k == pekAirSpring && c == 4)
    quantity = with(475, us ? "kip" : base::LocalisedStrings(983));
  else if (k == pekAirSpring && c == 5)
    quantity = with(2252, us ? "in" : base::LocalisedStrings(10145));
  else if ((flowElement && c == 0) || (k == pekValve && c == 1) || (k == pekCompressor && c == 0))
    quantity = with(2315, pressureUnit());
  else if ((flowElement && c == 1) || (k == pekValve && c == 2) || (k == pekCompressor && c == 1))
    quantity = with(2316, us ? "lb/s" : base::LocalisedStrings(2353));
  else if (flowElement && c == 2)
    quantity = with(2354, us ? "ft/s" : base::LocalisedStrings(1805));
  else if (k == pekValve && c == 0)
    quantity = "HCV control variable";
  else if (k == pekLineNode && c == 0)
    quantity = with(70095, pressureUnit());
  return quantity + element;
}

void TPSVarInfo::SaveKeys(TStringList& Lines) {
  results::TVariableInfoOO::SaveKeys(Lines);
  const std::string in = GetIndent();
  // Written as stored, counting from 0, unlike the number shown in the name and comment.
  Lines.Add(in + "  ltype=" + std::to_string(v_loctype) + "; index=" + std::to_string(v_index) + ";");
  Lines.Add(in + "  ps_unit_system=" + std::to_string(v_unitsystem) + "; ps_unit=" + std::to_string(v_unit) + ";");
}

// Handles only the two unit keys and passes the others to the base class. A unit that is no whole
// number returns true with Err set: the key was recognised, its value was not, and the present
// unit stays.
bool TPSVarInfo::ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "ps_unit_system" || Key == "ps_unit") {
    int32_t n = 0;
    if (!ParseInteger(Value, n)) {
      Err = 1;
      return true;
    }
    (Key == "ps_unit" ? v_unit : v_unitsystem) = n;
    return true;
  }
  return results::TVariableInfoOO::ReadParameter_(Key, Value, Err);
}

// Links the kind number and the record word "ps" to this class.
void RegisterPSVarInfo() { results::RegisterVarInfoClass(TPSVarInfo::StaticClass(), PSVariableKind, "ps"); }

}  // namespace zq::modules::pneumatics
