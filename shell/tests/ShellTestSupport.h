#pragma once
// The shared start of the shell's tests: a clean program state with the
// shipped strings and the base body the models refer to.

#include "base/tests/BaseTestSupport.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "platform/Registry.h"

namespace zq::testing {

class ShellTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    // The user agreed once to the program's number separators: the main
    // window does not ask again.
    platform::TRegistry reg;
    if (reg.OpenKey(base::EditionKey, true)) reg.WriteInteger("SetDefaultSettings", 1);
    Base0.SetName("Base0");
    OldBase = model::Base0Body;
    model::Base0Body = &Base0;
  }
  void TearDown() override {
    model::Base0Body = OldBase;
    BaseTest::TearDown();
  }
  model::TBody Base0;
  model::TBody* OldBase = nullptr;
};

}  // namespace zq::testing
