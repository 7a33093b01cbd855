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

// The expression of a FUNCTION argument: the value, and when the statement
// has arguments left, "," and all of them (the commas cut the expression).
std::string WholeFunction(const std::string& Value, std::string& Rest) {
  std::string e = Value;
  if (!Rest.empty()) {
    e += Rest[0] == ',' ? Rest : "," + Rest;
    Rest.clear();
  }
  return e;
}

}  // namespace

// ---------------------------------------------------------------- SPRINGDAMPER

void TAdamsModelConversion::ReadSpringDamperStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "springdamper/", id);
  model::TBFrc* force = nullptr;
  model::TSpecialFrc* bushing = nullptr;
  TZQ3dOrientedPoint *mi = nullptr, *mj = nullptr;
  auto linear = [&]() -> model::TBFrcLinear* {
    if (!force) {
      force = new model::TBFrc(ZQObject.get());
      if (!ElementName.empty()) force->SetName(ElementName);
      else force->SetName(ZQObject->GetStdName(numerics::etBFrc, "BFrc", -1));
      ZQObject->BFrcList.Add(force);
      force->BipolarForce->SetForceType(model::sftLinear);
    }
    return dynamic_cast<model::TBFrcLinear*>(force->BFrcData());
  };
  auto bush = [&]() -> model::TBushingForce* {
    if (!bushing) {
      bushing = new model::TSpecialFrc(ZQObject.get());
      if (!ElementName.empty()) bushing->SetName(ElementName);
      else bushing->SetName(ZQObject->GetStdName(numerics::etSFrc, "SFrc", -1));
      ZQObject->SFrcList.Add(bushing);
      bushing->SetElementType(model::sfrcBushing);
      if (auto* b = dynamic_cast<model::TBushingForce*>(bushing->SFrcData())) b->SetBushingType(model::btLinear);
    }
    return dynamic_cast<model::TBushingForce*>(bushing->SFrcData());
  };
  const TUnit& u = GUnit;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string&) {
    if (Key.empty()) {
      if (Value == "translational") linear();
      else if (Value == "rotational") bush();
    } else if (Key == "i" || Key == "j") {
      (Key == "i" ? mi : mj) = Marker(AdamsInteger(Value));
    } else if (Key == "c") {
      if (auto* l = linear()) l->cDiss = ScaledValueText(Value, DampingFactor(u));
    } else if (Key == "k") {
      if (auto* l = linear()) l->cStiff = ScaledValueText(Value, StiffnessFactor(u));
    } else if (Key == "force") {
      if (auto* l = linear()) l->F0 = ScaledValueText(Value, u.ForceFactor);
    } else if (Key == "length") {
      if (auto* l = linear()) l->x0 = ScaledValueText(Value, u.LengthFactor);
    } else if (Key == "kt") {
      if (auto* b = bush()) b->BushingParameters[5] = ScaledValueText(Value, AngularStiffnessFactor(u));
    } else if (Key == "ct") {
      if (auto* b = bush()) b->BushingParameters[11] = ScaledValueText(Value, AngularDampingFactor(u));
    } else if (Key == "torque") {
      if (auto* b = bush()) b->M0[3] = ScaledValueText(Value, TorqueFactor(u));
    } else if (Key == "angle") {
      if (auto* b = bush()) b->OffsetA[3] = AngleValueText(Value, u.AngleFactor);
    }
  });
  auto attach = [&](model::TBiLinkElement* E) {
    if (mi) E->DragEvent(mi->Value(), mi, mi, std::string());
    else E->EventsCount = 1;
    if (mj) E->DragEvent(mj->Value(), mj, mj, std::string());
  };
  // The bushing turns its second frame against its first and pushes its
  // second body by its preload; the spring-damper turns its I marker
  // against its J marker and pushes the I marker: the J marker is the
  // bushing's first side, the I marker its second.
  if (bushing) {
    if (mj) bushing->DragEvent(mj->Value(), mj, mj, std::string());
    else bushing->EventsCount = 1;
    if (mi) bushing->DragEvent(mi->Value(), mi, mi, std::string());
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
    attach(force);
  }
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
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string& Rest) {
    if (Key == "i" || Key == "j") {
      (Key == "i" ? mi : mj) = Marker(AdamsInteger(Value));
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
    if (!b || v.size() != 3) return;
    for (int k = 0; k < 3; ++k) *texts[k] = Number6(v[size_t(k)] * factor);
  });
  // The dataset's bushing acts on its I marker by the travel and turn of the
  // I marker against the J marker, the model's on its second body by those
  // of its second frame against its first: J first, I second.
  AttachBushing(s, mj, mi);
}

void TAdamsModelConversion::ReadFieldStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "field/", id);
  auto* s = new model::TSpecialFrc(ZQObject.get());
  std::string name = ElementName;
  if (EndsWith(name, "_field")) name.resize(name.size() - 6);
  s->SetName(name.empty() ? ZQObject->GetStdName(numerics::etSFrc, "SFrc", -1) : name);
  ZQObject->SFrcList.Add(s);
  s->SetElementType(model::sfrcBushing);
  s->ZQTag = id;
  TZQ3dOrientedPoint *mi = nullptr, *mj = nullptr;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string&) {
    if (Key == "i" || Key == "j") (Key == "i" ? mi : mj) = Marker(AdamsInteger(Value));
  });
  AttachBushing(s, mi, mj);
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
  std::string remaining = rest;
  while (!remaining.empty() && !dropped) {
    std::string key, value;
    std::string next = NextParameter(remaining, key, value, true);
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
      } else if (element && (key == "i" || key == "j")) {
        (key == "i" ? mi : mj) = Marker(AdamsInteger(value));
      } else if (element && key == "function") {
        std::string e = WholeFunction(value, next);
        TranslateExpression(e, Lookups);
        // A torque is force times length; the dataset's angle unit has no part in it.
        const double factor = torque ? TorqueFactor(GUnit) : GUnit.ForceFactor;
        element->BipolarForce->SetForceType(model::sftExpression);
        if (auto* law = dynamic_cast<model::TBFrcExpression*>(element->BFrcData()))
          law->Expression = "(" + e + ")*" + Number6(factor);
      }
    } catch (const std::exception&) {
    }
    remaining = std::move(next);
  }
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
