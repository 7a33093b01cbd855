// The point-curve editor: creation and properties, the continua and their
// list view, painting, curve files, the clipboard, fitting the view,
// closing, Edit of a continuum and of a list, and the tools.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

#include "graphs/tests/PlotEditorTestSupport.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using zq::graphs::testing::AddCurve;
using zq::graphs::testing::Pixel;
using zq::graphs::testing::PlotEditorTest;
namespace t = zq::ui::testing;
using curves::TCurve;

namespace {
// The tests call the editor's handlers and menu items directly, mostly without showing the window,
// and read the outcome from its continua, list view, inspector, memory bitmap and files in the
// fixture's folder. Message boxes, file dialogs and modal forms go to a TScriptedResponder, which
// also records them. Its answers have to be queued before the call that raises the question. The
// two file helpers work in binary, so line ends written by a test or by the editor are compared
// unchanged.
std::string ReadFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream f(Path, std::ios::binary);
  f << Text;
}

// This reads the editor's memory bitmap and not the screen, so a change shows up only after the
// editor has painted again.
bool Black(TPlotWindow& W, TPoint P) { return W.MemBitMap.Canvas().Pixel(P.X, P.Y) == clBlack; }

// A number after Key in a message text.
double ValueAfter(const std::string& Text, const std::string& Key) {
  const size_t p = Text.find(Key);
  // A missing key gives NAN, which fails every EXPECT_NEAR, so a renamed or respaced label cannot
  // pass unnoticed. Otherwise stod skips leading blanks and stops at the first character that is
  // not part of the number.
  if (p == std::string::npos) return NAN;
  return std::stod(Text.substr(p + Key.size()));
}
}  // namespace

TEST_F(PlotEditorTest, ANewEditorIsNumberedAndEmpty) {
  auto a = Editor();
  // The counter is read after the first editor exists, so n is that editor's number and the next
  // one gets n + 1, however many editors earlier tests created.
  const int n = TPlotWindow::EditorCounter();
  EXPECT_EQ(a->PlotName, base::LocalisedStrings(750) + std::to_string(n));
  EXPECT_EQ(a->Caption(), base::LocalisedStrings(751) + " - " + a->PlotName);
  EXPECT_EQ(a->SaveDialog1->FileName, a->PlotName);
  // Built without the fixture's Editor(), which would set another range and hide the constructor's
  // defaults checked below.
  auto b = std::make_unique<TPlotWindow>(nullptr);
  EXPECT_EQ(b->PlotName, base::LocalisedStrings(750) + std::to_string(n + 1));
  EXPECT_EQ(b->minx(), -2);
  EXPECT_EQ(b->maxx(), 2);
  EXPECT_EQ(b->miny(), -2);
  EXPECT_EQ(b->maxy(), 2);
  EXPECT_EQ(b->ClientWidth(), 600 - b->NonClientWidth());
  EXPECT_TRUE(b->NewPlot);
  EXPECT_EQ(b->SaveDataMode, -1);
  EXPECT_EQ(b->MouseMode(), mmObsolete);
  EXPECT_FALSE(b->EqualScales());
  EXPECT_FALSE(b->sbEqualScales->Down());
  EXPECT_TRUE(b->VScaleSpeedButton->Enabled());
  EXPECT_FALSE(b->File1->Visible());
  EXPECT_TRUE(b->PanelTools->Visible());
  EXPECT_EQ(b->Continuums->Count(), 0);
  EXPECT_EQ(b->SInterval(), 5);
  // The default segment types: four combo entries and conversion items.
  EXPECT_EQ(b->CurveTypeComboBox->Items().Count(), 4);
  EXPECT_EQ(b->Convertinto1->Count(), 4);
  EXPECT_EQ(b->CurveTypeComboBox->Items()[3], curves::CurveTypeName(curves::ctCircle));
  // Four entries take slots 0 to 3, and slot 4, the first one past them, holds -1.
  EXPECT_EQ(b->CurveTypesBack[4], -1);
}

TEST_F(PlotEditorTest, PropertiesShowAndHideTheirControls) {
  auto w = Editor();
  // Assigning the set it already has must not append the entries a second time, so the combo stays
  // at four.
  w->SetCurveSet(w->CurveSet());
  EXPECT_EQ(w->CurveTypeComboBox->Items().Count(), 4);
  w->SetCurveSet(curves::TCurveSet{curves::ctLine});
  EXPECT_EQ(w->CurveTypeComboBox->Items().Count(), 1);
  EXPECT_EQ(w->Convertinto1->Count(), 1);
  EXPECT_EQ(w->CurveTypesBack[0], 0);
  // With a single type left, slot 1 must lose its former entry and go back to -1.
  EXPECT_EQ(w->CurveTypesBack[1], -1);
  w->SetFunctionOnly(true);
  EXPECT_FALSE(w->ListView1->Visible());
  EXPECT_FALSE(w->N7->Visible());
  EXPECT_TRUE(w->sbFunctionOnly->Down());
  w->SetFunctionOnly(false);
  EXPECT_TRUE(w->ListView1->Visible());
  EXPECT_TRUE(w->N7->Visible());
  w->SetEqualScales(true);
  // Stretching one axis alone would break equal scales, so both single-axis buttons are disabled.
  EXPECT_FALSE(w->VScaleSpeedButton->Enabled());
  EXPECT_FALSE(w->HScaleSpeedButton->Enabled());
  // Equal scales: the same units per pixel on both axes.
  EXPECT_NEAR((w->maxx() - w->minx()) / w->npix_x, (w->maxy() - w->miny()) / w->npix_y, 1e-12);
  w->SetUseKeyPoints(true);
  EXPECT_TRUE(w->miKeyPoint->Visible());
  w->SetCanDerive(false);
  EXPECT_FALSE(w->btnDeriv1->Visible());
  w->SetModified(true);
  EXPECT_TRUE(w->ContinuumsChanged_);
}

TEST_F(PlotEditorTest, TheCurveListNumbersAndTicksItsItems) {
  auto w = Editor();
  AddCurve(*w, {{0, 0}, {1, 1}});
  AddCurve(*w, {{0, 1}, {1, 2}});
  AddCurve(*w, {{0, 2}, {1, 3}});
  ASSERT_EQ(w->ListView1->ItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->ListView1->Items(i)->Caption(), "Curve" + std::to_string(i + 1));
    EXPECT_TRUE(w->ListView1->Items(i)->Checked());
    // Each list item carries its continuum in Data, which ties the two lists together by position.
    EXPECT_EQ(w->ListView1->Items(i)->Data, w->Continuums->GetItem(i));
  }
  TContinuum* third = w->Continuums->Items(2);
  w->Continuums->Delete(1);
  ASSERT_EQ(w->ListView1->ItemCount(), 2);
  // Captions follow the position: once the second curve is deleted, the item that was Curve3
  // becomes Curve2 and still points to the same continuum.
  EXPECT_EQ(w->ListView1->Items(1)->Caption(), "Curve2");
  EXPECT_EQ(w->ListView1->Items(1)->Data, third);
  EXPECT_TRUE(w->Continuums->ContinuumVisible(1));
  // An index past the end or below zero answers false and does not fail.
  EXPECT_FALSE(w->Continuums->ContinuumVisible(2));
  EXPECT_FALSE(w->Continuums->ContinuumVisible(-1));
  // Without a list view every continuum counts as hidden.
  TContinuumListView bare;
  bare.Add(new TContinuum());
  EXPECT_FALSE(bare.ContinuumVisible(0));
  EXPECT_EQ(bare.Last(), bare.GetItem(0));
}

TEST_F(PlotEditorTest, DroppingAListItemOnAnotherExchangesTheCurves) {
  auto w = Editor();
  TContinuum* a = AddCurve(*w, {{0, 0}, {1, 1}});
  TContinuum* b = AddCurve(*w, {{0, 1}, {1, 2}});
  // With one tick on and one off, the test can tell whether the ticks travel with the curves or
  // stay in their rows.
  w->ListView1->Items(1)->SetChecked(false);
  base::TZQCustomDragObject drag;
  drag.Items.push_back(a);
  // The first entry of the drag object is the curve being moved, and the second argument is the
  // list item it is dropped on.
  w->ListView1DragDrop(&drag, w->ListView1->Items(1));
  EXPECT_EQ(w->Continuums->GetItem(0), b);
  EXPECT_EQ(w->Continuums->GetItem(1), a);
  EXPECT_EQ(w->ListView1->Items(0)->Data, b);
  // Unlike a deletion, the exchange does not renumber: b brings its caption Curve2 along to the
  // first row.
  EXPECT_EQ(w->ListView1->Items(0)->Caption(), "Curve2");
  // The ticks stay where they were.
  EXPECT_TRUE(w->ListView1->Items(0)->Checked());
  EXPECT_FALSE(w->ListView1->Items(1)->Checked());
  EXPECT_TRUE(w->Modified());
  // A drop without a drag object or without a target changes nothing.
  w->SetModified(false);
  // The flag was cleared first, so a drop that wrongly counted as a change would set it again.
  w->ListView1DragDrop(nullptr, w->ListView1->Items(0));
  w->ListView1DragDrop(&drag, nullptr);
  EXPECT_EQ(w->Continuums->GetItem(0), b);
  EXPECT_FALSE(w->Modified());
}

TEST_F(PlotEditorTest, PaintingDrawsVisibleCurvesWithTheirMarkersAndSelectionBar) {
  auto w = Editor();
  AddCurve(*w, {{0, 0}, {4, 0}});
  TContinuum* c2 = AddCurve(*w, {{0, 2}, {1, 2}, {2, 2}, {3, 2}});
  w->FormPaint(nullptr);
  // The line y = 0 is black along its length; its node markers are there.
  const TPoint mid = Pixel(*w, 2, 0);
  EXPECT_TRUE(Black(*w, mid));
  // A smooth node has a green marker.
  const TPoint n0 = Pixel(*w, 0, 0);
  EXPECT_EQ(w->MemBitMap.Canvas().Pixel(n0.X, n0.Y), clGreen);
  // Unticking a curve hides it and its markers; it cannot be hit.
  w->ListView1->Items(0)->SetChecked(false);
  // No FormPaint follows, so the tick or this click handler has to repaint the bitmap before the
  // pixels are read.
  w->ListView1->OnClick(w->ListView1);
  EXPECT_FALSE(Black(*w, mid));
  EXPECT_NE(w->MemBitMap.Canvas().Pixel(n0.X, n0.Y), clGreen);
  // Hit testing must agree with the painting: the same pixel showed a node marker a moment ago.
  EXPECT_EQ(w->PointHit(n0.X, n0.Y), nullptr);
  EXPECT_EQ(w->CurveHit(mid.X, mid.Y), nullptr);
  // One selected segment besides the highlighted one: the bar frames the
  // selected one only.
  c2->GetItem(1)->SetSelected(true);
  c2->GetItem(3)->SetSelected(true);
  w->LastCurve = c2->GetItem(3);
  w->FormPaint(nullptr);
  ASSERT_TRUE(w->SelectionBar);
  // A selected node stands for the segment that ends at it. Item 1 therefore spans x = 0 to 1, and
  // the bar must not reach on to the highlighted segment that ends at 3.
  const TPoint p0 = Pixel(*w, 0, 2), p1 = Pixel(*w, 1, 2);
  EXPECT_EQ(w->SelectionRect.Left, p0.X);
  EXPECT_EQ(w->SelectionRect.Right, p1.X);
  EXPECT_EQ(w->SelectionRect.Top, p0.Y);
  // Only the highlighted segment selected: no bar.
  c2->GetItem(1)->SetSelected(false);
  w->FormPaint(nullptr);
  EXPECT_FALSE(w->SelectionBar);
}

TEST_F(PlotEditorTest, TheComboShowsTheCommonSegmentType) {
  auto w = Editor();
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 1, curves::ctCircle}, {2, 0, curves::ctLine}});
  c->GetItem(1)->SetSelected(true);
  // The combo is brought up to date while painting, so each change of selection needs a FormPaint
  // before the index is read.
  w->FormPaint(nullptr);
  EXPECT_EQ(w->CurveTypeComboBox->ItemIndex(), 3);
  c->GetItem(2)->SetSelected(true);
  w->FormPaint(nullptr);
  // A line and an arc selected together have no common type, which the combo shows as -1.
  EXPECT_EQ(w->CurveTypeComboBox->ItemIndex(), -1);
  // Retyping the selected segments to B-splines.
  w->Convertinto1->Items(2)->Click();
  // The nodes are fetched from the continuum again after the conversion, since an object of
  // another class may have taken their place.
  EXPECT_EQ(curves::CurveTypeOf(c->GetItem(1)->CurveClass()), curves::ctBSpline);
  EXPECT_EQ(curves::CurveTypeOf(c->GetItem(2)->CurveClass()), curves::ctBSpline);
  // The selection has to survive the retyping, because the combo takes its index from the selected
  // segments.
  EXPECT_TRUE(c->GetItem(1)->Selected());
  EXPECT_EQ(w->CurveTypeComboBox->ItemIndex(), 2);
  EXPECT_EQ(w->LastCurveType, 2);
}

TEST_F(PlotEditorTest, FittingTheView) {
  auto w = Editor();
  w->ResetScaleSpeedButtonClick(nullptr);
  // With no curves the fit starts from -2..2 and adds 5 percent of the width on either side: 4 *
  // 0.05 = 0.2, which gives -2.2..2.2.
  EXPECT_NEAR(w->minx(), -2.2, 1e-12);
  EXPECT_NEAR(w->maxx(), 2.2, 1e-12);
  EXPECT_NEAR(w->miny(), -2.2, 1e-12);
  EXPECT_NEAR(w->maxy(), 2.2, 1e-12);
  AddCurve(*w, {{3, 7}});
  w->ResetScaleSpeedButtonClick(nullptr);
  // A single point has no extent, so 10 units are taken from it upwards: 3..13 with a margin of
  // 0.5 becomes 2.5..13.5. The y axis goes from 7 to 6.5..17.5 in the same way.
  EXPECT_NEAR(w->minx(), 2.5, 1e-12);
  EXPECT_NEAR(w->maxx(), 13.5, 1e-12);
  EXPECT_NEAR(w->miny(), 6.5, 1e-12);
  EXPECT_NEAR(w->maxy(), 17.5, 1e-12);
  // A full circle about (1, 1) of radius 2 spans -1..3.
  w->Continuums->Clear();
  // With just two nodes, the first is the centre and the second a point on the circle. The fit
  // must use the whole circle and not merely the two nodes.
  AddCurve(*w, {{1, 1}, {3, 1, curves::ctCircle}});
  w->ResetScaleSpeedButtonClick(nullptr);
  EXPECT_NEAR(w->minx(), 1 - 2.2, 1e-9);
  EXPECT_NEAR(w->maxy(), 1 + 2.2, 1e-9);
}

TEST_F(PlotEditorTest, CopyingSelectedRunsAndPastingThem) {
  auto w = Editor();
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}});
  // Nothing selected: an empty text.
  Clipboard().SetAsText("something");
  w->PutToClipBoard();
  // The old text must be replaced even when there is nothing to copy, or a later paste would
  // insert it.
  EXPECT_EQ(Clipboard().AsText(), "");
  // Two separate runs: two continua.
  c->GetItem(1)->SetSelected(true);
  c->GetItem(3)->SetSelected(true);
  c->GetItem(4)->SetSelected(true);
  w->PutToClipBoard();
  TContinuumListView read;
  ASSERT_TRUE(read.ReadFromString(Clipboard().AsText()));
  ASSERT_EQ(read.Count(), 2);
  // A run also takes the node its first segment starts from. Segment 1 gives nodes 0 and 1, while
  // segments 3 and 4 give nodes 2, 3 and 4, so the second continuum begins at x = 2.
  EXPECT_EQ(read.GetItem(0)->Count(), 2);
  EXPECT_EQ(read.GetItem(1)->Count(), 3);
  EXPECT_EQ(read.GetItem(1)->GetItem(0)->X(), 2);
  // Every segment of a closed curve: one closed continuum.
  w->Continuums->Clear();
  TContinuum* sq = AddCurve(*w, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, true);
  for (int j = 0; j < sq->Count(); ++j) sq->GetItem(j)->SetSelected(true);
  w->PutToClipBoard();
  const std::string text = Clipboard().AsText();
  ASSERT_TRUE(read.ReadFromString(text));
  // Reading replaces what the list held: the two continua from the first text are gone.
  ASSERT_EQ(read.Count(), 1);
  EXPECT_TRUE(read.GetItem(0)->Closed());
  // Pasting into an editor with two curves adds the third item, and the
  // text copied again is the same, byte for byte.
  auto e = Editor();
  AddCurve(*e, {{0, 0}, {1, 1}});
  AddCurve(*e, {{0, 1}, {1, 2}});
  // Selected beforehand, so that the check after the paste can show the old selection being
  // dropped.
  e->Continuums->GetItem(0)->GetItem(1)->SetSelected(true);
  e->btnInsertClick(nullptr);
  ASSERT_EQ(e->Continuums->Count(), 3);
  EXPECT_EQ(e->ListView1->Items(2)->Caption(), "Curve3");
  EXPECT_FALSE(e->Continuums->GetItem(0)->GetItem(1)->Selected());
  EXPECT_EQ(e->PltPntInspector->Continuum(), e->Continuums->GetItem(2));
  TContinuum* pasted = e->Continuums->Items(2);
  // The whole pasted curve has to be selected for the second copy, since only selected segments
  // reach the clipboard.
  for (int j = 0; j < pasted->Count(); ++j) pasted->GetItem(j)->SetSelected(true);
  e->PutToClipBoard();
  EXPECT_EQ(Clipboard().AsText(), text);
}

TEST_F(PlotEditorTest, PastingBadTextOrIntoAFunction) {
  auto w = Editor();
  AddCurve(*w, {{0, 0}, {1, 1}});
  TScriptedResponder r;
  Clipboard().SetAsText("these are no curves");
  w->btnInsertClick(nullptr);
  // Text that cannot be read and an empty clipboard are reported with different messages, and
  // neither changes the curves.
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(755));
  EXPECT_EQ(w->Continuums->Count(), 1);
  Clipboard().Clear();
  w->btnInsertClick(nullptr);
  ASSERT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(r.Messages[1].Text, base::LocalisedStrings(742));
  // In function mode a paste onto the function asks first; No keeps it.
  w->SetFunctionOnly(true);
  // Plain pairs of numbers, a tab between them and one pair to a line, are enough for a curve:
  // here the nodes (0, 5) and (1, 6).
  Clipboard().SetAsText("0\t5\r\n1\t6\r\n");
  r.AnswerMessage(mrNo);
  w->btnInsertClick(nullptr);
  EXPECT_EQ(r.Messages.back().Text, base::LocalisedStrings(741));
  ASSERT_EQ(w->Continuums->Count(), 1);
  EXPECT_EQ(w->Continuums->GetItem(0)->GetItem(1)->Y(), 1);
  r.AnswerMessage(mrYes);
  w->btnInsertClick(nullptr);
  // After Yes the function is replaced and not added to, so there is still one continuum, and its
  // second node is at y = 6 instead of 1.
  ASSERT_EQ(w->Continuums->Count(), 1);
  EXPECT_EQ(w->Continuums->GetItem(0)->GetItem(1)->Y(), 6);
}

TEST_F(PlotEditorTest, CurveFilesOpenSaveAndOpenAgainGiveTheSameCurves) {
  auto w = Editor();
  AddCurve(*w, {{0, 0}, {1, 2, curves::ctSpline}, {2, 1, curves::ctSpline}, {3, 0}});
  AddCurve(*w, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, true);
  TScriptedResponder r;
  r.AnswerFile(Path("a.crv"));
  // Passing the button as sender brings up the file dialog, which the queued name answers. The
  // later save passes nullptr and asks for no file.
  w->Save1Click(w->btnParSave);
  EXPECT_EQ(w->PlotName, Path("a.crv"));
  EXPECT_EQ(w->Caption(), base::LocalisedStrings(751) + " - " + Path("a.crv"));
  EXPECT_FALSE(w->NewPlot);
  EXPECT_FALSE(w->Modified());
  const std::string saved = ReadFile(Path("a.crv"));
  ASSERT_FALSE(saved.empty());
  auto e = Editor();
  r.AnswerFile(Path("a.crv"));
  e->Open1Click(nullptr);
  ASSERT_EQ(e->Continuums->Count(), 2);
  EXPECT_TRUE(e->Continuums->GetItem(1)->Closed());
  EXPECT_EQ(e->PlotName, Path("a.crv"));
  // An editor counts as changed right after opening a file, so closing it would ask about saving.
  EXPECT_TRUE(e->Modified());
  // Comparing the written text covers nodes, segment types and closure in one step.
  EXPECT_EQ(e->Continuums->WriteToString(0), w->Continuums->WriteToString(0));
  // Saved from code, the curves go back to the same file without a dialog.
  const size_t files = r.FileRequests.size();
  e->Save1Click(nullptr);
  EXPECT_EQ(r.FileRequests.size(), files);
  // The second save writes the same bytes, so opening and saving a file does not alter it.
  EXPECT_EQ(ReadFile(Path("a.crv")), saved);
}

TEST_F(PlotEditorTest, AFileThatDoesNotParseLeavesTheEditorAsItWas) {
  // The first lines are valid and only the second continuum is broken. A reader that filled the
  // editor while parsing would already have replaced its curve when it failed.
  WriteFile(Path("bad.crv"), "0\t0\r\n1\t1\r\ncontinuum\r\n  2\tnonsense here\r\n");
  auto w = Editor();
  AddCurve(*w, {{0, 0}, {1, 1}});
  // The unsaved change makes opening ask first, hence two messages in a fixed order: the question,
  // then the error.
  w->SetModified(true);
  const std::string name = w->PlotName;
  TScriptedResponder r;
  r.AnswerFile(Path("bad.crv"));
  r.AnswerMessage(mrNo);  // do not save the changes
  w->Open1Click(nullptr);
  ASSERT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(r.Messages[0].Text, "The curves " + name + " have changed. Save them?");
  EXPECT_EQ(r.Messages[1].Type, platform::mtError);
  EXPECT_NE(r.Messages[1].Text.find(Path("bad.crv")), std::string::npos);
  EXPECT_NE(r.Messages[1].Text.find("nonsense"), std::string::npos) << r.Messages[1].Text;
  // The curves and the name stay.
  ASSERT_EQ(w->Continuums->Count(), 1);
  EXPECT_EQ(w->Continuums->GetItem(0)->Count(), 2);
  EXPECT_EQ(w->PlotName, name);
}

TEST_F(PlotEditorTest, AFailedWriteIsReportedAndKeepsTheChanges) {
  auto w = Editor();
  AddCurve(*w, {{0, 0}, {1, 1}});
  w->SetModified(true);
  const std::string name = w->PlotName;
  // The parent folders are never created, so the file cannot be opened for writing.
  const std::string target = Path("missing/folder/x.crv");
  TScriptedResponder r;
  r.AnswerFile(target);
  w->Save1Click(w->btnParSave);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Type, platform::mtError);
  EXPECT_NE(r.Messages[0].Text.find(target), std::string::npos);
  // A failed save must not touch the editor's state. Otherwise it would take the lost curves for
  // saved and close without a question.
  EXPECT_TRUE(w->Modified());
  EXPECT_EQ(w->PlotName, name);
  EXPECT_TRUE(w->NewPlot);
  // Accept with a file that cannot be written keeps the editor open.
  w->SaveDialog1->FileName = target;
  w->NewPlot = false;
  w->PlotName.clear();
  // The action starts as caFree, so only FormClose itself can turn it into caNone and keep the
  // window open.
  TCloseAction action = caFree;
  w->SaveDataMode = 0;
  w->FormClose(w.get(), action);
  EXPECT_EQ(action, caNone);
  EXPECT_TRUE(w->Modified());
}

TEST_F(PlotEditorTest, ClosingAsksAndReportsEveryRequest) {
  auto w = Editor();
  AddCurve(*w, {{0, 0}, {1, 1}});
  w->SetModified(true);
  int destroyed = 0;
  w->OnDestroyWindow = [&](TObject*) { ++destroyed; };
  TScriptedResponder r;
  r.AnswerMessage(mrCancel);
  TCloseAction action = caFree;
  w->FormClose(w.get(), action);
  EXPECT_EQ(action, caNone);
  // The event is raised for each close request, even one that is cancelled, so it does not tell
  // that the window is gone.
  EXPECT_EQ(destroyed, 1);
  r.AnswerMessage(mrNo);
  // The action still holds caNone from the cancelled attempt, so FormClose has to set caFree
  // itself.
  w->FormClose(w.get(), action);
  EXPECT_EQ(action, caFree);
  EXPECT_FALSE(w->Modified());
  EXPECT_EQ(destroyed, 2);
}

TEST_F(PlotEditorTest, AcceptAfterLoadToEditWritesBackAndCancelDoesNot) {
  WriteFile(Path("in.crv"), "0\t0\r\n1\t1\r\n");
  {
    // The inner block destroys the editor before the file is read back.
    auto w = Editor();
    ASSERT_TRUE(w->LoadToEdit(Path("in.crv"), "ignored"));
    // The second argument of LoadToEdit shows up neither as the plot name nor in the caption.
    EXPECT_EQ(w->PlotName, "");
    EXPECT_EQ(w->Caption(), base::LocalisedStrings(751));
    EXPECT_FALSE(w->Modified());
    EXPECT_EQ(w->PltPntInspector->Continuum(), w->Continuums->GetItem(0));
    w->Continuums->GetItem(0)->GetItem(1)->MoveTo(2, 3);
    TScriptedResponder r;
    // The handler serves both buttons and tells them apart by the sender: btnAccept writes back to
    // the loaded file without a dialog, btnCancel further down discards the changes.
    w->btnAcceptClick(w->btnAccept);
    EXPECT_TRUE(r.FileRequests.empty());
    EXPECT_TRUE(r.Messages.empty());
  }
  TContinuum back;
  ASSERT_TRUE(back.ReadFromFile(Path("in.crv")));
  EXPECT_EQ(back.GetItem(1)->X(), 2);
  {
    auto w = Editor();
    ASSERT_TRUE(w->LoadToEdit(Path("in.crv"), ""));
    w->Continuums->GetItem(0)->GetItem(1)->MoveTo(7, 7);
    w->SetModified(true);
    TScriptedResponder r;
    w->btnAcceptClick(w->btnCancel);
    // Cancel drops the changes without the question that an ordinary close of a modified editor
    // raises.
    EXPECT_TRUE(r.Messages.empty());
  }
  ASSERT_TRUE(back.ReadFromFile(Path("in.crv")));
  // The file still holds the 2 accepted earlier and not the 7 from the cancelled editor.
  EXPECT_EQ(back.GetItem(1)->X(), 2);
}

TEST_F(PlotEditorTest, EditOfAContinuumAndOfAList) {
  TContinuum c;
  c.Add(new curves::TLine(0, 0));
  c.Add(new curves::TLine(1, 2));
  // The curve's text before any editing serves as the reference for the two cases that must leave
  // it unchanged.
  const std::string before = c.AsString();
  TScriptedResponder r;
  // Cancel: false, unchanged.
  r.OnModalForm([](TCustomForm& f) {
    // The callback runs while Edit waits for the modal form, and the form it receives is the
    // editor with its own copy of the curve. The cast throws if Edit opened something else.
    auto& w = dynamic_cast<TPlotWindow&>(f);
    w.Continuums->GetItem(0)->GetItem(1)->MoveTo(5, 5);
    w.btnCancel->Click();
  });
  EXPECT_FALSE(c.Edit());
  EXPECT_EQ(c.AsString(), before);
  // Accepted without changes: true, the same curve.
  r.OnModalForm([](TCustomForm& f) { dynamic_cast<TPlotWindow&>(f).btnAccept->Click(); });
  EXPECT_TRUE(c.Edit());
  EXPECT_EQ(c.AsString(), before);
  // Accepted with a moved node; the init callback sees the editor.
  bool initialised = false;
  r.OnModalForm([](TCustomForm& f) {
    auto& w = dynamic_cast<TPlotWindow&>(f);
    w.Continuums->GetItem(0)->GetItem(1)->MoveTo(3, 4);
    w.btnAccept->Click();
  });
  // The first argument is left empty, so Edit creates the standard editor, and the second is
  // called with that editor.
  EXPECT_TRUE(c.Edit({}, [&](TPlotWindow* w) { initialised = w != nullptr; }));
  EXPECT_TRUE(initialised);
  EXPECT_EQ(c.GetItem(1)->X(), 3);
  EXPECT_EQ(c.GetItem(1)->Y(), 4);
  // A list whose editor closes without saving: false.
  TContinuumListView l;
  auto* m = new TContinuum();
  l.Add(m);
  m->Add(new curves::TLine(0, 0));
  m->Add(new curves::TLine(1, 1));
  r.OnModalForm([](TCustomForm& f) { dynamic_cast<TPlotWindow&>(f).btnCancel->Click(); });
  EXPECT_FALSE(l.Edit());
  // Saved: true, read back.
  r.OnModalForm([](TCustomForm& f) {
    auto& w = dynamic_cast<TPlotWindow&>(f);
    // The wait keeps at least 20 ms between the opening of the editor and the accept, so the save
    // does not fall at the same moment as the opening.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w.Continuums->GetItem(0)->GetItem(1)->MoveTo(9, 9);
    w.btnAccept->Click();
  });
  EXPECT_TRUE(l.Edit());
  // The list is filled again from what was saved, so the test asks the list for its continuum and
  // no longer uses m.
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.GetItem(0)->GetItem(1)->X(), 9);
}

namespace {
// An editor of a descendant class whose paste inserts a fixed curve.
class TFixedPasteEditor : public TPlotWindow {
 public:
  TFixedPasteEditor() : TPlotWindow(nullptr) {}
  // The override leaves the clipboard alone, so the curve at (5, 5) can only come from this class.
  void btnInsertClick(TObject*) override { AddCurve(*this, {{5, 5}, {6, 6}}); }
};
}  // namespace

TEST_F(PlotEditorTest, EditOpensAnEditorOfTheGivenClass) {
  TContinuumListView l;
  auto* m = new TContinuum();
  l.Add(m);
  m->Add(new curves::TLine(0, 0));
  m->Add(new curves::TLine(1, 1));
  TScriptedResponder r;
  r.OnModalForm([](TCustomForm& f) {
    auto* w = dynamic_cast<TFixedPasteEditor*>(&f);
    // A failed ASSERT leaves only this callback and not the test, but it prevents a null editor
    // from being used.
    ASSERT_NE(w, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w->btnInsertClick(nullptr);
    w->btnAccept->Click();
  });
  EXPECT_TRUE(l.Edit([] { return new TFixedPasteEditor(); }));
  // The continuum that was there and the one inserted by the override.
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.GetItem(1)->GetItem(0)->X(), 5);
}

TEST_F(PlotEditorTest, SectionPropertiesOfARectangleAndACircle) {
  const double b = 3, h = 2, R = 1.5;
  auto w = Editor();
  // The rectangle is centred on the origin, and its fifth node repeats the first to complete the
  // outline.
  AddCurve(*w, {{-b / 2, -h / 2}, {b / 2, -h / 2}, {b / 2, h / 2}, {-b / 2, h / 2}, {-b / 2, -h / 2}}, true);
  TScriptedResponder r;
  w->N4Click(nullptr);
  ASSERT_EQ(r.Messages.size(), 1u);
  const std::string& text = r.Messages[0].Text;
  EXPECT_NE(text.find("\n\rJx0  = "), std::string::npos);
  // For b = 3 and h = 2 the expected values are F = 6, Jx0 = 2, Jy0 = 4.5 and, by symmetry, Jxy0 =
  // 0. The keys include the padding before the equals sign, so they must match the message
  // exactly.
  EXPECT_NEAR(ValueAfter(text, "F    = "), b * h, 1e-9);
  EXPECT_NEAR(ValueAfter(text, "Jx0  = "), b * h * h * h / 12, 1e-9);
  EXPECT_NEAR(ValueAfter(text, "Jy0  = "), h * b * b * b / 12, 1e-9);
  EXPECT_NEAR(ValueAfter(text, "Jxy0 = "), 0, 1e-9);
  // A disc from 100 samples: the inscribed polygon's error, (2 pi / 100)^2.
  w->Continuums->Clear();
  AddCurve(*w, {{0, 0}, {R, 0, curves::ctCircle}});
  w->N4Click(nullptr);
  // About 0.0039 as a relative tolerance. For the area of 7.07 this allows a deviation of about
  // 0.028.
  const double tol = std::pow(2 * std::numbers::pi / 100, 2);
  EXPECT_NEAR(ValueAfter(r.Messages[1].Text, "F    = "), std::numbers::pi * R * R, tol * std::numbers::pi * R * R);
  EXPECT_NEAR(ValueAfter(r.Messages[1].Text, "Jx0  = "), std::numbers::pi * std::pow(R, 4) / 4,
              tol * std::numbers::pi * std::pow(R, 4) / 4);
}

TEST_F(PlotEditorTest, DerivativePlotsOfAParabolaAndAnArc) {
  auto w = Editor();
  std::vector<zq::graphs::testing::TNode> nodes;
  // The step of 0.25 is exact in binary, so this gives 25 nodes from -3 to 3. The slightly larger
  // bound keeps the last one in any case.
  for (double x = -3; x <= 3.0001; x += 0.25) nodes.push_back({x, x * x, curves::ctSpline1});
  AddCurve(*w, nodes);
  w->btnCurvature->Click();
  ASSERT_NE(w->DerivWindow, nullptr);
  ASSERT_EQ(w->DerivWindow->Count(), 1);
  TCustomGraphVar* k = w->DerivWindow->Vars(0);
  ASSERT_EQ(k->XValues.size(), 2001u);
  EXPECT_FLOAT_EQ(k->XValues.front(), -3);
  EXPECT_FLOAT_EQ(k->XValues.back(), 3);
  EXPECT_EQ(k->Caption(), base::LocalisedStrings(745));
  // The outer quarter of the samples at each end is left out, and only the middle part is compared
  // with the formula.
  for (size_t i = 500; i <= 1500; i += 50) {
    const double x = k->XValues[i];
    // The curvature of y = x * x is 2 / (1 + 4x²)^1.5, which is 2 at the vertex and about 0.063 at
    // x = 1.5.
    EXPECT_NEAR(k->YValues[i], 2 / std::pow(1 + 4 * x * x, 1.5), 0.02) << x;
  }
  // A second click adds a second curve to the same window.
  TZQVarGraphs* window = w->DerivWindow;
  w->btnDeriv1->Click();
  EXPECT_EQ(w->DerivWindow, window);
  ASSERT_EQ(w->DerivWindow->Count(), 2);
  // Sample 1000 is the middle of 2001, which is the vertex at x = 0, where the slope 2x vanishes.
  EXPECT_NEAR(w->DerivWindow->Vars(1)->YValues[1000], 0, 0.02);
  t::RenderToPng(*w->DerivWindow, "plot_editor_derivatives");
  // An arc of radius R through three nodes: curvature 1/R.
  auto a = Editor();
  const double R = 2;
  // The nodes lie one radian to either side of the top of the circle, at about (-1.68, 1.08), (0,
  // 2) and (1.68, 1.08).
  AddCurve(*a, {{-R * std::sin(1.0), R * std::cos(1.0)}, {0, R, curves::ctCircle}, {R * std::sin(1.0), R * std::cos(1.0), curves::ctCircle}});
  a->btnCurvature->Click();
  TCustomGraphVar* ka = a->DerivWindow->Vars(0);
  // The sign of the curvature depends on the direction in which the arc is run through, so only
  // its size of 0.5 is compared.
  for (size_t i = 200; i <= 1800; i += 200) EXPECT_NEAR(std::fabs(ka->YValues[i]), 1 / R, 1e-3) << i;
  // A curve of one node: nothing.
  auto one = Editor();
  AddCurve(*one, {{0, 0}});
  one->btnDeriv1->Click();
  // One node makes no segment, so there is nothing to plot and no window is created.
  EXPECT_EQ(one->DerivWindow, nullptr);
}

TEST_F(PlotEditorTest, ChamferDevelopmentAndKeyPoints) {
  auto w = Editor();
  AddCurve(*w, {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}, true);
  AddCurve(*w, {{100, 100}, {101, 101}});
  w->N9Click(nullptr);
  // The command adds two continua to the two that were there, and the first keeps its five nodes.
  ASSERT_EQ(w->Continuums->Count(), 4);
  EXPECT_EQ(w->Continuums->GetItem(0)->Count(), 5);
  EXPECT_GT(w->Continuums->GetItem(1)->Count(), 1);
  // Key points: a ring on the node, listed; clearing takes them away.
  w->SetUseKeyPoints(true);
  TCurve* p = w->Continuums->GetItem(0)->GetItem(1);
  // The menu command works on LastPoint, normally the node under the mouse, so the test sets it by
  // hand.
  w->LastPoint = p;
  w->miKeyPoint->Click();
  // Marked is -1 for an ordinary node, and the first key point gets 0.
  EXPECT_EQ(p->Marked, 0);
  ASSERT_EQ(w->ListViewKeyPoints->ItemCount(), 1);
  EXPECT_EQ(w->ListViewKeyPoints->Items(0)->Caption(), "40  0");
  EXPECT_TRUE(w->Modified());
  w->miClearKeyPoints->Click();
  EXPECT_EQ(p->Marked, -1);
  EXPECT_EQ(w->ListViewKeyPoints->ItemCount(), 0);
  // Refreshing drops the points that left the first curve and renames the
  // others; deleting the selected one unmarks it.
  TCurve* q = w->Continuums->GetItem(0)->GetItem(2);
  w->LastPoint = p;
  w->miKeyPoint->Click();
  w->LastPoint = q;
  w->miKeyPoint->Click();
  p->MoveTo(30, 5);
  // This removes the node q pointed to, so q must not be used from here on.
  w->Continuums->GetItem(0)->Delete(2);
  w->N10->Click();
  ASSERT_EQ(w->ListViewKeyPoints->ItemCount(), 1);
  // The caption is made of the coordinates, so only the refresh brings it in line with the moved
  // node.
  EXPECT_EQ(w->ListViewKeyPoints->Items(0)->Caption(), "30  5");
  w->ListViewKeyPoints->Items(0)->SetSelected(true);
  // No menu is really opened here, so its handler is called directly to enable the items that need
  // a selected key point.
  w->puKeyPointsPopup(nullptr);
  EXPECT_TRUE(w->miSelectedKeyPoint->Enabled());
  w->miSelectedKeyPoint->Click();
  EXPECT_EQ(p->Marked, -1);
  EXPECT_EQ(w->ListViewKeyPoints->ItemCount(), 0);
  EXPECT_FALSE(w->puKeyPoints->Items()->Enabled());
}

TEST_F(PlotEditorTest, TheInspectorFollowsItsContinuum) {
  auto w = Editor();
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 1}, {2, 0}});
  // Adding the curve was enough to put it into the inspector, and the next check shows that the
  // link also runs back from the continuum.
  ASSERT_EQ(w->PltPntInspector->Continuum(), c);
  EXPECT_EQ(c->Inspector(), w->PltPntInspector);
  c->GetItem(2)->MoveTo(2.5, -1);
  // Row 0 is the heading, so node 2 is in row 3, with x in column 1 and y in column 2.
  EXPECT_EQ(w->PltPntInspector->StringGrid->Cells(1, 3), "2.5");
  EXPECT_EQ(w->PltPntInspector->StringGrid->Cells(2, 3), "-1");
  c->SetClosed(true);
  EXPECT_TRUE(w->PltPntInspector->cbClosed->Checked());
  c->SetParameter(0.75);
  EXPECT_EQ(w->PltPntInspector->seParameter->Value(), 0.75);
  // A coordinate typed into the grid moves the node.
  w->PltPntInspector->StringGrid->SetEditText(2, 2, "4");
  // Typing only changes the cell, and leaving the grid passes the value on. Column 2 of row 2 is
  // the y of node 1.
  w->PltPntInspector->StringGridExit(nullptr);
  EXPECT_EQ(c->GetItem(1)->Y(), 4);
  // Deleting the continuum empties the inspector.
  w->Continuums->Delete(0);
  // The inspector must let go of the continuum, or it would keep a pointer to a deleted object.
  EXPECT_EQ(w->PltPntInspector->Continuum(), nullptr);
}

TEST_F(PlotEditorTest, PictureOfTheEditorWithInspectorAndSelectionBar) {
  auto w = Editor();
  t::ShowAndActivate(*w);
  TContinuum* c = AddCurve(*w, {{0, 0}, {1, 2, curves::ctSpline}, {2, 1, curves::ctSpline}, {3, 2}, {4, 0}});
  AddCurve(*w, {{0.5, -0.5}, {3.5, -0.5, curves::ctCircle}});
  c->GetItem(2)->SetSelected(true);
  c->GetItem(3)->SetSelected(true);
  w->PltPntInspector->SetContinuum(c);
  w->FormPaint(nullptr);
  EXPECT_TRUE(w->SelectionBar);
  // Row 2 shows node 1, the spline node at (1, 2).
  EXPECT_EQ(w->PltPntInspector->StringGrid->Cells(1, 2), "1");
  EXPECT_EQ(w->PltPntInspector->StringGrid->Cells(2, 2), "2");
  EXPECT_FALSE(t::RenderToPng(*w, "plot_editor").empty());
}

// A shown editor with a chosen curve goes: its curve list loses its items
// and its selection while the editor is destroyed, and none of that reaches
// the editor's selection handler (which would read the destroyed editor).
TEST_F(PlotEditorTest, ClosingAShownEditorWithAChosenCurveCallsNoHandlerOfIt) {
  auto w = Editor();
  t::ShowAndActivate(*w);
  AddCurve(*w, {{0, 0}, {1, 1}});
  TContinuum* second = AddCurve(*w, {{0, 1}, {1, 2}});
  bool closing = false;
  int calls = 0, late = 0;
  // The editor's own handler is copied before it is replaced, and the lambda keeps that copy, so
  // calls can be counted and still reach the editor.
  auto handler = w->ListView1->OnSelectItem;
  w->ListView1->OnSelectItem = [&, handler](TObject* Sender, TListItem* Item, bool Selected) {
    // Once closing has begun, a call is only counted and not passed on, so a failure shows up as a
    // number and not as access to a destroyed editor.
    if (closing) {
      ++late;
      return;
    }
    ++calls;
    handler(Sender, Item, Selected);
  };
  w->ListView1->Items(1)->SetSelected(true);
  ASSERT_GE(calls, 1);
  // This shows that the wrapped handler still does its work: choosing the item moved the inspector
  // to the second curve.
  EXPECT_EQ(w->PltPntInspector->Continuum(), second);
  closing = true;
  // The editor is destroyed here and not at the end of the test, while closing and late, which the
  // lambda holds by reference, still exist.
  w.reset();
  EXPECT_EQ(late, 0);
}
