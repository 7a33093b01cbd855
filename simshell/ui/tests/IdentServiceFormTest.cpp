// The identifier service window and the identifier-controls page of the
// inspector over the crank-slider model with two identifiers of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/LocalisedStrings.h"
#include "curves/CurveKinds.h"
#include "expr/IdentMacros.h"
#include "model/elements/Identifiers.h"
#include "model/ui/NewSymbols.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"
#include "base/ui/DragUtil.h"
#include "platform/ui/testing/DragAndDrop.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/IdentifierControl.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "simshell/ui/IdentControlForm.h"
#include "simshell/ui/IdentControlPage.h"
#include "simshell/ui/IdentServiceForm.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"
#include "simshell/ui/tests/SpringModelFixture.h"

using namespace zq;
using namespace zq::simshell;
namespace t = zq::ui::testing;
namespace fs = std::filesystem;

namespace {

// Builds on the model that ShellModel sets up and gives it two numeric identifiers, len = 0.5 and
// mass = 2. The tests below compare against exactly these starting values, so changing one here
// changes what they expect.
class IdentServiceTest : public zq::simshell::testing::ShellModel {
 protected:
  void SetUp() override {
    zq::simshell::testing::ShellModel::SetUp();
    Model->IdentifierList->AddIdentifier("len", 0.5, true, model::posLast, "length");
    Model->IdentifierList->AddIdentifier("mass", 2, true, model::posLast, "mass");
    // The last parameter file is a global and outlives a test. It has to be empty before a form is
    // built, because the first test expects the labels for the last file to be hidden.
    sim::LastParFile.clear();
    results::InitVariableInfoUnit();
    // Both hooks are static members. Here they store the menu in Popped instead of opening it, so
    // a test can look at the menu and click its items itself. They capture this, so each SetUp
    // binds them again to the current fixture object.
    TIdentServiceForm::PopupAtMouse = [this](ui::TPopupMenu* M) { Popped = M; };
    TIdentControlPage::PopupAtMouse = [this](ui::TPopupMenu* M) { Popped = M; };
  }
  void TearDown() override {
    // The control list hangs on the global MainObject, and its controls refer to identifiers of
    // this test's model. It is therefore emptied before the base class does its own teardown, and
    // the next test starts with no controls.
    sim::MainObject->IdentControlList.Clear();
    zq::simshell::testing::ShellModel::TearDown();
  }
  // The name must exist in the list, since the result of FindByName is used without a check.
  double Value(const char* Name) { return Model->IdentifierList->FindByName(Name)->Value(); }
  // The path is the same on every call, so a second call overwrites the first file and a path kept
  // by the test then leads to the new text. The temporary stream closes at the end of its
  // statement, so the text is on disk before the path is returned.
  std::string WritePar(const std::string& Text) {
    const std::string file = (Dir / "values.par").string();
    std::ofstream(file) << Text;
    return file;
  }
  // Binary mode keeps line ends untranslated, so two files can be compared byte for byte.
  static std::string Bytes(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Answers are queued here before the click that needs them, because a click handler runs its
  // dialogs to the end before it returns.
  ui::TScriptedResponder responder;
  ui::TPopupMenu* Popped = nullptr;
};

}  // namespace

TEST_F(IdentServiceTest, AModelWithoutSubModelsShowsItsIdentifiersWithoutTheObjectChoice) {
  ui::TForm host(nullptr);
  auto* form = new TIdentServiceForm(&host);
  // The form's content sits on PanelBack. Moving the panel to the host lets the host show and
  // render it without showing the form itself.
  form->PanelBack->SetParent(&host);
  // Constructing the form is enough to set the global IdentServiceForm.
  EXPECT_EQ(IdentServiceForm, form);
  EXPECT_FALSE(form->ceSubsystem->Visible());
  EXPECT_EQ(form->lbLastParInfo->Top(), 9);
  EXPECT_FALSE(form->lbLastParInfo->Visible());
  EXPECT_FALSE(form->lbLastPar->Visible());
  EXPECT_EQ(form->IdentifierForm->Mode(), model::imIntegrator);
  EXPECT_EQ(form->IdentifierForm->IdentifierList(), Model->IdentifierList.get());
  // Subsystems are counted from 1, and 1 is the model itself. The sub-model test below gets its
  // sub-model at index 2.
  EXPECT_EQ(form->IdentSubsIndex, 1);
  // No macros: the button is off and its menu empty.
  EXPECT_FALSE(form->btnParMacros->Enabled());
  // The handler is called directly, so it runs although the button is disabled, and it still has
  // to cope with an empty menu.
  form->btnParMacrosClick();
  EXPECT_EQ(Popped, form->puParMacros);
  EXPECT_EQ(form->puParMacros->Items()->Count(), 0);
  host.SetClientSize(520, 300);
  host.Show();
  t::RenderToPng(host, "IdentServiceForm");
}

TEST_F(IdentServiceTest, AParameterFileIsReadThroughTheCompareWindow) {
  ui::TForm host(nullptr);
  auto* form = new TIdentServiceForm(&host);
  // The three entries cover the three outcomes: len differs from the model (0.8 against 0.5), mass
  // is equal (2), and ghost is unknown to the model.
  const std::string file = WritePar("par\nlen= 0.8 \"length\"\nmass= 2 \"mass\"\nghost= 4\n");
  // With the model chosen "Загрузить из файла" reads at once. Every entry
  // unticked: nothing changes, but the file is the last one read.
  std::vector<std::string> offered, missing;
  responder.AnswerFile(file);
  responder.OnModalForm([&](ui::TCustomForm& F) {
    // The cast is to a reference, so it throws if a window of another type appears, and the test
    // fails instead of reading the wrong form.
    auto& w = dynamic_cast<model::TIdentNotFoundForm&>(F);
    for (int i = 0; i < w.chkbNewValues->Items().Count(); ++i) offered.push_back(w.chkbNewValues->Items()[i]);
    for (int i = 0; i < w.Memo2->Lines().Count(); ++i) missing.push_back(w.Memo2->Lines()[i]);
    // Entries arrive ticked, so accepting the window unchanged takes every offered value. The
    // second reading below relies on this.
    EXPECT_TRUE(w.chkbNewValues->Checked(0));
    w.chkbNewValues->SetChecked(0, false);
    t::RenderToPng(F, "IdentServiceCompareWindow");
    F.SetModalResult(ui::mrOk);
  });
  form->btnParReadClick();
  ASSERT_EQ(offered.size(), 1u);  // only the value that differs
  // The text before the equals sign is compared, which leaves the formatting of the values out of
  // the test.
  EXPECT_EQ(offered[0].substr(0, offered[0].find('=')), "len ");
  EXPECT_EQ(missing, std::vector<std::string>{"ghost"});
  EXPECT_DOUBLE_EQ(Value("len"), 0.5);
  // Accepting the window is what records the file, even when no value was taken from it.
  EXPECT_EQ(sim::LastParFile, file);
  EXPECT_TRUE(form->lbLastPar->Visible());
  EXPECT_EQ(form->lbLastPar->Caption(), file);

  // Ticked: the value is taken.
  responder.AnswerFile(file);
  responder.OnModalForm([](ui::TCustomForm& F) { F.SetModalResult(ui::mrOk); });
  form->btnParReadClick();
  EXPECT_DOUBLE_EQ(Value("len"), 0.8);

  // The compare window cancelled, and the file dialog cancelled: no change.
  WritePar("par\nlen= 0.3\n");
  // The file now holds 0.3 under the same path, and the last file is set to a name that no dialog
  // returns. A cancelled reading that still applied something would show as 0.3 in len or as a
  // changed last file.
  sim::LastParFile = "other.par";
  responder.AnswerFile(file);
  responder.OnModalForm([](ui::TCustomForm& F) { F.SetModalResult(ui::mrCancel); });
  form->btnParReadClick();
  responder.CancelFile();
  form->btnParReadClick();
  EXPECT_DOUBLE_EQ(Value("len"), 0.8);
  EXPECT_EQ(sim::LastParFile, "other.par");
}

// The crank-slider holding the pendulum as an external sub-model with an
// identifier "len" of its own: with the sub-model chosen, "Загрузить из
// файла" offers reading into the sub-model or into the whole model.
TEST_F(IdentServiceTest, AParameterFileIsReadIntoTheChosenSubModel) {
  // The fixture's model is released before another is opened. Model must not be used from here
  // until it is pointed at the new model below.
  sim::BatchRunHooks.FreeModel();
  // The folder lies beside Dir and not inside it, so the test removes it itself at the end.
  const fs::path holder = Dir.parent_path() / "Holder";
  fs::create_directories(holder / "Copy");
  std::string inner = zq::simshell::testing::SampleText("PendulumModel");
  // 25 is the length of the text being replaced: 16 for objectidentifier, 1 for the equals sign
  // and 8 for ZQObject. If the sample no longer contains that text, find returns npos and replace
  // throws.
  inner.replace(inner.find("objectidentifier=ZQObject"), 25, "objectidentifier=copy");
  // The new section goes in front of the gravity section and gives the sub-model its own len of
  // 0.5, which the crank-slider does not have.
  inner.insert(inner.find("with egravity;"), "with const;\n  cnst=(len# 0.5);\n");
  std::ofstream(holder / "Copy" / "input.dat") << inner;
  std::ofstream(holder / "input.dat")
      << zq::simshell::testing::WithExternalCopy(zq::simshell::testing::CrankSliderWithPictures());
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(holder.string(), error)) << error;
  // The count includes the model itself: the crank-slider is 1 and the pendulum copy is 2.
  ASSERT_EQ(sim::SimSubsystemCount(), 2);
  // The fixture's pointer is moved to the newly opened model, so that code working through Model
  // does not reach the released one.
  Model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  model::TZQCustomObject* sub = sim::GetSimSubsystem(2)->Owner;
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(sub->IdentifierList->FindByName("len"), nullptr);
  const std::string subPath = sub->GetFullPath();

  ui::TForm host(nullptr);
  auto* form = new TIdentServiceForm(&host);
  EXPECT_TRUE(form->ceSubsystem->Visible());
  // Choosing a sub-model has to move three things together: the subsystem index, the identifier
  // list shown, and the path the identifier form works with.
  form->SetIdentSelectedSub(sub);
  EXPECT_EQ(form->IdentSubsIndex, 2);
  EXPECT_EQ(form->IdentifierForm->IdentifierList(), sub->IdentifierList.get());
  EXPECT_EQ(form->IdentifierForm->ExtSubsystemPath, subPath);
  form->PanelBack->SetParent(&host);
  host.SetClientSize(520, 300);
  host.Show();
  t::RenderToPng(host, "IdentServiceFormSubModel");

  const std::string file = (holder / "copy.par").string();
  std::ofstream(file) << "par\nlen= 0.9\n";
  // A recognisable name that neither reading uses, so the checks below can tell whether the last
  // file was touched.
  sim::LastParFile = "before.par";
  // Cleared so that the assertion after the click proves that this click opened the menu.
  Popped = nullptr;
  // With a sub-model chosen the click stops at the menu. No dialog is answered yet, because the
  // reading starts from the menu item.
  form->btnParReadClick();
  ASSERT_EQ(Popped, form->puReadIdent);
  EXPECT_EQ(form->miFromSubs->Caption(), Format(base::LocalisedStrings(806), {subPath}));
  // The file chosen and the compare window accepted; what it offered.
  std::vector<std::string> offered;
  // Queues one file answer and one accepted compare window, so it has to be called again before
  // each reading. It also empties the offered entries, so that they belong to the latest reading
  // alone.
  const auto answerWithFile = [&] {
    offered.clear();
    responder.AnswerFile(file);
    responder.OnModalForm([&](ui::TCustomForm& F) {
      auto& w = dynamic_cast<model::TIdentNotFoundForm&>(F);
      for (int i = 0; i < w.chkbNewValues->Items().Count(); ++i) offered.push_back(w.chkbNewValues->Items()[i]);
      F.SetModalResult(ui::mrOk);
    });
  };
  answerWithFile();
  form->miFromSubs->Click();
  // The dialog starts in the sub-model's folder.
  ASSERT_EQ(responder.FileRequests.size(), 1u);
  // The trailing delimiter is removed and both paths are normalised, because std::filesystem
  // treats a path with a final separator as different from the same path without it.
  EXPECT_EQ(fs::path(responder.FileRequests[0].InitialDir).lexically_normal(),
            fs::path(ExcludeTrailingPathDelimiter(subPath)).lexically_normal());
  // The file gives 0.9 and the sub-model holds 0.5, so there is exactly one difference to offer.
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].substr(0, 4), "len ");
  EXPECT_DOUBLE_EQ(sub->IdentifierList->FindByName("len")->Value(), 0.9);
  // Reading into a sub-model is not the model's last parameter file.
  EXPECT_EQ(sim::LastParFile, "before.par");

  // "Для всего объекта" reads into the whole model: the crank-slider has no
  // "len", so nothing is offered and the sub-model keeps its value.
  answerWithFile();
  form->N6->Click();
  EXPECT_TRUE(offered.empty());
  EXPECT_DOUBLE_EQ(sub->IdentifierList->FindByName("len")->Value(), 0.9);
  // Reading into the whole model records the file although no value changed, unlike the reading
  // into the sub-model above.
  EXPECT_EQ(sim::LastParFile, file);
  EXPECT_EQ(responder.UnansweredForms, 0);
  fs::remove_all(holder);
}

TEST_F(IdentServiceTest, SavingAsParametersOrAsText) {
  ui::TForm host(nullptr);
  auto* form = new TIdentServiceForm(&host);
  // Changed after the form was built, so the form has to save from the live model.
  Model->IdentifierList->FindByName("len")->SetValue(0.7);
  const fs::path par = Dir / "saved.par", txt = Dir / "saved.txt";
  // The second argument goes with the kind of file: 1 for the parameter file here, 2 for the text
  // file below.
  responder.AnswerFile(par.string(), 1);
  form->btnParSaveClick();
  ASSERT_EQ(responder.FileRequests.size(), 1u);
  EXPECT_EQ(fs::path(responder.FileRequests[0].InitialDir), Dir);
  EXPECT_NE(Bytes(par).find("len"), std::string::npos);
  responder.AnswerFile(txt.string(), 2);
  form->btnParSaveClick();
  EXPECT_TRUE(fs::exists(txt));
  // The contents must differ, so the text file cannot be the parameter format under another name.
  EXPECT_NE(Bytes(txt), Bytes(par));
}

TEST_F(IdentServiceTest, ControlledAndNonNumericIdentifiersCannotBeEdited) {
  ui::TForm host(nullptr);
  auto* form = new TIdentServiceForm(&host);
  model::TIdentifier* len = Model->IdentifierList->FindByName("len");
  model::TIdentifier* mass = Model->IdentifierList->FindByName("mass");
  auto* control = new sim::TIdentifierControl();
  control->SetIdentifier(len);
  // The control is registered with the main object, where the form finds it. The test keeps the
  // pointer to switch Enabled between the cases.
  sim::MainObject->IdentControlList.Add(control);
  struct Case {
    bool Enabled;
    model::TIdentifier* Ident;
    bool Editable;
  };
  // An identifier is locked just when an enabled control drives it. So len is locked with the
  // control on and free with it off, mass has no control and stays free, and a null identifier
  // counts as editable.
  for (const Case& c : {Case{true, len, false}, Case{false, len, true}, Case{true, mass, true}, Case{true, nullptr, true}}) {
    control->Enabled = c.Enabled;
    EXPECT_EQ(form->GetEnabledIdent(c.Ident), c.Editable);
    // The text goes with the flag: empty for an editable identifier, message 2136 for a locked
    // one.
    EXPECT_EQ(form->GetSpecialNumeric(c.Ident), c.Editable ? "" : base::LocalisedStrings(2136));
  }
}

TEST_F(IdentServiceTest, TheMacroMenuTagsValueSetsByMacro) {
  sim::TSimSubsystem* s = sim::GetSimSubsystem(1);
  ASSERT_NE(s, nullptr);
  // The macros are added before the form is built, because the button is expected to be enabled
  // straight after construction.
  for (const char* name : {"first", "second"}) {
    auto* m = new expr::TIdentMacros();
    m->Name = name;
    s->IdentMacros.Add(m);
  }
  ui::TForm host(nullptr);
  auto* form = new TIdentServiceForm(&host);
  EXPECT_TRUE(form->btnParMacros->Enabled());
  form->btnParMacrosClick();
  ASSERT_EQ(form->puParMacros->Items()->Count(), 2);
  ui::TMenuItem* second = form->puParMacros->Items()->Items(1);
  EXPECT_EQ(second->Caption(), "second");
  ASSERT_EQ(second->Count(), 2);
  // The tag carries both the macro and the entry. For the macro at index 1 the tags 1000 and 1001
  // fit 1 * 1000 + 0 and 1 * 1000 + 1.
  EXPECT_EQ(second->Items(0)->Tag, 1000);
  EXPECT_EQ(second->Items(1)->Tag, 1001);
  // TearDown clears the control list but not the macros, so the test removes what it added to the
  // subsystem.
  s->IdentMacros.Clear();
}

TEST_F(IdentServiceTest, TheInspectorShowsTheIdentifierPageAndKeepsItsCell) {
  // More identifiers than the page shows at once.
  for (int i = 0; i < 60; ++i)
    Model->IdentifierList->AddIdentifier("p" + std::to_string(i), i, true, model::posLast, "");
  auto* inspector = new TIntegrationForm(nullptr);
  ASSERT_TRUE(inspector->tsIdentifiers->TabVisible());
  EXPECT_EQ(inspector->tsIdentifiers->Caption(), "Идентификаторы");
  EXPECT_EQ(inspector->pcIdentData->PageCount(), 2);
  EXPECT_EQ(inspector->tsIdentList->Caption(), "Список идентификаторов");
  EXPECT_EQ(inspector->tsIdentControl->Caption(), "Управление идентификаторами");
  ASSERT_NE(inspector->IdentServiceForm, nullptr);
  EXPECT_EQ(inspector->IdentServiceForm->PanelBack->Parent(), inspector->tsIdentList);
  inspector->pcIntegrator->SetActivePage(inspector->tsIdentifiers);
  inspector->Show();
  t::RenderToPng(*inspector, "InspectorIdentifierPage");
  ui::TStringGrid* grid = inspector->IdentServiceForm->IdentifierForm->StringGrid;
  // Row 2 is already in view, so selecting it must not scroll. The top row stays the first one
  // below the fixed rows.
  grid->SetRow(2);
  EXPECT_EQ(grid->TopRow(), grid->FixedRows());
  // Scrolls without moving the selection. Row 2 and top row 30 are then two separate values, and
  // the next window has to restore both.
  grid->SetTopRow(30);
  EXPECT_EQ(grid->TopRow(), 30);
  inspector->pcIdentData->SetActivePageIndex(1);
  inspector->Close();
  // Closing takes effect through the message queue, so the global pointer is expected to be null
  // once the messages have been processed.
  ui::Application().ProcessMessages();
  EXPECT_EQ(IntegrationForm, nullptr);

  // A second window, built after the first is gone, must come up with the page and the row that
  // were left behind.
  auto* again = new TIntegrationForm(nullptr);
  EXPECT_EQ(again->pcIdentData->ActivePageIndex(), 1);
  EXPECT_EQ(again->IdentServiceForm->IdentifierForm->StringGrid->Row(), 2);
  again->Show();
  // The scroll position is checked after Show, while the page and the row are already right after
  // construction.
  EXPECT_EQ(again->IdentServiceForm->IdentifierForm->StringGrid->TopRow(), 30);
  EXPECT_EQ(again->IdentServiceForm->IdentSelectedSub(), Model);
  delete again;
}

// A value typed on the inspector's identifier page goes to the model's
// identifier and on to the simulation data module's change handling: the
// model has no other identifier of that name, so equating changes nothing
// and the window itself hands the change on, once.
TEST_F(IdentServiceTest, AValueTypedOnTheInspectorsPageReachesTheModel) {
  auto* inspector = new TIntegrationForm(nullptr);
  model::TIdentifierForm& idents = *inspector->IdentServiceForm->IdentifierForm;
  // The typed value goes to the module as the selected identifier's
  // equation; what that does not take over is a change of the list.
  int changes = 0, equated = 0;
  bool taken = false;
  // The original handler is kept and called from the wrapper, so calls are counted without
  // changing what happens. The wrappers refer to local variables, so the inspector is deleted
  // before the test returns.
  const auto toModule = idents.onChange;
  idents.onChange = [&](TObject* s) {
    ++changes;
    toModule(s);
  };
  const auto equate = idents.OnEquateSelected;
  idents.OnEquateSelected = [&](const std::string& n, double v, model::TIdentifier* i) {
    ++equated;
    EXPECT_EQ(n, "len");
    EXPECT_EQ(v, 0.75);
    // Stores the answer and passes it on. False means the module did not take the value over, and
    // the form then reports a change of the list, which is the one change counted below.
    return taken = equate(n, v, i);
  };
  inspector->pcIntegrator->SetActivePage(inspector->tsIdentifiers);
  // The page and the window are made active first, because focus and typed keys need a visible,
  // active window.
  t::ShowAndActivate(*inspector);
  ui::TStringGrid& g = *idents.StringGrid;
  int row = -1;
  // Starts at 1 to skip the header row. If nothing matches, row stays -1 and the assertion below
  // stops the test before the index is used.
  for (int r = 1; r < g.RowCount(); ++r)
    if (g.Cells(0, r) == "len") row = r;
  ASSERT_GT(row, 0);
  EXPECT_EQ(g.Cells(1, row), "0.5");
  t::FocusControl(g);
  ASSERT_TRUE(g.FocusCell(1, row));
  g.TypeIntoEditor("0.75");
  // Return commits the cell editor; the checks on the value and on both counters follow it.
  t::PressKey(g, ui::VK_RETURN);
  // 0.75 is exact in binary, so a plain equality is enough.
  EXPECT_EQ(Value("len"), 0.75);
  EXPECT_EQ(equated, 1);
  EXPECT_FALSE(taken);
  EXPECT_EQ(changes, 1);
  delete inspector;
}

TEST_F(IdentServiceTest, TheIdentifierStyleWarningOffersThreeSources) {
  TIdentStyleForm form(nullptr);
  EXPECT_EQ(form.Caption(), "Предупреждение");
  EXPECT_EQ(form.RadioGroup1->Items().Count(), 3);
  EXPECT_EQ(form.RadioGroup1->ItemIndex(), 1);
  // AskIdentifierSource builds its own window, so the choice is made from the script. Index 2 is
  // the third source, and it differs from the preset 1, so a returned 2 must come from the
  // selection.
  responder.OnModalForm([](ui::TCustomForm& F) {
    dynamic_cast<TIdentStyleForm&>(F).RadioGroup1->SetItemIndex(2);
    dynamic_cast<TIdentStyleForm&>(F).btnClose->Click();
  });
  EXPECT_EQ(AskIdentifierSource(nullptr), 2);
}

// ---------------------------------------------------------------- controls page

TEST_F(IdentServiceTest, ControlFilesRoundTripReplacingAndAppending) {
  ui::TForm host(nullptr);
  auto* page = new TIdentControlPage(&host, &host);
  auto& list = sim::MainObject->IdentControlList;
  // Saving an empty list asks nothing.
  page->btnSaveIdentClick();
  EXPECT_TRUE(responder.FileRequests.empty());

  auto* points = new sim::TIdentifierControl();
  points->SetIdentifier(Model->IdentifierList->FindByName("len"));
  points->Comments = "by points";
  points->Curve->Add(new curves::TLine(0.0, 0.5));
  points->Curve->Add(new curves::TLine(1.0, 0.9));
  list.Add(points);
  auto* timed = new sim::TIdentifierControl();
  timed->SetIdentifier(Model->IdentifierList->FindByName("mass"));
  timed->Comments = "against time";
  // Left disabled so that the list has one ticked and one unticked row.
  timed->Enabled = false;
  auto variable = std::make_unique<results::TVariableInfo>(nullptr);
  variable->v_ident = "t2";
  variable->v_comment = "a variable";
  timed->OrdinateVariable = std::move(variable);
  // Ordinate type 1 takes the value from a variable, type 0 from the curve's points.
  timed->SetOrdinateType(1);
  list.Add(timed);
  // The controls were added to the list directly, so the page has to rebuild its rows from it.
  page->FillList();
  ASSERT_EQ(page->lvIdentControl->ItemCount(), 2);
  EXPECT_EQ(page->lvIdentControl->Items(0)->Caption(), "len");
  EXPECT_EQ(page->lvIdentControl->Items(1)->SubItems()[0], "against time");
  EXPECT_TRUE(page->lvIdentControl->Items(0)->Checked());
  EXPECT_FALSE(page->lvIdentControl->Items(1)->Checked());
  // Applied at once: the enabled control set its value for time 0.
  EXPECT_DOUBLE_EQ(Value("len"), 0.5);

  const fs::path first = Dir / "first.fic", second = Dir / "second.fic";
  responder.AnswerFile(first.string());
  page->btnSaveIdentClick();
  ASSERT_EQ(responder.FileRequests.size(), 1u);
  EXPECT_EQ(fs::path(responder.FileRequests[0].FileName).extension(), ".fic");

  // Replacing: the same two controls again.
  page->btnICReadClick();
  EXPECT_EQ(Popped, page->puReadIdentFile);
  responder.AnswerFile(first.string());
  // Two controls before and two after: the file's controls take the place of the old ones. From
  // here on the test reaches controls through the list and no longer through points and timed.
  page->N5->Click();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(page->lvIdentControl->ItemCount(), 2);
  responder.AnswerFile(second.string());
  page->btnSaveIdentClick();
  // Saving what was read must give the same bytes, so a property lost in reading or writing would
  // show here if the file holds it.
  EXPECT_EQ(Bytes(first), Bytes(second));

  // Appending: the read controls follow the existing ones.
  responder.AnswerFile(first.string());
  // Two existing and two read make four. The read ones land at indices 2 and 3 in file order.
  page->N6->Click();
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[2]->Comments, "by points");
  EXPECT_EQ(list[3]->Comments, "against time");
  EXPECT_EQ(list[3]->OrdinateType(), 1);
  EXPECT_EQ(list[3]->AbscissaType, 0);
  ASSERT_NE(list[3]->OrdinateVariable, nullptr);
  EXPECT_EQ(list[3]->OrdinateVariable->v_ident, "t2");
  EXPECT_EQ(list[2]->Curve->Count(), 2);
  EXPECT_EQ(page->lvIdentControl->ItemCount(), 4);

  // A cancelled dialog of a replacing load keeps the list.
  responder.CancelFile();
  // The replacing load may clear the list only after a file has been chosen, otherwise cancelling
  // would lose the four controls.
  page->N5->Click();
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(IdentServiceTest, TheCheckBoxDeletingAndTheEditor) {
  ui::TForm host(nullptr);
  auto* page = new TIdentControlPage(&host, &host);
  auto& list = sim::MainObject->IdentControlList;
  auto* c = new sim::TIdentifierControl();
  c->SetIdentifier(Model->IdentifierList->FindByName("len"));
  c->Curve->Add(new curves::TLine(0.0, 0.25));
  c->Curve->Add(new curves::TLine(1.0, 0.75));
  // Starts disabled, so filling the list leaves len at 0.5. Once it is enabled, the curve's value
  // at time 0, which is 0.25, shows that the control was applied.
  c->Enabled = false;
  list.Add(c);
  page->FillList();
  EXPECT_DOUBLE_EQ(Value("len"), 0.5);
  // Ticking the row enables the control and applies it.
  page->lvIdentControl->Items(0)->SetChecked(true);
  page->lvIdentControl->Click();
  EXPECT_TRUE(c->Enabled);
  EXPECT_DOUBLE_EQ(Value("len"), 0.25);

  // Adding: the editor works on a new control; cancelled it is dropped,
  // accepted it joins the list.
  page->btnAddIdentClick();
  // The editor does not block: the click returns with the editor open and the host disabled until
  // the editor is gone.
  ASSERT_NE(page->IdentControlForm, nullptr);
  EXPECT_FALSE(host.Enabled());
  page->btnAddIdentClick();  // one editor at a time
  page->IdentControlForm->Button2Click();
  // The editor finishes through the message queue. The page's pointer is null and the host enabled
  // again only after this call, and the same holds for the accepted editor below.
  ui::Application().ProcessMessages();
  EXPECT_EQ(page->IdentControlForm, nullptr);
  EXPECT_TRUE(host.Enabled());
  EXPECT_EQ(list.Count(), 1);
  // Copying works on the selected row, so a row is selected first.
  page->lvIdentControl->Items(0)->SetSelected(true);
  page->btnCopyControlClick();
  ASSERT_NE(page->IdentControlForm, nullptr);
  EXPECT_EQ(page->IdentControlForm->edIdentifier->Text(), "len");
  page->IdentControlForm->edComments->SetText("copy");
  page->IdentControlForm->Button1Click();
  ui::Application().ProcessMessages();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1]->Comments, "copy");
  // The copy brings its curve points along, while the comment typed in the editor replaces the old
  // one.
  EXPECT_EQ(list[1]->Curve->Count(), 2);
  EXPECT_EQ(page->lvIdentControl->ItemCount(), 2);

  // Deleting asks 639; No keeps the control.
  page->lvIdentControl->Items(1)->SetSelected(true);
  responder.AnswerMessage(ui::mrNo);
  page->btnDeleteIdentClick();
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(responder.Messages.back().Text, base::LocalisedStrings(639));
  responder.AnswerMessage(ui::mrYes);
  // The selection survives the refused deletion, so the second attempt needs no new selection.
  page->btnDeleteIdentClick();
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(page->lvIdentControl->ItemCount(), 1);
}

TEST_F(IdentServiceTest, TheControlEditorWorksOnCopiesUntilAccepted) {
  // The control stands alone on the stack and is not in the global list. The editor keeps a
  // pointer to it and writes back on acceptance, so it has to outlive the form.
  sim::TIdentifierControl control;
  control.SetIdentifier(Model->IdentifierList->FindByName("len"));
  control.Comments = "old";
  control.Curve->Add(new curves::TLine(0.0, 1.0));
  auto* form = new TIdentControlForm(nullptr);
  form->SetIdentControl(&control);
  // One point: message 20400, not a count.
  EXPECT_EQ(form->ceOrdinateData->Text(), base::LocalisedStrings(20400));
  EXPECT_EQ(form->lbOrdinateData->Caption(), base::LocalisedStrings(1754));
  EXPECT_EQ(form->ceAbscissaVariable->Text(), base::LocalisedStrings(662));
  // Points typed into the table.
  form->sgPoints->SetCells(0, 2, "2");
  form->sgPoints->SetCells(1, 2, "3");
  // Setting cells from code is followed by an explicit call to the edit handler, which carries the
  // table over into the form's curve.
  form->PointsEdited();
  EXPECT_EQ(form->Curve().Count(), 2);
  EXPECT_EQ(form->ceOrdinateData->Text(), base::LocalisedStrings(746) + " 2");
  EXPECT_EQ(control.Curve->Count(), 1);  // not yet
  form->Show();
  t::RenderToPng(*form, "IdentControlFormPoints");

  // A variable ordinate forces the abscissa to time and disables it.
  form->rgAbscissaType->SetItemIndex(1);
  form->rgOrdinateType->SetItemIndex(1);
  form->rgOrdinateTypeClick();
  EXPECT_EQ(form->rgAbscissaType->ItemIndex(), 0);
  EXPECT_FALSE(form->rgAbscissaType->Enabled());
  EXPECT_EQ(form->lbOrdinateData->Caption(), base::LocalisedStrings(1753));
  // Message 20400 also stands for a variable ordinate with no variable chosen yet.
  EXPECT_EQ(form->ceOrdinateData->Text(), base::LocalisedStrings(20400));
  t::RenderToPng(*form, "IdentControlFormVariable");
  // Variables dragged from a variable list and dropped on the edits: only
  // of result kind 0, only onto a variable group.
  auto carried = [](const std::string& Name, int ResultKind) {
    auto info = std::make_unique<results::TVariableInfo>(nullptr);
    info->v_ident = Name;
    info->v_restype = ResultKind;
    return std::make_unique<results::TCustomVariable>(std::move(info));
  };
  // The drag object holds raw pointers to these two, so they must live as long as it is used.
  auto plain = carried("q1", 0), other = carried("r", 1);
  base::TZQCustomDragObject drag;
  EXPECT_FALSE(t::DragAndDrop(*form->ceOrdinateData, drag));  // carries nothing
  drag.Items = {other.get()};
  EXPECT_FALSE(t::DragAndDrop(*form->ceOrdinateData, drag));
  // A mixed selection: q1 has the accepted kind 0 and r does not. The abscissa refuses it all the
  // same, while the ordinate accepts it and takes q1.
  drag.Items = {plain.get(), other.get()};
  EXPECT_FALSE(t::DragAndDrop(*form->ceAbscissaVariable, drag));  // the abscissa stands on time
  EXPECT_EQ(form->AbscissaVariable(), nullptr);
  EXPECT_TRUE(t::DragAndDrop(*form->ceOrdinateData, drag));
  EXPECT_EQ(form->ceOrdinateData->Text(), "q1");
  ASSERT_NE(form->OrdinateVariable(), nullptr);
  // The form holds its own description of the variable, so it does not depend on the dragged
  // object staying alive.
  EXPECT_NE(form->OrdinateVariable(), plain->Info());  // a copy of its own
  EXPECT_TRUE(form->miShowOrdinate->Enabled());
  form->rgOrdinateType->SetItemIndex(0);
  form->rgOrdinateTypeClick();
  EXPECT_TRUE(form->rgAbscissaType->Enabled());

  // A non-numeric identifier: 984, kept but not shown.
  model::TIdentifier* text = Model->IdentifierList->AddIdentifier("label", 0, true, model::posLast, "");
  // The expression makes the identifier non-numerical, which the assertion below confirms before
  // the refusal is tested.
  text->SetExpression("len * 2");
  ASSERT_FALSE(text->Numerical());
  responder.AnswerMessage(ui::mrOk);
  form->IdentifierChosen(text);
  EXPECT_EQ(responder.Messages.back().Text, base::LocalisedStrings(984));
  EXPECT_EQ(form->edIdentifier->Text(), "len");
  form->IdentifierChosen(Model->IdentifierList->FindByName("mass"));
  EXPECT_EQ(form->edIdentifier->Text(), "mass");

  form->edComments->SetText("new");
  form->Button1Click();
  // The accepted form finishes through the message queue, so the control is examined after the
  // messages have been processed.
  ui::Application().ProcessMessages();
  EXPECT_EQ(control.Comments, "new");
  EXPECT_EQ(control.Curve->Count(), 2);
  EXPECT_EQ(control.Identifier(), Model->IdentifierList->FindByName("mass"));
  ASSERT_NE(control.OrdinateVariable, nullptr);  // dropped, so taken
  EXPECT_EQ(control.OrdinateVariable->v_ident, "q1");
  // The type and the variable are stored independently. The type went back to points, yet the
  // dropped q1 is still handed over.
  EXPECT_EQ(control.OrdinateType(), 0);
}
