// Building a joint by dropping it, step by step, onto bodies, points,
// vectors and oriented points of the model in the input-time view.
//
// Each drop is one step (EventsCount); a step that is refused returns the
// answer it had so far without counting. A1, r1 and A2, r2 below are the
// present orientation and position of body 1 and body 2. With AutoPos the
// second side of the joint follows from the bodies' present placement, so
// that the joint at zero coordinates keeps the bodies where they are.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr int TextBodiesEqual = 244;
constexpr int TextFirstBody = 671;
constexpr int TextChooseSecondBody = 30003;
constexpr int TextChooseAxisOrBody = 30016;
constexpr int TextChooseSecondAxis = 30017;
constexpr int TextCardanSecondAxis = 30022;
constexpr int TextCardanAxesNotPerpendicular = 30023;
constexpr int TextCardanAxisOnFirstBody = 30024;
constexpr int TextBallJointPoint = 30026;
constexpr int TextSecondPoint = 30027;

// The largest |cos| between the two axes of a Cardan joint.
constexpr double CardanAxisTolerance = 0.01;

std::string Number(double Value) { return FloatToStr(Value); }

// The axis a dropped object carries: a vector's direction, an oriented
// point's third axis, else x; normalised.
TVector3 DropDirection(TObject* Element) {
  TVector3 d(1, 0, 0);
  if (auto* v = dynamic_cast<TZQ3dVector*>(Element))
    d = v->Vector;
  else if (auto* o = dynamic_cast<TZQ3dOrientedPoint*>(Element))
    d = o->VectorEx();
  const double l = d.abs();
  // A vector of zero length goes back as it is, which avoids the division by zero.
  return l > 0 ? d / l : d;
}

bool IsAxisItem(TObject* Element) {
  return dynamic_cast<TZQ3dVector*>(Element) || dynamic_cast<TZQ3dOrientedPoint*>(Element);
}

TBody* ParentBody(TObject* Element) {
  auto* p = dynamic_cast<TZQ3DPoint*>(Element);
  return p ? dynamic_cast<TBody*>(p->Parent()) : nullptr;
}

// A point of body 1 in the axes of body 2 at the bodies' present placement.
TVector3 ToBody2(const TBody* b1, const TBody* b2, const TVector3& p1) {
  // With both orientations the identity, body 1 at (1, 0, 0), body 2 at (3, 0, 0) and p1 zero, the
  // result is (-2, 0, 0).
  return b2->Orientation.T_mul(b1->Orientation * p1 + b1->Position - b2->Position);
}

// A direction of body 1 in the axes of body 2.
TVector3 DirToBody2(const TBody* b1, const TBody* b2, const TVector3& e1) {
  return b2->Orientation.T_mul(b1->Orientation * e1);
}

// The rotation of body 2's axes relative to body 1's: A1^T A2.
TMatrix3 Relative(const TBody* b1, const TBody* b2) { return b1->Orientation.T_mul(b2->Orientation); }

// A new constant translation of the data by three texts, refreshed.
TET* NewTC(TGeneralizedJoint& Data, const std::array<std::string, 3>& Texts) {
  // The new transformation is not put into ETList here; the caller picks its place, which decides
  // the axes it acts in.
  TET* tc = Data.NewET(etTC);
  for (int i = 1; i <= 3; ++i) tc->Tc()->SetEVector(i, Texts[size_t(i - 1)]);
  return tc;
}

TET* NewRC(TGeneralizedJoint& Data, const TMatrix3& Rotation) {
  TET* rc = CreateETFromVectors(Rotation, Data.ElOwner());
  rc->SetName(Data.Name());
  rc->SetBasicOwner(&Data);
  return rc;
}

std::array<std::string, 3> NegatedNumbers(const TVector3& v) {
  // A picked point is measured from body 2's origin, while the chain ends at that origin, so the
  // last translation runs the opposite way.
  return {Number(-v[1]), Number(-v[2]), Number(-v[3])};
}

}  // namespace

void TJoint::SendInfo(const std::string& Text) const {
  if (onSendInfo) onSendInfo(Text);
}

void TJoint::SetDropPoint(int Index, int Coordinate, const std::string& Text) {
  // The data first: a kind whose data keeps the points hands its own texts
  // back to the joint when the joint refreshes.
  if (fJointData) fJointData->SetAttachmentPoint(Index, Coordinate, Text);
  SetAttachmentPoint(Index, Coordinate, Text);
}

bool TJoint::AcceptElement(TObject* Element, std::string& aMessage) {
  // These kinds let any element through at this stage; the step functions then refuse unfit ones
  // with hdeSkip.
  if (fElementType == jtRotational || fElementType == jtTranslational || IsCardanJoint()) return true;
  return TBiLinkElement::AcceptElement(Element, aMessage);
}

void TJoint::AddDragHints(TStringList& hList) {
  if (IsBallJoint())
    hList.Add(base::LocalisedStrings(TextBallJointPoint));
  else if (fElementType == jtRotational || fElementType == jtTranslational || IsCardanJoint())
    hList.Add(base::LocalisedStrings(TextChooseAxisOrBody));
  else
    TBiLinkElement::AddDragHints(hList);
}

TZQDragEvents TJoint::DragEvent(const TVector3& Position, TObject* Element, TObject* Point,
                                const std::string& Comment) {
  TBody* B = nullptr;
  // A drop on nothing makes Base0Body body 2 before a step function runs, while B stays null;
  // OneDofStep accepts such a drop as its second one with AutoPos.
  if (!Element)
    SetBody2(Base0Body);
  else if (auto* body = dynamic_cast<TBody*>(Element))
    B = body;
  else
    B = ParentBody(Element);
  const TVector3 d = DropDirection(Element);
  // The steps copy coordinates of a point as expression texts, so the identifiers in them have to
  // be known to the joint's owner as well. This happens before the step is judged, thus also for
  // one that is refused.
  if (auto* point = dynamic_cast<TZQ3DPoint*>(Element); point && ElOwner()) {
    TZQCustomObject* from = point->ElOwner();
    for (int c = 1; c <= 3; ++c)
      ElOwner()->AppendIdentsFromExpression(point->GetPoint(c), from ? from->IdentifierList.get() : nullptr);
  }
  TZQDragEvents result;
  if (IsFixedJoint())
    result = FixedBallStep(Element, B, true);
  else if (IsBallJoint())
    result = FixedBallStep(Element, B, false);
  else if (IsCardanJoint())
    result = CardanStep(Element, B, d);
  else if (fElementType == jtMate)
    result = MateStep(Position, Element, B, d);
  else if (fElementType == jtRotational || fElementType == jtTranslational)
    result = OneDofStep(Element, d);
  else
    return TBiLinkElement::DragEvent(Position, Element, Point, Comment);
  // hdeContinue and hdeSkip leave fDragFirst as it is for the next event; a finished drop clears
  // it so that a later one does not meet the old point. Kinds passed to TBiLinkElement have
  // returned above and do not come through CompleteDrop.
  if (result == hdeDrop) {
    CompleteDrop();
    fDragFirst = TDragFirstPoint{};
  }
  return result;
}

// The first accepted drop gives body 1 and a point on it, the second gives body 2. Without AutoPos
// the second side comes from another picked point; with it, from the first point carried over into
// body 2's axes.
TZQDragEvents TJoint::FixedBallStep(TObject* Element, TBody* B, bool Fixed) {
  TGeneralizedJoint* data = GeneralizedData();
  auto build = [&](TZQ3DPoint* P, bool FirstBody) {
    if (!data) return;
    if (Fixed)
      data->GetPositionFromPointEx(P, FirstBody);
    else
      data->GetPositionFromPoint(P, FirstBody);
    for (TET* et : data->ETList) et->RefreshNumeric();
  };
  auto* point = dynamic_cast<TZQ3DPoint*>(Element);
  if (EventsCount == 0) {
    if (!point) return hdeSkip;
    fDragFirst.Set = true;
    fDragFirst.P = point->Value();
    auto* oriented = dynamic_cast<TZQ3dOrientedPoint*>(point);
    // A plain point has no axes of its own, so the identity takes the axes of its body.
    fDragFirst.O = oriented ? oriented->Orientation : TMatrix3(1.0);
    SetBody1(dynamic_cast<TBody*>(point->Parent()));
    build(point, true);
    SendInfo("  OK: " + base::LocalisedStrings(TextFirstBody) + " " + (fbody1 ? fbody1->Name() : std::string()));
    SendInfo(base::LocalisedStrings(AutoPos ? TextChooseSecondBody : TextSecondPoint));
    ++EventsCount;
    return hdeContinue;
  }
  if (EventsCount != 1) {
    ++EventsCount;
    return hdeSkip;
  }
  // Without AutoPos a point is required because its coordinates are needed; with AutoPos a body,
  // or a point on one, is enough.
  if (!AutoPos) {
    if (!point) return hdeSkip;
    SetBody2(dynamic_cast<TBody*>(point->Parent()));
  } else {
    if (!B) return hdeSkip;
    SetBody2(B);
  }
  // Body 2 is cleared and the count stays at 1, so the user can try another body. Two null bodies
  // compare equal too and are refused here.
  if (fbody1 == Body2()) {
    SetBody2(nullptr);
    SendInfo("Error: " + base::LocalisedStrings(TextBodiesEqual));
    return hdeSkip;
  }
  if (!AutoPos) {
    build(point, false);
  } else if (fbody1 && Body2()) {
    const TVector3 p = fDragFirst.Set ? fDragFirst.P : TVector3(0.0);
    const TMatrix3 O = fDragFirst.Set ? fDragFirst.O : TMatrix3(1.0);
    TZQ3dOrientedPoint second(nullptr);
    // With body 2 first, Relative gives A2^T A1, so the product holds the first point's axes as
    // seen from body 2; for equally oriented bodies it is O itself.
    second.Orientation = Relative(Body2(), fbody1) * O;
    const TVector3 p2 = ToBody2(fbody1, Body2(), p);
    for (int i = 1; i <= 3; ++i) second.SetPoint(i, Number(p2[i]));
    build(&second, false);
  }
  ++EventsCount;
  return hdeDrop;
}

// The data must already hold two variable transformations, the joint's two axes. The chain grows
// around them: a translation to the joint point in front, a rotation behind, and last a
// translation to body 2's origin, added here without AutoPos and in CompleteDrop with it.
TZQDragEvents TJoint::CardanStep(TObject* Element, TBody* B, const TVector3& d) {
  TGeneralizedJoint* data = GeneralizedData();
  TET* axis0 = data->GetETVariable(0);
  TET* axis1 = data->GetETVariable(1);
  auto* point = dynamic_cast<TZQ3DPoint*>(Element);
  // The two axes must be perpendicular: a second axis along the first one,
  // in either sense, would make the joint singular.
  auto perpendicular = [&](const TVector3& e) {
    // For unit vectors the product is the cosine, so angles from about 89.4 to 90.6 degrees pass.
    if (std::fabs(axis0->Axis() * e) <= CardanAxisTolerance) return true;
    SendInfo("Error: " + base::LocalisedStrings(TextCardanAxesNotPerpendicular));
    return false;
  };
  switch (EventsCount) {
    case 0: {
      if (!IsAxisItem(Element)) return hdeSkip;
      SetBody1(B);
      TET* tc = data->NewET(etTC);
      for (int i = 1; i <= 3; ++i) tc->Tc()->SetEVector(i, point->GetPoint(i));
      // It has to come first, since the axes pass through this point and CompleteDrop reads it
      // back as ETList.First().
      data->ETList.Insert(0, tc);
      axis0->SetAxis(d);
      // A provisional second axis at right angles to d, replaced in the next step. For d = (0, 0,
      // 1) it is (0, 1, 0); for d along x the product with x vanishes and the one with y gives (0,
      // 0, 1).
      TVector3 a = d.x(TVector3(1, 0, 0)).Normalized();
      if (a.x(d).abs() < 0.1) a = d.x(TVector3(0, 1, 0)).Normalized();
      axis1->SetAxis(a);
      SendInfo("  OK: " + base::LocalisedStrings(TextFirstBody) + " " + (fbody1 ? fbody1->Name() : std::string()));
      SendInfo(base::LocalisedStrings(TextCardanSecondAxis));
      ++EventsCount;
      return hdeContinue;
    }
    case 1: {
      if (!B) return hdeSkip;
      if (B == fbody1) {
        if (!perpendicular(d)) return hdeSkip;
        axis1->SetAxis(d);
        SendInfo(base::LocalisedStrings(AutoPos ? TextChooseSecondBody : TextChooseSecondAxis));
        // The count goes up although the answer is hdeSkip, so the next drop is handled as case 2.
        ++EventsCount;
        return hdeSkip;
      }
      if (!AutoPos) {
        // The second axis is picked on body 1 first; without that step the
        // joint's axes on body 2 are unknown.
        SendInfo("Error: " +
                 Format(base::LocalisedStrings(TextCardanAxisOnFirstBody), {fbody1 ? fbody1->Name() : std::string()}));
        return hdeSkip;
      }
      // d is given in body 2's axes, but the joint keeps both axes in those of body 1. If body 2
      // is turned by 90 degrees about z against body 1, d = (1, 0, 0) becomes (0, 1, 0).
      const TVector3 e = Relative(fbody1, B) * d;
      if (!perpendicular(e)) return hdeSkip;
      SetBody2(B);
      axis1->SetAxis(e);
      // With both joint angles at zero this rotation alone makes up A12, which leaves body 2 as it
      // stands.
      data->ETList.Add(NewRC(*data, Relative(fbody1, B)));
      ++EventsCount;
      return hdeDrop;
    }
    case 2: {
      if (!B) {
        ++EventsCount;
        return hdeSkip;
      }
      if (B == fbody1) {
        SendInfo("Error: " + base::LocalisedStrings(TextBodiesEqual));
        return hdeSkip;
      }
      if (!AutoPos && !IsAxisItem(Element)) {
        SendInfo("Error: " + base::LocalisedStrings(TextChooseSecondAxis));
        return hdeSkip;
      }
      SetBody2(B);
      if (!AutoPos) {
        // Body 2's axis d is turned onto the joint's second axis.
        TMatrix3 turn;
        numerics::RotationBetweenVectors(axis1->Axis(), d, turn);
        data->ETList.Add(NewRC(*data, turn));
        data->ETList.Add(NewTC(*data, NegatedNumbers(point->Value())));
      } else {
        // The closing translation is left to CompleteDrop, which runs JointModification before it
        // reads the numbers of the first one.
        data->ETList.Add(NewRC(*data, Relative(fbody1, B)));
      }
      ++EventsCount;
      return hdeDrop;
    }
    default: ++EventsCount; return hdeSkip;
  }
}

// The first drop sets point 1, the second point 2, and at the end a distance or angle mate takes
// its parameter from the bodies' present placement. If the data is not a TMateJoint, bodies and
// points are still set.
TZQDragEvents TJoint::MateStep(const TVector3& Position, TObject* Element, TBody* B, const TVector3& d) {
  auto* mate = dynamic_cast<TMateJoint*>(fJointData.get());
  auto* point = dynamic_cast<TZQ3DPoint*>(Element);
  if (EventsCount == 0) {
    if (!B) return hdeSkip;
    SetBody1(B);
    for (int i = 1; i <= 3; ++i) SetDropPoint(1, i, point ? point->GetPoint(i) : Number(Position[i]));
    if (IsAxisItem(Element) && mate) {
      mate->SetManifoldKind(1, mkAxis);
      mate->JointVectors[0] = d;
    }
    SendInfo("  OK: " + base::LocalisedStrings(TextFirstBody) + " " + fbody1->Name());
    SendInfo(base::LocalisedStrings(TextChooseSecondBody));
    ++EventsCount;
    return hdeContinue;
  }
  if (EventsCount != 1) {
    ++EventsCount;
    return hdeSkip;
  }
  if (!B) return hdeSkip;
  if (B == fbody1) {
    SendInfo("Error: " + base::LocalisedStrings(TextBodiesEqual));
    return hdeSkip;
  }
  SetBody2(B);
  const TVector3 p1 = TBiLinkElement::GetPoints(1);
  if (!AutoPos) {
    if (point)
      for (int i = 1; i <= 3; ++i) SetDropPoint(2, i, point->GetPoint(i));
    if (IsAxisItem(Element) && mate) {
      mate->SetManifoldKind(2, mkAxis);
      mate->JointVectors[1] = d;
    }
  } else if (fbody1) {
    const TVector3 p2 = ToBody2(fbody1, B, p1);
    for (int i = 1; i <= 3; ++i) SetDropPoint(2, i, Number(p2[i]));
    if (mate) {
      mate->JointVectors[1] = DirToBody2(fbody1, B, mate->JointVectors[0]);
      mate->SetManifoldKind(2, mate->GetManifoldType(1));
    }
  }
  if (mate && fbody1) {
    const TVector3 p2 = TBiLinkElement::GetPoints(2);
    if (mate->MateType() == mtDistance) {
      // With AutoPos both points coincide, so the distance comes out as zero apart from rounding.
      const double l = (fbody1->PointToSC0(p1) - B->PointToSC0(p2)).abs();
      mate->SetMateParam(Number(l));
    } else if (mate->MateType() == mtAngle) {
      const TVector3 e1 = fbody1->Orientation * mate->JointVectors[0];
      const TVector3 e2 = B->Orientation * mate->JointVectors[1];
      // Rounding can push the product of two unit vectors slightly past 1, where acos gives NaN. A
      // product of 0 gives 90, the parameter being in degrees.
      const double c = std::clamp(e1 * e2, -1.0, 1.0);
      mate->SetMateParam(Number(std::acos(c) * 180 / M_PI));
    }
  }
  ++EventsCount;
  return hdeDrop;
}

TZQDragEvents TJoint::OneDofStep(TObject* Element, const TVector3& d) {
  auto* two = dynamic_cast<T2VectorJoint*>(fJointData.get());
  auto* point = dynamic_cast<TZQ3DPoint*>(Element);
  if (EventsCount == 0) {
    if (!IsAxisItem(Element)) return hdeSkip;
    SetBody1(ParentBody(Element));
    for (int i = 1; i <= 3; ++i) SetDropPoint(1, i, point->GetPoint(i));
    if (two) two->JointVectors[0] = d;
    SendInfo("  OK: " + base::LocalisedStrings(TextFirstBody) + " " + (fbody1 ? fbody1->Name() : std::string()));
    SendInfo(base::LocalisedStrings(AutoPos ? TextChooseSecondBody : TextChooseSecondAxis));
    ++EventsCount;
    return hdeContinue;
  }
  if (EventsCount != 1) {
    ++EventsCount;
    return hdeSkip;
  }
  if (!AutoPos) {
    if (!IsAxisItem(Element)) return hdeSkip;
    SetBody2(ParentBody(Element));
    for (int i = 1; i <= 3; ++i) SetDropPoint(2, i, point->GetPoint(i));
    if (two) {
      // IsAxisItem lets through two types, so what is not a vector here must be an oriented point
      // and the static_cast holds.
      if (auto* v = dynamic_cast<TZQ3dVector*>(Element))
        two->JointVectors[1] = v->Vector;
      else
        two->JointVectors[1] = static_cast<TZQ3dOrientedPoint*>(Element)->VectorEx();
    }
  } else {
    TBody* second = nullptr;
    if (!Element)
      second = Base0Body;
    else if (auto* body = dynamic_cast<TBody*>(Element))
      second = body;
    else if (point)
      second = ParentBody(Element);
    else
      return hdeSkip;
    SetBody2(second);
    // Just the direction is set here; CompleteDrop works out point 2.
    if (two && fbody1 && second) two->JointVectors[1] = DirToBody2(fbody1, second, two->JointVectors[0]);
  }
  if (fbody1 == Body2()) {
    SetBody2(nullptr);
    SendInfo("Error: " + base::LocalisedStrings(TextBodiesEqual));
    return hdeSkip;
  }
  ++EventsCount;
  return hdeDrop;
}

// JointModification runs first, as the placement below reads the numbers of point 1 or of the
// first translation. It runs a second time where point 2 has been changed since.
void TJoint::CompleteDrop() {
  TBody* b2 = Body2();
  if (auto* data = GeneralizedData()) {
    data->JointModification();
    if (AutoPos && fbody1 && b2) {
      if (fElementType == jtRotational || fElementType == jtTranslational) {
        const TVector3 p2 = ToBody2(fbody1, b2, TBiLinkElement::GetPoints(1));
        for (int i = 1; i <= 3; ++i) SetDropPoint(2, i, Number(p2[i]));
        data->JointModification();
      } else if (IsCardanJoint() && data->ETList.Count() > 0 && data->ETList.First()->Tc()) {
        const TVector3 c2 = ToBody2(fbody1, b2, data->ETList.First()->Tc()->NumVector);
        // Without AutoPos CardanStep has added this translation already, hence the AutoPos test
        // above.
        data->ETList.Add(NewTC(*data, NegatedNumbers(c2)));
      }
    }
  }
  // For bodies Arm and Base the name offered to GetStdName is jArm->Base.
  if (b2 && fbody1 && ElOwner())
    SetName(ElOwner()->GetStdName(numerics::etJoint, "j" + fbody1->Name() + "->" + b2->Name(), -1));
}

// Point texts flow from the joint to its data here; a general joint with an empty chain gets a
// starting translation instead.
void TJoint::RefreshFromDrop() {
  auto copyPoints = [&] {
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 3; ++j) fJointData->SetAttachmentPoint(i, j, GetAttachmentPoint(i, j));
  };
  if (!fJointData) return;
  switch (fElementType) {
    case jtRotational:
    case jtTranslational:
    case jtSixDof:
      copyPoints();
      if (auto* data = GeneralizedData()) data->JointModification();
      break;
    case jtGeneral: {
      TGeneralizedJoint* data = GeneralizedData();
      if (!data || data->ETList.Count() != 0) break;
      CanCut = false;
      TBody* b1 = data->Body1();
      TBody* b2 = data->Body2();
      // A missing body counts as standing at the origin. Bodies at (1, 0, 0) and (3, 0, 0) give
      // the translation (2, 0, 0).
      const TVector3 d = (b2 ? b2->Position : TVector3(0.0)) - (b1 ? b1->Position : TVector3(0.0));
      data->ETList.Add(NewTC(*data, {FloatToStrGeneral(d[1], 3), FloatToStrGeneral(d[2], 3), FloatToStrGeneral(d[3], 3)}));
      break;
    }
    case jtRod:
      copyPoints();
      if (auto* rod = dynamic_cast<TRodJoint*>(fJointData.get())) {
        // The rod takes its present length as a constant; whatever was compiled from the former
        // expression is cleared with it.
        rod->TimeFunction->sExpression = FloatToStrGeneral(NumericLength(), 6);
        rod->Compiled->Clear();
      }
      break;
    case jtConVel: copyPoints(); break;
    default: break;
  }
}

}  // namespace zq::model
