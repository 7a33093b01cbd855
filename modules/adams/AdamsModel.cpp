#include "modules/adams/AdamsModel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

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
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsText.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"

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

TMatrix3 Euler313Degrees(const std::vector<double>& A) {
  TMatrix3 m(1.0);
  m.is_rot3(0, A[0] * kPi / 180, A[1] * kPi / 180, A[2] * kPi / 180);
  return m;
}

}  // namespace

std::array<double, 6> TurnInertia(const std::array<double, 6>& I, const TMatrix3& R) {
  TMatrix3 t{I[0], I[3], I[4], I[3], I[1], I[5], I[4], I[5], I[2]};
  const TMatrix3 r = R * t * R.T();
  return {r[1][1], r[2][2], r[3][3], r[1][2], r[1][3], r[2][3]};
}

double GridStepOf(double Size) { return StrToFloat(FloatToStrF(Size, ffGeneral, 1, 0)); }

double TwistAngleDegrees(const TMatrix3& R, const TVector3& Axis) {
  // For a rotation about a: trace = 1 + 2 cos(phi), (R - R^T) holds 2 sin(phi) a.
  const double c = (R[1][1] + R[2][2] + R[3][3] - 1) / 2;
  const TVector3 s(R[3][2] - R[2][3], R[1][3] - R[3][1], R[2][1] - R[1][2]);
  const double sn = (s[1] * Axis[1] + s[2] * Axis[2] + s[3] * Axis[3]) / 2;
  return std::atan2(sn, c) * 180 / kPi;
}

TAdamsModelConversion::TAdamsModelConversion() {
  InstallHandlers();
  NewModel();
}

TAdamsModelConversion::~TAdamsModelConversion() = default;

void TAdamsModelConversion::InstallHandlers() {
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
      // Flexible bodies are not converted.
      {"flex_body/", nullptr},
  };
  ForceHandlers = {
      {"sforce/", bind(&TAdamsModelConversion::ReadSForceStatement)},
      {"motion/", bind(&TAdamsModelConversion::ReadMotionStatement)},
  };
  VariableHandlers = {
      {"diff/", [](TAdamsConversion& C, const std::string& S) {
         static_cast<TAdamsModelConversion&>(C).ReadVariableStatement(S, true);
       }},
      {"variable/", [](TAdamsConversion& C, const std::string& S) {
         static_cast<TAdamsModelConversion&>(C).ReadVariableStatement(S, false);
       }},
  };
  AfterVariables = [](TAdamsConversion& C) { static_cast<TAdamsModelConversion&>(C).TranslateVariables(); };
  Lookups.VariableName = [this](int Tag) -> std::string {
    for (int i = 0; i < ZQObject->VarList.Count(); ++i)
      if (ZQObject->VarList[i]->ZQTag == Tag) return ZQObject->VarList[i]->Name();
    return std::string();
  };
  Lookups.MarkerName = [this](int Id) -> std::string {
    TZQ3dOrientedPoint* m = Marker(Id);
    if (!m || !m->Parent()) return std::string();
    return "\"" + m->Parent()->Name() + "." + m->Name() + "\"";
  };
}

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
  fInertia.clear();
  fStoredOrientations.clear();
  MatrixIndexArray.clear();
  MatrixArray.clear();
}

TBody* TAdamsModelConversion::CurrentBody() const {
  return ZQObject && ZQObject->BodyList.Count() > 0 ? ZQObject->BodyList[ZQObject->BodyList.Count() - 1] : nullptr;
}

TJoint* TAdamsModelConversion::CurrentJoint() const {
  return ZQObject && ZQObject->JointList.Count() > 0 ? ZQObject->JointList[ZQObject->JointList.Count() - 1] : nullptr;
}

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
  int id = 0;
  const std::string rest = ReadId(Statement, "part/", id);
  const std::string name = ElementName.empty() ? ZQObject->GetStdName(numerics::etBody, "Body", -1) : ElementName;
  TBody* body = ZQObject->AddBody(name);
  body->CreateBodyJoint();
  body->ZQTag = id;
  fParts.emplace(id, body);
  TVector3 position(0.0);
  TMatrix3 orientation(1.0);
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string& Rest) {
    if (Key.empty() && Value == "ground") {
      Ground = body;
      TJoint* j = ZQObject->AddJoint("jGround");
      j->SetBody1(model::Base0Body);
      j->SetBody2(body);
      j->SetElementType(3);
      if (auto* g = j->GeneralizedData()) g->ETList.Add(g->NewET(model::etTC));
    } else if (Key == "qg") {
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, false);
      if (v.size() == 3) position = TVector3(v[0], v[1], v[2]) * GUnit.LengthFactor;
      body->SetPosition(position);
      body->Position = position;
    } else if (Key == "reuler") {
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, true);
      if (v.size() == 3) orientation = Euler313Degrees(v);
      body->SetOrientation(orientation);
      body->Orientation = orientation;
    } else if (Key == "mass") {
      body->SetMassBody(ModelNumber(StrToFloat(Value) * GUnit.MassFactor));
    } else if (Key == "cm") {
      fCMMarker = AdamsInteger(Value);
      fCMPart = body;
    } else if (Key == "ip") {
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, false);
      if (v.size() < 3 || v.size() > 6) return;
      const double f = InertiaFactor(GUnit);
      TPendingInertia& p = fInertia[body];
      p.Set = true;
      p.I = {v[0] * f, v[1] * f, v[2] * f, 0, 0, 0};
      if (v.size() == 6) p.I = {v[0] * f, v[1] * f, v[2] * f, v[3] * f, v[4] * f, v[5] * f};
      WriteInertia(body, p, TMatrix3(1.0));
    }
  });
}

void TAdamsModelConversion::WriteInertia(TBody* Body, const TPendingInertia& P, const TMatrix3& R) {
  const std::array<double, 6> I = TurnInertia(P.I, R);
  // What the turn leaves of rounding (1e-17 of a moment 1) is no product.
  const double scale = std::max({std::fabs(I[0]), std::fabs(I[1]), std::fabs(I[2])});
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
  int id = 0;
  const std::string rest = ReadId(Statement, "marker/", id);
  TZQ3dOrientedPoint* marker = nullptr;
  TBody* body = nullptr;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string& Rest) {
    if (Key == "part") {
      // The part the marker names; the part read last when none has its id.
      int part = 0;
      body = TryAdamsInteger(Value, part) ? PartById(part) : nullptr;
      if (!body) body = CurrentBody();
      if (!body) return;
      marker = new TZQ3dOrientedPoint(ZQObject.get());
      body->OrientedPoints.Add(marker);
      marker->SetName(ElementName.empty() ? "marker_" + std::to_string(id) : ElementName);
      marker->SetParent(body);
      marker->ZQTag = id;
      fMarkers.emplace(id, marker);
    } else if (Key == "qp") {
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, false);
      if (marker && v.size() == 3)
        for (int i = 1; i <= 3; ++i) marker->SetPoint(i, ExactNumber(v[size_t(i - 1)] * GUnit.LengthFactor));
    } else if (Key == "reuler") {
      std::vector<double> v;
      Rest = ReadNumberList(Rest, v, Value, true);
      if (marker && v.size() == 3) {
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
    fCMPart->SetCXBody(marker->GetPoint(1));
    fCMPart->SetCYBody(marker->GetPoint(2));
    fCMPart->SetCZBody(marker->GetPoint(3));
    // IP is given about the CM marker's axes.
    auto it = fInertia.find(fCMPart);
    if (it != fInertia.end() && it->second.Set) WriteInertia(fCMPart, it->second, marker->Orientation);
  }
}

// ---------------------------------------------------------------- ACCGRAV

void TAdamsModelConversion::ReadAccGravStatement(const std::string& Statement) {
  std::string rest = Statement.substr(8);
  TVector3 g(0.0);
  const double f = AccelerationFactor(GUnit);
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string&) {
    if (Key == "igrav") g[1] = StrToFloat(Value) * f;
    else if (Key == "jgrav") g[2] = StrToFloat(Value) * f;
    else if (Key == "kgrav") g[3] = StrToFloat(Value) * f;
  });
  // The model's gravity is given in units of 9.81 m/s^2.
  g = g * 0.1019367991845056;
  for (int i = 1; i <= 3; ++i) ZQObject->Gravitation[size_t(i - 1)] = ModelNumber(g[i]);
  numerics::TMouseRotationStyle style = numerics::mrsSphere;
  if (std::fabs(g[1]) > 0.95) style = numerics::mrsX;
  else if (std::fabs(g[2]) > 0.95) style = numerics::mrsY;
  else if (std::fabs(g[3]) > 0.95) style = numerics::mrsZ;
  ZQObject->SetMouseRotationStyle(style);
}

// ---------------------------------------------------------------- JOINT

void TAdamsModelConversion::ReadJointStatement(const std::string& Statement) {
  if (!ComputedPosition) {
    ZQObject->OnBodyListChanged();
    ZQObject->CalcSystemPosition(false, nullptr);
    ComputedPosition = true;
  }
  int id = 0;
  const std::string rest = ReadId(Statement, "joint/", id);
  // The joint type: the first bare value.
  std::string type;
  {
    std::string r = rest;
    while (!r.empty() && type.empty()) {
      std::string k, v;
      r = NextParameter(r, k, v, true);
      if (k.empty()) type = v;
    }
  }
  static const char* const kTypes[] = {"revolute", "translational", "cylindrical", "hooke",
                                       "universal", "spherical",     "fixed",       "convel"};
  bool known = false;
  for (const char* t : kTypes) known = known || type == t;
  if (!known) {
    Message(Where() + "the joint type '" + type + "' is not converted; no joint is made");
    return;
  }
  TJoint* j = ZQObject->AddJoint(ZQObject->GetStdName(numerics::etJoint, "Joint", -1));
  ZQObject->OnBodyListChanged();
  if (!ElementName.empty()) j->Comments = ElementName;
  j->ZQTag = id;
  j->UserWeight = 100000.0;
  bool cylindrical = false, hooke = false;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string&) {
    if (Key.empty()) {
      auto addRotation = [&](const TVector3& Axis) {
        auto* g = j->GeneralizedData();
        TET* et = g->NewET(model::etRV);
        et->SetAxis(Axis);
        g->ETList.Add(et);
      };
      if (Value == "revolute") {
        j->SetElementType(0);
        j->AutoPos = true;
      } else if (Value == "translational") {
        j->SetElementType(1);
        j->AutoPos = true;
      } else if (Value == "cylindrical") {
        j->SetElementType(0);
        j->AutoPos = true;
        cylindrical = true;
      } else if (Value == "hooke") {
        j->SetElementType(0);
        j->AutoPos = true;
        hooke = true;
      } else if (Value == "universal") {
        j->SetElementType(3);
        addRotation(TVector3(1, 0, 0));
        addRotation(TVector3(0, 1, 0));
        j->AutoPos = false;
      } else if (Value == "spherical") {
        j->SetElementType(3);
        addRotation(TVector3(1, 0, 0));
        addRotation(TVector3(0, 1, 0));
        addRotation(TVector3(0, 0, 1));
        j->AutoPos = false;
      } else if (Value == "fixed") {
        j->SetElementType(3);
        j->AutoPos = true;
      } else if (Value == "convel") {
        j->SetElementType(7);
      }
    } else if (Key == "i" || Key == "j") {
      TZQ3dOrientedPoint* m = Marker(AdamsInteger(Value));
      if (!m) return;
      const bool first = Key == "i";
      if (first) fJointIPart[j] = static_cast<TBody*>(m->Parent());
      if (j->ElementType() == 7) {
        if (first) j->SetBody1(static_cast<TBody*>(m->Parent()));
        else j->SetBody2(static_cast<TBody*>(m->Parent()));
        for (int c = 1; c <= 3; ++c) j->SetAttachmentPoint(first ? 1 : 2, c, m->GetPoint(c));
        if (auto* cv = dynamic_cast<model::TConVelJoint*>(j->JointData())) {
          for (int c = 1; c <= 3; ++c) cv->SetAttachmentPoint(first ? 1 : 2, c, m->GetPoint(c));
          cv->JointVectors[first ? 0 : 1] = m->VectorEx();
        }
      } else {
        j->DragEvent(m->Value(), m, m, std::string());
      }
    }
  });
  const int kind = j->ElementType();
  if (kind >= 0 && kind <= 3) {
    if (auto* g = j->GeneralizedData()) g->JointModification();
    if (j->Body1() && j->Body2()) j->CalcRelativePosition(false, true);
  }
  if (cylindrical) {
    j->JointToGeneralized();
    if (auto* g = j->GeneralizedData()) g->RevoluteToCylindrical();
  } else if (hooke) {
    j->JointToGeneralized();
    if (auto* g = j->GeneralizedData()) {
      for (int i = 0; i < g->ETList.Count(); ++i)
        if (g->ETList[i]->ETType() == model::etRV) {
          g->ETList[i]->SetAxis(TVector3(1, 0, 0));
          TET* et = g->NewET(model::etRV);
          et->SetAxis(TVector3(0, 1, 0));
          g->ETList.Insert(i + 1, et);
          break;
        }
    }
  }
}

void TAdamsModelConversion::ReadJPrimStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "jprim/", id);
  TJoint* j = ZQObject->AddJoint(ElementName.empty() ? ZQObject->GetStdName(numerics::etJoint, "Joint", -1)
                                                     : ElementName);
  ZQObject->OnBodyListChanged();
  j->ZQTag = id;
  j->SetElementType(model::jtMate);
  // Entity codes of the sides (1 point-like, 2 axis-like, 3 plane).
  int side1 = 0, side2 = 0;
  TZQ3dOrientedPoint *mi = nullptr, *mj = nullptr;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string&) {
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
      if (!m) return;
      (Key == "i" ? mi : mj) = m;
      if (Key == "i") j->SetBody1(static_cast<TBody*>(m->Parent()));
      else j->SetBody2(static_cast<TBody*>(m->Parent()));
    }
  });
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
  // The placements as the passes left them.
  fStoredOrientations.clear();
  for (int i = 0; i < ZQObject->BodyList.Count(); ++i) fStoredOrientations.push_back(ZQObject->BodyList[i]->Orientation);
  for (int i = 0; i < ZQObject->JointList.Count(); ++i) ZQObject->JointList[i]->UserWeight = 0;
  ZQObject->SetModified(true);
  // Size, increment and grid from the extent of the pictures.
  const double size = ZQObject->GetGabaritSize() * 0.5;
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
    if (i1 < 0 || i2 < 0) continue;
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
  ZQObject->CalcSystemPosition(false, nullptr);
  ReportRefusedVariables();
  ReportRefusedForcesAndMotions();
}

void TAdamsModelConversion::ReportRefusedVariables() {
  // A translated function the model's expression check refuses (a function
  // the program lacks) stays as it is; the log names it with its statement.
  ZQObject->VarList.ResetKinds();
  for (int i = 0; i < ZQObject->VarList.Count(); ++i) {
    model::TZQVariable* v = ZQObject->VarList[i];
    TStringList lines;
    const std::string statement = v->ZQTag < 0 ? "DIFF/" + std::to_string(-v->ZQTag)
                                               : "VARIABLE/" + std::to_string(v->ZQTag);
    v->Verify(lines, statement + " '" + v->Name() + "'", v);
    for (int k = 0; k < lines.Count(); ++k)
      Message((DatasetName.empty() ? std::string("dataset") : DatasetName) + ": " + lines.Strings(k) + " (" +
              v->GetExpression() + ")");
  }
}

void TAdamsModelConversion::ReportRefusedForcesAndMotions() {
  // As for the variables: the law stays as translated, the log names it
  // with its statement and element.
  const std::string file = DatasetName.empty() ? std::string("dataset") : DatasetName;
  auto check = [&](model::TBFrc* F) {
    if (F->ZQTag == 0 || !F->BipolarForce || F->BipolarForce->ForceType() != model::sftExpression) return;
    auto* law = dynamic_cast<model::TBFrcExpression*>(F->BFrcData());
    if (!law) return;
    TStringList lines;
    law->Verify(lines, "SFORCE/" + std::to_string(F->ZQTag) + " '" + F->Name() + "'", F);
    for (int k = 0; k < lines.Count(); ++k) Message(file + ": " + lines.Strings(k) + " (" + law->Expression + ")");
  };
  for (int i = 0; i < ZQObject->BFrcList.Count(); ++i) check(ZQObject->BFrcList[i]);
  for (int i = 0; i < ZQObject->STrqList.Count(); ++i) check(ZQObject->STrqList[i]);
  for (const TConvertedMotion& m : fMotions) {
    int pos = 0;
    if (expr::VerifyExpression(m.Function, base::etTimeFunction, ZQObject.get(), pos, false)) continue;
    Message(file + ": " + base::LocalisedLabel(272) + ": MOTION/" + std::to_string(m.Id) + " '" + m.Joint->Name() +
            "' - " + base::LocalisedStrings(189) + " (" + m.Function + ")");
  }
}

void TAdamsModelConversion::Convert(const std::string& DatasetPath, const std::string& CommandPath) {
  TAdamsFunctionGuard guard;
  Start();
  NewModel();
  DatasetName = DatasetPath;
  if (!LoadDataset(DatasetPath)) throw EAdamsConversionError(DatasetPath + ": the dataset cannot be read");
  CMDFile.clear();
  CommandFileName = CommandPath;
  if (!CommandPath.empty() && !LoadCommandFile(CommandPath))
    throw EAdamsConversionError(CommandPath + ": the command file cannot be read");
  try {
    ReadDataset();
    ReadCommandFile();
    MovePicturesToModel();
    CompleteModel();
  } catch (...) {
    NewModel();
    throw;
  }
}

bool TAdamsModelConversion::WriteModelFolder(const std::string& Folder) {
  namespace fs = std::filesystem;
  fs::path dir = fs::absolute(fs::path(Folder));
  if (dir.filename().empty()) dir = dir.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;
  ZQObject->SetPath(dir.parent_path().string());
  ZQObject->SetName(dir.filename().string());
  return ZQObject->SaveToFile("");
}

}  // namespace zq::modules::adams
