#pragma once
// A simulation subsystem built from an input model made in code: bodies with
// numeric inertia, joints with chains of elementary transformations, the
// model's own tree, then the subsystem's layout, bodies and vectors with
// numeric equations. Evaluate runs the phases of one evaluation as the tree
// does and leaves the mass matrix (lower triangle mirrored) and the
// residual forces (inertia minus applied, at zero accelerations).

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/bodies/RigidBodyData.h"
#include "model/elements/DyxInp.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/RowMatrices.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/tests/NumericTreeFixtures.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim::testing {

// One step of a joint's chain: a constant translation (Kind etTC, V the
// vector), a variable translation or rotation (etTV, etRV: V the axis,
// Value the initial coordinate, degrees for a rotation).
struct TChainStep {
  int Kind;
  Eigen::Vector3d V;
  double Value = 0;
};

class InputModelWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    fOldBase = model::Base0Body;
    fOldExternal = model::ExternalBody;
    Base0.SetName("Base0");
    External.SetName("External");
    model::Base0Body = &Base0;
    model::ExternalBody = &External;
    base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  }
  void TearDown() override {
    Release();
    model::Base0Body = fOldBase;
    model::ExternalBody = fOldExternal;
  }

  // A body with mass m, tensor J about the centre (body axes) and centre c.
  model::TBody* Body(const std::string& Name, double m, const Eigen::Matrix3d& J, const Eigen::Vector3d& c) {
    model::TBody* b = Model.AddBody(Name);
    model::TRigidBodyData* d = b->BodyData();
    d->nMass = m;
    for (int i = 1; i <= 3; ++i) {
      d->rCenter[i] = c(i - 1);
      for (int k = 1; k <= 3; ++k) d->JMatrix._[i][k] = J(i - 1, k - 1);
    }
    return b;
  }
  // A general joint (kind 3) from B1 to B2 with the chain.
  model::TJoint* Joint(model::TBody* B1, model::TBody* B2, const std::vector<TChainStep>& Steps) {
    model::TJoint* j = Model.AddJoint("J" + std::to_string(Model.JointList.Count() + 1));
    j->SetBody1(B1);
    j->SetBody2(B2);
    j->SetElementType(model::jtGeneral);
    model::TGeneralizedJoint* g = j->GeneralizedData();
    g->ETList.Clear();
    for (const TChainStep& s : Steps) {
      auto* et = new model::TET(g->ElOwner());
      et->SetETType(s.Kind);
      if (s.Kind == model::etTC) {
        for (int i = 1; i <= 3; ++i) et->Tc()->NumVector[i] = s.V(i - 1);
      } else {
        et->SetAxis(numerics::TVector3(s.V.x(), s.V.y(), s.V.z()));
        et->SetCoord(s.Value);
      }
      et->SetBasicOwner(g);
      g->ETList.Add(et);
    }
    return j;
  }

  // The model's tree, the counts, the subsystem with numeric equations, its
  // bodies and vectors; Gravity in global axes.
  void Build(const Eigen::Vector3d& Gravity = Eigen::Vector3d::Zero()) {
    Model.CalcTree(true);
    if (AfterTree) AfterTree();
    const int nj = Model.ElementCount(numerics::etJoint, false, true);
    const int nb = Model.ElementCount(numerics::etBody, false, true);
    int size = 0, cut = 0;
    for (int i = 0; i < nj; ++i) {
      auto* j = dynamic_cast<model::TJoint*>(Model.GetElement(i, numerics::etJoint, false));
      (j->CutJoint() ? cut : size) += j->gen_var;
    }
    n = size;
    Model.SetSimGlobalIndex(1);
    ss = std::make_unique<TSimSubsystem>(&Model);
    ss->SetTreeCounts(nj, nb, size, size + cut);
    ss->ssIndex = 1;
    SimSubsystems = {nullptr, ss.get()};
    ss->SetNumericEquations(true);
    ss->InputModel();
    ss->CreateBodies(rbtRigidBody);
    for (int b = 1; b <= nb; ++b) static_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(b))->RefreshInertia(true);
    ss->ComputeBodyCoordinates();
    ss->SubsInitialAllocMem();
    ss->ssMMCompute = true;
    ss->IGravitation = numerics::TVector3(Gravity.x(), Gravity.y(), Gravity.z()).mul_r(1 / 9.81);
    M = numerics::NewRealMatrix(std::max(n, 1), std::max(n, 1));
    for (int m = 1; m <= 3; ++m) numerics::AllocVec(B[m], std::max(n, 1));
    ss->ssMassMatrix = M;
    ss->ssBVect = &B;
    SizeBodyForceTables();
  }
  void Release() {
    if (!ss) return;
    ss->ssMassMatrix = numerics::MatrRPtr();
    ss->ssBVect = nullptr;
    ss.reset();
    numerics::DisposeRealMatrix(M, std::max(n, 1));
    for (int m = 1; m <= 3; ++m) numerics::FreeVec(B[m]);
    SimSubsystems = {nullptr};
    bForce.clear();
    bMoment.clear();
  }

  // One evaluation at (q, qd) of the tree coordinates, as the tree runs it:
  // kinematics, the joint matrices into global axes, the weights, then
  // forces and mass matrix.
  void Evaluate(const Eigen::VectorXd& q, const Eigen::VectorXd& qd) {
    EvaluateNumericSubsystem(*ss, Tree, M, B, n, q, qd, Mass, Bv);
  }

  // Runs after the model's tree is chosen, before the counts are taken.
  std::function<void()> AfterTree;
  model::TBody Base0, External;
  model::TZQMBSObject Model;
  std::unique_ptr<TSimSubsystem> ss;
  int n = 0;
  TTreeInfo Tree;
  numerics::MatrRPtr M;
  numerics::Vec3RPtr B{};
  Eigen::MatrixXd Mass;
  Eigen::VectorXd Bv;

 private:
  model::TBody* fOldBase = nullptr;
  model::TBody* fOldExternal = nullptr;
};

}  // namespace zq::sim::testing
