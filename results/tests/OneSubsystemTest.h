/*
 * A test fixture that builds the global simulation state around a single subsystem and takes it
 * down again. The fixture owns the subsystem while the global list holds a raw pointer, so the
 * list is cleared before the subsystem is freed.
 */
#pragma once
// Tests over a simulation model of one subsystem of two coordinates.

#include <memory>

#include "base/tests/BaseTestSupport.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::results::testing {

class OneSubsystemTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    sim::InitMainObjectUnit();
    // Slot 0 stays null, so the subsystem pushed below lands at index 1, its ssIndex.
    sim::SimSubsystems.assign(1, nullptr);
    Sub = std::make_unique<sim::TSimSubsystem>();
    Sub->ssIndex = 1;
    Sub->SetTreeCounts(0, 0, 2, 2);
    Sub->SubsInitialAllocMem();
    sim::SimSubsystems.push_back(Sub.get());
    InitVariableInfoUnit();
  }
  void TearDown() override {
    FreeVariableInfoUnit();
    sim::FreeMainObjectUnit();
    sim::SimSubsystems.clear();
    Sub.reset();
    BaseTest::TearDown();
  }
  std::unique_ptr<sim::TSimSubsystem> Sub;
};

}  // namespace zq::results::testing
