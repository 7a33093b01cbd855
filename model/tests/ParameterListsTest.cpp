/*
 * Checks the parts from which model elements are built: lists of named parameter expressions, drag
 * and drop elements with their wrapper, visual elements, the drawing grid and holders that refer
 * to other elements. Objects are made with a null owner where they can work alone. Where
 * identifiers, pictures or force elements have to be found, a model is the owner, and the tests
 * change that model and look again through the element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ParameterLists.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;

namespace {

// The type info supplies the keys and their order, and the count must match its four entries. A
// list that receives a copy is prepared in the same way.
void MakeFourParameters(TParameterList& l) {
  l.LocalTypeInfo = {"Pressure", "AreaEff", "Volume", "Kappa"};
  l.SetNParameter(4);
}

}  // namespace

TEST(ParameterList, NamedExpressions) {
  TParameterList l(nullptr);
  MakeFourParameters(l);
  TStringList lines;
  // Save writes a line for every parameter, empty ones included, with the key in lower case: Kappa
  // becomes kappa.
  l.Save(lines);
  ASSERT_EQ(lines.Count(), 4);
  EXPECT_EQ(lines[0], "  pressure=;");
  EXPECT_EQ(lines[3], "  kappa=;");

  // Keys are compared without regard to case, and AreaEff is the second key, so the text lands at
  // index 1.
  EXPECT_TRUE(l.SetParameterByIdent("aReAeFF", "2*a"));
  EXPECT_EQ(l.GetParameter(1), "2*a");
  EXPECT_EQ(l.GetParameterByIdent("AREAEFF"), "2*a");
  EXPECT_FALSE(l.SetParameterByIdent("mass", "1"));
  // Valid indexes run from 0 to 3; outside them the getters return an empty string.
  EXPECT_EQ(l.GetParameter(-1), "");
  EXPECT_EQ(l.GetParameter(4), "");
  EXPECT_EQ(l.GetParameterIdent(4), "");
  EXPECT_EQ(l.GetParameterIdent(2), "volume");
  // The display name is separate from the key. It comes from the callback and is empty until one
  // is set.
  EXPECT_EQ(l.GetParameterName(0), "");
  l.OnGetParameterName = [](int32_t i) { return "p" + std::to_string(i); };
  EXPECT_EQ(l.GetParameterName(3), "p3");

  // Only parameter keys are read.
  int32_t err = 0;
  EXPECT_TRUE(l.ReadParameter("volume", "1.5", err));
  EXPECT_FALSE(l.ReadParameter("name", "\"x\"", err));
  EXPECT_DOUBLE_EQ(l.GetParameterValue(2), 1.5);
  l.SetParameterEx(0, "a+a*2");
  // The result is the total over the list: two in a+a*2 and one in 2*a. The letter a inside a key
  // such as areaeff is not counted.
  EXPECT_EQ(l.ReplaceIdentifier("a", "b"), 3);
  EXPECT_EQ(l.GetParameter(0), "b+b*2");
  EXPECT_EQ(l.GetParameter(1), "2*b");

  TParameterList copy(nullptr);
  MakeFourParameters(copy);
  copy.ElAssign(&l, false);
  EXPECT_EQ(copy.GetParameter(0), "b+b*2");
  EXPECT_EQ(copy.GetParameter(2), "1.5");
}

TEST(DragElements, OneDropAndTheWrapper) {
  TBasicDragElement e(nullptr);
  EXPECT_EQ(e.PointFrom, 1);
  TGrid grid;
  TObject other;
  // Starts non-empty to show that accepting an element clears the message.
  std::string message = "x";
  EXPECT_TRUE(e.AcceptElement(&grid, message));
  EXPECT_EQ(message, "");
  // A grid is accepted, a plain object is not.
  EXPECT_FALSE(e.AcceptElement(&other, message));
  TStringList hints;
  e.AddDragHints(hints);
  ASSERT_EQ(hints.Count(), 1);
  EXPECT_EQ(hints[0], base::LocalisedStrings(30008));

  // The wrapper works on the element it is given: the callback and the AutoPos flag set on it
  // arrive in e.
  TDragElement drag(&e);
  drag.OperationHints.Add("drop it");
  std::string info;
  drag.SetonSendInfo([&](const std::string& s) { info = s; });
  ASSERT_TRUE(e.onSendInfo);
  e.onSendInfo("hello");
  EXPECT_EQ(info, "hello");
  drag.SetAutoPos(true);
  EXPECT_TRUE(e.AutoPos);
  // This element needs a single event, so the first one is already the drop. It stores the point,
  // counts the event and uses up the hint.
  EXPECT_EQ(drag.DragEvent(TVector3(1, 2, 3), &grid, nullptr), hdeDrop);
  EXPECT_EQ(e.EventsCount, 1);
  EXPECT_EQ(e.ElementPoint._[3], 3);
  EXPECT_EQ(drag.OperationHints.Count(), 0);
}

namespace {

// Answers every event with a skip, to show what the wrapper does when nothing was consumed.
class TSkipping : public TBasicDragElement {
  ZQ_RW_CLASS(TSkipping, TBasicDragElement)
 public:
  explicit TSkipping(TObject* Owner) : TBasicDragElement(Owner) {}
  TZQDragEvents DragEvent(const TVector3&, TObject*, TObject*, const std::string&) override { return hdeSkip; }
};

}  // namespace

TEST(DragElements, SkippedEventKeepsTheHints) {
  TSkipping e(nullptr);
  TDragElement drag(&e);
  drag.OperationHints.Add("first");
  drag.OperationHints.Add("second");
  EXPECT_EQ(drag.DragEvent(TVector3(0.0), nullptr, nullptr), hdeSkip);
  // Unlike after a drop, both hints remain, since the step they describe is still to be done.
  EXPECT_EQ(drag.OperationHints.Count(), 2);
}

TEST(VisualElement, GraphicObjectNumber) {
  TZQMBSObject model;
  int32_t count = 3;
  // The hook is global and the lambda reads the local count, so each case can change the number of
  // pictures the owner seems to have.
  OwnerGraphicObjectCount = [&](TZQCustomObject*) { return count; };
  // The text counts from one, the index from zero: 3 of 3 gives 2. The sign is ignored, so -3
  // gives 2 as well, while 0 or a number beyond the count gives -1.
  struct TCase {
    const char* Value;
    int32_t Objects, Index;
  };
  for (const TCase& c : {TCase{"3", 3, 2}, TCase{"-3", 3, 2}, TCase{"3", 2, -1}, TCase{"1", 1, 0}, TCase{"0", 3, -1}}) {
    count = c.Objects;
    TVisualElement e(&model);
    int32_t err = 0;
    EXPECT_TRUE(e.ReadParameter("igrobj", c.Value, err));
    EXPECT_EQ(e.GOIndex(), c.Index) << c.Value << " of " << c.Objects;
  }
  // The hook refers to a local variable and must be removed before the test ends.
  OwnerGraphicObjectCount = nullptr;
  // Without an owner the number is kept as given.
  TVisualElement free(nullptr);
  free.SetGOIndex(7);
  EXPECT_EQ(free.GOIndex(), 7);
  TVisualElement copy(nullptr);
  copy.ElAssign(&free, false);
  EXPECT_EQ(copy.GOIndex(), 7);
  EXPECT_EQ(free.Color, 255u);
  EXPECT_EQ(free.GetPosition()._[1], 0);
  EXPECT_EQ(free.GetOrientation()._[2][2], 1);
  // Once set, the callback supplies the position in place of the default at the origin.
  free.fOnGetPosition = [] { return TVector3(5, 6, 7); };
  EXPECT_EQ(free.GetPosition()._[2], 6);
}

TEST(Grid, StandardPlanes) {
  TGrid g;
  EXPECT_EQ(g.Normal._[3], 0);
  // A point off the origin shows that choosing a standard plane moves it back.
  g.Point = TVector3(1, 1, 1);
  // Number 1 puts the normal along x, 2 along y and 0 along z. The entries checked for 1 belong to
  // a quarter turn about y, those for 2 to one about x.
  g.SetStdGrid(1);
  EXPECT_EQ(g.Point._[1], 0);
  EXPECT_EQ(g.Normal._[1], 1);
  EXPECT_EQ(g.Orientation._[1][3], -1);
  EXPECT_EQ(g.Orientation._[3][1], 1);
  g.SetStdGrid(2);
  EXPECT_EQ(g.Normal._[2], 1);
  EXPECT_EQ(g.Orientation._[2][3], 1);
  EXPECT_EQ(g.Orientation._[3][2], -1);
  g.SetStdGrid(0);
  EXPECT_EQ(g.Normal._[3], 1);
  EXPECT_EQ(g.Orientation._[1][1], 1);
  // Another number moves the origin and keeps the plane.
  g.Point = TVector3(2, 2, 2);
  // The number 5 is stored and the point returns to zero, but the normal and orientation are still
  // those set by number 0.
  g.SetStdGrid(5);
  EXPECT_EQ(g.StdGrid(), 5);
  EXPECT_EQ(g.Point._[2], 0);
  EXPECT_EQ(g.Normal._[3], 1);
  EXPECT_EQ(g.Orientation._[2][2], 1);
}

TEST(DragElements, DroppedIntoAModelOfAnotherSize) {
  TZQMBSObject model;
  model.IdentifierList->AddIdentifier("len", 0.5, true, posLast, "");
  model.IdentifierList->AddIdentifierExpression("twice", "len*2", "", false);
  TBasicDragElement e(&model);
  // The second argument is a factor, not the new value: 0.5 times 4 gives 2.0. The name is found
  // although its case differs.
  e.SetNewIdentValue("LEN", 4);
  double v = 0;
  ASSERT_EQ(model.IdentifierList->GetValueByName("len", v), 0);
  EXPECT_DOUBLE_EQ(v, 2.0);
  // An expression identifier and an unknown name are left alone.
  e.SetNewIdentValue("twice", 10);
  EXPECT_EQ(model.IdentifierList->FindByName("twice")->Expression(), "len*2");
  e.SetNewIdentValue("none", 10);
  // twice follows len through its expression, 2.0*2 = 4.0, and was not scaled by 10 itself.
  ASSERT_EQ(model.IdentifierList->GetValueByName("twice", v), 0);
  EXPECT_DOUBLE_EQ(v, 4.0);
}

namespace {

// A picture that counts the renames asked of it: two texts use the name.
class TCountingPicture : public TModelGraphicObject {
  ZQ_RW_CLASS(TCountingPicture, TModelGraphicObject)
 public:
  explicit TCountingPicture(TObject* Owner) : TModelGraphicObject(Owner) {}
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override {
    // Keeps a record of the call and returns a fixed 2, so the test can tell that the result came
    // from the picture.
    Renames.push_back(OldSymbol + "->" + NewSymbol);
    return 2;
  }
  std::vector<std::string> Renames;
};

// A joint-force element of the model, as the holder refers to one.
class THeldForce : public TBasicElement {
  ZQ_RW_CLASS(THeldForce, TBasicElement)
 public:
  // The type matches the DataType that the test gives its holder.
  explicit THeldForce(TObject* Owner) : TBasicElement(Owner) { BasicElementType = numerics::etWFrc; }
};

}  // namespace

TEST(VisualElement, ItsPictureIsTheOwnersGraphicObjectAtItsIndex) {
  TZQMBSObject model;
  auto* first = new TCountingPicture(&model);
  auto* second = new TCountingPicture(&model);
  // The position in GOList is the index: first is 0, second is 1.
  model.GOList.Add(first);
  model.GOList.Add(second);
  TVisualElement e(&model);
  // Until an index is set there is no picture, and a rename reports 0 replacements.
  EXPECT_EQ(e.ElementGO(), nullptr);
  EXPECT_EQ(e.ReplaceIdentifier("len", "width"), 0);
  e.SetGOIndex(1);
  EXPECT_EQ(e.ElementGO(), second);
  // The renames are those of its picture, and only of its picture.
  EXPECT_EQ(e.ReplaceIdentifier("len", "width"), 2);
  EXPECT_EQ(second->Renames, std::vector<std::string>{"len->width"});
  EXPECT_TRUE(first->Renames.empty());
  // Without an owner there is no picture.
  TVisualElement free(nullptr);
  // Index 0 would be valid in the model above, but without an owner there is no list to look in.
  free.SetGOIndex(0);
  EXPECT_EQ(free.ElementGO(), nullptr);
  EXPECT_EQ(free.ReplaceIdentifier("len", "width"), 0);
}

TEST(Holder, RefersToAnElementOfItsModelByHandle) {
  TZQMBSObject model;
  THolder fresh(&model);
  // A handle of -1 together with etNoType marks a holder that refers to nothing.
  EXPECT_EQ(fresh.Handle(), -1);
  EXPECT_EQ(fresh.DataType, numerics::etNoType);
  EXPECT_EQ(fresh.Data(), nullptr);

  auto* force = new THeldForce(&model);
  force->SetName("brake \"front\"");
  // The element has to be in the model's list, because that is where the holder finds it again.
  model.WFrcList.Add(force);
  THolder holder(&model);
  holder.SetName("h");
  holder.DataType = numerics::etWFrc;
  holder.SetData(force);
  EXPECT_EQ(holder.Handle(), force->Handle());
  EXPECT_EQ(holder.Data(), force);
  // A joint-force holder names its element, double quotes as apostrophes.
  TStringList lines;
  holder.Save(lines);
  // Other lines may come before the reference, so the last one is compared; the assertion keeps
  // the index from going below zero.
  ASSERT_GE(lines.Count(), 1);
  EXPECT_EQ(lines[lines.Count() - 1], "  wfrc=\"brake 'front'\"; ");

  THolder copy(&model);
  copy.ElAssign(&holder, false);
  // The copy refers to the same force; the element itself is not duplicated.
  EXPECT_EQ(copy.Data(), force);
  EXPECT_EQ(copy.Handle(), force->Handle());
  EXPECT_EQ(copy.DataType, numerics::etWFrc);

  // Gone from the model: nothing is found and no name is written.
  model.WFrcList.Delete(0);
  // The holder looks its element up in the model at the time of the call, so after the deletion it
  // returns null and not a stale pointer.
  EXPECT_EQ(holder.Data(), nullptr);
  TStringList after;
  holder.Save(after);
  for (int i = 0; i < after.Count(); ++i) EXPECT_EQ(after[i].find("wfrc"), std::string::npos) << after[i];
}
