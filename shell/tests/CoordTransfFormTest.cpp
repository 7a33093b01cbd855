// The coordinate transformation tool: points and vectors between body
// frames (checked against Eigen's rigid transformations), the body
// drop-down over the pendulum model, and numbers that do not read.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <filesystem>
#include <random>

#include "forms/ElemListFrm.h"
#include "model/bodies/Body.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/tools/CoordTransfForm.h"

using namespace zq;
using namespace zq::shell;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

class CoordTransform : public zq::testing::ShellTest {};

void SetBox(TCoordTransfForm& F, int Box, const char* X, const char* Y, const char* Z) {
  base::TZqEdit* e[2][3] = {{F.edX1, F.edY1, F.edZ1}, {F.edX2, F.edY2, F.edZ2}};
  e[Box][0]->SetText(X);
  e[Box][1]->SetText(Y);
  e[Box][2]->SetText(Z);
}

TEST_F(CoordTransform, FramesAgreeWithEigensRigidTransformations) {
  std::mt19937_64 rng(11);
  TVector3 res;
  std::normal_distribution<double> n01;
  auto frame = [&](TVector3& r, TMatrix3& A, Eigen::Isometry3d& T) {
    Eigen::Quaterniond q(n01(rng), n01(rng), n01(rng), n01(rng));
    q.normalize();
    const Eigen::Vector3d p(n01(rng), n01(rng), n01(rng));
    T = Eigen::Translation3d(p) * q;
    const Eigen::Matrix3d M = q.toRotationMatrix();
    r = TVector3(p(0), p(1), p(2));
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) A[i][j] = M(i - 1, j - 1);
  };
  for (int k = 0; k < 1000; ++k) {
    TVector3 ra, rb;
    TMatrix3 aa, ab;
    Eigen::Isometry3d ta, tb;
    frame(ra, aa, ta);
    frame(rb, ab, tb);
    const Eigen::Vector3d u(n01(rng), n01(rng), n01(rng));
    const Eigen::Vector3d point = tb.inverse() * (ta * u);
    const Eigen::Vector3d vector = tb.linear().transpose() * (ta.linear() * u);
    ASSERT_TRUE(TransformBetweenFrames(0, ra, aa, rb, ab, TVector3(u(0), u(1), u(2)), res));
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(res[i + 1], point(i), 1e-12);
    ASSERT_TRUE(TransformBetweenFrames(1, ra, aa, rb, ab, TVector3(u(0), u(1), u(2)), res));
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(res[i + 1], vector(i), 1e-12);
  }
  TVector3 kept(7.0);
  EXPECT_FALSE(TransformBetweenFrames(2, TVector3(0.0), TMatrix3(1.0), TVector3(0.0), TMatrix3(1.0), TVector3(1.0), kept));
  EXPECT_EQ(kept[1], 7);
}

TEST_F(CoordTransform, BaseBodiesKeepThePointAndTheButtonsWriteTheOtherBox) {
  TCoordTransfForm f(nullptr);
  ui::testing::ShowAndActivate(f);
  EXPECT_EQ(f.ceBody1->Text(), "Base0");
  EXPECT_EQ(f.ceBody2->Text(), "Base0");
  EXPECT_EQ(f.edX1->Text(), "0");
  EXPECT_EQ(f.ConvertType, 0);
  SetBox(f, 0, "1", "2", "3");
  ui::testing::MouseClick(*f.SpeedButton2);
  EXPECT_EQ(f.edX2->Text(), "1");
  EXPECT_EQ(f.edY2->Text(), "2");
  EXPECT_EQ(f.edZ2->Text(), "3");
  // A number that does not read keeps its component.
  SetBox(f, 1, "4", "abc", "");
  ui::testing::MouseClick(*f.SpeedButton1);
  EXPECT_EQ(f.edX1->Text(), "4");
  EXPECT_EQ(f.edY1->Text(), "2");
  EXPECT_EQ(f.edZ1->Text(), "3");
  EXPECT_EQ(f.edY2->Text(), "2");
  ui::testing::RenderToPng(f, "CoordTransfForm");
}

TEST_F(CoordTransform, AQuarterTurnedBodyOfThePendulumModel) {
  TMainForm main(nullptr);
  const std::string dir = (std::filesystem::temp_directory_path() / "coordtransf").string();
  model::TZQMBSObject* m = zq::testing::OpenPendulumSample(main, dir);
  ASSERT_NE(m, nullptr);
  TCoordTransfForm f(nullptr);
  f.SetZQObject(m);
  ASSERT_NE(f.BodyNameList(), nullptr);
  // The body drop-down of the second box.
  f.ceBody2->ButtonClick();
  ASSERT_NE(f.BodyList, nullptr);
  ui::TTreeView* tree = f.BodyList->TreeView1;
  ASSERT_GT(tree->Count(), 0);
  ui::TTreeNode* root = tree->Roots(0);
  // A node that stands for no body keeps the drop-down open.
  tree->SetSelected(root);
  bool close = false;
  f.SelectBody(tree, close);
  EXPECT_FALSE(close);
  model::TBody* link = nullptr;
  std::function<ui::TTreeNode*(ui::TTreeNode*)> find = [&](ui::TTreeNode* n) -> ui::TTreeNode* {
    if (n->Data && dynamic_cast<model::TBody*>(static_cast<TObject*>(n->Data)) &&
        static_cast<model::TBody*>(static_cast<TObject*>(n->Data))->Name() == "Link")
      return n;
    for (int i = 0; i < n->Count(); ++i)
      if (ui::TTreeNode* r = find(n->Item(i))) return r;
    return nullptr;
  };
  ui::TTreeNode* node = find(root);
  ASSERT_NE(node, nullptr);
  tree->SetSelected(node);
  f.SelectBody(tree, close);
  EXPECT_TRUE(close);
  link = f.Body2();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Name(), "Link");
  EXPECT_EQ(f.ceBody2->Text(), m->GetBodyFullName(link));
  // The body at (1, 0, 0), turned by 90 degrees about z.
  link->Position = TVector3(1, 0, 0);
  TMatrix3 turn(0.0);
  turn[1][2] = -1, turn[2][1] = 1, turn[3][3] = 1;
  link->Orientation = turn;
  int computed = 0;
  f.ONComputeBodyPosition = [&](TObject* Body) { computed += Body == link; };
  SetBox(f, 0, "1", "1", "0");
  f.SpeedButtonClick(f.SpeedButton2);
  EXPECT_EQ(f.edX2->Text(), "1");
  EXPECT_EQ(f.edY2->Text(), "0");
  EXPECT_EQ(f.edZ2->Text(), "0");
  EXPECT_EQ(computed, 1);
  f.rgTransformationType->SetItemIndex(1);
  f.rgTransformationTypeClick(f.rgTransformationType);
  f.SpeedButtonClick(f.SpeedButton2);
  EXPECT_EQ(f.edX2->Text(), "1");
  EXPECT_EQ(f.edY2->Text(), "-1");
  // Back from the second body: the first box is overwritten.
  SetBox(f, 1, "0", "2", "0");
  f.SpeedButtonClick(f.SpeedButton1);
  EXPECT_EQ(f.edX1->Text(), "-2");
  EXPECT_EQ(f.edY1->Text(), "0");
  // Another model: both bodies back to "Base0", the numbers stay.
  f.SetZQObject(nullptr);
  EXPECT_EQ(f.Body2(), model::Base0Body);
  EXPECT_EQ(f.ceBody2->Text(), "Base0");
  EXPECT_EQ(f.edX1->Text(), "-2");
  EXPECT_EQ(f.BodyNameList(), nullptr);
  forms::TElemListFrm* before = f.BodyList;
  f.ceBody1->ButtonClick();  // no body list: nothing opens
  EXPECT_EQ(f.BodyList, before);
  m->SetModified(false);
  main.CloseAllModels();
}

}  // namespace
