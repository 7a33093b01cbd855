#include "sim/core/MainObject.h"

#include "base/Messages.h"

namespace zq::sim {

std::unique_ptr<TMainObject> MainObject;
std::unique_ptr<TTreeList> TreeList;
std::unique_ptr<TSimSubsystemArray> SimulationSubsystems;
TObject* SimulationModelObject = nullptr;
double ModelTime = 0;
int SolverMode = 0;

void TSimRigidBody::GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int, bool roGlobal) const {
  const numerics::TVector3 r = roGlobal ? rho : Ai0.T_mul(rho);
  v = Vi0.add(Omi0.x(r));
}

double TSimRigidBody::GetNumericInertia(int Index) const {
  return Index >= 0 && Index < 10 ? NumericInertia[size_t(Index)] : 0.0;
}

int TSimSubsystemArray::Add(std::unique_ptr<TSimGeneralSubsystem> Subsystem) {
  fItems.push_back(std::move(Subsystem));
  return Count();
}

double TMainObject::GetMOTime() const {
  if (!TreeList || TreeList->Count() == 0) return 0;
  return TreeList->First()->Time();
}

void TMainObject::SetMOTime(double t) {
  ModelTime = t;
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->SetTime(t);
}

void InitMainObjectUnit() {
  MainObject = std::make_unique<TMainObject>();
  TreeList = std::make_unique<TTreeList>();
  base::SimulationTimeHook = [] { return MainObject ? MainObject->GetMOTime() : 0.0; };
}

void FreeMainObjectUnit() {
  base::SimulationTimeHook = nullptr;
  SimulationSubsystems.reset();
  SimulationModelObject = nullptr;
  TreeList.reset();
  MainObject.reset();
}

}  // namespace zq::sim
