// Dropping a ready gear transmission from the component library: the
// component is a small model with one or two gear bodies, a rotational joint
// per gear (J0, J1) that holds it to its support, one gear special force and
// the identifiers that shape the gears ("gear1_z", "gear1_r", "gear1_w" ...).
#include <algorithm>
#include <cmath>
#include <string>

#include "model/elements/Identifiers.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/OneDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The density of the gears' steel times pi.
constexpr double SteelDensityPi = 7800 * M_PI;
constexpr int32_t DefaultTeeth = 25;
constexpr double DefaultConeWidth = 0.06;
constexpr double DefaultConeRadius = 0.2;

// Rounding to the nearest integer, halves to the even neighbour.
int32_t RoundHalfEven(double x) {
  if (!std::isfinite(x)) return 0;
  const double f = std::floor(x);
  const double diff = x - f;
  double r = f;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) r = f + 1;
  return int32_t(r);
}

// The joint's data as a one-degree-of-freedom joint, or null.
T1dofJoint* OneDof(TJoint* Joint) { return Joint ? dynamic_cast<T1dofJoint*>(Joint->JointData()) : nullptr; }

// The global rotation of the second body of a joint: body 1's orientation
// times the joint's relative rotation.
TMatrix3 GearRotation(TJoint* Joint) {
  TBody* b1 = Joint->Body1();
  const TMatrix3 A1 = b1 ? b1->Orientation : TMatrix3(1.0);
  return A1 * Joint->A12();
}

// The component's identifiers, by the names they had in the library.
class TComponentIdents {
 public:
  explicit TComponentIdents(TZQCustomObject* Component)
      : fList(Component ? Component->IdentifierList.get() : nullptr) {}

  TIdentifier* Find(const std::string& Name) const { return fList ? fList->FindByOldName(Name) : nullptr; }
  double Value(const std::string& Name, double Default) const {
    TIdentifier* id = Find(Name);
    return id ? id->Value() : Default;
  }
  void Set(const std::string& Name, double V) const {
    if (TIdentifier* id = Find(Name)) id->SetValue(V);
  }
  // Only when the user has not changed the identifier since the component
  // was taken.
  void SetWhenUnchanged(const std::string& Name, double V) const {
    TIdentifier* id = Find(Name);
    if (id && id->Value() == id->OldValue) id->SetValue(V);
  }

 private:
  TIdentifierList* fList;
};

// Mass, axial and transverse moment of inertia of a stack of steel rings
// about the gear's axis (the body's x axis).
struct TRingMass {
  double m = 0, Ix = 0, Iy = 0;
  void Add(double Width, double RadiusA, double RadiusB) {
    const double ro = std::max(RadiusA, RadiusB), ri = std::min(RadiusA, RadiusB);
    const double mass = SteelDensityPi * (ro * ro - ri * ri) * Width;
    const double ix = mass * (ro * ro + ri * ri) / 2;
    m += mass;
    Ix += ix;
    Iy += ix / 2 + mass * Width * Width / 12;
  }
};

std::string Text6(double V) { return FloatToStrGeneral(V, 6); }

}  // namespace

void TGearingFRC::ComputeFromDrop(TZQ3DPoint* Point1, TZQ3DPoint* Point2) {
  auto* component = dynamic_cast<TZQMBSObject*>(ElOwner());
  if (!component || !fParent || !Point2) return;
  const bool single = component->BodyList.Count() == 1;
  TVector3 P1, V1;
  if (Point1) {
    P1 = Point1->Point0();
    V1 = Point1->Vector0();
  } else {
    TBody* B = component->SFrcList.Count() > 0 ? component->SFrcList[0]->Body1() : nullptr;
    if (!B) return;
    P1 = B->Position;
    V1 = numerics::MatrixColumn(B->Orientation, 1);
  }
  const TVector3 P2 = Point2->Point0();
  const TVector3 V2 = Point2->Vector0();
  // Only the component's own bodies move; a host body stays as it is.
  auto own = [&](TBody* Body) { return Body && Body != Base0Body && Body->ElOwner() == component; };
  TBody* gear1 = fParent->Body1();
  TBody* gear2 = fParent->Body2();
  if (own(gear1)) gear1->Position = P1;
  if (own(gear2)) gear2->Position = P2;
  ConeGearing = V1.x(V2).abs() > 1e-5;
  const TVector3 across = P2 - P1 - V1 * (V1 * (P2 - P1));
  PointsDistance = across.abs();
  TJoint* J0 = component->JointList.Count() > 0 ? component->JointList[0] : nullptr;
  TJoint* J1 = component->JointList.Count() > 1 ? component->JointList[1] : nullptr;
  if (!J0) return;
  // The teeth of the two gears mesh on the centre line: both gears turn so
  // that their own y axis points along it, gear 1 also by the gears'
  // present relative turn.
  T1dofJoint* d0 = OneDof(J0);
  T1dofJoint* d1 = OneDof(J1);
  if (!ConeGearing && Point1 && !single && J1 && d0 && d1) {
    J0->CalcRelativePosition(false, true);
    J1->CalcRelativePosition(false, true);
    const TMatrix3 M0 = GearRotation(J0), M1 = GearRotation(J1);
    double a1 = 0, a2 = 0, a3 = 0;
    M0.T_mul(M1).GetAngles(1, a1, a2, a3);
    d0->ConstA = a1 * 180 / M_PI;
    TVector3 d = M0.T_mul(across);
    const double l = d.abs();
    if (l > 0) d = d / l;
    const double phi = std::atan2(d[3], d[2]) * 180 / M_PI;
    d0->ConstA += phi;
    d1->ConstA = phi;
    d0->JointModification();
    d1->JointModification();
  }
  if (!single && J1) {
    J0->CalcRelativePosition(false, true);
    J1->CalcRelativePosition(false, true);
    if (own(gear1)) gear1->Orientation = GearRotation(J0);
    if (own(gear2)) gear2->Orientation = GearRotation(J1);
  } else if (single) {
    J0->CalcRelativePosition(false, true);
    if (own(gear2)) gear2->Orientation = GearRotation(J0);
  }
}

void TGearingFRC::CorrectFromDrop() {
  auto* component = dynamic_cast<TZQMBSObject*>(ElOwner());
  if (!component) return;
  const TComponentIdents ids(component);
  const auto type = TObjectDragType(ObjectDragType);
  const int32_t n = component->BodyList.Count();
  Z1 = RoundHalfEven(ids.Value("gear1_z", DefaultTeeth));
  Z2 = RoundHalfEven(ids.Value("gear2_z", DefaultTeeth));
  GearComponentIndex[2] = component->GearsCompCount;
  double R1 = 0, R2 = 0, th = 0;
  if (n == 1) {
    GearComponentIndex[1] = 0;
    TBody* B = component->SFrcList.Count() > 0 ? component->SFrcList[0]->Body1() : nullptr;
    if (!B) return;
    // The gear of the host model that meshes with the new one.
    double r = 0;
    bool external = ExternalGearing;
    auto* host = dynamic_cast<TZQMBSObject*>(B->ElOwner());
    if (host)
      for (TSpecialFrc* f : host->SFrcList) {
        auto* gear = f->SFrcType() == sfrcGearing ? dynamic_cast<TGearingFRC*>(f->SFrcData()) : nullptr;
        if (!gear) continue;
        gear->ComputeRadii();
        if (f->Body1() == B) {
          external = gear->ExternalGearing || gear->Radii[1] <= gear->Radii[2];
          r = gear->Radii[1];
          GearComponentIndex[1] = gear->GearComponentIndex[1];
          break;
        }
        if (f->Body2() == B) {
          external = gear->ExternalGearing || gear->Radii[2] <= gear->Radii[1];
          r = gear->Radii[2];
          GearComponentIndex[1] = gear->GearComponentIndex[2];
          break;
        }
      }
    ExternalGearing = external;
    if (GearComponentIndex[1] > 0) {
      // The host gear's identifiers carry their present names; they live in
      // the host model (or came along into the component).
      const std::string k = "gear" + std::to_string(GearComponentIndex[1]);
      auto current = [&](const std::string& Name) -> TIdentifier* {
        TIdentifier* id = host && host->IdentifierList ? host->IdentifierList->FindByName(Name) : nullptr;
        if (!id && component->IdentifierList) id = component->IdentifierList->FindByName(Name);
        return id;
      };
      TIdentifier* z = current(k + "_z");
      TIdentifier* t = current(k + "_th");
      Z1 = z ? RoundHalfEven(z->Value()) : 0;
      th = t ? t->Value() : 0;
    }
    if (!ConeGearing) {
      // Without a host gear of positive radius there is nothing to fit the
      // new gear to: the default tooth numbers stay and nothing is set.
      if (!(r > 0)) return;
      const double r2 = external ? PointsDistance - r : r - PointsDistance;
      if (r2 < 0) return;
      Z2 = RoundHalfEven(double(Z1) * r2 / r);
      ids.Set("gear2_z", Z2);
      R1 = r;
      R2 = r2;
    }
  } else {
    GearComponentIndex[1] = component->GearsCompCount - 1;
  }
  if (Z1 <= 0 || Z2 <= 0) return;
  if (ConeGearing) {
    ComputeRadii();
    R1 = Radii[1];
    R2 = Radii[2];
    if (R1 > 0) {
      Z2 = RoundHalfEven(double(Z1) * R2 / R1);
      ids.SetWhenUnchanged("gear2_z", Z2);
    } else {
      R1 = DefaultConeRadius;
    }
    if (R2 == 0) R2 = DefaultConeRadius;
    const double w1 = ids.Value("gear1_w", DefaultConeWidth);
    th = R1 / 10;
    const double m = R1 / R2;
    const double in1 = R1 - w1 * m / 2;
    if (type == odtGearsCone2) {
      ids.SetWhenUnchanged("gear1_cone", m);
      ids.SetWhenUnchanged("gear1_r2", 0.75 * in1);
    } else {
      if (m != 0) ids.SetWhenUnchanged("gear1_cone", 1 / m);
      ids.SetWhenUnchanged("gear1_r2", 0.75 * R1);
      ids.SetWhenUnchanged("gear1_x2", 0.55 * (R1 / (2 * m) + 1.25 * th));
    }
    ids.SetWhenUnchanged("gear1_ri", 0.15 * in1);
    ids.SetWhenUnchanged("gear1_ri2", 0.25 * in1);
    ids.SetWhenUnchanged("gear1_r", R1);
    ids.Set("gear1_th", th);
    auto facet = [&](double Ratio) { return Ratio >= 2 ? 1.2 * th * Ratio : Ratio >= 1.5 ? th * Ratio : 0.5 * th; };
    ids.Set("gear1_facet", facet(m));
    const double w2 = ids.Value("gear2_w", DefaultConeWidth);
    const double in2 = R2 - w2 * m / 2;
    if (type == odtGearsCone2 || type == odtGearsCone2_1) {
      if (m != 0) ids.SetWhenUnchanged("gear2_cone", 1 / m);
      ids.SetWhenUnchanged("gear2_r2", 0.75 * in2);
    } else if (m != 0) {
      ids.SetWhenUnchanged("gear2_cone", m);
      ids.SetWhenUnchanged("gear2_r2", 0.75 * R2);
      ids.SetWhenUnchanged("gear2_x2", 0.55 * (R2 * m / 2 + 1.25 * th));
    }
    ids.SetWhenUnchanged("gear2_ri", 0.15 * in2);
    ids.SetWhenUnchanged("gear2_ri2", 0.25 * in2);
    ids.SetWhenUnchanged("gear2_r", R2);
    ids.Set("gear2_th", th);
    ids.Set("gear2_facet", facet(m != 0 ? 1 / m : 0));
  } else {
    const double sum = double(Z1) + double(Z2);
    if (ExternalGearing) {
      // The pitch circles touch: the centre distance is m (Z1 + Z2) / 2.
      R1 = PointsDistance * Z1 / sum;
      R2 = PointsDistance * Z2 / sum;
      ids.SetWhenUnchanged("gear1_r2", 0.75 * R1);
      ids.SetWhenUnchanged("gear1_ri", 0.15 * R1);
      ids.SetWhenUnchanged("gear1_ri2", 0.25 * R1);
    } else if (double(Z1) / Z2 > 1) {
      R2 = PointsDistance / (double(Z1) / Z2 - 1);
      R1 = R2 + PointsDistance;
      ids.SetWhenUnchanged("gear1_r2", 1.2 * R1);
    }
    if (n != 1) th = std::max(R1, R2) / 10;
    ids.Set("gear1_r", R1);
    ids.SetWhenUnchanged("gear1_th", th);
    ids.Set("gear2_r", R2);
    ids.SetWhenUnchanged("gear2_th", th);
    ids.SetWhenUnchanged("gear2_r2", 0.75 * R2);
    ids.SetWhenUnchanged("gear2_ri", 0.15 * R2);
    ids.SetWhenUnchanged("gear2_ri2", 0.25 * R2);
  }
  GearRatio = std::to_string(Z1) + "/" + std::to_string(Z2);
  // The gears' masses: stacks of steel rings written into the component's
  // own gear bodies.
  auto massOf = [&](int g, bool Inner) {
    const std::string k = "gear" + std::to_string(g);
    auto v = [&](const char* Suffix) { return ids.Value(k + Suffix, 0); };
    TRingMass ring;
    ring.Add(v("_w"), v("_r"), v("_r2"));
    if (Inner) {
      ring.Add(v("_wi"), v("_r2"), v("_ri2"));
      ring.Add(v("_w2"), v("_ri"), v("_ri2"));
    }
    TBody* body = !fParent ? nullptr : g == 1 ? fParent->Body1() : fParent->Body2();
    if (!body || body == Base0Body || body->ElOwner() != component) return;
    body->SetMassBody(Text6(ring.m));
    body->SetIXBody(Text6(ring.Ix));
    body->SetIYBody(Text6(ring.Iy));
    body->SetIZBody(Text6(ring.Iy));
  };
  massOf(1, ExternalGearing || ConeGearing);
  massOf(2, false);
  // Half a tooth turn of gear 1 brings a tooth of it into a gap of gear 2.
  TJoint* J0 = component->JointList.Count() > 0 ? component->JointList[0] : nullptr;
  const bool turn = (Z1 % 2 == 0 && ExternalGearing) || ConeGearing || (Z1 % 2 != Z2 % 2);
  if (turn && J0 && J0->ElementType() == jtRotational)
    if (T1dofJoint* d0 = OneDof(J0)) {
      d0->ConstA += 180.0 / Z1;
      d0->JointModification();
    }
}

}  // namespace zq::model
