// Elements of one name across a model and its sub-models.

#include <gtest/gtest.h>

#include "model/elements/Identifiers.h"
#include "model/object/SameNameElements.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;

TEST(SameNameElements, ListedByFullNameExceptTheOneGiven) {
  TZQMBSObject top;
  // Each sub-model names its parent on construction and is also added under a short name; those
  // short names form the path in s.n.MASS.
  TMBSSubsystem sub{&top}, inner{&sub};
  top.SetName("top");
  top.AddSubsystem("s", &sub);
  sub.AddSubsystem("n", &inner);
  TIdentifier* a = top.IdentifierList->AddIdentifier("mass", 1, true, posLast, "");
  TIdentifier* b = sub.IdentifierList->AddIdentifier("Mass", 2, true, posLast, "");
  TIdentifier* c = inner.IdentifierList->AddIdentifier("MASS", 3, true, posLast, "");
  inner.IdentifierList->AddIdentifier("massa", 3, true, posLast, "");
  // Blanks around the name and letter case do not count, but the whole name must match, so massa
  // stays out. The element a is left out because it is passed as the exception.
  auto list = ListElementsOfSameName(&top, "  mass ", numerics::etIdentifier, a);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ((*list)[0], "s.Mass");
  EXPECT_EQ(list->Objects(0), b);
  EXPECT_EQ((*list)[1], "s.n.MASS");
  EXPECT_EQ(list->Objects(1), c);
  // With no exception given, a is listed too.
  EXPECT_EQ(ListElementsOfSameName(&top, "mass", numerics::etIdentifier, nullptr)->Count(), 3);
  EXPECT_EQ(ListElementsOfSameName(&top, "mass", numerics::etBody, nullptr)->Count(), 0);
  EXPECT_EQ(ListElementsOfSameName(nullptr, "mass", numerics::etIdentifier, nullptr)->Count(), 0);
}
