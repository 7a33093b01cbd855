#pragma once
// What the equilibrium and the linear matrices share about the coordinates
// of the tree they work on: the subsystems in tree order, their counts, the
// Euler-parameter slots and the list of generalized coordinates.

#include <functional>
#include <vector>

#include "linan/StaticEquilibrium.h"
#include "numerics/DyxSt.h"

#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::linan {

template <class F>
void ForEachTreeSubsystem(sim::TTreeInfo& t, F&& f) {
  for (int s = 1; s <= t.NSubsTree; ++s)
    if (sim::TSimSubsystem* ss = t.Subsystem(s)) f(s, *ss);
}

// The equations count (coordinates with auxiliary variables) and the
// length of the state vectors (with the cut joints' own coordinates).
inline int NCoord(const sim::TSimSubsystem& ss) { return ss.SizeCount(); }
inline int NVel(const sim::TSimSubsystem& ss) { return ss.VarCount(); }

// The actual component of compacted Euler-parameter slot k of subsystem ss
// (the compaction of PrepareTreeQuaternions keeps the three independent
// components in the set's first three slots); k itself elsewhere.
inline int ActualCoordinate(sim::TSimSubsystem& ss, int k) {
  for (int j = 0; j < ss.QuaternionList.Count(); ++j)
    if (auto* q = dynamic_cast<sim::TSimQuaternion*>(ss.QuaternionList.Get(j))) {
      const int slot = k - q->iquater;
      if (slot >= 1 && slot <= 3 && q->qundep[slot] > 0) return q->qundep[slot];
    }
  return k;
}

// A generalized coordinate: tree position and local coordinate (both 0 for
// a position the markers leave without a coordinate).
struct TFreeCoordinate {
  int s = 0, k = 0;
};

// The n generalized coordinates in tree order: every coordinate marked 1 in
// its subsystem's IndxG.
inline std::vector<TFreeCoordinate> FreeCoordinates(sim::TTreeInfo& t, int n) {
  std::vector<TFreeCoordinate> list(size_t(n > 0 ? n : 0));
  int p = 0;
  ForEachTreeSubsystem(t, [&](int s, sim::TSimSubsystem& ss) {
    for (int k = 1; k <= NCoord(ss) && ss.IndxG; ++k)
      if (ss.IndxG[k] == 1 && p < n) list[size_t(p++)] = {s, k};
  });
  return list;
}

// The constraint groups of tree Tree formed and eliminated (each dependent
// coordinate with coefficient 1 in its own equation only); their number.
int EliminatedConstraintGroups(sim::TTreeInfo& t, int Tree);
// The start of a linear-analysis computation on tree t (the first): every
// subsystem refreshed, its step corrections cleared, its velocities zeroed
// (ZeroVelocities, not for ModelFlag5) and copied to the predictors;
// ConstraintsPresent set; the tree evaluated and every force computed once
// in the initial force pass.
void StartTreeForLinearAnalysis(sim::TTreeInfo& t);
// Marks the generalized coordinates of tree Tree in the subsystems' IndxG
// (the constraints eliminated anew when ConstraintsPresent, every
// Euler-parameter set's dependent slot left out) and sets its SizeGen, which
// it answers. Groups: the constraint groups still formed, for the caller's
// ComputeAuxiliary and FreeConstraintGroups.
int MarkGeneralizedCoordinates(int Tree, int& Groups);
// Frees the Count constraint groups of tree Tree.
void FreeConstraintGroups(int Tree, int Count);

// The unperturbed residual V by global coordinate number (from 1): what
// the subsystems a perturbation cannot reach keep.
std::vector<double> ResidualByCoordinate(sim::TTreeInfo& t, const TSubsystemVectors& V);
// Column p of X (n rows): (Rp - R) / WorkCoordinateStep, with the locally
// acting forces (ForceIndexMode) only within the band of coordinate p.
void DifferenceColumn(numerics::MatrRPtr X, int p, const std::vector<double>& Rp, const std::vector<double>& R, int n);
// The stiffness columns of X at the residual R: generalized coordinate p of
// Free moved by WorkCoordinateStep (constraints met again), the reduced
// residual taken, the coordinates put back from w_[3]. BeforeColumn(p)
// false stops; false when a column cannot be formed. With
// CentralForFlexible the columns of flexible-body coordinates are central
// differences (see CentralDifferenceColumn).
bool CoordinateColumns(int Tree, const std::vector<TFreeCoordinate>& Free, const std::vector<double>& R,
                       const std::vector<double>& Base, numerics::MatrRPtr X, const std::function<bool(int)>& BeforeColumn,
                       bool CentralForFlexible = false);
// True for the coordinates of a flexible body's subsystem, whose stiffness
// columns are taken as central differences (Rp - Rm)/(2 h): the elastic
// forces of a flexible body depend on its nodes through floating frames,
// so a one-sided quotient carries an error of the order of h times the
// membrane stiffness, which gives the free body's six rigid motions
// frequencies growing with the square root of h (up to the first elastic
// one at h = 1e-5); the central quotient's error is of the order of h^2.
bool CentralDifferenceColumn(const sim::TSimSubsystem& ss);
// Answers whether a subsystem is a flexible body's; set by the flexible-body
// module at its start-up (none is while it is unset).
extern std::function<bool(const sim::TSimSubsystem& ss)> IsFlexibleSubsystem;
// The force pass of one subsystem (mode Tree, coordinate Index) as the run
// makes it: through the run's subsystem pass (TreePassHooks.SubsystemForces),
// which gives a subsystem of a module (the ballast) its own pass, else the
// subsystem's.
void SubsystemForcePass(sim::TSimSubsystem& Subsystem, int Tree, int Index);
// Column p of X from the residuals at +h and -h, with DifferenceColumn's
// band rule.
void CentralColumn(numerics::MatrRPtr X, int p, const std::vector<double>& Rp, const std::vector<double>& Rm, int n);

}  // namespace zq::linan
