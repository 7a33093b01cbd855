/*
 * Holds one excitation and turns its amplitude, frequency, phase and direction into a force or
 * torque vector at a given time. ValueAt is the centre: PhaseValueAt supplies the angle,
 * ExcitationAmplitude the size and EVector the direction, unless a file table replaces the
 * harmonic. The applied force made in the constructor brings the value to the body, and the
 * setters pass body and enabled state on to it. Save and ReadParameter share one set of keys.
 * Reading works key by key with side effects, so the order in which Save writes them matters.
 */
#include "linan/ExcitationForce.h"

#include <cmath>
#include <fstream>

#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "linan/ExcitationApplForce.h"
#include "linan/LASolver.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/SimBody.h"

namespace zq::linan {

using numerics::TVector3;

namespace {

constexpr double DegToRad = 0.017453292519943295;
// Limit for the sum of the two other components below which a direction counts as lying on an
// axis.
constexpr double AxisTolerance = 1e-10;
// Indexed by TForceComponent, for writing and for reading, so the order must follow the
// enumeration.
const char* const ComponentNames[8] = {"fcfx", "fcfy", "fcfz", "fcf", "fctx", "fcty", "fctz", "fct"};

// Fifteen significant digits, '.' as the decimal separator.
std::string Real15(double v) { return FloatToStrF(v, ffGeneral, 15, 0); }

// A text value as a statement takes it: quoted when it holds ';', where the
// reader ends a statement.
std::string TextValue(const std::string& s) { return s.find(';') != std::string::npos ? "\"" + s + "\"" : s; }

// The axis of a direction: 0 x, 1 y, 2 z, 3 none (a zero vector is x).
int Axis(const TVector3& e) {
  // Tested first, which is why a zero vector counts as x. Sign and length play no part: (-2, 0, 0)
  // also gives 0, while (1, 1, 0) fails all three tests and gives 3.
  if (std::fabs(e[2]) + std::fabs(e[3]) < AxisTolerance) return 0;
  if (std::fabs(e[1]) + std::fabs(e[3]) < AxisTolerance) return 1;
  if (std::fabs(e[1]) + std::fabs(e[2]) < AxisTolerance) return 2;
  return 3;
}

model::TZQMBSObject* ModelObject() { return dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject); }

}  // namespace

// Returns true even for a bad number, since the result only says that the key was known. The
// failure goes into Err and Target keeps its value. Err is not touched on success, so an earlier
// error is not wiped out.
bool ReadRealKeeping(const std::string& Value, double& Target, int32_t& Err) {
  int32_t e = 0;
  const double v = base::ReadRealValue(Value, e);
  if (e != 0)
    Err = e;
  else
    Target = v;
  return true;
}

// Null for a null body and for one that is not rigid.
model::TBody* InputBodyOf(const sim::TSimCustomBody* Body) {
  const auto* rigid = dynamic_cast<const sim::TSimRigidBody*>(Body);
  return rigid ? rigid->ParentBody : nullptr;
}

sim::TSimCustomBody* SimBodyOf(const model::TBody* Body) {
  // A null Body must not enter the loop: InputBodyOf gives null for a body that is not rigid, and
  // the two would match. The first null from GetSimBody ends the search.
  for (int i = 0; Body && sim::MainObject; ++i) {
    sim::TSimCustomBody* b = sim::MainObject->GetSimBody(i);
    if (!b) break;
    if (InputBodyOf(b) == Body) return b;
  }
  return nullptr;
}

std::string ForceComponentName(TForceComponent Component) {
  return Component >= fcFX && Component <= fcT ? ComponentNames[Component] : "";
}

TExcitationForce::TExcitationForce(TObject* Owner) : TReadWriteElement(Owner) {
  IgnoreUnknownParameters = true;
  // With the flag set there is no applied force, which is why the other methods test ApplForce
  // before using it.
  if (!sim::ModelFlag3) {
    ApplForce = std::make_unique<TExcitationApplForce>();
    ApplForce->SetEForce(this);
  }
  // Starts on the first body of the simulation. This comes after ApplForce is made, so that the
  // force gets the body too.
  SetSimBody(sim::MainObject ? sim::MainObject->GetSimBody(0) : nullptr);
}

// Defined here, where TExcitationApplForce is a complete type, as destroying ApplForce requires.
TExcitationForce::~TExcitationForce() = default;

void TExcitationForce::SetSimBody(sim::TSimCustomBody* Value) {
  fSimBody = Value;
  if (ApplForce && Value) ApplForce->SetBody(Value);
}

void TExcitationForce::SetEnabled(bool Value) {
  fEnabled = Value;
  if (ApplForce) ApplForce->SetEnabled(Value);
}

void TExcitationForce::Refresh() {
  if (ApplForce) ApplForce->SimulationStart();
}

// ---------------------------------------------------------------- properties

void TExcitationForce::SetExcitationType(TExcitationType Value) {
  fExcitationType = Value;
  if (Value == exctInertia) {
    FrequencyFactor = 1;
    // A force member is stored first because ForceComponent() asks IsForce(); the next line then
    // replaces it by the member that matches the axis of EVector.
    fForceComponent = fcFX;
    fForceComponent = ForceComponent();
  }
}

TForceComponent TExcitationForce::ForceComponent() const {
  // The component is derived from EVector each time, so changing ex, ey or ez changes it too. A
  // torque about z gives 4 + 2 = 6, which is fctz in ComponentNames; an oblique force gives 3,
  // fcf.
  const int axis = Axis(EVector);
  return TForceComponent((IsForce() ? 0 : 4) + axis);
}

void TExcitationForce::SetForceComponent(TForceComponent Value) {
  fForceComponent = Value;
  switch (Value) {
    case fcFX:
    case fcTX:
      EVector = TVector3(1, 0, 0);
      break;
    case fcFY:
    case fcTY:
      EVector = TVector3(0, 1, 0);
      break;
    case fcFZ:
    case fcTZ:
      EVector = TVector3(0, 0, 1);
      break;
    // The general members fcF and fcT name no axis, so EVector keeps its direction.
    default:
      break;
  }
}

void TExcitationForce::SetVectorSize(int Value) {
  // An unchanged size keeps the contents. Any other value drops them and leaves all four vectors
  // zeroed at the new length, with a negative size taken as 0.
  if (Value == fVectorSize) return;
  fVectorSize = std::max(0, Value);
  for (std::vector<double>* v : {&GEVectorC, &GEVectorS, &ExcVectorC, &ExcVectorS}) v->assign(size_t(fVectorSize), 0.0);
}

void TExcitationForce::SetFilename(const std::string& Value) {
  // Setting the same name again does not read the file again, even if its contents have changed.
  if (Value == fFilename) return;
  fFilename = Value;
  LoadExcitationFile();
}

std::string TExcitationForce::GetName() const {
  // Without a name of its own the excitation is described by body, point and amplitude, which
  // needs a rigid body; otherwise the name is empty.
  if (!fName.empty()) return fName;
  const model::TBody* body = InputBodyOf(fSimBody);
  if (!body) return "";
  auto fixed = [](double v) { return FloatToStrF(v, ffFixed, 7, 3); };
  return body->Name() + ", Point = (" + fixed(Point[1]) + "; " + fixed(Point[2]) + "; " + fixed(Point[3]) +
         "); Amplitude = " + FloatToStrF(Amplitude, ffGeneral, 15, 0);
}

// ---------------------------------------------------------------- values

double TExcitationForce::CurrentFrequency() const {
  if (ExcPhaseType == eptSweepHarmonic) return StartExcFrequency + (sim::MainObject ? sim::MainObject->GetMOTime() : 0) * ExcFrequencyRate;
  return Frequency;
}

double TExcitationForce::PhaseValue() const { return PhaseValueAt(sim::MainObject ? sim::MainObject->GetMOTime() : 0); }

double TExcitationForce::PhaseValueAt(double t) const {
  const double phi = Phase * DegToRad;
  // In a sweep the phase is the integral of the growing frequency, not frequency times time. With
  // start 10, rate 2, factor 1 and zero phase, t = 3 gives 30 + 9 = 39, although the frequency has
  // then reached 16.
  const double psi = ExcPhaseType == eptSweepHarmonic
                         ? FrequencyFactor * (StartExcFrequency * t + 0.5 * t * t * ExcFrequencyRate) + phi
                         : FrequencyFactor * Frequency * t + phi;
  // Takes off the nearest whole number of turns, which leaves an angle between -pi and pi. An
  // angle of 7 is about 1.11 turns, so one turn goes and about 0.717 remains.
  return psi - 2 * M_PI * std::nearbyint(psi / (2 * M_PI));
}

// A kinematic excitation gets 1 here, its Amplitude entering through KinemFactor instead. For
// inertia the squared frequency is still missing; ValueAt and ForceAmplitude multiply it in.
double TExcitationForce::ExcitationAmplitude() const {
  switch (fExcitationType) {
    case exctForce:
      return Amplitude * 1000;
    case exctKinematic:
      return 1;
    case exctInertia:
      return Amplitude;
  }
  return 0;
}

double TExcitationForce::ForceAmplitude() const {
  switch (fExcitationType) {
    case exctForce:
      return Amplitude * 1000;
    case exctKinematic:
      // The peak of Fc cos + Fs sin, the sum that GetKinForceValue evaluates at one angle. Parts 3
      // and 4 give 5.
      return std::sqrt(Fc * Fc + Fs * Fs);
    case exctInertia:
      return Amplitude * CurrentFrequency() * CurrentFrequency();
  }
  return 0;
}

double TExcitationForce::KinemFactor() const {
  if (fExcitationType != exctKinematic) return 1;
  const TForceComponent c = ForceComponent();
  return c == fcFX || c == fcFY || c == fcFZ ? Amplitude * 0.001 : Amplitude * DegToRad;
}

// Two directions perpendicular to EVector, the first for Index 1 and the second for any other
// Index. For the axes they follow in cyclic order, y and z for x, so that cos times the first plus
// sin times the second turns positively about the axis.
TVector3 TExcitationForce::GetEInert(int Index) const {
  switch (Axis(EVector)) {
    case 0:
      return Index == 1 ? TVector3(0, 1, 0) : TVector3(0, 0, 1);
    case 1:
      return Index == 1 ? TVector3(0, 0, 1) : TVector3(1, 0, 0);
    case 2:
      return Index == 1 ? TVector3(1, 0, 0) : TVector3(0, 1, 0);
    default: {
      TVector3 a(0.0), b(0.0);
      EVector.GetTwoOrthoVectors(a, b);
      return Index == 1 ? a : b;
    }
  }
}

TVector3 TExcitationForce::Value() const {
  const double t = sim::MainObject ? sim::MainObject->GetMOTime() : 0;
  return ValueAt(t);
}

TVector3 TExcitationForce::ValueAt(double t) const {
  const double psi = PhaseValueAt(t);
  if (fExcitationType == exctInertia) {
    // The frequency is worked out for the t passed in. CurrentFrequency() would use the model's
    // own time, which can differ.
    const double w = ExcPhaseType == eptSweepHarmonic ? StartExcFrequency + t * ExcFrequencyRate : Frequency;
    return TVector3(std::cos(psi), std::sin(psi), 0).mul_r(ExcitationAmplitude() * w * w);
  }
  // A file table replaces amplitude and phase altogether and has its own scale factor. The
  // const_cast is needed because the lookup moves the cursor File_CIndex.
  const double a = fFunctionType == exftFile ? const_cast<TExcitationForce*>(this)->CurrentFileValueAt(t)
                                             : ExcitationAmplitude() * std::sin(psi);
  switch (Axis(EVector)) {
    case 0:
      return TVector3(a, 0, 0);
    case 1:
      return TVector3(0, a, 0);
    case 2:
      return TVector3(0, 0, a);
    default:
      // An oblique direction is multiplied as it stands: a = 5 with (0.6, 0.8, 0) gives (3, 4, 0).
      return EVector.mul_r(a);
  }
}

double TExcitationForce::CurrentFileValueAt(double t) {
  const int n = int(File_XValues.size());
  // Outside the table the value is 0. The first point itself counts as outside and the last as
  // inside, and a table of fewer than two points has no segment to use.
  if (n < 2 || t > File_XValues[size_t(n - 1)] || t <= File_XValues[0]) return 0;
  // The cursor follows t both ways: a table loaded later, or time started
  // again, never makes it read outside its segment.
  File_CIndex = std::clamp(File_CIndex, 0, n - 2);
  while (File_CIndex > 0 && t <= File_XValues[size_t(File_CIndex)]) --File_CIndex;
  while (File_CIndex + 1 < n - 1 && t > File_XValues[size_t(File_CIndex + 1)]) ++File_CIndex;
  // The table's x values must ascend. The chosen segment then has x0 < t <= x1, so the division
  // below is never by zero, even where two points share an x. For x 0, 1, 3 and y 0, 10, 20, t = 2
  // falls in the second segment and gives 10 + 0.5 * 10 = 15 before scaling.
  const size_t i = size_t(File_CIndex);
  const double x0 = File_XValues[i], x1 = File_XValues[i + 1], y0 = File_YValues[i], y1 = File_YValues[i + 1];
  return (y0 + (t - x0) / (x1 - x0) * (y1 - y0)) * File_ScaleFactor;
}

void TExcitationForce::LoadExcitationFile() {
  File_XValues.clear();
  File_YValues.clear();
  File_CIndex = 0;
  std::ifstream in(base::UnquoteValue(fFilename));
  // The old table is already cleared, so a file that cannot be opened leaves an empty one, and the
  // excitation's value is then 0.
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    // The list is split at spaces only, so tabs and the carriage returns of Windows line ends are
    // turned into spaces first.
    for (char& c : line)
      if (c == '\t' || c == '\r') c = ' ';
    numerics::TDoubleArray values;
    // Lines that do not hold exactly two numbers, such as headings or blank lines, are skipped
    // without a message.
    if (base::ParseRealList(line, values, ' ') && values.size() == 2) {
      File_XValues.push_back(float(values[0]));
      File_YValues.push_back(float(values[1]));
    }
  }
}

// The largest single cosine or sine part, not a combined amplitude: parts 3 and 4 give 4, not 5.
// The size checks guard against vectors shorter than fVectorSize.
double TExcitationForce::MaxVibrCoor() const {
  double m = 0;
  for (int i = 0; i < fVectorSize && size_t(i) < ExcVectorC.size() && size_t(i) < ExcVectorS.size(); ++i)
    m = std::max({m, std::fabs(ExcVectorC[size_t(i)]), std::fabs(ExcVectorS[size_t(i)])});
  return m;
}

double TExcitationForce::GetKinForceValue() const {
  return (Fc * std::cos(LocalPhi) + Fs * std::sin(LocalPhi)) / 1000;
}

void TExcitationForce::ComputeExcitationVector(TLASolver& Solver) {
  // A disabled excitation keeps the vectors of its last computation.
  if (!fEnabled) return;
  GEVectorC.assign(size_t(fVectorSize), 0.0);
  GEVectorS.assign(size_t(fVectorSize), 0.0);
  Solver.GetKinematicExcitation(*this);
  // Brings both vectors back to fVectorSize, whatever length the solver leaves, padding with
  // zeros.
  GEVectorC.resize(size_t(fVectorSize), 0.0);
  GEVectorS.resize(size_t(fVectorSize), 0.0);
  // Model time ends at 0, whatever it was before the call.
  if (sim::MainObject) sim::MainObject->SetMOTime(0);
}

// ---------------------------------------------------------------- arrow

void TExcitationForce::ComputeAV(double Phi) {
  // Phi is the animation angle chosen by the caller and stands in for frequency times time, so
  // neither the model's time nor FrequencyFactor enters.
  const double phi = Phase * DegToRad;
  TVector3 v(0.0);
  if (fExcitationType == exctForce) {
    const double a = ExcitationAmplitude() * std::sin(Phi + phi);
    const int axis = Axis(EVector);
    v = axis == 3 ? EVector.mul_r(a) : TVector3(axis == 0 ? a : 0, axis == 1 ? a : 0, axis == 2 ? a : 0);
    Arrow.Tag = IsForce() ? 0 : 1;
  } else if (fExcitationType == exctInertia) {
    v = GetEInert(1).mul_r(std::cos(Phi + phi)).add(GetEInert(2).mul_r(std::sin(Phi + phi)))
            .mul_r(ExcitationAmplitude() * Frequency * Frequency);
  }
  // A handler receives the vector in global axes and may replace it. Without one it is turned into
  // the body's axes, as Compute does with the force. A kinematic excitation arrives here as zero,
  // so its arrow depends on the handler.
  if (OnGetDirection) {
    Arrow.Vector = v;
    OnGetDirection(*this);
  } else {
    Arrow.Vector = fSimBody ? fSimBody->GetAi0Body().T_mul(v) : v;
  }
  if (fSimBody) fSimBody->GetBodyPoint(Point, Arrow.Position, IndexPoint, false);
}

std::string TExcitationForce::AnimationCaption() const {
  // Indexed directly by fExcitationType, so the order must stay force, kinematic, inertia, the
  // same as in Save.
  static const char* const kinds[] = {"Силовое возмущение: ", "Кинематическое возмущение: ", "Инерционное возмущение: "};
  static const char* const components[] = {"FX", "FY", "FZ", "F", "TX", "TY", "TZ", "T"};
  const TForceComponent c = ForceComponent();
  return std::string(kinds[fExcitationType]) + (c >= fcFX && c <= fcT ? components[c] : "") +
         "; A=" + FloatToStr(Amplitude) + "; P=" + FloatToStr(Phase);
}

// ---------------------------------------------------------------- record

void TExcitationForce::Save(TStringList& Lines) {
  Lines.Add("  with excitation;");
  if (const std::string name = GetName(); !name.empty()) Lines.Add("    name=" + TextValue(name) + ";");
  // Has to come before ex, ey and ez. Reading it sets EVector to a plain axis, which would
  // overwrite a direction read earlier.
  Lines.Add("    fcomponent=" + ForceComponentName(ForceComponent()) + ";");
  if (model::TBody* body = InputBodyOf(fSimBody))
    if (model::TZQMBSObject* mo = ModelObject()) Lines.Add("    body=" + mo->GetBodyFullName(body) + ";");
  const std::pair<const char*, double> values[] = {
      {"x", Point[1]},     {"y", Point[2]},         {"z", Point[3]},          {"ex", EVector[1]}, {"ey", EVector[2]},
      {"ez", EVector[3]},  {"amplitude", Amplitude}, {"freqfactor", FrequencyFactor}, {"phase", Phase}};
  for (const auto& [key, v] : values) Lines.Add(std::string("    ") + key + "=" + Real15(v) + ";");
  static const char* const types[] = {"force", "kinematic", "inertia"};
  // Read back after freqfactor, so an inertia record ends up with FrequencyFactor 1 whatever was
  // written above.
  Lines.Add(std::string("    exctype=") + types[fExcitationType] + ";");
  // A file function keeps its table whatever the model's kind.
  if (fFunctionType == exftFile || sim::ModelFlag3) {
    Lines.Add(std::string("    excfunction=") + (fFunctionType == exftFile ? "file" : "harmonic") + ";");
    Lines.Add("    filename=" + TextValue(fFilename) + ";");
    Lines.Add("    file_scalefactor=" + Real15(File_ScaleFactor) + ";");
  }
  // Written only when disabled; without the key, reading leaves the enabled state of the new
  // excitation alone.
  if (!fEnabled) Lines.Add("    enabled=false;");
}

bool TExcitationForce::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  auto number = [&](double& Target) { return ReadRealKeeping(Value, Target, Err); };
  if (Key == "name") {
    fName = base::UnquoteValue(Value);
    return true;
  }
  if (Key == "fcomponent") {
    // Only this key ignores the case of its value; exctype, excfunction and enabled compare
    // exactly.
    for (int c = fcFX; c <= fcT; ++c)
      if (LowerCase(Value) == ComponentNames[c]) {
        SetForceComponent(TForceComponent(c));
        return true;
      }
    // No such member: a bad value, the component kept.
    Err = 1;
    return true;
  }
  if (Key == "amplitude") return number(Amplitude);
  // The key alone selects the type; its value is not looked at.
  if (Key == "kinematic") {
    SetExcitationType(exctKinematic);
    return true;
  }
  // Accepted so that it does not count as unknown; the value is not used.
  if (Key == "amp_from_eqr") return true;
  if (Key == "exctype") {
    // A value that matches none of the three leaves the type as it was.
    if (Value == "kinematic") SetExcitationType(exctKinematic);
    if (Value == "force") SetExcitationType(exctForce);
    if (Value == "inertia") SetExcitationType(exctInertia);
    return true;
  }
  if (Key == "excfunction") {
    // Any value other than "file" means harmonic.
    fFunctionType = Value == "file" ? exftFile : exftHarmonic;
    return true;
  }
  if (Key == "filename") {
    // Loads the table at once, so the file must be reachable while the record is read.
    SetFilename(base::UnquoteValue(Value));
    return true;
  }
  if (Key == "file_scalefactor") return number(File_ScaleFactor);
  if (Key == "enabled") {
    // Any value other than "true" disables the excitation.
    SetEnabled(Value == "true");
    return true;
  }
  if (Key == "freqfactor") return number(FrequencyFactor);
  if (Key == "x") return number(Point[1]);
  if (Key == "y") return number(Point[2]);
  if (Key == "z") return number(Point[3]);
  if (Key == "ex") return number(EVector[1]);
  if (Key == "ey") return number(EVector[2]);
  if (Key == "ez") return number(EVector[3]);
  if (Key == "phase") return number(Phase);
  if (Key == "body") {
    // An unknown name, or a body without a simulated counterpart, keeps the present body, which
    // for a new excitation is the first one.
    if (model::TZQMBSObject* mo = ModelObject())
      if (sim::TSimCustomBody* b = SimBodyOf(mo->GetBodyByName(Value))) SetSimBody(b);
    return true;
  }
  return false;
}

}  // namespace zq::linan
