/*
 * Finds which cells of two surfaces may touch by descending two sphere hierarchies together and
 * dropping branches whose spheres lie apart. Build points PArray at the caller's spheres and
 * splits that array recursively from the root, so nodes own their children but not the spheres.
 * GetIntersectedSpheres opens one node of a pair at a time until two leaves meet, and RecordPair
 * then enters them at equal indices of the two lists. The caller's sphere array must outlive the
 * tree, and a rebuild frees the nodes that earlier lists still point to.
 */
#include "sim/contact/parametric/BoundingTree.h"

#include <algorithm>

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

int TPCNodeList::IndexOf(const TPCNode* Node) const {
  for (size_t i = 1; i < Items.size(); ++i)
    if (Items[i] == Node) return int(i);
  return -1;
}

double TPCNode::GetBounds(TVector3& Rmin, TVector3& RMax, const TPSpherePointerArray& Arr) {
  Rmin = TVector3(1e30);
  RMax = TVector3(-1e30);
  double r = 0;
  for (const graphics::TPSphere* s : Arr) {
    for (int k = 1; k <= 3; ++k) {
      Rmin[k] = std::min(Rmin[k], s->Center[k]);
      RMax[k] = std::max(RMax[k], s->Center[k]);
    }
    r = std::max(r, s->Radius);
  }
  return r;
}

double TPCNode::MaxRadius(const std::vector<graphics::TPSphere>& Arr) {
  double r = 0;
  for (const graphics::TPSphere& s : Arr) r = std::max(r, s.Radius);
  return r;
}

void TPCNode::DoSuccessorNodes(const TPSpherePointerArray& Arr) {
  Leaf = Arr.size() == 1;
  Left.reset();
  Right.reset();
  PSphere = nullptr;
  if (Arr.empty()) {
    Radius = 0;
    Center = TVector3(0.0);
    return;
  }
  TVector3 Rmin, RMax;
  const double rho = GetBounds(Rmin, RMax, Arr);
  Center = (Rmin + RMax) * 0.5;
  // Half the box diagonal plus the largest radius encloses every sphere below this node, so a miss
  // here rules out all its leaves. Centres 0 and 4 on one axis with radii 1 give centre 2 and
  // radius 3.
  Radius = rho + (RMax - Center).abs();
  if (Leaf) {
    PSphere = Arr[0];
    return;
  }
  int axis = 0;
  double extent = 0;
  for (int k = 1; k <= 3; ++k)
    if (RMax[k] - Rmin[k] > extent) {
      extent = RMax[k] - Rmin[k];
      axis = k;
    }
  TPSpherePointerArray left, right;
  if (axis > 0) {
    const double mid = (Rmin[axis] + RMax[axis]) / 2;
    for (const graphics::TPSphere* s : Arr) (s->Center[axis] < mid ? left : right).push_back(s);
  }
  if (left.empty() || right.empty()) {
    // At least two spheres arrive here, so both halves are non-empty and the recursion ends; three
    // spheres split into one and two.
    const size_t half = Arr.size() / 2;
    left.assign(Arr.begin(), Arr.begin() + long(half));
    right.assign(Arr.begin() + long(half), Arr.end());
  }
  Left = std::make_unique<TPCNode>();
  Left->DoSuccessorNodes(left);
  Right = std::make_unique<TPCNode>();
  Right->DoSuccessorNodes(right);
}

int TPCNode::NodeCount() const {
  // A tree built from n spheres (n > 0) has 2n - 1 nodes; an empty root still counts as one.
  return 1 + (Left ? Left->NodeCount() : 0) + (Right ? Right->NodeCount() : 0);
}

void TPCNode::RecordPair(TPCNode* A, TPCNode* B, double d, TPCNodeList& List1, TPCNodeList& List2) {
  const int i = List1.IndexOf(A), j = List2.IndexOf(B);
  if (i < 0 && j < 0) {
    A->Dist = d;
    B->Dist = d;
    List1.Add(A);
    List2.Add(B);
  } else if (i < 0) {
    // B is paired already: A takes its place when nearer.
    if (d < B->Dist) {
      A->Dist = d;
      B->Dist = d;
      List1[j] = A;
    }
  } else if (d < A->Dist) {
    A->Dist = d;
    if (j < 0) {
      B->Dist = d;
      // B takes the farther partner's place at the same index; the displaced leaf is not paired
      // anew here.
      List2[i] = B;
    } else if (A->Dist > B->Dist) {
      A->Dist = B->Dist;
      List1.Delete(i);
      List2.Delete(i);
    } else {
      List1.Delete(j);
      List2.Delete(j);
      B->Dist = A->Dist;
    }
  }
}

int TPCNode::DescendOther(TPCNode* B, TPCNodeList& List1, TPCNodeList& List2, const TVector3& r12,
                          const TMatrix3& A21, bool Body1First) {
  int n = 0;
  // The child becomes the receiver, so the lists and Body1First swap with it: List1 must hold
  // leaves of the receiver's tree.
  for (TPCNode* child : {B->Left.get(), B->Right.get()})
    if (child) n += child->GetIntersectedSpheres(this, List2, List1, r12, A21, !Body1First);
  return n;
}

int TPCNode::GetIntersectedSpheres(TPCNode* ANode, TPCNodeList& List1, TPCNodeList& List2, const TVector3& r12,
                                   const TMatrix3& A21, bool Body1First) {
  TPCNode* B = ANode;
  if (!B) return 0;
  // An empty node (no sphere below it) meets nothing.
  if ((!Leaf && !Left && !Right) || (!B->Leaf && !B->Left && !B->Right)) return 0;
  // Both forms give the centre distance in body-2 axes: the centre from body 1's tree is the one
  // turned by A21 and subtracted.
  const double d =
      Body1First ? (r12 + B->Center - A21 * Center).abs() : (r12 + Center - A21 * B->Center).abs();
  if (d >= Radius + B->Radius) return 0;
  if (Leaf && B->Leaf) {
    RecordPair(this, B, d, List1, List2);
    return 1;
  }
  if (Leaf) return DescendOther(B, List1, List2, r12, A21, Body1First);
  // Opening the larger sphere first shrinks the pair fastest; with equal radii B is opened.
  if (B->Leaf || Radius > B->Radius) {
    int n = 0;
    for (TPCNode* child : {Left.get(), Right.get()})
      if (child) n += child->GetIntersectedSpheres(B, List1, List2, r12, A21, Body1First);
    return n;
  }
  return DescendOther(B, List1, List2, r12, A21, Body1First);
}

void TPCBoundingTree::SetSpherePointers(const std::vector<graphics::TPSphere>& Spheres) {
  PArray.clear();
  PArray.reserve(Spheres.size());
  for (const graphics::TPSphere& s : Spheres) PArray.push_back(&s);
}

void TPCBoundingTree::Build(const std::vector<graphics::TPSphere>& Spheres) {
  Clear();
  SetSpherePointers(Spheres);
  Root->DoSuccessorNodes(PArray);
}

}  // namespace zq::sim
