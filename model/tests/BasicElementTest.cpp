/*
 * Checks what model elements share: default values, handles, the common record keys, renaming of
 * identifiers, results, copies, checks and the chain of owners. Most tests build elements without
 * an owner and call them directly; the last one sets up a model inside another to follow names and
 * owners through both. TExprElement supplies what the base class lacks, an expression and a nested
 * part, so that renaming has something to change and the scan something to descend into.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "expr/ExpressionText.h"
#include "model/elements/BasicElement.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;

namespace {

// An element with one expression of its own and a part that has another.
class TExprElement : public TBasicElement {
  // Gives the class its own StaticClass(), by which UpperClassCase makes new elements, and the
  // name that a copy reports.
  ZQ_RW_CLASS(TExprElement, TBasicElement)
 public:
  explicit TExprElement(TObject* Owner) : TBasicElement(Owner) { BasicElementType = numerics::etJoint; }
  // Returns the number of uses replaced in this element's own expression; the part is reached
  // through Scan. Visits shows whether the element was asked at all.
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override {
    ++Visits;
    return expr::ReplaceIdentifier(OldSymbol, NewSymbol, Expression);
  }
  // Passes the scan on to the part after the element itself. Without this override a rename
  // started at the element would miss the part's expression.
  void Scan(TOnScanZQElem ScanProc, void* Info) override {
    TBasicElement::Scan(ScanProc, Info);
    if (Part) Part->Scan(ScanProc, Info);
  }
  void SetHandle(int32_t H) { fHandle = H; }
  std::string Expression;
  // Not owned: the test keeps the part alive for as long as the element may be scanned.
  TExprElement* Part = nullptr;
  int Visits = 0;
};

}  // namespace

TEST(BasicElement, NewElementDefaults) {
  TBasicElement e(nullptr);
  EXPECT_EQ(e.Name(), "NoName");
  EXPECT_TRUE(e.CanDelete);
  EXPECT_TRUE(e.UniqueName);
  EXPECT_FALSE(e.CanCopy);
  EXPECT_EQ(e.ElCopy(), nullptr);
  EXPECT_EQ(e.BasicElementType, numerics::etNoType);
  EXPECT_EQ(e.InternalType(), itNoType);
  EXPECT_EQ(e.ElOwner(), nullptr);
  EXPECT_EQ(e.FullName(), "NoName");
  EXPECT_EQ(e.GetBasicOwner(), &e);
  // With everything at its default, Save adds nothing, so a plain element's record gets no empty
  // line.
  TStringList lines;
  e.Save(lines);
  EXPECT_EQ(lines.Count(), 0) << "no common line at all";
  EXPECT_THROW(e.GetSimulationRefreshList(lines), EAbstractError);
}

TEST(BasicElement, HandlesCountUpAndGiveThePickName) {
  // Asking for the next handle does not use it up: the element made right afterwards gets that
  // very number.
  int32_t next = NextElementHandle();
  TBasicElement a(nullptr), b(nullptr);
  EXPECT_EQ(a.Handle(), next);
  EXPECT_EQ(b.Handle(), a.Handle() + 1);
  TExprElement joint(nullptr);
  // With handle 7 the pick name is 3 * 4294967296 + 7 = 12884901895, so one number carries both
  // type and handle.
  joint.SetHandle(7);
  // (type 2 + 1) in the high 32 bits, the handle in the low ones.
  EXPECT_EQ(joint.GLHandle(), (int64_t(3) << 32) + 7);
  TExprElement copy(nullptr);
  copy.ElAssign(&joint, true);
  EXPECT_EQ(copy.Handle(), 7);
}

TEST(BasicElement, SavesTheCommonKeys) {
  TBasicElement e(nullptr);
  e.CanDelete = false;
  e.SetInternalType(itRailVehicle);
  e.Comments = "x";
  TStringList lines;
  e.Save(lines);
  ASSERT_EQ(lines.Count(), 1);
  // The common keys share one line, while tattribute gets a line of its own and is added only when
  // set.
  EXPECT_EQ(lines[0], "  candelete=false; internal_type=rail_vehicle;   comments=\"x\";");
  e.TAttribute = "pipeguide";
  lines.Clear();
  e.Save(lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[1], "  tattribute=pipeguide;");
}

TEST(BasicElement, ReadsTheCommonKeys) {
  TBasicElement e(nullptr);
  int32_t err = 0;
  // The key is known, so the result is true, but any value other than the exact "true" would have
  // to count as false, as "TRUE" does here.
  EXPECT_TRUE(e.ReadParameter("candelete", "TRUE", err));
  EXPECT_FALSE(e.CanDelete) << "compared exactly";
  EXPECT_TRUE(e.ReadParameter("candelete", "true", err));
  EXPECT_TRUE(e.CanDelete);
  // The unknown "tram" comes last on purpose: it must reset the type left by "shock_absorber", not
  // keep it.
  for (auto [value, type] : {std::pair{"train", itTrain}, {"rail_vehicle", itRailVehicle},
                             {"shock_absorber", itShockAbsorber}, {"tram", itNoType}}) {
    EXPECT_TRUE(e.ReadParameter("internal_type", value, err));
    EXPECT_EQ(e.InternalType(), type) << value;
  }
  EXPECT_TRUE(e.ReadParameter("name", "\"jnt1\"", err));
  EXPECT_EQ(e.Name(), "jnt1");
  EXPECT_TRUE(e.ReadParameter("tattribute", "\"PipeGuide\"", err));
  EXPECT_EQ(e.TAttribute, "PipeGuide");
  // An unknown key is answered with false and no error, which leaves a caller free to try it
  // elsewhere.
  EXPECT_FALSE(e.ReadParameter("mass", "1", err));
  EXPECT_EQ(err, 0);
}

TEST(BasicElement, CommentsRoundTripThroughTheModelText) {
  // A ';' inside the quoted comment belongs to it; a double quote would end
  // the text early and is written as a single quote.
  TBasicElement e(nullptr);
  e.SetName("spring1");
  e.Comments = "k; from \"test\" bench";
  e.CanDelete = false;
  TStringList lines;
  // Save writes the common keys without the name, so the test puts the name statement in front
  // itself.
  lines.Add("name=spring1;");
  e.Save(lines);
  std::string text;
  for (const auto& l : lines) text += l.S + "\n";
  TBasicElement back(nullptr);
  ASSERT_TRUE(back.ReadFromString(text));
  EXPECT_EQ(back.Name(), "spring1");
  EXPECT_EQ(back.Comments, "k; from 'test' bench");
  EXPECT_FALSE(back.CanDelete);
}

TEST(BasicElement, ReplaceIdentifiersThroughElementAndParts) {
  TExprElement e(nullptr), part(nullptr);
  e.SetName("jnt1");
  e.Expression = "m*2+sin(m)/mm+\"m\"";
  e.Part = &part;
  part.SetName("p");
  part.Expression = "k";
  part.SetBasicOwner(&e);
  std::string protocol = "old";
  // "1a" cannot be an identifier, as it starts with a digit. The call still clears the old
  // protocol.
  EXPECT_EQ(e.ReplaceIdentifiers("1a", "b", protocol), 0);
  EXPECT_EQ(protocol, "");
  EXPECT_EQ(e.Visits, 0) << "nothing is visited for an invalid name";

  TElementList owners;
  // The quoted use is a use too and keeps its quotes.
  EXPECT_EQ(e.ReplaceIdentifiers("m", "mass", protocol, &owners), 3);
  // The uses are the factor, the argument of sin and the quoted m; "mm" is a different identifier
  // and stays. The part is scanned as well but has no m, so the protocol does not name it.
  EXPECT_EQ(protocol, "jnt1(3)");
  EXPECT_EQ(e.Expression, "mass*2+sin(mass)/mm+\"mass\"");
  ASSERT_EQ(owners.Count(), 1);
  EXPECT_EQ(owners.Get(0), &e);

  // The part is reported by its own name, its outermost owner collected once.
  EXPECT_EQ(part.ReplaceIdentifiers("k", "stiffness", protocol, &owners), 1);
  // The protocol is written anew by each call, whereas owners gathers over calls: the part's
  // outermost owner is e, which is already listed, so the count stays 1.
  EXPECT_EQ(protocol, "p(1)");
  EXPECT_EQ(owners.Count(), 1);

  // A long name is used whole.
  std::string longName(300, 'q');
  // The name of 300 characters must come through uncut, and renaming back must restore the first
  // expression exactly.
  EXPECT_EQ(e.ReplaceIdentifiers("mass", longName, protocol), 3);
  EXPECT_EQ(e.Expression, longName + "*2+sin(" + longName + ")/mm+\"" + longName + "\"");
  EXPECT_EQ(e.ReplaceIdentifiers(longName, "m", protocol), 3);
  EXPECT_EQ(e.Expression, "m*2+sin(m)/mm+\"m\"");
}

TEST(BasicElement, SimulationRefreshList) {
  struct Case {
    const char* formula;
    double value;
    bool listed;
  } cases[] = {{"  ", 0, false}, {"2.5", 2.5, false}, {" -1e3 ", -1000, false}, {"a*2", 0, true}};
  // A constant is stored in the target at once and needs no refresh; a blank counts as 0. A
  // formula such as "a*2" is listed for later evaluation and its target is set to 0. The starting
  // value 99 shows that the target is written in either case.
  for (const auto& c : cases) {
    TStringList list;
    double target = 99;
    TBasicElement::AddToSimulationRefreshStringList(list, c.formula, &target);
    EXPECT_EQ(target, c.value) << c.formula;
    ASSERT_EQ(list.Count(), c.listed ? 1 : 0) << c.formula;
    if (c.listed) {
      EXPECT_EQ(list[0], c.formula);
      // The object slot carries the address of the target number, not a real TObject, so it must
      // be cast back to double* before use and never be freed.
      EXPECT_EQ(list.Objects(0), reinterpret_cast<TObject*>(&target));
    }
  }
}

TEST(BasicElement, ResultsCopyAndVerify) {
  TExprElement e(nullptr);
  e.SetNResults(3);
  // Each call adds one value to every row, so two calls on three rows give 3 rows of 2. Lowering
  // the count drops rows, while ClearResults keeps the row and empties it.
  e.AddResults();
  e.AddResults();
  ASSERT_EQ(e.Results.size(), 3u);
  EXPECT_EQ(e.Results[2].size(), 2u);
  e.SetNResults(1);
  EXPECT_EQ(e.Results.size(), 1u);
  e.ClearResults();
  EXPECT_TRUE(e.Results[0].empty());

  // ElCopy gives null while CanCopy is false, the default, so it has to be set first. The caller
  // owns the copy, which gets a handle of its own.
  e.CanCopy = true;
  e.SetName("b1");
  e.Comments = "c";
  e.TAttribute = "t";
  e.SetInternalType(itTrain);
  std::unique_ptr<TBasicElement> copy(e.ElCopy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ClassName(), "TExprElement");
  EXPECT_EQ(copy->Name(), "b1");
  EXPECT_EQ(copy->Comments, "c");
  EXPECT_EQ(copy->TAttribute, "t");
  EXPECT_NE(copy->Handle(), e.Handle());
  EXPECT_EQ(copy->InternalType(), itNoType) << "the internal type is not copied";

  TStringList lines;
  e.Verify(lines, "b1", &e);
  EXPECT_EQ(lines.Count(), 0);
  // A name of blanks counts as missing. The message shows the path passed in, "body", and carries
  // the element passed as the last argument.
  e.SetName("  ");
  e.Verify(lines, "body", &e);
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines[0], base::LocalisedLabel(272) + ": body - " + base::LocalisedStrings(2));
  EXPECT_EQ(lines.Objects(0), &e);
}

TEST(BasicElement, OwnersNamesAndTheMainModel) {
  TZQMBSObject top;
  top.SetName("top");
  TSubsystem included(&top);
  included.SetName("sub");
  included.fSubsType = ssMBSIncluded;
  TMBSSubsystem model(&top);
  // The link is set in both directions: from the model to the subsystem element that holds it, and
  // from that element to its model.
  model.fOwnerSubsystem = &included;
  included.fSubSystem = &model;
  TExprElement e(&model);
  e.SetName("j1");

  EXPECT_EQ(model.Name(), "sub") << "an included model is called by its subsystem element";
  EXPECT_EQ(e.ElOwner(), &model);
  EXPECT_EQ(e.MBSOwner(), &model);
  EXPECT_EQ(e.ParentOwner(), &top);
  EXPECT_EQ(e.FullName(), "sub.j1");
  EXPECT_EQ(e.GetStdComment(0), "j1");
  EXPECT_TRUE(e.IsIn(&top));
  EXPECT_TRUE(e.IsIn(&model));
  // IsIn asks for a true ancestor, so a model is not in itself.
  EXPECT_FALSE(model.IsIn(&model));
  EXPECT_EQ(e.MainOwner(), &top);
  EXPECT_EQ(included.MainOwner(), &top);

  // The same objects with only the type changed: for an included model the search for the main
  // model goes on up to top, for an external one it ends at model.
  included.fSubsType = ssMBSExternal;
  EXPECT_EQ(e.MainOwner(), &model) << "an external model is a main model of its own";
  EXPECT_EQ(top.MainOwner(), &top);

  // The active element of the model; the top model is told.
  TBasicElement* shown = nullptr;
  top.OnShowActiveElement = [&](TObject* Sender) { shown = static_cast<TBasicElement*>(Sender); };
  e.Activate();
  EXPECT_EQ(model.ActiveElement(), &e);
  EXPECT_EQ(shown, &e);
  e.Deactivate();
  EXPECT_EQ(model.ActiveElement(), nullptr);

  // Nested records of element classes are made with the model as owner.
  std::unique_ptr<base::TReadWriteElement> made(model.UpperClassCase(TExprElement::StaticClass()));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<TExprElement*>(made.get())->ElOwner(), &model);
  std::unique_ptr<base::TReadWriteElement> viaOwner(e.UpperClassCase(TExprElement::StaticClass()));
  EXPECT_EQ(static_cast<TExprElement*>(viaOwner.get())->ElOwner(), &model);
  // A class that is not an element class gives null, so callers have to test the result.
  EXPECT_EQ(e.UpperClassCase(base::TListReader::StaticClass()), nullptr);
}
