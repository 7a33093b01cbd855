// Cam sketches read from "with cam;" records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "cad/CadSketches.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;

namespace {

// Numbers are kept in whole triples, fewer than six give no edge, and a word among them is passed
// over, so the four edge lines leave three edges.
TEST(CadCamRecord, EdgesOfMoreThanFiveNumbers) {
  model::TZQMBSObject model;
  cad::TCadCam cam(&model);
  EXPECT_EQ(cam.Parent, &model);
  auto reader = base::TReadUtil::CreateFromString(
      "  part=\"Cam-1\";\n"
      "  edge=0,0,0,1,0.5,0,;\n"      // two points
      "  edge=1,2,3,4,5;\n"           // 5 numbers: passed over
      "  edge=1,2,3,4,5,6,7,8;\n"     // 8 numbers: two points
      "  edge=1,x,2,3,4,5,6,;\n"      // the non-number is skipped: 6 numbers
      "with end;\n");
  std::string s;
  cam.ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  EXPECT_EQ(cam.PartName, "Cam-1");
  ASSERT_EQ(cam.EdgeList.size(), 3u);
  EXPECT_EQ(cam.EdgeList[0]->PartName, "Cam-1");
  EXPECT_EQ(cam.EdgeList[0]->Points, (std::vector<double>{0, 0, 0, 1, 0.5, 0}));
  // Of the eight numbers, 7 and 8 are cut off because they do not make a third point.
  EXPECT_EQ(cam.EdgeList[1]->Points, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(cam.EdgeList[2]->Points, (std::vector<double>{1, 2, 3, 4, 5, 6}));

  cad::TCadCam other(&model);
  auto bad = base::TReadUtil::CreateFromString("part=\"C\"; radius=2;\nwith end;\n");
  // The part statement is valid, but radius is not accepted in a cam record, so the reader ends
  // with the bad statement code.
  other.ReadClassParameters(*bad, s);
  EXPECT_EQ(bad->Err_Code, base::rcBadStatement);
}

}  // namespace
