#pragma once
// What the equilibrium and the linear matrices share about the coordinates
// of the tree they work on: the subsystems in tree order, their counts, the
// Euler-parameter slots and the list of generalized coordinates.

#include <functional>
#include <vector>

#include "linan/GroupedJacobian.h"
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
// The coordinates of a subsystem (its own numbers, 1-based) that may act on
// one another's generalized forces, in groups (a flexible body's elements'
// nodes): coordinates in no common group do not. True only when every
// coordinate of the subsystem lies in a group and no force of the
// subsystem reaches another subsystem's coordinates; the static
// equilibrium then takes its Jacobian's columns in colours and solves it
// in its profile. Set by the flexible-body module at its start-up; while
// it is unset no subsystem gives groups (every Jacobian column is taken
// alone).
extern std::function<bool(const sim::TSimSubsystem& ss, std::vector<std::vector<int>>& Groups)>
    FlexibleCoordinateGroups;
// The pattern of the Jacobian over the free coordinates Free (positions
// 1..n) from their subsystems' groups: true when every free coordinate
// lies in a subsystem that gives groups (and, with CentralForFlexible, is
// one whose columns are central quotients), no constraint and no banded
// force mode applies, and no coordinate is an Euler parameter's.
bool GroupedJacobianPattern(int Tree, const std::vector<TFreeCoordinate>& Free, bool CentralForFlexible,
                            TJacobianPattern& Pattern);
// The columns colour by colour: every coordinate of a colour moved by the
// coordinate step at once (and back by it, with Central), one residual
// each, every column's rows of the pattern from it (no other coordinate of
// the colour reaches them), the coordinates put back: the quotients
// CoordinateColumns gives, for as many residuals as colours. Into Profile
// and X when given (X zeroed outside the pattern). BeforeColour (the
// columns done with this colour) false ends it; false when a residual
// cannot be formed.
bool GroupedCoordinateColumns(int Tree, const std::vector<TFreeCoordinate>& Free, const std::vector<double>& R,
                              const TJacobianPattern& Pattern, const std::vector<std::vector<int>>& Colours,
                              bool Central, TProfileJacobian* Profile, numerics::MatrRPtr X,
                              const std::function<bool(int Done)>& BeforeColour);
// The force pass of one subsystem (mode Tree, coordinate Index) as the run
// makes it: through the run's subsystem pass (TreePassHooks.SubsystemForces),
// which gives a subsystem of a module (the ballast) its own pass, else the
// subsystem's.
void SubsystemForcePass(sim::TSimSubsystem& Subsystem, int Tree, int Index);
// Column p of X from the residuals at +h and -h, with DifferenceColumn's
// band rule.
void CentralColumn(numerics::MatrRPtr X, int p, const std::vector<double>& Rp, const std::vector<double>& Rm, int n);

}  // namespace zq::linan
