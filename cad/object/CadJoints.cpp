// Joints from the mates between parts: the mates between two bodies are
// grouped into one joint; one or two mates of a known pattern become a chain
// of elementary transformations with exactly the freedom the pattern
// leaves, any other group one mate joint per mate.

#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

#include "cad/object/CadObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/MateJoint.h"
#include "platform/rtl/Numbers.h"

namespace zq::cad {

using model::TBody;
using model::TJoint;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Tolerance for the cross and dot products of mate directions and for the distance of a point from
// a plane. For unit vectors a cross product of this length is an angle of about 1e-7 radians.
constexpr double Eps = 1e-7;

// The model's setters take numbers as text. Fifteen significant digits are what a double is sure
// to hold.
std::string Num(double V) { return FloatToStrGeneral(V, 15); }

// A zero vector comes back unchanged instead of being divided by its length, so a caller that
// needs a real axis must check for it.
TVector3 Unit(const TVector3& V) {
  const double l = V.abs();
  return l > 0 ? V * (1 / l) : V;
}

bool IsZero(const TVector3& V) {
  return std::fabs(V[1]) <= 1e-12 && std::fabs(V[2]) <= 1e-12 && std::fabs(V[3]) <= 1e-12;
}

// K runs from 1 to 3, like the components of TVector3.
TVector3 Axis(int K) {
  TVector3 e(0.0);
  e[K] = 1;
  return e;
}

// Appends one step to the chain, so the order of the calls is the order of the transformations.
// For etTC the vector is a translation and its length counts; for the other kinds it is only an
// axis and is brought to unit length.
model::TET* AddET(model::TGeneralizedJoint* G, int32_t Kind, const TVector3& V) {
  model::TET* et = G->NewET(Kind);
  if (Kind == model::etTC) {
    for (int i = 1; i <= 3; ++i) et->Tc()->SetEVector(i, Num(V[i]));
  } else {
    et->SetAxis(Unit(V));
  }
  G->ETList.Add(et);
  return et;
}

// The auxiliary axes u and w of a plane with normal n.
void PlaneAxes(const TVector3& n, TVector3& u, TVector3& w) {
  const TVector3 ey(0, 1, 0), ex(1, 0, 0);
  // The helper axis is whichever of x and y lies further from the normal, so the cross product
  // below cannot vanish for a nonzero normal. For n = (0, 0, 1) both are equally far, x is taken,
  // and u = (0, -1, 0), w = (-1, 0, 0).
  const TVector3 h = (n ^ ey).abs() > (n ^ ex).abs() ? ey : ex;
  u = Unit(h ^ n);
  w = Unit(u ^ n);
}

// Coincident and distance mates count alike, because the offset between two planes changes the
// position but not the freedom left.
bool PlanePlane(const TMate* M) {
  return (M->MateType == mtCoincident || M->MateType == mtDistance) && M->MateEntity[0].EntityType == mePlane &&
         M->MateEntity[1].EntityType == mePlane;
}

// The flags are slides along x, y, z and then turns about x, y, z, as Add6dofJoint reads them. K
// is the axis of the plane's normal: K = 1 leaves the slides along y and z and the turn about x.
// Any K other than 1 and 2 is taken as z, so callers first rule out the 0 of AxisIndex.
const std::array<int, 6> PlanarFlags(int K) {
  switch (K) {
    case 1: return {0, 1, 1, 1, 0, 0};
    case 2: return {1, 0, 1, 0, 1, 0};
    default: return {1, 1, 0, 0, 0, 1};
  }
}

}  // namespace

// Finds the coordinate axis a direction lies along, whichever way it points: (0, 0, -5) gives 3.
// The tolerance is on the cosine, so directions up to about 0.0014 radians off still count and are
// then replaced by the exact axis. A skew or zero direction gives 0.
int TZQCADObject::AxisIndex(const TVector3& Direction) {
  const TVector3 d = Unit(Direction);
  for (int k = 1; k <= 3; ++k)
    if (std::fabs(std::fabs(d * Axis(k)) - 1) < 1e-6) return k;
  return 0;
}

// Must come before the chain is built: the callers take GeneralizedData() from the joint returned
// here and append their steps to it.
TJoint* TZQCADObject::NewGeneralized(TJoint* Joint) {
  Joint->SetElementType(model::jtNone);
  Joint->SetElementType(model::jtGeneral);
  return Joint;
}

// The motion stands between a translation to Point and the same translation back, so the axis
// passes through Point and the bodies keep their places at zero motion. With Point (2, 0, 0) and a
// quarter turn about z, (3, 0, 0) goes to (1, 0, 0), then (0, 1, 0), then (2, 1, 0).
void TZQCADObject::Add1dofJoint(bool Rotational, TJoint* Joint, const TVector3& Axis_, const TVector3& Point) {
  auto* g = NewGeneralized(Joint)->GeneralizedData();
  AddET(g, model::etTC, Point);
  AddET(g, Rotational ? model::etRV : model::etTV, Axis_);
  AddET(g, model::etTC, Point * -1.0);
}

// Builds a chain from six flags, one elementary motion for each 1. {0, 0, 1, 0, 0, 1} slides along
// and turns about z; six zeros leave two translations that cancel, which is a rigid joint. A null
// Joint makes a new one, so the result has to be taken from the return value.
TJoint* TZQCADObject::Add6dofJoint(const std::array<int, 6>& Flags, TJoint* Joint, const TVector3& Point) {
  if (!Joint) Joint = AddJoint("");
  auto* g = NewGeneralized(Joint)->GeneralizedData();
  AddET(g, model::etTC, Point);
  for (int k = 1; k <= 3; ++k)
    if (Flags[size_t(k - 1)] == 1) AddET(g, model::etTV, Axis(k));
  for (int k = 1; k <= 3; ++k)
    if (Flags[size_t(k + 2)] == 1) AddET(g, model::etRV, Axis(k));
  AddET(g, model::etTC, Point * -1.0);
  return Joint;
}

// Serves axes in any direction. A turn about an axis and a slide along it can be swapped without
// changing the result, so the order of these two steps is free.
void TZQCADObject::AddCylindricJoint(TJoint* Joint, const TVector3& Axis_, const TVector3& Point) {
  auto* g = NewGeneralized(Joint)->GeneralizedData();
  AddET(g, model::etTC, Point);
  AddET(g, model::etRV, Axis_);
  AddET(g, model::etTV, Axis_);
  AddET(g, model::etTC, Point * -1.0);
}

namespace {
// Slides along the plane's axes u and w (and, for a plane joint, the turn
// about its normal) between the translations to the point and back.
void PlaneChain(model::TGeneralizedJoint* G, const TVector3& Normal, const TVector3& Point,
                bool Turn) {
  TVector3 u(0.0), w(0.0);
  PlaneAxes(Normal, u, w);
  AddET(G, model::etTC, Point);
  AddET(G, model::etTV, u);
  AddET(G, model::etTV, w);
  if (Turn) AddET(G, model::etRV, Normal);
  AddET(G, model::etTC, Point * -1.0);
}
}  // namespace

// Two slides without the turn: the bodies keep their orientation to each other, whereas
// AddPlaneJoint also lets them turn about the normal.
void TZQCADObject::AddFlushJoint(TJoint* Joint, const TVector3& Normal, const TVector3& Point) {
  PlaneChain(NewGeneralized(Joint)->GeneralizedData(), Normal, Point, false);
}

void TZQCADObject::AddPlaneJoint(TJoint* Joint, const TVector3& Normal, const TVector3& Point) {
  PlaneChain(NewGeneralized(Joint)->GeneralizedData(), Normal, Point, true);
}

// Leaves four motions: two slides in the plane, a turn about its normal and a turn about the line.
// They are written in a frame with x along the line, z along the plane's normal and y across both,
// which is orthonormal when the line runs parallel to the plane.
void TZQCADObject::AddLinePlaneJoint(TJoint* Joint, const TVector3& V1, const TVector3& V2, const TVector3& P1,
                                     const TVector3& P2, bool FirstPlane) {
  auto* g = NewGeneralized(Joint)->GeneralizedData();
  const TVector3 d = Unit(FirstPlane ? V2 : V1);
  const TVector3 n = Unit(FirstPlane ? V1 : V2);
  // The turn about the line must be about the line itself: the frame
  // stands on the line's point, whichever side holds the line (on the
  // plane's point the turn would lift the line out of the plane).
  const TVector3& onLine = FirstPlane ? P2 : P1;
  const TVector3 m = n ^ d;
  g->ETList.Add(g->NewET(model::etTC));
  model::TZQ3dOrientedPoint point(this);
  for (int i = 1; i <= 3; ++i) {
    point.Orientation._[i][1] = d[i];
    point.Orientation._[i][2] = m[i];
    point.Orientation._[i][3] = n[i];
    point.SetPoint(i, Num(onLine[i]));
  }
  g->GetPositionFromPoint(&point, true);
  // The two branches hold the same four motions in opposite order. The turn about the line stays
  // at the end of the chain where the line's body is, and the slides at the end where the plane's
  // body is.
  if (!FirstPlane) {
    AddET(g, model::etRV, Axis(1));
    AddET(g, model::etRV, Axis(3));
    AddET(g, model::etTV, Axis(2));
    AddET(g, model::etTV, Axis(1));
  } else {
    AddET(g, model::etTV, Axis(1));
    AddET(g, model::etTV, Axis(2));
    AddET(g, model::etRV, Axis(3));
    AddET(g, model::etRV, Axis(1));
  }
  g->GetPositionFromPoint(&point, false);
}

// Tries to turn the mates of a joint into one chain. True means the joint is finished, which
// includes one without mates, such as the rigid joint of a fixed part, which is left untouched.
// False means no pattern fits, and ComputeJoints then replaces the joint by one mate joint per
// mate.
bool TZQCADObject::DetectJoint(TJoint* Joint) {
  const int count = Joint->Mates.Count();
  if (count == 0) return true;
  if (count > 2) return false;
  const auto* A = static_cast<const TMate*>(Joint->Mates[0]);
  const TVector3 V1 = A->MateEntity[0].Vector, V2 = A->MateEntity[1].Vector;
  const TVector3 P1 = A->MateEntity[0].Point, P2 = A->MateEntity[1].Point;
  const int K1 = A->MateEntity[0].EntityType, K2 = A->MateEntity[1].EntityType;
  const int t = A->MateType;
  const bool coincidentOrDistance = t == mtCoincident || t == mtDistance;
  if (count == 1) {
    // Two concentric spheres share their centre and nothing else: a ball
    // joint there, as two coincident points give.
    if (t == mtConcentric && K1 == meSphere && K2 == meSphere) {
      Add6dofJoint({0, 0, 0, 1, 1, 1}, Joint, P1);
      return true;
    }
    if (t == mtConcentric) {
      // A coordinate axis k sets the slide flag k - 1 and the turn flag k + 2: for z, k = 3, that
      // is {0, 0, 1, 0, 0, 1}.
      if (const int k = AxisIndex(V1)) {
        std::array<int, 6> flags{0, 0, 0, 0, 0, 0};
        flags[size_t(k - 1)] = 1;
        flags[size_t(k + 2)] = 1;
        Add6dofJoint(flags, Joint, P1);
      } else {
        // AxisIndex gives 0 for a zero direction too, so the other entity's direction is tried
        // next and x is the last resort; a zero axis would give a motion without direction.
        const TVector3 axis = !IsZero(V1) ? V1 : !IsZero(V2) ? V2 : TVector3(1, 0, 0);
        AddCylindricJoint(Joint, axis, P1);
      }
      return true;
    }
    if (t == mtFlush) {
      if (K1 == meLine && K2 == meLine)
        AddCylindricJoint(Joint, V1, P1);
      else
        AddFlushJoint(Joint, V1, P1);
      return true;
    }
    if (t == mtCoincident && K1 == mePoint && K2 == mePoint) {
      Add6dofJoint({0, 0, 0, 1, 1, 1}, Joint, P1);
      return true;
    }
    // From here on the patterns hold for coincident and distance mates only; other single mates, a
    // parallel one for instance, become mate joints.
    if (!coincidentOrDistance) return false;
    if (K1 == mePlane && K2 == mePlane) {
      if (const int k = AxisIndex(V1))
        Add6dofJoint(PlanarFlags(k), Joint, P1);
      else
        AddPlaneJoint(Joint, V1, P1);
      return true;
    }
    if (K1 == meLine && K2 == mePlane) {
      AddLinePlaneJoint(Joint, V1, V2, P1, P2, false);
      return true;
    }
    if (K1 == mePlane && K2 == meLine) {
      AddLinePlaneJoint(Joint, V1, V2, P1, P2, true);
      return true;
    }
    if (K1 == meLine && K2 == meLine) {
      AddCylindricJoint(Joint, V1, P1);
      return true;
    }
    return false;
  }
  // With two mates the stored order counts. A concentric mate with a parallel or tangent one is
  // recognised only when the concentric one comes first; with a pair of planes either order works.
  const auto* B = static_cast<const TMate*>(Joint->Mates[1]);
  const TVector3 V = V1, W = B->MateEntity[0].Vector;
  const int BK1 = B->MateEntity[0].EntityType, BK2 = B->MateEntity[1].EntityType;
  const TVector3 BP1 = B->MateEntity[0].Point;
  if (t == mtConcentric) {
    if (B->MateType == mtParallel) {
      const bool ok = (BK1 == meLine || BK1 == mePlane) && (BK2 == meLine || BK2 == mePlane);
      if (ok) Add1dofJoint(false, Joint, V, P1);
      return ok;
    }
    if (B->MateType == mtTangent) {
      // The plane's normal must lie along the axis, in either sense, so that the dot product is 1
      // or -1. The contact with the sphere then holds the slide and leaves the turn.
      if ((BK1 == mePlane && BK2 == meSphere && std::fabs(std::fabs(V * W) - 1) < Eps) ||
          (BK2 == mePlane && BK1 == meSphere && std::fabs(std::fabs(V * B->MateEntity[1].Vector) - 1) < Eps)) {
        Add1dofJoint(true, Joint, V, P1);
        return true;
      }
      return false;
    }
    if (PlanePlane(B)) {
      // A plane across the axis holds the slide and leaves the turn; a
      // plane that holds the axis leaves the slide along it.
      if ((V ^ W).abs() < Eps) {
        Add1dofJoint(true, Joint, V, P1);
        return true;
      }
      if (std::fabs(V * W) < Eps) {
        Add1dofJoint(false, Joint, V, P1);
        return true;
      }
    }
    // A plane oblique to the axis fits neither test above and ends here too.
    return false;
  }
  if (PlanePlane(A)) {
    if (B->MateType == mtConcentric) {
      // The same two tests as above with the roles exchanged: V is now the plane's normal and W
      // the axis, so the joint stands on the second mate's direction and point.
      if ((V ^ W).abs() < Eps) {
        Add1dofJoint(true, Joint, W, BP1);
        return true;
      }
      if (std::fabs(V * W) < Eps) {
        Add1dofJoint(false, Joint, W, BP1);
        return true;
      }
      return false;
    }
    if (PlanePlane(B)) {
      // The cross product of the normals runs along the line where the planes meet, the one
      // direction free in both: normals along x and y leave a slide along z. Parallel normals give
      // no such line; the second pair then adds no restriction and the joint stays planar.
      const TVector3 c = V ^ W;
      if (c.abs() <= Eps) {
        if (const int k = AxisIndex(W))
          Add6dofJoint(PlanarFlags(k), Joint, BP1);
        else
          AddPlaneJoint(Joint, W, BP1);
      } else {
        Add1dofJoint(false, Joint, c * (1 / c.abs()), BP1);
      }
      return true;
    }
    return false;
  }
  // The last two products check that the line's direction is square to the normal W and that P1
  // lies in the plane through BP1. With W = (0, 0, 1), P1 = (5, 0, 0) and BP1 = (1, 2, 0) the
  // difference (-4, 2, 0) has no part along W, so it does.
  if (coincidentOrDistance && K1 == meLine && K2 == meLine && B->MateType == mtCoincident && BK1 == mePlane &&
      BK2 == mePlane && std::fabs(V * W) < Eps && std::fabs((BP1 - P1) * W) < Eps) {
    // The lines lie in the plane: the plane stops the turn about them and
    // leaves the slide along them.
    Add1dofJoint(false, Joint, V, P1);
    return true;
  }
  return false;
}

// Makes a mate joint that carries the mate's own geometry. It is not yet in JointList and has no
// bodies; the caller adds it, sets both and gives it its final name.
TJoint* TZQCADObject::GetJointByMate(TMate* Mate) {
  auto* joint = new TJoint(this);
  joint->SetElementType(model::jtMate);
  joint->Mates.Add(Mate);
  joint->SetName(Mate->Name);
  auto* data = dynamic_cast<model::TMateJoint*>(joint->JointData());
  if (!data) return joint;
  data->SetMateType(Mate->MateType);
  data->SetMateParam(Num(Mate->Value));
  data->MateAlign = Mate->Align;
  for (int side = 1; side <= 2; ++side) {
    const TMateEntity& e = Mate->MateEntity[side - 1];
    data->SetManifoldType(side, e.EntityType);
    data->JointVectors[size_t(side - 1)] = e.Vector;
    for (int c = 1; c <= 3; ++c) {
      data->SetAttachmentPoint(side, c, Num(e.Point[c]));
      joint->SetAttachmentPoint(side, c, Num(e.Point[c]));
    }
    data->Radii[size_t(side - 1)] = {e.radius1, e.radius2};
  }
  // A tangent mate is rewritten as a coincident or a distance mate between axes, centres, lines
  // and planes, with the distance taken from the radii. Pairs that fit no branch, those with a
  // point for instance, stay tangent.
  if (data->MateType() == mtTangent) {
    const int k1 = Mate->MateEntity[0].EntityType, k2 = Mate->MateEntity[1].EntityType;
    const double r1 = Mate->MateEntity[0].radius1, r2 = Mate->MateEntity[1].radius1;
    const bool against = Mate->Align == 2;
    auto round = [](int k) { return k == meCylinder || k == meSphere; };
    auto flat = [](int k) { return k == meLine || k == mePlane; };
    if ((k1 == meLine || k1 == mePlane) && flat(k2)) {
      data->SetMateType(mtCoincident);
    } else if (k1 == meLine && round(k2)) {
      data->SetMateType(mtDistance);
      data->SetMateParam(Num(r2));
    } else if (k1 == mePlane && round(k2)) {
      data->SetMateType(mtDistance);
      // The sign tells the side of the plane: a cylinder of radius 0.02 gets the distance 0.02, or
      // -0.02 when Align is 2.
      data->SetMateParam(Num(against ? -r2 : r2));
    } else if (round(k1) && k2 == meLine) {
      data->SetMateType(mtDistance);
      data->SetMateParam(Num(r1));
    } else if (round(k1) && k2 == mePlane) {
      data->SetMateType(mtDistance);
      data->SetMateParam(Num(against ? -r1 : r1));
    } else if (round(k1) && round(k2)) {
      data->SetMateType(mtDistance);
      // Touching from outside puts the centres or axes at the sum of the radii, from inside at
      // their difference: radii 5 and 3 give 8 or 2.
      data->SetMateParam(Num(against ? std::fabs(r1 - r2) : r1 + r2));
    }
  }
  return joint;
}

// Works in a fixed order: rigid joints for fixed parts, mates grouped by pair of bodies, a kind
// for each group, then free joints for what the tree leaves out. The later steps search JointList,
// so each relies on the joints the earlier ones put there.
void TZQCADObject::ComputeJoints() {
  TBody* base = model::Base0Body;
  // Fixed parts: rigid to the base.
  const int bodyCount = BodyList.Count();
  for (int i = 0; i < bodyCount; ++i) {
    TBody* body = BodyList[i];
    // The loop runs over a copy of the list, so a change to Parts while joints are being made
    // cannot upset it.
    for (model::TBasicElement* e : std::vector<model::TBasicElement*>(body->Parts)) {
      auto* part = dynamic_cast<TPart*>(e);
      if (!part || !part->Fixed) continue;
      TJoint* joint = AddJoint("jBase0->" + body->Name());
      joint->SetBody1(base);
      joint->SetBody2(body);
      joint->Parts.Add(base);
      joint->Parts.Add(body->Parts[0]);
      Add6dofJoint({0, 0, 0, 0, 0, 0}, joint, TVector3(0.0));
    }
  }
  // The part of a name (the last one of that name) and the body of a part
  // (the first one that holds it), as GetPartByName and GetBodyForPart
  // answer, looked up once.
  std::unordered_map<std::string, TPart*> partByName;
  for (int i = 0; i < Parts.Count(); ++i) partByName[Parts[i]->Name()] = Parts[i];
  std::unordered_map<const TObject*, TBody*> bodyOfPart;
  // emplace keeps an entry that is already there, so the first body wins, whereas the assignment
  // above lets the last part of a name win.
  for (TBody* b : BodyList)
    for (model::TBasicElement* p : b->Parts) bodyOfPart.emplace(p, b);
  auto bodyOfPartNamed = [&](const std::string& Name) -> TBody* {
    const auto part = partByName.find(Name);
    if (part == partByName.end()) return nullptr;
    const auto body = bodyOfPart.find(part->second);
    return body == bodyOfPart.end() ? nullptr : body->second;
  };
  // Mates, grouped by their pair of bodies (in either order).
  std::map<std::pair<TBody*, TBody*>, TJoint*> byPair;
  // Joints already in the list, the rigid ones made above among them, claim their pair of bodies
  // first, so a mate between the same two bodies joins them instead of making a second joint.
  for (TJoint* j : JointList)
    if (j->Body1() && j->Body2() && !byPair.count({j->Body1(), j->Body2()})) byPair[{j->Body1(), j->Body2()}] = j;
  for (int i = 0; i < Mates.Count(); ++i) {
    TMate* mate = Mates[i];
    if (!mate->Checked) continue;
    TBody* b1 = bodyOfPartNamed(mate->MateEntity[0].Name);
    TBody* b2 = bodyOfPartNamed(mate->MateEntity[1].Name);
    // A mate is dropped when a name leads to no body or when both parts belong to one body, as
    // there is nothing to joint.
    if (!b1 || !b2 || b1 == b2) continue;
    if (auto it = byPair.find({b1, b2}); it != byPair.end()) {
      it->second->Mates.Add(mate);
      continue;
    }
    if (auto it = byPair.find({b2, b1}); it != byPair.end()) {
      it->second->Mates.Add(mate);
      // The joint holds the bodies in the opposite order to this mate. The flag lets the split
      // below give the mate's own joint its bodies in the mate's order: in a joint from A to B, a
      // mate from B to A gets B as its first body.
      mate->Reverse = true;
      continue;
    }
    TJoint* joint = AddJoint("j" + b1->Name() + "->" + b2->Name());
    joint->SetBody1(b1);
    joint->SetBody2(b2);
    // A body without parts still gets a null entry, so that entry 0 belongs to the first body and
    // entry 1 to the second.
    joint->Parts.Add(b1->Parts.empty() ? nullptr : b1->Parts[0]);
    joint->Parts.Add(b2->Parts.empty() ? nullptr : b2->Parts[0]);
    joint->Mates.Add(mate);
    byPair[{b1, b2}] = joint;
  }
  // Kinds: a group no rule knows becomes one mate joint per mate.
  int number = 0;
  // Runs backwards because the loop both appends and deletes. With three joints and i = 1, two new
  // mate joints land at 3 and 4 and deleting 1 moves only entries above it; the next index, 0, is
  // unaffected and the new joints are not examined.
  for (int i = JointList.Count() - 1; i >= 0; --i) {
    TJoint* grouped = JointList[i];
    if (DetectJoint(grouped)) continue;
    for (int m = 0; m < grouped->Mates.Count(); ++m) {
      auto* mate = static_cast<TMate*>(grouped->Mates[m]);
      TJoint* joint = GetJointByMate(mate);
      JointList.Add(joint);
      joint->SetName("Mate" + IntToStr(++number));
      joint->SetBody1(mate->Reverse ? grouped->Body2() : grouped->Body1());
      joint->SetBody2(mate->Reverse ? grouped->Body1() : grouped->Body2());
      joint->Parts.Add(grouped->Parts.Count() > 0 ? grouped->Parts[0] : nullptr);
      joint->Parts.Add(grouped->Parts.Count() > 1 ? grouped->Parts[1] : nullptr);
    }
    // Deleted last, once its mates, bodies and parts have been passed on to the new joints.
    JointList.Delete(i);
  }
  // The tree has to know the new joints before it can tell which bodies it does not reach. The
  // free joints added below change it again, hence the second rebuild at the end.
  OnBodyListChanged();
  CalcTree(true);
  // Groups of bodies the tree does not reach hang on the base freely.
  for (const std::vector<TBody*>& group : TreeLists_()) {
    if (group.empty()) continue;
    // Only the first body of a group is tied to the base, with all six freedoms.
    TBody* first = group[0];
    TJoint* joint = AddJoint("j" + first->Name());
    joint->SetElementType(model::jtSixDof);
    joint->SetBody1(base);
    joint->SetBody2(first);
    joint->Parts.Add(base);
    joint->Parts.Add(first->Parts.empty() ? nullptr : first->Parts[0]);
  }
  OnBodyListChanged();
  CalcTree(true);
}

// Sorts a joint by the enabled motions in its chain, leaving out constant steps: -1 for no
// generalized joint, 0 for a rigid one, 1 for a single slide, 2 for a single turn, 3 for more.
// Translation, turn and translation back, as Add1dofJoint builds them, count as one motion and
// give 2.
int TZQCADObject::CadJointType(TJoint* Joint) {
  auto* g = Joint ? Joint->GeneralizedData() : nullptr;
  if (!g) return -1;
  int count = 0;
  bool rotational = false;
  for (int i = 0; i < g->ETList.Count(); ++i) {
    const model::TET* et = g->ETList[i];
    if (model::IsConstETKind(et->ETType()) || !et->Enabled()) continue;
    ++count;
    // Holds the kind of the last motion counted, which is used only when there is exactly one.
    rotational = et->ETType() == model::etRV || et->ETType() == model::etRT;
  }
  if (count == 0) return 0;
  if (count > 1) return 3;
  return rotational ? 2 : 1;
}

// Compares pointers, so it needs the very mate that was grouped. A mate whose group was split is
// found in its own mate joint; one that was skipped, being unchecked for instance, gives null.
TJoint* TZQCADObject::GetJointForMate(const TMate* Mate) {
  for (TJoint* j : JointList)
    for (int i = 0; i < j->Mates.Count(); ++i)
      if (j->Mates[i] == Mate) return j;
  return nullptr;
}

}  // namespace zq::cad
