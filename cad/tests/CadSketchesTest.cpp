/*
 * Drops two gear sketches on a gearing force element and checks the pair it builds from them. Each
 * sketch names a part, the model turns that name into a body, and the force ends up with the
 * bodies, tooth counts, ratio, centres and axes. Sketch data are in the axes of the body, so the
 * checks carry them to common axes through the body's position and orientation. The global
 * Base0Body points to a local body while the model exists.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <string>

#include "base/LocalisedStrings.h"
#include "cad/CadSketches.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// A model converted from an assembly: each part stands for one body.
class TAssemblyModel : public TZQMBSObject, public ICadPartBodies {
 public:
  TBody* GetBodyForPartName(const std::string& PartName) override {
    return dynamic_cast<TBody*>(GetElementByFullName(numerics::etBody, PartName));
  }
};

TMatrix3 FromEigen(const Eigen::Matrix3d& E) {
  TMatrix3 m(0.0);
  // TMatrix3 counts from 1 and Eigen from 0, so E(0, 1) lands in _[1][2].
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m._[i][j] = E(i - 1, j - 1);
  return m;
}

std::unique_ptr<cad::TCadGear> Gear(TObject* Model, const std::string& Part, std::vector<double> Points, double Radius,
                                    TVector3 Normal, int Z) {
  auto g = std::make_unique<cad::TCadGear>();
  g->Parent = Model;
  g->PartName = Part;
  g->Circle->PartName = Part;
  g->Circle->Points = std::move(Points);
  g->Circle->aLength = Radius;
  g->Circle->Normal = Normal;
  g->Circle->Z = Z;
  return g;
}

TEST(CadGearDrop, TwoGearSketchesFillTheGearPairOfTurnedBodies) {
  TBody* oldBase = Base0Body;
  TBody base0;
  base0.SetName("Base0");
  Base0Body = &base0;
  {
    // The inner block destroys the force and the model while Base0Body still points to a live
    // body.
    TAssemblyModel model;
    TBody* wheel = model.AddBody("Wheel");
    TBody* pinion = model.AddBody("Pinion");
    const Eigen::Matrix3d a1 = Eigen::AngleAxisd(1.2, Eigen::Vector3d(0, 0, 1)).toRotationMatrix();
    const Eigen::Matrix3d a2 = Eigen::AngleAxisd(0.5, Eigen::Vector3d(1, 0, 0)).toRotationMatrix();
    wheel->Position = TVector3(2, 0, 0);
    wheel->Orientation = FromEigen(a1);
    pinion->Position = TVector3(0, 3, -1);
    pinion->Orientation = FromEigen(a2);
    TSpecialFrc force(&model);
    force.SetElementType(sfrcGearing);
    // The centre is the first point of the circle; more points may follow.
    auto g1 = Gear(&model, "Wheel", {0.1, 0, 0.05, 9, 9, 9}, 0.2, TVector3(0, 0, 1), 40);
    // This normal is half a unit long, yet the axis the force stores for gear 2 must have length
    // 1.
    auto g2 = Gear(&model, "Pinion", {0, 0.3, 0.2}, 0.1, TVector3(0, -0.5, 0), 20);
    std::string message;
    ASSERT_TRUE(force.AcceptElement(g1.get(), message));
    // One gear leaves the pair open, so the drag goes on; the second completes it.
    EXPECT_EQ(force.DragEvent(TVector3(0.0), g1.get(), nullptr, ""), hdeContinue);
    EXPECT_EQ(force.DragEvent(TVector3(0.0), g2.get(), nullptr, ""), hdeDrop);
    EXPECT_EQ(force.Body1(), wheel);
    EXPECT_EQ(force.Body2(), pinion);
    auto* gear = dynamic_cast<TGearingFRC*>(force.SFrcData());
    ASSERT_NE(gear, nullptr);
    // Gear 1 over gear 2: 40 / 20 teeth, and equally 0.2 / 0.1 in radius, give 2.
    EXPECT_EQ(gear->GearRatio, "2");
    EXPECT_EQ(gear->ZGear[1], 40);
    EXPECT_EQ(gear->ZGear[2], 20);
    EXPECT_EQ(force.GetAttachmentPoint(1, 3), "0.05");
    // Gear 2's centre moved along its axis into gear 1's plane.
    const Eigen::Vector3d c1 = Eigen::Vector3d(2, 0, 0) + a1 * Eigen::Vector3d(0.1, 0, 0.05);
    const TVector3 p = force.GetPoints(2);
    const Eigen::Vector3d p2 = Eigen::Vector3d(0, 3, -1) + a2 * Eigen::Vector3d(p._[1], p._[2], p._[3]);
    const TVector3 e = gear->Vectors[2];
    const Eigen::Vector3d axis = a2 * Eigen::Vector3d(e._[1], e._[2], e._[3]);
    EXPECT_NEAR(axis.norm(), 1, 1e-15);
    // With no component left along gear 2's axis, the moved centre lies in the plane through gear
    // 1's centre perpendicular to that axis.
    EXPECT_NEAR((p2 - c1).dot(axis), 0, 1e-12);
  }
  Base0Body = oldBase;
}

}  // namespace
