/*
 * Turns the multipliers of a solved constraint system into the force and moments of the
 * non-compliant cut joints. Walk goes through the subsystem tree carrying a block number and a row
 * offset, JointReaction sums the equations of one joint, and TMultipliers::Get hides which of the
 * two solves a multiplier comes from. FindRow repeats the traversal to get from a row back to its
 * joint, so a change of order in one must be made in the other. The constraint blocks in GijInfo
 * must still exist when these run.
 */
#include "sim/integration/eom/CutJointReactions.h"

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimCutJoint.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using namespace numerics;

namespace {

// The multiplier of a cut joint's equation number i of block b (1-based),
// or false when the equation contributes nothing.
struct TMultipliers {
  TTreeInfo& Tree;
  bool NullSpace;
  VectRPtr Lambda;  // null-space multipliers
  int Count = 0;

  bool Get(int b, int offset, int i, double& x) const {
    if (b < 1 || b > int(Tree.GijInfo.size())) return false;
    const GijInfRec& info = Tree.GijInfo[size_t(b - 1)];
    if (NullSpace) {
      const int rows = std::min(info.ncons + info.idepend, int(info.frcindx.size()));
      // Kept equations fill the first ncons places of frcindx and dependent ones follow. With
      // ncons 2, idepend 1, frcindx {1, 3, 2} and offset 4, equation 3 is found at k = 2 and reads
      // Lambda[6], while equation 2 is found at k = 3 and gives nothing.
      int k = 0;
      for (int r = 1; r <= rows && !k; ++r)
        if (info.frcindx[size_t(r - 1)] == i) k = r;
      if (k == 0 || k > info.ncons || offset + k > Count) return false;
      x = Lambda[offset + k];
    } else {
      const int R = Tree.NRightEquations();
      if (i > info.ncons || R < 1 || R > 3 || !Tree.GCVect[R]) return false;
      // The range-space solve satisfies M x = b - G^T lambda, so the constraint force carries the
      // opposite sign of lambda.
      x = -Tree.GCVect[R][offset + i];
    }
    // Scaled back by the weight of the right-hand side solved last.
    double scale = 1;
    // With one right-hand side and a _GAlpha2 of 0.0001, a multiplier of 0.002 becomes 20. A zero
    // weight leaves x unscaled.
    switch (Tree.NRightEquations()) {
      case 1: scale = Tree._GAlpha2(); break;
      case 2: scale = Tree._GAlpha(); break;
      default: break;
    }
    if (scale != 0) x /= scale;
    return true;
  }
};

bool MomentsAboutBodies(const TSimCutJoint& j) {
  switch (j.JointData) {
    case TCutJointData::None:
    case TCutJointData::Rod:
    case TCutJointData::Generalized:
    case TCutJointData::Mate: return true;
    default: return false;
  }
}

// Forms the reaction of one cut joint from block b; Counter runs over the
// local equations of the block's cut joints.
void JointReaction(TSimCutJoint& j, const TMultipliers& mult, int b, int offset, int& Counter) {
  j.Force = TVector3(0.0);
  j.Moments[1] = TVector3(0.0);
  j.Moments[2] = TVector3(0.0);
  const int ndof = j.fSimJoint ? j.fSimJoint->fsNDOF : 0;
  for (int t = 1; t <= j.NLocalEquations; ++t) {
    // Counts before any skip, since a dependent equation still occupies its local number;
    // otherwise later equations would take a neighbour's multiplier.
    ++Counter;
    double x = 0;
    if (!mult.Get(b, offset, Counter, x)) continue;
    // The first ndof rows are passed over: ndof 2 puts equation 1 at index 2. Within a row,
    // entries 0 to 2 weight the force and 3 to 5 the moment.
    const size_t r = size_t(ndof + t - 1);
    if (r >= j.ReactionGeometry.size()) continue;
    const std::array<double, 6>& rho = j.ReactionGeometry[r];
    for (int l = 1; l <= 3; ++l) {
      j.Force[l] += rho[size_t(l - 1)] * x;
      j.Moments[2][l] += rho[size_t(l + 2)] * x;
    }
  }
  const TVector3 r1 = j.SimBody1 ? j.SimBody1->GetRi0Body() : TVector3(0.0);
  const TVector3 r2 = j.SimBody2 ? j.SimBody2->GetRi0Body() : TVector3(0.0);
  if (MomentsAboutBodies(j)) {
    // Needs Moments[2] as summed, before the next line shifts it to body 2. Both branches leave
    // Moments[1] + Moments[2] equal to Force ^ (r2 - r1).
    j.Moments[1] = (r1 ^ j.Force) - j.Moments[2];
    j.Moments[2] = j.Moments[2] + (j.Force ^ r2);
  } else {
    j.Moments[1] = (j.Force ^ (r2 - r1)) - j.Moments[2];
  }
}

TSimCutJoint* CutJoint(TSimSubsystem& ss, int Index) {
  if (Index < 0 || Index >= ss.CutJointList.Count()) return nullptr;
  TSimCutJoint* j = dynamic_cast<TSimCutJoint*>(ss.CutJointList.Get(Index));
  return j && !j->Compliant ? j : nullptr;
}

void Walk(const TMultipliers& mult, TSubsTree* Node, int& blockNo, int& offset) {
  if (!Node || !Node->CurrSS) return;
  TSimSubsystem& ss = *Node->CurrSS;
  auto ncons = [&](int b) {
    return b >= 1 && b <= int(mult.Tree.GijInfo.size()) ? mult.Tree.GijInfo[size_t(b - 1)].ncons : 0;
  };
  // The block is counted even when no internal cut joint uses it, because user constraints take
  // rows too; missing one would shift the blocks after it.
  if (ss.ConstraintCount + ss.NUserConstr() >= 1) {
    ++blockNo;
    int counter = 0;
    for (int index : ss.InternalCutIndex)
      if (TSimCutJoint* j = CutJoint(ss, index)) JointReaction(*j, mult, blockNo, offset, counter);
    // Advances by the block's kept equations, not by the local ones counted, and after its joints
    // have used the old offset.
    offset += ncons(blockNo);
  }
  for (int c = 0; c < Node->SSConn.Count(); ++c)
    Walk(mult, dynamic_cast<TSubsTree*>(Node->SSConn.Get(c)), blockNo, offset);
  for (int index : ss.ExternalCutIndex) {
    TSimCutJoint* j = CutJoint(ss, index);
    if (!j) continue;
    ++blockNo;
    int counter = 0;
    JointReaction(*j, mult, blockNo, offset, counter);
    offset += ncons(blockNo);
  }
}

// The walk of Walk, looking for the cut joint whose local equation stands
// in constraint Row of a range-space solve.
void FindRow(TTreeInfo& Tree, TSubsTree* Node, int Row, int& blockNo, int& offset, TSimCutJoint*& Found) {
  if (!Node || !Node->CurrSS || Found) return;
  TSimSubsystem& ss = *Node->CurrSS;
  auto ncons = [&](int b) { return b >= 1 && b <= int(Tree.GijInfo.size()) ? Tree.GijInfo[size_t(b - 1)].ncons : 0; };
  auto visit = [&](TSimCutJoint& j, int& counter) {
    for (int t = 1; t <= j.NLocalEquations; ++t) {
      ++counter;
      // With offset 6, Row 8 is met at counter 2, provided the block keeps at least 2 equations.
      if (!Found && counter <= ncons(blockNo) && offset + counter == Row) Found = &j;
    }
  };
  if (ss.ConstraintCount + ss.NUserConstr() >= 1) {
    ++blockNo;
    int counter = 0;
    for (int index : ss.InternalCutIndex)
      if (TSimCutJoint* j = CutJoint(ss, index)) visit(*j, counter);
    offset += ncons(blockNo);
  }
  for (int c = 0; c < Node->SSConn.Count(); ++c)
    FindRow(Tree, dynamic_cast<TSubsTree*>(Node->SSConn.Get(c)), Row, blockNo, offset, Found);
  for (int index : ss.ExternalCutIndex) {
    TSimCutJoint* j = CutJoint(ss, index);
    if (!j) continue;
    ++blockNo;
    int counter = 0;
    visit(*j, counter);
    offset += ncons(blockNo);
  }
}

}  // namespace

TSimCutJoint* CutJointOfConstraintRow(int itree, int Row) {
  TTreeInfo* tree = GetTreeInfo(itree);
  if (!tree || Row < 1) return nullptr;
  int blockNo = 0, offset = 0;
  TSimCutJoint* found = nullptr;
  FindRow(*tree, tree->SSTreeI.get(), Row, blockNo, offset, found);
  return found;
}

void ComputeCutForcesNSM(const TCutForcesContext& Context, TSubsTree* Node, int& blockNo, int& offset) {
  TTreeInfo* tree = GetTreeInfo(Context.itree);
  if (!tree) return;
  Walk(TMultipliers{*tree, true, Context.Lambda, Context.Count}, Node, blockNo, offset);
}

void ComputeCutForcesNSM(const TCutForcesContext& Context) {
  TTreeInfo* tree = GetTreeInfo(Context.itree);
  if (!tree) return;
  int blockNo = 0, offset = 0;
  ComputeCutForcesNSM(Context, tree->SSTreeI.get(), blockNo, offset);
}

void ComputeCutForcesRSM(int itree, TSubsTree* Node, int& blockNo, int& offset) {
  TTreeInfo* tree = GetTreeInfo(itree);
  if (!tree) return;
  // The range-space branch of Get reads the tree's GCVect, which must point at the current
  // multipliers before this call; Lambda and Count stay unused.
  Walk(TMultipliers{*tree, false, VectRPtr(), 0}, Node, blockNo, offset);
}

void ComputeCutForcesRSM(int itree) {
  TTreeInfo* tree = GetTreeInfo(itree);
  if (!tree) return;
  int blockNo = 0, offset = 0;
  ComputeCutForcesRSM(itree, tree->SSTreeI.get(), blockNo, offset);
}

}  // namespace zq::sim
