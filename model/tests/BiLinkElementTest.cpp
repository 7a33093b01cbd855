#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ForceElements.h"
#include "model/joints/RodJoint.h"
#include "model/object/Connections.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/TwoBodyModel.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;

namespace {

// A model of two bodies with the global base and external bodies, and the
// program's texts for its messages.
class TwoBodies : public TwoBodyModel {
 protected:
  void SetUp() override {
    TwoBodyModel::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  }
  void TearDown() override {
    base::FreeLocalisedStrings();
    TwoBodyModel::TearDown();
  }
};

// The two-body element alone, filed as a force; the bipolar force adds its
// law record, its own checks and automatic detection on top.
class TPlainLink : public TBiLinkElement {
  ZQ_RW_CLASS(TPlainLink, TBiLinkElement)
 public:
  explicit TPlainLink(TObject* Owner) : TBiLinkElement(Owner) { BasicElementType = numerics::etBFrc; }
};

// A force whose attachment points may be detected automatically.
class TDetectedFrc : public TPlainLink {
  ZQ_RW_CLASS(TDetectedFrc, TPlainLink)
 public:
  explicit TDetectedFrc(TObject* Owner) : TPlainLink(Owner) {}
  bool GetCanAutoDetection() const override { return true; }
};

// A joint kind that is placed without its bodies (like a rod joint).
class TFreeJoint : public TBiLinkElement {
  ZQ_RW_CLASS(TFreeJoint, TBiLinkElement)
 public:
  explicit TFreeJoint(TObject* Owner) : TBiLinkElement(Owner) {}
  bool IsJointElement() const override { return true; }
  bool NeedsTwoBodies() const override { return false; }
};

std::string Message(const std::string& Name, int N) {
  EXPECT_FALSE(base::LocalisedStrings(N).empty()) << N;
  return base::LocalisedLabel(272) + ": " + Name + " - " + base::LocalisedStrings(N);
}

}  // namespace

TEST_F(TwoBodies, NewElementAndItsRecord) {
  TPlainLink f(&Model);
  EXPECT_EQ(f.Body1Handle, -2);
  EXPECT_EQ(f.Body2Handle, -2);
  EXPECT_EQ(f.BodyRef1Handle, -1);
  EXPECT_EQ(f.BodyRef2Handle, -1);
  EXPECT_EQ(f.ElementType(), -1);
  EXPECT_EQ(f.GOIndex(), -1);
  EXPECT_FALSE(f.Selected());
  TBFrc bf(&Model);
  EXPECT_EQ(bf.GlobalElementType(), numerics::etBFrc);
  TSTrq t(&Model);
  EXPECT_EQ(t.GlobalElementType(), numerics::etSTrq);
  TContFrc c(&Model);
  EXPECT_EQ(c.GlobalElementType(), numerics::etCFrc);
  TFreeJoint j(&Model);
  EXPECT_EQ(j.GlobalElementType(), numerics::etJoint);

  TStringList lines;
  f.Save(lines);
  ASSERT_GE(lines.Count(), 1);
  EXPECT_EQ(lines[lines.Count() - 1], "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; ");
  f.MustSavePoints = false;
  TStringList none;
  f.Save(none);
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(TwoBodies, KeysAndAliases) {
  struct TCase {
    const char* Key;
    int Point, Coordinate;
  };
  const std::vector<TCase> cases = {
      {"ro1x", 1, 1}, {"x", 1, 1}, {"x1", 1, 1}, {"r1x", 1, 1}, {"ro1y", 1, 2}, {"y", 1, 2}, {"y1", 1, 2},
      {"r1y", 1, 2},  {"ro1z", 1, 3}, {"z", 1, 3}, {"z1", 1, 3}, {"r1z", 1, 3}, {"ro2x", 2, 1}, {"r2x", 2, 1},
      {"x2", 2, 1},   {"ro2y", 2, 2}, {"r2y", 2, 2}, {"y2", 2, 2}, {"ro2z", 2, 3}, {"r2z", 2, 3}, {"z2", 2, 3}};
  for (const TCase& c : cases) {
    TPlainLink f(&Model);
    int32_t err = 0;
    ASSERT_TRUE(f.ReadParameter(c.Key, "2*1.5", err)) << c.Key;
    EXPECT_EQ(err, 0);
    for (int p = 1; p <= 2; ++p)
      for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(f.GetAttachmentPoint(p, k), (p == c.Point && k == c.Coordinate) ? "2*1.5" : "") << c.Key;
    // The point is evaluated as soon as it is read.
    EXPECT_DOUBLE_EQ(f.GetPoints(c.Point)._[c.Coordinate], 3.0) << c.Key;
  }

  TPlainLink f(&Model);
  int32_t err = 0;
  EXPECT_TRUE(f.ReadParameter("bd1", "\"A\"", err));
  EXPECT_TRUE(f.ReadParameter("bd2", "\"b\"", err));
  EXPECT_EQ(f.Body1(), A);
  EXPECT_EQ(f.Body2(), B);
  EXPECT_EQ(f.Body1Handle, A->Handle());
  EXPECT_EQ(f.Body2Handle, B->Handle());
  EXPECT_TRUE(f.ReadParameter("bd1", "Base0", err));
  EXPECT_EQ(f.Body1Handle, 0);
  EXPECT_TRUE(f.ReadParameter("bd2", "\"nobody\"", err));
  EXPECT_EQ(f.Body2(), nullptr);
  EXPECT_EQ(f.Body2Handle, -2);

  // "ext" TRUE attaches body 2 outside the model; false is no key.
  EXPECT_TRUE(f.ReadParameter("ext", "TRUE", err));
  EXPECT_EQ(f.Body2(), &External);
  EXPECT_EQ(f.Body2Handle, -1);
  TPlainLink g(&Model);
  EXPECT_FALSE(g.ReadParameter("ext", "false", err));
  EXPECT_EQ(g.Body2(), nullptr);
  EXPECT_FALSE(g.ReadParameter("mass", "1", err));

  // "autodetection" turns detection on whatever its value, when the class
  // can detect; the model then needs the detection.
  TPlainLink plain(&Model);
  EXPECT_TRUE(plain.ReadParameter("autodetection", "true", err));
  EXPECT_FALSE(plain.AutoDetection());
  EXPECT_FALSE(Model.fNeedAutoDetection);
  TDetectedFrc detected(&Model);
  detected.SetBody1(A);
  EXPECT_TRUE(detected.ReadParameter("autodetection", "false", err));
  EXPECT_TRUE(detected.AutoDetection());
  EXPECT_TRUE(Model.fNeedAutoDetection);
  EXPECT_EQ(detected.AutoDetectionRefBody1(), A);
  EXPECT_EQ(detected.BodyRef1Handle, A->Handle());
}

TEST_F(TwoBodies, UnknownKeyStopsTheReadWithCodeThreeAndTheStatement) {
  std::vector<std::pair<int32_t, std::string>> reported;
  base::ReadErrorHook = [&](int32_t Code, const std::string& Text, bool) { reported.push_back({Code, Text}); };
  TPlainLink f(&Model);
  EXPECT_FALSE(f.ReadFromString("ro1x=1; weight=5; ro1y=2;"));
  base::ReadErrorHook = nullptr;
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, 3);
  EXPECT_NE(reported[0].second.find("weight=5"), std::string::npos) << reported[0].second;
  EXPECT_EQ(f.GetAttachmentPoint(1, 1), "1");
}

TEST_F(TwoBodies, SavedRecordReadsBack) {
  TDetectedFrc f(&Model);
  f.SetBody1(A);
  f.SetBody2(B);
  f.SetAttachmentPoint(1, 1, "0.5");
  f.SetAttachmentPoint(2, 3, "-2");
  f.SetAutoDetection(true);
  f.SetAutoDetectionRefBody2(B);
  TStringList lines;
  f.Save(lines);
  std::string text = "bd1=\"A\"; bd2=\"B\";\n";
  for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\n";
  EXPECT_NE(text.find("  autodetection=true; \n  bodyref1=\"A\"; \n  bodyref2=\"B\"; \n"), std::string::npos) << text;
  TDetectedFrc back(&Model);
  ASSERT_TRUE(back.ReadFromString(text)) << text;
  EXPECT_EQ(back.Body1(), A);
  EXPECT_EQ(back.Body2(), B);
  EXPECT_EQ(back.GetAttachmentPoint(1, 1), "0.5");
  EXPECT_EQ(back.GetAttachmentPoint(2, 3), "-2");
  EXPECT_TRUE(back.AutoDetection());
  EXPECT_EQ(back.AutoDetectionRefBody2(), B);

  TPlainLink copy(&Model);
  copy.ElAssign(&f, false);
  EXPECT_EQ(copy.Body1(), A);
  EXPECT_EQ(copy.Body2(), B);
  EXPECT_EQ(copy.GetAttachmentPoint(2, 3), "-2");
  EXPECT_EQ(copy.BodyRef2Handle, B->Handle());
  EXPECT_TRUE(copy.AutoDetection());
}

TEST_F(TwoBodies, Verify) {
  struct TCase {
    TBody* Body1;
    TBody* Body2;
    std::vector<int> Messages;
  };
  const std::vector<TCase> cases = {{nullptr, nullptr, {242, 243}}, {A, A, {244}}, {A, nullptr, {243}},
                                    {nullptr, B, {242}},            {A, B, {}},    {&Base0, B, {}}};
  for (size_t i = 0; i < cases.size(); ++i) {
    TPlainLink f(&Model);
    f.SetName("f");
    f.SetBody1(cases[i].Body1);
    f.SetBody2(cases[i].Body2);
    TStringList lines;
    f.Verify(lines, "f", &f);
    ASSERT_EQ(lines.Count(), int(cases[i].Messages.size())) << i;
    for (size_t k = 0; k < cases[i].Messages.size(); ++k) {
      EXPECT_EQ(lines[int(k)], Message("f", cases[i].Messages[k])) << i;
      EXPECT_EQ(lines.Objects(int(k)), &f);
    }
  }
  // A joint kind placed without bodies has nothing to report about them.
  TFreeJoint j(&Model);
  j.SetName("rod");
  TStringList none;
  j.Verify(none, "rod", &j);
  EXPECT_EQ(none.Count(), 0);
  // So has the program's rod joint data.
  TRodJoint rod(&Model);
  rod.SetName("rod");
  TStringList rodLines;
  rod.Verify(rodLines, "rod", &rod);
  for (int n : {242, 243, 244})
    for (int i = 0; i < rodLines.Count(); ++i) EXPECT_NE(rodLines[i], Message("rod", n));
  // Detection on a class that cannot detect.
  TPlainLink f(&Model);
  f.SetName("f");
  f.SetBody1(A);
  f.SetBody2(B);
  f.SetAutoDetection(true);
  TStringList one;
  f.Verify(one, "f", &f);
  ASSERT_EQ(one.Count(), 1);
  EXPECT_EQ(one[0], Message("f", 897));
}

TEST_F(TwoBodies, PlacedByTwoDrops) {
  TGrid grid;
  TPlainLink f(&Model);
  TStringList hints;
  f.AddDragHints(hints);
  ASSERT_EQ(hints.Count(), 2);
  EXPECT_EQ(hints[0], base::LocalisedStrings(30002));
  EXPECT_EQ(hints[1], base::LocalisedStrings(30003));

  TDragElement drag(&f);
  drag.OperationHints.Add(hints[0]);
  drag.OperationHints.Add(hints[1]);
  std::string message = "old";
  TObject other;
  EXPECT_FALSE(f.AcceptElement(&other, message));
  EXPECT_TRUE(f.AcceptElement(&grid, message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(drag.DragEvent(TVector3(0.1, 2.0 / 3.0, -3), &grid, nullptr), hdeContinue);
  EXPECT_EQ(f.Body1(), &Base0);
  EXPECT_EQ(f.Body1Handle, 0);
  EXPECT_EQ(f.GetAttachmentPoint(1, 1), "0.1");
  EXPECT_EQ(f.GetAttachmentPoint(1, 2), "0.6666666667");
  EXPECT_EQ(f.GetAttachmentPoint(1, 3), "-3");
  EXPECT_EQ(drag.OperationHints.Count(), 1);

  // The grid again is refused: body 1 is already the base.
  EXPECT_FALSE(f.AcceptElement(&grid, message));
  EXPECT_EQ(message, base::LocalisedStrings(244));
  // A point of body B stands for B and gives the attachment point.
  TZQ3DPoint* p = Model.AddPoint("P", B, TVector3(1, 2, 3));
  for (int c = 1; c <= 3; ++c) p->SetPoint(c, std::to_string(c));
  EXPECT_TRUE(f.AcceptElement(p, message));
  EXPECT_EQ(drag.DragEvent(TVector3(9, 9, 9), p, nullptr), hdeDrop);
  EXPECT_EQ(f.Body2(), B);
  EXPECT_EQ(f.GetAttachmentPoint(2, 1), "1");
  EXPECT_EQ(f.GetAttachmentPoint(2, 3), "3");
  EXPECT_EQ(drag.OperationHints.Count(), 0);
  // Later events change nothing.
  EXPECT_FALSE(f.AcceptElement(A, message));
  EXPECT_EQ(drag.DragEvent(TVector3(0.0), A, nullptr), hdeSkip);
  EXPECT_EQ(f.Body2(), B);
  EXPECT_EQ(f.EventsCount, 2);

  // Body first, then the same body is refused; another body is taken.
  TPlainLink g(&Model);
  EXPECT_EQ(g.DragEvent(TVector3(0.0), A, nullptr, ""), hdeContinue);
  EXPECT_FALSE(g.AcceptElement(A, message));
  EXPECT_EQ(message, base::LocalisedStrings(244));
  EXPECT_TRUE(g.AcceptElement(&grid, message));
  EXPECT_TRUE(g.AcceptElement(B, message));
}

TEST_F(TwoBodies, NumericLength) {
  // Body A at (1, 0, 0), body B at (4, 4, 0) turned by 180 degrees about z.
  A->Position = TVector3(1, 0, 0);
  B->Position = TVector3(4, 4, 0);
  B->Orientation = numerics::TMatrix3({-1, 0, 0, 0, -1, 0, 0, 0, 1});
  TPlainLink f(&Model);
  EXPECT_EQ(f.NumericLength(), -1);
  f.SetBody1(A);
  EXPECT_EQ(f.NumericLength(), -1);
  f.SetBody2(B);
  EXPECT_DOUBLE_EQ(f.NumericLength(), 5.0);
  // Point 2 at (1, 0, 2) of B lies at (3, 4, 2); point 1 at (0, 0, 2) of A
  // at (1, 0, 2).
  f.SetPoints(1, TVector3(0, 0, 2));
  f.SetAttachmentPoint(2, 1, "2-1");
  f.SetAttachmentPoint(2, 3, "2");
  EXPECT_DOUBLE_EQ(f.NumericLength(), std::sqrt(4.0 + 16.0));
  EXPECT_EQ(f.ConnectedToBody(A), 1);
  EXPECT_EQ(f.ConnectedToBody(B), 2);
  EXPECT_EQ(f.ConnectedToBody(&Base0), 0);
  EXPECT_TRUE(f.Complete());
  EXPECT_TRUE(f.Connected());
  const TVector3 g2 = f.GetgPoints(2);
  EXPECT_DOUBLE_EQ(g2._[1], 3);
  EXPECT_DOUBLE_EQ(g2._[2], 4);
  EXPECT_DOUBLE_EQ(g2._[3], 2);

  // Outside the model without detection there is no length.
  f.SetExternalEl(true);
  EXPECT_EQ(f.NumericLength(), -1);
  EXPECT_FALSE(f.Complete());
  EXPECT_FALSE(f.Connected());
  EXPECT_TRUE(f.ExternalEl());
  EXPECT_EQ(f.GetgPoints(2)._[1], 0);
}

TEST_F(TwoBodies, DetectedPointsByProgramMode) {
  // Point 1 is given in the axes of reference body B (input placement at
  // (1, 0, 0), unturned): (1, 1, 1) there is (2, 1, 1) globally. Body A
  // stands at (0, 2, 0) turned by 90 degrees about z, so in A's axes the
  // point is R^T ((2, 1, 1) - (0, 2, 0)) = (-1, -2, 1).
  B->Position0 = TVector3(1, 0, 0);
  A->Position0 = TVector3(0, 2, 0);
  A->Orientation0 = numerics::TMatrix3({0, -1, 0, 1, 0, 0, 0, 0, 1});
  TDetectedFrc f(&Model);
  f.SetBody1(A);
  f.SetBody2(B);
  f.SetAutoDetection(true);
  f.SetAutoDetectionRefBody1(B);
  base::ProgramMode = 1;
  f.SetPoints(1, TVector3(1, 1, 1));
  const TVector3 p1 = f.GetPoints(1);
  EXPECT_NEAR(p1._[1], -1, 1e-12);
  EXPECT_NEAR(p1._[2], -2, 1e-12);
  EXPECT_NEAR(p1._[3], 1, 1e-12);
  // In a simulation the detected points come from the run.
  base::ProgramMode = 2;
  f.GetPointFromSimulation = [](int i) { return TVector3(i, 10.0 * i, 0); };
  f.Refresh();
  EXPECT_EQ(f.GetPoints(1)._[2], 10);
  EXPECT_EQ(f.GetPoints(2)._[2], 20);
  // Any other mode keeps the points as given.
  base::ProgramMode = 0;
  f.Refresh();
  EXPECT_EQ(f.GetPoints(1)._[1], 1);
}

TEST_F(TwoBodies, PointsOnTheBaseAreGivenInTheModelsBaseFrame) {
  // The model's base stands at (1, 2, 3) turned by 90 degrees about z: its
  // point (1, 0, 0) lies at (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
  Model.basePosition = TVector3(1, 2, 3);
  Model.baseOrientation = numerics::TMatrix3({0, -1, 0, 1, 0, 0, 0, 0, 1});
  TPlainLink f(&Model);
  f.SetBody1(&Base0);
  f.SetBody2(A);
  f.SetPoints(1, TVector3(1, 0, 0));
  f.SetPoints(2, TVector3(1, 0, 0));
  EXPECT_NEAR(f.GetPoints(1)._[1], 1, 1e-12);
  EXPECT_NEAR(f.GetPoints(1)._[2], 3, 1e-12);
  EXPECT_NEAR(f.GetPoints(1)._[3], 3, 1e-12);
  // A point on another body stays in that body's axes.
  EXPECT_EQ(f.GetPoints(2)._[1], 1);
  EXPECT_EQ(f.GetPoints(2)._[2], 0);
  // The same for point 2 on the base.
  TPlainLink g(&Model);
  g.SetBody1(A);
  g.SetBody2(&Base0);
  g.SetPoints(2, TVector3(0, 0, 1));
  EXPECT_NEAR(g.GetPoints(2)._[1], 1, 1e-12);
  EXPECT_NEAR(g.GetPoints(2)._[2], 2, 1e-12);
  EXPECT_NEAR(g.GetPoints(2)._[3], 4, 1e-12);
  // Without an owner there is no base frame to take.
  TPlainLink free(nullptr);
  free.SetBody1(&Base0);
  free.SetPoints(1, TVector3(1, 0, 0));
  EXPECT_EQ(free.GetPoints(1)._[1], 1);
  EXPECT_EQ(free.GetPoints(1)._[2], 0);
}

TEST_F(TwoBodies, CoordinateTextsAreCheckedAsExpressionsOfTheModel) {
  TPlainLink f(&Model);
  int32_t err = 0;
  // An unknown valid name becomes an identifier of the model.
  ASSERT_TRUE(f.ReadParameter("ro1x", "offset*2", err));
  EXPECT_EQ(err, 0);
  EXPECT_NE(Model.IdentifierList->FindByName("offset"), nullptr);
  // A text that is no expression is kept and reported.
  ASSERT_TRUE(f.ReadParameter("r2z", "1+*2", err));
  EXPECT_NE(err, 0);
  EXPECT_EQ(f.GetAttachmentPoint(2, 3), "1+*2");
}

TEST_F(TwoBodies, ADroppedPointGivesItsExpressionsAndItsIdentifiers) {
  // The point lies on body B of the scene model and is written with the
  // scene's identifier "w"; the element belongs to another model.
  Model.IdentifierList->AddIdentifier("w", 4, true, posLast, "width");
  TZQ3DPoint* p = Model.AddPoint("P", B, TVector3(0.0));
  p->SetPoint(1, "w");
  p->SetPoint(2, "2*w");
  p->SetPoint(3, "0.5");
  TZQMBSObject part;
  TPlainLink f(&part);
  TGrid grid;
  EXPECT_EQ(f.DragEvent(TVector3(1, 2, 3), &grid, nullptr, ""), hdeContinue);
  EXPECT_EQ(part.IdentifierList->FindByName("w"), nullptr);
  EXPECT_EQ(f.DragEvent(TVector3(9, 9, 9), p, nullptr, ""), hdeDrop);
  EXPECT_EQ(f.Body2(), B);
  EXPECT_EQ(f.GetAttachmentPoint(2, 1), "w");
  EXPECT_EQ(f.GetAttachmentPoint(2, 2), "2*w");
  EXPECT_EQ(f.GetAttachmentPoint(2, 3), "0.5");
  TIdentifier* w = part.IdentifierList->FindByName("w");
  ASSERT_NE(w, nullptr);
  EXPECT_DOUBLE_EQ(w->Value(), 4);
  EXPECT_EQ(w->comment, "width");
  // Evaluated with the element's own identifiers.
  EXPECT_DOUBLE_EQ(f.GetPoints(2)._[2], 8);
}

TEST_F(TwoBodies, RenamesReachTheConnectionPointOfTheSameModel) {
  TPlainLink f(&Model);
  f.SetAttachmentPoint(1, 1, "k+1");
  TZQ3DPoint own(&Model);
  own.SetPoint(1, "k");
  own.SetPoint(3, "k*k");
  f.SetExtConnectionPoint(&own);
  EXPECT_EQ(f.ReplaceIdentifier("k", "kk"), 4);
  EXPECT_EQ(f.GetAttachmentPoint(1, 1), "kk+1");
  EXPECT_EQ(own.GetPoint(1), "kk");
  EXPECT_EQ(own.GetPoint(3), "kk*kk");
  // A point of another model keeps its texts.
  TZQMBSObject other;
  TZQ3DPoint foreign(&other);
  foreign.SetPoint(2, "kk");
  f.SetExtConnectionPoint(&foreign);
  EXPECT_EQ(f.ReplaceIdentifier("kk", "k3"), 1);
  EXPECT_EQ(foreign.GetPoint(2), "kk");
  f.SetExtConnectionPoint(nullptr);
}

TEST_F(TwoBodies, AFreedElementTakesItsConnectionsWithIt) {
  auto* f = new TPlainLink(&Model);
  TPlainLink g(&Model);
  for (TBiLinkElement* e : {static_cast<TBiLinkElement*>(f), static_cast<TBiLinkElement*>(&g), static_cast<TBiLinkElement*>(f)}) {
    auto* c = new TConnection(&Model);
    c->SetElement(e);
    Model.ConnList.Add(c);
  }
  ASSERT_EQ(Model.ConnList.Count(), 3);
  delete f;
  ASSERT_EQ(Model.ConnList.Count(), 1);
  EXPECT_EQ(static_cast<TConnection*>(Model.ConnList[0])->Element(), &g);
}
