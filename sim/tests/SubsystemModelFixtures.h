#pragma once
// A model of three bodies "A", "B", "C" with the global bodies installed, and
// the simulation subsystem the tests build from it: joint j attaches body j
// to body j - 1, the bodies are made, the subsystem is the model's first.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"

namespace zq::sim::fixtures {

class ThreeBodySubsystem : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    fOldSubsystems = SimSubsystems;
    Model.SetSimGlobalIndex(1);
    for (const char* name : {"A", "B", "C"}) Bodies.push_back(Model.AddBody(name));
  }
  void TearDown() override {
    Subsystem.reset();
    SimSubsystems = fOldSubsystems;
  }

  // The subsystem of the model with its joints and bodies, not yet
  // initialised.
  TSimSubsystem& NewSubsystem(int Size = 3) {
    Subsystem.reset();
    Subsystem = std::make_unique<TSimSubsystem>(&Model);
    TSimSubsystem& ss = *Subsystem;
    const int nj = std::max(Model.JointList.Count(), 3);
    ss.SetTreeCounts(nj, 3, Size, Size);
    ss.ssIndex = 1;
    ss.InputModel();
    // InputModel sized the table already; the test gives it its own.
    numerics::FreeIntVec(ss.Body_hinge);
    numerics::AllocIntVec(ss.Body_hinge, 3);
    for (int j = 1; j <= nj; ++j) {
      TSimJoint* J = ss.SimJointList.Get(j - 1);
      J->jBody1 = j <= 3 ? j - 1 : 0;
      J->jBody2 = j <= 3 ? j : 0;
      J->fsNDOF = 1;
      J->sCoorIndex = j - 1;
      if (j <= 3) ss.Body_hinge[j] = j;
    }
    ss.CreateBodies(rbtRigidBody);
    SimSubsystems = {nullptr, &ss};
    return ss;
  }

  // A generalized joint from body A to body B of the given elementary
  // transformations, each about or along z.
  model::TJoint* AddGeneralizedJoint(const std::string& Name, const std::vector<int>& Kinds) {
    model::TJoint* j = Model.AddJoint(Name);
    j->SetBody1(Bodies[0]);
    j->SetBody2(Bodies[1]);
    j->SetElementType(model::jtGeneral);
    model::TGeneralizedJoint* g = j->GeneralizedData();
    for (int kind : Kinds) {
      auto* et = new model::TET(g->ElOwner());
      et->SetETType(kind);
      if (kind != model::etTC) et->SetAxis(numerics::TVector3(0, 0, 1));
      g->ETList.Add(et);
    }
    return j;
  }

  model::TZQMBSObject Model;
  std::vector<model::TBody*> Bodies;
  std::unique_ptr<TSimSubsystem> Subsystem;

 private:
  std::vector<TSimSubsystem*> fOldSubsystems;
};

}  // namespace zq::sim::fixtures
