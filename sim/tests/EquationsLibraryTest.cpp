#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/forces/ForceLaws.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "sim/core/subsystem/ModelExternalFunctions.h"
#include "sim/tests/EquationsLibraryFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

bool Mapped(const std::string& File) {
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find(std::filesystem::weakly_canonical(File).string()) != std::string::npos;
}

// The entry of the loaded library, taken as named.
void* Export(const TSimSubsystem& ss, const char* Name) { return ss.GetExternalFunction(Name); }

}  // namespace

// Versions, "_" names, required entries by generation method and optional
// entries: which libraries bind and which leave the subsystem numeric.
TEST(EquationsLibrary, VersionsNamesAndRequiredEntries) {
  struct Case {
    const char* Variant;
    int Method;
    int Language;
    bool Numeric;
    int Version;
  };
  const Case cases[] = {
      {"full", 2, 0, false, 90},
      {"nover", 2, 0, false, 90},        // no "ZQVer": version 9.0
      {"v40", 2, 0, false, 40},          // the lowest accepted
      {"v39", 2, 0, true, 39},           // rejected
      {"underscore", 2, 1, false, 90},   // a C model finds "_AllCalc"
      {"underscore", 2, 0, true, 90},    // a Pascal model does not, nor "_ZQVer"
      {"noeq", 1, 0, false, 90},         // the articulated method needs no "EqCalc"
      {"noeq", 0, 0, true, 90},          // the direct one does
      {"noeq", 2, 0, true, 90},
      {"noeq", 3, 0, true, 90},
      {"nomassm", 1, 0, true, 90},
      {"nomassm", 0, 0, false, 90},
      {"nodb", 0, 0, true, 90},
      {"nodb", 2, 0, false, 90},
      {"noeq", 4, 0, false, 90},         // method 4: no method-specific entries
      {"noallcalc", 2, 0, true, 90},
      {"notrack", 2, 0, false, 90},      // "TrackProfile" is optional
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.Variant) + " method " + std::to_string(c.Method) + " language " +
                             std::to_string(c.Language);
    TEquationsLibraryFixture f;
    TSimSubsystem& ss = f.Subsystem(f.MainModel(c.Variant), c.Method, c.Language);
    EXPECT_TRUE(ss.InitDLL(1)) << what;
    EXPECT_TRUE(ss.DLLPresented) << what;
    EXPECT_TRUE(ss.LibHandle.Loaded()) << what;  // a rejected library stays loaded
    EXPECT_EQ(ss.NumericEquations(), c.Numeric) << what;
    EXPECT_EQ(ModelVersion, c.Version) << what;
    const AllProcRec& e = ss.ssAllProc;
    // Entries 10, 19 and 22 are never looked up.
    EXPECT_FALSE(e.DoLinCon || e.DoEqHlp || e.DoLinMatr) << what;
    if (c.Version < 40) {
      // Nothing resolved, the memory routine not called.
      const AllProcRec none;
      EXPECT_EQ(std::memcmp(&e, &none, sizeof e), 0) << what;
      EXPECT_EQ(zq_eqlib_probe.inpz_calls, 0) << what;
      continue;
    }
    // The memory routine runs whenever it is resolved, bound or not.
    EXPECT_EQ(zq_eqlib_probe.inpz_calls, e.DoInitPz ? 1 : 0) << what;
    // Every entry that exists is resolved, even when the binding failed.
    const bool named = std::string(c.Variant) != "underscore" || c.Language == 1;
    EXPECT_EQ(e.DoAi0 != nullptr, named) << what;
    EXPECT_EQ(e.DoInitPz != nullptr, named) << what;
    EXPECT_EQ(e.DoSimb != nullptr, named && std::string(c.Variant) != "noallcalc") << what;
    if (c.Language == 1) EXPECT_EQ((void*)e.DoSimb, Export(ss, "_AllCalc")) << what;
    // Method-specific entries are looked up by their method only.
    const bool eq = named && std::string(c.Variant) != "noeq" && (c.Method == 0 || c.Method == 2 || c.Method == 3);
    EXPECT_EQ(e.DoEq != nullptr, eq) << what;
    EXPECT_EQ(e.DoDB != nullptr, named && c.Method == 0 && std::string(c.Variant) != "nodb") << what;
    EXPECT_EQ(e.DoInertiaTensorForBody != nullptr, named && c.Method == 1 && std::string(c.Variant) != "nomassm")
        << what;
    EXPECT_EQ(e.DoRij != nullptr, named && c.Method == 1) << what;
    EXPECT_EQ(e.DoSij != nullptr, named && c.Method >= 0 && c.Method <= 3) << what;
    EXPECT_EQ(e.GetTrackProfile != nullptr, named && std::string(c.Variant) != "notrack") << what;
    EXPECT_EQ(e.GetTrackStiffness != nullptr, named) << what;
    // Optional entries the library lacks stay null.
    EXPECT_FALSE(e.DoLinFrc || e.Get1stOrderODE || e.ForceFuncCalc || e.GetJointForcesP) << what;
    EXPECT_EQ(ss.SymbolicParallel(), !c.Numeric) << what;
    // A missing required entry shows nothing; the log names it.
    EXPECT_TRUE(f.Messages.empty()) << what;
    if (std::string(c.Variant) == "noallcalc") EXPECT_TRUE(f.Logged("\"AllCalc\"")) << what;
    if (std::string(c.Variant) == "noeq" && c.Numeric) EXPECT_TRUE(f.Logged("\"EqCalc\"")) << what;
    EXPECT_TRUE(f.Logged("loaded " + EquationLibraryFolder(c.Variant) + "/ZqTask64.so")) << what;
  }
}

// A library below version 4.0 is reported with its version and the
// program's; its named exports stay reachable.
TEST(EquationsLibrary, TooOldLibraryIsReported) {
  TEquationsLibraryFixture f;
  TSimSubsystem& ss = f.Subsystem(f.MainModel("v39"));
  ss.InitDLL(1);
  ASSERT_EQ(f.Messages.size(), 1u);
  EXPECT_EQ(f.Messages[0].Type, platform::mtError);
  const std::string expected = Format(base::LocalisedStrings(786), {"pendulum", "3.9", "9.0"});
  EXPECT_EQ(f.Messages[0].Text, expected);
  EXPECT_NE(f.Messages[0].Text.find("3.9"), std::string::npos);
  EXPECT_NE(f.Messages[0].Text.find("9.0"), std::string::npos);
  EXPECT_TRUE(ss.NumericEquations());
  EXPECT_NE(ss.GetExternalFunction("PendulumLength"), nullptr);
  f.FreeSubsystems();
  // Nothing was resolved, so no memory routine ran on release either.
  EXPECT_EQ(zq_eqlib_probe.freepz_calls, 0);
  EXPECT_EQ(zq_eqlib_probe.unloads, zq_eqlib_probe.loads);
}

// A symbolic model without its library is told so, in a dialog even in an
// unattended run, and runs on numeric equations.
TEST(EquationsLibrary, MissingLibraryIsReported) {
  for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
    TEquationsLibraryFixture f;
    const uint8_t oldMode = base::RunMode;
    base::RunMode = mode;
    TSimSubsystem& ss = f.Subsystem(f.MainModel("no-such-model"));
    ss.InitDLL(1);
    base::RunMode = oldMode;
    EXPECT_FALSE(ss.DLLPresented);
    EXPECT_TRUE(ss.NumericEquations());
    ASSERT_EQ(f.Messages.size(), 1u) << int(mode);
    EXPECT_EQ(f.Messages[0].Type, platform::mtWarning);
    EXPECT_EQ(f.Messages[0].Text, Format(base::LocalisedStrings(2385), {"no-such-model", "ZqTask64"}));
    EXPECT_EQ(zq_eqlib_probe.loads, 0);
  }
}

// A model handed over by the CAD link, and a model that does not want
// symbolic equations, load nothing and show nothing, with the file there.
TEST(EquationsLibrary, CadModelsAndNumericModelsLoadNothing) {
  for (bool cad : {true, false}) {
    TEquationsLibraryFixture f;
    ExternalTask = cad;
    TSimSubsystem& ss = f.Subsystem(f.MainModel("full", /*Symbolic=*/cad));
    EXPECT_EQ(ss.NumericEquations(), cad);  // from construction on
    ss.InitDLL(1);
    EXPECT_EQ(ss.DLLPresented, !cad);
    EXPECT_FALSE(ss.LibHandle.Loaded());
    EXPECT_TRUE(ss.NumericEquations());
    EXPECT_EQ(ss.ssAllProc.DoSimb, nullptr);
    EXPECT_TRUE(f.Messages.empty());
    EXPECT_EQ(zq_eqlib_probe.loads, 0);
    EXPECT_EQ(ss.GetExternalFunction("PendulumLength"), nullptr);
  }
}

// A subsystem left on numeric equations with its library loaded (its
// version too old) gives the model's external forces and time functions
// their named functions through the model's external-function event; a
// bound library takes no part (its model computes them itself).
TEST(EquationsLibrary, ANumericSubsystemsLibraryGivesTheModelItsNamedFunctions) {
  TEquationsLibraryFixture f;
  model::TZQMBSObject& bound = f.MainModel("full");
  TSimSubsystem& full = f.Subsystem(bound);
  full.InitDLL(1);
  ASSERT_FALSE(full.NumericEquations());
  EXPECT_FALSE(bound.ONExternalFunction);

  model::TZQMBSObject& main = f.MainModel("v39");
  TSimSubsystem& ss = f.Subsystem(main);
  ss.InitDLL(1);
  ASSERT_TRUE(ss.NumericEquations());
  ASSERT_TRUE(main.ONExternalFunction);
  model::TBFrcExternal force(nullptr);
  force.FunctionName = "PendulumLength";
  main.ONExternalFunction(&force);
  ASSERT_NE(force.ExternalBipolarFunction, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(force.ExternalBipolarFunction), ss.GetExternalFunction("PendulumLength"));
  EXPECT_EQ(reinterpret_cast<double (*)()>(reinterpret_cast<void*>(force.ExternalBipolarFunction))(), 0.7);
  // Only the model's own subsystems are asked, and only for what they have.
  EXPECT_EQ(ExternalFunctionOfModel(&bound, "PendulumLength"), nullptr);
  force.FunctionName = "NoSuchFunction";
  main.ONExternalFunction(&force);
  EXPECT_EQ(force.ExternalBipolarFunction, nullptr);
}

// Named functions come from the loaded library as named, never with "_".
TEST(EquationsLibrary, ExternalFunctionsAreTakenAsNamed) {
  TEquationsLibraryFixture f;
  TSimSubsystem& ss = f.Subsystem(f.MainModel("underscore"), 2, 1);
  ss.InitDLL(1);
  ASSERT_FALSE(ss.NumericEquations());
  EXPECT_EQ(ss.GetExternalFunction("PendulumLength"), nullptr);
  auto length = reinterpret_cast<double (*)()>(ss.GetExternalFunction("_PendulumLength"));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length(), 0.7);
  EXPECT_EQ(TSimSubsystem().GetExternalFunction("_PendulumLength"), nullptr);
}

// Sub-models of one parent model share the first one's library: it is
// loaded once, its memory is made for the whole group and released once;
// names that differ in letter case are the same model.
TEST(EquationsLibrary, IdenticalSubModelsShareOneLibrary) {
  TEquationsLibraryFixture f;
  model::TZQMBSObject& main = f.MainModel("v40");
  f.Subsystem(main);
  TSimSubsystem& first = f.Subsystem(f.SubModel(main, "full"));
  TSimSubsystem& second = f.Subsystem(f.SubModel(main, "Full"));
  TSimSubsystem& other = f.Subsystem(f.SubModel(main, "nover"));
  const std::vector<int32_t> numbers = BindSubsystemEquations(false);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 1, 2, 1}));
  EXPECT_TRUE(first.LibHandle.Loaded());
  EXPECT_FALSE(second.LibHandle.Loaded());
  EXPECT_TRUE(other.LibHandle.Loaded());
  EXPECT_EQ(first.NSubsIdentical, 2);
  EXPECT_EQ(other.NSubsIdentical, 1);
  EXPECT_FALSE(second.NumericEquations());
  EXPECT_EQ(std::memcmp(&second.ssAllProc, &first.ssAllProc, sizeof(AllProcRec)), 0);
  EXPECT_NE(first.ssAllProc.DoSimb, nullptr);
  // Three files, each loaded once; InPzMem(2) once, for the group.
  EXPECT_EQ(zq_eqlib_probe.loads, 3);
  ASSERT_EQ(zq_eqlib_probe.inpz_calls, 3);
  EXPECT_EQ(zq_eqlib_probe.inpz_values[0], 1);
  EXPECT_EQ(zq_eqlib_probe.inpz_values[1], 2);
  EXPECT_EQ(zq_eqlib_probe.inpz_values[2], 1);
  f.FreeSubsystems();
  ASSERT_EQ(zq_eqlib_probe.freepz_calls, 3);
  int twos = 0;
  for (int i = 0; i < 3; ++i) twos += zq_eqlib_probe.freepz_values[i] == 2;
  EXPECT_EQ(twos, 1);
  EXPECT_EQ(zq_eqlib_probe.unloads, 3);
}

// With the input model given, the groups run on numeric equations and load
// nothing; the numbers are the same.
TEST(EquationsLibrary, GivenInputModelGroupsAreNumeric) {
  TEquationsLibraryFixture f;
  model::TZQMBSObject& main = f.MainModel("no-such-model", false);
  f.Subsystem(main);
  TSimSubsystem& a = f.Subsystem(f.SubModel(main, "full"));
  TSimSubsystem& b = f.Subsystem(f.SubModel(main, "FULL"));
  EXPECT_EQ(BindSubsystemEquations(true), (std::vector<int32_t>{1, 1, 2}));
  EXPECT_TRUE(a.NumericEquations());
  EXPECT_TRUE(b.NumericEquations());
  EXPECT_EQ(zq_eqlib_probe.loads, 0);
}

// The library reads the connection record it is handed at the record's
// fixed offsets.
TEST(EquationsLibrary, ConnectionRecordReadsBackAtItsOffsets) {
  TEquationsLibraryFixture f;
  TSimSubsystem& ss = f.Subsystem(f.MainModel("full"));
  ss.InitDLL(1);
  ASSERT_NE(ss.ssAllProc.DoInitVars, nullptr);
  int32_t sindx[3] = {1, 1, 2}, nav[3] = {0, 4, 0};
  VectRPtr blocks[3] = {};
  double values[10] = {};
  CommonDataRec common;
  common.KinemCalculation = 1;
  DllConnRec rec;
  std::memset(static_cast<void*>(&rec), 0xA5, sizeof rec);  // padding bytes too
  rec.SIndx = sindx;
  rec.NSubsys = 3;
  rec.PArr = &blocks[0];
  rec.UVarsPtr = values;
  rec.RwDllPar = nullptr;
  rec.frictset = nullptr;
  rec.nfrictset = 0;
  rec.CommonDataSource = &common;
  rec.GetVarsProcPtr = &values[1];
  rec.FrcJCalc_ = 0;
  rec.bForce = &blocks[1];
  rec.bMoment = &blocks[2];
  rec.bQuaternion = reinterpret_cast<VectRPtr*>(&values[2]);
  rec.eQuaternion = reinterpret_cast<VectRPtr*>(&values[3]);
  rec.mass = reinterpret_cast<VectRPtr*>(&values[4]);
  rec.rcenter = reinterpret_cast<VectRPtr*>(&values[5]);
  rec.tinertia = reinterpret_cast<VectRPtr*>(&values[6]);
  rec.NAV = nav;
  ss.ssAllProc.DoInitVars(&rec);
  const ZqEqlibProbe& p = zq_eqlib_probe;
  EXPECT_EQ(p.initdata_calls, 1);
  EXPECT_EQ(p.conn_address, &rec);
  EXPECT_EQ(std::memcmp(p.conn_bytes, &rec, 144), 0);
  EXPECT_EQ(p.conn_sindx, sindx);
  EXPECT_EQ(p.conn_sindx[2], 2);
  EXPECT_EQ(p.conn_nsubsys, 3);
  EXPECT_EQ(p.conn_parr, &blocks[0]);
  EXPECT_EQ(p.conn_uvars, values);
  EXPECT_EQ(p.conn_rwdllpar, nullptr);
  EXPECT_EQ(p.conn_frictset, nullptr);
  EXPECT_EQ(p.conn_nfrictset, 0);
  EXPECT_EQ(p.conn_common, &common);
  EXPECT_EQ(p.conn_getvars, &values[1]);
  EXPECT_EQ(p.conn_frcjcalc, 0);
  EXPECT_EQ(p.conn_bforce, &blocks[1]);
  EXPECT_EQ(p.conn_bmoment, &blocks[2]);
  EXPECT_EQ(p.conn_bquaternion, &values[2]);
  EXPECT_EQ(p.conn_equaternion, &values[3]);
  EXPECT_EQ(p.conn_mass, &values[4]);
  EXPECT_EQ(p.conn_rcenter, &values[5]);
  EXPECT_EQ(p.conn_tinertia, &values[6]);
  EXPECT_EQ(p.conn_nav, nav);
}

// Files that are no libraries, are cut short or are built for another
// machine leave the subsystem numeric without a message; the log says why.
TEST(EquationsLibrary, UnloadableFilesGiveNumericEquations) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("zq-eqlib-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const std::string good = ReadFileBytes(EquationLibraryFolder("full") + "/ZqTask64.so");
  ASSERT_GT(good.size(), 64u);
  std::string foreign = good;
  foreign[18] = char(0xB7);  // e_machine: another processor
  foreign[19] = 0;
  const struct {
    const char* Name;
    std::string Bytes;
  } files[] = {{"empty", ""}, {"text", "not a library\n"}, {"truncated", good.substr(0, 64)},
               {"half", good.substr(0, good.size() / 2)}, {"foreign", foreign}};
  for (const auto& file : files) {
    fs::create_directories(root / file.Name);
    {
      std::ofstream out(root / file.Name / "ZqTask64.so", std::ios::binary);
      out << file.Bytes;
    }
    TEquationsLibraryFixture f;
    model::TZQMBSObject& model = f.MainModel(file.Name);
    model.fPath = root.string();
    TSimSubsystem ss(&model);
    ss.InitDLL(1);
    EXPECT_TRUE(ss.DLLPresented) << file.Name;
    EXPECT_FALSE(ss.LibHandle.Loaded()) << file.Name;
    EXPECT_TRUE(ss.NumericEquations()) << file.Name;
    EXPECT_TRUE(f.Messages.empty()) << file.Name;
    EXPECT_TRUE(f.Logged("cannot load " + (root / file.Name / "ZqTask64.so").string())) << file.Name;
  }
  fs::remove_all(root);
}

// A sub-model whose parent name is not a plain folder name has no library
// folder: nothing is loaded, numeric equations, and the user is told.
TEST(EquationsLibrary, NoLibraryOutsideThePlainModelFolder) {
  for (const char* name : {"../full", "full/../full", "/full"}) {
    TEquationsLibraryFixture f;
    model::TZQMBSObject& main = f.MainModel("no-such-model");
    TSimSubsystem& ss = f.Subsystem(f.SubModel(main, name));
    EXPECT_EQ(ss.FullPath, "");
    ss.InitDLL(1);
    EXPECT_TRUE(ss.NumericEquations()) << name;
    EXPECT_FALSE(ss.LibHandle.Loaded()) << name;
    EXPECT_EQ(zq_eqlib_probe.loads, 0) << name;
    ASSERT_EQ(f.Messages.size(), 1u) << name;
    EXPECT_EQ(f.Messages[0].Text, Format(base::LocalisedStrings(302), {name}));
  }
}

// Binding and releasing a hundred times leaves no library mapped and calls
// the memory routines in pairs.
TEST(EquationsLibrary, RepeatedBindingReleasesEverything) {
  TEquationsLibraryFixture f;
  model::TZQMBSObject& model = f.MainModel("full");
  const std::string file = EquationLibraryFolder("full") + "/ZqTask64.so";
  for (int i = 0; i < 100; ++i) {
    {
      TSimSubsystem ss(&model);
      ss.InitDLL(3);
      ASSERT_FALSE(ss.NumericEquations());
      ASSERT_TRUE(Mapped(file));
    }
    ASSERT_FALSE(Mapped(file)) << i;
  }
  EXPECT_EQ(zq_eqlib_probe.loads, 100);
  EXPECT_EQ(zq_eqlib_probe.unloads, 100);
  EXPECT_EQ(zq_eqlib_probe.inpz_calls, 100);
  EXPECT_EQ(zq_eqlib_probe.freepz_calls, 100);
  EXPECT_EQ(zq_eqlib_probe.freepz_last, 3);
}
