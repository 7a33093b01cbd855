// The object page of the model editor (gravity, size and increments, the
// object identifier, the view settings, sensors and local frames picked in
// the view or from the body points) and its variables table.
#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/RigidBodyData.h"
#include "model/elements/ModelVariables.h"
#include "model/object/RailWheel.h"
#include "platform/Dialogs.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/PathText.h"
#include "shell/editor/VarForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

// Drives the model editor's object page through its controls and event handlers and checks the
// model behind it. The ObjectPage fixture builds a model with one body and one point, opens it in
// an editor and takes the page out of the editor's form set; VariablesTable adds two variables and
// an identifier to that. A typical test sets a control's value, calls the handler a user's action
// would reach, then compares the model, its modified flag and the recorded messages. The flag
// stays set once raised, so it is cleared before a step whose effect on it matters. The shortening
// of long paths is tested apart, as a plain function with a made-up text width.
std::string Text(int N) { return base::LocalisedStrings(N); }

class ObjectPage : public zq::testing::ShellTest {
 protected:
  // Builds the model first and attaches the editor last, so the page is filled from finished data.
  // A failed ASSERT in here makes the test body be skipped, which is why the tests can use Page
  // without checking it.
  void SetUp() override {
    ShellTest::SetUp();
    Model.SetName("Crane");
    Arm = Model.AddBody("Arm");
    Tip = new model::TZQ3DPoint(Arm);
    Tip->SetName("Tip");
    Tip->SetParent(Arm);
    // Coordinates are expression texts numbered from 1, unlike Model.Gravitation, which is
    // numbered from 0. The values 1, 0 and 0.5 come back in the sensor tests as "1 : 0 : 0.5".
    Tip->SetPoint(1, "1");
    Tip->SetPoint(2, "0");
    Tip->SetPoint(3, "0.5");
    Arm->Points.Add(Tip);
    Editor = std::make_unique<TZQWizardForm>(nullptr);
    Editor->SetBounds(0, 0, 900, 640);
    Editor->DockPanelR->SetWidth(360);
    Editor->SetWizardProject(&Model);
    // The page must be the active one before its slot is read: a slot can be null while another
    // tab is shown, as the end of the picking test demonstrates.
    Editor->SetWActiveTab(0);
    Page = dynamic_cast<TMBSObjParamForm*>(Editor->DataFormSet[0]);
    ASSERT_NE(Page, nullptr);
    // Drops any mark left by the building steps above, so that a later Modified() tells only of
    // what the test itself did.
    Model.SetModified(false);
  }
  // The order matters: the editor lets go of the model, then is destroyed, and only then does the
  // base class clean up what the editor may still use. Page points nowhere from the reset on.
  void TearDown() override {
    Editor->SetWizardProject(nullptr);
    Editor.reset();
    ShellTest::TearDown();
  }
  // Types Text into an expression edit as a person would: entering, the
  // text, leaving.
  void TypeExpression(base::TZqEdit* Edit, const std::string& Value) {
    Page->edExprEnter(Edit);
    Edit->SetText(Value);
    // By the end of this call a valid text is in the model, while one that does not parse has left
    // the stored value alone. The handlers are called directly because setting the text in code
    // moves no focus.
    Page->edConstExprExit(Edit);
  }
  // Declared before Editor, so it is also destroyed after it, since members go in reverse order of
  // declaration.
  model::TZQMBSObject Model;
  model::TBody* Arm = nullptr;
  model::TZQ3DPoint* Tip = nullptr;
  std::unique_ptr<TZQWizardForm> Editor;
  // Not owned here. It is borrowed from the editor's form set and must not be used once the editor
  // has dropped the page, be it by a tab change or by its own end.
  TMBSObjParamForm* Page = nullptr;
};

TEST_F(ObjectPage, TheGravityDirectionIsSavedAndReadBackAndTheSameTextMarksNothing) {
  // A new model has gravity along negative Z without anything being typed.
  EXPECT_EQ(Page->edGravityZ->Text(), "-1");
  TypeExpression(Page->edGravityX, "1");
  TypeExpression(Page->edGravityZ, "0");
  EXPECT_EQ(Model.Gravitation[0], "1");
  EXPECT_EQ(Model.Gravitation[2], "0");
  EXPECT_TRUE(Model.Modified());
  // The round trip goes through a second model, so the values compared can only come from the
  // saved string.
  model::TZQMBSObject again;
  ASSERT_TRUE(again.ReadFromString(Model.SaveToString()));
  EXPECT_EQ(again.Gravitation[0], "1");
  // The component nobody typed stays an empty text through saving and loading; it is not turned
  // into "0".
  EXPECT_EQ(again.Gravitation[1], "");
  EXPECT_EQ(again.Gravitation[2], "0");
  // The reopened model shows the same on its page.
  Editor->SetWizardProject(&again);
  Page->RefreshData();
  EXPECT_EQ(Page->edGravityX->Text(), "1");
  EXPECT_EQ(Page->edGravityZ->Text(), "0");
  again.SetModified(false);
  // Leaving the edit with the text it already showed goes through the same store path, and must be
  // recognised as no change.
  TypeExpression(Page->edGravityX, "1");
  EXPECT_FALSE(again.Modified());
  // The model named again is local to this test and is gone before TearDown runs, so the editor
  // has to be back on the fixture's model by then.
  Editor->SetWizardProject(&Model);
  Page->RefreshData();
  // A refused expression stores nothing.
  Model.SetModified(false);
  // The open bracket makes the text unparsable. Y was never set in this model, so "the old value
  // is kept" means it is still empty.
  TypeExpression(Page->edGravityY, "2*(");
  EXPECT_EQ(Model.Gravitation[1], "");
  EXPECT_FALSE(Model.Modified());
}

TEST_F(ObjectPage, TheObjectSizeScalesTheLinearIncrementAndASizeBelow1e20Becomes1) {
  Model.SetObjectSize(2);
  Model.LinearIncrement = 0.1;
  Page->RefreshData();
  // The increment is scaled by new size over old size: 4 / 2 = 2, so 0.1 becomes 0.2. The control
  // must follow the model, since it would otherwise write the old increment back later.
  Page->seObjectSize->SetValue(4);
  Page->SpinEditChanged(Page->seObjectSize);
  EXPECT_DOUBLE_EQ(Model.ObjectSize(), 4);
  EXPECT_DOUBLE_EQ(Model.LinearIncrement, 0.2);
  EXPECT_NEAR(Page->seLinearIncrement->Value(), 0.2, 1e-9);
  EXPECT_TRUE(Model.Modified());
  // The same size again changes nothing.
  Model.SetModified(false);
  // Without a check for an equal size this second call would still mark the model, although the
  // ratio is 1.
  Page->SpinEditChanged(Page->seObjectSize);
  EXPECT_FALSE(Model.Modified());
  // Lets the edit hold 0, whatever lower limit it was given, so that the handler's own treatment
  // of tiny sizes is reached.
  Page->seObjectSize->SetMinValue(0);
  Page->seObjectSize->SetValue(0);
  Page->SpinEditChanged(Page->seObjectSize);
  // The replacement size 1 is also the one used for scaling: 1 / 4 of 0.2 gives 0.05. Scaling by
  // the typed 0 would have wiped the increment out.
  EXPECT_DOUBLE_EQ(Model.ObjectSize(), 1);
  EXPECT_DOUBLE_EQ(Page->seObjectSize->Value(), 1);
  EXPECT_DOUBLE_EQ(Model.LinearIncrement, 0.05);
  // The increments themselves mark nothing; the default button shows the
  // model's again.
  Model.SetModified(false);
  Page->seAngleIncrement->SetValue(10);
  Page->SpinEditChanged(Page->seAngleIncrement);
  EXPECT_DOUBLE_EQ(Model.AngleIncrement, 10);
  EXPECT_FALSE(Model.Modified());
  // The handler is left out on purpose: the control shows 20 while the model still holds 10, and
  // the button has to bring the 10 back.
  Page->seAngleIncrement->SetValue(20);
  Page->Button1Click(nullptr);
  EXPECT_DOUBLE_EQ(Page->seAngleIncrement->Value(), 10);
}

// Another model opened in the editor's place (the editor lets go of the
// old model first, as opening a file does): the page shown reads the new
// model, its path after its folder and name, its comment; a list page
// shown binds the new model's list, and the first model's again when it
// comes back.
TEST_F(ObjectPage, AnotherModelInTheEditorIsWhatThePagesShow) {
  Model.SetPath("/models/cranes");
  Model.Comments = "lifts";
  Page->RefreshData();
  // The caption is the folder, a slash and the model's name. It is asserted first, so that the
  // later check proves a change and not a caption that was right from the start.
  ASSERT_EQ(Page->lbObjectPath->Caption(), "/models/cranes/Crane");
  model::TZQMBSObject other;
  other.SetName("Bridge");
  other.SetPath("/models/bridges");
  other.Comments = "spans";
  model::TBody* deck = other.AddBody("Deck");
  Editor->SetWizardProject(nullptr);
  Editor->SetWizardProject(&other);
  // The page object survives the change of model, so the pointer held by the fixture remains
  // usable. No RefreshData follows: attaching the model has to refill the page by itself.
  ASSERT_EQ(Editor->DataFormSet[0], Page);
  EXPECT_EQ(Page->lbObjectPath->Caption(), "/models/bridges/Bridge");
  EXPECT_EQ(Page->lbObjectPath->Hint(), "/models/bridges/Bridge");
  EXPECT_EQ(Page->edComment->Text(), "spans");

  // The same constant chooses the tab and indexes the form set, so the form is looked up only
  // after its tab has been shown.
  Editor->SetWActiveTab(zkBodies);
  auto* bodies = dynamic_cast<forms::TDataListForm*>(Editor->DataFormSet[zkBodies]);
  ASSERT_NE(bodies, nullptr);
  EXPECT_EQ(bodies->DataList(), &other.BodyList);
  EXPECT_NE(other.BodyList.IndexOf(bodies->cData()), -1);
  // The list's Tag names the element to show; it is set before ReplaceData, which is expected to
  // leave the page on exactly that body.
  other.BodyList.Tag = other.BodyList.IndexOf(deck);
  bodies->ReplaceData(&other.BodyList);
  EXPECT_EQ(bodies->cData(), deck);
  Editor->SetWizardProject(nullptr);
  // Both the list and the current element must be let go. The second model is local to this test,
  // so a page that kept either would hold a dangling pointer afterwards.
  EXPECT_EQ(bodies->DataList(), nullptr);
  EXPECT_EQ(bodies->cData(), nullptr);
  Editor->SetWizardProject(&Model);
  EXPECT_EQ(bodies->DataList(), &Model.BodyList);
  // The current element has to come from the list now bound. The two checks together rule out a
  // body left over from the other model.
  EXPECT_NE(Model.BodyList.IndexOf(bodies->cData()), -1);
  EXPECT_EQ(other.BodyList.IndexOf(bodies->cData()), -1);
}

TEST_F(ObjectPage, ARefusedObjectIdentifierKeepsTheOldOneWithMessage214) {
  const std::string old = Model.GetMainObjectIdentifier();
  // A leading digit, the single letter t, a blank inside and an empty text are each refused. For
  // 1abc the message is text 214 with "1abc", quotes included, put in its place.
  for (const std::string bad : {"1abc", "t", "a b", ""}) {
    // Emptied on each round, so that a size of 1 means one message for this identifier and not a
    // sum over several.
    Messages.Requests.clear();
    Page->edObjectIdentifier->SetText(bad);
    Page->edObjectIdentifierExit(Page->edObjectIdentifier);
    ASSERT_EQ(Messages.Requests.size(), 1u) << bad;
    EXPECT_EQ(Messages.Requests[0].Text, Format(Text(214), {"\"" + bad + "\""}));
    EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
    EXPECT_EQ(Model.GetMainObjectIdentifier(), old);
  }
  Messages.Requests.clear();
  Page->edObjectIdentifier->SetText("Crane_2");
  Page->edObjectIdentifierExit(Page->edObjectIdentifier);
  EXPECT_TRUE(Messages.Requests.empty());
  // An underscore and a digit are accepted after the first letter, and success is silent.
  EXPECT_EQ(Model.GetMainObjectIdentifier(), "Crane_2");
  EXPECT_TRUE(Model.Modified());
}

TEST_F(ObjectPage, ASensorPickedInTheViewIsNamedByItsCountAndEveryExitEndsPicking) {
  Page->PageControl1->SetActivePage(Page->tsSensors);
  // The page's change handler is called by hand, standing in for the event of a user's click on
  // the tab.
  Page->PageControl1Change(Page->PageControl1);
  EXPECT_FALSE(Page->sgSensors->Visible());
  // The pick button of the sensors' tool bar: the view hands its pick here.
  Page->btnFromImage1Click(Page->tbtnFromImage1);
  // The mode is the index of the chosen tab plus one: 1 for sensors, 2 for local frames, and -1
  // when nothing is being picked.
  EXPECT_EQ(Page->MouseMode(), 1);
  // The editor remembers who asked for the pick. Only the address is compared, so the page's type
  // plays no part, and null means nobody is waiting.
  EXPECT_EQ(Editor->OnSelectPointInstaller(), static_cast<const void*>(Page));
  EXPECT_TRUE(Editor->PickInView(Tip));
  ASSERT_EQ(Model.Sensors.Count(), 1);
  // The number is the count after adding, so the first sensor gets 1. The base name comes from the
  // localised texts, which keeps the test independent of the language.
  EXPECT_EQ(Model.Sensors[0]->Name(), Text(40173) + "1");
  // The sensor takes over the body and the coordinates of the picked point instead of the point
  // itself.
  EXPECT_EQ(Model.Sensors[0]->Parent(), Arm);
  EXPECT_EQ(Model.Sensors[0]->GetPoint(3), "0.5");
  EXPECT_EQ(Page->MouseMode(), -1);
  EXPECT_EQ(Editor->OnSelectPointInstaller(), nullptr);
  EXPECT_TRUE(Model.Modified());
  ASSERT_TRUE(Page->sgSensors->Visible());
  // Cells takes the column first, then the row. Row 0 is the heading, so the first sensor is in
  // row 1, with its body and three coordinates joined in column 1.
  EXPECT_EQ(Page->sgSensors->Cells(0, 1), Text(40173) + "1");
  EXPECT_EQ(Page->sgSensors->Cells(1, 1), "Arm \\ 1 : 0 : 0.5");
  // The second sensor is number 2.
  Page->btnFromImage1Click(Page->tbtnFromImage1);
  Editor->PickInView(Tip);
  ASSERT_EQ(Model.Sensors.Count(), 2);
  EXPECT_EQ(Model.Sensors[1]->Name(), Text(40173) + "2");
  ui::testing::RenderToPng(*Editor, "object_page_sensors");

  // The pick button again, a tab change, a page change and the page's end
  // all stop picking.
  size_t mark = 0;
  // Starts a pick on whichever tab is chosen and notes the log's length only after the click, so
  // that calls made while starting are not taken for the stop.
  const auto picking = [&] {
    Page->btnFromImage1Click(Page->tbtnFromImage1);
    EXPECT_EQ(Page->MouseMode(), Page->tcSensors->TabIndex() + 1);
    mark = Editor->AllAnimationWindow->Calls.size();
  };
  // Checks all three traces of an ended pick: the page's mode, the editor's installer and the
  // order given to the animation window. The search begins at mark because earlier picks have left
  // the same "MouseOperation moNone" in the log.
  const auto stopped = [&](const char* How) {
    EXPECT_EQ(Page->MouseMode(), -1) << How;
    EXPECT_EQ(Editor->OnSelectPointInstaller(), nullptr) << How;
    const auto& calls = Editor->AllAnimationWindow->Calls;
    EXPECT_NE(std::find(calls.begin() + long(mark), calls.end(), "MouseOperation moNone"), calls.end()) << How;
  };
  picking();
  // While a pick is running the same button ends it instead of starting another.
  Page->btnFromImage1Click(Page->tbtnFromImage1);
  stopped("the button");
  picking();
  Page->tcSensors->SelectTabByUser(1);
  stopped("the tab");
  // Local frames are named text 1434 and their count.
  picking();
  // The tab chosen in the step before is still active, so index 1 gives mode 2 and the next pick
  // lands in LocalSC rather than in Sensors.
  EXPECT_EQ(Page->MouseMode(), 2);
  Editor->PickInView(Tip);
  ASSERT_EQ(Model.LocalSC.Count(), 1);
  EXPECT_EQ(Model.LocalSC[0]->Name(), Text(1434) + "1");
  stopped("the pick");
  picking();
  Page->PageControl1->SetActivePage(Page->tsMain);
  Page->PageControl1Change(Page->PageControl1);
  stopped("the page");
  Page->PageControl1->SetActivePage(Page->tsSensors);
  // The page went back to the sensors without its change handler; the frames tab is still the
  // chosen one, which picking checks through the mode.
  picking();
  Editor->SetWActiveTab(zkProtocol);
  // The page no longer exists in the editor's set, so stopped, which reads Page, cannot be used
  // here. What remains to check is that the editor does not keep the page as its installer.
  EXPECT_EQ(Editor->DataFormSet[0], nullptr);
  EXPECT_EQ(Editor->OnSelectPointInstaller(), nullptr) << "the page's end";
}

TEST_F(ObjectPage, APointChosenFromTheBodyPointsBecomesASensorAndAPickOfNoPointMakesNone) {
  Page->PageControl1->SetActivePage(Page->tsSensors);
  ui::TPopupMenu* shown = nullptr;
  // The hook receives the menu, so its items can be found and clicked in code.
  Page->OnPopupMenu = [&](ui::TPopupMenu* Menu) { shown = Menu; };
  Page->btnAddPointClick(Page->tbtnAddPoint);
  ASSERT_NE(shown, nullptr);
  // Opening the menu already starts a pick, so the chosen item can go the same way as a point
  // picked in the view.
  EXPECT_EQ(Page->MouseMode(), 1);
  // The model's name, then the body with its point.
  ui::TMenuItem* body = nullptr;
  // The body is found by its caption and not by a fixed index, since other entries such as the
  // model's name stand in the same menu.
  for (int i = 0; i < shown->Items()->Count(); ++i)
    if (shown->Items()->Items(i)->Caption() == "Arm") body = shown->Items()->Items(i);
  ASSERT_NE(body, nullptr);
  ui::TMenuItem* tip = nullptr;
  for (int i = 0; i < body->Count(); ++i)
    if (body->Items(i)->Caption().find("\"Tip\"") != std::string::npos) tip = body->Items(i);
  ASSERT_NE(tip, nullptr);
  // The click must both add the sensor and end the pick that the menu began.
  tip->Click();
  ASSERT_EQ(Model.Sensors.Count(), 1);
  EXPECT_EQ(Page->MouseMode(), -1);
  // A pick that is no point ends picking without a sensor.
  Page->btnFromImage1Click(Page->tbtnFromImage1);
  // A body is handed over instead of a point. The count stays at the 1 left from the menu, and the
  // pick does not linger.
  Editor->PickInView(Arm);
  EXPECT_EQ(Model.Sensors.Count(), 1);
  EXPECT_EQ(Page->MouseMode(), -1);
}

TEST_F(ObjectPage, DeletingTheOnlySensorAsksAndHidesTheGrid) {
  // The sensor is put straight into the model's list, past the page, so the page has to be
  // refreshed before its grid shows it.
  auto* s = new model::TSensor(&Model);
  s->SetName("Only");
  s->SetParent(Arm);
  Model.Sensors.Add(s);
  Page->RefreshData();
  ASSERT_TRUE(Page->sgSensors->Visible());
  // Row 1 is the first sensor, below the heading.
  Page->sgSensors->SetRow(1);
  // Cancel keeps it.
  Messages.Answers.assign(1, {platform::mrCancel, false});
  Page->btnDeletePointClick(nullptr);
  EXPECT_EQ(Model.Sensors.Count(), 1);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, Format(Text(1380), {"Only"}));
  Messages.Answers.assign(1, {platform::mrYes, false});
  Page->btnDeletePointClick(nullptr);
  EXPECT_EQ(Model.Sensors.Count(), 0);
  // With the list empty there is no row to act on, so the grid goes and the delete button with it.
  EXPECT_FALSE(Page->sgSensors->Visible());
  EXPECT_FALSE(Page->tbtnDeletePoint->Enabled());
  EXPECT_TRUE(Model.Modified());
}

TEST_F(ObjectPage, TheDefaultsMenuAndTheColourDialogSetTheViewAndTheControlsFollow) {
  // Values unlike the defaults, so that the menu's effect below can be told from the starting
  // state.
  Model.SetBackGroundColor(0x123456);
  Model.SetGridColor(0x00FF00);
  Model.SetAxesSaturation(30);
  Page->RefreshData();
  EXPECT_EQ(Page->shBackgroundColor->BrushColor(), 0x123456);
  EXPECT_EQ(Page->tbAxeSaturation->Position(), 30);
  ui::TPopupMenu* shown = nullptr;
  Page->OnPopupMenu = [&](ui::TPopupMenu* Menu) { shown = Menu; };
  Page->sbSetDefaultsClick(Page->sbSetDefaults);
  ASSERT_EQ(shown, Page->puSetDefaults);
  // One click on this item sets all three: both colours and the axes' saturation. Shapes, slider
  // and model are each checked, since a change could reach one side only.
  shown->Items()->Items(4)->Click();  // "Все"
  EXPECT_EQ(Page->shBackgroundColor->BrushColor(), 0xFFFFFF);
  EXPECT_EQ(Page->shGridColor->BrushColor(), 16448);
  EXPECT_EQ(Page->tbAxeSaturation->Position(), 100);
  EXPECT_EQ(Model.BackGroundColor(), 0xFFFFFFu);
  EXPECT_EQ(Model.GridColor(), 16448u);
  EXPECT_FLOAT_EQ(Model.AxesSaturation(), 100);
  // The colour dialog starts from the shape's colour; OK takes the choice.
  std::vector<ui::TColor> starts;
  // The handler is global and would outlast the test, so the previous one is kept and put back
  // right after the dialog. Returning true stands for OK, and the colour is passed by reference in
  // both directions.
  auto old = ui::SetColorDialogHandler([&](ui::TColor& C) {
    starts.push_back(C);
    C = 0x0000FF;
    return true;
  });
  Page->shGridColorMouseDown(Page->shGridColor);
  ui::SetColorDialogHandler(old);
  ASSERT_EQ(starts.size(), 1u);
  // This is the grid colour the defaults menu has just set, which shows that the dialog was
  // offered the current colour and not the one from the start.
  EXPECT_EQ(starts[0], 16448);
  EXPECT_EQ(Page->shGridColor->BrushColor(), 0x0000FF);
  EXPECT_EQ(Model.GridColor(), 0x0000FFu);
  // The threshold moves by more than 0.1 percent only.
  Model.SetModified(false);
  // 5 agrees with what the model already holds, so nothing is stored.
  Page->seSensitivityThreshold->SetValue(5);
  Page->seSensitivityThresholdChange(nullptr);
  EXPECT_FALSE(Model.Modified());
  Page->seSensitivityThreshold->SetValue(12);
  Page->seSensitivityThresholdChange(nullptr);
  // The edit works in percent and the model in fractions: 12 is stored as 0.12.
  EXPECT_DOUBLE_EQ(Model.SensitivityThreshold, 0.12);
  EXPECT_TRUE(Model.Modified());
}

TEST_F(ObjectPage, TheSynthesisChoiceThatAgreesChangesNothing) {
  ASSERT_FALSE(Model.EquationSymbolic);
  // Item 1 stands for EquationSymbolic being false and item 0 for true.
  EXPECT_EQ(Page->rgEquationsType->ItemIndex(), 1);
  EXPECT_FALSE(Page->rgEquationsType->Visible());
  EXPECT_FALSE(Page->gbRWTrackTemplate->Visible());
  int told = 0;
  // The callback is static, shared by all pages, and captures a local counter by reference; it
  // must be put back before this test ends.
  auto old = std::exchange(TMBSObjParamForm::EquationsTypeChanged, [&] { ++told; });
  // The choice shown equals the model's, so this click neither marks the model nor calls the
  // callback. That is why the count is 1, and not 2, after the real change.
  Page->rgEquationsTypeClick(Page->rgEquationsType);
  EXPECT_FALSE(Model.Modified());
  Page->rgEquationsType->SetItemIndex(0);
  Page->rgEquationsTypeClick(Page->rgEquationsType);
  EXPECT_TRUE(Model.EquationSymbolic);
  EXPECT_TRUE(Model.Modified());
  EXPECT_EQ(told, 1);
  TMBSObjParamForm::EquationsTypeChanged = old;
  // Added masses rule the synthesis out: the page forces the nonlinear
  // equations each time it is filled.
  ASSERT_NE(Arm->BodyData(), nullptr);
  Arm->BodyData()->SetAddedMass(1, 1, "5");
  // Set behind the page's back, to show that filling the page corrects it even when nobody touches
  // a control.
  Model.EquationType = model::etLinear;
  Page->RefreshData();
  EXPECT_FALSE(Page->rgEquationsType->Enabled());
  EXPECT_EQ(Model.EquationType, model::etNonlinear);
}

// A rail vehicle's page lists the program's track templates and shows the
// one its wheelsets run on; choosing one puts every wheelset on it, and a
// track that cannot be loaded leaves the wheelsets, and the list, on theirs.
TEST_F(ObjectPage, TheTrackListPutsEveryWheelsetOnTheChosenTrack) {
  // The three hooks are global and are replaced by InstallModelGraphicObjects, so they are saved
  // before that call and put back at the end.
  const auto oldAt = graphics::OwnerGraphicObjectAt;
  const auto oldClass = model::GraphicObjectRecordClass;
  const auto oldInertia = model::OwnerPictureInertia;
  graphics::InstallModelGraphicObjects();
  const std::string oldLibrary = base::LibraryDirectory;
  base::LibraryDirectory = std::string(ZQ_SOURCE_DIR) + "/data";
  std::vector<std::string> shown;
  // Messages are collected here and answered with OK for the length of this test. The list doubles
  // as an explanation when a track fails to load, being printed with the failed check.
  auto oldHandler = platform::SetMessageHandler([&shown](const platform::TMessageRequest& R) {
    shown.push_back(R.Text);
    platform::TMessageAnswer a;
    a.ModalResult = platform::mrOk;
    return a;
  });
  std::vector<model::TRailWheel*> wheels;
  for (const char* name : {"Front", "Rear"}) {
    auto* s = new model::TSubsystem(&Model);
    s->SetName(name);
    Model.SubsList.Add(s);
    // Choosing the type is what makes the wheelset object exist, so SubSystem() is read only
    // afterwards.
    s->SetSubsType(model::ssRailWheel);
    s->SetSubsIdentifier(name);
    auto* w = dynamic_cast<model::TRailWheel*>(s->SubSystem());
    ASSERT_NE(w, nullptr);
    w->SetRWheelType(model::rwtStandard);
    // The setter can fail to take the type, so the result is read back before anything is built on
    // it.
    ASSERT_EQ(w->RWheelType(), model::rwtStandard) << ::testing::PrintToString(shown);
    wheels.push_back(w);
  }
  // Both wheelsets start on one track, which gives the list a single entry to show for them:
  // number 1.
  wheels[0]->SetTrackTemplate(1);
  wheels[1]->SetTrackTemplate(1);
  // The list of subsystems was changed directly, so the model is told before the page is filled
  // from it.
  Model.OnBodyListChanged();
  Model.SetModified(false);
  Page->RefreshData();

  ASSERT_TRUE(Page->gbRWTrackTemplate->Visible());
  // At least four, not exactly four, since the library may offer more. Positions in the list equal
  // the template numbers, so the first four names are fixed.
  ASSERT_GE(Page->cbTrackNames->Items().Count(), 4);
  const char* names[4] = {"Massless", "Simple rigid rails", "Rails with sleeper", "Switch panel"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Page->cbTrackNames->Items()[i], names[i]);
  EXPECT_EQ(Page->cbTrackNames->ItemIndex(), 1);

  // "Rails with sleeper": both wheelsets take it, with its sleeper.
  Page->cbTrackNames->SetItemIndex(2);
  Page->cbTrackNamesClick(Page->cbTrackNames);
  for (model::TRailWheel* w : wheels) {
    EXPECT_EQ(w->TrackTemplate(), 2);
    // The sleeper body proves that the track's elements were loaded, not merely its number stored.
    EXPECT_NE(w->GetBodyByName("Sleeper"), nullptr);
  }
  EXPECT_TRUE(Model.Modified());
  EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);

  // "Massless": the track elements go.
  Page->cbTrackNames->SetItemIndex(0);
  Page->cbTrackNamesClick(Page->cbTrackNames);
  for (model::TRailWheel* w : wheels) {
    EXPECT_EQ(w->TrackTemplate(), 0);
    EXPECT_EQ(w->GetBodyByName("Sleeper"), nullptr);
    EXPECT_EQ(w->GetBodyByName("LeftRail"), nullptr);
  }

  // A track named in a file but not in the library: listed once the page is
  // filled again, and refused on choosing (389 for each wheelset), the list
  // showing the wheelsets' track again.
  const size_t listed = model::TrackTemplateNameList().size();
  // Asking for an unknown name adds it to the program's list and returns its index. The page's
  // list does not know it until the refresh, and then ends with it, hence floating + 1 entries.
  const int32_t floating = model::TRailWheel::TrackTypeFromName("Floating rails");
  Page->RefreshData();
  ASSERT_EQ(Page->cbTrackNames->Items().Count(), floating + 1);
  EXPECT_EQ(Page->cbTrackNames->Items()[floating], "Floating rails");
  Page->cbTrackNames->SetItemIndex(floating);
  Page->cbTrackNamesClick(Page->cbTrackNames);
  // A failed load must leave each wheelset on the massless track it had, and the list must not go
  // on showing a choice that was not carried out.
  for (model::TRailWheel* w : wheels) EXPECT_EQ(w->TrackTemplate(), 0);
  EXPECT_EQ(Page->cbTrackNames->ItemIndex(), 0);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("Floating rails.mtt"), std::string::npos) << shown[0];

  // The subsystems go first, while the hooks they were built with are still in place.
  Model.SubsList.Clear();
  // The name and file lists are program-wide and run side by side, so both are cut back to the
  // length noted before the unknown track was added.
  model::TrackTemplateNameList().resize(listed);
  model::TrackTemplateFileList().resize(listed);
  platform::SetMessageHandler(oldHandler);
  base::LibraryDirectory = oldLibrary;
  graphics::OwnerGraphicObjectAt = oldAt;
  model::GraphicObjectRecordClass = oldClass;
  model::OwnerPictureInertia = oldInertia;
}

TEST_F(ObjectPage, TheAttributeTableEditsCommentsAndAttributesOfEachKind) {
  Arm->Comments = "boom";
  Page->tcAttribute->SetTabIndex(0);
  Page->tcAttributeChange(Page->tcAttribute);
  ASSERT_TRUE(Page->sgAttribute->Visible());
  EXPECT_EQ(Page->sgAttribute->Cells(0, 0), Text(262));
  EXPECT_EQ(Page->sgAttribute->Cells(0, 1), "Arm");
  EXPECT_EQ(Page->sgAttribute->Cells(1, 1), "boom");
  // Column and row are given in that order: column 0 holds the name, 1 the comment, 2 the
  // attribute, and row 1 is the first body.
  Page->sgAttributeSetEditText(Page->sgAttribute, 2, 1, "crane part");
  EXPECT_EQ(Arm->TAttribute, "crane part");
  EXPECT_TRUE(Model.Modified());
  Model.SetModified(false);
  Page->sgAttributeSetEditText(Page->sgAttribute, 1, 1, "boom");
  EXPECT_FALSE(Model.Modified()) << "the same comment again";
  // A kind without elements leaves the table as it was, hidden.
  Page->tcAttribute->SetTabIndex(1);
  Page->tcAttributeChange(Page->tcAttribute);
  EXPECT_FALSE(Page->sgAttribute->Visible());
  EXPECT_FALSE(Page->tsAttribute->TabVisible());
}

TEST_F(ObjectPage, PicturesOfThePages) {
  // A variable is needed because the table on the variables page stays hidden while the list is
  // empty.
  auto* v = new model::TZQVariable(&Model);
  v->SetName("Speed");
  v->SetExpression("2*t");
  Model.VarList.Add(v);
  Page->RefreshData();
  ui::TPageControl* pc = Page->PageControl1;
  pc->SetActivePage(Page->tsMain);
  ui::testing::RenderToPng(*Editor, "object_page_main");
  pc->SetActivePage(Page->TabSheet1);
  Page->PageControl2->SetActivePage(Page->TabSheet2);
  ui::testing::RenderToPng(*Editor, "object_page_settings_inspector");
  Page->PageControl2->SetActivePage(Page->TabSheet3);
  ui::testing::RenderToPng(*Editor, "object_page_settings_view");
  pc->SetActivePage(Page->tsVariables);
  ASSERT_TRUE(Page->VarForm->sgVariables->Visible());
  ui::testing::RenderToPng(*Editor, "object_page_variables");
}

// ---------------------------------------------------------------- the model's path

// Widths of 7 pixels per character (UTF-8 characters, "…" one of them).
int SevenPerChar(const std::string& Text) {
  int n = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. The three bytes of
  // "…" thus count as one character, 7 pixels wide.
  for (unsigned char c : Text) n += (c & 0xC0) != 0x80;
  return 7 * n;
}

TEST(ModelPathText, FoldersInTheMiddleGiveWayFirstThenTheTextIsCutInside) {
  // 64 characters long. With "…" in place of data it takes 61, without samples too 53, with one of
  // the twin names 30, and 24 without the first folder; the widths below sit on both sides of
  // these limits.
  const std::string path = "/work/data/samples/AncfTrianglePlateModel/AncfTrianglePlateModel";
  struct {
    std::string Path;
    int Chars;  // the width in characters
    std::string Shown;
  } const cases[] = {
      {path, 64, path},
      {path, 200, path},
      // As many of the last folders as fit after the first one.
      {path, 63, "/work/…/samples/AncfTrianglePlateModel/AncfTrianglePlateModel"},
      {path, 61, "/work/…/samples/AncfTrianglePlateModel/AncfTrianglePlateModel"},
      {path, 60, "/work/…/AncfTrianglePlateModel/AncfTrianglePlateModel"},
      {path, 53, "/work/…/AncfTrianglePlateModel/AncfTrianglePlateModel"},
      {path, 52, "/work/…/AncfTrianglePlateModel"},
      {path, 30, "/work/…/AncfTrianglePlateModel"},
      // Then the model's name alone, after "…".
      {path, 29, "…/AncfTrianglePlateModel"},
      {path, 24, "…/AncfTrianglePlateModel"},
      // Narrower than the name: its start and end around "…".
      {path, 9, "/wor…odel"},
      {path, 1, "…"},
      {path, 0, "…"},
      {"C:\\Models\\Pendulum\\Pendulum", 18, "C:\\…\\Pendulum"},
      {"Модели/Маятник/Маятник", 20, "Модели/…/Маятник"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    // The function works in pixels and measures through the function passed in, so the result here
    // does not depend on a font.
    const std::string shown = ElidePathMiddle(c.Path, 7 * c.Chars, SevenPerChar);
    EXPECT_EQ(shown, c.Shown) << c.Path << " in " << c.Chars << " characters";
    // The bound is never below one character, because "…" is kept even for a width of 0. An empty
    // path stays empty and is left out.
    if (!c.Path.empty()) EXPECT_LE(SevenPerChar(shown), std::max(7 * c.Chars, 7));
  }
}

TEST_F(ObjectPage, ALongModelPathKeepsItsNameWithinThePageAndTheHintHoldsItWhole) {
  const std::string folder = "/work/shared/samples/КОМПАС/Пластины/AncfTrianglePlateModel";
  Model.SetPath(folder);
  Model.SetName("AncfTrianglePlateModel");
  // The shortening depends on real widths, so the form has to be shown and its layout settled
  // before the label is read.
  Editor->Show();
  ui::testing::Settle();
  Page->ReplaceCurrentData(nullptr);
  Page->PageControl1->SetActivePage(Page->tsMain);
  ui::testing::Settle();
  ui::TLabel* label = Page->lbObjectPath;
  const std::string whole = folder + "/AncfTrianglePlateModel";
  EXPECT_EQ(label->Hint(), whole);
  // The label ends inside the page, with the model's folder and name whole.
  EXPECT_LE(label->Left() + label->Width(), Page->tsMain->ClientWidth());
  EXPECT_NE(label->Caption(), whole);
  EXPECT_TRUE(label->Caption().ends_with("/AncfTrianglePlateModel")) << label->Caption();
  EXPECT_TRUE(label->Caption().starts_with("/work/")) << label->Caption();
  // A wide dock shows it whole.
  Editor->SetBounds(0, 0, 1800, 640);
  Editor->DockPanelR->SetWidth(1200);
  // No refresh is called between the resize and the check: the label has to work out its text anew
  // from the change of width alone.
  ui::testing::Settle();
  EXPECT_EQ(label->Caption(), whole);
  Editor->Hide();
}

// ---------------------------------------------------------------- variables

class VariablesTable : public ObjectPage {
 protected:
  void SetUp() override {
    ObjectPage::SetUp();
    // Speed stands in row 1 and Dist in row 2. Dist uses Speed, which is what the tests of
    // renaming, of dependent kinds and of refused deletion rest on.
    Speed = AddVariable("Speed", "2");
    Dist = AddVariable("Dist", "Speed*3");
    // A name taken by something other than a variable, for the clash that has a message of its
    // own.
    Model.IdentifierList->AddIdentifier("g", 9.81, true, model::posLast, "");
    Page->RefreshData();
    Vars = Page->VarForm;
    Model.SetModified(false);
  }
  model::TZQVariable* AddVariable(const std::string& Name, const std::string& Expr) {
    auto* v = new model::TZQVariable(&Model);
    v->SetName(Name);
    v->SetExpression(Expr);
    Model.VarList.Add(v);
    return v;
  }
  // A name typed into row Row and applied.
  void Rename(int Row, const std::string& Name) {
    // Column 1 holds the name, 2 the expression and 0 the kind. Writing the cell changes only the
    // grid; the apply call carries it into the model or puts the old text back.
    Vars->sgVariables->SetCells(1, Row, Name);
    Vars->ApplyConstStringGridData();
  }
  model::TZQVariable* Speed = nullptr;
  model::TZQVariable* Dist = nullptr;
  TVarForm* Vars = nullptr;
};

TEST_F(VariablesTable, ARefusedNameGoesBackWithItsMessage) {
  struct Case {
    std::string name;
    // Each reason has its own text: 1510 for another variable's name, 331 for a taken identifier,
    // 2272 for a malformed name.
    int text;
  } cases[] = {{"Dist", 1510}, {"g", 331}, {"1speed", 2272}, {"sp-eed", 2272}};
  for (const Case& c : cases) {
    Messages.Requests.clear();
    Rename(1, c.name);
    ASSERT_EQ(Messages.Requests.size(), 1u) << c.name;
    EXPECT_EQ(Messages.Requests[0].Text, Format(Text(c.text), {c.name}));
    EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
    // The cell is checked as well as the variable, since a refused name left standing in the grid
    // would be applied again with the next edit.
    EXPECT_EQ(Vars->sgVariables->Cells(1, 1), "Speed");
    EXPECT_EQ(Speed->Name(), "Speed");
  }
  EXPECT_FALSE(Model.Modified());
  // Case and blanks alone are no rename.
  Messages.Requests.clear();
  // Differs from Speed by a leading blank and a small letter. It counts as the same name, so there
  // is neither a message nor a change, and the original spelling stays.
  Rename(1, " speed");
  EXPECT_TRUE(Messages.Requests.empty());
  EXPECT_EQ(Speed->Name(), "Speed");
  EXPECT_FALSE(Model.Modified());
}

TEST_F(VariablesTable, ARenameReachesEveryUseAndAnExpressionRefreshesTheLaterKinds) {
  Rename(1, "Velocity");
  EXPECT_EQ(Speed->Name(), "Velocity");
  // The expression text itself is rewritten; otherwise Dist would refer to a name that no longer
  // exists.
  EXPECT_EQ(Dist->GetExpression(), "Velocity*3");
  EXPECT_EQ(Vars->sgVariables->Cells(1, 1), "Velocity");
  EXPECT_TRUE(Model.Modified());
  // The kind of Dist while Speed is still a constant.
  const std::string before = Vars->sgVariables->Cells(0, 2);
  Vars->sgVariables->SetCells(2, 1, "2*t");
  Vars->ApplyConstStringGridData();
  EXPECT_EQ(Speed->GetExpression(), "2*t");
  EXPECT_EQ(Vars->sgVariables->Cells(0, 1), Speed->GetNickName());
  EXPECT_EQ(Vars->sgVariables->Cells(0, 2), Dist->GetNickName());
  // Only Speed was edited, yet the row of Dist must be renewed, because an expression's kind
  // depends on the variables in it.
  EXPECT_NE(Vars->sgVariables->Cells(0, 2), before) << "the dependent's kind follows";
}

TEST_F(VariablesTable, AUsedVariableIsNotDeletedAndTheLastOneHidesTheTable) {
  Vars->sgVariables->SetRow(1);
  // Refused because Dist uses Speed. Once Dist is deleted below, the same call on the same
  // variable succeeds.
  Vars->btnDeleteVariableClick(nullptr);
  EXPECT_EQ(Model.VarList.Count(), 2);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  // A search from the end limited to position 0 matches only at the start. Just the first 20 bytes
  // are compared, leaving out the later part of the message.
  EXPECT_EQ(Messages.Requests[0].Text.rfind(Format(Text(1511), {"Speed", "1", ""}).substr(0, 20), 0), 0u);
  Vars->sgVariables->SetRow(2);
  Vars->btnDeleteVariableClick(nullptr);
  ASSERT_EQ(Model.VarList.Count(), 1);
  Vars->sgVariables->SetRow(1);
  Vars->btnDeleteVariableClick(nullptr);
  EXPECT_EQ(Model.VarList.Count(), 0);
  EXPECT_FALSE(Vars->sgVariables->Visible());
  EXPECT_FALSE(Vars->tbtnDelete->Enabled());
  EXPECT_FALSE(Vars->tbtnInsert->Enabled());
  EXPECT_TRUE(Model.Modified());
}

TEST_F(VariablesTable, InsertGoesBeforeTheCurrentRowAndAddAppends) {
  Vars->sgVariables->SetRow(2);
  ASSERT_EQ(Vars->sgVariables->Row(), 2);
  // The new variable takes index 1, the place of Dist, which moves on to index 2. The grid then
  // has four rows: the heading and three variables.
  Vars->btnInsertClick(nullptr);
  ASSERT_EQ(Model.VarList.Count(), 3);
  EXPECT_EQ(Model.VarList[0], Speed);
  EXPECT_EQ(Model.VarList[2], Dist);
  EXPECT_EQ(Vars->sgVariables->RowCount(), 4);
  Vars->btnAddVariableClick(nullptr);
  ASSERT_EQ(Model.VarList.Count(), 4);
  EXPECT_EQ(Model.VarList[2], Dist);
  // The popup offers delete and the use list on variable rows only.
  Vars->SetPopupCell(1, 0);
  Vars->puToolsPopup(nullptr);
  EXPECT_FALSE(Vars->miDeleteVar->Enabled());
  Vars->SetPopupCell(1, 2);
  Vars->puToolsPopup(nullptr);
  EXPECT_TRUE(Vars->miElemList->Enabled());
  Page->PageControl1->SetActivePage(Page->tsVariables);
  ui::testing::RenderToPng(*Editor, "object_page_variables_table");
}

}  // namespace
