// The force elements of a dataset: SPRINGDAMPER as a linear bipolar force
// (translational) or a linear bushing about z (rotational), BUSHING and
// FIELD as bushings, SFORCE as a bipolar force or a scalar torque whose law
// is the statement's function.

#include <cmath>
#include <vector>

#include "model/bodies/Body.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsModel.h"
#include "modules/adams/AdamsText.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::adams {

using model::TBody;
using model::TZQ3dOrientedPoint;

namespace {

constexpr double kPi = 3.141592653589793;

bool EndsWith(const std::string& S, const std::string& Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// An angle value: a number with the degree suffix ("10d") is in degrees
// whatever the dataset's units and becomes radians; anything else is the
// scaled value text with the dataset's angle factor.
std::string AngleValueText(const std::string& Value, double AngleFactor) {
  if (Value.size() > 1 && Value.back() == 'd') {
    double x = 0;
    if (TryTextToFloat(Value.substr(0, Value.size() - 1), x)) return AdamsNumberText(x * kPi / 180);
  }
  return ScaledValueText(Value, AngleFactor);
}

// The general format with 6 significant digits.
std::string Number6(double V) { return FloatToStrGeneral(V, 6); }
// The parameters of a field keep every digit a double has to give.
std::string FieldNumber(double V) { return FloatToStrGeneral(V, 15); }

// The expression of a FUNCTION argument: the value, and when the statement
// has arguments left, "," and all of them (the commas cut the expression).
std::string WholeFunction(const std::string& Value, std::string_view& Rest) {
  std::string e = Value;
  if (!Rest.empty()) {
    if (Rest[0] != ',') e += ',';
    e += Rest;
    Rest = {};
  }
  return e;
}

}  // namespace

// ---------------------------------------------------------------- SPRINGDAMPER

void TAdamsModelConversion::ReadSpringDamperStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "springdamper/", id);
  RefuseUnknownArguments(rest, {"translational", "rotational", "i", "j", "c", "k", "force", "length", "kt", "ct",
                                "torque", "angle"});
  model::TBFrc* force = nullptr;
  model::TSTrq* torque = nullptr;
  TZQ3dOrientedPoint *mi = nullptr, *mj = nullptr;
  auto name = [&](numerics::TElementType Type, const char* Base) {
    return ZQObject->GetStdName(Type, ElementName.empty() ? std::string(Base) : ElementName, -1);
  };
  auto linear = [&]() -> model::TBFrcLinear* {
    if (!force) {
      force = new model::TBFrc(ZQObject.get());
      force->SetName(name(numerics::etBFrc, "BFrc"));
      ZQObject->BFrcList.Add(force);
      force->BipolarForce->SetForceType(model::sftLinear);
    }
    return dynamic_cast<model::TBFrcLinear*>(force->BFrcData());
  };
  // The rotational spring-damper turns by the angle of the I marker about
  // the J marker's z axis: a scalar torque with a linear law.
  auto angular = [&]() -> model::TBFrcLinear* {
    if (!torque) {
      torque = new model::TSTrq(ZQObject.get());
      torque->SetName(name(numerics::etSTrq, "STrq"));
      ZQObject->STrqList.Add(torque);
      torque->BipolarForce->SetForceType(model::sftLinear);
    }
    return dynamic_cast<model::TBFrcLinear*>(torque->BFrcData());
  };
  const TUnit& u = GUnit;
  int iId = 0, jId = 0;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view&) {
    if (Key.empty()) {
      if (Value == "translational") linear();
      else if (Value == "rotational") angular();
    } else if (Key == "i") {
      iId = AdamsInteger(Value);
      mi = Marker(iId);
    } else if (Key == "j") {
      jId = AdamsInteger(Value);
      mj = Marker(jId);
    } else if (Key == "c") {
      if (auto* l = linear()) l->cDiss = ScaledValueText(Value, DampingFactor(u));
    } else if (Key == "k") {
      if (auto* l = linear()) l->cStiff = ScaledValueText(Value, StiffnessFactor(u));
    } else if (Key == "force") {
      if (auto* l = linear()) l->F0 = ScaledValueText(Value, u.ForceFactor);
    } else if (Key == "length") {
      if (auto* l = linear()) l->x0 = ScaledValueText(Value, u.LengthFactor);
    } else if (Key == "kt") {
      if (auto* l = angular()) l->cStiff = ScaledValueText(Value, AngularStiffnessFactor(u));
    } else if (Key == "ct") {
      if (auto* l = angular()) l->cDiss = ScaledValueText(Value, AngularDampingFactor(u));
    } else if (Key == "torque") {
      if (auto* l = angular()) l->F0 = ScaledValueText(Value, TorqueFactor(u));
    } else if (Key == "angle") {
      if (auto* l = angular()) l->x0 = AngleValueText(Value, u.AngleFactor);
    }
  });
  if (force && torque) Refuse("TRANSLATIONAL and ROTATIONAL values in one statement; both are made");
  if (!mi) Refuse(iId ? "the I marker " + std::to_string(iId) + " does not exist" : std::string("no I marker"));
  if (!mj) Refuse(jId ? "the J marker " + std::to_string(jId) + " does not exist" : std::string("no J marker"));
  if (torque) {
    // The torque turns the I marker's side about the J marker's z axis: the
    // J marker is its first position, the I marker its second.
    auto place = [&](TZQ3dOrientedPoint* M, model::TSymbolicPosition* P, int Side) {
      P->SetOrientation(M->Orientation);
      for (int c = 1; c <= 3; ++c) P->ro1[c] = M->GetPoint(c).empty() ? std::string("0") : M->GetPoint(c);
      if (Side == 1) torque->SetBody1(static_cast<TBody*>(M->Parent()));
      else torque->SetBody2(static_cast<TBody*>(M->Parent()));
    };
    if (mj) place(mj, torque->Position[1], 1);
    if (mi) place(mi, torque->Position[2], 2);
  }
  if (force) {
    // The spring's picture: a three-dimensional spring sized by the free
    // length (a tenth of the model's size when there is none).
    auto& pictures = model::SpringPictureServices;
    if (pictures.CreateSpringPicture) {
      const int32_t index = pictures.CreateSpringPicture(ZQObject.get());
      double lf = 0;
      auto* l = dynamic_cast<model::TBFrcLinear*>(force->BFrcData());
      if (!l || !TryTextToFloat(l->x0, lf) || lf == 0) lf = ZQObject->ObjectSize() / 10;
      if (index >= 0) {
        if (pictures.SetSpringPicture) pictures.SetSpringPicture(ZQObject.get(), index, lf / 3, lf / 15, 7);
        force->SetGOIndex(index);
      }
    }
    if (mi) force->DragEvent(mi->Value(), mi, mi, std::string());
    else force->EventsCount = 1;
    if (mj) force->DragEvent(mj->Value(), mj, mj, std::string());
  }
  if (!force && !torque) Refuse("neither TRANSLATIONAL nor ROTATIONAL; no element is made");
}

// ---------------------------------------------------------------- BUSHING, FIELD

namespace {

// Places the bushing's two frames at the markers (First on side 1, Second
// on side 2) and takes their bodies.
void AttachBushing(model::TSpecialFrc* S, TZQ3dOrientedPoint* First, TZQ3dOrientedPoint* Second) {
  auto* b = dynamic_cast<model::TBushingForce*>(S->SFrcData());
  if (!b) return;
  if (First) {
    b->sPosition[1]->SetPosition(First->Value());
    b->sPosition[1]->SetOrientation(First->Orientation);
    S->SetBody1(static_cast<TBody*>(First->Parent()));
  }
  if (Second) {
    b->sPosition[2]->SetPosition(Second->Value());
    b->sPosition[2]->SetOrientation(Second->Orientation);
    S->SetBody2(static_cast<TBody*>(Second->Parent()));
  }
}

}  // namespace

void TAdamsModelConversion::ReadBushingStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "bushing/", id);
  auto* s = new model::TSpecialFrc(ZQObject.get());
  s->SetName(ElementName.empty() ? ZQObject->GetStdName(numerics::etSFrc, "SFrc", -1) : ElementName);
  ZQObject->SFrcList.Add(s);
  s->SetElementType(model::sfrcBushing);
  s->ZQTag = id;
  auto* b = dynamic_cast<model::TBushingForce*>(s->SFrcData());
  TZQ3dOrientedPoint *mi = nullptr, *mj = nullptr;
  const TUnit& u = GUnit;
  RefuseUnknownArguments(rest, {"i", "j", "force", "torque", "k", "kt", "c", "ct"});
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view& Rest) {
    if (Key == "i" || Key == "j") {
      (Key == "i" ? mi : mj) = Marker(AdamsInteger(Value));
      if (!(Key == "i" ? mi : mj)) Refuse("the " + UpperCase(Key) + " marker " + Value + " does not exist");
      return;
    }
    double factor = 0;
    std::string* texts[3] = {nullptr, nullptr, nullptr};
    auto params = [&](int First) {
      for (int k = 0; k < 3; ++k) texts[k] = &b->BushingParameters[size_t(First + k)];
    };
    if (Key == "force") {
      factor = u.ForceFactor;
      for (int k = 0; k < 3; ++k) texts[k] = &b->F0[k + 1];
    } else if (Key == "torque") {
      factor = TorqueFactor(u);
      for (int k = 0; k < 3; ++k) texts[k] = &b->M0[k + 1];
    } else if (Key == "k") {
      factor = StiffnessFactor(u);
      params(0);
    } else if (Key == "kt") {
      factor = AngularStiffnessFactor(u);
      params(3);
    } else if (Key == "c") {
      factor = DampingFactor(u);
      params(6);
    } else if (Key == "ct") {
      factor = AngularDampingFactor(u);
      params(9);
    } else {
      return;
    }
    std::vector<double> v;
    Rest = ReadNumberList(Rest, v, Value, false);
    if (v.size() != 3) Refuse(UpperCase(Key) + " holds " + std::to_string(v.size()) + " numbers, not 3");
    if (!b || v.size() != 3) return;
    for (int k = 0; k < 3; ++k) *texts[k] = Number6(v[size_t(k)] * factor);
  });
  if (rest.find(",i=") == std::string::npos && rest.rfind("i=", 0) != 0) Refuse("no I marker");
  if (rest.find(",j=") == std::string::npos && rest.rfind("j=", 0) != 0) Refuse("no J marker");
  // The dataset's bushing acts on its I marker by the travel and turn of the
  // I marker against the J marker, the model's on its second body by those
  // of its second frame against its first: J first, I second.
  AttachBushing(s, mj, mi);
}

void TAdamsModelConversion::ReadFieldStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "field/", id);
  RefuseUnknownArguments(rest, {"i", "j", "k", "c", "cratio", "length", "force"});
  auto* s = new model::TSpecialFrc(ZQObject.get());
  std::string name = ElementName;
  if (EndsWith(name, "_field")) name.resize(name.size() - 6);
  s->SetName(name.empty() ? ZQObject->GetStdName(numerics::etSFrc, "SFrc", -1) : name);
  ZQObject->SFrcList.Add(s);
  s->SetElementType(model::sfrcBushing);
  s->ZQTag = id;
  auto* b = dynamic_cast<model::TBushingForce*>(s->SFrcData());
  if (b) b->SetBushingType(model::btLinear);
  TZQ3dOrientedPoint *mi = nullptr, *mj = nullptr;
  // The 6 x 6 stiffness and damping (row by row), the free lengths and
  // angles and the preloads, in the dataset's units.
  std::vector<double> k, c, length, preload;
  double cratio = -1;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view& Rest) {
    if (Key == "i" || Key == "j") {
      (Key == "i" ? mi : mj) = Marker(AdamsInteger(Value));
      if (!(Key == "i" ? mi : mj)) Refuse("the " + UpperCase(Key) + " marker " + Value + " does not exist");
    } else if (Key == "k") {
      Rest = ReadNumberList(Rest, k, Value, false);
    } else if (Key == "c") {
      Rest = ReadNumberList(Rest, c, Value, false);
    } else if (Key == "cratio") {
      cratio = StrToFloat(Value);
    } else if (Key == "length") {
      Rest = ReadNumberList(Rest, length, Value, false);
    } else if (Key == "force") {
      Rest = ReadNumberList(Rest, preload, Value, false);
    }
  });
  if (!mi) Refuse("no I marker");
  if (!mj) Refuse("no J marker");
  if (k.empty()) Refuse("no stiffness K (a field given by a user function is not converted)");
  // The model's bushing acts along and about each axis of its frame by
  // itself: a field converts when its matrices couple no two of them.
  auto diagonal = [&](const std::vector<double>& M, const char* Name) {
    if (M.empty()) return true;
    if (M.size() != 36) {
      Refuse(std::string(Name) + " holds " + std::to_string(M.size()) + " numbers, not 36");
      return false;
    }
    for (int r = 0; r < 6; ++r)
      for (int q = 0; q < 6; ++q)
        if (r != q && M[size_t(r * 6 + q)] != 0) {
          Refuse(std::string(Name) + " couples the directions " + std::to_string(r + 1) + " and " +
                 std::to_string(q + 1) + "; the model's bushing does not");
          return false;
        }
    return true;
  };
  const bool kOk = diagonal(k, "K"), cOk = diagonal(c, "C");
  if (!length.empty() && length.size() != 6) Refuse("LENGTH holds " + std::to_string(length.size()) + " numbers, not 6");
  if (!preload.empty() && preload.size() != 6) Refuse("FORCE holds " + std::to_string(preload.size()) + " numbers, not 6");
  const TUnit& u = GUnit;
  if (b && kOk && k.size() == 36) {
    for (int r = 0; r < 6; ++r) {
      const double kr = k[size_t(r * 6 + r)];
      b->BushingParameters[size_t(r)] = FieldNumber(kr * (r < 3 ? StiffnessFactor(u) : AngularStiffnessFactor(u)));
      double cr = cratio >= 0 ? cratio * kr : (cOk && c.size() == 36 ? c[size_t(r * 6 + r)] : 0);
      b->BushingParameters[size_t(6 + r)] = FieldNumber(cr * (r < 3 ? DampingFactor(u) : AngularDampingFactor(u)));
    }
  }
  if (b && length.size() == 6)
    for (int r = 0; r < 3; ++r) {
      b->Offset[r + 1] = FieldNumber(length[size_t(r)] * u.LengthFactor);
      b->OffsetA[r + 1] = FieldNumber(length[size_t(r + 3)] * u.AngleFactor);
    }
  if (b && preload.size() == 6)
    for (int r = 0; r < 3; ++r) {
      b->F0[r + 1] = FieldNumber(preload[size_t(r)] * u.ForceFactor);
      b->M0[r + 1] = FieldNumber(preload[size_t(r + 3)] * TorqueFactor(u));
    }
  // As a BUSHING: the field acts on its I marker by the travel and turn of
  // the I marker against the J marker, J first, I second.
  AttachBushing(s, mj, mi);
}

// ---------------------------------------------------------------- SFORCE

void TAdamsModelConversion::ReadSForceStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "sforce/", id);
  std::string name = ElementName;
  if (EndsWith(name, "_force")) name.resize(name.size() - 6);
  model::TBFrc* element = nullptr;
  bool torque = false;
  TZQ3dOrientedPoint *mi = nullptr, *mj = nullptr;
  bool dropped = false;
  auto create = [&](bool Torque) {
    if (element) return;  // one element per statement
    torque = Torque;
    if (Torque) {
      auto* t = new model::TSTrq(ZQObject.get());
      t->ZQTag = id;
      t->SetName(name.empty() ? ZQObject->GetStdName(numerics::etSTrq, "STrq", -1) : name);
      ZQObject->STrqList.Add(t);
      element = t;
    } else {
      auto* f = new model::TBFrc(ZQObject.get());
      f->ZQTag = id;
      f->SetName(name.empty() ? ZQObject->GetStdName(numerics::etBFrc, "BFrc", -1) : name);
      ZQObject->BFrcList.Add(f);
      element = f;
    }
  };
  RefuseUnknownArguments(rest, {"rotational", "translational", "actiononly", "i", "j", "function"});
  std::string_view remaining = rest;
  bool functionGiven = false;
  int iId = 0, jId = 0;
  while (!remaining.empty() && !dropped) {
    std::string key, value;
    std::string_view next = NextParameter(remaining, key, value, true);
    try {
      if (key.empty() && value == "rotational") {
        create(true);
      } else if (key.empty() && value == "translational") {
        create(false);
      } else if (key.empty() && value == "actiononly") {
        // Action-only forces are not converted.
        if (element) {
          if (torque) ZQObject->STrqList.Extract(static_cast<model::TSTrq*>(element));
          else ZQObject->BFrcList.Extract(element);
          delete element;
          element = nullptr;
        }
        dropped = true;
        Refuse("an action-only force is not converted; no element is made");
      } else if (key == "i" || key == "j") {
        (key == "i" ? iId : jId) = AdamsInteger(value);
        (key == "i" ? mi : mj) = Marker(AdamsInteger(value));
      } else if (key == "function") {
        functionGiven = true;
        std::string e = WholeFunction(value, next);
        if (element && value.rfind("user(", 0) == 0) {
          Refuse("a user function is not converted");
        } else if (element) {
          TranslateExpression(e, Lookups);
          // A torque is force times length; the dataset's angle unit has no part in it.
          const double factor = torque ? TorqueFactor(GUnit) : GUnit.ForceFactor;
          element->BipolarForce->SetForceType(model::sftExpression);
          if (auto* law = dynamic_cast<model::TBFrcExpression*>(element->BFrcData()))
            law->Expression = "(" + e + ")*" + Number6(factor);
        }
      }
    } catch (const EAdamsConversionError&) {
      throw;
    } catch (const std::exception& e) {
      throw EConvertError("the argument '" + (key.empty() ? value : key + "=" + value) + "' cannot be read (" +
                          e.what() + ")");
    }
    remaining = next;
  }
  if (dropped) return;
  if (!element) {
    Refuse("neither TRANSLATIONAL nor ROTATIONAL; no element is made");
    return;
  }
  RememberStatement(element);
  if (!mi) Refuse(iId ? "the I marker " + std::to_string(iId) + " does not exist" : std::string("no I marker"));
  if (!mj) Refuse(jId ? "the J marker " + std::to_string(jId) + " does not exist" : std::string("no J marker"));
  if (!functionGiven) Refuse("the force has no FUNCTION");
  if (!element || dropped) return;
  // A marker without QP stands at its part's origin.
  auto coordinate = [](TZQ3dOrientedPoint* M, int C) {
    const std::string t = M->GetPoint(C);
    return t.empty() ? std::string("0") : t;
  };
  auto orientedPoint = [&](TZQ3dOrientedPoint* M, model::TSymbolicPosition* P) {
    P->SetOrientation(M->Orientation);
    for (int c = 1; c <= 3; ++c) P->ro1[c] = coordinate(M, c);
  };
  if (mi) {
    if (torque) orientedPoint(mi, static_cast<model::TSTrq*>(element)->Position[2]);
    else
      for (int c = 1; c <= 3; ++c) element->SetAttachmentPoint(2, c, coordinate(mi, c));
    element->SetBody2(static_cast<TBody*>(mi->Parent()));
  }
  if (mj) {
    if (torque) orientedPoint(mj, static_cast<model::TSTrq*>(element)->Position[1]);
    else
      for (int c = 1; c <= 3; ++c) element->SetAttachmentPoint(1, c, coordinate(mj, c));
    element->SetBody1(static_cast<TBody*>(mj->Parent()));
  }
}

}  // namespace zq::modules::adams
