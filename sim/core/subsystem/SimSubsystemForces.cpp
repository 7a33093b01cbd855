// The typed force lists of a simulation subsystem: look-ups by number, by
// input element and by body, and the registration of the forces under the
// coordinates they depend on.

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/TimeFunctions.h"
#include "model/joints/Joint.h"
#include "numerics/RowMatrices.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

namespace {

// The simulation body stands for the input body Body.
bool BelongsTo(const TSimCustomBody* b, const model::TBody* Body) {
  if (!b || !Body) return false;
  if (auto* rigid = dynamic_cast<const TSimRigidBody*>(b); rigid && rigid->ParentBody) return rigid->ParentBody == Body;
  return b->Parent == static_cast<const model::TBasicElement*>(Body);
}

}  // namespace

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
        break;
      }
    }
  return found;
}

void TSimSubsystem::AddForceList(std::vector<TSimBasicElement*>& List, const model::TBody* Body) const {
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* e = dynamic_cast<TSimBiLinkElement*>(list->Get(i));
      if (!e) continue;
      const bool byBody1 = dynamic_cast<TSimAppliedForce*>(e) && BelongsTo(e->SimBody1, Body);
      const bool byBody2 = BelongsTo(e->SimBody2, Body);
      if ((byBody1 || byBody2) && std::find(List.begin(), List.end(), e) == List.end()) List.push_back(e);
    }
}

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
        if (sameSubsystem && first && std::find(first->begin(), first->end(), c) != first->end()) continue;
        put(f, c, f->isubs2);
      }
    }
}

namespace {

// The subsystem with global number Subsystem owns global coordinate Index.
bool CoordinatePresented(int Subsystem, int Index) {
  const TSimSubsystem* ss = GetSimSubsystem(Subsystem);
  return ss && Index > ss->SizeShift && Index <= ss->SizeShift + ss->SizeCount();
}

// Texts 1751 (with the element's class) and 1752 (with its input element's
// name) of an element that failed during the force pass.
void ReportFailedElement(const TSimAppliedForce& f, const std::string& Reason) {
  std::string text = Format(base::LocalisedStrings(1751), {f.ClassName()});
  if (f.Parent) text += "\r\n" + Format(base::LocalisedStrings(1752), {f.Parent->Name()});
  if (!Reason.empty()) text += "\r\n" + Reason;
  SimulationErrorCode = 1000000;
  base::ShowProgramMessage(text, base::mtError, {base::mbOK}, 0, false);
}

}  // namespace

void TSimSubsystem::ComputeForces(int aItree, int aIndex) {
  (void)aItree;
  // The model's exact Jacobian of the mass matrix is not offered: the
  // mass matrix stays symmetric.
  sSimmetricMassMatrix = true;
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
      c->Moments[1] = c->Force.x(c->SimBody2->GetRi0Body().sub(c->SimBody1->GetRi0Body())).sub(c->Moments[2]);
    }
  if (fNumericEquations) ComputeCutJointForces();
  if (ssAllProc.ForceFuncCalc && ssTreeInfo)
    ssAllProc.ForceFuncCalc(ssTreeInfo->Time(), IntegrSet.pred_[1], IntegrSet.pred_[2], ssIndex);
}

void TSimSubsystem::ComputeCutJointForces() {
  for (int i = 0; i < CutJointList.Count(); ++i) {
    auto* c = dynamic_cast<TSimCutGeneralized*>(CutJointList.Get(i));
    auto* J = c ? dynamic_cast<model::TJoint*>(c->Parent) : nullptr;
    if (J && J->IsGeneralizedFamily()) c->ComputeJointForces(false);
  }
}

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

void TSimSubsystem::SimulationStarts(bool Start) {
  numerics::ClearVec(IntegrSet.accPred, SolverLimit());
  for (TObject* o : TimeCurvesAsVelList)
    if (auto* f = dynamic_cast<model::TTimeFunction*>(o)) f->SetStartValue();
  TSimGeneralSubsystem::SimulationStarts(Start);
  if (!Start) Refresh();
}

void TSimSubsystem::SingleStepEnd() {
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i)
      if (auto* e = dynamic_cast<TSimBasicElement*>(list->Get(i)); e && e->OnSingleStepEnd) e->OnSingleStepEnd();
  const double t = ssTreeInfo ? ssTreeInfo->Time() : 0.0;
  for (TObject* o : TimeCurvesAsVelList)
    if (auto* f = dynamic_cast<model::TTimeFunction*>(o)) {
      f->PrevValue = f->CurrValue;
      f->PrevT = t;
    }
}

}  // namespace zq::sim
