#pragma once
// The simulation model: the single object that turns the input model into
// simulation subsystems and trees and drives every step. So far it holds
// the trees, answers the model time and keeps the run-wide values that
// expression functions and the solvers read during a run.

#include <memory>

#include "numerics/OOList.h"
#include "platform/rtl/Object.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

// The trees of the open model, in the order they were formed (owning).
class TTreeList : public numerics::TOOListOf<TTreeInfo> {};

class TMainObject : public TObject {
  ZQ_CLASS(TMainObject, TObject)
 public:
  // The model time: the time of the first tree, 0 when there is none.
  double GetMOTime() const;
  // Sets ModelTime and the time of every tree.
  void SetMOTime(double t);

  // Cut joints are modelled as compliant joints over the whole model.
  bool GlobalCompliant = false;
  // Solver timings are not taken.
  bool SimpleEvolutionProcess = false;
  // The equations solvers form their Jacobian afresh at the next solve.
  bool ShouldRefreshJacobian = false;
  // The cut-joint reactions are computed with the equations.
  bool MOCutForcesCalculation = false;
  // Only the element-parallel Park method can integrate the model: a tree
  // has more equations than dense matrices take (MaxDenseOrder).
  bool PParkOnly = false;

  TMainObject();
  // The data record the open model shares with its equations libraries:
  // one per model object, owned here and referenced by every tree.
  CommonDataRec* MODataSource() const { return fDataSource.get(); }
  // Replaces the record; every tree of TreeList refers to the new one.
  void SetMODataSource(std::unique_ptr<CommonDataRec> Value);
  // Adds Tree to TreeList (which owns it) referring it to the data record.
  TTreeInfo* AddTree(TTreeInfo* Tree);

 private:
  std::unique_ptr<CommonDataRec> fDataSource;
};

// Run-wide values of a simulation. IntegrationMethod: 0 BDF, 1 ABM,
// 2 Runge-Kutta, 5 Park, 7 Newmark, 8 Gear 2, 9 Park Parallel.
extern int IntegrationMethod;
// The failure of the run, 0 while there is none.
extern int SimulationErrorCode;
// Element Jacobians enter the tree matrix.
extern bool UseJacobians;
// A mass-matrix decomposition of the run has failed.
extern bool DecompositionFailed;

// The single simulation model and the trees of the open model, from load to
// unload.
extern std::unique_ptr<TMainObject> MainObject;
extern std::unique_ptr<TTreeList> TreeList;
// Tree itree (from 1) of the list; null without one.
TTreeInfo* GetTreeInfo(int itree);

// The state of the running simulation: the subsystems are SimSubsystems
// (empty without one).
extern TObject* SimulationModelObject;  // the input model object opened for the run
extern double ModelTime;                // the time the evaluators bind to "t"
extern int SolverMode;                  // 9: the element-parallel solver
// The model was handed over by the CAD link: its subsystems never load an
// equations library and run on numeric equations.
extern bool ExternalTask;
constexpr int ElementParallelSolverMode = 9;

// Unit start-up: creates the model object and the tree list, and lets the
// program messages read the model time. Shutdown frees them.
void InitMainObjectUnit();
void FreeMainObjectUnit();

}  // namespace zq::sim
