/*
 * Checks the text form in which curves and nodes are copied and pasted. The tests build curves in
 * the list, copy rows to text or write the text by hand, paste it through the table and read the
 * list back. The place of the paste depends on the focused row and on the table's Current, so
 * tests set these first. The change counter shows whether a paste counted as an edit.
 */
#include <gtest/gtest.h>

#include "curves/CurveKinds.h"
#include "modules/curvedata/editor/CurvePointTable.h"
#include "modules/curvedata/editor/tests/CurveEditorTestSupport.h"

namespace zq::curvedata {
namespace {

using namespace testing;
using curves::ctBSpline;
using curves::ctCircle;
using curves::ctLine;
using curves::ctSpline;

class CurveClipboardText : public CurveEditorTest {
 protected:
  // The list is declared before the table because members are initialised in declaration order and
  // the table is built on the list.
  curves::TContinuumList list;
  TCurvePointTable table{list};
  int changes = 0;
  void SetUp() override {
    table.OnChanged = [this] { ++changes; };
  }
};

TEST_F(CurveClipboardText, CopiedCurvesPasteBackToTheSameTextByteForByte) {
  auto* a = AddCurve(list, {{0, 0}, {1.25, 2, ctSpline}, {3, -1, ctSpline}});
  // A node that is not smooth is included so that the comparison of the texts also covers a
  // setting other than its default.
  a->GetItem(1)->SetSmooth(false);
  auto* b = AddCurve(list, {{0, 5}, {2, 5, ctCircle}});
  const std::string text = TCurvePointTable::CopyText({{a, nullptr}, {b, nullptr}});
  ASSERT_FALSE(text.empty());
  table.Current = a;
  EXPECT_EQ(table.PasteText(text, {}, true), TCurvePointTable::TPaste::Added);
  ASSERT_EQ(list.Count(), 4);
  // The pasted curves follow the two originals, at indexes 2 and 3. Copying them again compares
  // coordinates, kinds and smoothness in one step, as far as the text carries them.
  EXPECT_EQ(TCurvePointTable::CopyText({{list.GetItem(2), nullptr}, {list.GetItem(3), nullptr}}), text);
  EXPECT_EQ(changes, 1);
}

TEST_F(CurveClipboardText, NodeRowsCopyAsOneCurveAndPasteAfterTheFocusedNode) {
  auto* a = AddCurve(list, {{0, 0}, {1, 1}, {2, 0}});
  auto* b = AddCurve(list, {{10, 0}, {11, 1, ctSpline}, {12, 2, ctCircle}});
  // The first node of b is left out, so the copied part begins with a spline node; its kind must
  // survive the paste although it now comes from the middle of a curve.
  const std::string text = TCurvePointTable::CopyText({{b, b->GetItem(1)}, {b, b->GetItem(2)}});
  table.Current = a;
  EXPECT_EQ(table.PasteText(text, {a, a->GetItem(0)}, false), TCurvePointTable::TPaste::Added);
  ASSERT_EQ(a->Count(), 5);
  EXPECT_EQ(a->GetItem(1)->X(), 11);
  EXPECT_EQ(a->GetItem(2)->X(), 12);
  // The old node 1 has moved to index 3, behind the two pasted nodes.
  EXPECT_EQ(a->GetItem(3)->X(), 1);
  EXPECT_EQ(KindAt(a, 1), ctSpline);
  EXPECT_EQ(KindAt(a, 2), ctCircle);
  // On the curve row: at the start.
  EXPECT_EQ(table.PasteText("7 8", {a, nullptr}, false), TCurvePointTable::TPaste::Added);
  EXPECT_EQ(a->GetItem(0)->X(), 7);
  EXPECT_EQ(a->GetItem(0)->Y(), 8);
}

TEST_F(CurveClipboardText, NodesPastedIntoABSplineCurveBecomeBSplines) {
  auto* a = AddCurve(list, {{0, 0}, {1, 1, ctBSpline}, {2, 0, ctBSpline}});
  table.Current = a;
  // One row names no kind and the other names S2, yet both must end as B-splines like the rest of
  // the curve.
  table.PasteText("5\t5\n6\t6\tS2", {a, a->GetItem(2)}, false);
  ASSERT_EQ(a->Count(), 5);
  EXPECT_EQ(KindAt(a, 3), ctBSpline);
  EXPECT_EQ(KindAt(a, 4), ctBSpline);
}

TEST_F(CurveClipboardText, WithoutAFocusedRowNodesAreAppendedToANewCurve) {
  EXPECT_EQ(table.PasteText("  1 2\n3 4  ", {}, false), TCurvePointTable::TPaste::Added);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(table.Current, list.GetItem(0));
  EXPECT_EQ(list.GetItem(0)->Count(), 2);
}

TEST_F(CurveClipboardText, TextWithoutCurvesIsRefused) {
  AddCurve(list, {{0, 0}, {1, 1}});
  for (const char* t : {"", "hello", "continuum\\nnot numbers"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(table.PasteText(t, {}, false), TCurvePointTable::TPaste::NotCurves);
  }
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0)->Count(), 2);
  EXPECT_EQ(changes, 0);
}

TEST_F(CurveClipboardText, AListReplacesCurveZeroOnlyAfterOk) {
  auto* a = AddCurve(list, {{0, 0}, {1, 1}});
  AddCurve(list, {{0, 3}, {1, 3}});
  const std::string text = "CONTINUUM\r\n5\t6\r\n7\t8\r\n";
  // Curve 1 is made current to show that the paste still goes to curve 0.
  table.Current = list.GetItem(1);
  {
    TScriptedMessages msgs;
    msgs.Answers = {platform::mrCancel};
    EXPECT_EQ(table.PasteText(text, {}, false), TCurvePointTable::TPaste::Nothing);
    ASSERT_EQ(msgs.Texts.size(), 1u);
    EXPECT_EQ(msgs.Texts[0], base::LocalisedStrings(1202));
    EXPECT_EQ(a->GetItem(0)->X(), 0);
  }
  TScriptedMessages msgs;
  msgs.Answers = {platform::mrOk};
  EXPECT_EQ(table.PasteText(text, {}, false), TCurvePointTable::TPaste::Added);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0)->GetItem(0)->X(), 5);
  EXPECT_EQ(table.Current, list.GetItem(0));
  EXPECT_EQ(changes, 1);
  // An empty editor takes the first curve without a question.
  list.Clear();
  table.Current = nullptr;
  EXPECT_EQ(table.PasteText(text, {}, false), TCurvePointTable::TPaste::Added);
  // Still the one question from the earlier paste, since this handler has stayed installed and
  // records each request.
  EXPECT_EQ(msgs.Texts.size(), 1u);
  ASSERT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace zq::curvedata
