#pragma once
// A model of two bodies "A" and "B" with the global "Base0" and "External"
// bodies installed for the test and restored after it.

#include <gtest/gtest.h>

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"

class TwoBodyModel : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    A = Model.AddBody("A");
    B = Model.AddBody("B");
  }

  zq::model::TZQMBSObject Model;
  zq::model::TBody* A = nullptr;
  zq::model::TBody* B = nullptr;
};
