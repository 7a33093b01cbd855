// The constraint blocks of a tree: counting, allocation, filling from the cut
// joints and freeing, with the tree-wide auxiliary-variable passes and the
// constraint norms.

#include <string>

#include "model/elements/BiLinkElement.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/RowMatrices.h"
#include "platform/rtl/Exception.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using namespace numerics;

namespace {

// The constraint count of the input model's last body-tree calculation.
int InputTreeConstraintCount() {
  // A model of another class gives 0, which NTreeConstraintBlocks takes as an input tree without
  // constraints.
  if (auto* m = dynamic_cast<model::TZQMBSObject*>(SimulationModelObject)) return m->fNConstraints;
  return 0;
}

bool IsExternalElement(const TSimCutJoint& c) {
  const auto* el = dynamic_cast<const model::TBiLinkElement*>(c.Parent);
  return el && el->ExternalEl();
}

[[noreturn]] void BlockInternalError(const std::string& What) {
  throw EFatalError("Internal error in the constraint blocks: " + What);
}

}  // namespace

int TTreeInfo::TreePosition(int Isubs) const {
  for (int s = 1; s <= NSubsTree; ++s)
    if (ISubsTree[size_t(s - 1)] == Isubs) return s;
  return -1;
}

// Where TreePosition answers -1 for a subsystem outside the tree, this throws, so callers can
// index with the result directly.
int TTreeInfo::ssTreeLocalIndex(int Isubs) const {
  const int p = TreePosition(Isubs);
  if (p < 0) throw EFatalError("Fatal Error. Subsystem not found in tree");
  return p;
}

double TTreeInfo::GetConstraintNorm(int i) const {
  if (i < 1 || i > 3) throw ERangeError("Constraint norm " + std::to_string(i) + " does not exist");
  return ConstraintNorm[size_t(i)];
}

void TTreeInfo::SetConstraintNorm(int i, double Value) {
  if (i < 1 || i > 3) throw ERangeError("Constraint norm " + std::to_string(i) + " does not exist");
  ConstraintNorm[size_t(i)] = Value;
}

// Gives the number of blocks GetMemConstraints makes room for; the fill passes throw when they
// form more. With ANIntern + ANExtern = 3, an input count of 0 and one subsystem with two external
// and four internal force constraints, the result is 3 + 2 + 1 = 6, or 3 under Integration if that
// subsystem has no user constraints.
int TTreeInfo::NTreeConstraintBlocks(bool Integration) const {
  int n = ANIntern + ANExtern;
  // The input model's count is asked only when a subsystem has blocks of
  // its own (the question is a type query, and this runs every evaluation).
  int treeHasNoConstraints = -1;
  for (int s = 1; s <= NSubsTree; ++s) {
    const TSimSubsystem* ss = Subsystem(s);
    if (!ss) continue;
    if (!Integration) n += ss->ExtForceConstraintCount;
    if (ss->NUserConstr() > 0 || (!Integration && ss->IntForceConstraintCount > 0)) {
      if (treeHasNoConstraints < 0) treeHasNoConstraints = InputTreeConstraintCount() == 0 ? 1 : 0;
      if (treeHasNoConstraints == 1) n += 1;
    }
  }
  return n;
}

bool TTreeInfo::GetMemConstraints(bool Integration) {
  const int n = NTreeConstraintBlocks(Integration);
  if (n == 0) return false;
  FreeMemConstraints();
  // Only the tables get their size here; the rows and right-hand vectors come with each
  // ComputeConstraints.
  GMatr.assign(size_t(n), TBlockRows(NSubsTree));
  CVect.assign(size_t(n), Vec3RPtr{});
  GijInfo.assign(size_t(n), GijInfRec{});
  for (GijInfRec& g : GijInfo) g.IndSubs.Assign(NSubsTree, {});
  return true;
}

// Gives block b an array of n row pointers for tree position s. The array is owned through
// fRowRefs, but the rows it points to stay with the cut joints. An earlier array for the same b
// and s is deleted first, so a refill does not leak it.
MatrRPtr TTreeInfo::NewRowRefs(int b, int s, int n) {
  TBlockRows& block = GMatr[size_t(b - 1)];
  for (auto it = fRowRefs.begin(); it != fRowRefs.end(); ++it)
    if (it->b == b && it->s == s) {
      delete[] it->Entries;
      fRowRefs.erase(it);
      break;
    }
  if (n <= 0) {
    block.Set(s, MatrRPtr());
    return MatrRPtr();
  }
  auto* entries = new VectRPtr[size_t(n)]();
  fRowRefs.push_back({entries, b, s});
  const MatrRPtr rows(entries);
  block.Set(s, rows);
  return rows;
}

// Lists the tree positions the block has rows for, each once: p1 = 2 with p2 = 5 gives {2, 5},
// while p2 = 0 or p2 = 2 gives {2}.
void TTreeInfo::BlockOrder(GijInfRec& g, int p1, int p2) {
  if (p2 > 0 && p2 != p1)
    g.IndSubs.Assign(NSubsTree, {p1, p2});
  else
    g.IndSubs.Assign(NSubsTree, {p1});
}

// Gathers the internal cut joints of one subsystem into a single block. It relies on
// ConstraintCount, which ComputeConstraints must have summed for the same Prediction, since that
// sets the number of rows allocated.
void TTreeInfo::FillInternalBlock(TSimSubsystem& S, bool Prediction, int& b) {
  int m = S.ConstraintCount + S.NUserConstr();
  if (!Prediction) m += S.IntForceConstraintCount - S.EnabledInternalGearingCount;
  // Leaving before b is raised means a subsystem without rows uses up no block number.
  if (m <= 0) return;
  if (++b > int(GijInfo.size()))
    BlockInternalError("more blocks formed than counted (" + std::to_string(GijInfo.size()) + ")");
  const int p = ssTreeLocalIndex(S.ssIndex);
  const int nr = NRightEquations();
  // All three vectors are freed, even those above nr, so that none survives from an earlier fill
  // with more right-hand sides.
  for (int r = 1; r <= 3; ++r) {
    FreeVec(CVect[size_t(b - 1)][r]);
    if (r <= nr) AllocVec(CVect[size_t(b - 1)][r], m);
  }
  MatrRPtr rows = NewRowRefs(b, p, m);
  int i = 0;
  for (int index : S.InternalCutIndex) {
    auto* c = dynamic_cast<TSimCutJoint*>(S.CutJointList.Get(index));
    if (!c || (Prediction && c->Compliant)) continue;
    for (int k = 1; k <= c->NLocalEquations; ++k) {
      if (++i > m) BlockInternalError("the cut joints of a subsystem give more rows than its block holds");
      // The row is shared with the joint, not copied, so it is valid only while the joint keeps
      // its arrays. The first NAuxiliary rows are skipped: with two auxiliaries and three
      // equations, local rows 3 to 5 are taken.
      rows[i] = c->LocalDeriv1[k + c->NAuxiliary];
      for (int r = 1; r <= nr; ++r) CVect[size_t(b - 1)][r][i] = c->LocalConstraints[r][k + c->NAuxiliary];
    }
  }
  GijInfRec& g = GijInfo[size_t(b - 1)];
  // ncons counts the rows the joints really gave and nmaxcons the room allocated, which also
  // covers user constraints, so ncons may be the smaller.
  g.ncons = i;
  g.nmaxcons = m;
  g.idepend = 0;
  g.lisubs1 = p;
  g.lisubs2 = 0;
  g.index.assign(size_t(i), TIntPoint{});
  g.frcindx.resize(size_t(i));
  for (int k = 1; k <= i; ++k) g.frcindx[size_t(k - 1)] = k;
  BlockOrder(g, p, 0);
}

// Forms one block per external cut joint, with rows for one or two subsystems.
void TTreeInfo::FillExternalBlocks(TSimSubsystem& S, bool Prediction, int& b) {
  const int nr = NRightEquations();
  for (int index : S.ExternalCutIndex) {
    auto* c = dynamic_cast<TSimCutJoint*>(S.CutJointList.Get(index));
    if (!c || (Prediction && c->Compliant)) continue;
    const int n = c->NLocalEquations;
    const int shift = c->fSimJoint ? c->fSimJoint->fsNDOF : 0;
    if (++b > int(GijInfo.size()))
      BlockInternalError("more blocks formed than counted (" + std::to_string(GijInfo.size()) + ")");
    // TreePosition is used because a missing second subsystem is an error only when the joint has
    // derivatives for it.
    const int p1 = TreePosition(c->isubs1);
    const int p2 = TreePosition(c->isubs2);
    if (p1 < 0 || (c->LocalDeriv2 && p2 < 0))
      BlockInternalError("a cut joint joins a subsystem outside its tree");
    for (int r = 1; r <= 3; ++r) {
      FreeVec(CVect[size_t(b - 1)][r]);
      if (r <= nr) AllocVec(CVect[size_t(b - 1)][r], n);
    }
    // Within one subsystem the rows of body 2 take the place of body 1's.
    const bool own1 = !(c->LocalDeriv2 && p2 == p1);
    MatrRPtr rows1 = own1 ? NewRowRefs(b, p1, n) : MatrRPtr();
    MatrRPtr rows2 = c->LocalDeriv2 ? NewRowRefs(b, p2, n) : MatrRPtr();
    for (int j = 1; j <= n; ++j) {
      // The first shift local rows, one per freedom of the joint that was cut, are passed over. A
      // null row set means that side has nothing to store.
      if (rows1) rows1[j] = c->LocalDeriv1[j + shift];
      if (rows2) rows2[j] = c->LocalDeriv2[j + shift];
      for (int r = 1; r <= nr; ++r) CVect[size_t(b - 1)][r][j] = c->LocalConstraints[r][j + shift];
    }
    GijInfRec& g = GijInfo[size_t(b - 1)];
    g.lisubs1 = p1;
    // A second subsystem outside the tree, position -1, is recorded as 0, the value internal
    // blocks use for none.
    g.lisubs2 = p2 > 0 ? p2 : 0;
    g.nmaxcons = n;
    g.idepend = 0;
    g.ncons = n;
    g.frcindx.resize(size_t(n));
    for (int k = 1; k <= n; ++k) g.frcindx[size_t(k - 1)] = k;
    g.index.assign(size_t(n), TIntPoint{});
    BlockOrder(g, p1, c->isubs1 != c->isubs2 ? p2 : 0);
  }
}

// Numbers the blocks by a walk in which b runs on through the whole recursion. A subsystem's
// internal block comes before its children and its external blocks after them: for a root A with
// child B the order is A internal, B internal, B external, A external.
void TTreeInfo::VisitConstraintNode(const TSubsTree* Node, bool Prediction, int& b) {
  if (!Node) return;
  auto* S = dynamic_cast<TSimSubsystem*>(Node->CurrSS);
  if (S) FillInternalBlock(*S, Prediction, b);
  for (int k = 0; k < Node->SSConn.Count(); ++k)
    VisitConstraintNode(static_cast<const TSubsTree*>(Node->SSConn.Get(k)), Prediction, b);
  if (S) FillExternalBlocks(*S, Prediction, b);
}

// Evaluates the cut joints first, then builds the blocks from their results; the return value is
// the number of blocks formed. The tables must already have been sized by GetMemConstraints.
int TTreeInfo::ComputeConstraints(bool Prediction) {
  for (int s = 1; s <= NSubsTree; ++s) {
    TSimSubsystem* ss = Subsystem(s);
    if (!ss) continue;
    ss->ConstraintCount = 0;
    for (int k = 0; k < ss->CutJointList.Count(); ++k) {
      auto* c = dynamic_cast<TSimCutJoint*>(ss->CutJointList.Get(k));
      if (!c || (Prediction && c->Compliant)) continue;
      c->CalcConstraints(Prediction);
      // A joint with a body number of 0 or less counts as internal even if its subsystem numbers
      // differ, unless its element is marked external.
      if (!IsExternalElement(*c) && (c->isubs1 == c->isubs2 || c->ibody1 <= 0 || c->ibody2 <= 0))
        ss->ConstraintCount += c->NLocalEquations;
    }
  }
  // The old row pointers go before the walk, so a block that is not formed this time keeps no
  // stale rows.
  FreeBlockStorage();
  int b = 0;
  VisitConstraintNode(SSTreeI.get(), Prediction, b);
  return b;
}

// Empties the blocks but leaves the tables at their size, ready for another fill. Matrices in
// fConstraintRows are freed with their rows, whereas for fRowRefs only the pointer arrays are
// deleted, because the cut joints own those rows.
void TTreeInfo::FreeBlockStorage() {
  for (auto& r : fConstraintRows) {
    FreeRealMatrix(r.M, r.Rows);
    if (size_t(r.b - 1) < GMatr.size() && size_t(r.s - 1) < GMatr[size_t(r.b - 1)].size())
      GMatr[size_t(r.b - 1)].Set(r.s, MatrRPtr());
  }
  fConstraintRows.clear();
  for (auto& r : fRowRefs) {
    delete[] r.Entries;
    if (size_t(r.b - 1) < GMatr.size() && size_t(r.s - 1) < GMatr[size_t(r.b - 1)].size())
      GMatr[size_t(r.b - 1)].Set(r.s, MatrRPtr());
  }
  fRowRefs.clear();
  for (auto& c : CVect)
    for (int m = 1; m <= 3; ++m) FreeVec(c[m]);
  for (GijInfRec& g : GijInfo) {
    g.index.clear();
    g.frcindx.clear();
  }
}

void TTreeInfo::FreeMemConstraints(bool Global, bool Integration) {
  (void)Integration;  // the blocks know what they hold
  // Without Global the tables keep their size, so ComputeConstraints can run again without a new
  // allocation of them.
  if (Global)
    FreeMemConstraints();
  else
    FreeBlockStorage();
}

// Unlike ComputeConstraints in prediction, this pass and the velocity correction below include
// compliant joints.
void TTreeInfo::ComputeAuxiliary() {
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s))
      for (int k = 0; k < ss->CutJointList.Count(); ++k)
        if (auto* c = dynamic_cast<TSimCutJoint*>(ss->CutJointList.Get(k))) c->ComputeAuxiliary();
}

void TTreeInfo::CorrectAuxiliaryVelocities() {
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s))
      for (int k = 0; k < ss->CutJointList.Count(); ++k)
        if (auto* c = dynamic_cast<TSimCutJoint*>(ss->CutJointList.Get(k))) c->CorrectAuxiliaryVelocities();
}

}  // namespace zq::sim
