#pragma once
// A model of two bodies "A" and "B" with the global "Base0" and "External"
// bodies installed for the test and restored after it.

#include <gtest/gtest.h>

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQMBSObject.h"

class TwoBodyModel : public ::testing::Test {
 protected:
  void SetUp() override {
    fOldBase = zq::model::Base0Body;
    fOldExternal = zq::model::ExternalBody;
    Base0.SetName("Base0");
    External.SetName("External");
    zq::model::Base0Body = &Base0;
    zq::model::ExternalBody = &External;
    A = Model.AddBody("A");
    B = Model.AddBody("B");
  }
  void TearDown() override {
    zq::model::Base0Body = fOldBase;
    zq::model::ExternalBody = fOldExternal;
  }

  zq::model::TBody Base0, External;
  zq::model::TZQMBSObject Model;
  zq::model::TBody* A = nullptr;
  zq::model::TBody* B = nullptr;

 private:
  zq::model::TBody* fOldBase = nullptr;
  zq::model::TBody* fOldExternal = nullptr;
};
