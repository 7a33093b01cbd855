// The curves page of the model editor as a person meets it: on an X server
// of the test's own with a window manager, a curve is added with a real
// click, its number of picture points typed with real keys, its type chosen,
// and the screen read back shows the page.

#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "cmake/TestPaths.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/elements/SpaceCurve.h"
#include "base/Startup.h"
#include "forms/subsystems/RailWheelSSForm.h"
#include "forms/subsystems/SubsystemsForm.h"
#include "model/object/RailWheel.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdentifierForm.h"
#include "modules/curvedata/editor/CurvePointTable.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/CurveForm.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/tools/CurveSymEditor.h"
#include "shell/tools/PlotAnimationWindow.h"
#include "curves/ContinuumList.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "platform/ui/Grids.h"
#include "graphics/CurvePictures.h"
#include "views/InpAnimationWindow.h"

using namespace zq;
using namespace zq::shell;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

TEST(CurveFormScreen, ACurveIsAddedTypedAndChangedWithRealInput) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  model::TBody base0;
  base0.SetName("Base0");
  model::TBody* oldBase = model::Base0Body;
  model::Base0Body = &base0;
  graphics::InstallCurvePictures();
  model::TZQMBSObject model;
  model.SetName("Track");
  auto editor = std::make_unique<TZQWizardForm>(nullptr);
  editor->SetBounds(0, 0, 1000, 760);
  editor->DockPanelR->SetWidth(400);
  editor->SetWizardProject(&model);
  editor->SetWActiveTab(0);
  auto* page = dynamic_cast<TMBSObjParamForm*>(editor->DataFormSet[0]);
  ASSERT_NE(page, nullptr);
  editor->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return editor->Widget()->isVisible(); }, 5000));
  page->PageControl1->SetActivePage(page->tsCurves);
  page->PageControl1Change(page->PageControl1);
  TCurveForm* curves = page->CurveForm;
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 1500);
  ASSERT_TRUE(curves->tbtnAdd->Widget()->isVisible());

  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*curves->tbtnAdd->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return model.CurveList.Count() == 1; }, 3000));
  uit::Settle();
  model::TZQCurve* c = curves->CurrentCurve();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(curves->edNPoints->Widget()->isVisible());

  // The number of picture points, typed and left with Tab.
  ASSERT_TRUE(gDisplay->DoubleClick(uit::ScreenRect(*curves->edNPoints->Widget()).center()));
  ASSERT_TRUE(gDisplay->Key("ctrl+a"));
  ASSERT_TRUE(gDisplay->XDoTool({"type", "40"}));
  ASSERT_TRUE(gDisplay->Key("Tab"));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return c->NPointsGO() == 40; }, 3000)) << c->NPointsGO();

  // The helix typed into the expression form; a new curve (all at the
  // origin) is closed, the helix open, so the locked-ends box comes up.
  auto* expression = dynamic_cast<TCurveExpressionForm*>(curves->CurrentForm);
  ASSERT_NE(expression, nullptr);
  EXPECT_FALSE(curves->PanelForLockedEnds->Visible());
  const std::pair<base::TZqEdit*, const char*> typed[] = {
      {expression->edX, "2*cos(p)"}, {expression->edY, "2*sin(p)"}, {expression->edZ, "p/2"}, {expression->edPMax, "3*pi"}};
  for (auto [edit, text] : typed) {
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*edit->Widget()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return edit->Focused(); }, 3000)) << edit->Name();
    ASSERT_TRUE(gDisplay->Key("ctrl+a"));
    ASSERT_TRUE(gDisplay->XDoTool({"type", text}));
    ASSERT_TRUE(gDisplay->Key("Tab"));
    uit::TRealDisplay::WaitFor([] { return false; }, 300);
  }
  auto* data = dynamic_cast<model::TZQCurveExpression*>(c->CurveData.get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->X, "2*cos(p)");
  EXPECT_EQ(data->Z, "p/2");
  EXPECT_EQ(data->PMax(), "3*pi");
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return curves->PanelForLockedEnds->Visible(); }, 3000));
  uit::Settle();

  // The left end unlocked with a click on its box.
  const QRect box = uit::ScreenRect(*curves->chkLockedLeft->Widget());
  ASSERT_TRUE(gDisplay->Click(QPoint(box.left() + 8, box.center().y())));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return !c->LockedLeft; }, 3000));
  uit::Settle();
  uit::SaveShot(gDisplay->Grab().copy(editor->Widget()->frameGeometry()), "curve_form_expression");
  // The page shows whole inside the editor.
  const QRect window = editor->Widget()->frameGeometry();
  for (ui::TControl* k : {static_cast<ui::TControl*>(curves->cbCurveType), static_cast<ui::TControl*>(curves->btnSave),
                          static_cast<ui::TControl*>(curves->chkLockedRight)})
    EXPECT_TRUE(window.contains(uit::ScreenRect(*k->Widget()))) << k->Name();

  // The 3D view of the helix, opened by its button.
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*curves->btnAnimate->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return curves->AnimationWindow != nullptr; }, 3000));
  views::TInpAnimationWindow* view = curves->AnimationWindow;
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return view->Widget()->isVisible(); }, 5000));
  uit::TRealDisplay::WaitFor([] { return false; }, 1500);
  uit::SaveShot(gDisplay->Grab().copy(view->Widget()->frameGeometry()), "curve_form_3d_view");
  delete view;
  EXPECT_EQ(curves->AnimationWindow, nullptr);

  // A B-spline of points: the table with a point added by its button.
  curves->cbCurveType->SetItemIndex(model::ct3DPoints);
  curves->cbCurveTypeClick(curves->cbCurveType);
  auto* points = dynamic_cast<TCurve3DPointsForm*>(curves->CurrentForm);
  ASSERT_NE(points, nullptr);
  uit::Settle();
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*points->tbtnAddPoint->Widget()).center()));
  auto* pointData = dynamic_cast<model::TZQCurve3DPoints*>(c->CurveData.get());
  ASSERT_NE(pointData, nullptr);
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return pointData->Points.Count() == 1; }, 3000));
  uit::Settle();
  // Ctrl with the numeric pad's plus in the table adds another point.
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*points->StringGrid->Widget()).topLeft() + QPoint(30, 30)));
  uit::TRealDisplay::WaitFor([] { return false; }, 300);
  ASSERT_TRUE(gDisplay->Key("ctrl+KP_Add"));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return pointData->Points.Count() == 2; }, 3000))
      << pointData->Points.Count();
  uit::Settle();
  uit::SaveShot(gDisplay->Grab().copy(editor->Widget()->frameGeometry()), "curve_form_points");

  editor->SetWizardProject(nullptr);
  editor.reset();
  model::Base0Body = oldBase;
}

// The model editor's tree on a screen: the model's own nodes (curves,
// variables, attributes) with a node per curve; a real click on a curve's
// node shows that curve on the curves page, a click on the variables' node
// the variables page.
TEST(CurveFormScreen, ACurvesNodeClickedInTheTreeShowsThatCurve) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  model::TBody base0;
  base0.SetName("Base0");
  model::TBody* oldBase = model::Base0Body;
  model::Base0Body = &base0;
  model::TZQMBSObject model;
  model.SetName("Track");
  for (const char* name : {"Rail", "Ring"}) {
    auto* c = new model::TZQCurve(&model);
    c->SetName(name);
    model.CurveList.Add(c);
  }
  model.CurveList[1]->SetCurveType(model::ct3DPoints);
  auto editor = std::make_unique<TZQWizardForm>(nullptr);
  editor->SetBounds(0, 0, 1000, 760);
  editor->DockPanelR->SetWidth(400);
  editor->SetWizardProject(&model);
  editor->SetWActiveTab(0);
  auto* page = dynamic_cast<TMBSObjParamForm*>(editor->DataFormSet[0]);
  ASSERT_NE(page, nullptr);
  editor->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return editor->Widget()->isVisible(); }, 5000));
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 1000);
  ui::TTreeNode* group = editor->GroupNode(0);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Count(), 3);
  ui::TTreeNode* curves = group->Item(0);
  ASSERT_EQ(curves->Count(), 2);
  curves->SetExpanded(true);
  uit::Settle();
  QTreeWidget* tree = editor->ObjectView->Tree();
  const auto centre = [&](ui::TTreeNode* Node) {
    tree->scrollToItem(Node->QtItem());
    uit::Settle();
    return uit::ScreenRect(*tree->viewport()).topLeft() + tree->visualItemRect(Node->QtItem()).center();
  };
  ASSERT_TRUE(gDisplay->Click(centre(curves->Item(1))));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return page->CurveForm->CurrentCurve() == model.CurveList[1]; }, 3000));
  EXPECT_EQ(page->PageControl1->ActivePage(), page->tsCurves);
  EXPECT_EQ(page->CurveForm->edName->Text(), "Ring");
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  uit::SaveShot(gDisplay->Grab().copy(editor->Widget()->frameGeometry()), "editor_tree_curve_node");
  ASSERT_TRUE(gDisplay->Click(centre(curves->Item(0))));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return page->CurveForm->CurrentCurve() == model.CurveList[0]; }, 3000));
  ASSERT_TRUE(gDisplay->Click(centre(group->Item(1))));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return page->PageControl1->ActivePage() == page->tsVariables; }, 3000));
  // The attributes' node: its page in view with its tab in the row.
  ASSERT_TRUE(gDisplay->Click(centre(group->Item(2))));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return page->PageControl1->ActivePage() == page->tsAttribute; }, 3000));
  uit::Settle();
  EXPECT_TRUE(page->tsAttribute->TabVisible());
  EXPECT_TRUE(page->tcAttribute->Widget()->isVisible());
  // With no elements the page says so at its top, in view.
  const QRect empty = uit::ScreenRect(*page->PanelForAttribute->Widget());
  EXPECT_TRUE(page->PanelForAttribute->Widget()->isVisible());
  EXPECT_TRUE(uit::ScreenRect(*page->tsAttribute->Widget()).contains(empty.center()));
  EXPECT_LE(empty.bottom(), uit::ScreenRect(*editor->Widget()).bottom());
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  uit::SaveShot(gDisplay->Grab().copy(editor->Widget()->frameGeometry()), "editor_tree_attributes_node");
  uit::Settle();
  editor->SetWizardProject(nullptr);
  editor.reset();
  model::Base0Body = oldBase;
}

// The symbolic curve editor on a screen: a click on the X cell of a node,
// "a*2" typed with real keys and Return; with a = 3 the node stands at 6.
// The identifier window opens beside it for the picture.
TEST(CurveFormScreen, TheSymbolicEditorTakesATypedExpression) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  model::TZQMBSObject model;
  model.IdentifierList->AddIdentifier("a", 3.0, true, model::posLast, "");
  auto* editor = new TCurveSymEditorFrm(nullptr);
  QPointer<QWidget> guard = editor->Widget();
  editor->DataOwner = &model;
  curves::TCustomContinuum c;
  c.Add(new curves::TLine(0.0, 0.0));
  c.Add(new curves::TLine(1.0, 1.0));
  c.Add(new curves::TLine(2.0, 0.0));
  editor->EditContinuum(c);
  editor->SetClientSize(900, 520);
  editor->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return editor->Widget()->isVisible(); }, 5000));
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  ui::TTreeGridNode* row = editor->vsTree->Root(0)->Child(1);
  QTreeView* v = editor->vsTree->View();
  const QPoint cell =
      uit::ScreenRect(*v->viewport()).topLeft() + v->visualRect(editor->vsTree->IndexOf(row, curvedata::pcX)).center();
  ASSERT_TRUE(gDisplay->DoubleClick(cell));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return editor->vsTree->IsEditing(); }, 3000));
  ASSERT_TRUE(gDisplay->Key("ctrl+a"));
  ASSERT_TRUE(gDisplay->XDoTool({"type", "--delay", "30", "--", "a*2"}));
  ASSERT_TRUE(gDisplay->Key("Return"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return editor->Continuum()->GetItem(1)->X() == 6.0; }, 3000))
      << editor->Continuum()->GetItem(1)->X();
  EXPECT_EQ(editor->Continuum()->GetItem(1)->SymbolicX(), "a*2");
  EXPECT_EQ(editor->vsTree->Text(row, curvedata::pcX), "a*2");
  editor->miParameterWindow->Click();
  ASSERT_NE(editor->IdentifierForm, nullptr);
  editor->IdentifierForm->SetBounds(editor->Left() + editor->Width() - 380, editor->Top() + 60, 360, 300);
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 800);
  const QImage shot = gDisplay->Grab();
  ASSERT_FALSE(shot.isNull());
  EXPECT_FALSE(uit::SaveShot(shot, "symbolic_curve_editor_with_identifiers").empty());
  if (guard) delete editor;
}

// The share of pixels of two read-backs of the same size that differ by
// more than Tolerance in some channel (1 for different sizes).
double DifferingShare(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, int Tolerance = 24) {
  if (A.size() != B.size() || A.empty()) return 1;
  size_t n = 0;
  for (size_t i = 0; i + 3 < A.size(); i += 4)
    for (size_t k = 0; k < 3; ++k)
      if (std::abs(int(A[i + k]) - int(B[i + k])) > Tolerance) {
        ++n;
        break;
      }
  return double(n) / double(A.size() / 4);
}

struct TReadBack {
  std::vector<uint8_t> Rgba;
  int W = 0, H = 0;
};

// The view shows the whole scene, is drawn and read back.
TReadBack ReadBackFullView(views::TInpAnimationWindow& View) {
  View.FormResize();
  View.tbtnFullViewClick(nullptr);
  View.FormPaint();
  TReadBack f;
  EXPECT_TRUE(View.PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
  return f;
}

// A profiled body with a straight axis whose section is the square of side 1
// round the origin, one node moved to (0.5, TopRightY).
graphics::TGraphicElement* SquareBeam(model::TZQCustomObject* Model, curves::TContinuumList* Sections,
                                      double TopRightY) {
  auto* c = Sections->AddNew();
  const std::vector<std::pair<double, double>> nodes{
      {-0.5, -0.5}, {0.5, -0.5}, {0.5, TopRightY}, {-0.5, 0.5}, {-0.5, -0.5}};
  for (const auto& [x, y] : nodes) c->Add(new curves::TLine(x, y));
  c->SetClosed(true);
  c->Refresh();
  auto* e = new graphics::TGraphicElement(Model);
  e->SetGrElementType(graphics::TGrElementKind::PROFILED);
  auto& r = std::get<graphics::IprfRec>(e->inpelem);
  r.ProfileType = graphics::ptUser2D;
  r.AxisType = graphics::atLine;
  return e;
}

// The plot animation window on a screen: its 3D button clicked for real,
// the view read back; a section node's Y typed with real keys as "a/2"
// (a = 3) changes the view, which then shows what a view of an element
// built directly with that section shows.
TEST(PlotAnimationScreen, ASectionTypedWithRealKeysChangesThe3DViewAsTheElementBuiltSoShows) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  model::TZQMBSObject model;
  model.IdentifierList->AddIdentifier("a", 3.0, true, model::posLast, "");
  auto* window = new TPlotAnimationWindow(nullptr);
  QPointer<QWidget> guard = window->Widget();
  window->Continuums->SetListView(window->ListView1);
  graphics::TGraphicElement* element = SquareBeam(&model, window->Continuums, 0.5);
  curves::TCustomContinuum* section = window->Continuums->GetItem(0);
  window->NewPlot = false;
  window->SetEqualScales(true);
  window->SetDataOwner(&model);
  window->SetGraphicElement(element, 1);
  window->PltPntInspector->SetContinuum(window->Continuums->Items(0));
  window->SetBounds(40, 40, 820, 560);
  window->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return window->Widget()->isVisible(); }, 5000));
  window->ResetScaleSpeedButtonClick(window);
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 800);

  // The 3D button, clicked.
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*window->btnAnimate->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return window->AnimationWindow != nullptr; }, 3000));
  views::TInpAnimationWindow* view = window->AnimationWindow;
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return view->Widget()->isVisible(); }, 5000));
  EXPECT_EQ(view->Caption(), "Profile graphic object");
  // A second click opens no second view.
  window->btnAnimateClick(nullptr);
  EXPECT_EQ(window->AnimationWindow, view);
  view->SetBounds(880, 40, 380, 380);
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 800);
  const TReadBack before = ReadBackFullView(*view);
  ASSERT_GT(before.W, 0);

  // Node 3's Y typed into the inspector's table.
  ui::TStringGrid* grid = window->Inspector()->StringGrid;
  const ui::TRect cell = grid->CellRect(2, 3);
  const QPoint at = uit::ScreenRect(*grid->Widget()).topLeft() +
                    QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  ASSERT_TRUE(gDisplay->DoubleClick(at));
  uit::TRealDisplay::WaitFor([] { return false; }, 300);
  ASSERT_TRUE(gDisplay->Key("ctrl+a"));
  ASSERT_TRUE(gDisplay->XDoTool({"type", "--delay", "30", "--", "a/2"}));
  ASSERT_TRUE(gDisplay->Key("Return"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return section->GetItem(2)->Y() == 1.5; }, 3000))
      << section->GetItem(2)->Y();
  EXPECT_EQ(section->GetItem(2)->SymbolicY(), "a/2");
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  const TReadBack after = ReadBackFullView(*view);
  EXPECT_GT(DifferingShare(before.Rgba, after.Rgba), 0.01);
  uit::SaveShot(gDisplay->Grab(), "plot_animation_window_with_3d_view");

  // The element built directly with the edited section, in a view of the
  // same kind and size.
  graphics::TGraphicObject direct(nullptr);
  auto sections = std::make_shared<curves::TContinuumList>();
  graphics::TGraphicElement* built = SquareBeam(&model, sections.get(), 1.5);
  std::get<graphics::IprfRec>(built->inpelem).Plot = sections;
  direct.GEList.Add(built);
  direct.Refresh();
  auto* reference = new views::TInpAnimationWindow(nullptr);
  QPointer<QWidget> referenceGuard = reference->Widget();
  reference->SetDrawObjectType(views::awtGO);
  reference->NeedObject = false;
  reference->SetDrawObject(&direct);
  reference->SetOwnerForm(reference);
  reference->SetDrawFull(false);
  reference->SetBounds(view->Left(), view->Top(), view->Width(), view->Height());
  reference->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return reference->Widget()->isVisible(); }, 5000));
  reference->SetClientSize(view->ClientWidth(), view->ClientHeight());
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 800);
  // The canvases of the same size (the windows' frames may differ).
  reference->SetClientSize(reference->ClientWidth() + view->PaintBox->Width() - reference->PaintBox->Width(),
                           reference->ClientHeight() + view->PaintBox->Height() - reference->PaintBox->Height());
  uit::Settle();
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  const TReadBack expected = ReadBackFullView(*reference);
  ASSERT_EQ(expected.W, after.W);
  ASSERT_EQ(expected.H, after.H);
  EXPECT_LT(DifferingShare(expected.Rgba, after.Rgba), 0.002);
  const TReadBack first = ReadBackFullView(*view);
  EXPECT_LT(DifferingShare(first.Rgba, after.Rgba), 0.002);  // the same view drawn again
  if (referenceGuard) delete reference;

  // Closing the view by its window clears the window's reference.
  delete view;
  EXPECT_EQ(window->AnimationWindow, nullptr);
  if (guard) delete window;
}

// A rail vehicle's model page on a screen: the track list, opened with a
// real click, shows the program's track templates; "Rails with sleeper"
// picked with real keys puts both wheelsets on it, sleeper and all.
TEST(CurveFormScreen, TheTrackListPutsTheWheelsetsOnTheTrackPickedWithRealInput) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  model::TBody base0;
  base0.SetName("Base0");
  model::TBody* oldBase = model::Base0Body;
  model::Base0Body = &base0;
  const auto oldAt = graphics::OwnerGraphicObjectAt;
  const auto oldClass = model::GraphicObjectRecordClass;
  const auto oldInertia = model::OwnerPictureInertia;
  graphics::InstallModelGraphicObjects();
  const std::string oldLibrary = base::LibraryDirectory;
  base::LibraryDirectory = std::string(ZQ_SOURCE_DIR) + "/data";
  {
    model::TZQMBSObject vehicle;
    vehicle.SetName("Wagon");
    std::vector<model::TRailWheel*> wheels;
    for (const char* name : {"Front", "Rear"}) {
      auto* s = new model::TSubsystem(&vehicle);
      s->SetName(name);
      vehicle.SubsList.Add(s);
      s->SetSubsType(model::ssRailWheel);
      s->SetSubsIdentifier(name);
      auto* w = dynamic_cast<model::TRailWheel*>(s->SubSystem());
      ASSERT_NE(w, nullptr);
      w->SetRWheelType(model::rwtStandard);
      ASSERT_EQ(w->RWheelType(), model::rwtStandard);
      wheels.push_back(w);
    }
    vehicle.OnBodyListChanged();
    auto editor = std::make_unique<TZQWizardForm>(nullptr);
    editor->SetBounds(0, 0, 1000, 760);
    editor->DockPanelR->SetWidth(400);
    editor->SetWizardProject(&vehicle);
    editor->SetWActiveTab(0);
    auto* page = dynamic_cast<TMBSObjParamForm*>(editor->DataFormSet[0]);
    ASSERT_NE(page, nullptr);
    editor->Show();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return editor->Widget()->isVisible(); }, 5000));
    uit::Settle();
    uit::TRealDisplay::WaitFor([] { return false; }, 1000);
    ASSERT_TRUE(page->cbTrackNames->Widget()->isVisible());
    EXPECT_EQ(page->cbTrackNames->ItemIndex(), 0);
    EXPECT_TRUE(editor->Widget()->frameGeometry().contains(uit::ScreenRect(*page->cbTrackNames->Widget())));

    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*page->cbTrackNames->Widget()).center()));
    uit::TRealDisplay::WaitFor([] { return false; }, 700);
    uit::SaveShot(gDisplay->Grab().copy(editor->Widget()->frameGeometry()), "model_page_track_list_open");
    ASSERT_TRUE(gDisplay->Key("Down"));
    ASSERT_TRUE(gDisplay->Key("Down"));
    ASSERT_TRUE(gDisplay->Key("Return"));
    EXPECT_TRUE(uit::TRealDisplay::WaitFor(
        [&] { return wheels[0]->TrackTemplate() == 2 && wheels[1]->TrackTemplate() == 2; }, 5000))
        << wheels[0]->TrackTemplate() << " " << wheels[1]->TrackTemplate();
    for (model::TRailWheel* w : wheels) EXPECT_NE(w->GetBodyByName("Sleeper"), nullptr);
    EXPECT_EQ(page->cbTrackNames->Caption(), "Rails with sleeper");
    uit::Settle();
    uit::SaveShot(gDisplay->Grab().copy(editor->Widget()->frameGeometry()), "model_page_track_chosen");

    // The front wheelset's node clicked in the tree shows its page; its
    // inertial-rail box ticked with a real click rebuilds both wheelsets,
    // which keep their kind and track.
    const int tab = editor->getIndexToTab(zkSubsystems);
    ui::TTreeNode* group = editor->GroupNode(tab);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Count(), 2);
    QTreeWidget* tree = editor->ObjectView->Tree();
    tree->scrollToItem(group->Item(0)->QtItem());
    uit::Settle();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*tree->viewport()).topLeft() +
                                tree->visualItemRect(group->Item(0)->QtItem()).center()));
    forms::TRailWheelSSForm* wheelPage = nullptr;
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] {
      auto* subs = dynamic_cast<forms::TSubsystemsForm*>(editor->GroupForm(tab));
      wheelPage = subs ? dynamic_cast<forms::TRailWheelSSForm*>(subs->SubsForm()) : nullptr;
      return wheelPage && wheelPage->chkInertialRail->Widget()->isVisible();
    }, 5000));
    uit::Settle();
    EXPECT_EQ(wheelPage->cbTrack->Caption(), "Rails with sleeper");
    const QRect box = uit::ScreenRect(*wheelPage->chkInertialRail->Widget());
    ASSERT_TRUE(gDisplay->Click(QPoint(box.left() + 8, box.center().y())));
    EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return wheels[0]->InertialRail() && wheels[1]->InertialRail(); }, 5000));
    for (model::TRailWheel* w : wheels) {
      EXPECT_EQ(w->RWheelType(), model::rwtStandard);
      EXPECT_EQ(w->TrackTemplate(), 2);
      EXPECT_NE(w->WheelSimple(), nullptr);
    }
    uit::Settle();
    uit::TRealDisplay::WaitFor([] { return false; }, 500);
    EXPECT_TRUE(editor->Widget()->frameGeometry().contains(uit::ScreenRect(*wheelPage->chkInertialRail->Widget())));
    uit::SaveShot(gDisplay->Grab().copy(editor->Widget()->frameGeometry()), "wheelset_page_inertial_rails");
    editor->SetWizardProject(nullptr);
    editor.reset();
  }
  base::LibraryDirectory = oldLibrary;
  graphics::OwnerGraphicObjectAt = oldAt;
  model::GraphicObjectRecordClass = oldClass;
  model::OwnerPictureInertia = oldInertia;
  model::Base0Body = oldBase;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  base::InstallBaseWindows();
  return RUN_ALL_TESTS();
}
