#pragma once
// The two-body fixture of the force elements with the contacts' run flags
// fixed by the test (time simulation, no Jacobians, until a test sets them).

#include "sim/contact/basic/SimBasicContact.h"
#include "sim/tests/ForceElementFixtures.h"

namespace zq::sim::testing {

struct TContactBodiesFixture : TForceBodiesFixture {
  TContactRunFlags flags;

  void SetUp() override {
    TForceBodiesFixture::SetUp();
    SetContactRunFlagsOverride(&flags);
  }
  void TearDown() override {
    SetContactRunFlagsOverride(nullptr);
    TForceBodiesFixture::TearDown();
  }
};

}  // namespace zq::sim::testing
