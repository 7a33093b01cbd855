/*
 * Renames h to Height in a continuum read from text, where h2 and the number 3 must stay. The
 * rename runs between InitContinuumIdentifiers and DoneContinuumIdentifiers, which leaves the
 * global hook null.
 */
#include "expr/ContinuumIdentifiers.h"

#include <gtest/gtest.h>

#include "curves/Continuum.h"

namespace zq::expr {
namespace {

TEST(ContinuumIdentifiers, ContinuaRenameWholeIdentifiersThroughTheExpressionUnit) {
  curves::TCustomContinuum c;
  ASSERT_TRUE(c.ReadFromString("\"H*2+h2\" 1\n2 \"sin(h)\"\n3 4\n"));
  InitContinuumIdentifiers();
  c.ChangeIdentName("h", "Height");
  DoneContinuumIdentifiers();
  EXPECT_EQ(curves::ReplaceIdentifierHook, nullptr);
  EXPECT_EQ(c.GetItem(0)->SymbolicX(), "Height*2+h2");
  EXPECT_EQ(c.GetItem(1)->SymbolicY(), "sin(Height)");
  EXPECT_EQ(c.GetItem(2)->SymbolicX(), "3");
}

}  // namespace
}  // namespace zq::expr
