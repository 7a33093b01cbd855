#pragma once
// One evaluation of a scalar force law, its outputs preset to 7 so that an
// output the law leaves alone shows; and the fixture of the law tests: the
// shipped strings loaded and every message collected.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "platform/Dialogs.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::sim::testing {

struct TLawOut {
  double F = 0, dx = 0, dv = 0;
};

inline TLawOut Eval(TBasicScalarForce& Law, double x, double v, double t = 0) {
  TLawOut o{7, 7, 7};
  Law.compute(x, v, t, o.F, o.dx, o.dv);
  return o;
}

class TLawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(OldHandler);
    base::FreeLocalisedStrings();
  }

  platform::TMessageHandler OldHandler;
  std::vector<std::string> Messages;
};

}  // namespace zq::sim::testing
