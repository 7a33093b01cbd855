// The excitation frame over a vibration solver: the tabs, the component
// derived from a typed direction, an unbalance's components, deleting the
// last tab, the preview of the harmonic function (and its bound on the
// points), the frequency list with its errors, the results mode, the
// ".exc" file of the model's folder.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "forms/ElemListFrm.h"
#include "graphs/variables/GraphVar.h"
#include "linan/VibrationSolver.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/ui/ExcitationFrcFrame.h"
#include "platform/FileDialogs.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::CoordinateModel;

namespace {

class ExcitationFrame : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    ASSERT_TRUE(OpenSample("OscillatorModel"));
    Host = new ui::TForm(nullptr);
    Host->SetClientSize(420, 640);
    Frame = new TExcitationFrcFrame(Host);
    Frame->SetParent(Host);
    Frame->OnVATypeChanged = [this](TObject*) { ++Changes; };
    Frame->SetVibrationSolver(&Solver);
  }
  void TearDown() override {
    delete Host;
    ui::testing::Settle();
    CoordinateModel::TearDown();
  }
  std::vector<std::string> Tabs() const {
    std::vector<std::string> t;
    for (int i = 0; i < Frame->tcForces->Tabs().Count(); ++i) t.push_back(Frame->tcForces->Tabs()[i]);
    return t;
  }
  std::vector<std::string> Components() const {
    std::vector<std::string> t;
    for (int i = 0; i < Frame->cbForceType->Items().Count(); ++i) t.push_back(Frame->cbForceType->Items()[i]);
    return t;
  }
  int Points() {
    std::vector<float> x, y;
    Frame->fFunctionVar->GetValues(x, y);
    return int(x.size());
  }
  TVibrationSolver Solver;
  ui::TForm* Host = nullptr;
  TExcitationFrcFrame* Frame = nullptr;
  int Changes = 0;
};

}  // namespace

// One tab for the solver's default excitation; typed directions make the
// component (and the tab's caption) follow; an unbalance offers only the
// four force components.
TEST_F(ExcitationFrame, TheComponentFollowsTheDirection) {
  EXPECT_EQ(Tabs(), std::vector<std::string>{"fcFX"});
  EXPECT_TRUE(Frame->tcForces->Visible());
  EXPECT_FALSE(Frame->tbtnDeleteForce->Enabled());
  EXPECT_EQ(Frame->edFrequencies->Text(), "0,10[11]");
  EXPECT_EQ(Frame->sgParams->Cells(0, 0), base::LocalisedStrings(1940));
  EXPECT_EQ(Frame->sgParams->Cells(1, 0), "10.00000");
  EXPECT_EQ(Frame->sgParams->Cells(1, 6), "1.00000");
  TExcitationForce& e = *Solver.ForceList[0];
  struct TCase {
    double ex, ey, ez;
    TForceComponent Component;
    const char* Tab;
  };
  for (const TCase& c : {TCase{0, 0, 1, fcFZ, "fcFZ"}, TCase{1, 1, 0, fcF, "fcF"}, TCase{1, 0, 0, fcFX, "fcFX"}}) {
    Frame->sgParamsSetNumericData(6, 1, c.ex);
    Frame->sgParamsSetNumericData(7, 1, c.ey);
    Frame->sgParamsSetNumericData(8, 1, c.ez);
    EXPECT_EQ(e.ForceComponent(), c.Component) << c.Tab;
    EXPECT_EQ(Frame->cbForceType->ItemIndex(), int(c.Component)) << c.Tab;
    EXPECT_EQ(Tabs(), std::vector<std::string>{c.Tab});
  }
  // Choosing a torque about Y sets the direction.
  Frame->cbForceType->SetItemIndex(fcTY);
  Frame->cbForceTypeChange();
  EXPECT_EQ(e.EVector[1], 0);
  EXPECT_EQ(e.EVector[2], 1);
  EXPECT_EQ(Tabs(), std::vector<std::string>{"fcTY"});
  EXPECT_EQ(Components().size(), 8u);

  Frame->rbInertial->Click();
  EXPECT_EQ(e.ExcitationType(), exctInertia);
  EXPECT_EQ(e.FrequencyFactor, 1);
  EXPECT_EQ(Components(), (std::vector<std::string>{"fcFX", "fcFY", "fcFZ", "fcF"}));
  EXPECT_EQ(Frame->cbForceType->ItemIndex(), int(fcFY));
  EXPECT_EQ(Frame->sgParams->Cells(0, 0), base::LocalisedStrings(1942));

  // Amplitude, factor and phase go to the excitation; a point without its
  // correcting event is not kept.
  Frame->sgParamsSetNumericData(0, 1, 2.5);
  Frame->sgParamsSetNumericData(2, 1, -30);
  Frame->sgParamsSetNumericData(4, 1, 0.7);
  EXPECT_EQ(e.Amplitude, 2.5);
  EXPECT_EQ(e.Phase, -30);
  EXPECT_EQ(e.Point[2], 0);
  Frame->OnInputValueInStringGrid = [](TObject*, const numerics::TVector3& p, numerics::TVector3& v) {
    v = p;
    v[3] = 0.25;
  };
  Frame->sgParamsSetNumericData(4, 1, 0.7);
  EXPECT_EQ(e.Point[2], 0.7);
  EXPECT_EQ(e.Point[3], 0.25);
  EXPECT_EQ(Frame->sgParams->Cells(1, 5), "0.25000");
}

// Added excitations get tabs; deleting the last tab selects the new last
// one; each change is told.
TEST_F(ExcitationFrame, AddingAndDeleting) {
  Frame->tbtnAddForce->Click();
  Frame->tbtnAddForce->Click();
  ASSERT_EQ(Solver.ForceList.size(), 3u);
  EXPECT_EQ(Frame->tcForces->TabIndex(), 2);
  EXPECT_TRUE(Frame->tbtnDeleteForce->Enabled());
  EXPECT_EQ(Changes, 2);
  TExcitationForce* second = Solver.ForceList[1].get();
  Answers = {platform::mrYes};
  Frame->tbtnDeleteForce->Click();
  ASSERT_EQ(Solver.ForceList.size(), 2u);
  EXPECT_EQ(Frame->tcForces->Tabs().Count(), 2);
  EXPECT_EQ(Frame->tcForces->TabIndex(), 1);
  EXPECT_EQ(Frame->CurrentForce(), second);
  EXPECT_EQ(Changes, 3);
  // No keeps it.
  Answers = {platform::mrNo};
  Frame->tbtnDeleteForce->Click();
  EXPECT_EQ(Solver.ForceList.size(), 2u);
  Answers = {platform::mrYes};
  Frame->tbtnDeleteForce->Click();
  EXPECT_EQ(Solver.ForceList.size(), 1u);
  EXPECT_FALSE(Frame->tbtnDeleteForce->Enabled());
}

// Frequency factor 1: 64 points over the second, A sin(2 pi t + phase);
// a high factor keeps to the bound and still spans the second.
TEST_F(ExcitationFrame, TheHarmonicPreview) {
  TExcitationForce& e = *Solver.ForceList[0];
  Frame->sgParamsSetNumericData(2, 1, 90);
  EXPECT_EQ(Points(), 64);
  std::vector<float> x, y;
  Frame->fFunctionVar->GetValues(x, y);
  ASSERT_EQ(x.size(), 64u);
  const double dt = 1 / (20 * M_PI);
  EXPECT_NEAR(x[63], 63 * dt, 1e-5);
  for (size_t i = 0; i < 64; i += 9) EXPECT_NEAR(y[i], 10 * std::cos(2 * M_PI * x[i]), 1e-4) << i;

  struct TCase {
    double Factor;
    size_t Points;
  };
  for (const TCase& c : {TCase{0.5, 33}, TCase{100, 6285}, TCase{1000, size_t(MaxPreviewPoints)}, TCase{0, 0}}) {
    std::vector<float> t, v;
    HarmonicPreview(c.Factor, 3, 0, t, v);
    EXPECT_EQ(t.size(), c.Points) << c.Factor;
    if (t.empty()) continue;
    EXPECT_GE(t.back(), 1 - 1e-6) << "one second at least";
    EXPECT_NEAR(v[t.size() / 3], 3 * std::sin(2 * M_PI * c.Factor * t[t.size() / 3]), 1e-3 * std::max(1.0, c.Factor));
  }
  EXPECT_EQ(e.FunctionType(), exftHarmonic);
}

// The lists the frequency field takes; a list it cannot read shows text
// 682 and keeps the solver's list.
TEST_F(ExcitationFrame, TheFrequencyList) {
  struct TCase {
    const char* Text;
    std::vector<double> Values;
  };
  const TCase cases[] = {{"0,10[11]", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                         {"1,2,5", {1, 2, 5}},
                         {"0,1(0.25)#3", {0, 0.25, 0.5, 0.75, 1, 3}},
                         {"0,1(0)", {}}};
  for (const TCase& c : cases) {
    Frame->edFrequencies->SetText(c.Text);
    Frame->edFrequenciesExit();
    EXPECT_EQ(Solver.FrequencyList, c.Text);
    ASSERT_EQ(Solver.excFrequencyArray.size(), c.Values.size()) << c.Text;
    for (size_t i = 0; i < c.Values.size(); ++i) EXPECT_NEAR(Solver.excFrequencyArray[i], c.Values[i], 1e-12) << c.Text;
  }
  EXPECT_EQ(Shown.size(), 0u);
  Frame->edFrequencies->SetText("1,2,5");
  Frame->edFrequenciesExit();
  Frame->edFrequencies->SetText("0,1[");
  Frame->edFrequenciesExit();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text, base::LocalisedStrings(682));
  EXPECT_EQ(Solver.FrequencyList, "1,2,5");
  EXPECT_EQ(Solver.excFrequencyArray.size(), 3u);
  // The viewer: the count and the values.
  Frame->edFrequencies->SetText("1,2,5");
  Frame->btnResultViewerClick();
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_NE(Shown[1].Text.find("(3):\n\r1 2 5"), std::string::npos) << Shown[1].Text;
}

// Results lock the list and the frequencies; preparation unlocks them.
TEST_F(ExcitationFrame, TheResultsMode) {
  Frame->SetVibrationAMode(vamResults);
  EXPECT_FALSE(Frame->tbtnAddForce->Enabled());
  EXPECT_FALSE(Frame->edFrequencies->Enabled());
  EXPECT_FALSE(Frame->sgParams->Enabled());
  EXPECT_TRUE(Frame->btnExcitationIamge->Enabled());
  Frame->SetVibrationAMode(vamPrepare);
  EXPECT_TRUE(Frame->tbtnAddForce->Enabled());
  EXPECT_TRUE(Frame->edFrequencies->Enabled());
  EXPECT_TRUE(Frame->sgParams->Enabled());
}

// The model folder's ".exc": written and read back into the tabs and the
// frequency field; a file function shows its panel; a missing file changes
// nothing.
TEST_F(ExcitationFrame, TheListOfTheModelFolder) {
  std::ofstream(Dir / "table.txt") << "0 1\n1 3\n";
  Solver.FrequencyList = "2,4[3]";
  Frame->tbtnAddForce->Click();
  TExcitationForce& file = *Solver.ForceList[1];
  file.SetFunctionType(exftFile);
  file.SetFilename((Dir / "table.txt").string());
  file.File_ScaleFactor = 2;
  Frame->SaveList("trial");
  ASSERT_TRUE(std::filesystem::exists(Dir / "trial.exc"));
  Solver.ForceList.resize(1);
  Solver.FrequencyList = "1";
  Frame->ReadList("none");
  EXPECT_EQ(Solver.ForceList.size(), 1u);
  Frame->ReadList("trial");
  ASSERT_EQ(Solver.ForceList.size(), 2u);
  EXPECT_EQ(Frame->edFrequencies->Text(), "2,4[3]");
  EXPECT_EQ(Solver.excFrequencyArray.size(), 3u);
  EXPECT_EQ(Frame->tcForces->Tabs().Count(), 2);
  Frame->tcForces->SetTabIndex(1);
  Frame->tcForcesChange();
  EXPECT_FALSE(Frame->sgParams->Visible());
  EXPECT_TRUE(Frame->pParameters_File->Visible());
  EXPECT_EQ(Frame->feFileName->Text(), (Dir / "table.txt").string());
  // The table times its factor.
  std::vector<float> x, y;
  Frame->fFunctionVar->GetValues(x, y);
  EXPECT_EQ(x, (std::vector<float>{0, 1}));
  EXPECT_EQ(y, (std::vector<float>{2, 6}));
}

namespace {

ui::TTreeNode* NodeNamed(ui::TTreeNode* Node, const std::string& Text) {
  if (!Node) return nullptr;
  if (Node->Text() == Text) return Node;
  for (int i = 0; i < Node->Count(); ++i)
    if (ui::TTreeNode* n = NodeNamed(Node->Item(i), Text)) return n;
  return nullptr;
}

}  // namespace

// The body from the picker, the name, the enabled state; in the non-linear
// mode the function type: a table file and its factor shown in the plot.
TEST_F(ExcitationFrame, BodyNameStateAndTheTableFunction) {
  TExcitationForce& e = *Solver.ForceList[0];
  e.SetSimBody(nullptr);
  Frame->tcForcesChange();
  EXPECT_EQ(Frame->seObservedBody->Text(), base::LocalisedStrings(162));
  Frame->seObservedBodyButtonClick();
  ASSERT_NE(Frame->ElemListForm, nullptr);
  ui::TTreeNode* node = nullptr;
  for (int i = 0; !node && i < Frame->ElemListForm->TreeView1->Count(); ++i)
    node = NodeNamed(Frame->ElemListForm->TreeView1->Roots(i), "Block");
  ASSERT_NE(node, nullptr);
  Frame->ElemListForm->TreeView1->SetSelected(node);
  bool close = false;
  Frame->ElemListForm->OnSelectElement(Frame->ElemListForm->TreeView1, close);
  EXPECT_TRUE(close);
  ASSERT_NE(e.SimBody(), nullptr);
  EXPECT_EQ(InputBodyOf(e.SimBody())->Name(), "Block");
  EXPECT_EQ(Frame->seObservedBody->Text(), "Block");

  Frame->edForceName->SetText("Shaker");
  Frame->edForceNameExit();
  EXPECT_EQ(e.GetName(), "Shaker");
  Frame->chkEnabled->SetChecked(false);
  EXPECT_FALSE(e.Enabled());

  EXPECT_TRUE(Frame->rbKinematic->Visible());
  EXPECT_TRUE(Frame->PanelFrequencies->Visible());
  Frame->SetFormMode(exfmNonlinear);
  EXPECT_FALSE(Frame->rbKinematic->Visible());
  EXPECT_FALSE(Frame->PanelFrequencies->Visible());
  EXPECT_TRUE(Frame->rgFunctionType->Visible());
  std::ofstream(Dir / "steps.txt") << "0 0\n0.5 1\n1 4\n";
  Frame->rgFunctionType->SetItemIndex(1);
  Frame->rgFunctionTypeClick();
  EXPECT_EQ(e.FunctionType(), exftFile);
  EXPECT_FALSE(Frame->sgParams->Visible());
  EXPECT_TRUE(Frame->pParameters_File->Visible());
  EXPECT_EQ(Points(), 0) << "no table yet";
  Frame->feFileName->SetText((Dir / "steps.txt").string());
  EXPECT_EQ(e.Filename(), (Dir / "steps.txt").string());
  EXPECT_EQ(e.File_XValues.size(), 3u);
  // "G" opens the time-history generator through the shell's hook.
  EXPECT_TRUE(Frame->btnGenerator->Visible());
  int opened = 0;
  OpenTimeHistoryGenerator = [&opened](ui::TComponent*) { ++opened; };
  Frame->btnGenerator->Click();
  OpenTimeHistoryGenerator = nullptr;
  Frame->btnGenerator->Click();
  EXPECT_EQ(opened, 1);
  Frame->edFile_ScaleFactor->SetValue(0.5);
  EXPECT_EQ(e.File_ScaleFactor, 0.5);
  std::vector<float> x, y;
  Frame->fFunctionVar->GetValues(x, y);
  EXPECT_EQ(y, (std::vector<float>{0, 0.5f, 2}));
  // An unbalance is harmonic.
  Frame->rbInertial->Click();
  EXPECT_EQ(e.FunctionType(), exftHarmonic);
  EXPECT_TRUE(Frame->sgParams->Visible());
  EXPECT_EQ(Points(), 64);
}

// The tool buttons' files through the dialogs: saved, then opened into
// the tabs.
TEST_F(ExcitationFrame, SavedAndOpenedThroughTheDialogs) {
  const std::string path = (Dir / "shakers.exc").string();
  std::vector<platform::TFileDialogMode> modes;
  platform::TFileDialogHandler old = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& r) {
    modes.push_back(r.Mode);
    platform::TFileDialogAnswer a;
    a.Accepted = true;
    a.FileName = path;
    return a;
  });
  Frame->tbtnAddForce->Click();
  Solver.ForceList[1]->Amplitude = 7;
  Frame->tbtnSave->Click();
  ASSERT_TRUE(std::filesystem::exists(path));
  Solver.ForceList.resize(1);
  Frame->RefreshForceList();
  Frame->tbtnOpen->Click();
  platform::SetFileDialogHandler(old);
  EXPECT_EQ(modes, (std::vector<platform::TFileDialogMode>{platform::TFileDialogMode::Save,
                                                             platform::TFileDialogMode::Open}));
  ASSERT_EQ(Solver.ForceList.size(), 2u);
  EXPECT_EQ(Solver.ForceList[1]->Amplitude, 7);
  EXPECT_EQ(Frame->tcForces->Tabs().Count(), 2);
}
