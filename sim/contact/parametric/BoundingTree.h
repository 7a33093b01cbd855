#pragma once
// Bounding-sphere trees of parametric contact surfaces: one surface's cell
// spheres (TPSphere, in the coordinates of the body that carries it)
// arranged in a binary tree of enclosing spheres, and the dual traversal of
// two trees that pairs overlapping leaf spheres, each leaf keeping only its
// nearest partner.

#include <memory>
#include <vector>

#include "graphics/GraphicElement.h"
#include "numerics/VecMat3D.h"

namespace zq::sim {

using TPSpherePointerArray = std::vector<const graphics::TPSphere*>;

class TPCNode;

// The candidate list of one tree: the body (null for the base) and, from
// index 1 on, the paired leaves; index 0 holds no node.
class TPCNodeList {
 public:
  TPCNodeList() : Items(1, nullptr) {}
  // Entry 0 only, with the body.
  void Clear(void* ABody = nullptr) {
    Items.assign(1, nullptr);
    Body = ABody;
  }
  int Count() const { return int(Items.size()); }
  TPCNode* operator[](int i) const { return Items[size_t(i)]; }
  TPCNode*& operator[](int i) { return Items[size_t(i)]; }
  // The index of a node (from 1); -1 when it is not listed.
  int IndexOf(const TPCNode* Node) const;
  void Add(TPCNode* Node) { Items.push_back(Node); }
  void Delete(int i) { Items.erase(Items.begin() + i); }
  void Exchange(int i, int j) { std::swap(Items[size_t(i)], Items[size_t(j)]); }

  void* Body = nullptr;

 private:
  std::vector<TPCNode*> Items;
};

class TPCNode {
 public:
  TPCNode() = default;
  TPCNode(const TPCNode&) = delete;
  TPCNode& operator=(const TPCNode&) = delete;

  // Builds the node and its subtree from the spheres given: a leaf holds
  // one sphere; an inner node splits its spheres at the middle of the
  // centres' box along its longest axis (the first of equal ones), centres
  // below the middle to the left, the others to the right, each side
  // keeping the order. When no axis has a positive extent (coinciding
  // centres), or rounding leaves one side empty, the list is split in
  // halves by order. An empty array leaves an empty node: no children, no
  // sphere, radius 0.
  void DoSuccessorNodes(const TPSpherePointerArray& Arr);
  // Componentwise minimum and maximum of the centres (from 1e30 and -1e30)
  // and, as result, the largest radius (0 for an empty array).
  static double GetBounds(numerics::TVector3& Rmin, numerics::TVector3& RMax, const TPSpherePointerArray& Arr);
  static double MaxRadius(const std::vector<graphics::TPSphere>& Arr);

  // Walks this node's tree (its candidates in List1) together with ANode's
  // (List2). Body1First: this node belongs to body 1's tree. r12 is the
  // position of body 2's origin relative to body 1's in body-2 axes, A21
  // turns body-1 coordinates into body-2 coordinates. Overlapping leaves
  // are paired, each keeping its nearest partner; the result counts every
  // overlapping leaf pair met. Missing children are skipped.
  int GetIntersectedSpheres(TPCNode* ANode, TPCNodeList& List1, TPCNodeList& List2, const numerics::TVector3& r12,
                            const numerics::TMatrix3& A21, bool Body1First);

  // The number of nodes of the subtree (the node itself included).
  int NodeCount() const;

  double Radius = 0;
  numerics::TVector3 Center{0.0};
  bool Leaf = false;
  double Dist = 0;
  std::unique_ptr<TPCNode> Left, Right;
  const graphics::TPSphere* PSphere = nullptr;

 private:
  // The pairing of two overlapping leaves at distance d.
  static void RecordPair(TPCNode* A, TPCNode* B, double d, TPCNodeList& List1, TPCNodeList& List2);
  // B's children against this node with the lists exchanged.
  int DescendOther(TPCNode* B, TPCNodeList& List1, TPCNodeList& List2, const numerics::TVector3& r12,
                   const numerics::TMatrix3& A21, bool Body1First);
};

class TPCBoundingTree {
 public:
  TPCBoundingTree() : Root(std::make_unique<TPCNode>()) {}
  // A new empty root.
  void Clear() { Root = std::make_unique<TPCNode>(); }
  // One pointer per sphere, in the array's order.
  void SetSpherePointers(const std::vector<graphics::TPSphere>& Spheres);
  // Clear, SetSpherePointers and the build of the root.
  void Build(const std::vector<graphics::TPSphere>& Spheres);

  TPSpherePointerArray PArray;
  std::unique_ptr<TPCNode> Root;
};

}  // namespace zq::sim
