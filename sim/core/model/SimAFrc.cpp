/*
 * Evaluates a prescribed force and torque and applies them to two bodies. The constructor prepares
 * one of two sources, six compiled formulas or a table over time, and Compute reads it at the
 * current time. Compute turns the components to global axes and leaves them in Force, Torque,
 * Moments and GlobalPoints[2]. ApplyToBodies and ComputeResults work from this stored state, so
 * Compute has to run before them.
 */
#include "sim/core/model/SimAFrc.h"

#include <cmath>
#include <exception>

#include "expr/Parser.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/forces/AppliedForce.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Exception.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double ZeroForce = 1e-12;

bool ForceIsZero(const TVector3& F) {
  return std::fabs(F._[1]) <= ZeroForce && std::fabs(F._[2]) <= ZeroForce && std::fabs(F._[3]) <= ZeroForce;
}

bool IsZero(const TVector3& T) { return T.abs2() == 0; }

}  // namespace

TSimAFrc::TSimAFrc(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  // With a parent of another type Owner stays null; Compute and ComputeResults then return early.
  Owner = dynamic_cast<model::TAFrc*>(AParent);
  if (!Owner) return;
  ForceType = Owner->ForceDataType;
  ExternalComputation = false;
  Owner->Refresh();
  LocalPoints[1] = Owner->GetPoints(1);
  LocalPoints[2] = Owner->GetPoints(2);
  if (ForceType != 0) {
    model::TForceFileColumns columns;
    if (Owner->TFileDataArray(columns)) ForceDataArray = std::move(columns);
    OnSimulationStarts = [this] { SimulationStarts(); };
    // Without at least two columns and two rows TMax is -2, so no time from 0 on passes the test t
    // < TMax and the force stays zero.
    TMax = ForceDataArray.size() >= 2 && ForceDataArray[0].size() > 1 ? ForceDataArray[0].back() : -2.0;
  } else {
    if (!expr::GlobalParser) expr::CreateGlobalParser();
    expr::TParser& parser = *expr::GlobalParser;
    parser.Clear();
    // The formulas are bound to beT itself, which is why Compute sets beT before evaluating them.
    parser.AddVariable("t", &beT);
    if (model::TZQCustomObject* owner = Owner->ElOwner()) {
      if (owner->IdentifierList) parser.OnGetIdentifierReference = owner->IdentifierList->ValueReferenceHandler();
      parser.OnGetVariableReference = owner->VariableReferenceHandler();
    }
    fEvaluators = std::make_unique<expr::TEvaluatorList>();
    // A component that does not compile stays an empty slot: it gives 0.
    for (int k = 0; k < 6; ++k) {
      try {
        // Slots 0-2 are the force, 3-5 the torque: k = 4 compiles Force[1][1], the second torque
        // component.
        fEvaluators->AddFormula(Owner->Force[size_t(k / 3)][size_t(k % 3)]);
      } catch (const EFatalError&) {
        parser.Clear();
        throw;
      } catch (...) {
      }
    }
    parser.Clear();
  }
  BodyRef = GetSimBody(Owner->BodyRef(), iBodyRef, isubsRef);
  SetStiff(false);
}

TSimAFrc::~TSimAFrc() = default;

TSimBasicElement* NewSimAFrc(model::TAFrc& Element, int ForceIndex) {
  auto* f = new TSimAFrc(&Element);
  f->ForceIndex = ForceIndex;
  return f;
}

void TSimAFrc::SetStiff(bool) { fStiff = false; }

void TSimAFrc::RefreshExpressions(bool ForcesOnly) {
  TSimAppliedForce::RefreshExpressions(ForcesOnly);
  if (Owner) LocalPoints[2] = Owner->GetPoints(2);
}

// The table search steps back at most one row per evaluation, so a new run must reset PosIndex to
// find early times again.
void TSimAFrc::SimulationStarts() {
  PosIndex = 0;
  GlobalPoints[1] = GlobalPoints[2] = TVector3(0.0);
}

// The transposed body matrix leads from body to global axes; without a reference body both vectors
// stay as they are.
void TSimAFrc::ToGlobalAxes(TVector3& F, TVector3& T) const {
  if (iBodyRef > 0 && BodyRef) {
    const TMatrix3 A = BodyRef->GetAi0Body();
    F = A.T_mul(F);
    if (!IsZero(T)) T = A.T_mul(T);
  }
}

void TSimAFrc::Compute() {
  ForceComputed = Enabled();
  if (!ForceComputed || !Owner) return;
  beT = LocalT();
  try {
    TVector3 F(0.0), T(0.0);
    if (ForceType != 0) {
      const double t = MainObject ? MainObject->GetMOTime() : ModelTime;
      // From the last table time on the force is zero, not held at the last row.
      if (t < TMax) {
        const numerics::TDoubleArray& times = ForceDataArray[0];
        const int last = int(times.size()) - 1;
        // One row back lets the search follow a time that has dropped into the preceding interval.
        if (PosIndex > 0) --PosIndex;
        while (PosIndex <= last && t >= times[size_t(PosIndex)]) ++PosIndex;
        if (PosIndex > last) PosIndex = last;
        double dt = 0;
        if (PosIndex > 0) {
          dt = times[size_t(PosIndex)] - times[size_t(PosIndex - 1)];
        } else {
          // Before the first time dt stays 0, so s = 0 and the first row's values are used.
          PosIndex = 1;
        }
        // With times 0, 1, 3 and t = 2, PosIndex is 2, dt is 2 and s is 0.5.
        const double s = dt > 0 ? (t - times[size_t(PosIndex - 1)]) / dt : 0;
        size_t column = 1;
        for (int j = 0; j < 6; ++j) {
          // Components absent from the file use up no column: with only j = 0 and j = 4 present,
          // column 1 goes to F._[1] and column 2 to T._[2].
          if (!Owner->ForceInFile[size_t(j)]) continue;
          if (column >= ForceDataArray.size()) break;
          const numerics::TDoubleArray& y = ForceDataArray[column++];
          if (size_t(PosIndex) >= y.size()) continue;
          const double v = y[size_t(PosIndex - 1)] + (y[size_t(PosIndex)] - y[size_t(PosIndex - 1)]) * s;
          (j < 3 ? F : T)._[j % 3 + 1] = v;
        }
        ToGlobalAxes(F, T);
      }
    } else {
      // Force and Torque are overwritten below with global values, so the caller sets both afresh,
      // in the element's input axes, before each Compute.
      if (ExternalComputation) {
        F = Force;
        T = Torque;
      } else if (fEvaluators) {
        for (int k = 1; k <= 3; ++k) {
          F._[k] = fEvaluators->GetEvaluate(k - 1);
          T._[k] = fEvaluators->GetEvaluate(k + 2);
        }
      }
      // The force counts as zero within 1e-12 per component, the torque only when exactly zero.
      // Clearing ForceComputed also keeps AddForceWithoutComputing from applying anything.
      if (ForceIsZero(F) && IsZero(T)) {
        Force = F;
        Torque = TVector3(0.0);
        ForceComputed = false;
        return;
      }
      // Only this branch uses the subsystem's orientation; file components without a reference
      // body are taken as global.
      if (iBodyRef < 1) {
        TSimSubsystem* ss = GetSimSubsystem(isubsParent);
        if (ss && ss->OrientationPresented) {
          F = ss->ssOrientation.mul(F);
          if (!IsZero(T)) T = ss->ssOrientation.mul(T);
        }
      } else {
        ToGlobalAxes(F, T);
      }
    }
    Force = F;
    Torque = T;
    Moments[1] = Moments[2] = TVector3(0.0);
    if (SimBody2) SimBody2->GetBodyPoint(LocalPoints[2], GlobalPoints[2], IndexPoints[2], false);
    if (!IsZero(T)) {
      // Moments are held in each body's own axes, with the opposite sign on body 1.
      if (ibody1 > 0 && SimBody1) Moments[1] = SimBody1->GetAi0Body().mul(T).mul(-1.0);
      if (ibody2 > 0 && SimBody2) Moments[2] = SimBody2->GetAi0Body().mul(T);
    }
    // Under parallel force evaluation the result is only stored here, and AddForceWithoutComputing
    // applies it.
    if (!(MainObject && MainObject->DoParallelForce())) ApplyToBodies();
  } catch (const EFatalError&) {
    throw;
  } catch (const std::exception&) {
    // The element applies nothing in this evaluation.
  }
}

void TSimAFrc::ApplyToBodies() {
  TVector3 p1(0.0);
  // Body 1 takes the force at body 2's global point, expressed in its own axes: origin (1,0,0),
  // point (3,0,0) and unrotated axes give p1 = (2,0,0).
  if (ibody1 > 0 && SimBody1) p1 = SimBody1->GetAi0Body().mul(GlobalPoints[2].sub(SimBody1->GetRi0Body()));
  AddForce(Force, Moments[1], Moments[2], p1, LocalPoints[2], true);
}

void TSimAFrc::AddForceWithoutComputing() {
  if (ForceComputed) ApplyToBodies();
}

void TSimAFrc::ComputeResults() {
  if (!Owner || Owner->NResults() <= 0) return;
  // AddResults comes first because the values below overwrite the last entry of each result array;
  // empty arrays are skipped.
  Owner->AddResults();
  const TMatrix3 A = iBodyRef > 0 && BodyRef ? BodyRef->GetAi0Body() : TMatrix3(1.0);
  const TVector3 f = A.mul(Force), m = A.mul(Torque);
  for (int k = 0; k < 3; ++k) {
    if (size_t(k) < Owner->Results.size() && !Owner->Results[size_t(k)].empty())
      Owner->Results[size_t(k)].back() = float(f._[k + 1]);
    if (size_t(k + 3) < Owner->Results.size() && !Owner->Results[size_t(k + 3)].empty())
      Owner->Results[size_t(k + 3)].back() = float(m._[k + 1]);
  }
}

}  // namespace zq::sim
