// The symbolic curve editor: node coordinates typed as expressions of the
// model's identifiers, kinds and smoothness by their words, the refitted
// view that keeps the modified flag, and the identifier window whose
// renames and deletions rewrite the node expressions.

#include "shell/tools/CurveSymEditor.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "expr/ExpressionVerify.h"
#include "expr/IdentifierNames.h"
#include "model/elements/IdentifierWindowLogic.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdentifierForm.h"
#include "modules/curvedata/editor/CurvePointTable.h"
#include "platform/ui/Responder.h"

using namespace zq;
using curves::TCurve;
using curvedata::pcKind;
using curvedata::pcSmooth;
using curvedata::pcX;
using curvedata::pcY;

namespace {

class CurveSymEditor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
  void SetUp() override {
    expr::IdentifierCheckResult = {};
    Model.IdentifierList->AddIdentifier("a", 3.0, true, model::posLast, "");
    Model.IdentifierList->AddIdentifier("c", 0.5, true, model::posLast, "");
    Model.SetModified(false);
  }
  void TearDown() override { expr::IdentifierCheckResult = {}; }

  // An editor on a curve of three line nodes, the middle one at (1, 1).
  std::unique_ptr<shell::TCurveSymEditorFrm> Open() {
    auto f = std::make_unique<shell::TCurveSymEditorFrm>(nullptr);
    f->DataOwner = &Model;
    curves::TCustomContinuum c;
    c.Add(new curves::TLine(0.0, 0.0));
    c.Add(new curves::TLine(1.0, 1.0));
    c.Add(new curves::TLine(2.0, 0.0));
    f->RefreshSymbolic();
    f->EditContinuum(c);
    return f;
  }
  static ui::TTreeGridNode* Row(shell::TCurveSymEditorFrm& F, int Node) { return F.vsTree->Root(0)->Child(Node); }
  static TCurve* NodeOf(shell::TCurveSymEditorFrm& F, int Node) { return F.Continuum()->GetItem(Node); }

  ui::TScriptedResponder Responder;
  model::TZQMBSObject Model;
};

// Each typed X or Y text becomes the node's expression; its value is what
// the text gives with a = 3 and c = 0.5.
TEST_F(CurveSymEditor, TypedCoordinatesBecomeExpressionsWithTheirValues) {
  auto f = Open();
  struct Case {
    int Column;
    std::string Text;
    double Value;
  };
  const Case cases[] = {
      {pcX, "a*2", 6.0}, {pcY, "a/c + 1", 7.0}, {pcX, "1.5", 1.5}, {pcY, "-c", -0.5}, {pcX, "sqrt(a*a + 16)", 5.0},
  };
  for (const Case& k : cases) {
    f->fGrWin->SetModified(false);
    f->vsTree->CommitText(Row(*f, 1), k.Column, k.Text);
    TCurve* p = NodeOf(*f, 1);
    if (k.Column == pcX) {
      EXPECT_TRUE(p->SymbolicXValue) << k.Text;
      EXPECT_EQ(p->SymbolicX(), k.Text);
      EXPECT_DOUBLE_EQ(p->X(), k.Value) << k.Text;
    } else {
      EXPECT_TRUE(p->SymbolicYValue) << k.Text;
      EXPECT_EQ(p->SymbolicY(), k.Text);
      EXPECT_DOUBLE_EQ(p->Y(), k.Value) << k.Text;
    }
    EXPECT_EQ(f->vsTree->Text(Row(*f, 1), k.Column), k.Text);
    EXPECT_TRUE(f->fGrWin->Modified());
  }
  EXPECT_TRUE(Responder.Messages.empty());
}

TEST_F(CurveSymEditor, AnInvalidExpressionIsReportedAndChangesNothing) {
  auto f = Open();
  f->vsTree->CommitText(Row(*f, 1), pcX, "a*2");
  Responder.Messages.clear();
  f->fGrWin->SetModified(false);
  f->vsTree->CommitText(Row(*f, 1), pcX, "a*(2");
  EXPECT_FALSE(Responder.Messages.empty());
  TCurve* p = NodeOf(*f, 1);
  EXPECT_EQ(p->SymbolicX(), "a*2");
  EXPECT_DOUBLE_EQ(p->X(), 6.0);
  EXPECT_FALSE(f->fGrWin->Modified());
}

// Kinds by the names of texts 529 to 533, smoothness by 109 and 110; any
// other word changes nothing.
TEST_F(CurveSymEditor, KindsAndSmoothnessByTheirWords) {
  auto f = Open();
  const curves::TCurveType kinds[] = {curves::ctSpline, curves::ctBSpline, curves::ctCircle, curves::ctSpline1,
                                      curves::ctLine};
  for (curves::TCurveType k : kinds) {
    f->vsTree->CommitText(Row(*f, 2), pcKind, base::LocalisedStrings(529 + int(k)));
    TCurve* p = NodeOf(*f, 2);
    EXPECT_EQ(p->CurveClass(), curves::CurveClassOf(k)) << int(k);
    // The row names the new node.
    EXPECT_EQ(Row(*f, 2)->Data2, p);
    EXPECT_DOUBLE_EQ(p->X(), 2.0);
  }
  TCurve* before = NodeOf(*f, 2);
  f->vsTree->CommitText(Row(*f, 2), pcKind, "Parabola");
  EXPECT_EQ(NodeOf(*f, 2), before);
  f->vsTree->CommitText(Row(*f, 1), pcSmooth, base::LocalisedStrings(110));
  EXPECT_FALSE(NodeOf(*f, 1)->Smooth());
  f->vsTree->CommitText(Row(*f, 1), pcSmooth, "maybe");
  EXPECT_FALSE(NodeOf(*f, 1)->Smooth());
  f->vsTree->CommitText(Row(*f, 1), pcSmooth, base::LocalisedStrings(109));
  EXPECT_TRUE(NodeOf(*f, 1)->Smooth());
}

// Opening the editor refits the view to the computed nodes and keeps the
// graph window's modified flag as the inherited operation left it.
TEST_F(CurveSymEditor, OpeningRefitsTheViewAndKeepsTheModifiedFlag) {
  curves::TCustomContinuum c;
  c.Add(new curves::TLine(0.0, 0.0));
  c.Add(new curves::TLine("a*10", "c*8"));
  c.GetItem(1)->SymbolicXValue = c.GetItem(1)->SymbolicYValue = true;
  curves::TContinuumList list;
  auto* copy = list.AddNew();
  copy->Assign(c);
  for (bool asList : {false, true}) {
    SCOPED_TRACE(asList ? "EditContinuumList" : "EditContinuum");
    shell::TCurveSymEditorFrm f(nullptr);
    f.DataOwner = &Model;
    if (asList)
      f.EditContinuumList(list);
    else
      f.EditContinuum(c);
    TCurve* p = f.Continuum()->GetItem(1);
    EXPECT_DOUBLE_EQ(p->X(), 30.0);
    EXPECT_DOUBLE_EQ(p->Y(), 4.0);
    EXPECT_LE(f.fGrWin->XAxis->Min(), 0.0);
    EXPECT_GE(f.fGrWin->XAxis->Max(), 30.0);
    EXPECT_GE(f.fGrWin->YAxis->Max(), 4.0);
    // A list counts as changed from the start, a single curve does not;
    // painting does not change that.
    f.fGrWin->Refresh();
    f.fGrWin->PaintBoxPaint(nullptr);
    EXPECT_EQ(f.fGrWin->Modified(), asList);
  }
}

TEST_F(CurveSymEditor, IdentifierWindowRenamesAndRecomputes) {
  auto f = Open();
  f->vsTree->CommitText(Row(*f, 1), pcX, "a*2");
  f->vsTree->CommitText(Row(*f, 2), pcY, "A + c");
  model::TIdentifierList& list = *Model.IdentifierList;
  TObject* before = list.OwnerForm;
  f->miParameterWindow->Click();
  ASSERT_NE(f->IdentifierForm, nullptr);
  EXPECT_EQ(f->IdentifierForm->IdentifierList(), &list);
  EXPECT_EQ(f->IdentifierForm->FormStyle(), ui::fsStayOnTop);
  EXPECT_TRUE(f->IdentifierForm->CanDestroy);
  ASSERT_TRUE(list.OnChangeName);
  ASSERT_TRUE(list.OnDeleteIdentifier);

  // Renaming a to b rewrites every expression that used a.
  list.FindByName("a")->ChangeName("b");
  EXPECT_EQ(NodeOf(*f, 1)->SymbolicX(), "b*2");
  EXPECT_EQ(NodeOf(*f, 2)->SymbolicY(), "b + c");
  EXPECT_EQ(f->vsTree->Text(Row(*f, 1), pcX), "b*2");
  EXPECT_DOUBLE_EQ(NodeOf(*f, 1)->X(), 6.0);

  // A new value reaches the nodes through the window's change event.
  list.FindByName("b")->SetValue(5.0);
  Model.SetModified(false);
  f->fGrWin->SetModified(false);
  f->IdentifiersChanged(f->IdentifierForm);
  EXPECT_DOUBLE_EQ(NodeOf(*f, 1)->X(), 10.0);
  EXPECT_DOUBLE_EQ(NodeOf(*f, 2)->Y(), 5.5);
  EXPECT_TRUE(f->fGrWin->Modified());
  EXPECT_TRUE(Model.Modified());

  // The menu item again frees the window and gives the events back.
  f->miParameterWindow->Click();
  EXPECT_EQ(f->IdentifierForm, nullptr);
  EXPECT_FALSE(list.OnChangeName);
  EXPECT_FALSE(list.OnDeleteIdentifier);
  EXPECT_EQ(list.OwnerForm, before);
}

// With the window closed (or its editor gone), a rename or a deletion in
// the model calls nothing back; under AddressSanitizer a call into the
// freed editor would fail the test.
TEST_F(CurveSymEditor, AClosedWindowLeavesNothingToCallBack) {
  model::TIdentifierList& list = *Model.IdentifierList;
  {
    auto f = Open();
    f->vsTree->CommitText(Row(*f, 1), pcX, "a*2");
    f->tbIdentFormClick(nullptr);
    ASSERT_NE(f->IdentifierForm, nullptr);
    f->IdentifierForm->Close();
    EXPECT_EQ(f->IdentifierForm, nullptr);
    EXPECT_FALSE(list.OnChangeName);
    EXPECT_FALSE(list.OnDeleteIdentifier);
    list.FindByName("a")->ChangeName("b");
    EXPECT_EQ(NodeOf(*f, 1)->SymbolicX(), "a*2");
  }
  {
    // The editor closes while its window is open.
    auto f = Open();
    f->tbIdentFormClick(nullptr);
    ASSERT_TRUE(list.OnChangeName);
  }
  EXPECT_FALSE(list.OnChangeName);
  EXPECT_FALSE(list.OnDeleteIdentifier);
  list.FindByName("c")->ChangeName("d");
  EXPECT_NE(list.FindByName("d"), nullptr);
}

// Deleting an identifier replaces it by its value in the expressions.
TEST_F(CurveSymEditor, DeletingAnIdentifierPutsItsValueInTheExpressions) {
  auto f = Open();
  f->vsTree->CommitText(Row(*f, 1), pcY, "c*4");
  f->tbIdentFormClick(nullptr);
  ASSERT_TRUE(Model.IdentifierList->OnDeleteIdentifier);
  Model.IdentifierList->OnDeleteIdentifier("c", "0.5");
  EXPECT_EQ(NodeOf(*f, 1)->SymbolicY(), "0.5*4");
  EXPECT_DOUBLE_EQ(NodeOf(*f, 1)->Y(), 2.0);
}

}  // namespace
