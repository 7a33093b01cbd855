// The kinematic tree of a multibody model object: which joints place the
// bodies from the base body, where every body then sits, where a sub-model
// sits in its owner, the groups of bodies nothing places, and the names of
// the global coordinates.
//
// Choosing the tree. Starting at the base body, each step places the body
// with the least accumulated joint weight (the first in list order on
// ties); only the joints of the body placed last lower the others' weights,
// and a lowering needs a joint weight above 1e-10 and below 1000000. The
// candidates sit in a heap ordered by (weight, list position), which picks
// the same body as a scan of the whole list, so a model of N bodies and M
// joints costs O((N + M) log N) instead of N scans of the list.

#include <algorithm>
#include <cmath>
#include <queue>
#include <unordered_map>

#include "expr/ZQFunctions.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/object/ZQMBSObject.h"

namespace zq::model {

namespace {

constexpr double kUnplaced = 10000000.0;
constexpr double kNoJointWeight = 1100000.0;
constexpr double kWeightLimit = 1000000.0;
constexpr double kBestStart = 5000000.0;

bool NonTreeJointKind(int32_t Kind) {
  return Kind == jtRod || Kind == jtMate || Kind == jtConVel || Kind == jtContact;
}

TJoint* AsJoint(TObject* o) { return dynamic_cast<TJoint*>(o); }

// The joint's kind, weight, degrees and constraint count as the tree sees
// them. Every joint starts cut.
void ClassifyJoint(TJoint* j) {
  j->degree = 0;
  j->gen_var = 0;
  j->t_var = 0;
  j->direction = 1;
  j->weight = 100;
  j->SetCutJoint(true);
  TJointData* data = j->JointData();
  if (!data) return;
  if (auto* g = dynamic_cast<TGeneralizedJoint*>(data)) {
    int32_t deg = 0, tv = 0;
    for (TET* et : g->ETList) {
      if (!et->Enabled()) continue;
      if (et->ETType() == etTV || et->ETType() == etRV) ++deg;
      if (et->ETType() == etTT || et->ETType() == etRT) ++tv;
    }
    double w = g->ETList.Count() > 0 ? 0.001 : 0.0;
    w += deg;
    if (std::lround(w) == 6) w = 12;
    if (std::fabs(j->UserWeight) > 1e-10) w = std::fabs(j->UserWeight);
    j->degree = deg;
    j->weight = w;
    j->t_var = tv;
    j->n_cnstr = 6;
    j->gen_var = deg;
    return;
  }
  switch (j->GetElementType()) {
    case jtFictitious:
      // Six degrees, three when its x translation is fixed; the constraints
      // are those of its fixed translations (the joint is cut here). The
      // joints that stay get their own coordinate count after the search.
      if (auto* fict = dynamic_cast<TFictJoint*>(data)) {
        j->degree = fict->TranslationsEnabled[0] ? 6 : 3;
        j->weight = j->UserWeight > 1e-10 ? j->UserWeight : 12;
        j->n_cnstr = fict->ConstrNumber();
        j->gen_var = j->degree;
      }
      break;
    case jtRod: j->n_cnstr = 1; break;
    case jtConVel: j->n_cnstr = 4; break;
    default: break;
  }
}

// The joint's relative placement of body 2 in body 1 from its chain of
// elementary transformations (the enabled ones) at their coordinates; with
// ZeroCoordinates the variable ones count as zero (they move nothing).
void JointRelativePosition(TJoint* j, bool ZeroCoordinates) {
  TGeneralizedJoint* g = j->GeneralizedData();
  if (!g) return;
  numerics::TVector3 r(0.0);
  numerics::TMatrix3 M(1.0);
  for (TET* et : g->ETList) {
    if (!et->Enabled()) continue;
    if (ZeroCoordinates && (et->ETType() == etTV || et->ETType() == etRV)) continue;
    et->ApplyToFrame(r, M);
  }
  j->r12 = r;
  j->SetA12(M);
}

}  // namespace

bool TZQMBSObject::IncludedElement(const TBiLinkElement* Element) {
  if (!Element || !Element->Connected() || !Element->ExtConnectionPoint()) return false;
  auto* carrier = dynamic_cast<TBody*>(Element->ExtConnectionPoint()->fParent);
  auto* main = dynamic_cast<TZQMBSObject*>(GetMainOwner());
  if (!main) main = this;
  return carrier && main->GetBodyLocalNumber(carrier) >= 0;
}

double TZQMBSObject::TreeLabel(const TBody* Body) const {
  auto it = fTreeMarks.find(Body);
  return it == fTreeMarks.end() ? kUnplaced : it->second.label;
}

TBody* TZQMBSObject::TreePredecessor(const TBody* Body) const {
  auto it = fTreeMarks.find(Body);
  return it == fTreeMarks.end() ? nullptr : it->second.pred;
}

void TZQMBSObject::CalcTree(bool FullObject) {
  TObjectList& bodies = FullObject ? FullBodyList() : IncludedBodyList();
  TObjectList& joints = FullJointList();
  const int32_t n = bodies.Count();
  if (n == 0) return;

  // Slot of every body of the list; the base body takes slot n.
  std::unordered_map<const TBody*, int32_t> slot;
  slot.reserve(size_t(n) * 2 + 1);
  std::vector<TBody*> body(size_t(n) + 1, nullptr);
  for (int32_t i = 0; i < n; ++i) {
    auto* b = static_cast<TBody*>(bodies[i]);
    body[size_t(i)] = b;
    slot.emplace(b, i);
    b->InTree = false;
    b->AdjustedJoint = nullptr;
  }
  TBody* base = Base0Body;
  body[size_t(n)] = base;
  if (base) slot.emplace(base, n);
  std::vector<double> label(size_t(n) + 1, kUnplaced), bwt(size_t(n) + 1, kNoJointWeight);
  std::vector<int32_t> pred(size_t(n) + 1, -1);
  std::vector<std::vector<TJoint*>> connected(size_t(n) + 1);

  auto slotOf = [&](const TBody* b) -> int32_t {
    if (!b) return -1;
    auto it = slot.find(b);
    return it == slot.end() ? -1 : it->second;
  };

  const int32_t nj = joints.Count();
  for (int32_t k = 0; k < nj; ++k) {
    TJoint* j = AsJoint(joints[k]);
    if (!j) continue;
    TBody* b1 = j->Body1();
    TBody* b2 = j->Body2();
    if (b1 != b2) {
      if (int32_t s = slotOf(b1); s >= 0) connected[size_t(s)].push_back(j);
      if (b2 != ExternalBody)
        if (int32_t s = slotOf(b2); s >= 0) connected[size_t(s)].push_back(j);
    }
    ClassifyJoint(j);
  }
  for (int32_t i = 0; i < n; ++i) body[size_t(i)]->ConnectedJoints = connected[size_t(i)];

  // A joint counts for the tree unless it links outside its model object
  // without being included.
  auto passes = [&](TJoint* j) {
    if (!j->ExternalEl()) return true;
    auto* owner = ElementModelObject(j);
    return owner && owner->IncludedElement(j);
  };
  auto other = [&](TJoint* j, int32_t s) -> int32_t {
    int32_t s1 = slotOf(j->Body1()), s2 = slotOf(j->Body2());
    if (s1 == s) return s2;
    if (s2 == s) return s1;
    return -1;
  };

  // Attaches the chosen body through the lightest joint to its predecessor,
  // then the bodies that non-cuttable joints hold to it.
  auto attach = [&](int32_t s) {
    TBody* B = body[size_t(s)];
    B->InTree = true;
    TBody* P = pred[size_t(s)] >= 0 ? body[size_t(pred[size_t(s)])] : nullptr;
    double minw = kWeightLimit;
    for (TJoint* j : connected[size_t(s)]) {
      if (NonTreeJointKind(j->GetElementType()) || !passes(j)) continue;
      if (((j->Body1() == P && j->Body2() == B) || (j->Body1() == B && j->Body2() == P)) && j->weight < minw)
        minw = j->weight;
    }
    for (TJoint* j : connected[size_t(s)]) {
      if (NonTreeJointKind(j->GetElementType())) continue;
      if (std::fabs(j->weight - minw) >= 1e-10 || !passes(j)) continue;
      if (j->Body1() == P && j->Body2() == B) {
        j->SetCutJoint(false);
        B->AdjustedJoint = j;
        break;
      }
      if (j->Body1() == B && j->Body2() == P) {
        j->SetCutJoint(false);
        j->direction = -1;
        B->AdjustedJoint = j;
        break;
      }
    }
    // Depth first over the non-cuttable joints, without recursion.
    struct TFrame {
      int32_t s;
      size_t next;
    };
    std::vector<TFrame> stack{{s, 0}};
    while (!stack.empty()) {
      TFrame& f = stack.back();
      std::vector<TJoint*>& list = connected[size_t(f.s)];
      if (f.next >= list.size()) {
        stack.pop_back();
        continue;
      }
      TJoint* j = list[f.next++];
      TBody* cur = body[size_t(f.s)];
      if (j == cur->AdjustedJoint || j->CanCut) continue;
      TBody* O = j->Body1() == cur ? j->Body2() : j->Body1();
      if (!O || O == base || O == ExternalBody || O->InTree) continue;
      j->SetCutJoint(false);
      O->AdjustedJoint = j;
      O->InTree = true;
      if (j->Body2() == cur) j->direction = -1;
      int32_t so = slotOf(O);
      if (so >= 0 && so < n) stack.push_back({so, 0});
    }
  };

  // Candidates ordered by (weight, list position); stale entries are
  // skipped when popped.
  using TEntry = std::pair<double, int32_t>;
  std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> heap;
  int32_t current = base ? n : -1;
  double curWeight = 0.0;
  MaxWeight = 0.0;
  std::unordered_map<int32_t, double> lightest;
  for (int32_t pass = 0; pass < n; ++pass) {
    if (current >= 0) {
      // The lightest joint from the current body to each neighbour.
      lightest.clear();
      std::vector<int32_t> order;
      for (TJoint* j : connected[size_t(current)]) {
        if (NonTreeJointKind(j->GetElementType()) || !passes(j)) continue;
        int32_t o = other(j, current);
        if (o < 0 || o == current || o >= n || body[size_t(o)]->InTree) continue;
        // The neighbour must hold the joint in its own list.
        if (j->Body2() == ExternalBody) continue;
        auto [it, added] = lightest.emplace(o, kNoJointWeight);
        if (added) order.push_back(o);
        if (j->weight < it->second) it->second = j->weight;
      }
      for (int32_t o : order) {
        double w = lightest[o];
        bwt[size_t(o)] = w;
        if (w >= kWeightLimit) w = 0;
        if (w > 1e-10 && curWeight + w < label[size_t(o)]) {
          label[size_t(o)] = curWeight + w;
          pred[size_t(o)] = current;
          heap.emplace(label[size_t(o)], o);
        }
      }
    }
    int32_t chosen = -1;
    double best = kBestStart;
    while (!heap.empty()) {
      auto [w, s] = heap.top();
      if (body[size_t(s)]->InTree || w != label[size_t(s)] || s == current) {
        heap.pop();
        continue;
      }
      if (w < best) {
        best = w;
        chosen = s;
        heap.pop();
      }
      break;
    }
    if (chosen < 0) break;
    attach(chosen);
    auto* adj = dynamic_cast<TJoint*>(body[size_t(chosen)]->AdjustedJoint);
    if (adj && adj->JointOfBody) label[size_t(chosen)] = best = 6.0;
    current = chosen;
    curWeight = best;
    MaxWeight = std::max(MaxWeight, best);
  }

  // Fictitious joints that must stay (not cut, or with fixed translations)
  // count their own coordinates.
  const int32_t own = ElementCount(numerics::etJoint, false, true);
  for (int32_t i = 0; i < own; ++i) {
    TJoint* j = AsJoint(GetElement(i, numerics::etJoint, false));
    if (!j || j->CanRemoveJoint()) continue;
    if (auto* fict = dynamic_cast<TFictJoint*>(j->JointData())) {
      j->degree = fict->CoordNumber();
      j->gen_var = j->degree;
    }
  }

  fTreeMarks.clear();
  for (int32_t i = 0; i < n; ++i) {
    TTreeMark& m = fTreeMarks[body[size_t(i)]];
    m.label = label[size_t(i)];
    m.pred = pred[size_t(i)] >= 0 ? body[size_t(pred[size_t(i)])] : nullptr;
    m.b_wt = bwt[size_t(i)];
  }
}

void TZQMBSObject::CalcSystemPosition(bool ZeroCoordinates, TObjectList* JntList) {
  TObjectList& joints = FullJointList();
  if (JntList) {
    for (TObject* o : *JntList)
      if (TJoint* j = AsJoint(o)) JointRelativePosition(j, false);
  } else {
    CalcTree(true);
    for (TObject* o : joints)
      if (TJoint* j = AsJoint(o)) JointRelativePosition(j, ZeroCoordinates);
  }
  // Tree joints by the body they start from, in joint-list order.
  std::unordered_map<const TBody*, std::vector<std::pair<TJoint*, TBody*>>> children;
  for (TObject* o : joints) {
    TJoint* j = AsJoint(o);
    if (!j || j->CutJoint()) continue;
    TBody* b1 = j->Body1();
    TBody* b2 = j->Body2();
    if (!b1 || !b2 || b1 == b2) continue;
    if (j->direction >= 0)
      children[b1].emplace_back(j, b2);
    else
      children[b2].emplace_back(j, b1);
  }
  TBody* base = Base0Body;
  if (!base) return;
  std::vector<const TBody*> stack{base};
  while (!stack.empty()) {
    const TBody* B = stack.back();
    stack.pop_back();
    auto it = children.find(B);
    if (it == children.end()) continue;
    auto& list = it->second;
    for (auto c = list.rbegin(); c != list.rend(); ++c) {
      TJoint* J = c->first;
      TBody* C = c->second;
      const numerics::TVector3& r = J->r12;
      numerics::TMatrix3 At = J->A12();
      At.Transpose();
      const numerics::TMatrix3 A = J->A12();
      if (B == base) {
        if (J->direction >= 0) {
          C->Position = r;
          C->Orientation = A;
        } else {
          C->Orientation = At;
          C->Position = C->Orientation * (r * -1.0);
        }
        if (TZQMBSObject* owner = ElementModelObject(J)) {
          C->Orientation = owner->baseOrientation.mul(C->Orientation);
          C->Position = owner->baseOrientation * C->Position + owner->basePosition;
        }
      } else if (J->direction >= 0) {
        C->Position = B->Position + B->Orientation * r;
        C->Orientation = B->Orientation.mul(A);
      } else {
        C->Orientation = B->Orientation.mul(At);
        C->Position = B->Position - C->Orientation * r;
      }
      if (ZeroCoordinates) {
        C->Position0 = C->Position;
        C->Orientation0 = C->Orientation;
      }
      stack.push_back(C);
    }
  }
  if (!ZeroCoordinates && AutodetectionPresented())
    for (TObject* o : joints)
      if (TJoint* j = AsJoint(o); j && j->AutoDetection()) JointRelativePosition(j, false);
}

void TZQMBSObject::CalcSSPosition() {
  LocalOrientation = numerics::TMatrix3(1.0);
  LocalPosition = numerics::TVector3(0.0);
  TZQCustomObject* owner = fOwnerSubsystem ? fOwnerSubsystem->ElOwner() : nullptr;
  if (owner) {
    TIdentifierList* idents = owner->IdentifierList.get();
    numerics::TVector3 v(0.0);
    for (int i = 0; i < 3; ++i) {
      LocalPosition[i + 1] = GetExpressionValue(idents, ssPosition[size_t(i)]);
      const int32_t axis = AxisIndicies[size_t(i)];
      if (axis >= 1 && axis <= 3) {
        numerics::TMatrix3 R(1.0);
        numerics::ElementaryRotation(R, axis, Angles[size_t(i)] * M_PI / 180.0);
        LocalOrientation = R.mul(LocalOrientation);
      }
      v[i + 1] = GetExpressionValue(idents, ssPosition[size_t(3 + i)]);
    }
    LocalPosition = LocalPosition + LocalOrientation * v;
    baseOrientation = owner->baseOrientation.mul(LocalOrientation);
    basePosition = owner->basePosition + owner->baseOrientation * LocalPosition + AdditionalShift;
  }
  for (TSubsystem* s : SubsList)
    if (auto* m = dynamic_cast<TZQMBSObject*>(s->SubSystem()); m && m != this) m->CalcSSPosition();
  if (fOnCalcSSPosition) fOnCalcSSPosition(this);
}

std::vector<std::vector<TBody*>> TZQMBSObject::TreeLists_() {
  std::vector<std::vector<TBody*>> groups;
  TObjectList& bodies = FullBodyList();
  TObjectList& joints = FullJointList();
  std::unordered_map<const TBody*, int32_t> slot;
  bool all = true;
  for (int32_t i = 0; i < bodies.Count(); ++i) {
    auto* b = static_cast<TBody*>(bodies[i]);
    slot.emplace(b, i);
    fTreeMarks[b].label = b->InTree ? 1.0 : -1.0;
    all = all && b->InTree;
  }
  if (all) return groups;
  // The joints at each body (both ends).
  std::vector<std::vector<TJoint*>> at(size_t(bodies.Count()));
  for (TObject* o : joints) {
    TJoint* j = AsJoint(o);
    if (!j || NonTreeJointKind(j->GetElementType())) continue;
    for (TBody* b : {j->Body1(), j->Body2()}) {
      auto it = b ? slot.find(b) : slot.end();
      if (it != slot.end()) at[size_t(it->second)].push_back(j);
    }
  }
  for (int32_t i = 0; i < bodies.Count(); ++i) {
    auto* start = static_cast<TBody*>(bodies[i]);
    if (fTreeMarks[start].label >= 0) continue;
    std::vector<TBody*>& group = groups.emplace_back();
    // Depth first: a body joins when it is reached, then its joints follow.
    struct TFrame {
      int32_t s;
      size_t next;
    };
    fTreeMarks[start].label = 1.0;
    group.push_back(start);
    std::vector<TFrame> stack{{i, 0}};
    while (!stack.empty()) {
      TFrame& f = stack.back();
      auto& list = at[size_t(f.s)];
      if (f.next >= list.size()) {
        stack.pop_back();
        continue;
      }
      TJoint* j = list[f.next++];
      auto* cur = static_cast<TBody*>(bodies[f.s]);
      for (TBody* O : {j->Body1(), j->Body2()}) {
        if (!O || O == cur || O == Base0Body || O == ExternalBody) continue;
        auto it = slot.find(O);
        if (it == slot.end() || fTreeMarks[O].label >= 0) continue;
        fTreeMarks[O].label = 1.0;
        group.push_back(O);
        stack.push_back({it->second, 0});
        break;
      }
    }
  }
  return groups;
}

std::string TZQMBSObject::CoordComment(int32_t Index) {
  const int32_t count = ElementCount(numerics::etJoint, true, true);
  auto jointAt = [&](int32_t k) -> TJoint* {
    int32_t pos = k;
    if (!JointSequence.empty()) pos = JointSequence[size_t(k)] - 1;
    if (pos < 0 || pos >= count) return nullptr;
    return AsJoint(GetElement(pos, numerics::etJoint, true));
  };
  const int32_t steps = JointSequence.empty() ? count : int32_t(JointSequence.size());
  int32_t sum = 0;
  for (int32_t k = 0; k < steps; ++k) {
    TJoint* j = jointAt(k);
    if (!j) continue;
    const int32_t nd = j->NDOF();
    if (sum + nd >= Index) return GetElementFullName(j, false) + ": " + std::to_string(Index - sum);
    sum += nd;
  }
  return {};
}

void TZQMBSObject::ClearFictitious() {
  const int32_t count = ElementCount(numerics::etJoint, true, true);
  std::vector<TJoint*> removable;
  for (int32_t i = 0; i < count; ++i) {
    TJoint* j = AsJoint(GetElement(i, numerics::etJoint, true));
    if (!j || !j->CanRemoveJoint()) continue;
    const int32_t k = int32_t(removable.size());
    removable.push_back(j);
    if (JointSequence.empty()) continue;
    const int32_t m = i - k + 1;
    auto it = std::find(JointSequence.begin(), JointSequence.end(), m);
    if (it != JointSequence.end()) JointSequence.erase(it);
    for (int32_t& e : JointSequence)
      if (e > m) --e;
  }
  for (TJoint* j : removable) {
    TZQMBSObject* owner = ElementModelObject(j);
    TBody* holder = nullptr;
    for (TObject* o : FullBodyList()) {
      auto* b = static_cast<TBody*>(o);
      if (b->BodyJoint() == j) holder = b;
    }
    if (holder) {
      // A body's own joint belongs to the body: the body lets it go.
      holder->ClearBodyJoint();
      ElementListsChanged(numerics::etJoint);
      continue;
    }
    if (!owner) continue;
    const int32_t at = owner->JointList.IndexOf(j);
    if (at < 0) continue;
    owner->JointList.Extract(j);
    delete j;
  }
  CalcTree(true);
}

void TZQMBSObject::RefreshPositions(bool AndSubsystems) {
  RefreshNumeric();
  for (TModelJoint* j : JointList) j->Refresh();
  if (AndSubsystems)
    for (TSubsystem* s : SubsList)
      if (auto* m = dynamic_cast<TZQMBSObject*>(s->SubSystem()); m && m != this) m->RefreshPositions(true);
}

}  // namespace zq::model
