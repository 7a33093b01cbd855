// The coordinate layout of a subsystem read from its input model: which
// coordinates every joint owns, the bodies it joins in the body tree, the
// initial state, and the pointers through which the input joints read the
// state during a run.

#include <algorithm>
#include <cmath>

#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/RowMatrices.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

using numerics::TVector3;

namespace {

// The body's number in the model object that holds it at the top (0 for the
// base body and for a body without owner).
int BodyNumber(const model::TBody* Body) {
  // The base is tested by its pointer. Further down, a body that its model object does not find
  // also becomes 0 and so counts as the base.
  if (!Body || Body == model::Base0Body) return 0;
  auto* main = dynamic_cast<model::TZQMBSObject*>(Body->GetMainOwner());
  if (!main) main = model::ElementModelObject(Body);
  if (!main) return 0;
  const int n = main->GetBodyIndex(Body);
  return n > 0 ? n : 0;
}

}  // namespace

// Runs after the base class has read its part. One walk over the joints gives each its bodies and
// coordinate offset and writes the initial state; the steps toward the base are then built from
// Body_hinge, which that walk fills, so the order of the two loops matters.
void TSimSubsystem::InputModel() {
  TSimGeneralSubsystem::InputModel();
  if (fBodyCount > 0) {
    numerics::FreeIntVec(Body_hinge);
    numerics::AllocIntVec(Body_hinge, fBodyCount + 1);
  }
  // The state the joints start from; later allocations keep it.
  if (!xss[1] || fXLength < fVarCount) {
    // Both vectors are replaced together, so fXLength bounds values and rates alike.
    for (int m = 1; m <= 2; ++m) {
      numerics::FreeVec(xss[m]);
      numerics::AllocVec(xss[m], std::max(fVarCount, 0));
    }
    fXLength = std::max(fVarCount, 0);
  }
  // Indices count from 1, and one outside the allocated length is ignored. The rate is set to zero
  // along with each value.
  auto setState = [&](int i, double x) {
    if (i >= 1 && i <= fXLength) {
      xss[1][i] = x;
      xss[2][i] = 0;
    }
  };

  // Tree joints are numbered from 0 and cut joints after fSizeCount. With fSizeCount = 5, tree
  // joints of 2 and 3 coordinates get offsets 0 and 2, and a cut joint gets 5. ct and cc hand out
  // the offsets, while ft and fc count the states filled.
  int ct = 0, cc = fSizeCount, ft = 0, fc = fSizeCount;
  const int count = Owner ? Owner->ElementCount(numerics::etJoint, false, true) : 0;
  const std::vector<int32_t>* sequence = Owner ? &Owner->JointSequence : nullptr;
  for (int i = 0; i < count && i < SimJointList.Count(); ++i) {
    // Simulation joints follow the model's joint sequence: with {2, 0, 1}, simulation joint 0 is
    // made from input joint 2. Positions beyond the sequence use their own index.
    const int index = sequence && size_t(i) < sequence->size() ? (*sequence)[size_t(i)] : i;
    auto* J = dynamic_cast<model::TJoint*>(Owner->GetElement(index, numerics::etJoint, false));
    TSimJoint* s = SimJointList.Get(i);
    if (!J) continue;
    J->SimulationElement = s;
    if (!J->JointData()) continue;
    s->Parent = J;
    J->SimulJoint = s;
    s->sCoorIndex = -1;
    s->jdata = J;
    s->sJointType = J->ElementType();
    s->OfsetIndex = J->OfsetIndex;

    if (J->ExternalEl() && !Owner->IncludedElement(J)) {
      s->sExtJoint = true;
    } else {
      s->sExtJoint = false;
      // This must come before the body numbers are read below, since it changes the joint's second
      // body.
      if (J->ExternalEl() && J->ExtConnectionPoint())
        if (auto* carrier = dynamic_cast<model::TBody*>(J->ExtConnectionPoint()->Parent())) J->SetBody2(carrier);
    }

    s->jBody1 = BodyNumber(J->Body1());
    s->jBody2 = BodyNumber(J->Body2());
    s->fsNDOF = J->gen_var;
    s->jDirection = J->direction;
    // After the swap jBody1 is the inner body, on which Body_hinge and WaySteps rely. A joint from
    // body 4 to body 2 with direction -1 is stored as 2 and 4.
    if (s->jDirection < 0) std::swap(s->jBody1, s->jBody2);
    s->sJointCut = J->CutJoint();

    if (s->sJointCut) {
      if (!s->sExtJoint) ++InternalCutCount;
      s->sCoorIndex = s->sCoorIndex0 = cc;
      cc += s->fsNDOF;
    } else {
      s->sCoorIndex = ct;
      ct += s->fsNDOF;
      // Stored from 1 and read back with j - 1 below. Cut joints are left out because they are not
      // on a body's way to the base.
      if (Body_hinge && s->jBody2 >= 1 && s->jBody2 <= fBodyCount) Body_hinge[s->jBody2] = i + 1;
    }

    if (model::TGeneralizedJoint* g = J->IsGeneralizedFamily() ? J->GeneralizedData() : nullptr) {
      const int n = g->ETList.Count();
      for (int k = 0; k < n; ++k) {
        // A reversed joint is read from the end of its list, in keeping with the swapped bodies:
        // with n = 3, k = 0 takes entry 2.
        model::TET* et = g->ETList[s->jDirection < 1 ? n - 1 - k : k];
        model::TETGeneral* d = et->General();
        if (!et->Data() || !et->Enabled()) continue;
        const int kind = et->ETType();
        if (kind == model::etRV && d) {
          // The input model's own value is overwritten, 90 becoming 1.5708, before setState reads
          // it. The record keeps its address and both values so that the degrees can be put back.
          TConvertedCoordinate c{et, &d->lCoord0, d->lCoord0, d->lCoord0 * M_PI / 180};
          d->lCoord0 = c.Radians;
          fConvertedCoordinates.push_back(c);
        }
        if (kind != model::etTC && d) d->SimEVector.Normalize();
        if (kind == model::etTV || kind == model::etRV) {
          int& f = s->sJointCut ? fc : ft;
          ++f;
          setState(f, d ? d->lCoord0 : 0.0);
        }
      }
    } else if (s->sJointType == model::jtFictitious) {
      auto* fict = dynamic_cast<model::TFictJoint*>(J->JointData());
      if (fict && !fict->CutJoint()) {
        const int m = fict->CoordNumber();
        // The translations come first and the four Euler parameters last. With ft = 6 and m = 7,
        // p_ind is 6 and 9: the translations fill states 7 to 9, the parameters 10 to 13, and ft
        // moves on to 13.
        s->p_ind[1] = ft;
        s->p_ind[2] = ft + m - 4;
        double q[4];
        FreeJointEulerParameters(fict->angle, fict->SimEVector, q);
        for (int k = 0; k < 4; ++k) setState(s->p_ind[2] + 1 + k, q[k]);
        int slot = s->p_ind[1];
        for (int a = 1; a <= 3; ++a)
          if (fict->TranslationsEnabled[size_t(a - 1)]) setState(++slot, fict->Coordinates[a]);
        ft += m;
      }
    }
  }

  // The profile of the mass matrix.
  if (UseProfiles && fSizeCount > 0) {
    if (fProfileLength < fSizeCount) {
      numerics::FreeIntVec(MassIndxVert);
      numerics::FreeIntVec(MassIndxHor);
      numerics::AllocIntVec(MassIndxVert, fSizeCount);
      numerics::AllocIntVec(MassIndxHor, fSizeCount);
      fProfileLength = fSizeCount;
    }
    ReadMassProfile();
  }

  // Every body's step toward the base: its own joint and that joint's
  // inner body; the ways of all bodies follow these steps.
  if (Body_hinge)
    for (int b = 1; b <= fBodyCount && size_t(b) < WaySteps.size(); ++b) {
      const int j = Body_hinge[b];
      if (j < 1 || j > fJointCount || j > SimJointList.Count()) continue;
      const TSimJoint* joint = SimJointList.Get(j - 1);
      // A body held by joint 2, which has one coordinate and stands on body 1, gets the step {2,
      // 1, 1}.
      WaySteps[size_t(b)] = TWayStep{j, joint->fsNDOF, joint->jBody1};
    }
  // The joints from the leaves toward the base, for the passes that carry
  // loads from children to parents.
  SetBodySequence();
}

// The input joints read the state through these pointers without a copy, so this has to be called
// again whenever the vectors move. Empty arguments detach the joints.
void TSimSubsystem::SetJointLocalCoords(numerics::VectRPtr X, numerics::VectRPtr XPred, numerics::VectRPtr V,
                                        numerics::VectRPtr VPred, numerics::VectRPtr A, numerics::VectRPtr APred) {
  for (TSimJoint* s : SimJointList) {
    model::TJoint* J = s->jdata;
    if (!J) continue;
    // A joint whose coordinates do not fit gets null pointers. With fVarCount = 6, offset 4 and
    // two coordinates just fit, and the pointer leads to element 5, because the vectors count from
    // 1.
    const bool placed = s->sCoorIndex >= 0 && s->sCoorIndex + s->fsNDOF <= fVarCount;
    auto at = [&](numerics::VectRPtr P) { return placed && P ? &P[s->sCoorIndex + 1] : nullptr; };
    J->SLocalCoordArray = at(X);
    J->SLocalCoordArrayPredict = at(XPred);
    J->SLocalVelocArray = at(V);
    J->SLocalVelocArrayPredict = at(VPred);
    J->SLocalAccArray = at(A);
    J->SLocalAccArrayPredict = at(APred);
  }
}

void TSimSubsystem::RestoreInputCoordinates() {
  // An untouched value gets its saved degrees back exactly, free of rounding; one changed during
  // the run is converted, 0.5 becoming about 28.65. Clearing the records afterwards keeps a second
  // call from converting again.
  for (const TConvertedCoordinate& c : fConvertedCoordinates)
    if (c.Value) *c.Value = *c.Value == c.Radians ? c.Degrees : *c.Value * 180 / M_PI;
  fConvertedCoordinates.clear();
  SetJointLocalCoords({}, {}, {}, {}, {}, {});
}

// Switches the values between units and keeps the records, so it can be reversed. The values must
// be in the other unit beforehand: 90 degrees converted to degrees once more would become about
// 5156.6.
void TSimSubsystem::SetInputCoordinatesInDegrees(bool Degrees) {
  for (const TConvertedCoordinate& c : fConvertedCoordinates) {
    if (!c.Value) continue;
    double& v = *c.Value;
    if (Degrees)
      v = v == c.Radians ? c.Degrees : v * 180 / M_PI;
    else
      v = v == c.Degrees ? c.Radians : v * M_PI / 180;
  }
}

void TSimSubsystem::SubsInitialFreeMem() {
  // The input joints are detached before the base class releases its memory, so they keep no
  // pointers into vectors that may go.
  SetJointLocalCoords({}, {}, {}, {}, {}, {});
  TSimGeneralSubsystem::SubsInitialFreeMem();
  SJointMatrix.clear();
  JointJacobiVector.clear();
}

}  // namespace zq::sim
