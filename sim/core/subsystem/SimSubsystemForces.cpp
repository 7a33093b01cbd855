// The typed force lists of a simulation subsystem: look-ups by number, by
// input element and by body, and the registration of the forces under the
// coordinates they depend on.

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/TimeFunctions.h"
#include "model/joints/FictJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/RowMatrices.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::sim {

using numerics::TVector3;

namespace {

// The simulation body stands for the input body Body.
bool BelongsTo(const TSimCustomBody* b, const model::TBody* Body) {
  // Returns false when either pointer is null. A rigid body with ParentBody set is decided by that
  // field alone; any other body falls back to comparing Parent, with Body cast to TBasicElement so
  // that both sides are pointers of the same type.
  if (!b || !Body) return false;
  if (auto* rigid = dynamic_cast<const TSimRigidBody*>(b); rigid && rigid->ParentBody) return rigid->ParentBody == Body;
  return b->Parent == static_cast<const model::TBasicElement*>(Body);
}

}  // namespace

// Index is a 0-based number running through the lists in the order of SimForceList. Each list's
// count is subtracted until the rest falls inside one: with lists of 3 and 2 elements, Index 4
// becomes 1 and picks the second entry of the second list. Changing the order of the lists
// therefore renumbers the forces. The result is null for a negative number, for one past the end
// and for an entry that is not a TSimAppliedForce.
TSimAppliedForce* TSimSubsystem::GetSimForce(int Index) const {
  if (Index < 0) return nullptr;
  for (const numerics::TOOList* list : SimForceList) {
    if (Index < list->Count()) return dynamic_cast<TSimAppliedForce*>(list->Get(Index));
    Index -= list->Count();
  }
  return nullptr;
}

TSimBasicElement* TSimSubsystem::GetSimForceByParent(const model::TBasicElement* aParent) const {
  if (!aParent) return nullptr;
  TSimBasicElement* found = nullptr;
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* e = dynamic_cast<TSimBasicElement*>(list->Get(i));
      if (e && e->Parent == aParent) {
        found = e;
        // Leaves only the inner loop. The first match within a list counts, but a match in a later
        // list replaces it, so for a parent with elements in several lists the last such list
        // decides.
        break;
      }
    }
  return found;
}

// Appends to List without clearing it, and the search before push_back keeps an element from
// appearing twice, so calls for several bodies can share one vector.
void TSimSubsystem::AddForceList(std::vector<TSimBasicElement*>& List, const model::TBody* Body) const {
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* e = dynamic_cast<TSimBiLinkElement*>(list->Get(i));
      if (!e) continue;
      // The first body counts only for applied forces; other two-body elements are found through
      // their second body alone.
      const bool byBody1 = dynamic_cast<TSimAppliedForce*>(e) && BelongsTo(e->SimBody1, Body);
      const bool byBody2 = BelongsTo(e->SimBody2, Body);
      if ((byBody1 || byBody2) && std::find(List.begin(), List.end(), e) == List.end()) List.push_back(e);
    }
}

// Files each enabled force under the global coordinates of its two bodies, a global number being
// the body's own coordinate plus the SizeShift of the subsystem that body belongs to.
// ComputeForces later looks the forces up here by the same number. Entries are appended and
// nothing is cleared, so a table that is already filled keeps its old entries.
void TSimSubsystem::GetForcesForIndex(std::vector<std::vector<TSimAppliedForce*>>& ForceforIndex) const {
  // The table is sized once for the largest coordinate of the pass.
  auto shiftOf = [](int isubs) {
    TSimSubsystem* ss = GetSimSubsystem(isubs);
    return ss ? ss->SizeShift : 0;
  };
  int top = 0;
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* f = dynamic_cast<TSimAppliedForce*>(list->Get(i));
      if (!f || !f->Enabled()) continue;
      if (f->SimBody1)
        for (int c : f->SimBody1->CoordArray) top = std::max(top, c + shiftOf(f->isubs1));
      if (f->SimBody2)
        for (int c : f->SimBody2->CoordArray) top = std::max(top, c + shiftOf(f->isubs2));
    }
  // The extra element makes the largest coordinate a valid index. Slot 0 stays unused because put
  // drops numbers below 1. The table only grows, and stays as it is when no enabled force has a
  // coordinate.
  if (top > 0 && int(ForceforIndex.size()) <= top) ForceforIndex.resize(size_t(top) + 1);
  auto put = [&](TSimAppliedForce* f, int c, int isubs) {
    TSimSubsystem* ss = GetSimSubsystem(isubs);
    const int g = c + (ss ? ss->SizeShift : 0);
    if (g < 1) return;
    if (int(ForceforIndex.size()) <= g) ForceforIndex.resize(size_t(g) + 1);
    ForceforIndex[size_t(g)].push_back(f);
  };
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* f = dynamic_cast<TSimAppliedForce*>(list->Get(i));
      if (!f || !f->Enabled()) continue;
      const std::vector<int>* first = f->SimBody1 ? &f->SimBody1->CoordArray : nullptr;
      if (first)
        for (int c : *first) put(f, c, f->isubs1);
      if (!f->SimBody2) continue;
      const bool sameSubsystem = f->isubs1 == f->isubs2;
      for (int c : f->SimBody2->CoordArray) {
        // Coordinates are compared without their shift, which is valid only within one subsystem.
        // With SizeShift 6, first body {1, 2} and second body {1, 2, 3}, the force is filed under
        // 7, 8 and 9, once each; without this test it would stand twice under 7 and 8.
        if (sameSubsystem && first && std::find(first->begin(), first->end(), c) != first->end()) continue;
        put(f, c, f->isubs2);
      }
    }
}

namespace {

// The subsystem with global number Subsystem owns global coordinate Index.
bool CoordinatePresented(int Subsystem, int Index) {
  const TSimSubsystem* ss = GetSimSubsystem(Subsystem);
  // Global coordinates are 1-based, so the range excludes SizeShift itself and includes its upper
  // end: shift 6 and size 4 give 7 to 10.
  return ss && Index > ss->SizeShift && Index <= ss->SizeShift + ss->SizeCount();
}

// Texts 1751 (with the element's class) and 1752 (with its input element's
// name) of an element that failed during the force pass.
void ReportFailedElement(const TSimAppliedForce& f, const std::string& Reason) {
  // The line with the input element's name is added only if the element has a parent, and the
  // reason only if it is not empty, as for exceptions not derived from std::exception.
  std::string text = Format(base::LocalisedStrings(1751), {f.ClassName()});
  if (f.Parent) text += "\r\n" + Format(base::LocalisedStrings(1752), {f.Parent->Name()});
  if (!Reason.empty()) text += "\r\n" + Reason;
  SimulationErrorCode = 1000000;
  base::ShowProgramMessage(text, base::mtError, {base::mbOK}, 0, false);
}

}  // namespace

// With aIndex -1 every applied force is computed. Otherwise aIndex is a global coordinate: forces
// filed under it in ForceforIndex are computed anew, and those that merely touch the subsystem
// owning it go through AddForceWithoutComputing. A force that meets neither condition is left out
// of the pass.
void TSimSubsystem::ComputeForces(int aItree, int aIndex) {
  (void)aItree;
  // With the model's exact force Jacobians the iteration matrix takes both
  // triangles of JMq/JMv, which need not be symmetric.
  sSimmetricMassMatrix = !(MainObject && MainObject->UseExactJM);
  ComputeGravity();
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* f = dynamic_cast<TSimAppliedForce*>(list->Get(i));
      if (!f) continue;
      try {
        if (aIndex == -1) {
          f->Compute();
          continue;
        }
        // The null and range tests come first, so a missing or shorter table simply means that the
        // force is not listed.
        const bool listed = ForceforIndex && aIndex >= 0 && size_t(aIndex) < ForceforIndex->size() &&
                            std::find((*ForceforIndex)[size_t(aIndex)].begin(), (*ForceforIndex)[size_t(aIndex)].end(),
                                      f) != (*ForceforIndex)[size_t(aIndex)].end();
        if (listed)
          f->Compute();
        else if ((f->ibody1 > 0 && CoordinatePresented(f->isubs1, aIndex)) ||
                 (f->ibody2 >= 1 && CoordinatePresented(f->isubs2, aIndex)))
          f->AddForceWithoutComputing();
      } catch (const std::exception& E) {
        ReportFailedElement(*f, E.what());
        // The first failure ends the whole pass: the remaining forces, the cut joint forces and
        // the library forces are not computed. The error code set by ReportFailedElement is what
        // remains for callers to see, since nothing is returned or rethrown.
        return;
      } catch (...) {
        ReportFailedElement(*f, {});
        return;
      }
    }
  if (ResultReplay)
    for (int i = 0; i < CutJointList.Count(); ++i) {
      auto* c = dynamic_cast<TSimCutJoint*>(CutJointList.Get(i));
      if (!c || !c->SimBody1 || !c->SimBody2) continue;
      // In a replay this moment is derived from Force, the offset between the two bodies and
      // Moments[2], so those must already hold the values of the replayed instant.
      c->Moments[1] = c->Force.x(c->SimBody2->GetRi0Body().sub(c->SimBody1->GetRi0Body())).sub(c->Moments[2]);
    }
  if (fNumericEquations) ComputeCutJointForces();
  ComputeLibraryForces();
}

void TSimSubsystem::ComputeLibraryForces() {
  // The tree is tested too because the call reads its time.
  if (ssAllProc.ForceFuncCalc && ssTreeInfo)
    ssAllProc.ForceFuncCalc(ssTreeInfo->Time(), IntegrSet.pred_[1], IntegrSet.pred_[2], ssIndex);
}

void TSimSubsystem::ComputeCutJointForces() {
  for (int i = 0; i < CutJointList.Count(); ++i) {
    auto* c = dynamic_cast<TSimCutGeneralized*>(CutJointList.Get(i));
    auto* J = c ? dynamic_cast<model::TJoint*>(c->Parent) : nullptr;
    // The cast to TSimCutGeneralized does not suffice; the input joint must also belong to the
    // generalized family.
    if (J && J->IsGeneralizedFamily()) c->ComputeJointForces(false);
  }
}

// Zeroes the joint Jacobian entries before a new evaluation, because AddLocalForceJacobianMatrix
// adds whatever they hold to the matrix. Then it computes the variables marked FirstCompute;
// ComputeSecond takes the others, provided they are SingleComputable, so no variable is computed
// by both.
void TSimSubsystem::ComputeFirst() {
  if (UseJacobians) std::fill(JointJacobiVector.begin(), JointJacobiVector.end(), 0.0);
  for (TObject* o : SimVarList)
    if (auto* v = dynamic_cast<model::TZQVariable*>(o); v && v->FirstCompute) v->Compute();
}

void TSimSubsystem::ComputeSecond() {
  for (TObject* o : SimVarList)
    if (auto* v = dynamic_cast<model::TZQVariable*>(o); v && !v->FirstCompute && v->SingleComputable) v->Compute();
}

void TSimSubsystem::Refresh() {
  // In the element-parallel mode the bodies are refreshed only at time 0 or without a tree. The
  // Computed flags of the variables are reset in every mode. Bodies are numbered from 1.
  if (SolverMode != ElementParallelSolverMode || !ssTreeInfo || ssTreeInfo->Time() == 0)
    for (int b = 1; b <= fBodyCount && b < ArrayOfBody.Count(); ++b) ArrayOfBody.Get(b)->Refresh();
  for (TObject* o : SimVarList)
    if (auto* v = dynamic_cast<model::TZQVariable*>(o)) v->Computed = false;
}

double TSimSubsystem::KineticEnergy() const {
  double e = 0;
  for (int b = 1; b <= fBodyCount && b < ArrayOfBody.Count(); ++b) e += ArrayOfBody.Get(b)->KineticEnergy();
  return e;
}

void TSimSubsystem::ComputeResults() {
  for (TSimJoint* j : SimJointList) j->ComputeResults();
  for (int b = 1; b <= fBodyCount && b < ArrayOfBody.Count(); ++b) ArrayOfBody.Get(b)->ComputeResults();
  for (numerics::TOOList* list : {&BipolarFrcList, &ScalarTqrList, &LinearFrcList, &SimAFrcList, &CamList, &GearingList})
    for (int i = 0; i < list->Count(); ++i)
      if (auto* e = dynamic_cast<TSimBasicElement*>(list->Get(i))) e->ComputeResults();
}

void TSimSubsystem::StoreForceResults() {
  // Uses the running numbers of GetSimForce, which yields null for entries that are not applied
  // forces; those are skipped.
  for (int i = 0; i < ForceCount(); ++i)
    if (TSimAppliedForce* f = GetSimForce(i)) f->StoreResults();
}

void TSimSubsystem::ComputeAutoDetection() {
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i)
      if (auto* e = dynamic_cast<TSimBiLinkElement*>(list->Get(i))) e->ComputeAutoDetection();
}

namespace {

// Each component is tested against the tolerance by itself, whereas NotUnit compares the sum over
// all nine entries: nine deviations of 2e-13 add up to 1.8e-12 and already count as a rotation.
bool NonZero(const TVector3& v) {
  return std::fabs(v[1]) > 1e-12 || std::fabs(v[2]) > 1e-12 || std::fabs(v[3]) > 1e-12;
}

bool NotUnit(const numerics::TMatrix3& m) {
  double d = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) d += std::fabs(m._[i][j] - (i == j ? 1.0 : 0.0));
  return d >= 1e-12;
}

}  // namespace

// Does nothing without an Owner, whose identifiers the expressions need. ForcesOnly skips bodies,
// fictitious joints, base position and cut joints, but gravity, forces, bearings, sensors and
// curves are still refreshed.
void TSimSubsystem::RefreshExpressions(bool ForcesOnly) {
  if (!Owner) return;
  if (!ForcesOnly) {
    for (int b = 1; b <= fBodyCount && b < ArrayOfBody.Count(); ++b) ArrayOfBody.Get(b)->RefreshExpressions(false);
    for (TObject* o : Owner->ElementsOf(numerics::etJoint, false))
      if (auto* J = dynamic_cast<model::TJoint*>(o); J && J->CutJoint())
        if (auto* fict = dynamic_cast<model::TFictJoint*>(J->JointData())) fict->Refresh();
    ssPosition = Owner->basePosition;
    PositionPresented = NonZero(ssPosition);
    ssOrientation = Owner->baseOrientation;
    OrientationPresented = NotUnit(ssOrientation);
    for (int i = 0; i < CutJointList.Count(); ++i)
      if (auto* c = dynamic_cast<TSimBasicElement*>(CutJointList.Get(i))) c->RefreshExpressions(false);
  }
  // IGravitation counts from 1, the input's Gravitation from 0.
  for (int i = 1; i <= 3; ++i)
    IGravitation[i] = model::GetExpressionValue(Owner->IdentifierList.get(), Owner->Gravitation[size_t(i - 1)]);
  for (numerics::TOOList* list : SimForceList)
    for (int i = 0; list && i < list->Count(); ++i)
      if (auto* e = dynamic_cast<TSimBasicElement*>(list->Get(i))) e->RefreshExpressions(ForcesOnly);
  for (int i = 0; i < BearingList.Count(); ++i)
    if (auto* e = dynamic_cast<TSimBasicElement*>(BearingList.Get(i))) e->RefreshExpressions(ForcesOnly);
  // Sensors: the point of a sensor on a body, with that body's number.
  const std::vector<TObject*> sensors = Owner->ElementsOf(numerics::etSensor, false);
  // Both arrays are indexed by the sensor's position in the list and only grow. A sensor skipped
  // below keeps its previous entries, or zeros if its slot is new.
  if (SimSensors.size() < sensors.size()) SimSensors.resize(sensors.size(), TVector3(0.0));
  if (SimSensorBodies.size() < sensors.size()) SimSensorBodies.resize(sensors.size(), 0);
  for (size_t i = 0; i < sensors.size(); ++i) {
    auto* sensor = dynamic_cast<model::TZQ3DPoint*>(sensors[i]);
    if (!sensor) continue;
    auto* body = dynamic_cast<model::TBody*>(sensor->Parent());
    if (!body) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(1937), {sensor->Name(), Owner->Name()}),
                               base::mtWarning, {base::mbOK}, 0, false);
      continue;
    }
    // Has to precede the read of NumericValue in the next line.
    sensor->RefreshNumeric();
    SimSensors[i] = sensor->NumericValue;
    // The body's simulation body (found in this subsystem's bodies when the
    // input body does not point at it).
    if (auto* simBody = dynamic_cast<TSimCustomBody*>(body->SimulationElement))
      SimSensorBodies[i] = simBody->bodyIndex;
    else
      SimSensorBodies[i] = std::max(SimBodyIndex(body), 0);
  }
  // Curves of time functions whose points are expressions: in the
  // identifiers of the model that owns the time function's element.
  for (TObject* o : tFileFuncList)
    if (auto* curve = dynamic_cast<curves::TCustomContinuum*>(o)) {
      const auto* tf = static_cast<const model::TTimeFunction*>(curve->HiddenParent);
      model::TZQMBSObject* m = tf && tf->Parent ? model::ElementModelObject(tf->Parent) : nullptr;
      // Falls back to the Owner's identifiers when the curve has no time function, or when that
      // has no element or model.
      model::ComputeSymbolicContinuum((m ? m : Owner)->IdentifierList.get(), *curve);
    }
  for (TObject* o : TimeCurvesAsVelList)
    if (auto* f = dynamic_cast<model::TTimeFunction*>(o)) f->SetStartValue();
}

void TSimSubsystem::AddJacobianMatrix(numerics::MatrRPtr p) {
  (void)p;
  // Only forces with a handler contribute; the handler receives the force itself, not the matrix
  // p.
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i)
      if (auto* f = dynamic_cast<TSimAppliedForce*>(list->Get(i)); f && f->AddJacobianMatrix) f->AddJacobianMatrix(*f);
}

void TSimSubsystem::AddLocalForceJacobianMatrix(numerics::MatrRPtr MM, int itree, int indss) {
  (void)itree, (void)indss;
  if (!MM) return;
  // Limited by both sizes, so a short vector is never read past its end. The vector is 0-based and
  // the matrix 1-based: with SizeShift 6, entry 0 is added to MM[7][7].
  const int n = std::min<int>(fSizeCount, int(JointJacobiVector.size()));
  for (int i = 1; i <= n; ++i) MM[i + SizeShift][i + SizeShift] += JointJacobiVector[size_t(i - 1)];
  for (TObject* o : DiffFrcList)
    if (auto* law = dynamic_cast<TDiffScalarFrc*>(o)) law->AddJacobian(MM);
}

void TSimSubsystem::SimulationStarts(bool Start) {
  numerics::ClearVec(IntegrSet.accPred, SolverLimit());
  for (TObject* o : TimeCurvesAsVelList)
    if (auto* f = dynamic_cast<model::TTimeFunction*>(o)) f->SetStartValue();
  TSimGeneralSubsystem::SimulationStarts(Start);
  // Refreshes the bodies and variables only when called with Start false, after the base class has
  // done its part.
  if (!Start) Refresh();
}

void TSimSubsystem::StepEnd() {
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i)
      if (auto* f = dynamic_cast<TSimAppliedForce*>(list->Get(i))) f->StepEnd();
}

void TSimSubsystem::SingleStepEnd() {
  // Unlike StepEnd this reaches every basic element in the lists, not just applied forces, but
  // only those with a handler set.
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i)
      if (auto* e = dynamic_cast<TSimBasicElement*>(list->Get(i)); e && e->OnSingleStepEnd) e->OnSingleStepEnd();
  const double t = ssTreeInfo ? ssTreeInfo->Time() : 0.0;
  for (TObject* o : TimeCurvesAsVelList)
    if (auto* f = dynamic_cast<model::TTimeFunction*>(o)) {
      // The current value becomes the previous one, stamped with the tree's time, or 0 without a
      // tree. Both fields must change together to describe the same instant.
      f->PrevValue = f->CurrValue;
      f->PrevT = t;
    }
}

}  // namespace zq::sim
