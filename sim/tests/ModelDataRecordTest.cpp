#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

TEST(ModelDataRecord, OneRecordPerModelReferencedByEveryTreeAndReplacedForAll) {
  InitMainObjectUnit();
  CommonDataRec* rec = MainObject->MODataSource();
  ASSERT_TRUE(rec);
  TTreeInfo* a = MainObject->AddTree(new TTreeInfo);
  TTreeInfo* b = MainObject->AddTree(new TTreeInfo);
  EXPECT_EQ(a->DataSource, rec);
  EXPECT_EQ(b->DataSource, rec);
  // A new record reaches every tree, not only the first.
  MainObject->SetMODataSource(std::make_unique<CommonDataRec>());
  EXPECT_NE(MainObject->MODataSource(), nullptr);
  EXPECT_EQ(a->DataSource, MainObject->MODataSource());
  EXPECT_EQ(b->DataSource, MainObject->MODataSource());
  // Freed once, with the model object, after the trees (the sanitizers
  // report a second free).
  FreeMainObjectUnit();
  InitMainObjectUnit();
  EXPECT_NE(MainObject->MODataSource(), nullptr);
  FreeMainObjectUnit();
}

TEST(ModelDataRecord, DenseMatricesEndAtTenThousandEquations) {
  struct TCase {
    int Subsystems, Size, Extra;  // Subsystems of Size equations, then one of Extra (0: none)
    bool ParkOnly;
  };
  // 100 x 100 = 10000 equations still fit, one more does not; a single
  // subsystem of 10001 equations gets no dense matrix of its own.
  const TCase cases[] = {{100, 100, 0, false}, {100, 100, 1, true}, {1, 3, 10001, true}, {2, 3, 0, false}};
  for (const TCase& k : cases) {
    std::vector<int> sizes(size_t(k.Subsystems), k.Size);
    if (k.Extra > 0) sizes.push_back(k.Extra);
    TEomTreeFixture F(sizes);
    EXPECT_EQ(MainObject->PParkOnly, k.ParkOnly) << k.Subsystems << " " << k.Size << " " << k.Extra;
    for (size_t s = 0; s < sizes.size(); ++s)
      EXPECT_EQ(bool(F.Tree().SMassMatrix[s]), sizes[s] <= 10000) << s;
  }
}
