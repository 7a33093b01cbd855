// The services of the model object root and of the multibody model: scene
// settings, size, path, overall size, standard and unique names, the
// identifier and variable services, and the classification, point and
// count queries.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ModelVariables.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;

namespace {

// A picture whose box is fixed by the two corners given, so a test can work out by hand the size
// that the model should report.
class TBoxGO : public TModelGraphicObject {
 public:
  TBoxGO(TObject* Owner, numerics::TVector3 L, numerics::TVector3 H) : TModelGraphicObject(Owner), Lo(L), Hi(H) {}
  // Merges the own corners into the box handed in and never shrinks it, so several pictures can be
  // passed over the same Min and Max one after another. Components are numbered from 1 to 3, as in
  // the indexing of TVector3.
  bool WidenGabarites(numerics::TVector3& Min, numerics::TVector3& Max) override {
    for (int k = 1; k <= 3; ++k) {
      Min[k] = std::min(Min[k], Lo[k]);
      Max[k] = std::max(Max[k], Hi[k]);
    }
    return true;
  }
  // The space diagonal of the own box alone: corners (0, 0, 0) and (4, 0, 3) give 5.
  double GetGabariteSize() override { return (Hi - Lo).abs(); }
  numerics::TVector3 Lo, Hi;
};

// An empty picture: no element widens the box.
class TEmptyGO : public TModelGraphicObject {
 public:
  explicit TEmptyGO(TObject* Owner) : TModelGraphicObject(Owner) {}
};

// Every test gets a fresh model, while the base bodies and the message handler are global. SetUp
// therefore exchanges them for the fixture's own and TearDown puts the previous ones back, so that
// no test leaves a pointer to a destroyed fixture behind.
class ModelServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The old pointers must be read before the assignments below overwrite them, since TearDown
    // restores from these copies.
    fOldBase = Base0Body;
    fOldExternal = ExternalBody;
    // The name matters to the reading test, where a record names its second body as "Base0" and
    // expects this very object.
    Base0.SetName("Base0");
    Base0Body = &Base0;
    ExternalBody = &External;
    // Messages are collected as text and answered with OK at once, so a test can check what was
    // said without a dialog. The lambda holds this, hence the handler must be replaced before the
    // fixture goes.
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(fOld);
    Base0Body = fOldBase;
    ExternalBody = fOldExternal;
  }
  // Creates a sub-model below Owner and enters it in Owner's list under Name. The list entry is
  // marked as the owner, so the tests never delete the returned pointer. The default kind is an
  // included sub-model; tests of where a service stops pass ssMBSExternal.
  TMBSSubsystem* AddSub(TZQMBSObject& Owner, const std::string& Name, TSubsystemType Kind = ssMBSIncluded) {
    auto* sub = new TMBSSubsystem(&Owner);
    Owner.AddSubsystem(Name, sub, Kind)->OwnsSubSystem = true;
    return sub;
  }

  // Members are destroyed in reverse order, so the model goes first and the two bodies that the
  // globals point to are still alive meanwhile. Keep them declared before Model.
  TBody Base0, External;
  TZQMBSObject Model;
  std::vector<std::string> Messages;

 private:
  TBody* fOldBase = nullptr;
  TBody* fOldExternal = nullptr;
  platform::TMessageHandler fOld;
};

}  // namespace

// ---------------------------------------------------------------- root

TEST_F(ModelServices, SceneSettingsAndDefaults) {
  EXPECT_EQ(Model.Name(), "ZqObject");
  EXPECT_EQ(Model.GridStep(), 0.5);
  EXPECT_EQ(Model.GridColor(), 0x004040u);
  EXPECT_EQ(Model.BackGroundColor(), 0xFFFFFFu);
  EXPECT_EQ(Model.AxesSaturation(), 100.0f);
  EXPECT_EQ(Model.SelectionStyle(), ssContour);
  EXPECT_EQ(Model.MouseRotationStyle(), numerics::mrsSphere);
  EXPECT_EQ(Model.SceneID(), -1);
  EXPECT_EQ(Model.Gravitation[2], "-1");
  EXPECT_EQ(Model.GridList.Count(), 3);
  EXPECT_EQ(Model.GetAxeLength(2), 3.0);
  EXPECT_EQ(Model.DataFile, "input");
  EXPECT_EQ(Model.DataExt, "dat");
  EXPECT_EQ(Model.GetMainObjectIdentifier(), "ZQObject");
  // A step from 0 up to 0.01 is raised to the minimum 0.01, a larger one is kept, and a negative
  // one falls back to the default 0.5. So -0.001 gives 0.5 and not 0.01, although it lies just
  // below zero.
  struct TCase {
    double In, Out;
  };
  for (const TCase& c : {TCase{0, 0.01}, TCase{0.005, 0.01}, TCase{0.01, 0.01}, TCase{-2, 0.5}, TCase{0.02, 0.02},
                         TCase{-0.001, 0.5}}) {
    Model.SetGridStep(c.In);
    EXPECT_EQ(Model.GridStep(), c.Out) << c.In;
  }
  // Axes are numbered 1 to 3. Writes to 0 and 4 are ignored and reading index 0 gives 0; axis 1 is
  // read afterwards to show that neither write landed on a neighbour.
  Model.SetAxeLength(0, 9);
  Model.SetAxeLength(4, 9);
  EXPECT_EQ(Model.GetAxeLength(0), 0);
  EXPECT_EQ(Model.GetAxeLength(1), 3.0);
}

TEST_F(ModelServices, SizePathModifiedStateAndWizardWindow) {
  Model.GOList.Add(new TBoxGO(&Model, numerics::TVector3(0.0), numerics::TVector3(1.0)));
  const double before = Model.LinearIncrement;
  Model.SetObjectSize(1.0);
  EXPECT_EQ(Model.LinearIncrement, before) << "the same size changes nothing";
  // The increment follows the size: 0.15 is a twentieth of 3. The comparison is exact, so a change
  // in the order of the arithmetic can fail here by one rounding.
  Model.SetObjectSize(3.0);
  EXPECT_EQ(Model.LinearIncrement, 0.15);

  Model.SetName("car");
  Model.SetPath("D:/m");
  EXPECT_EQ(Model.GetFullPath(), "D:/m/car");
  // A filled OwnerName takes the place of the model's name as the last part of the path; the
  // directory stays the same.
  Model.OwnerName = "x";
  EXPECT_EQ(Model.GetFullPath(), "D:/m/x");

  // Of the three calls below, only SetModified(true) reaches the handler. The first false changes
  // nothing, and the later return from true to false is not reported either, so the record holds a
  // single true.
  std::vector<bool> fired;
  Model.OnModified = [&](bool v) { fired.push_back(v); };
  Model.DataOK = true;
  Model.SetModified(false);
  EXPECT_FALSE(Model.WasModified());
  EXPECT_TRUE(Model.DataOK);
  // Setting the flag also withdraws DataOK and sets WasModified; clearing it left DataOK alone
  // just before.
  Model.SetModified(true);
  EXPECT_TRUE(Model.Modified());
  EXPECT_TRUE(Model.WasModified());
  EXPECT_FALSE(Model.DataOK);
  Model.SetModified(false);
  EXPECT_TRUE(Model.WasModified()) << "stays set";
  EXPECT_EQ(fired, std::vector<bool>{true});
  // The handler refers to a local vector, while the model lives until the fixture is destroyed, so
  // it is taken off here.
  Model.OnModified = nullptr;

  // The two global lists are read in parallel: the window at the model's own index in
  // OpenObjectList belongs to it. The pairing holds only while both lists are equally long, so one
  // window too many gives null rather than a wrong partner.
  TObject window, other;
  OpenObjectList.Add(&Model);
  WizardFormList.Add(&window);
  EXPECT_EQ(Model.GetWizardForm(), &window);
  WizardFormList.Add(&other);
  EXPECT_EQ(Model.GetWizardForm(), nullptr) << "lists of different length";
  // The lists outlive this test and hold pointers to local objects, so they must be emptied before
  // the test ends.
  OpenObjectList.Clear();
  WizardFormList.Clear();
  EXPECT_EQ(Model.GetWizardForm(), nullptr);
}

TEST_F(ModelServices, OverallSizeOfThePictures) {
  EXPECT_EQ(Model.GetGabaritSize(), 1.0) << "no picture: 1, not the diagonal of an empty box";
  Model.GOList.Add(new TEmptyGO(&Model));
  EXPECT_EQ(Model.GetGabaritSize(), 1.0) << "a picture without elements widens nothing";
  // Both corners coincide, so the joint box has a diagonal of zero, and the size falls back to 1
  // just as it does without pictures.
  Model.GOList.Add(new TBoxGO(&Model, numerics::TVector3(1, 2, 3), numerics::TVector3(1, 2, 3)));
  EXPECT_EQ(Model.GetGabaritSize(), 1.0) << "all pictures reduce to one point";
  // Neither picture has the expected size alone: this one measures sqrt(6) and the other 0. The
  // joint box has sides 2, 2 and 3, hence sqrt(17).
  Model.GOList.Add(new TBoxGO(&Model, numerics::TVector3(-1, 0, 0), numerics::TVector3(0, 2, 1)));
  // The box from (-1, 0, 0) to (1, 2, 3).
  EXPECT_DOUBLE_EQ(Model.GetGabaritSize(), std::sqrt(4.0 + 4.0 + 9.0));
  EXPECT_EQ(Model.GetGOByName("nothing"), nullptr);
  // Pictures are found by name without regard to case, whereas the lookup by file name below
  // distinguishes "a.m3d" from "A.m3d" and answers -1.
  Model.GOList[2]->SetName("Frame");
  EXPECT_EQ(Model.GetGOByName("frame"), Model.GOList[2]);
  Model.GOList[1]->PartFileName = "a.m3d";
  EXPECT_EQ(Model.GOIndexByFileName("a.m3d"), 1);
  EXPECT_EQ(Model.GOIndexByFileName("A.m3d"), -1);
  // The scene number is used as an index into GOList from 0. The list holds three pictures here,
  // so 2 is the last one and 5 yields null.
  Model.SetSceneID(2);
  EXPECT_EQ(Model.GetElementGO(), Model.GOList[2]);
  Model.SetSceneID(5);
  EXPECT_EQ(Model.GetElementGO(), nullptr);
}

TEST_F(ModelServices, StandardAndUniqueNames) {
  // The two services differ for a free name: GetElementUniqueName numbers the stem in any case,
  // while GetStdName returns it unchanged and adds a number only when it is taken.
  EXPECT_EQ(Model.GetElementUniqueName(numerics::etBody, "bdy"), "bdy1");
  EXPECT_EQ(Model.GetStdName(numerics::etBody, "bdy", -1), "bdy");
  Model.AddBody("bdy1");
  // Added with blanks and capitals on purpose. It still occupies number 2, so the next unique name
  // skips 1 and 2 and becomes "bdy3".
  Model.AddBody(" BDY2 ");
  EXPECT_EQ(Model.GetElementUniqueName(numerics::etBody, "bdy"), "bdy3");
  EXPECT_EQ(Model.GetStdName(numerics::etBody, "bdy", -1), "bdy") << "no body named bdy";

  TZQMBSObject m;
  // Now the stem itself is taken, so GetStdName must number it; 1 is in use as well, which leaves
  // "bdy2".
  m.AddBody("bdy");
  m.AddBody("bdy1");
  EXPECT_EQ(m.GetStdName(numerics::etBody, "bdy", -1), "bdy2");
  // With a start index below the element's own local index (1) the name
  // stays.
  EXPECT_EQ(m.GetStdName(numerics::etBody, "bdy", 0), "bdy");
  EXPECT_EQ(m.GetStdName(numerics::etBody, "bdy", 1), "bdy2");
  // Names given one after another, each taken before the next is asked.
  for (int i = 0; i < 4; ++i) m.AddBody(m.GetStdName(numerics::etBody, "bdy", -1));
  std::vector<std::string> names;
  for (TBody* b : m.BodyList) names.push_back(b->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"bdy", "bdy1", "bdy2", "bdy3", "bdy4", "bdy5"}));
  // A removed or renamed name is free again.
  m.BodyList.Delete(3);
  EXPECT_EQ(m.GetStdName(numerics::etBody, "bdy", -1), "bdy3");
  EXPECT_EQ(m.GetElementUniqueName(numerics::etBody, "bdy"), "bdy3");
  m.BodyList[1]->SetName("moved");
  EXPECT_EQ(m.GetStdName(numerics::etBody, "bdy", -1), "bdy1");
  EXPECT_EQ(m.GetElementUniqueName(numerics::etBody, "bdy"), "bdy1");
  // Blanks in a name do not count for the standard name: " BDY2 " is bdy2.
  EXPECT_EQ(Model.GetStdName(numerics::etBody, "bdy1", -1), "bdy11");
  Model.AddBody("bdy");
  EXPECT_EQ(Model.GetStdName(numerics::etBody, "bdy", -1), "bdy3");
  // Cyrillic letters compare without case.
  Model.AddBody("Колесо1");
  // The result keeps the spelling of the request, not that of the body already there: the number
  // moves on to 2 behind the capital letters.
  EXPECT_EQ(Model.GetElementUniqueName(numerics::etBody, "КОЛЕСО"), "КОЛЕСО2");
  EXPECT_EQ(Model.GetStdName(numerics::etBody, "колесо1", -1), "колесо11");

  // RefreshNames gives each element a standard name made from its own;
  // each finds at least itself under its old name, so each is numbered.
  TZQMBSObject r;
  // AddBody accepts the same name several times, which gives RefreshNames three bodies to tell
  // apart.
  r.AddBody("w");
  r.AddBody("w");
  r.AddBody("w");
  r.RefreshNames(numerics::etBody);
  EXPECT_EQ(r.BodyList[0]->Name(), "w1");
  EXPECT_EQ(r.BodyList[1]->Name(), "w2");
  EXPECT_EQ(r.BodyList[2]->Name(), "w3");
}

TEST_F(ModelServices, IndicesAndNormalsReachTheIncludedSubModels) {
  // One included sub-model, one external, and one nested in the included one. The simulation
  // indices go down through included sub-models at any depth shown here and pass the external one
  // by; the setting for normals reaches the external one too.
  TMBSSubsystem* inc = AddSub(Model, "inc");
  TMBSSubsystem* ext = AddSub(Model, "ext", ssMBSExternal);
  TMBSSubsystem* deep = AddSub(*inc, "deep");
  Model.SetSimGlobalIndex(7);
  Model.SetSimLocalIndex(3);
  EXPECT_EQ(inc->SimGlobalIndex(), 7);
  EXPECT_EQ(deep->SimGlobalIndex(), 7);
  EXPECT_EQ(deep->SimLocalIndex(), 3);
  EXPECT_NE(ext->SimGlobalIndex(), 7);
  Model.SetComputeNormals(false);
  EXPECT_FALSE(ext->ComputeNormals());
  EXPECT_FALSE(deep->ComputeNormals());
  EXPECT_EQ(Model.RootObject(), &Model);
  EXPECT_EQ(deep->RootObject(), &Model);
  // Sub-models are indexed from 0 in the order they were added, counting direct ones only: "deep"
  // belongs to "inc", so index 2 of the model is already past the end.
  EXPECT_EQ(Model.GetZQSubsystem(1), ext);
  EXPECT_EQ(Model.GetZQSubsystem(2), nullptr);
  EXPECT_EQ(Model.GetZQSubsystem(-1), nullptr);
}

// ---------------------------------------------------------------- identifiers and variables

TEST_F(ModelServices, ObjectIdentifiersOfSubModels) {
  Model.SetObjectIdentifier("");
  EXPECT_EQ(Model.ObjectIdentifier(), "") << "a top-level object keeps the value";
  Model.SetObjectIdentifier("Top");
  EXPECT_EQ(Model.ObjectIdentifier(), "Top");

  TMBSSubsystem* wheel = AddSub(Model, "wheel");
  // Unlike a top-level object, a sub-model does not stay without an identifier: a blank value is
  // replaced by the name it was entered under.
  wheel->SetObjectIdentifier("  ");
  EXPECT_EQ(wheel->ObjectIdentifier(), "wheel");
  TMBSSubsystem* sibling = AddSub(Model, "other");
  sibling->SetObjectIdentifier("wheel1");
  TMBSSubsystem* third = AddSub(Model, "third");
  // Siblings are compared without case, so "Wheel1" clashes with "wheel1" and gets a 1 appended.
  third->SetObjectIdentifier("Wheel1");
  EXPECT_EQ(third->ObjectIdentifier(), "Wheel11");
  TMBSSubsystem* fourth = AddSub(Model, "fourth");
  fourth->SetObjectIdentifier("WHEEL11");
  EXPECT_EQ(fourth->ObjectIdentifier(), "WHEEL111") << "numbered until no sibling has it";
  TMBSSubsystem* fifth = AddSub(Model, "fifth");
  // "Wheel1" is taken, and so is "Wheel11" by the third sub-model, so the appended number moves on
  // to 2. The number is always put behind the requested text, never added to its last digit.
  fifth->SetObjectIdentifier("Wheel1");
  EXPECT_EQ(fifth->ObjectIdentifier(), "Wheel12");

  TZQMBSObject named;
  // The stored identifier comes first, with its blanks removed; if it is empty the model's name is
  // used. "2nd model" starts with a digit and cannot be an identifier, so the fixed default
  // "ZQObject" is returned.
  named.fMainObjectIdentifier.clear();
  named.SetName("2nd model");
  EXPECT_EQ(named.GetMainObjectIdentifier(), "ZQObject");
  named.SetName("car 1");
  named.fMainObjectIdentifier = "my car";
  EXPECT_EQ(named.GetMainObjectIdentifier(), "mycar");
  named.fMainObjectIdentifier.clear();
  named.SetName("car");
  EXPECT_EQ(named.GetMainObjectIdentifier(), "car");
}

TEST_F(ModelServices, IdentifierValuesRapidListsAndModifiedOnes) {
  TIdentifierList& ids = *Model.IdentifierList;
  TIdentifier* a = ids.AddIdentifier("a", 1, true, posLast, "");
  ids.AddIdentifierExpression("b", "a*2", "", false);
  TIdentifier* b = ids.FindByName("b");
  TIdentifier* v0 = ids.AddIdentifier("v0", 5, true, posLast, "");
  // Added under another name and renamed afterwards, which leaves the list with two identifiers
  // that differ only in case. The part on modified identifiers below needs this pair.
  TIdentifier* V0 = ids.AddIdentifier("V0x", 5, true, posLast, "");
  V0->SetName("V0");
  ids.RefreshNumeric();
  ASSERT_NE(b, nullptr);

  Model.SetIdentValue("b", 9, false);
  EXPECT_EQ(b->Expression(), "a*2") << "only a numeric identifier takes the value";
  // In contrast to SetIdentValue, this call turns an expression into a plain number. The name is
  // matched without blanks and case.
  Model.SetSingleIdentValue(" B ", 9);
  EXPECT_TRUE(b->Numerical());
  EXPECT_EQ(b->Value(), 9);
  TMBSSubsystem* sub = AddSub(Model, "sub");
  TIdentifier* subA = sub->IdentifierList->AddIdentifier("a", 1, true, posLast, "");
  TMBSSubsystem* ext = AddSub(Model, "ext", ssMBSExternal);
  TIdentifier* extA = ext->IdentifierList->AddIdentifier("a", 1, true, posLast, "");
  // Called with true, the value also goes to the identifier of the same name in the included
  // sub-model. The external one keeps its own.
  Model.SetIdentValue("a", 4, true);
  EXPECT_EQ(a->Value(), 4);
  EXPECT_EQ(subA->Value(), 4);
  EXPECT_EQ(extA->Value(), 1) << "not in an external sub-model";
  // A dotted name leads into a sub-model by its name; an unknown identifier at the end of the path
  // is reported by false.
  EXPECT_TRUE(Model.SetIdentifierValue("sub.a", 6, false));
  EXPECT_EQ(subA->Value(), 6);
  EXPECT_FALSE(Model.SetIdentifierValue("sub.zz", 6, false));
  EXPECT_EQ(Model.FullIdentifiersCount(), 4 + 1 + 0) << "the external sub-model's are not counted";
  EXPECT_EQ(Model.GetMBSIdentifierCount(), 4);
  EXPECT_EQ(Model.GetMBSIdentifier(3), V0);
  EXPECT_EQ(Model.GetMBSIdentifier(4), nullptr);

  // The rapid list follows the order of the identifiers.
  TListOf<TIdentifier> some;
  // The lists are given out of order and overlap in "a". The result must hold each identifier once
  // and in the order a, b, V0 of the identifier list, not in the order of adding.
  some.Add(V0);
  some.Add(a);
  Model.AddToIdentRapidEvaluationList(some);
  some.Clear();
  some.Add(b);
  some.Add(a);
  Model.AddToIdentRapidEvaluationList(some);
  ASSERT_EQ(Model.IdentRapidEvaluationList->Count(), 3);
  EXPECT_EQ(Model.IdentRapidEvaluationList->Get(0), a);
  EXPECT_EQ(Model.IdentRapidEvaluationList->Get(1), b);
  EXPECT_EQ(Model.IdentRapidEvaluationList->Get(2), V0);
  Model.ClearIdentRapidEvaluationList();
  EXPECT_EQ(Model.IdentRapidEvaluationList->Count(), 0);

  // Modified identifiers: "v0" is left out, "V0" is not.
  Model.InitModifiedIdentList(true, false);
  EXPECT_FALSE(Model.InitModifiedIdentList(true, true)) << "nothing moved since";
  v0->SetValue(6);
  V0->SetValue(7);
  EXPECT_TRUE(Model.InitModifiedIdentList(true, true));
  ASSERT_EQ(Model.ModifiedIdents.Count(), 1);
  EXPECT_EQ(Model.ModifiedIdents.Get(0), V0);
  // The sub-model's value goes from 6 to 1, which makes the answer true, but only the model's own
  // identifiers are listed. V0 no longer appears, so the previous call must have taken its new
  // value as the basis for comparison.
  subA->SetValue(1);
  EXPECT_TRUE(Model.InitModifiedIdentList(true, true)) << "a sub-model's change counts";
  EXPECT_EQ(Model.ModifiedIdents.Count(), 0);
}

TEST_F(ModelServices, RenamingInTheObjectsOwnTextsAndRemovingUnusedIdentifiers) {
  // The return value counts occurrences, not texts: one in the first, none in "mass", two in "m+m"
  // and one in ssPosition make 4. Only whole names are replaced, so "mass" stays.
  Model.Gravitation = {"-m*0.5", "mass", "m+m"};
  Model.ssPosition[4] = "2*m";
  EXPECT_EQ(Model.ReplaceIdentifier("m", "k"), 4);
  EXPECT_EQ(Model.Gravitation[0], "-k*0.5");
  EXPECT_EQ(Model.Gravitation[1], "mass");
  EXPECT_EQ(Model.Gravitation[2], "k+k");
  EXPECT_EQ(Model.ssPosition[4], "2*k");
  EXPECT_EQ(Model.ReplaceIdentifier("m", "k"), 0);

  TIdentifierList& ids = *Model.IdentifierList;
  // Nothing refers to "v0", yet it must survive the removal, in contrast to "lonely", which is
  // equally unused.
  ids.AddIdentifier("v0", 1, true, posLast, "");
  ids.AddIdentifier("base", 1, true, posLast, "");
  ids.AddIdentifierExpression("derived", "base*2", "", false);
  ids.AddIdentifier("lonely", 1, true, posLast, "");
  ids.AddIdentifier("used", 1, true, posLast, "");
  ids.RefreshNumeric();
  auto* var = new TZQVariable(&Model);
  var->SetExpression("used*3");
  Model.VarList.Add(var);
  Model.RemoveUnusedIdentifiers();
  EXPECT_NE(ids.FindByName("v0"), nullptr);
  EXPECT_NE(ids.FindByName("base"), nullptr) << "used by another identifier";
  EXPECT_NE(ids.FindByName("used"), nullptr) << "used by a variable";
  EXPECT_EQ(ids.FindByName("lonely"), nullptr);
  // "derived" is used by nothing: it goes in this pass, "base" in the next.
  EXPECT_EQ(ids.FindByName("derived"), nullptr);
  Model.RemoveUnusedIdentifiers();
  EXPECT_EQ(ids.FindByName("base"), nullptr);
}

TEST_F(ModelServices, ElementsUsingAnIdentifierCompareTheWholeName) {
  // Two names that agree in their first 255 characters.
  const std::string stem(255, 'q');
  const std::string longA = stem + "a", longB = stem + "b";
  auto* var = new TZQVariable(&Model);
  // The name stands twice in one expression. The return value counts both places, whereas the list
  // of users names the variable once.
  var->SetExpression(longA + "+" + longA + "*2");
  Model.VarList.Add(var);
  auto* other = new TZQVariable(&Model);
  other->SetExpression("1");
  Model.VarList.Add(other);
  TElementList users;
  EXPECT_EQ(Model.GetElementsDependingOnIdent(numerics::etVariable, longA, users, false), 2);
  ASSERT_EQ(users.Count(), 1);
  EXPECT_EQ(users.Get(0), var);
  TElementList none;
  EXPECT_EQ(Model.GetElementsDependingOnIdent(numerics::etVariable, longB, none, false), 0);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(var->Expression(), longA + "+" + longA + "*2") << "the scan changes nothing";
}

TEST_F(ModelServices, DependentVariablesEndOnCircularDefinitions) {
  auto add = [&](const std::string& name, const std::string& text) {
    auto* v = new TZQVariable(&Model);
    v->SetName(name);
    v->SetExpression(text);
    Model.VarList.Add(v);
    return v;
  };
  TZQVariable* a = add("a", "c+1");
  TZQVariable* b = add("b", "a*2");
  TZQVariable* c = add("c", "b-1");  // a -> b -> c -> a
  TZQVariable* d = add("d", "a+b");
  TZQVariable* e = add("e", "7");
  std::unique_ptr<TStringList> direct;
  // Only direct users are listed: "c" uses "b" and reaches "a" through it, so it is missing. A
  // variable that nobody uses gives false and an empty list, not a null one.
  EXPECT_TRUE(Model.DependenceVarTest(a, direct));
  EXPECT_EQ(direct->Count(), 2);  // b and d
  EXPECT_FALSE(Model.DependenceVarTest(e, direct));
  EXPECT_EQ(direct->Count(), 0);

  // From "a" the search finds "b" and "d", then "c" through "b", and "c" leads back to "a". The
  // search must end there instead of going round again. The caller owns the returned list, but the
  // variables remain those of the model.
  std::unique_ptr<TListOf<TZQVariable>> all = Model.DependentVarList(a);
  std::vector<TZQVariable*> got(all->begin(), all->end());
  // Each once, the variable itself never; a dependent stands after those
  // that depend on it further down the chain.
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(std::count(got.begin(), got.end(), a), 0);
  for (TZQVariable* v : {b, c, d}) EXPECT_EQ(std::count(got.begin(), got.end(), v), 1);
  auto pos = [&](TZQVariable* v) { return std::find(got.begin(), got.end(), v) - got.begin(); };
  EXPECT_LT(pos(c), pos(b)) << "c depends on b";
  EXPECT_LT(pos(d), pos(b)) << "d depends on b";

  TZQVariable* found = nullptr;
  EXPECT_TRUE(Model.FindVariable(" D ", found));
  EXPECT_EQ(found, d);
  EXPECT_FALSE(Model.FindVariable("zz", found));
  EXPECT_EQ(found, d) << "left as it was";
  // Names are compared as a whole: "2*ee" contains the letter e but does not depend on the
  // variable "e".
  EXPECT_TRUE(Model.ExpressionDependsOnVariable("2*e"));
  EXPECT_FALSE(Model.ExpressionDependsOnVariable("2*ee"));
  TObject* value = nullptr;
  TObject* object = nullptr;
  // The result 0 goes with both output pointers filled: the variable itself and the model that
  // holds it.
  EXPECT_EQ(Model.GetVariableReference("e", value, object), 0);
  EXPECT_EQ(value, e);
  EXPECT_EQ(object, &Model);
  EXPECT_EQ(Model.FindExpressionVariable("b"), static_cast<expr::TExpressionVariable*>(b));
}

// ---------------------------------------------------------------- classification and counts

TEST_F(ModelServices, Classification) {
  // The comment text of the model decides, without outer blanks and case. It must be one of the
  // full words; "drilling" alone is not enough.
  struct TCase {
    std::string Comment;
    bool Drill;
  };
  for (const TCase& c : {TCase{" ZQDRILLING ", true}, TCase{"zqwelldrilling", true}, TCase{"drilling", false},
                         TCase{"", false}}) {
    Model.Comments = c.Comment;
    EXPECT_EQ(Model.IsDrillstring(), c.Drill) << c.Comment;
  }
  Model.Comments = "";
  TBody* wheel = Model.AddBody("w");
  // A road wheel is a model with a single body whose comment says so. A second body ends this,
  // although the first keeps its comment.
  wheel->Comments = " Wheel_Tyre ";
  EXPECT_TRUE(Model.IsRoadWheel());
  Model.AddBody("other");
  EXPECT_FALSE(Model.IsRoadWheel()) << "two bodies";
  Model.SetRWTestRig(true);
  EXPECT_FALSE(Model.RWTestRig());
  Model.SetRWTestRig(false);
  EXPECT_FALSE(Model.RWTestRig()) << "the stored flag was cleared and stays so";
  EXPECT_FALSE(Model.IsRailVehicle());
  EXPECT_FALSE(Model.IsCar());
  EXPECT_FALSE(Model.IsTrain());
  Model.SetInternalType(itTrain);
  EXPECT_TRUE(Model.IsTrain());
  EXPECT_FALSE(Model.IsTrain3D());

  EXPECT_EQ(Model.GetCatenaryObject(), nullptr);
  Model.Comments = " CATENARY";
  EXPECT_EQ(Model.GetCatenaryObject(), &Model);
  TMBSSubsystem* s1 = AddSub(Model, "s1");
  TMBSSubsystem* s2 = AddSub(*s1, "s2");
  // Sub-models are marked through the entries in their owners' lists. The model, s1 and s2 now all
  // carry the mark, and the search runs from the top down to s2, the deepest.
  Model.SubsList[0]->Comments = "catenary";
  s1->SubsList[0]->Comments = "Catenary ";
  EXPECT_EQ(Model.GetCatenaryObject(), s2) << "the last in order wins";
  EXPECT_TRUE(Model.IsCatenary());
  // The rail unit sits two levels down, so the count of 1 shows that nested sub-models are
  // visited.
  s2->SetInternalType(itRailVehicle);
  EXPECT_EQ(Model.SimpleRailUnitCount(), 1);

  EXPECT_FALSE(Model.HaveInvisibleBodies());
  wheel->BodyVisible = false;
  EXPECT_TRUE(Model.HaveInvisibleBodies());
  Model.AllBodyVisible(true);
  EXPECT_FALSE(Model.HaveInvisibleBodies());

  EXPECT_FALSE(Model.AutodetectionPresented());
  auto* f = new TBFrc(s2);
  s2->BFrcList.Add(f);
  f->SetAutoDetection(true);
  EXPECT_TRUE(Model.AutodetectionPresented()) << "found in a sub-model";
}

TEST_F(ModelServices, PointsByRunningIndexAndTag) {
  // First body: 2 points and 1 vector; second body: 1 oriented point.
  TBody* b1 = Model.AddBody("b1");
  TBody* b2 = Model.AddBody("b2");
  // Emptied first so that the counts and running indices below depend only on the points added in
  // this test.
  b1->OrientedPoints.Clear();
  b2->OrientedPoints.Clear();
  // Sets parent and tag on any kind of point and returns the base type, so the vector and the
  // oriented point are cast back to their own types below.
  auto point = [&](TBody* b, TZQ3DPoint* p, int tag) {
    p->SetParent(b);
    p->ZQTag = tag;
    return p;
  };
  TZQ3DPoint* p1 = point(b1, new TZQ3DPoint(&Model), 11);
  TZQ3DPoint* p2 = point(b1, new TZQ3DPoint(&Model), 12);
  auto* v = static_cast<TZQ3dVector*>(point(b1, new TZQ3dVector(&Model), 13));
  auto* o = static_cast<TZQ3dOrientedPoint*>(point(b2, new TZQ3dOrientedPoint(&Model), 14));
  b1->Points.Add(p1);
  b1->Points.Add(p2);
  b1->Vectors.Add(v);
  b2->OrientedPoints.Add(o);
  p2->SetName("second");
  // The running index goes body by body and, in the first body, through the points before the
  // vectors. Index 3 is therefore the first entry of the second body. Oriented points also have a
  // numbering of their own, where the same object is 0.
  EXPECT_EQ(Model.GetNZQPoints(), 4);
  EXPECT_EQ(Model.GetZQPoint(0), p1);
  EXPECT_EQ(Model.GetZQPoint(1), p2);
  EXPECT_EQ(Model.GetZQPoint(2), v);
  EXPECT_EQ(Model.GetZQPoint(3), o);
  EXPECT_EQ(Model.GetZQPoint(4), nullptr);
  EXPECT_EQ(Model.GetNOrientedPoints(), 1);
  EXPECT_EQ(Model.GetOrientedPoint(0), o);
  EXPECT_EQ(Model.GetOrientedPoint(1), nullptr);
  // FindPoint reads its text as a tag, not as an index or a name. Outer blanks are accepted, but
  // text that is no number, such as "P12", finds nothing.
  EXPECT_EQ(Model.FindPoint("12"), p2);
  EXPECT_EQ(Model.FindPoint(" 14 "), o);
  EXPECT_EQ(Model.FindPoint("P12"), nullptr);
  EXPECT_EQ(Model.FindPoint("99"), nullptr);
  EXPECT_EQ(Model.GetElementByFullName(numerics::etPoint, "13", false), v) << "a number names a point's tag";
  EXPECT_EQ(Model.GetElementByFullName(numerics::etPoint, "b1.second", false), p2);
  EXPECT_EQ(Model.GetPointByName("second"), p2);
}

TEST_F(ModelServices, ContactAndSpecialForceCounts) {
  TMBSSubsystem* sub = AddSub(Model, "sub");
  auto contact = [](TZQMBSObject& m, int kind) {
    auto* c = new TContFrc(&m);
    c->SetElementType(kind);
    m.CFrcList.Add(c);
  };
  auto special = [](TZQMBSObject& m, int kind) {
    auto* s = new TSpecialFrc(&m);
    s->SetElementType(kind);
    m.SFrcList.Add(s);
  };
  contact(Model, 0);
  contact(Model, 3);
  contact(Model, 0);
  contact(*sub, 0);
  contact(*sub, 7);
  special(Model, 1);
  special(Model, 5);
  special(*sub, 1);
  // Type 0 counts as points-plane contact: two in the model and one in the sub-model make 3, or 2
  // when sub-models are left out. Types 3 and 7 do not match.
  EXPECT_EQ(Model.ContactElementCount(numerics::etPointsPlaneContact, true, true), 3);
  EXPECT_EQ(Model.ContactElementCount(numerics::etPointsPlaneContact, false, false), 2);
  // A kind that names the whole group of contact forces, not one contact type, matches no element
  // instead of all of them.
  EXPECT_EQ(Model.ContactElementCount(numerics::etCFrc, true, true), 0);
  EXPECT_EQ(Model.SpecialElementCount(numerics::etGearing, true, true), 2);
  EXPECT_EQ(Model.SpecialElementCount(numerics::etSpring, true, true), 1);
  EXPECT_EQ(Model.SpecialElementCount(numerics::etCam, true, true), 0);
  EXPECT_EQ(Model.SpecialElementCount(numerics::etBody, true, true), 0);
  EXPECT_EQ(Model.GetSpecialElement(5, numerics::etGearing, true), nullptr);
  EXPECT_EQ(Model.GetContactElement(-1, numerics::etPointsPlaneContact, true), nullptr);
  EXPECT_FALSE(Model.LimitPlaneContactPresented());
  EXPECT_FALSE(Model.ThereArePolyAsZSurfaces());
  EXPECT_EQ(Model.AddRWIrrIdents(), 0);
}

TEST_F(ModelServices, BodySizesAndMasses) {
  TBody* a = Model.AddBody("a");
  TBody* b = Model.AddBody("b");
  Model.GOList.Add(new TBoxGO(&Model, numerics::TVector3(0.0), numerics::TVector3(1, 2, 2)));
  // The diagonals are 3 and 5, and the largest single one is expected. A joint box of both
  // pictures would reach (4, 2, 3) and give about 5.39, so the 5 tells the two methods apart.
  Model.GOList.Add(new TBoxGO(&Model, numerics::TVector3(0.0), numerics::TVector3(4, 0, 3)));
  EXPECT_EQ(Model.GetGabaritSizeBodies(), 0) << "no body has a picture";
  a->SetGOIndex(0);
  b->SetGOIndex(1);
  EXPECT_DOUBLE_EQ(Model.GetGabaritSizeBodies(), 5.0);
  a->SetBodyType(bdGeneral);
  b->SetBodyType(bdGeneral);
  a->SetMassBody("2");
  b->SetMassBody("3.5");
  // The mass of an external sub-model counts as well: 2 + 3.5 + 1 = 6.5. This differs from
  // identifier values, which stop at external sub-models.
  TMBSSubsystem* sub = AddSub(Model, "sub", ssMBSExternal);
  TBody* c = sub->AddBody("c");
  c->SetBodyType(bdGeneral);
  c->SetMassBody("1");
  EXPECT_DOUBLE_EQ(Model.GetTotalMass(), 6.5);
}

TEST_F(ModelServices, ARenameWarnsOfTheVariablesItBreaks) {
  auto add = [&](const std::string& name, const std::string& text) {
    auto* v = new TZQVariable(&Model);
    v->SetName(name);
    v->SetExpression(text);
    Model.VarList.Add(v);
    return v;
  };
  // A faulty variable naming the old name is classified again and, still
  // faulty, reported; one not naming it is not asked.
  TZQVariable* speed = add("velocity", "2*t");
  TZQVariable* user = add("user", "speed*(3");
  TZQVariable* other = add("other", "ghost*(3");
  ASSERT_EQ(user->ExpressionType(), base::etExprError);
  ASSERT_EQ(other->ExpressionType(), base::etExprError);
  // Cleared so that the count below covers only what the rename itself reports.
  Messages.clear();
  Model.ElementRenamed(speed, "speed");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("velocity"), std::string::npos) << Messages[0];
  EXPECT_NE(Messages[0].find("user: speed*(3"), std::string::npos) << Messages[0];
  EXPECT_EQ(Messages[0].find("other"), std::string::npos) << Messages[0];
  Messages.clear();
  // A name that no variable uses says nothing.
  speed->SetName("pace");
  Model.ElementRenamed(speed, "velocity");
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Model.GetBodyName(nullptr), "no body");
}

namespace {

// A model that records how it is asked to place its bodies.
class TPlacingModel : public TZQMBSObject {
 public:
  // Replaces the real placing with a record of its first argument, so the number of placings and
  // their order can be compared.
  void CalcSystemPosition(bool ZeroCoordinates, TObjectList*) override { Calls.push_back(ZeroCoordinates); }
  std::vector<bool> Calls;
};

}  // namespace

TEST_F(ModelServices, AnEditPlacesTheBodiesAgainAndAsksForNewChecks) {
  TPlacingModel m;
  // All flags start out true, so that each false below is the work of SetModified and not a
  // default.
  m.DataOK = true;
  m.fEquationsOK = true;
  m.TreeModified = true;
  m.SetModified(true);
  EXPECT_EQ(m.Calls, std::vector<bool>{false});
  EXPECT_FALSE(m.DataOK);
  EXPECT_FALSE(m.fEquationsOK);
  EXPECT_FALSE(m.TreeModified);
  // With automatic detection of attachment points the bodies are first
  // placed with every joint coordinate zero.
  auto* f = new TBFrc(&m);
  m.BFrcList.Add(f);
  f->SetAutoDetection(true);
  m.Calls.clear();
  m.SetModified(true);
  EXPECT_EQ(m.Calls, (std::vector<bool>{true, false}));
  m.Calls.clear();
  // Clearing the flag is not an edit: the bodies are not placed, even with automatic detection
  // switched on.
  m.SetModified(false);
  EXPECT_TRUE(m.Calls.empty());
}

TEST_F(ModelServices, RecordsReadIntoTheModelJoinTheirLists) {
  auto reader = base::TReadUtil::CreateFromString(
      "with body; name=\"arm\";\n"
      "with body; name=\"leg\";\n"
      "with bfrc; name=\"spring\"; bd1=\"arm\"; bd2=\"leg\";\n"
      "with strq; name=\"torque\"; bd1=\"arm\"; bd2=\"Base0\";\n"
      "with var; name=\"speed\"; expression=2*t;\n"
      "with end;\n");
  std::string s;
  Model.ReadClassParameters(*reader, s);
  // The counts are asserted, not merely expected, because the lines below index into these lists
  // and would fail on an empty one.
  ASSERT_EQ(Model.BodyList.Count(), 2);
  ASSERT_EQ(Model.BFrcList.Count(), 1);
  ASSERT_EQ(Model.STrqList.Count(), 1);
  ASSERT_EQ(Model.VarList.Count(), 1);
  auto* spring = static_cast<TBFrc*>(Model.GetElementByFullName(numerics::etBFrc, "spring"));
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->Body1(), Model.GetElementByFullName(numerics::etBody, "arm"));
  EXPECT_EQ(spring->Body2(), Model.GetBodyByName("leg"));
  // "Base0" is not among the two bodies read; the name leads to the global base body that SetUp
  // installed.
  EXPECT_EQ(Model.STrqList[0]->Body2(), &Base0);
  EXPECT_EQ(Model.GetElementByFullName(numerics::etVariable, "speed"), Model.VarList[0]);
}

TEST_F(ModelServices, IdentifiersAnElementNeedsAndIdentifiersAnExpressionBrings) {
  TIdentifierList& ids = *Model.IdentifierList;
  ids.AddIdentifier("r", 2, true, posLast, "radius");
  ids.AddIdentifierExpression("d", "2*r", "diameter", false);
  ids.AddIdentifier("unused", 1, true, posLast, "");
  ids.RefreshNumeric();
  auto* var = new TZQVariable(&Model);
  var->SetExpression("d*3");
  Model.VarList.Add(var);

  TZQMBSObject target;
  // The variable names only "d", but "d" is "2*r", so "r" must come along and stand before it.
  // "unused" stays behind.
  Model.GetIdentifiersFromElement(*target.IdentifierList, var);
  // What the element uses, and what that depends on, in evaluation order.
  ASSERT_EQ(target.IdentifierList->Count(), 2);
  EXPECT_EQ(target.IdentifierList->GetIdentifier(0)->Name(), "r");
  EXPECT_EQ(target.IdentifierList->GetIdentifier(1)->Name(), "d");
  EXPECT_EQ(target.IdentifierList->GetIdentifier(1)->Expression(), "2*r");
  // Asked again, nothing is copied twice.
  Model.GetIdentifiersFromElement(*target.IdentifierList, var);
  EXPECT_EQ(target.IdentifierList->Count(), 2);

  // An expression naming identifiers the object lacks brings them, with
  // the values and comments of the giving list.
  TZQMBSObject source;
  source.IdentifierList->AddIdentifier("gain", 5, true, posLast, "from the source");
  // The three names take different ways: "r" already exists, "gain" is copied from the source, and
  // "extra" is in neither list and is created. The working list of new identifiers is left empty
  // afterwards.
  Model.AppendIdentsFromExpression("gain*r+extra", source.IdentifierList.get());
  TIdentifier* gain = ids.FindByName("gain");
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain->Value(), 5);
  EXPECT_EQ(gain->comment, "from the source");
  EXPECT_NE(ids.FindByName("extra"), nullptr) << "new, with no value to take";
  EXPECT_EQ(ids.NewIdentifiers.Count(), 0);
}

TEST_F(ModelServices, TheActiveElementIsShownByTheTopModelThenMessagesRun) {
  std::vector<std::string> order;
  platform::TApplicationServices services;
  services.ProcessMessages = [&] { order.push_back("messages"); };
  platform::SetApplicationServices(services);
  TMBSSubsystem* sub = AddSub(Model, "sub");
  TBody* b = sub->AddBody("b");
  // The element is stored even without a handler, and the second call with the same body still
  // shows it, so an unchanged element is not skipped.
  sub->SetActiveElement(b);
  EXPECT_TRUE(order.empty()) << "without a handler nothing is shown and nothing runs";
  // The handler is set on the top model while the call goes to the sub-model, which has to pass
  // the element up. Only the display goes up: the active element is kept by the sub-model, and the
  // top model's stays null.
  Model.OnShowActiveElement = [&](TObject* e) { order.push_back(e == b ? "shown b" : "shown other"); };
  sub->SetActiveElement(b);
  // The services are global and their lambda writes to a local vector, so they are reset before
  // the test ends.
  platform::SetApplicationServices(platform::TApplicationServices{});
  Model.OnShowActiveElement = nullptr;
  EXPECT_EQ(order, (std::vector<std::string>{"shown b", "messages"}));
  EXPECT_EQ(sub->ActiveElement(), b);
  EXPECT_EQ(Model.ActiveElement(), nullptr);
}
