// Host command 2 in batch runs through the stand-in host, one row per
// shipped sample: the model directory it saves, the CAD model file and the
// CAD text, and the run. The pendulums' periods are measured from the result
// file against the closed form of the physical pendulum.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ReadWriteElement.h"
#include "cad/host/CadExport.h"
#include "cad/object/CadObject.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/hostapi/HostDocumentFile.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

struct TRun {
  int Code = -1;
  std::string Output;
};

std::string Quoted(const std::string& S) {
  std::string q = "'";
  for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TRun RunShell(const std::string& Command) {
  TRun r;
  FILE* p = ::popen((Command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.Output.append(buffer, n);
  const int status = ::pclose(p);
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string BuildRoot() { return fs::path(ZQ_LIBRARY_DIR).parent_path().parent_path().string(); }

// zqhost in its isolated environment, with the library and its parameters.
TRun Host(const std::string& Commands, const std::vector<std::string>& Parameters, const std::string& Document = {}) {
  std::string cmd = "sh " + Quoted(std::string(ZQ_SOURCE_DIR) + "/apps/zqhost/run_isolated.sh") + " " +
                    Quoted(BuildRoot() + "/bin/zqhost") + (Document.empty() ? "" : " --doc " + Quoted(Document)) + " " +
                    Quoted(std::string(ZQ_LIBRARY_DIR) + "/ZQ_KS64.rtw") + " " + Commands + " model";
  for (const std::string& p : Parameters) cmd += " " + Quoted(p);
  return RunShell(cmd);
}

// The text after "final coordinates: " in a runner's summary.
std::string FinalCoordinates(const std::string& Output) {
  const size_t at = Output.find("final coordinates: ");
  if (at == std::string::npos) return {};
  const size_t start = at + std::strlen("final coordinates: ");
  return Output.substr(start, Output.find('\n', start) - start);
}

double FinalTime(const std::string& Output) {
  const size_t at = Output.find("final time: ");
  return at == std::string::npos ? -1 : std::atof(Output.c_str() + at + std::strlen("final time: "));
}

// A fresh folder for the runs of one test.
class HostBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    Out = (fs::path(::testing::TempDir()) / ("zqhost_batch_" + std::to_string(::getpid()))).string();
    fs::remove_all(Out);
    fs::create_directories(Out);
    OldBase = model::Base0Body;
    Base0.SetName("Base0");
    model::Base0Body = &Base0;
    OldGO = model::GraphicObjectRecordClass;
    model::GraphicObjectRecordClass = graphics::TGraphicObject::StaticClass();
    // The headings of the model text come from the string file.
    base::LoadLocalisedStringsFile(std::string(ZQ_LIBRARY_DIR) + "/zq.rsc");
  }
  void TearDown() override {
    model::Base0Body = OldBase;
    model::GraphicObjectRecordClass = OldGO;
    fs::remove_all(Out);
  }
  std::string Out;
  model::TBody* OldBase = nullptr;
  model::TBody Base0;
  const base::TReadWriteElementClass* OldGO = nullptr;
};

std::string SamplePath(const std::string& Relative) {
  return std::string(ZQ_SOURCE_DIR) + "/data/samples/КОМПАС/" + Relative;
}

// The sample converted in this process, for the joints the saved directory
// must hold.
std::vector<std::pair<std::string, int>> ConvertedJoints(const std::string& Sample) {
  const std::string file = SamplePath(Sample);
  std::unique_ptr<platform::THostModelDocument> doc = platform::ParseHostDocument(ReadFileBytes(file), file);
  platform::THostModelApi api;
  api.Document = doc.get();
  platform::SetHostApi(&api);
  cad::ActiveHostDocument = doc.get();
  const std::string text = cad::ExportDocumentToCadText()->Text();
  cad::ActiveHostDocument = nullptr;
  platform::SetHostApi(nullptr);
  cad::TZQCADObject m;
  m.ReadZQCadFile(text, true, false);
  std::vector<std::pair<std::string, int>> joints;
  for (model::TJoint* j : m.JointList) joints.emplace_back(j->Name(), j->GetElementType());
  return joints;
}

// The lines a saved CAD model changes when it is first read back: its
// meshes are drawn from both sides once read (a CAD part shows its front
// only), its pictures gain their zero angles, and the scalar force of a
// joint's transformation takes its name.
bool KnownReadBackChange(const std::string& Saved, const std::string& Again) {
  auto replaced = [](std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  if (replaced(Saved, "VisibleSide=vsFront;", "VisibleSide=vsBoth;") == Again) return true;
  if (Saved + "angle1=0; angle2=0; angle3=0; " == Again) return true;
  return Saved == "with scalarforce; name=\"NoName\"; type=none;" && Again.rfind("with scalarforce; name=\"", 0) == 0;
}

struct TSampleRow {
  const char* Command;
  const char* Sample;  // below data/samples/КОМПАС
  const char* Name;    // the model's name: the document's file name
  const char* End;
  // The model runs as converted. A cam's follower is left for the user to
  // set: a model with a cam is saved and read back, and its run refused.
  bool Runs = true;
};

// The saved directory of every sample: the joints of the conversion, the
// model text reads back and writes the same text, the CAD model file reads
// back, the CAD text is there, and zqrun on the directory ends where the
// command's run ended.
TEST_F(HostBatch, EverySampleIsSavedRunAndReadBack) {
  const TSampleRow rows[] = {
      {"10", "Маятник/Маятник.a3d", "Маятник", "1"},
      {"15", "Маятник_Ex/Маятник.a3d", "Маятник", "1"},
      {"11", "ДВС/Klapan.a3d", "Klapan", "0.5", false},
      {"12", "Одноцилиндровый ДВС/коленвал СБ.a3d", "коленвал СБ", "1"},
      {"13", "Мотор/Мотор.a3d", "Мотор", "0.5"},
      {"16", "Редуктор/Reducer.a3d", "Reducer", "0.5"},
  };
  for (const TSampleRow& row : rows) {
    SCOPED_TRACE(row.Sample);
    const std::string out = Out + "/" + row.Command;
    fs::create_directories(out);
    const TRun r = Host(std::string(row.Command) + ",2", {"/b", "--out=" + out, "--end=" + std::string(row.End)});
    EXPECT_NE(r.Output.find("Command 2 returned"), std::string::npos) << r.Output;
    if (row.Runs) {
      ASSERT_EQ(r.Code, 0) << r.Output;
      EXPECT_GE(FinalTime(r.Output), std::atof(row.End) - 1e-9) << r.Output;
    } else {
      EXPECT_EQ(r.Code, 1) << r.Output;
      EXPECT_NE(r.Output.find("Name=Cam - The second body is not set."), std::string::npos) << r.Output;
    }
    const std::string dir = out + "/" + row.Name;
    ASSERT_TRUE(FileExists(dir + "/input.dat"));
    if (row.Runs) EXPECT_TRUE(FileExists(dir + "/" + row.Name + ".xva"));
    EXPECT_EQ(ReadFileBytes(out + "/" + row.Name + ".zcf").rfind("$ Kinemorph CAD format file", 0), 0u);

    // The model directory: the conversion's joints, and the same text again.
    model::TZQMBSObject saved;
    saved.SetPath(out);
    saved.SetName(row.Name);
    ASSERT_TRUE(saved.ReadFromFile(dir)) << dir;
    std::vector<std::string> names, converted;
    for (model::TJoint* j : saved.JointList) names.push_back(j->Name());
    for (const auto& [name, kind] : ConvertedJoints(row.Sample)) converted.push_back(name);
    EXPECT_EQ(names, converted);
    TStringList again;
    saved.Save(again);
    TStringList file;
    file.SetText(DecodeText(ReadFileBytes(dir + "/input.dat")));
    ASSERT_EQ(again.Count(), file.Count());
    for (int i = 0; i < again.Count(); ++i)
      EXPECT_TRUE(again[i] == file[i] || KnownReadBackChange(file[i], again[i]))
          << "line " << i + 1 << ": " << file[i] << " | " << again[i];
    // Read back once more, the text stays.
    const std::string copy = out + "/copy";
    fs::create_directories(copy + "/" + row.Name);
    WriteFileBytes(copy + "/" + row.Name + "/input.dat", base::ModelTextBytes(again));
    model::TZQMBSObject second;
    second.SetPath(copy);
    second.SetName(row.Name);
    ASSERT_TRUE(second.ReadFromFile(copy + "/" + row.Name));
    TStringList third;
    second.Save(third);
    EXPECT_EQ(third.Text(), again.Text());

    // The CAD model file reads back with the bodies of the model.
    cad::TZQCADObject cadModel;
    ASSERT_TRUE(cadModel.ReadFromString(ReadFileBytes(dir + "/input.zqd")));
    EXPECT_EQ(cadModel.BodyList.Count(), saved.BodyList.Count());

    // zqrun on the directory: the command's own final coordinates.
    if (!row.Runs) continue;
    const TRun z = RunShell(Quoted(BuildRoot() + "/bin/zqrun") + " /b --end=" + row.End + " " + Quoted(dir));
    ASSERT_EQ(z.Code, 0) << z.Output;
    EXPECT_EQ(FinalCoordinates(z.Output), FinalCoordinates(r.Output));
    EXPECT_FALSE(FinalCoordinates(r.Output).empty());
  }
}

// Command 5 through the host with its windows: the save dialog (answered
// by the window-shots preload with $ZQ_SHOT_FILE) takes the target; the
// part files are copied there and the saved document names the copies.
TEST_F(HostBatch, Command5SavesTheAssemblyWithCopiesOfItsPartFiles) {
  const std::string source = Out + "/source", target = Out + "/target";
  fs::create_directories(source);
  fs::create_directories(target);
  WriteFileBytes(source + "/Маятник.a3d", ReadFileBytes(SamplePath("Маятник/Маятник.a3d")));
  WriteFileBytes(source + "/Опора.m3d", "support");
  // The rod's file is missing: it is not copied, the rod keeps its name.
  const std::string cmd = "ZQ_SHOT_PREFIX=" + Quoted(Out + "/shot") + " ZQ_SHOT_FILE=" + Quoted(target + "/Копия.a3d") +
                          " sh " + Quoted(std::string(ZQ_SOURCE_DIR) + "/apps/zqhost/run_isolated.sh") +
                          " --offscreen --preload " + Quoted(BuildRoot() + "/apps/zqhost/libzqhost_window_shots.so") +
                          " " + Quoted(BuildRoot() + "/bin/zqhost") + " --doc " + Quoted(source + "/Маятник.a3d") + " " +
                          Quoted(std::string(ZQ_LIBRARY_DIR) + "/ZQ_KS64.rtw") + " 5 model";
  const TRun r = RunShell(cmd);
  ASSERT_EQ(r.Code, 0) << r.Output;
  EXPECT_NE(r.Output.find("file dialog answered with"), std::string::npos) << r.Output;
  ASSERT_TRUE(FileExists(target + "/Копия.a3d")) << r.Output;
  EXPECT_EQ(ReadFileBytes(target + "/Опора.m3d"), "support");
  EXPECT_FALSE(FileExists(target + "/Стержень.m3d"));
  const std::string saved = ReadFileBytes(target + "/Копия.a3d");
  EXPECT_NE(saved.find("file=\"" + target + "/Опора.m3d\";"), std::string::npos) << saved;
  EXPECT_NE(saved.find("file=\"Стержень.m3d\";"), std::string::npos) << saved;
  // The saved document reads as the stand-in host reads it.
  const auto doc = platform::ParseHostDocument(saved, target + "/Копия.a3d");
  EXPECT_EQ(platform::DocumentComponents(*doc).size(), 2u);
}

bool EmptyFolder(const std::string& Folder) { return fs::is_empty(Folder); }

// The host's runs end at their end time: finish conditions give them no
// end, so a "last.fin" in the model's folder that could never hold (its
// constant no number) neither keeps the run going nor is changed. A number
// of the document that is none is refused with its line: no model is built.
TEST_F(HostBatch, RunsEndAtTheirEndTimeAndBadNumbersAreRefused) {
  const std::string out = Out + "/fin";
  fs::create_directories(out + "/Маятник");
  const std::string fin = out + "/Маятник/last.fin";
  const std::string never =
      "with finishcondition;\n  enabled=true; \n  opcode=0; \n  value=nan; \n  operator=0; \n  grouped=false;\nwith end;\n";
  WriteFileBytes(fin, never);
  const TRun r = Host("10,2", {"/b", "--out=" + out, "--end=0.05"});
  ASSERT_EQ(r.Code, 0) << r.Output;
  // At the end time (the last step may pass it), not on.
  EXPECT_GE(FinalTime(r.Output), 0.05 - 1e-9) << r.Output;
  EXPECT_LT(FinalTime(r.Output), 0.06) << r.Output;
  EXPECT_EQ(r.Output.find("finish conditions:"), std::string::npos) << r.Output;
  EXPECT_EQ(ReadFileBytes(fin), never);

  std::string text = ReadFileBytes(SamplePath("Маятник/Маятник.a3d"));
  const size_t at = text.rfind("density=7800;");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 13, "density=nan;");
  const int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
  const std::string document = Out + "/Маятник.a3d";
  WriteFileBytes(document, text);
  const std::string empty = Out + "/empty";
  fs::create_directories(empty);
  const TRun bad = Host("2", {"/b", "--out=" + empty, "--end=0.05"}, document);
  EXPECT_NE(bad.Code, 0) << bad.Output;
  EXPECT_NE(bad.Output.find(document + ", line " + std::to_string(line) + ": not a number: nan"), std::string::npos)
      << bad.Output;
  EXPECT_TRUE(EmptyFolder(empty));
  EXPECT_EQ(ReadFileBytes(document), text);
}


// What makes a batch command 2 fail: a message from the host, a nonzero
// exit, nothing written; the host's process goes on to its end.
TEST_F(HostBatch, FailuresAreToldAndEndTheHostWithAnError) {
  const std::string out = Out + "/out";
  fs::create_directories(out);
  const std::string empty = Out + "/Пустая.a3d";
  WriteFileBytes(empty, "with document; kind=assembly; name=\"Пустая\";\nwith end;\n");
  const std::string notAFolder = Out + "/file";
  WriteFileBytes(notAFolder, "x");
  const struct {
    const char* What;
    std::string Commands, Document;
    std::vector<std::string> Parameters;
    const char* Message;
  } rows[] = {
      {"no active document", "2", "", {"/b", "--out=" + out}, "Host message: Нет активного 3D документа"},
      {"a document without parts", "2", empty, {"/b", "--out=" + out}, "Host message: The document has no parts"},
      {"no --out", "10,2", "", {"/b"}, "Host message: No folder for the model"},
      {"a missing --out", "10,2", "", {"/b", "--out=" + Out + "/missing"}, "Host message: The folder for the model does not exist"},
      {"an --out that is a file", "10,2", "", {"/b", "--out=" + notAFolder}, "Host message: The folder for the model does not exist"},
      {"an --out where nothing can be written", "10,2", "", {"/b", "--out=/proc"}, "Host message: The model cannot be saved in /proc/"},
      // Without a display there is no environment: as in a batch run.
      {"no display and no \"/b\"", "10,2", "", {}, "Host message: No folder for the model"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    const TRun r = Host(row.Commands, row.Parameters, row.Document);
    EXPECT_NE(r.Code, 0) << r.Output;
    EXPECT_NE(r.Output.find(row.Message), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("Command 2 returned"), std::string::npos) << r.Output;
    EXPECT_TRUE(EmptyFolder(out));
    EXPECT_FALSE(fs::exists(Out + "/missing"));
  }
}

// A host that exits with the library still loaded: the units shut down
// before the library's own variables are destroyed. With freed memory
// filled by the allocator, a shut-down that reached a destroyed variable
// would fail the exit instead of passing unseen.
TEST_F(HostBatch, ExitingWithTheLibraryLoadedShutsDownCleanly) {
  ::setenv("MALLOC_PERTURB_", "165", 1);
  for (const char* commands : {"10,2", "12,2", "10"}) {
    const TRun r = Host(commands, {"/b", "--out=" + Out, "--end=0.01"});
    EXPECT_EQ(r.Code, 0) << commands << "\n" << r.Output;
  }
  ::unsetenv("MALLOC_PERTURB_");
}

// The engine: crank, rod and piston in a fixed block, the crank 30° past
// top dead centre. At the run's last frame the coordinates of the run
// place the bodies along the kinematic tree; the joint that closes the loop
// (the cut joint) must hold there: its two bodies' points at the joint's
// place stay together across its axis, and their axes stay parallel, to
// the run's tolerance.
TEST_F(HostBatch, EngineRunsWithItsLoopClosed) {
  const std::string out = Out + "/12";
  fs::create_directories(out);
  const double tolerance = 1e-8;
  const TRun r = Host("12,2", {"/b", "--out=" + out, "--end=1", "--tol=1e-8"});
  ASSERT_EQ(r.Code, 0) << r.Output;
  EXPECT_GE(FinalTime(r.Output), 1 - 1e-9);
  std::vector<double> q;
  {
    std::istringstream in(FinalCoordinates(r.Output));
    double v;
    while (in >> v) q.push_back(v);
  }
  model::TZQMBSObject saved;
  saved.SetPath(out);
  saved.SetName("коленвал СБ");
  ASSERT_TRUE(saved.ReadFromFile(out + "/коленвал СБ"));
  // The initial placement, and the cut joint with its place and axis.
  saved.CalcSystemPosition(true, nullptr);
  model::TJoint* cut = nullptr;
  for (model::TJoint* j : saved.JointList)
    if (j->CutJoint()) {
      ASSERT_EQ(cut, nullptr);
      cut = j;
    }
  ASSERT_NE(cut, nullptr);
  model::TBody* b1 = cut->Body1();
  model::TBody* b2 = cut->Body2();
  ASSERT_TRUE(b1 && b2);
  // The joint's axis and a point on it, from its variable transformation
  // (in body 1's axes at the start, which are the assembly's here).
  numerics::TVector3 axis(0.0);
  for (model::TET* et : cut->GeneralizedData()->ETList)
    if (et->ETType() == model::etRV) axis = et->Axis();
  ASSERT_GT(axis.abs(), 0.5);
  // The pin's place: the point of the document's mate between the cut
  // joint's two parts.
  const std::string file = SamplePath("Одноцилиндровый ДВС/коленвал СБ.a3d");
  const auto doc = platform::ParseHostDocument(ReadFileBytes(file), file);
  numerics::TVector3 place(0.0);
  bool found = false;
  for (platform::THostModelMate* m : doc->Mates.Mates) {
    auto* a = dynamic_cast<platform::THostModelPart*>(m->Side[0].Object ? m->Side[0].Object->GetEntityPart() : nullptr);
    auto* b = dynamic_cast<platform::THostModelPart*>(m->Side[1].Object ? m->Side[1].Object->GetEntityPart() : nullptr);
    if (!a || !b || m->Side[0].Values.size() < 3) continue;
    const bool same = (a->Name == b1->Name() && b->Name == b2->Name()) || (a->Name == b2->Name() && b->Name == b1->Name());
    if (!same) continue;
    place = numerics::TVector3(m->Side[0].Values[0], m->Side[0].Values[1], m->Side[0].Values[2]);
    found = true;
  }
  ASSERT_TRUE(found) << cut->Name();
  auto local = [](model::TBody* B, const numerics::TVector3& P) {
    return B->Orientation.mul(P - B->Position, true);
  };
  const numerics::TVector3 p1 = local(b1, place), p2 = local(b2, place);
  const numerics::TVector3 a1 = b1->Orientation.mul(axis, true), a2 = b2->Orientation.mul(axis, true);
  const numerics::TMatrix3 start1 = b1->Orientation;

  // The run's coordinates: the variable transformations of the tree's
  // joints in joint order, then those of the cut joint (the model keeps its
  // turns in degrees).
  size_t k = 0;
  for (const bool cutJoints : {false, true})
    for (model::TJoint* j : saved.JointList) {
      if (!j->GeneralizedData() || j->CutJoint() != cutJoints) continue;
      for (model::TET* et : j->GeneralizedData()->ETList)
        if (et->Enabled() && (et->ETType() == model::etTV || et->ETType() == model::etRV)) {
          ASSERT_LT(k, q.size());
          const double value = q[k++];
          et->SetCoord(et->ETType() == model::etRV ? value * 180 / 3.14159265358979323846 : value);
        }
    }
  ASSERT_EQ(k, q.size());
  saved.CalcSystemPosition(false, nullptr);
  // The mechanism moved.
  EXPECT_GT((numerics::MatrixColumn(b1->Orientation, 1) - numerics::MatrixColumn(start1, 1)).abs(), 0.1);
  const numerics::TVector3 g1 = b1->Position + b1->Orientation * p1, g2 = b2->Position + b2->Orientation * p2;
  const numerics::TVector3 u1 = b1->Orientation * a1, u2 = b2->Orientation * a2;
  const numerics::TVector3 d = g2 - g1;
  EXPECT_LT((d - u1 * (d * u1)).abs(), tolerance) << "apart across the axis";
  EXPECT_LT((u1 ^ u2).abs(), tolerance) << "axes not parallel";
}

// The frames of a result file in double precision: time, then the
// coordinates, velocities and accelerations of its one subsystem.
std::vector<std::array<double, 4>> PendulumFrames(const std::string& File) {
  const std::string bytes = ReadFileBytes(File);
  std::vector<std::array<double, 4>> frames;
  if (bytes.compare(0, 8, "xvad####") != 0) return frames;
  for (size_t at = 8; at + 32 <= bytes.size(); at += 32) {
    std::array<double, 4> f;
    std::memcpy(f.data(), bytes.data() + at, 32);
    frames.push_back(f);
  }
  return frames;
}

struct TPendulumRow {
  const char* Command;
  const char* Sample;
};

// The period of a physical pendulum let go from rest at θ0 from hanging
// down: T = 4·√(I_O/(m·g·d))·K(sin(θ0/2)), with m, the centre and the
// inertia of the rod from the document's mass data, d and θ0 from its
// placement about the level axle (the y axis through the origin), and
// g = 9.81 along −z. The run's period is the mean of ten swings between
// turning points (where the velocity changes from positive to negative).
TEST_F(HostBatch, PendulumsSwingWithTheirEllipticPeriod) {
  const TPendulumRow rows[] = {{"10", "Маятник/Маятник.a3d"}, {"15", "Маятник_Ex/Маятник.a3d"}};
  for (const TPendulumRow& row : rows) {
    SCOPED_TRACE(row.Sample);
    const std::string file = SamplePath(row.Sample);
    std::unique_ptr<platform::THostModelDocument> doc = platform::ParseHostDocument(ReadFileBytes(file), file);
    // The rod: the moving component, wherever it sits.
    platform::THostModelPart* rod = nullptr;
    std::vector<platform::THostModelPart*> stack = {doc->Top};
    while (!stack.empty()) {
      platform::THostModelPart* p = stack.back();
      stack.pop_back();
      if (p->Name == "Стержень") rod = p;
      for (platform::THostModelPart* s : p->SubParts) stack.push_back(s);
    }
    ASSERT_NE(rod, nullptr);
    ASSERT_EQ(rod->Bodies.size(), 1u);
    const platform::THostMassInertia& mass = rod->Bodies[0]->Mass;
    const double unit = rod->Units == platform::huMillimetre ? 1e-3 : rod->Units == platform::huCentimetre ? 1e-2
                        : rod->Units == platform::huDecimetre ? 1e-1 : 1.0;
    const platform::THostModelPlacement& P = rod->Placement;
    const double x[3] = {P.XAxis.x, P.XAxis.y, P.XAxis.z}, y[3] = {P.YAxis.x, P.YAxis.y, P.YAxis.z};
    const double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    const double o[3] = {P.Origin.x * unit, P.Origin.y * unit, P.Origin.z * unit};
    // Centre in the assembly, and the rod's inertia about the y axis.
    double c[3];
    for (int i = 0; i < 3; ++i) c[i] = o[i] + x[i] * mass.Centre[0] + y[i] * mass.Centre[1] + z[i] * mass.Centre[2];
    const double J[3][3] = {{mass.Jxx, mass.Jxy, mass.Jxz}, {mass.Jxy, mass.Jyy, mass.Jyz}, {mass.Jxz, mass.Jyz, mass.Jzz}};
    const double u[3] = {x[1], y[1], z[1]};  // the y axis in the rod's axes
    double Ju = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) Ju += u[i] * J[i][j] * u[j];
    const double m = mass.Mass;
    const double d = std::hypot(c[0], c[2]);
    const double IO = Ju + m * d * d;
    const double theta0 = std::atan2(c[0], -c[2]);
    ASSERT_GT(std::fabs(theta0), 0.1);
    const double g = 9.81;
    const double expected = 4 * std::sqrt(IO / (m * g * d)) * std::comp_ellint_1(std::sin(std::fabs(theta0) / 2));

    const std::string out = Out + "/" + row.Command;
    fs::create_directories(out);
    const std::string end = std::to_string(11.6 * expected);
    const TRun r = Host(std::string(row.Command) + ",2", {"/b", "--out=" + out, "--end=" + end, "--step=0.001",
                                                           "--method=park", "--tol=1e-10", "--double"});
    ASSERT_EQ(r.Code, 0) << r.Output;
    const auto frames = PendulumFrames(out + "/Маятник/Маятник.xva");
    ASSERT_GT(frames.size(), 1000u);
    std::vector<double> turns;
    for (size_t i = 1; i < frames.size(); ++i) {
      const double v0 = frames[i - 1][2], v1 = frames[i][2];
      if (v0 > 0 && v1 <= 0) turns.push_back(frames[i - 1][0] + (frames[i][0] - frames[i - 1][0]) * v0 / (v0 - v1));
    }
    ASSERT_GE(turns.size(), 11u);
    const double period = (turns[10] - turns[0]) / 10;
    EXPECT_NEAR(period / expected - 1, 0, 1e-6) << "period " << period << ", expected " << expected;
    // The swing spans twice the angle it was let go from (the frames every
    // millisecond miss the turning points by up to ω²θ0·(0.5 ms)²/2).
    double low = 0, high = 0;
    for (const auto& f : frames) low = std::min(low, f[1]), high = std::max(high, f[1]);
    EXPECT_NEAR(high - low, 2 * std::fabs(theta0), 1e-5);
  }
}


// ---------------------------------------------------------------- saves that are stopped

// The files of a model directory that one save of command 2 writes
// together; "<none>" for a missing one.
std::map<std::string, std::string> SavedFiles(const std::string& Dir) {
  std::map<std::string, std::string> files;
  for (const char* name : {"input.dat", "ascdata.ge", "zsurface.dat", "input.zqd"})
    files[name] = FileExists(Dir + "/" + name) ? ReadFileBytes(Dir + "/" + name) : "<none>";
  return files;
}

// The hidden files in a folder: what a save left of itself.
std::vector<std::string> HiddenFiles(const std::string& Dir) {
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(Dir))
    if (e.path().filename().string()[0] == '.') hidden.push_back(e.path().filename().string());
  return hidden;
}

// Two saves of the pendulum into one directory: the shipped document (the
// old save) and a copy with a lighter rod under the same name (the new
// save), so that the model text and the CAD model file differ.
class HostSaveFaults : public HostBatch {
 protected:
  void SetUp() override {
    HostBatch::SetUp();
    std::string text = ReadFileBytes(SamplePath("Маятник/Маятник.a3d"));
    const size_t rod = text.find("density=7800", text.find("name=\"Стержень\""));
    ASSERT_NE(rod, std::string::npos);
    text.replace(rod, 12, "density=2700");
    fs::create_directories(Out + "/light");
    NewDocument = Out + "/light/Маятник.a3d";
    WriteFileBytes(NewDocument, text);
    ASSERT_EQ(Host("2", {"/b", "--out=" + Saved("old"), "--end=0.01"}, SamplePath("Маятник/Маятник.a3d")).Code, 0);
    ASSERT_EQ(Host("2", {"/b", "--out=" + Saved("new"), "--end=0.01"}, NewDocument).Code, 0);
    OldFiles = SavedFiles(Out + "/old/Маятник");
    NewFiles = SavedFiles(Out + "/new/Маятник");
    ASSERT_NE(OldFiles["input.dat"], NewFiles["input.dat"]);
    ASSERT_NE(OldFiles["input.zqd"], NewFiles["input.zqd"]);
    ASSERT_NE(OldFiles["input.zqd"], "<none>");
  }
  // A folder for the runs, made anew.
  std::string Saved(const std::string& Name) {
    const std::string dir = Out + "/" + Name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
  }
  // A folder holding the old save, for the new save to replace.
  std::string OldSave(const std::string& Name) {
    const std::string out = Saved(Name);
    fs::copy(Out + "/old", out, fs::copy_options::recursive);
    return out;
  }
  // The command of a host that saves the new document into Out.
  std::string SaveCommand(const std::string& Out_) const {
    return "sh " + Quoted(std::string(ZQ_SOURCE_DIR) + "/apps/zqhost/run_isolated.sh") + " --preload " +
           Quoted(ZQ_SAVE_FAULTS_LIBRARY) + " " + Quoted(BuildRoot() + "/bin/zqhost") + " --doc " +
           Quoted(NewDocument) + " " + Quoted(std::string(ZQ_LIBRARY_DIR) + "/ZQ_KS64.rtw") +
           " 2 model /b --out=" + Quoted(Out_) + " --end=0.01";
  }
  std::string NewDocument;
  std::map<std::string, std::string> OldFiles, NewFiles;
};

// The host killed at each change of a file of the model directory (each
// write into a file, each rename onto a name, each removal): read back, the
// directory holds the old save or the new one, every file of the same save,
// and the CAD model file reads.
TEST_F(HostSaveFaults, ASaveKilledAtEachChangeLeavesTheDirectoryOfOneSave) {
  int kills = 0, oldSeen = 0, newSeen = 0;
  for (int k = 0; k < 80; ++k) {
    const std::string out = OldSave("kill" + std::to_string(k));
    const std::string dir = out + "/Маятник";
    const std::string when = "killed at change " + std::to_string(k);
    const TRun r = RunShell("ZQ_FAULT_FOLDER=" + Quoted(dir) + " ZQ_FAULT_KILL_AT=" + std::to_string(k) + " " +
                            SaveCommand(out));
    // The CAD model file read first, as command 3 reads it; then the
    // directory.
    cad::TZQCADObject cadModel;
    ASSERT_TRUE(cadModel.ReadFromFile(dir + "/input.zqd")) << when << "\n" << r.Output;
    EXPECT_EQ(cadModel.BodyList.Count(), 2) << when;
    const std::map<std::string, std::string> now = SavedFiles(dir);
    const bool isOld = now == OldFiles, isNew = now == NewFiles;
    EXPECT_TRUE(isOld || isNew) << when << ": input.dat of " << now.at("input.dat").size() << " bytes, input.zqd of "
                                << now.at("input.zqd").size() << ", ascdata.ge of " << now.at("ascdata.ge").size();
    model::TZQMBSObject saved;
    saved.SetPath(out);
    saved.SetName("Маятник");
    ASSERT_TRUE(saved.ReadFromFile(dir)) << when;
    EXPECT_TRUE(SavedFiles(dir) == now) << when << ": the read of the directory changed its files";
    EXPECT_EQ(HiddenFiles(dir), std::vector<std::string>()) << when;
    oldSeen += isOld;
    newSeen += isNew;
    if (r.Code == 0) {
      // The host ran through: fewer changes than k.
      EXPECT_TRUE(isNew) << when;
      break;
    }
    ASSERT_EQ(r.Code, 128 + SIGKILL) << when << "\n" << r.Output;
    ++kills;
  }
  // Every file of the save and the replacement itself were cut into.
  EXPECT_GE(kills, 8);
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(newSeen, 1);
}

// A disk that fills while the host saves (a file-size limit on the host,
// beyond which a write fails as on a full disk): whichever file cannot be
// written, the old save stays whole, the message names that file and the
// host ends with an error.
TEST_F(HostSaveFaults, AFullDiskKeepsTheOldSaveAndEndsTheHostWithAnError) {
  const char* order[] = {"input.dat", "ascdata.ge", "input.zqd"};
  for (const char* tooLarge : order) {
    SCOPED_TRACE(tooLarge);
    const rlim_t limit = NewFiles[tooLarge].size() - 1;
    // The first file of the save that does not fit.
    std::string failed;
    for (const char* name : order)
      if (failed.empty() && NewFiles[name].size() > limit) failed = name;
    const std::string out = OldSave(std::string("full-") + tooLarge);
    const std::string dir = out + "/Маятник";
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const std::string command = SaveCommand(out);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(pipe[1], 1);
      ::dup2(pipe[1], 2);
      ::close(pipe[0]);
      // A write beyond the limit then fails with EFBIG instead of ending
      // the process.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit fsize{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &fsize) != 0) ::_exit(99);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(98);
    }
    ::close(pipe[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("File write error -> \"" + dir + "/" + failed + "\""), std::string::npos) << output;
    EXPECT_NE(output.find("Host message: The model cannot be saved in " + dir), std::string::npos) << output;
    EXPECT_TRUE(SavedFiles(dir) == OldFiles) << output;
    EXPECT_EQ(HiddenFiles(dir), std::vector<std::string>()) << output;
  }
}

// The files of a folder with their bytes and times of change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> FolderState(const std::string& Folder) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> state;
  for (const auto& e : fs::recursive_directory_iterator(Folder))
    if (e.is_regular_file()) state[e.path().string()] = {ReadFileBytes(e.path().string()), e.last_write_time()};
  return state;
}

// Documents the host's reader refuses: a batch command 2 on them ends with
// the document's line, a nonzero exit and nothing written, and the folder
// of the documents is as it was.
TEST_F(HostBatch, RefusedDocumentsEndTheBatchWithTheirLine) {
  const std::string in = Out + "/in", out = Out + "/out";
  fs::create_directories(in);
  fs::create_directories(out);
  const std::string head = "with document; kind=assembly; name=\"T\";\nwith component; name=\"A\";\n";
  auto nested = [](int N) {
    std::string s = "with document; kind=assembly; name=\"N\";\n";
    for (int i = 0; i < N; ++i) s += "with component; name=\"A\";\nwith body; density=1000; box=0,0,0,1,1,1;\n";
    for (int i = 0; i < N; ++i) s += "with componentend;\n";
    return s + "with end;\n";
  };
  const struct {
    const char* Name;
    std::string Text;
    const char* Message;
  } rows[] = {
      {"face.a3d",
       head + "with body; density=1000;\nwith face;\n  vertices=0,0,0, 1,0,0, 0,1,0;\n  triangles=0,1,3;\n"
              "with componentend; with end;\n",
       "line 6: a triangle index 3 beyond the 3 vertices of the face"},
      {"index.a3d",
       head + "with body; density=1000;\nwith face;\n  vertices=0,0,0, 1,0,0, 0,1,0;\n  triangles=-1,1,2;\n"
              "with componentend; with end;\n",
       "line 6: a triangle index is negative: -1,1,2"},
      {"density.a3d", head + "with body;\n  density=-7800; box=0,0,0,1,1,1;\nwith componentend; with end;\n",
       "line 4: a density is not negative: -7800"},
      {"axis.a3d", head + "  xaxis=0,0,0;\nwith componentend; with end;\n", "line 3: an axis of zero length: 0,0,0"},
      {"sphere.a3d", "with document;\nwith component; name=\"A\";\nwith body; density=1000;\nsphere=0,0,0,10,4096;\nwith end;\n",
       "line 4: the primitives of the document make more than 262144 triangles"},
      {"deep2000.a3d", nested(2000), "line 514: components and patterns nested more than 256 deep"},
      {"deep20000.a3d", nested(20000), "line 514: components and patterns nested more than 256 deep"},
  };
  for (const auto& row : rows) WriteFileBytes(in + "/" + row.Name, row.Text);
  const auto before = FolderState(in);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string document = in + "/" + row.Name;
    const TRun r = Host("2", {"/b", "--out=" + out}, document);
    EXPECT_EQ(r.Code, 1) << r.Output;
    EXPECT_NE(r.Output.find("zqhost: " + document + ", " + row.Message), std::string::npos) << r.Output;
    EXPECT_TRUE(EmptyFolder(out));
  }
  EXPECT_EQ(FolderState(in), before);
}

}  // namespace
