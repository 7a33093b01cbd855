// The shell's standard events of plotted variables: what a variable answers
// without a descriptor and with one, the copies the events make, and the
// graph-window services (abscissa rename, loading a variable file).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "results/Curve2DPlotVarInfo.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "simshell/StandardVarEvents.h"

using namespace zq;
using results::TCustomVariable;
using results::TSingleArray;
using results::TVariableInfo;
namespace fs = std::filesystem;

// A descriptor class of the three-dimensional plots, known here by its
// class name only.
class T3DPlotVarInfo : public results::TVariableInfo {
  // The copies test compares ClassName() with the text "T3DPlotVarInfo", so the name registered
  // here has to keep that exact spelling.
  ZQ_RW_CLASS(T3DPlotVarInfo, results::TVariableInfo)
 public:
  explicit T3DPlotVarInfo(TObject* Owner) : results::TVariableInfo(Owner) {}
};

namespace {

class StandardVarEvents : public ::testing::Test {
 protected:
  // Runs once per suite, and VariableFileLoad inherits it. Expected unit captions are looked up
  // through LocalisedStrings, so the texts have to be loaded before a test body runs.
  static void SetUpTestSuite() {
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  }
  // A variable with the standard events and the given data object.
  static std::unique_ptr<TCustomVariable> Variable(std::unique_ptr<TObject> Data) {
    // The variable takes ownership of the descriptor. A test that wants to look at the descriptor
    // later keeps a raw pointer from before the move, valid only while the variable lives.
    auto v = std::make_unique<TCustomVariable>(std::move(Data));
    simshell::SetStandardVarEvents(*v);
    return v;
  }
};

// The window side of the services: its variables in a list.
class TWindowDouble : public simshell::IStandardVarWindow {
 public:
  int VarCount() const override { return int(Vars.size()); }
  // at() throws on an index outside the list, so a service that runs past VarCount() fails the
  // test instead of reading foreign memory.
  TCustomVariable* Var(int Index) const override { return Vars.at(size_t(Index)).get(); }
  std::unique_ptr<TCustomVariable> NewGraphVar() override { return std::make_unique<TCustomVariable>(); }
  // The arrays are stored just as they arrive, so a test compares exactly what the loading service
  // handed over.
  void SetCurveValues(TCustomVariable& V, const TSingleArray& X, const TSingleArray& Y) override {
    V.XValues = X;
    V.YValues = Y;
  }
  void AddGraphVar(std::unique_ptr<TCustomVariable> V) override { Vars.push_back(std::move(V)); }
  void SetSquare(bool Value) override { Square = Value; }
  std::vector<std::unique_ptr<TCustomVariable>> Vars;
  bool Square = false;
};

TEST_F(StandardVarEvents, AVariableWithoutDataAnswersEmpty) {
  auto v = Variable(nullptr);
  EXPECT_EQ(v->GetName(), "");
  EXPECT_EQ(v->GetComment(), "");
  EXPECT_EQ(v->GetAbscissaName(), "");
  EXPECT_EQ(v->GetCount(), 0);
  EXPECT_FALSE(v->GetFileMode());
  EXPECT_EQ(v->GetPlotVarCount(), 0);
  // The event is called directly with Data(), which is null here, so the handler itself has to
  // cope with a missing descriptor.
  EXPECT_FALSE(v->fGetAutoUpdateArray(v->Data()));
  EXPECT_EQ(v->GetAvailDropTargets(), results::DropSet({results::dtGRAPHIC_WINDOW}));
  EXPECT_FALSE(v->fOnHistogramMode(v->Data()));
  EXPECT_TRUE(v->fOnGetHasLinParType(v->Data()));
  EXPECT_EQ(v->GetUnitsString(), "");
  // The two unit captions differ without a descriptor: the ordinate's is empty, while the abscissa
  // falls back to text 30007. The next check makes sure that text is not empty, since the
  // comparison alone would also hold between two empty strings.
  EXPECT_EQ(v->GetAbsUnitsString(), base::LocalisedStrings(30007));
  EXPECT_FALSE(base::LocalisedStrings(30007).empty());
  // Nothing is copied, stored or read for nil.
  EXPECT_EQ(v->fOnAssign(nullptr, -1), nullptr);
  // With no descriptor there is nowhere to store these values; the calls only have to return
  // normally.
  v->SetFileMode(true);
  v->SetAbscissaName("x");
  // The arrays start filled because an empty one could not show whether the handler left it alone
  // or cleared it.
  TSingleArray x{1}, y{2};
  v->fOnGetValues(nullptr, x, y);
  EXPECT_EQ(x, TSingleArray{1});
  TStringList lines;
  v->fOnSaveData(nullptr, lines, 2);
  EXPECT_EQ(lines.Count(), 0);
  // The hint and last-value events are not bound.
  EXPECT_FALSE(bool(v->fOnGetHintComment));
  EXPECT_FALSE(bool(v->fOnGetLastValue));
  EXPECT_FALSE(bool(v->fOnGetUnitSystem));
}

TEST_F(StandardVarEvents, ADescriptorAnswersForItsVariable) {
  auto info = std::make_unique<TVariableInfo>(nullptr);
  info->v_ident = "F";
  info->v_comment = "Force";
  info->v_AbscissaName = "s";
  info->v_Files = {"a.tgr", "b.tgr"};
  info->v_FileMode = true;
  // The linear-parameter answer depends on this type: 1001 gives true here, and changing it to 5
  // further down gives false.
  info->v_type = 1001;
  info->DefaultHistogramMode = true;
  info->Dimension = -1;
  info->fOnGetRealValue = [] { return 2.5; };
  // Stays usable after the move because the variable keeps this same object, which lets the test
  // see writes arrive in the descriptor.
  TVariableInfo* i = info.get();
  auto v = Variable(std::move(info));
  EXPECT_EQ(v->GetName(), "F");
  EXPECT_EQ(v->GetComment(), "Force");
  EXPECT_EQ(v->GetAbscissaName(), "s");
  // Matches the two names put in v_Files.
  EXPECT_EQ(v->GetCount(), 2);
  EXPECT_TRUE(v->GetFileMode());
  EXPECT_TRUE(v->fOnHistogramMode(v->Data()));
  EXPECT_TRUE(v->fOnGetHasLinParType(v->Data()));
  // A dimensionless value is taken as it is; no unit caption.
  double X = -1, Y = 0;
  // Y starts at 0, so the 2.5 checked next can only have come from fOnGetRealValue; with Dimension
  // -1 no unit factor changes it.
  v->fOnAddXY(v->Data(), X, Y);
  EXPECT_EQ(Y, 2.5);
  EXPECT_EQ(v->GetUnitsString(), "");
  // Writes go to the descriptor.
  v->SetFileMode(false);
  EXPECT_FALSE(i->v_FileMode);
  v->SetAbscissaName("phi");
  EXPECT_EQ(i->v_AbscissaName, "phi");
  v->SetFilter_Max(7);
  v->SetFilter_Min(3);
  v->SetUseFilter(true);
  EXPECT_TRUE(i->v_UseFilter);
  EXPECT_EQ(i->v_Filter_Min, 3.0f);
  EXPECT_EQ(i->v_Filter_Max, 7.0f);
  // Changed behind the variable's back: the handler reads the type from the descriptor at each
  // call.
  i->v_type = 5;
  EXPECT_FALSE(v->fOnGetHasLinParType(v->Data()));
  // The record at the indentation asked for.
  TStringList lines;
  // Indentation counts levels of two spaces: 3 gives the six spaces before "with grvar;". Saving
  // also leaves the level in the descriptor's SpaceCount.
  v->fOnSaveData(v->Data(), lines, 3);
  ASSERT_GT(lines.Count(), 1);
  EXPECT_EQ(lines[0], "      with grvar;");
  EXPECT_EQ(i->SpaceCount, 3);
}

TEST_F(StandardVarEvents, AnEmptyResultStaysEmptyAndUnscaled) {
  auto info = std::make_unique<TVariableInfo>(nullptr);
  // A real dimension, unlike -1, so the handler meets empty arrays with a unit set.
  info->Dimension = 3;
  auto v = Variable(std::move(info));
  TSingleArray x, y;
  v->fOnGetValues(v->Data(), x, y);
  EXPECT_TRUE(x.empty());
  EXPECT_TRUE(y.empty());
}

TEST_F(StandardVarEvents, CopiesKeepTheClassExceptAThreeDimensionalPlotAtIndex100) {
  struct TCase {
    const char* Source;
    int Index;
    const char* Copy;
  } cases[] = {
      {"T3DPlotVarInfo", 100, "T2DPlotVarInfo"},
      {"T3DPlotVarInfo", 0, "T3DPlotVarInfo"},
      {"T3DPlotVarInfo", -1, "T3DPlotVarInfo"},
      {"TVariableInfo", 100, "TVariableInfo"},
      {"TVariableInfo", -1, "TVariableInfo"},
  };
  // Only the pair of a three-dimensional source and index 100 changes class; each other row
  // changes one of the two and keeps its class.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Source) + " " + std::to_string(c.Index));
    std::unique_ptr<TVariableInfo> source;
    if (std::string(c.Source) == "T3DPlotVarInfo")
      source = std::make_unique<T3DPlotVarInfo>(nullptr);
    else
      source = std::make_unique<TVariableInfo>(nullptr);
    source->v_ident = "P";
    source->v_comment = "plot";
    // The copy comes back as a new object owned by the caller, while the source keeps its own
    // owner.
    std::unique_ptr<TObject> copy = simshell::VarInfoAssign(source.get(), c.Index);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ClassName(), c.Copy);
    auto* info = dynamic_cast<TVariableInfo*>(copy.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->v_ident, "P");
  }
  // Through a variable's Assign: the copy's data is the converted one.
  auto source = Variable(std::make_unique<T3DPlotVarInfo>(nullptr));
  TCustomVariable target;
  // The target was not given the standard events beforehand. Index 100 has to travel through
  // Assign to the copying event for the data to become two-dimensional.
  target.Assign(*source, 100);
  EXPECT_NE(dynamic_cast<results::T2DPlotVarInfo*>(target.Data()), nullptr);
}

TEST_F(StandardVarEvents, ATwoDimensionalPlotHasItsAbscissaUnit) {
  auto plot = std::make_unique<results::T2DPlotVarInfo>(nullptr);
  plot->AbsDimension = 0;  // a length
  results::T2DPlotVarInfo* p = plot.get();
  auto v = Variable(std::move(plot));
  EXPECT_EQ(v->GetAbsUnitsString(), "m");
  // The same descriptor is altered in place, so the caption must be worked out afresh at each
  // call. At -1 it falls back to the text used without a descriptor.
  p->AbsDimension = -1;
  EXPECT_EQ(v->GetAbsUnitsString(), base::LocalisedStrings(30007));
  EXPECT_EQ(v->GetPlotVarCount(), 1);
  v->fSetAutoUpdateArray(v->Data(), false);
  EXPECT_FALSE(p->AutoUpdateArrays);
  EXPECT_FALSE(v->fGetAutoUpdateArray(v->Data()));
}

TEST_F(StandardVarEvents, TheAbscissaRenameLeavesVariablesInFileMode) {
  TWindowDouble window;
  // The file-mode variable stands between two ordinary ones, so the rename must skip it and still
  // go on to the third.
  for (bool fileMode : {false, true, false}) {
    auto info = std::make_unique<TVariableInfo>(nullptr);
    info->v_FileMode = fileMode;
    window.Vars.push_back(Variable(std::move(info)));
  }
  // A variable without a descriptor has no abscissa name to change; the loop has to get past it.
  window.Vars.push_back(Variable(nullptr));
  simshell::OnChangeAbscissa(window, "x");
  EXPECT_EQ(window.Vars[0]->Info()->v_AbscissaName, "x");
  // "t" is the name a new descriptor starts with, here left untouched.
  EXPECT_EQ(window.Vars[1]->Info()->v_AbscissaName, "t");
  EXPECT_EQ(window.Vars[2]->Info()->v_AbscissaName, "x");
}

// A stored list of three coordinates of subsystem 1 with four records.
class VariableFileLoad : public StandardVarEvents {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    Dir = fs::temp_directory_path() / ("zq-stdvar-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    File = (Dir / "run.tgr").string();
    // Binary mode keeps the explicit "\r\n" line ends as written on any platform.
    std::ofstream tgr(File, std::ios::binary);
    tgr << "var\r\nwith page;\r\n  name=\"P\";\r\n";
    for (const char* name : {"q1", "q2", "q3"})
      tgr << "  with grvar;\r\n    name=" << name << ";\r\n    comment=\"c" << name
          << "\";\r\n    subs=1; ielem=1;\r\n";
    tgr << "with end;\r\n";
    // Flushes the list to disk; the values file is closed by its destructor when SetUp ends.
    tgr.close();
    // Columns: abscissae, then each variable's values.
    std::vector<float> columns = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
    std::ofstream sgr((Dir / "run.sgr").string(), std::ios::binary);
    // Writes 16 raw floats, four to a column with the abscissae first. Variable k, counted from 1,
    // starts at float 4k: q2 takes floats 8 to 11, which are 20 to 23.
    sgr.write(reinterpret_cast<const char*>(columns.data()), std::streamsize(columns.size() * sizeof(float)));
  }
  void TearDown() override {
    // The reader is a global that a test may replace. Restoring it here works even when a failed
    // ASSERT leaves the test body early.
    simshell::ReadTGRVariable = results::ReadListVariableByIndex;
    fs::remove_all(Dir);
  }
  fs::path Dir;
  std::string File;
};

TEST_F(VariableFileLoad, EveryReadableVariableBecomesAFixedCurve) {
  TWindowDouble window;
  simshell::VarLoadTGRfile(window, File);
  ASSERT_EQ(window.Vars.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const TCustomVariable& v = *window.Vars[size_t(k)];
    EXPECT_EQ(v.GetName(), "q" + std::to_string(k + 1));
    EXPECT_EQ(v.GetComment(), "cq" + std::to_string(k + 1));
    EXPECT_TRUE(v.Static());
    EXPECT_EQ(v.XValues, (TSingleArray{0, 1, 2, 3}));
    // For k = 1 this is 20, so q2 must hold 20, 21, 22, 23. Such small whole numbers are exact in
    // float, which allows plain equality.
    const float b = 10.0f * (k + 1);
    EXPECT_EQ(v.YValues, (TSingleArray{b, b + 1, b + 2, b + 3}));
    EXPECT_TRUE(v.GetAvailDropTargets() & results::DropSet({results::dtGRAPHIC_WINDOW}));
  }
}

TEST_F(VariableFileLoad, AVariableWhoseValuesCannotBeReadIsLeftOut) {
  // The index counts from 1, so refusing 2 drops q2; other indices go on to the real reader.
  simshell::ReadTGRVariable = [](const std::string& F, int Index, TSingleArray& X, TSingleArray& Y) {
    return Index != 2 && results::ReadListVariableByIndex(F, Index, X, Y);
  };
  TWindowDouble window;
  simshell::VarLoadTGRfile(window, File);
  ASSERT_EQ(window.Vars.size(), 2u);
  EXPECT_EQ(window.Vars[0]->GetName(), "q1");
  EXPECT_EQ(window.Vars[1]->GetName(), "q3");
  // q3 keeps its own column, which shows that leaving q2 out does not shift the values of those
  // after it.
  EXPECT_EQ(window.Vars[1]->YValues, (TSingleArray{30, 31, 32, 33}));
  // A file that is no variable file adds nothing.
  TWindowDouble other;
  simshell::VarLoadTGRfile(other, (Dir / "none.tgr").string());
  EXPECT_TRUE(other.Vars.empty());
}

TEST_F(VariableFileLoad, CurveFilesOfUnknownFormatAddNothing) {
  TWindowDouble window;
  simshell::VarLoadWPFfile(window, File);
  simshell::VarLoadRPFfile(window, File);
  EXPECT_TRUE(window.Vars.empty());
  // The square scale is asked for only once a curve has been read.
  EXPECT_FALSE(window.Square);
  // With a reader, the curve is one fixed variable named by the file.
  const auto previous = simshell::ReadWPFCurve;
  simshell::ReadWPFCurve = [](const std::string&, TSingleArray& X, TSingleArray& Y) {
    X = {0, 1};
    Y = {2, 3};
    return true;
  };
  // The path need not exist, because the substitute reader ignores it. Its last part becomes the
  // variable's name and its directory the comment.
  simshell::VarLoadWPFfile(window, "/data/track/left.wpf");
  // Put back before the checks, since a failing ASSERT would return and leave the substitute in
  // place for later tests.
  simshell::ReadWPFCurve = previous;
  ASSERT_EQ(window.Vars.size(), 1u);
  EXPECT_EQ(window.Vars[0]->GetName(), "left.wpf");
  EXPECT_EQ(window.Vars[0]->GetComment(), "/data/track");
  EXPECT_TRUE(window.Vars[0]->Static());
  EXPECT_EQ(window.Vars[0]->GetAvailDropTargets(), results::DropSet({results::dtGRAPHIC_WINDOW}));
  EXPECT_EQ(window.Vars[0]->YValues, (TSingleArray{2, 3}));
  EXPECT_TRUE(window.Square);
}

TEST_F(StandardVarEvents, InstalledTheyAreWhatNewPageVariablesGet) {
  const auto previous = results::SetStandardVarEvents;
  simshell::InstallStandardVarEvents();
  TCustomVariable v;
  // Goes through the hook in results rather than the shell's function, so it proves that
  // installing replaced the hook.
  results::SetStandardVarEvents(v);
  EXPECT_TRUE(v.fOnGetHasLinParType(nullptr));
  EXPECT_EQ(v.GetAbsUnitsString(), base::LocalisedStrings(30007));
  // Reached even after a failed check, because EXPECT does not leave the test.
  results::SetStandardVarEvents = previous;
}

}  // namespace
