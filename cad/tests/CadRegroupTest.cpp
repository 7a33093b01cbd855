// Regrouping the parts of a converted CAD model into bodies, with every
// step in one undo record, and turning the model to a new orientation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cad/tests/CadObjectSupport.h"
#include "model/elements/UndoRecords.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ForceElements.h"
#include "model/forces/SpecialForce.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::cad;
using model::TBody;
using model::TJoint;
using model::TModifyItem;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

class CadRegroup : public cadtest::TCadObjectFixture {};

// A part with a small mesh of its own file and, optionally, points.
std::string MeshPart(const std::string& Name, const std::string& Inertia, bool Fixed = false,
                     const std::string& Points = "") {
  return cadtest::Part(Name, Inertia, Fixed) + "  filename=\"" + Name + ".m3d\";\n" +
         (Points.empty() ? "" : "  points=" + Points + ";\n") +
         "material=255,204,0,102,204,1;\n  Vertices = {\n    0,0,0;\n    1,0,0;\n    0,1,0;\n    0,0,1;\n  };\n"
         "  Faces = {\n1,2,3;\n2,3,4;\n  };\n";
}

// A frame fixed to the ground, an arm hinged on it, a slider on the arm
// (with two points, one of them also on the arm), and a loose pair hanging
// on the base by a free joint.
std::string Mechanism() {
  return "with main;\n  scinertia=global;\n" + MeshPart("Frame", "0,0,0, 1, 0,0,0,0,0,0", true) +
         MeshPart("Arm", "2,0,0, 3, 0.1,0.2,0.3,0,0,0", false, "3,0,0") +
         MeshPart("Slider", "4,0,0, 0.5, 0.01,0.02,0.03,0,0,0", false, "3,0,0,4,0.5,0") +
         MeshPart("Loose1", "0,5,0, 1, 0,0,0,0,0,0") + MeshPart("Loose2", "0,6,0, 1, 0,0,0,0,0,0") +
         cadtest::MechanismMates() + "with end;\n";
}

TBody* BodyNamed(TZQCADObject& M, const std::string& Name) {
  for (TBody* b : M.BodyList)
    if (b->Name() == Name) return b;
  return nullptr;
}

TPart* PartOf(TZQCADObject& M, const std::string& Name) { return M.PartByName(Name); }

std::vector<std::string> PartNames(const TBody* B) {
  std::vector<std::string> n;
  for (const model::TBasicElement* p : B->Parts) n.push_back(p->Name());
  return n;
}

std::vector<std::string> PictureParts(TZQCADObject& M, const TBody* B) {
  std::vector<std::string> n;
  if (graphics::TGraphicObject* go = M.BodyPicture(B))
    for (int i = 0; i < go->GEList.Count(); ++i) n.push_back(go->GEList[i]->PartName);
  return n;
}

int GONamed(TZQCADObject& M, const std::string& Name) {
  for (int i = 0; i < M.GOList.Count(); ++i)
    if (M.GOList[i]->Name() == Name) return i;
  return -1;
}

double Value(const std::string& Text) { return StrToFloatDef(Text, 1e300); }

// What a record holds: its kind and the name of its element.
std::vector<std::pair<int, std::string>> Recorded(const TModifyItem& Undo) {
  std::vector<std::pair<int, std::string>> r;
  for (int i = 0; i < Undo.MList->Count(); ++i) {
    const TModifyItem* item = Undo.MList->GetItem(i);
    r.emplace_back(item->ModifyEvent, item->OldElement ? item->OldElement->Name() : "");
  }
  return r;
}

bool Has(const std::vector<std::pair<int, std::string>>& R, int Kind, const std::string& Name) {
  return std::find(R.begin(), R.end(), std::make_pair(Kind, Name)) != R.end();
}

template <class T>
T* AddForce(TZQCADObject& M, const std::string& Name, TBody* B1, TBody* B2) {
  auto* f = new T(&M);
  f->SetName(Name);
  f->SetBody1(B1);
  f->SetBody2(B2);
  return f;
}

// The slider's only part moves into the arm: the slider goes with its joint
// to the arm and its emptied picture, the forces on it follow to the arm,
// the arm gains the slider's picture element, its new point and the
// combined inertia. Undo gives the model text back byte for byte, redo the
// regrouped text.
TEST_F(CadRegroup, MovingTheOnlyPartOfABodyRemovesTheBodyAndMovesItsReferences) {
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(Mechanism(), true, false));
  TBody* frame = BodyNamed(m, "Frame");
  TBody* arm = BodyNamed(m, "Arm");
  TBody* slider = BodyNamed(m, "Slider");
  auto* toFrame = AddForce<model::TBFrc>(m, "toFrame", slider, frame);
  m.BFrcList.Add(toFrame);
  auto* fromFrame = AddForce<model::TBFrc>(m, "fromFrame", frame, slider);
  m.BFrcList.Add(fromFrame);
  auto* outside = AddForce<model::TBFrc>(m, "outside", slider, model::ExternalBody);
  m.BFrcList.Add(outside);
  auto* spring = AddForce<model::TSpecialFrc>(m, "spring", slider, frame);
  spring->SetElementType(model::sfrcSpring);
  m.SFrcList.Add(spring);
  auto* push = AddForce<model::TAFrc>(m, "push", frame, nullptr);
  push->SetBodyRef(slider);
  m.AFrcList.Add(push);
  auto* unrelated = AddForce<model::TBFrc>(m, "unrelated", frame, BodyNamed(m, "Loose1"));
  m.BFrcList.Add(unrelated);
  const std::string before = m.SaveToString();
  const int sliderPicture = slider->GOIndex();
  ASSERT_GE(sliderPicture, 0);
  ASSERT_EQ(m.GOList[sliderPicture]->Name(), "goSlider");

  TModifyItem undo(model::meList, &m, nullptr);
  m.RebuildBodies(arm, {PartOf(m, "Slider")}, {}, &undo);

  EXPECT_EQ(BodyNamed(m, "Slider"), nullptr);
  EXPECT_EQ(m.BodyList.Count(), 4);
  EXPECT_EQ(cadtest::JointNamed(m, "jArm->Slider"), nullptr);
  EXPECT_NE(cadtest::JointNamed(m, "jFrame->Arm"), nullptr);
  EXPECT_NE(cadtest::JointNamed(m, "jBase0->Frame"), nullptr);
  EXPECT_EQ(GONamed(m, "goSlider"), -1);
  EXPECT_EQ(PartNames(arm), (std::vector<std::string>{"Arm", "Slider"}));
  EXPECT_EQ(PictureParts(m, arm), (std::vector<std::string>{"Arm", "Slider"}));
  EXPECT_EQ(m.GetBodyForPartName("Slider"), arm);
  // The arm's point (3, 0, 0) is there already; the slider's second point
  // joins it.
  ASSERT_EQ(arm->Points.Count(), 2);
  EXPECT_TRUE(arm->PointExists(TVector3(4, 0.5, 0)));
  EXPECT_EQ(toFrame->Body1(), arm);
  EXPECT_EQ(fromFrame->Body2(), arm);
  EXPECT_EQ(outside->Body1(), arm);
  EXPECT_EQ(outside->Body2(), model::ExternalBody);
  EXPECT_EQ(spring->Body1(), arm);
  EXPECT_EQ(push->BodyRef(), arm);
  // Mass 3 at (2, 0, 0) and 0.5 at (4, 0, 0).
  EXPECT_NEAR(Value(arm->MassBody()), 3.5, 1e-12);
  EXPECT_NEAR(Value(arm->BodyData()->GetRCenter(1)), (3 * 2 + 0.5 * 4) / 3.5, 1e-7);
  const double d1 = 2 - 8.0 / 3.5, d2 = 4 - 8.0 / 3.5;
  EXPECT_NEAR(Value(arm->IZBody()), 0.3 + 0.03 + 3 * d1 * d1 + 0.5 * d2 * d2, 1e-7);
  EXPECT_NEAR(Value(arm->IXBody()), 0.1 + 0.01, 1e-9);

  const auto r = Recorded(undo);
  for (const char* name : {"Arm", "Slider", "toFrame", "fromFrame", "outside", "spring", "push", "goSlider", "goArm"})
    EXPECT_TRUE(Has(r, model::meElement, name)) << name;
  EXPECT_TRUE(Has(r, model::meDelete, "jArm->Slider"));
  EXPECT_TRUE(Has(r, model::meDelete, "Slider"));
  EXPECT_TRUE(Has(r, model::meDelete, "goSlider"));
  EXPECT_FALSE(Has(r, model::meElement, "unrelated"));
  EXPECT_FALSE(Has(r, model::meElement, "jFrame->Arm"));

  const std::string after = m.SaveToString();
  EXPECT_NE(after, before);
  model::UndoModifyItem(undo, m);
  EXPECT_EQ(m.SaveToString(), before);
  EXPECT_EQ(BodyNamed(m, "Slider")->Parts.size(), 1u);
  model::RedoModifyItem(undo, m);
  EXPECT_EQ(m.SaveToString(), after);
  model::UndoModifyItem(undo, m);
  EXPECT_EQ(m.SaveToString(), before);
}

// One of two parts leaves a body: the body keeps the other with that
// part's inertia; the moved part's element leaves its picture and a new
// reference element for it joins the receiving body's picture.
TEST_F(CadRegroup, MovingOneOfTwoPartsLeavesTheOtherWithItsInertia) {
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(Mechanism(), true, false));
  TBody* arm = BodyNamed(m, "Arm");
  TBody* loose2 = BodyNamed(m, "Loose2");
  m.RebuildBodies(arm, {PartOf(m, "Slider")}, {}, nullptr);
  const std::string before = m.SaveToString();
  TModifyItem undo(model::meList, &m, nullptr);
  m.RebuildBodies(loose2, {PartOf(m, "Slider")}, {}, &undo);
  EXPECT_EQ(PartNames(arm), (std::vector<std::string>{"Arm"}));
  EXPECT_EQ(PictureParts(m, arm), (std::vector<std::string>{"Arm"}));
  EXPECT_EQ(PartNames(loose2), (std::vector<std::string>{"Loose2", "Slider"}));
  EXPECT_EQ(PictureParts(m, loose2), (std::vector<std::string>{"Loose2", "Slider"}));
  // The new element shows the slider's own mesh.
  const auto& ref = std::get<graphics::IGORec>(m.BodyPicture(loose2)->GEList[1]->inpelem);
  ASSERT_GE(ref.Index, 0);
  EXPECT_EQ(m.GOList[ref.Index]->Name(), "Slider");
  EXPECT_EQ(Value(arm->MassBody()), 3);
  EXPECT_EQ(Value(arm->BodyData()->GetRCenter(1)), 2);
  EXPECT_EQ(Value(arm->IZBody()), 0.3);
  EXPECT_NEAR(Value(loose2->MassBody()), 1.5, 1e-12);
  EXPECT_NE(BodyNamed(m, "Arm"), nullptr);
  model::UndoModifyItem(undo, m);
  EXPECT_EQ(m.SaveToString(), before);
}

// A body made in the editor holds no part and no picture: the first part
// moved into it brings a picture named "go" + its name.
TEST_F(CadRegroup, AReceivingBodyWithoutPictureGetsOne) {
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(Mechanism(), true, false));
  TBody* extra = m.AddBody("Extra");
  ASSERT_EQ(extra->GOIndex(), -1);
  const std::string before = m.SaveToString();
  const int pictures = m.GOList.Count();
  TModifyItem undo(model::meList, &m, nullptr);
  m.RebuildBodies(extra, {PartOf(m, "Loose2")}, {}, &undo);
  // goLoose2 went, goExtra came.
  EXPECT_EQ(m.GOList.Count(), pictures);
  EXPECT_EQ(GONamed(m, "goLoose2"), -1);
  ASSERT_GE(extra->GOIndex(), 0);
  EXPECT_EQ(m.GOList[extra->GOIndex()]->Name(), "goExtra");
  EXPECT_EQ(PictureParts(m, extra), (std::vector<std::string>{"Loose2"}));
  EXPECT_TRUE(Has(Recorded(undo), model::meAdd, "goExtra"));
  // The shaft joint now holds the new body.
  TJoint* shaft = cadtest::JointNamed(m, "jLoose1->Loose2");
  ASSERT_NE(shaft, nullptr);
  EXPECT_EQ(shaft->Body2(), extra);
  // The other bodies' pictures kept their own objects through the
  // renumbering.
  for (TBody* b : m.BodyList) {
    if (b == extra) continue;
    EXPECT_EQ(m.GOList[b->GOIndex()]->Name(), "go" + b->Name());
  }
  model::UndoModifyItem(undo, m);
  EXPECT_EQ(m.SaveToString(), before);
}

// The joint of an emptied body to the base goes unless the receiving body
// hangs on the base through it; its joint to the receiving body always
// goes.
TEST_F(CadRegroup, TheEmptiedBodysJointToTheBaseStaysWhenItCarriesTheReceivingBody) {
  struct TCase {
    const char* Moved;
    const char* Into;
    std::vector<std::string> Joints;  // after, with their bodies
  };
  const TCase cases[] = {
      // Loose1 carries Loose2: its free joint to the base now carries Loose2.
      {"Loose1", "Loose2", {"jBase0->Frame:Base0-Frame", "jFrame->Arm:Frame-Arm", "jArm->Slider:Arm-Slider",
                            "jLoose1:Base0-Loose2"}},
      // The frame carries nothing of Loose1's: the free joint goes, the
      // shaft moves to the frame.
      {"Loose1", "Frame", {"jBase0->Frame:Base0-Frame", "jFrame->Arm:Frame-Arm", "jArm->Slider:Arm-Slider",
                           "jLoose1->Loose2:Frame-Loose2"}},
      // The frame carries the arm: its fixed joint to the base stays.
      {"Frame", "Arm", {"jBase0->Frame:Base0-Arm", "jArm->Slider:Arm-Slider", "jLoose1->Loose2:Loose1-Loose2",
                        "jLoose1:Base0-Loose1"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Moved) + " into " + c.Into);
    TZQCADObject m;
    ASSERT_TRUE(m.ReadZQCadFile(Mechanism(), true, false));
    const std::string before = m.SaveToString();
    TModifyItem undo(model::meList, &m, nullptr);
    m.RebuildBodies(BodyNamed(m, c.Into), {PartOf(m, c.Moved)}, {}, &undo);
    EXPECT_EQ(BodyNamed(m, c.Moved), nullptr);
    std::vector<std::string> joints;
    for (TJoint* j : m.JointList) joints.push_back(j->Name() + ":" + j->Body1()->Name() + "-" + j->Body2()->Name());
    std::sort(joints.begin(), joints.end());
    std::vector<std::string> expected = c.Joints;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(joints, expected);
    model::UndoModifyItem(undo, m);
    EXPECT_EQ(m.SaveToString(), before);
  }
}

// Graphic object 0 is a body's picture like any other: the moved part's
// element leaves it, and the emptied object goes.
TEST_F(CadRegroup, APictureAtIndexZeroIsRegroupedToo) {
  TZQCADObject m;
  TBody* bodies[2] = {m.AddBody("A"), m.AddBody("B")};
  const char* names[2] = {"a", "b"};
  for (int i = 0; i < 2; ++i) {
    auto* part = new TPart(&m);
    part->SetName(names[i]);
    part->mass = 1;
    part->CenterOFMass = TVector3(i, 0, 0);
    m.Parts.Add(part);
    bodies[i]->Parts.push_back(part);
    auto* go = new graphics::TGraphicObject(&m);
    go->SetName(std::string("go") + names[i]);
    go->GEList.Add(m.CreateGEByPart(part, false));
    m.GOList.Add(go);
    go->IndexInList = i;
    bodies[i]->SetGOIndex(i);
  }
  ASSERT_EQ(m.GOList[0]->Name(), "goa");
  const std::string before = m.SaveToString();
  TModifyItem undo(model::meList, &m, nullptr);
  m.RebuildBodies(bodies[1], {m.Parts[0]}, {}, &undo);
  ASSERT_EQ(m.BodyList.Count(), 1);
  ASSERT_EQ(m.GOList.Count(), 1);
  EXPECT_EQ(bodies[1]->GOIndex(), 0);
  EXPECT_EQ(PictureParts(m, bodies[1]), (std::vector<std::string>{"b", "a"}));
  model::UndoModifyItem(undo, m);
  EXPECT_EQ(m.SaveToString(), before);
  EXPECT_EQ(PictureParts(m, bodies[0]), (std::vector<std::string>{"a"}));
}

// Dropping parts takes their elements out of the body's picture; nothing
// to add or drop changes nothing and records nothing.
TEST_F(CadRegroup, DroppedPartsLeaveThePictureAndEmptyListsChangeNothing) {
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(Mechanism(), true, false));
  TBody* arm = BodyNamed(m, "Arm");
  m.RebuildBodies(arm, {PartOf(m, "Slider"), PartOf(m, "Loose2")}, {}, nullptr);
  EXPECT_EQ(PictureParts(m, arm), (std::vector<std::string>{"Arm", "Slider", "Loose2"}));
  const std::string before = m.SaveToString();
  TModifyItem undo(model::meList, &m, nullptr);
  m.RebuildBodies(arm, {}, {PartOf(m, "Slider")}, &undo);
  EXPECT_EQ(PartNames(arm), (std::vector<std::string>{"Arm", "Loose2"}));
  EXPECT_EQ(PictureParts(m, arm), (std::vector<std::string>{"Arm", "Loose2"}));
  EXPECT_NEAR(Value(arm->MassBody()), 4, 1e-12);
  model::UndoModifyItem(undo, m);
  EXPECT_EQ(m.SaveToString(), before);

  TModifyItem nothing(model::meList, &m, nullptr);
  m.RebuildBodies(arm, {}, {}, &nothing);
  m.RebuildBodies(arm, {PartOf(m, "Arm")}, {PartOf(m, "Frame")}, &nothing);
  m.RebuildBodies(arm, {nullptr}, {nullptr}, &nothing);
  EXPECT_EQ(nothing.MList->Count(), 0);
  EXPECT_EQ(m.SaveToString(), before);
}

// The orientation given is absolute: a second call with the same matrix
// changes nothing, 90° about z then 180° about z turn by 90° each time.
TEST_F(CadRegroup, NewOrientationIsAbsolute) {
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(Mechanism(), true, false));
  TBody* arm = BodyNamed(m, "Arm");
  arm->SetIXYBody("0.04");
  arm->SetIXZBody("0.05");
  arm->SetIYZBody("0.06");
  TMatrix3 z90(0.0), z180(0.0);
  z90._[1][2] = -1, z90._[2][1] = 1, z90._[3][3] = 1;
  z180._[1][1] = -1, z180._[2][2] = -1, z180._[3][3] = 1;
  // (cx, cy, cz, Ixx, Iyy, Izz, Ixy, Ixz, Iyz) after each turn; 90° about
  // z: x to y, Ixx and Iyy change places, Ixy, Ixz change sign and Ixz and
  // Iyz change places.
  struct TStep {
    const TMatrix3* A;
    double Expected[9];
  };
  const TStep steps[] = {
      {&z90, {0, 2, 0, 0.2, 0.1, 0.3, -0.04, -0.06, 0.05}},
      {&z90, {0, 2, 0, 0.2, 0.1, 0.3, -0.04, -0.06, 0.05}},
      {&z180, {-2, 0, 0, 0.1, 0.2, 0.3, 0.04, -0.05, -0.06}},
  };
  for (const TStep& s : steps) {
    m.SetNewOrientation(*s.A);
    const double got[9] = {Value(arm->BodyData()->GetRCenter(1)), Value(arm->BodyData()->GetRCenter(2)),
                           Value(arm->BodyData()->GetRCenter(3)), Value(arm->IXBody()), Value(arm->IYBody()),
                           Value(arm->IZBody()), Value(arm->IXYBody()), Value(arm->IXZBody()), Value(arm->IYZBody())};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], s.Expected[i], 1e-12) << i;
    for (int i = 0; i < m.GOList.Count(); ++i) {
      auto* go = dynamic_cast<graphics::TGraphicObject*>(m.GOList[i]);
      ASSERT_NE(go, nullptr);
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(go->GetgoOrientation()._[r][c], s.A->_[r][c]);
    }
  }
}

}  // namespace
