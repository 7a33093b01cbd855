/*
 * Turns the text of an ADAMS dataset, with an optional command file, into a multibody model and
 * writes that model as a folder. Convert drives the passes in a fixed order: elements, variables,
 * forces and motions, command file, pictures, then the finishing work of CompleteModel. The
 * handler tables route a statement by its leading keyword to a reader, and the readers share the
 * maps from dataset numbers to parts and markers, so a marker must be registered before a joint or
 * force can name it. What cannot be carried over is reported through Refuse or Message.
 * WriteModelFolder comes after a successful Convert and swaps the finished folder into place.
 */
#include "modules/adams/AdamsModel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "expr/ExpressionVerify.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/ModelVariables.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/SixDofJoint.h"
#include "model/joints/OneDofJoint.h"
#include "model/joints/RodJoint.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsText.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::adams {

using model::TBody;
using model::TET;
using model::TJoint;
using model::TZQ3dOrientedPoint;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double kPi = 3.141592653589793;

// Numbers written into the model: general format, 10 significant digits.
std::string ModelNumber(double V) { return FloatToStrGeneral(V, 10); }
// Positions and inertias keep every digit a double has to give.
std::string ExactNumber(double V) { return FloatToStrGeneral(V, 15); }

// Needs three angles in degrees; callers check the count first. The rotations are taken about z, x
// and z, the same axes ReadMarkerStatement sets as 3, 1, 3.
TMatrix3 Euler313Degrees(const std::vector<double>& A) {
  TMatrix3 m(1.0);
  m.is_rot3(0, A[0] * kPi / 180, A[1] * kPi / 180, A[2] * kPi / 180);
  return m;
}

}  // namespace

// The six values are ordered xx, yy, zz, xy, xz, yz, and the products enter the symmetric matrix
// as they stand, with no change of sign. The result is R t R^T in the same order. A quarter turn
// about z takes {1, 2, 3, 0, 0, 0} to {2, 1, 3, 0, 0, 0}.
std::array<double, 6> TurnInertia(const std::array<double, 6>& I, const TMatrix3& R) {
  TMatrix3 t{I[0], I[3], I[4], I[3], I[1], I[5], I[4], I[5], I[2]};
  const TMatrix3 r = R * t * R.T();
  return {r[1][1], r[2][2], r[3][3], r[1][2], r[1][3], r[2][3]};
}

// Rounds to one significant digit by going through text, so a size of 0.37 gives a grid step of
// 0.4.
double GridStepOf(double Size) { return StrToFloat(FloatToStrF(Size, ffGeneral, 1, 0)); }

// Signed angle of R about Axis, which must have unit length. For a quarter turn about z the trace
// is 1, so c is 0, and s is (0, 0, 2); with Axis (0, 0, 1) sn is 1 and the result is 90, with the
// axis reversed it is -90. Taking both sine and cosine into atan2 covers the full range from -180
// to 180.
double TwistAngleDegrees(const TMatrix3& R, const TVector3& Axis) {
  // For a rotation about a: trace = 1 + 2 cos(phi), (R - R^T) holds 2 sin(phi) a.
  const double c = (R[1][1] + R[2][2] + R[3][3] - 1) / 2;
  const TVector3 s(R[3][2] - R[2][3], R[1][3] - R[3][1], R[2][1] - R[1][2]);
  const double sn = (s[1] * Axis[1] + s[2] * Axis[2] + s[3] * Axis[3]) / 2;
  return std::atan2(sn, c) * 180 / kPi;
}

TAdamsModelConversion::TAdamsModelConversion() {
  // The tables and lookups are set once and outlive a model; NewModel replaces the model under
  // them as often as needed.
  InstallHandlers();
  NewModel();
}

TAdamsModelConversion::~TAdamsModelConversion() = default;

void TAdamsModelConversion::InstallHandlers() {
  // Wraps a member function as a handler that takes the base class. The cast down requires that
  // the conversion passed in is a TAdamsModelConversion.
  auto bind = [](void (TAdamsModelConversion::*F)(const std::string&)) {
    return [F](TAdamsConversion& C, const std::string& S) { (static_cast<TAdamsModelConversion&>(C).*F)(S); };
  };
  ElementHandlers = {
      {"part/", bind(&TAdamsModelConversion::ReadPartStatement)},
      {"marker/", bind(&TAdamsModelConversion::ReadMarkerStatement)},
      {"joint/", bind(&TAdamsModelConversion::ReadJointStatement)},
      {"accgrav/", bind(&TAdamsModelConversion::ReadAccGravStatement)},
      {"jprim/", bind(&TAdamsModelConversion::ReadJPrimStatement)},
      {"springdamper/", bind(&TAdamsModelConversion::ReadSpringDamperStatement)},
      {"bushing/", bind(&TAdamsModelConversion::ReadBushingStatement)},
      {"field/", bind(&TAdamsModelConversion::ReadFieldStatement)},
      {"matrix/", bind(&TAdamsModelConversion::ReadMatrixStatement)},
      {"curve/", bind(&TAdamsModelConversion::ReadCurveStatement)},
      {"ptcv/", bind(&TAdamsModelConversion::ReadPtcvStatement)},
  };
  // These readers look markers up by number and refuse those they do not find, so the markers of
  // the dataset have to be registered before they run.
  ForceHandlers = {
      {"sforce/", bind(&TAdamsModelConversion::ReadSForceStatement)},
      {"motion/", bind(&TAdamsModelConversion::ReadMotionStatement)},
      // A constraint over the markers of every part.
      {"gcon/", bind(&TAdamsModelConversion::ReadGConStatement)},
  };
  // Both statements share one reader and the flag tells them apart. ReportRefusedVariables relies
  // on the sign of the tag for the same distinction: negative for DIFF, otherwise VARIABLE.
  VariableHandlers = {
      {"diff/", [](TAdamsConversion& C, const std::string& S) {
         static_cast<TAdamsModelConversion&>(C).ReadVariableStatement(S, true);
       }},
      {"variable/", [](TAdamsConversion& C, const std::string& S) {
         static_cast<TAdamsModelConversion&>(C).ReadVariableStatement(S, false);
       }},
  };
  AfterVariables = [](TAdamsConversion& C) { static_cast<TAdamsModelConversion&>(C).TranslateVariables(); };
  // Translates a dataset number into the name used in model expressions; the first variable with
  // the tag wins and an unknown number gives an empty string. ZQObject is read at call time
  // through this, so the lookup keeps working after NewModel has replaced the model.
  Lookups.VariableName = [this](int Tag) -> std::string {
    for (int i = 0; i < ZQObject->VarList.Count(); ++i)
      if (ZQObject->VarList[i]->ZQTag == Tag) return ZQObject->VarList[i]->Name();
    return std::string();
  };
  // Gives the quoted form part.marker, such as "Body1.marker_7" with its quotes, for marker 7
  // without a name of its own on Body1. An unknown marker gives an empty string.
  Lookups.MarkerName = [this](int Id) -> std::string {
    TZQ3dOrientedPoint* m = Marker(Id);
    if (!m || !m->Parent()) return std::string();
    return "\"" + m->Parent()->Name() + "." + m->Name() + "\"";
  };
}

// Returns the conversion to an empty model; used at construction, at the start of Convert and
// after a failed conversion. Several maps are keyed by addresses of bodies, joints or other
// elements of the old model, so they must be emptied together with it: a new element could get an
// old address and pick up a stale mass or statement.
void TAdamsModelConversion::NewModel() {
  // Pictures and shapes the model has not taken over go with it.
  CurrentElement = nullptr;
  for (auto& [body, go] : fBodyPictures) delete go;
  fBodyPictures.clear();
  fElements.clear();
  ZQObject = std::make_unique<model::TZQMBSObject>();
  ZQObject->SetName("AdamsModel");
  Ground = nullptr;
  ComputedPosition = false;
  fCMMarker = 0;
  fCMPart = nullptr;
  fMarkers.clear();
  fParts.clear();
  fJointIPart.clear();
  fMotions.clear();
  fStatements.clear();
  fForceVariables.clear();
  fInertia.clear();
  fMass.clear();
  fCMOrientation.clear();
  fPendingCM.clear();
  fEmptyCurves.clear();
  fStoredOrientations.clear();
  MatrixIndexArray.clear();
  MatrixArray.clear();
}

// The last body in the list, or null when there is none. It relies on new bodies being appended.
TBody* TAdamsModelConversion::CurrentBody() const {
  return ZQObject && ZQObject->BodyList.Count() > 0 ? ZQObject->BodyList[ZQObject->BodyList.Count() - 1] : nullptr;
}

TJoint* TAdamsModelConversion::CurrentJoint() const {
  return ZQObject && ZQObject->JointList.Count() > 0 ? ZQObject->JointList[ZQObject->JointList.Count() - 1] : nullptr;
}

// Null for a number that no MARKER statement has registered; callers must test before use.
TZQ3dOrientedPoint* TAdamsModelConversion::Marker(int Id) const {
  auto it = fMarkers.find(Id);
  return it == fMarkers.end() ? nullptr : it->second;
}

TBody* TAdamsModelConversion::PartById(int Id) const {
  auto it = fParts.find(Id);
  return it == fParts.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- PART

void TAdamsModelConversion::ReadPartStatement(const std::string& Statement) {
  // The body is made and registered before the arguments are read, so that each argument can write
  // straight into it. emplace keeps an existing entry: when a part number is repeated, markers
  // that name it go on attaching to the first part.
  int id = 0;
  const std::string rest = ReadId(Statement, "part/", id);
  if (fParts.count(id)) Refuse("a part " + std::to_string(id) + " was given before; this one is read as well");
  RefuseUnknownArguments(rest, {"ground", "qg", "reuler", "mass", "cm", "ip", "exact", "vx", "vy", "vz", "wx", "wy",
                                "wz"});
  const std::string name = ElementName.empty() ? ZQObject->GetStdName(numerics::etBody, "Body", -1) : ElementName;
  TBody* body = ZQObject->AddBody(name);
  body->CreateBodyJoint();
  body->ZQTag = id;
  fParts.emplace(id, body);
  TVector3 position(0.0);
  TMatrix3 orientation(1.0);
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view& Rest) {
    // The ground is a body like the others, tied to Base0Body by the extra joint jGround. Ground
    // remembers which body it is.
    if (Key.empty() && Value == "ground") {
      Ground = body;
      TJoint* j = ZQObject->AddJoint("jGround");
      j->SetBody1(model::Base0Body);
      j->SetBody2(body);
      j->SetElementType(3);
      if (auto* g = j->GeneralizedData()) g->ETList.Add(g->NewET(model::etTC));
    } else if (Key == "qg") {
      // Arguments are cut at commas, so QG=1,2,3 arrives with 1 in Value and the other numbers in
      // Rest. ReadNumberList collects them and returns what is left, which must go back into Rest
      // or the numbers would be read again as arguments.
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, false);
      if (v.size() == 3) position = TVector3(v[0], v[1], v[2]) * GUnit.LengthFactor;
      else Refuse("QG holds " + std::to_string(v.size()) + " numbers, not 3");
      // The Position and Orientation fields are written beside the setters because GlobalPoint,
      // GlobalFrame and the joint code read them directly. After a wrong count the part is placed
      // at the origin.
      body->SetPosition(position);
      body->Position = position;
    } else if (Key == "reuler") {
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, true);
      if (v.size() == 3) orientation = Euler313Degrees(v);
      else Refuse("REULER holds " + std::to_string(v.size()) + " angles, not 3");
      body->SetOrientation(orientation);
      body->Orientation = orientation;
    } else if (Key == "mass") {
      // The model receives the mass as text with 10 digits, while fMass keeps the full double for
      // the effective mass in MakeRackAndPinion.
      const double m = StrToFloat(Value) * GUnit.MassFactor;
      body->SetMassBody(ModelNumber(m));
      fMass[body] = m;
    } else if (Key == "cm") {
      // The CM marker belongs to this part and is normally defined after it, so only its number is
      // noted here. fCMMarker and fCMPart hold the latest such part for ReadMarkerStatement; the
      // fPendingCM entry stays until that marker arrives, and CompleteModel reports the entries
      // that remain.
      fCMMarker = AdamsInteger(Value);
      fCMPart = body;
      fPendingCM[body] = {fCMMarker, StatementLine, StatementText};
    } else if (Key == "ip") {
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, false);
      if (v.size() < 3 || v.size() > 6) {
        Refuse("IP holds " + std::to_string(v.size()) + " numbers, not 3 or 6");
        return;
      }
      // Four or five numbers get this far: the three moments are used and the products stay zero.
      if (v.size() != 3 && v.size() != 6) Refuse("IP holds " + std::to_string(v.size()) + " numbers; the moments are read");
      const double f = InertiaFactor(GUnit);
      TPendingInertia& p = fInertia[body];
      p.Set = true;
      p.I = {v[0] * f, v[1] * f, v[2] * f, 0, 0, 0};
      if (v.size() == 6) p.I = {v[0] * f, v[1] * f, v[2] * f, v[3] * f, v[4] * f, v[5] * f};
      // Provisional: the values are written as if the CM marker's axes were the part's.
      // ReadMarkerStatement writes them again, turned, once that marker's orientation is known,
      // which is why the unturned values stay in fInertia.
      WriteInertia(body, p, TMatrix3(1.0));
    } else if (Key == "vx" || Key == "vy" || Key == "vz" || Key == "wx" || Key == "wy" || Key == "wz") {
      // The part starts at rest in the model.
      if (StrToFloat(Value) != 0) Refuse("the initial velocity '" + Key + "=" + Value + "' is not converted");
    }
  });
}

// Turns the inertia by R and writes the six texts to the body. P itself is left unchanged, so the
// call can be repeated with another R without turning twice.
void TAdamsModelConversion::WriteInertia(TBody* Body, const TPendingInertia& P, const TMatrix3& R) {
  const std::array<double, 6> I = TurnInertia(P.I, R);
  // What the turn leaves of rounding (1e-17 of a moment 1) is no product.
  const double scale = std::max({std::fabs(I[0]), std::fabs(I[1]), std::fabs(I[2])});
  // The limit is relative to the largest moment: with a largest moment of 2, a product of 1e-17
  // lies under 2e-12 and is written as 0. If all moments are zero the limit is zero too, and zero
  // values still give 0.
  auto text = [scale](double v) { return std::fabs(v) <= 1e-12 * scale ? std::string("0") : ModelNumber(v); };
  Body->SetIXBody(text(I[0]));
  Body->SetIYBody(text(I[1]));
  Body->SetIZBody(text(I[2]));
  Body->SetIXYBody(text(I[3]));
  Body->SetIXZBody(text(I[4]));
  Body->SetIYZBody(text(I[5]));
}

// ---------------------------------------------------------------- MARKER

void TAdamsModelConversion::ReadMarkerStatement(const std::string& Statement) {
  // The marker comes into being at the PART argument, and QP and REULER write into it, so PART has
  // to precede them in the statement.
  int id = 0;
  const std::string rest = ReadId(Statement, "marker/", id);
  RefuseUnknownArguments(rest, {"part", "qp", "reuler"});
  TZQ3dOrientedPoint* marker = nullptr;
  TBody* body = nullptr;
  // The first marker of a number stands, because joints may already refer to it by pointer.
  if (fMarkers.count(id)) {
    Refuse("a marker " + std::to_string(id) + " was given before; this one is not read");
    return;
  }
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view& Rest) {
    if (Key == "part") {
      const int part = AdamsInteger(Value);
      // Only parts that have been read are found; the marker's coordinates and angles are relative
      // to this part.
      body = PartById(part);
      if (!body) {
        Refuse("the part " + std::to_string(part) + " does not exist; the marker is not made");
        return;
      }
      marker = new TZQ3dOrientedPoint(ZQObject.get());
      body->OrientedPoints.Add(marker);
      marker->SetName(ElementName.empty() ? "marker_" + std::to_string(id) : ElementName);
      marker->SetParent(body);
      marker->ZQTag = id;
      fMarkers.emplace(id, marker);
    } else if (Key == "qp") {
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, false);
      if (v.size() != 3) Refuse("QP holds " + std::to_string(v.size()) + " numbers, not 3");
      else if (marker)
        for (int i = 1; i <= 3; ++i) marker->SetPoint(i, ExactNumber(v[size_t(i - 1)] * GUnit.LengthFactor));
    } else if (Key == "reuler") {
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, true);
      if (v.size() != 3) {
        Refuse("REULER holds " + std::to_string(v.size()) + " angles, not 3");
      } else if (marker) {
        // REULER turns about z, x and z in succession. The angles stay in degrees and
        // CalcOrientation must follow, since the frame matrix in Orientation is what the joint and
        // inertia code uses.
        const int axes[3] = {3, 1, 3};
        for (int i = 1; i <= 3; ++i) {
          marker->SetAxis(i, axes[i - 1]);
          marker->SetAngle(i, v[size_t(i - 1)]);
        }
        marker->CalcOrientation();
      }
    }
  });
  // The centre of mass of the part that named this marker as its CM.
  if (marker && id == fCMMarker && fCMPart && body == fCMPart) {
    // Number and part must both match. A marker with the right number on another part leaves the
    // entry in fPendingCM, and CompleteModel then reports it.
    fCMPart->SetCXBody(marker->GetPoint(1));
    fCMPart->SetCYBody(marker->GetPoint(2));
    fCMPart->SetCZBody(marker->GetPoint(3));
    fPendingCM.erase(fCMPart);
    // MakeRackAndPinion needs this orientation later to turn the stored inertia into the part's
    // axes.
    fCMOrientation[fCMPart] = marker->Orientation;
    // IP is given about the CM marker's axes.
    auto it = fInertia.find(fCMPart);
    // Replaces the provisional values when IP was given. TurnInertia with the marker's orientation
    // brings them from the marker's axes to the part's.
    if (it != fInertia.end() && it->second.Set) WriteInertia(fCMPart, it->second, marker->Orientation);
  }
}

// ---------------------------------------------------------------- ACCGRAV

void TAdamsModelConversion::ReadAccGravStatement(const std::string& Statement) {
  // The statement has no number, so the eight characters of "accgrav/" are cut off directly
  // instead of through ReadId.
  std::string rest = Statement.substr(8);
  RefuseUnknownArguments(rest, {"igrav", "jgrav", "kgrav"});
  TVector3 g(0.0);
  const double f = AccelerationFactor(GUnit);
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view&) {
    if (Key == "igrav") g[1] = StrToFloat(Value) * f;
    else if (Key == "jgrav") g[2] = StrToFloat(Value) * f;
    else if (Key == "kgrav") g[3] = StrToFloat(Value) * f;
  });
  // The model's gravity is given in units of 9.81 m/s^2.
  g = g * 0.1019367991845056;
  // The vector counts from 1 and Gravitation from 0. A component of -9.81 m/s^2 becomes -1 here,
  // and one that the statement omits stays 0.
  for (int i = 1; i <= 3; ++i) ZQObject->Gravitation[size_t(i - 1)] = ModelNumber(g[i]);
  // Picks the rotation style of the axis that carries gravity, in either sense, once the component
  // exceeds 0.95 units. A weaker or oblique gravity, such as 1.62 m/s^2 along z, which is about
  // 0.165, keeps the sphere style.
  numerics::TMouseRotationStyle style = numerics::mrsSphere;
  if (std::fabs(g[1]) > 0.95) style = numerics::mrsX;
  else if (std::fabs(g[2]) > 0.95) style = numerics::mrsY;
  else if (std::fabs(g[3]) > 0.95) style = numerics::mrsZ;
  ZQObject->SetMouseRotationStyle(style);
}

// ---------------------------------------------------------------- JOINT

namespace {

// Axis Column (1 to 3) of the frame M.
TVector3 AxisOf(const TMatrix3& M, int Column) { return TVector3(M[1][Column], M[2][Column], M[3][Column]); }

// The numbers of a marker's coordinate texts (empty texts are 0).
TVector3 MarkerPoint(TZQ3dOrientedPoint* M) { return M->Value(); }

// The angle (radians) and unit axis of the rotation R; false for the
// identity. Small turns keep their digits.
bool TurnOf(const TMatrix3& R, double& Angle, TVector3& Axis) {
  // Rounding can push the cosine slightly past 1 or -1, so it is clamped. The vector w is twice
  // the sine times the axis, which makes s the sine and never negative.
  const double c = std::clamp((R[1][1] + R[2][2] + R[3][3] - 1) / 2, -1.0, 1.0);
  const TVector3 w(R[3][2] - R[2][3], R[1][3] - R[3][1], R[2][1] - R[1][2]);
  const double s = std::sqrt(w * w) / 2;
  // While the sine is not tiny, or the turn is small, w gives the axis directly. A quarter turn
  // has c = 0 and s = 1, so the angle is pi/2. A tiny sine with a negative cosine means a turn
  // near 180 degrees, where w is too small to give a reliable direction.
  if (s > 1e-3 || (s > 0 && c > 0)) {
    Angle = std::atan2(s, c);
    Axis = w * (1 / (2 * s));
    return true;
  }
  // Sine zero with a positive cosine is the identity, which has no axis; Angle and Axis are left
  // as they were.
  if (c > 0) return false;
  // Near a half turn: the axis is the largest column of (R + E) / 2.
  TMatrix3 b = R;
  // At a half turn R + E is twice the product of the axis with itself, so its columns are
  // multiples of the axis. Choosing the largest diagonal entry avoids normalising a column near
  // zero. For a half turn about z the diagonal is (0, 0, 2) and the third column gives the axis
  // (0, 0, 1).
  for (int i = 1; i <= 3; ++i) b[i][i] += 1;
  int k = 1;
  for (int j = 2; j <= 3; ++j)
    if (b[j][j] > b[k][k]) k = j;
  Axis = TVector3(b[1][k], b[2][k], b[3][k]);
  Axis = Axis * (1 / std::sqrt(Axis * Axis));
  // The column fixes the axis only up to its sign. As the angle is taken positive, the axis has to
  // point the way of what is left of w.
  if (Axis * w < 0) Axis = -Axis;
  Angle = std::atan2(s, c);
  return true;
}

}  // namespace

TVector3 TAdamsModelConversion::GlobalPoint(TZQ3dOrientedPoint* M) const {
  auto* body = static_cast<TBody*>(M->Parent());
  // Uses the part's current numeric placement, so the result changes when CalcSystemPosition moves
  // the part. The marker must have a body as its parent.
  return body->Position + body->Orientation * MarkerPoint(M);
}

TMatrix3 TAdamsModelConversion::GlobalFrame(TZQ3dOrientedPoint* M) const {
  auto* body = static_cast<TBody*>(M->Parent());
  return body->Orientation * M->Orientation;
}

void TAdamsModelConversion::ReadJointStatement(const std::string& Statement) {
  // Runs once per model, at the first JOINT statement; NewModel clears the flag.
  if (!ComputedPosition) {
    ZQObject->OnBodyListChanged();
    ZQObject->CalcSystemPosition(false, nullptr);
    ComputedPosition = true;
  }
  int id = 0;
  const std::string rest = ReadId(Statement, "joint/", id);
  // The joint type (the first bare value), the markers and the pitch
  // diameter of a rack and pinion.
  std::string type;
  int iId = 0, jId = 0;
  // These flags separate a marker that was not given from one whose number is unknown, so that the
  // refusals further down can say which it is.
  bool iGiven = false, jGiven = false;
  double pd = 0;
  bool pdGiven = false;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view&) {
    // Only the first value without a key counts as the type; later ones are ignored here.
    if (Key.empty() && type.empty()) type = Value;
    else if (Key == "i") iId = AdamsInteger(Value), iGiven = true;
    else if (Key == "j") jId = AdamsInteger(Value), jGiven = true;
    else if (Key == "pd") pd = StrToFloat(Value), pdGiven = true;
  });
  static const char* const kTypes[] = {"revolute",  "translational", "cylindrical", "hooke", "universal",
                                       "spherical", "fixed",         "convel",      "rackpin"};
  bool known = false;
  for (const char* t : kTypes) known = known || type == t;
  if (!known) {
    Refuse("the joint type '" + type + "' is not converted; no joint is made");
    return;
  }
  // Each problem found from here on is refused separately so that the user sees them all. Any
  // growth of the list, an unknown argument included, then stops the joint before anything is
  // added to the model.
  const size_t refusedBefore = Refused.size();
  if (type == "rackpin")
    RefuseUnknownArguments(rest, {"rackpin", "i", "j", "pd"});
  else
    RefuseUnknownArguments(rest, {kTypes[0], kTypes[1], kTypes[2], kTypes[3], kTypes[4], kTypes[5], kTypes[6],
                                  kTypes[7], "i", "j"});
  TZQ3dOrientedPoint* mi = iGiven ? Marker(iId) : nullptr;
  TZQ3dOrientedPoint* mj = jGiven ? Marker(jId) : nullptr;
  if (!iGiven) Refuse("the I marker is not given");
  else if (!mi) Refuse("the I marker " + std::to_string(iId) + " does not exist");
  if (!jGiven) Refuse("the J marker is not given");
  else if (!mj) Refuse("the J marker " + std::to_string(jId) + " does not exist");
  if (type == "rackpin" && (!pdGiven || pd <= 0)) Refuse("the pitch diameter PD of the pinion is not given");
  if (Refused.size() != refusedBefore) {
    Message(Where() + "no joint is made");
    return;
  }
  if (type == "rackpin") {
    // A rack and pinion becomes a force element instead of a joint. PD has been checked to be
    // positive, so the pitch radius can be divided by.
    MakeRackAndPinion(id, mi, mj, pd * GUnit.LengthFactor);
    return;
  }
  // The name the statement's comment gives, else the standard one; the
  // comment is kept as well.
  const std::string name = ElementName.empty() ? ZQObject->GetStdName(numerics::etJoint, "Joint", -1)
                                               : ZQObject->GetStdName(numerics::etJoint, ElementName, -1);
  TJoint* j = ZQObject->AddJoint(name);
  ZQObject->OnBodyListChanged();
  if (!ElementName.empty()) j->Comments = ElementName;
  j->ZQTag = id;
  // Holds only during the conversion; CompleteModel sets the weight of every joint back to 0.
  j->UserWeight = 100000.0;
  fJointIPart[j] = static_cast<TBody*>(mi->Parent());
  if (type == "hooke" || type == "universal") {
    // The cross of a Hooke joint turns about the I marker's x axis on the
    // first part and the J marker's y axis on the second; that of a
    // universal joint about the two z axes.
    const bool hooke = type == "hooke";
    MakeCrossJoint(j, mi, mj, hooke ? 1 : 3, hooke ? 2 : 3);
    return;
  }
  auto addRotation = [&](const TVector3& Axis) {
    auto* g = j->GeneralizedData();
    TET* et = g->NewET(model::etRV);
    et->SetAxis(Axis);
    g->ETList.Add(et);
  };
  bool cylindrical = false;
  if (type == "revolute") {
    j->SetElementType(0);
    j->AutoPos = true;
  } else if (type == "translational") {
    j->SetElementType(1);
    j->AutoPos = true;
  } else if (type == "cylindrical") {
    // Starts out as a revolute joint, so that the drops below align it on the markers' axes; the
    // sliding along the axis is added after them.
    j->SetElementType(0);
    j->AutoPos = true;
    cylindrical = true;
  } else if (type == "spherical") {
    // Built as a general chain of three successive rotations about x, y and z with no translation.
    j->SetElementType(3);
    addRotation(TVector3(1, 0, 0));
    addRotation(TVector3(0, 1, 0));
    addRotation(TVector3(0, 0, 1));
    j->AutoPos = false;
  } else if (type == "fixed") {
    j->SetElementType(3);
    j->AutoPos = true;
  } else if (type == "convel") {
    j->SetElementType(7);
  }
  for (int side = 1; side <= 2; ++side) {
    TZQ3dOrientedPoint* m = side == 1 ? mi : mj;
    if (j->ElementType() == 7) {
      if (side == 1) j->SetBody1(static_cast<TBody*>(m->Parent()));
      else j->SetBody2(static_cast<TBody*>(m->Parent()));
      // This joint is attached without drops. Its data object holds points and axis vectors of its
      // own, so both the joint and the data are filled; the vectors count from 0.
      for (int c = 1; c <= 3; ++c) j->SetAttachmentPoint(side, c, m->GetPoint(c));
      if (auto* cv = dynamic_cast<model::TConVelJoint*>(j->JointData())) {
        for (int c = 1; c <= 3; ++c) cv->SetAttachmentPoint(side, c, m->GetPoint(c));
        cv->JointVectors[size_t(side - 1)] = m->VectorEx();
      }
    } else {
      j->DragEvent(m->Value(), m, m, std::string());
    }
  }
  const int kind = j->ElementType();
  if (kind >= 0 && kind <= 3) {
    // The chain is brought up to date after the drops, and the relative position is computed only
    // when both sides have a body.
    if (auto* g = j->GeneralizedData()) g->JointModification();
    if (j->Body1() && j->Body2()) j->CalcRelativePosition(false, true);
  }
  if (cylindrical) {
    // Must come after the drops: the placed revolute joint is first rewritten as a general chain
    // and then gains its sliding freedom.
    j->JointToGeneralized();
    if (auto* g = j->GeneralizedData()) g->RevoluteToCylindrical();
  }
  if (!j->Body1() || !j->Body2()) Refuse("the joint does not join two parts");
  // The drops name the joint after its parts: the comment's name stands.
  if (!ElementName.empty()) j->SetName(ZQObject->GetStdName(numerics::etJoint, ElementName, -1));
}

void TAdamsModelConversion::MakeCrossJoint(TJoint* J, TZQ3dOrientedPoint* MI, TZQ3dOrientedPoint* MJ, int AxisI,
                                           int AxisJ) {
  // AxisI and AxisJ are column numbers in the marker frames, 1 for x up to 3 for z. Type 3 with
  // AutoPos off keeps the chain as it is written here.
  auto* b1 = static_cast<TBody*>(MI->Parent());
  auto* b2 = static_cast<TBody*>(MJ->Parent());
  J->SetElementType(3);
  J->AutoPos = false;
  J->SetBody1(b1);
  J->SetBody2(b2);
  auto* g = J->GeneralizedData();
  if (!g) return;
  g->ETList.Clear();
  // The chain from the first part's axes: to the I marker, about the first
  // cross axis (fixed in the first part), about the second (fixed in the
  // cross and in the second part; in the first part's axes as the parts
  // stand), the turn of the second part against the first as they stand,
  // and from the J marker to the second part's origin.
  const TMatrix3 r12 = b1->Orientation.T_mul(b2->Orientation);
  const TVector3 a1 = AxisOf(MI->Orientation, AxisI);
  const TVector3 a2 = r12 * AxisOf(MJ->Orientation, AxisJ);
  // Both axes have unit length, so the product is the cosine of the angle between them. A value
  // such as 0.01 only brings a message; the joint is made regardless.
  const double c = a1[1] * a2[1] + a1[2] * a2[2] + a1[3] * a2[3];
  if (std::fabs(c) > 1e-6)
    Message(Where() + "the two axes of the cross are not at right angles (cosine " + ModelNumber(c) +
            "); the joint turns about them as they stand");
  // Works on the coordinate texts so that an expression survives: 0.2 becomes -0.2 and a+b becomes
  // -(a+b). The test for zero avoids writing a negative zero.
  auto translation = [&](TZQ3dOrientedPoint* M, bool Negate) {
    TET* et = g->NewET(model::etTC);
    for (int k = 1; k <= 3; ++k) {
      std::string t = M->GetPoint(k);
      double x = 0;
      if (t.empty()) t = "0";
      if (Negate) t = TryTextToFloat(t, x) ? ExactNumber(x == 0 ? 0.0 : -x) : "-(" + t + ")";
      et->Tc()->SetEVector(k, t);
    }
    g->ETList.Add(et);
  };
  auto rotation = [&](int Kind, const TVector3& Axis, double Degrees) {
    TET* et = g->NewET(Kind);
    et->SetAxis(Axis);
    et->SetCoord(Degrees);
    g->ETList.Add(et);
  };
  translation(MI, false);
  rotation(model::etRV, a1, 0);
  rotation(model::etRV, a2, 0);
  double angle = 0;
  TVector3 axis(0.0);
  if (TurnOf(r12, angle, axis)) rotation(model::etRC, axis, angle * 180 / kPi);
  translation(MJ, true);
  g->JointModification();
}

void TAdamsModelConversion::MakeRackAndPinion(int Id, TZQ3dOrientedPoint* MI, TZQ3dOrientedPoint* MJ,
                                              double PitchDiameter) {
  // The pinion turns about the I marker's z axis, the rack slides along the
  // J marker's z axis; the rack travels half the pitch diameter per radian
  // the pinion turns, in the sense of z_J when the pinion turns about z_I
  // (the pitch point lies at z_J x z_I from the pinion's centre).
  auto* pinion = static_cast<TBody*>(MI->Parent());
  auto* rack = static_cast<TBody*>(MJ->Parent());
  const double r = PitchDiameter / 2;
  // Both axes are taken in global axes because the markers lie on different parts. With z_J along
  // x and z_I along z, d points along -y, and there a pinion turning positively about z moves
  // along +x, which is z_J.
  const TVector3 zi = AxisOf(GlobalFrame(MI), 3), zj = AxisOf(GlobalFrame(MJ), 3);
  TVector3 d = zj.x(zi);
  const double n = std::sqrt(d * d);
  // The length of the cross product is the sine of the angle between the axes. The test precedes
  // the creation of the force, so a refusal leaves nothing in the model.
  if (n < 1e-6) {
    Refuse("the rack's direction (z of the J marker) is parallel to the pinion's axis (z of the I marker); no "
           "joint is made");
    return;
  }
  d = d * (1 / n);
  auto* s = new model::TSpecialFrc(ZQObject.get());
  s->SetName(ZQObject->GetStdName(numerics::etSFrc, ElementName.empty() ? std::string("RackPinion") : ElementName,
                                  -1));
  ZQObject->SFrcList.Add(s);
  s->SetElementType(model::sfrcRack);
  s->ZQTag = Id;
  s->SetBody1(pinion);
  s->SetBody2(rack);
  auto* data = dynamic_cast<model::TRackPinionForce*>(s->SFrcData());
  if (!data) return;
  // Each vector is given in the axes of its own part, which is why the markers' local orientations
  // are used here and not the global frames.
  data->Vectors[1] = AxisOf(MI->Orientation, 3);
  data->Vectors[2] = AxisOf(MJ->Orientation, 3);
  const TVector3 p1 = MarkerPoint(MI);
  const TVector3 pitch = rack->Orientation.T_mul(GlobalPoint(MI) + d * r - rack->Position);
  for (int k = 1; k <= 3; ++k) {
    s->SetAttachmentPoint(1, k, ExactNumber(p1[k]));
    s->SetAttachmentPoint(2, k, ExactNumber(pitch[k]));
  }
  data->PinionRadius = ExactNumber(r);
  // The teeth hold the coupling as a stiff, critically damped spring: its
  // frequency, 10^4 rad/s, is far above the motions of the parts, so that it
  // gives way 1e-8 m per m/s^2 of the rack's acceleration.
  const double rackMass = fMass.count(rack) ? fMass[rack] : 0;
  double inertia = 0;
  // Moment of inertia about the pinion's axis. The stored IP values refer to the CM marker's axes,
  // so they are turned into the part's axes first, where a is the pinion's axis: moments {1, 2, 3}
  // about z give 3.
  if (auto it = fInertia.find(pinion); it != fInertia.end() && it->second.Set) {
    const std::array<double, 6> I = TurnInertia(it->second.I, fCMOrientation.count(pinion) ? fCMOrientation[pinion]
                                                                                         : TMatrix3(1.0));
    TMatrix3 t{I[0], I[3], I[4], I[3], I[1], I[5], I[4], I[5], I[2]};
    const TVector3 a = pinion->Orientation.T_mul(zi);
    inertia = a * (t * a);
  }
  // Effective mass at the teeth: the rack's mass in series with the pinion's inertia over r
  // squared. A 2 kg rack with r = 0.1 m and inertia 0.02 kg m^2 gives 1 / (0.5 + 0.5) = 1 kg,
  // hence a stiffness of 1e8 and a damping of 2e4. A side without mass data is left out, and 1
  // stands in when both are.
  double mu = 0;
  if (rackMass > 0 && inertia > 0) mu = 1 / (1 / rackMass + r * r / inertia);
  else if (rackMass > 0) mu = rackMass;
  else if (inertia > 0) mu = inertia / (r * r);
  else mu = 1;
  const double w = 1e4;
  data->cStiffness = ModelNumber(mu * w * w);
  data->cDamping = ModelNumber(2 * mu * w);
  data->Clearance = "0";
  data->GearAngle = "0";
  data->FrictionAngle = "0";
  Message(Where() + "the rack and pinion becomes the rack-and-pinion force '" + s->Name() + "' (pitch radius " +
          ModelNumber(r) + " m, teeth stiffness " + data->cStiffness + " N/m, damping " + data->cDamping +
          " N s/m)");
}

// ---------------------------------------------------------------- GCON

void TAdamsModelConversion::ReadGConStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "gcon/", id);
  std::string function;
  RefuseUnknownArguments(rest, {"i", "function"});
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view& Rest) {
    // The marker is only checked to exist; the two markers that are joined come from the function.
    if (Key == "i") {
      if (!Marker(AdamsInteger(Value))) Refuse("the I marker " + Value + " does not exist");
    } else if (Key == "function") {
      function = Value;
      // The commas inside DM(a,b) cut the expression, so the whole remainder of the statement is
      // joined back on, with the separating comma restored if needed. Emptying Rest then ends the
      // argument loop.
      if (!Rest.empty()) {
        if (Rest[0] != ',') function += ',';
        function += Rest;
      }
      Rest = {};
    }
  });
  // A distance held at a length: DM(a, b) - L, L - DM(a, b) or -DM(a, b) + L.
  int a = 0, b = 0;
  double length = 0;
  if (!DistanceConstraint(function, a, b, length)) {
    Refuse("the general constraint '" + function +
           "' is not converted: only a distance between two markers held at a length (DM(a,b)-L) is");
    return;
  }
  TZQ3dOrientedPoint* ma = Marker(a);
  TZQ3dOrientedPoint* mb = Marker(b);
  // When both markers are unknown, the first one is named.
  if (!ma || !mb) {
    Refuse("the marker " + std::to_string(ma ? b : a) + " does not exist");
    return;
  }
  if (ma->Parent() == mb->Parent()) {
    Refuse("both markers of the distance are on one part");
    return;
  }
  if (length <= 0) {
    Refuse("the distance " + ModelNumber(length) + " is not a length");
    return;
  }
  TJoint* j = ZQObject->AddJoint(
      ZQObject->GetStdName(numerics::etJoint, ElementName.empty() ? std::string("Distance") : ElementName, -1));
  ZQObject->OnBodyListChanged();
  j->Comments = "GCON/" + std::to_string(id);
  j->ZQTag = id;
  j->SetElementType(model::jtRod);
  // The second marker of DM goes on side 1 and the first on side 2. Bodies and attachment points
  // must keep to the same assignment.
  j->SetBody1(static_cast<TBody*>(mb->Parent()));
  j->SetBody2(static_cast<TBody*>(ma->Parent()));
  for (int k = 1; k <= 3; ++k) {
    const std::string pb = mb->GetPoint(k), pa = ma->GetPoint(k);
    j->SetAttachmentPoint(1, k, pb.empty() ? std::string("0") : pb);
    j->SetAttachmentPoint(2, k, pa.empty() ? std::string("0") : pa);
  }
  // The rod's data keeps attachment points of its own, which have to agree with the joint's. The
  // held length is written as a constant time function in metres.
  if (auto* rod = dynamic_cast<model::TRodJoint*>(j->JointData())) {
    for (int k = 1; k <= 3; ++k) {
      rod->SetAttachmentPoint(1, k, j->GetAttachmentPoint(1, k));
      rod->SetAttachmentPoint(2, k, j->GetAttachmentPoint(2, k));
    }
    rod->TimeFunction->sExpression = ExactNumber(length * GUnit.LengthFactor);
  }
  // Compares the present distance with the held one, within 1e-9 m up to a distance of 1 m and
  // relative to the distance beyond that. A difference is reported but does not refuse the
  // constraint.
  const double now = std::sqrt((GlobalPoint(ma) - GlobalPoint(mb)) * (GlobalPoint(ma) - GlobalPoint(mb)));
  if (std::fabs(now - length * GUnit.LengthFactor) > 1e-9 * std::max(1.0, now))
    Message(Where() + "the markers stand " + ModelNumber(now) + " m apart, not " +
            ModelNumber(length * GUnit.LengthFactor) + " m; the run starts from the held distance");
}

// Recognises three forms of a distance held at a length, ignoring case, spaces and tabs. "DM(12,
// 7) - 0.5" becomes "dm(12,7)-0.5", which leaves nothing before the call and "-0.5" after it, so
// Length is 0.5. Length is set only on success, while A and B may be overwritten even when the
// result is false. Its sign is not checked here; ReadGConStatement refuses zero and negative
// lengths.
bool DistanceConstraint(const std::string& Function, int& A, int& B, double& Length) {
  std::string f;
  for (char c : Function)
    if (c != ' ' && c != '\t') f += char(std::tolower(static_cast<unsigned char>(c)));
  // The call and the number around it.
  const size_t at = f.find("dm(");
  if (at == std::string::npos) return false;
  const size_t close = f.find(')', at);
  if (close == std::string::npos) return false;
  const std::string args = f.substr(at + 3, close - at - 3);
  const size_t comma = args.find(',');
  if (comma == std::string::npos || !TryAdamsInteger(args.substr(0, comma), A) ||
      !TryAdamsInteger(args.substr(comma + 1), B))
    return false;
  std::string before = f.substr(0, at), after = f.substr(close + 1);
  auto number = [](std::string T, double& V) {
    // One enclosing pair of parentheses is allowed, as in DM(a,b)-(0.5). The rest must be a single
    // number, so a further term or a name makes the match fail.
    if (!T.empty() && T.front() == '(' && T.back() == ')') T = T.substr(1, T.size() - 2);
    return !T.empty() && TryTextToFloat(T, V);
  };
  double v = 0;
  // DM(a,b) - L
  if (before.empty() && !after.empty() && after[0] == '-' && number(after.substr(1), v)) {
    Length = v;
    return true;
  }
  // L - DM(a,b)
  if (after.empty() && before.size() > 1 && before.back() == '-' && number(before.substr(0, before.size() - 1), v)) {
    Length = v;
    return true;
  }
  // -DM(a,b) + L
  if (before == "-" && !after.empty() && after[0] == '+' && number(after.substr(1), v)) {
    Length = v;
    return true;
  }
  return false;
}

void TAdamsModelConversion::ReadJPrimStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "jprim/", id);
  RefuseUnknownArguments(rest, {"atpoint", "inline", "inplane", "parallel_axes", "perpendicular", "orientation", "i",
                                "j"});
  // The joint is added before the arguments are read, so it remains in the model even when a
  // marker or the primitive is refused.
  TJoint* j = ZQObject->AddJoint(ElementName.empty() ? ZQObject->GetStdName(numerics::etJoint, "Joint", -1)
                                                     : ElementName);
  ZQObject->OnBodyListChanged();
  j->ZQTag = id;
  j->SetElementType(model::jtMate);
  // Entity codes of the sides (1 point-like, 2 axis-like, 3 plane).
  int side1 = 0, side2 = 0;
  TZQ3dOrientedPoint *mi = nullptr, *mj = nullptr;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view&) {
    if (Key.empty()) {
      struct TPrimitive {
        const char* Name;
        int Side1, Side2, Mate;
      };
      static const TPrimitive kPrimitives[] = {{"atpoint", 1, 1, 0},       {"inline", 1, 2, 0},
                                               {"inplane", 1, 3, 0},       {"parallel_axes", 2, 2, 3},
                                               {"perpendicular", 2, 2, 2}};
      for (const TPrimitive& p : kPrimitives)
        if (Value == p.Name) {
          j->SetElementType(model::jtMate);
          if (auto* mate = dynamic_cast<model::TMateJoint*>(j->JointData())) {
            mate->SetManifoldType(1, p.Side1);
            mate->SetManifoldType(2, p.Side2);
            mate->SetMateType(p.Mate);
          }
          // Remembered because the drops below can replace the kinds just set; zero means that no
          // mate primitive was named.
          side1 = p.Side1;
          side2 = p.Side2;
        }
      if (Value == "orientation") {
        // Six freedoms with the rotations locked: the translations stay free.
        j->SetElementType(2);
        if (auto* g = j->GeneralizedData())
          for (int k = 3; k <= 5; ++k) g->SetEnabledDOF(k, false);
      }
    } else if (Key == "i" || Key == "j") {
      TZQ3dOrientedPoint* m = Marker(AdamsInteger(Value));
      if (!m) {
        Refuse("the " + UpperCase(Key) + " marker " + Value + " does not exist");
        return;
      }
      (Key == "i" ? mi : mj) = m;
      if (Key == "i") j->SetBody1(static_cast<TBody*>(m->Parent()));
      else j->SetBody2(static_cast<TBody*>(m->Parent()));
    }
  });
  // A primitive holds between two parts: a side without its marker is
  // attached to nothing.
  if (("," + rest).find(",i=") == std::string::npos) Refuse("no I marker; the primitive holds on one side only");
  if (("," + rest).find(",j=") == std::string::npos) Refuse("no J marker; the primitive holds on one side only");
  if (!side1 && j->ElementType() == model::jtMate) Refuse("no primitive (ATPOINT, INLINE ...) is given");
  // The element type decides which of these is set: the mate for the primitives in the table, the
  // six-freedom data for ORIENTATION.
  auto* six = dynamic_cast<model::T6DofJoint*>(j->JointData());
  auto* mate = dynamic_cast<model::TMateJoint*>(j->JointData());
  if (mi) {
    if (six) {
      six->Position(1)->SetPosition(mi->Value());
      six->Position(1)->SetOrientation(mi->Orientation);
    } else {
      j->DragEvent(mi->Value(), mi, mi, std::string());
    }
  } else {
    j->EventsCount = 1;  // the J marker attaches side 2
  }
  if (mj) {
    if (six) {
      six->Position(2)->SetPosition(mj->Value());
      six->Position(2)->SetOrientation(mj->Orientation);
    } else {
      j->DragEvent(mj->Value(), mj, mj, std::string());
    }
  }
  // The drops may have changed the sides' kinds: the primitive's stand.
  if (mate) {
    if (side1 && mi) mate->SetManifoldType(1, side1);
    if (side2 && mj) mate->SetManifoldType(2, side2);
  }
  if (!ElementName.empty()) j->SetName(ElementName);
}

// ---------------------------------------------------------------- driver

void TAdamsModelConversion::CompleteModel() {
  // A CM marker that no MARKER statement of its part gave.
  for (const auto& [body, cm] : fPendingCM) {
    // Refuse reports the current statement, so the PART statement that named the marker is made
    // current again.
    StatementLine = cm.Line;
    StatementText = cm.Text;
    Refuse("the CM marker " + std::to_string(cm.Marker) + " is not a marker of the part; its centre of mass and "
           "inertia are not placed");
  }
  // The placements as the passes left them.
  fStoredOrientations.clear();
  // Taken before CalcSystemPosition below can turn the parts. The entries go by index in BodyList,
  // so the list must not change until the twist loop has finished.
  for (int i = 0; i < ZQObject->BodyList.Count(); ++i) fStoredOrientations.push_back(ZQObject->BodyList[i]->Orientation);
  for (int i = 0; i < ZQObject->JointList.Count(); ++i) ZQObject->JointList[i]->UserWeight = 0;
  ZQObject->SetModified(true);
  // Size, increment and grid from the extent of the pictures.
  const double size = ZQObject->GetGabaritSize() * 0.5;
  // The size is half the pictures' extent: a size of 2 gives an increment of 0.1 and a grid step
  // of 2.
  ZQObject->SetObjectSize(size);
  ZQObject->LinearIncrement = size / 20;
  ZQObject->SetGridStep(GridStepOf(size));
  ZQObject->OnBodyListChanged();
  ZQObject->CalcSystemPosition(false, nullptr);
  // The twist about the axis of a one-axis joint that the dataset's markers
  // give and the joint's own alignment does not.
  for (int i = 0; i < ZQObject->JointList.Count(); ++i) {
    TJoint* j = ZQObject->JointList[i];
    const int kind = j->ElementType();
    if (kind != 0 && kind != 1) continue;
    int i1 = -1, i2 = -1;
    for (int b = 0; b < ZQObject->BodyList.Count(); ++b) {
      if (ZQObject->BodyList[b] == j->Body1()) i1 = b;
      if (ZQObject->BodyList[b] == j->Body2()) i2 = b;
    }
    // A joint with a side that is not in the body list has no stored orientation to compare with
    // and is passed over.
    if (i1 < 0 || i2 < 0) continue;
    // R is the relative orientation the dataset gave, A12 the one the joint produces now. What is
    // left between them is the twist about the joint's first axis: with R a quarter turn about
    // that axis and A12 the identity, ConstA becomes 90.
    const TMatrix3 R = fStoredOrientations[size_t(i1)].T_mul(fStoredOrientations[size_t(i2)]);
    const TMatrix3 A12 = j->A12();
    if (R.is_equal(A12)) continue;
    auto* data = dynamic_cast<model::T1dofJoint*>(j->JointData());
    if (!data) continue;
    // The same twist for both kinds: the chain turns by ConstA about e1
    // whatever the coordinate is (a negated twist would start a sliding
    // part turned the wrong way).
    data->ConstA = TwistAngleDegrees(R * A12.T(), data->JointVectors[0]);
    data->JointModification();
  }
  // The new twists take effect only through another calculation of the positions.
  ZQObject->CalcSystemPosition(false, nullptr);
  // Variables go first, because a force or motion that uses a variable dropped here can no longer
  // be evaluated and must be refused in its turn.
  ReportRefusedVariables();
  ReportRefusedForcesAndMotions();
}

void TAdamsModelConversion::RememberStatement(const void* Element) {
  // The key is the element's address, so an entry has to be erased when its element is deleted, as
  // ReportRefusedVariables does.
  fStatements[Element] = {StatementLine, StatementText};
}

void TAdamsModelConversion::AtStatementOf(const void* Element) {
  auto it = fStatements.find(Element);
  // An element that was not remembered leaves the current statement as it is.
  if (it == fStatements.end()) return;
  StatementLine = it->second.first;
  StatementText = it->second.second;
}

void TAdamsModelConversion::ReportRefusedVariables() {
  // A variable whose function the model cannot evaluate (a function the
  // program lacks, or a variable left out before) is left out with a
  // warning that names it; it moves nothing, and the model runs without it.
  for (bool dropped = true; dropped;) {
    // Each round removes at most one variable and then starts again, since a variable that passed
    // may have used the one removed. If A uses B and B cannot be evaluated, B goes in the first
    // round and A in the next. The loop ends with the first round that removes nothing.
    dropped = false;
    ZQObject->VarList.ResetKinds();
    for (int i = 0; i < ZQObject->VarList.Count(); ++i) {
      model::TZQVariable* v = ZQObject->VarList[i];
      TStringList lines;
      const std::string statement =
          v->ZQTag < 0 ? "DIFF/" + std::to_string(-v->ZQTag) : "VARIABLE/" + std::to_string(v->ZQTag);
      v->Verify(lines, statement + " '" + v->Name() + "'", v);
      if (lines.Count() == 0) continue;
      AtStatementOf(v);
      std::string why;
      // On success the new force variable is the last entry of fForceVariables, which the message
      // describes; Component counts from 0 for x. The variable leaves the model's list in either
      // case.
      if (ConvertToForceVariable(v->Name(), v->GetExpression(), why))
        Message(Where() + "the variable '" + v->Name() + "' becomes the force variable '" + v->Name() + "' (" +
                "xyz"[fForceVariables.back().Component] + " of the " +
                (fForceVariables.back().Torque ? "torque" : "force") + " of '" + fForceVariables.back().Element +
                "' on its " + (fForceVariables.back().ActsOnBody == 2 ? "I" : "J") +
                " marker's part) of the model folder's variable list");
      else
        Message(Where() + "the variable '" + v->Name() + "' is left out: the model cannot evaluate its function " +
                v->GetExpression() + (why.empty() ? std::string() : " (" + why + ")"));
      // The variable is taken out of the list and its statement forgotten before it is deleted, so
      // that neither keeps a dangling pointer.
      ZQObject->VarList.List().Extract(v);
      fStatements.erase(v);
      delete v;
      dropped = true;
      break;
    }
  }
  ZQObject->VarList.ResetKinds();
}

void TAdamsModelConversion::ReportRefusedForcesAndMotions() {
  // A force law or motion function the model cannot evaluate: the element
  // stays as translated (so that the model shows it) and the statement is
  // refused.
  auto check = [&](model::TBFrc* F) {
    // Only elements with a dataset number and an expression law are checked; linear laws have no
    // function to evaluate.
    if (F->ZQTag == 0 || !F->BipolarForce || F->BipolarForce->ForceType() != model::sftExpression) return;
    auto* law = dynamic_cast<model::TBFrcExpression*>(F->BFrcData());
    if (!law) return;
    TStringList lines;
    law->Verify(lines, "SFORCE/" + std::to_string(F->ZQTag) + " '" + F->Name() + "'", F);
    if (lines.Count() == 0) return;
    AtStatementOf(F);
    Refuse("the model cannot evaluate the force's function " + law->Expression);
  };
  for (int i = 0; i < ZQObject->BFrcList.Count(); ++i) check(ZQObject->BFrcList[i]);
  for (int i = 0; i < ZQObject->STrqList.Count(); ++i) check(ZQObject->STrqList[i]);
  for (const TConvertedMotion& m : fMotions) {
    int pos = 0;
    if (expr::VerifyExpression(m.Function, base::etTimeFunction, ZQObject.get(), pos, false)) continue;
    // A motion carries its own statement line and text, so they are restored from it rather than
    // through AtStatementOf.
    StatementLine = m.Line;
    StatementText = m.Text;
    Refuse("the model cannot evaluate the motion's function " + m.Function);
  }
}

void TAdamsModelConversion::Convert(const std::string& DatasetPath, const std::string& CommandPath) {
  TAdamsFunctionGuard guard;
  Start();
  NewModel();
  DatasetName = DatasetPath;
  {
    std::ifstream in(DatasetPath, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    // Read errors and text that is no dataset end the conversion here, with the model still as
    // empty as NewModel left it.
    if (!in || in.bad()) throw EAdamsConversionError(DatasetPath + ": the dataset cannot be read");
    // What is no dataset text is refused before a statement is read.
    CheckDatasetText(bytes.str(), DatasetPath);
    SetLines(bytes.str());
  }
  CMDFile.clear();
  CommandFileName = CommandPath;
  // An empty path means that there is no command file; one that is named but unreadable is an
  // error.
  if (!CommandPath.empty() && !LoadCommandFile(CommandPath))
    throw EAdamsConversionError(CommandPath + ": the command file cannot be read");
  try {
    // The order is needed: variables and forces refer to parts and markers by number, and
    // CompleteModel sizes the model from its pictures, so the pictures have to be moved in before
    // it.
    ReadAdmElements();
    // A dataset ends with END: without it the file is cut short (or no
    // dataset), and what it lacks cannot be told.
    if (!EndRead)
      throw EAdamsConversionError(DatasetPath + ":" + std::to_string(ADMFile.size()) +
                                  ": the dataset ends without its END statement; it is cut short or no dataset");
    ReadAdmVariables();
    ReadAdmForcesAndMotions();
    ReadCommandFile();
    MovePicturesToModel();
    CompleteModel();
  } catch (...) {
    // A failure in any pass discards the half-built model and passes the exception on, so the
    // caller is left with an empty model.
    NewModel();
    throw;
  }
}

void TAdamsModelConversion::LogSummary() const {
  // Meant to follow Convert: it lists the skipped lines, then the number of refusals, each of
  // which was already reported where it arose.
  for (const std::string& line : SkippedLines()) Message(line);
  if (!Refused.empty())
    Message(DatasetName + ": " + std::to_string(Refused.size()) +
            (Refused.size() == 1 ? " statement or argument that changes the motion was"
                                 : " statements or arguments that change the motion were") +
            " not converted (named above); the model lacks what they do");
}

bool TAdamsModelConversion::WriteModelFolder(const std::string& Folder, std::string* Error) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& Text) {
    if (Error) *Error = Text;
    return false;
  };
  std::error_code ec;
  fs::path dir = fs::absolute(fs::path(Folder), ec);
  if (ec) return fail(Folder + ": " + ec.message());
  // A path that ends in a separator has an empty last component; "out/model/" becomes "out/model",
  // so that the folder's name can serve as the model's name.
  if (dir.filename().empty()) dir = dir.parent_path();
  const fs::path parent = dir.parent_path();
  // An existing folder is replaced only when it is a model folder or empty:
  // anything else there is not the conversion's to remove.
  const bool exists = fs::exists(dir, ec);
  if (exists) {
    if (!fs::is_directory(dir, ec)) return fail(dir.string() + " exists and is no folder");
    // An existing folder may be replaced if it is empty or holds an input.dat file; this is
    // settled before anything is written.
    const bool empty = fs::is_empty(dir, ec);
    if (!empty && !fs::is_regular_file(dir / "input.dat", ec))
      return fail(dir.string() + " exists and holds no model (no input.dat); it is left as it is");
  }
  fs::create_directories(parent, ec);
  if (ec) return fail(parent.string() + ": " + ec.message());
  // The model is written whole into a folder beside the old one, then takes
  // its place; the old folder goes only after that.
  fs::path work;
  for (int k = 0;; ++k) {
    work = parent / ("." + dir.filename().string() + ".converting." + std::to_string(::getpid()) + "." +
                     std::to_string(k));
    // create_directory returns false without an error when the name is taken, and the next number
    // is tried. A real error, or k passing 100, ends the search.
    if (fs::create_directory(work, ec)) break;
    if (ec || k > 100) return fail(parent.string() + ": no room for the converted model" +
                                   (ec ? " (" + ec.message() + ")" : std::string()));
  }
  auto cleanUp = [&] {
    std::error_code ignore;
    fs::remove_all(work, ignore);
  };
  // The model is saved under its final name inside the work folder, so path and name are set to
  // match before SaveToFile. The variable list is written into the same folder.
  const fs::path fresh = work / dir.filename();
  fs::create_directory(fresh, ec);
  ZQObject->SetPath(work.string());
  ZQObject->SetName(dir.filename().string());
  if (ec || !ZQObject->SaveToFile("") ||
      !WriteForceVariables((fresh / (dir.filename().string() + ".var")).string())) {
    cleanUp();
    return fail(dir.string() + ": the model cannot be written");
  }
  // The old model is moved into the work folder, so the final cleanUp removes it together with
  // that folder once the new one is in place.
  const fs::path old = work / ".old";
  if (exists) {
    fs::rename(dir, old, ec);
    if (ec) {
      cleanUp();
      return fail(dir.string() + ": the old model cannot be moved aside (" + ec.message() + ")");
    }
  }
  fs::rename(fresh, dir, ec);
  if (ec) {
    std::error_code ignore;
    // The old model has to be moved back before cleanUp, which removes the work folder and what it
    // still holds.
    if (exists) fs::rename(old, dir, ignore);
    cleanUp();
    return fail(dir.string() + ": the converted model cannot take its place (" + ec.message() + ")");
  }
  cleanUp();
  // From here on the model's path is the parent of its final folder and no longer the work folder
  // that was removed.
  ZQObject->SetPath(parent.string());
  return true;
}

}  // namespace zq::modules::adams
