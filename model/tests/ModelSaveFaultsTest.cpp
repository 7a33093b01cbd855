// Saving a model directory when the disk lets the save down: a save killed
// before any change of a file on disk, or one whose write fails with a full
// disk, leaves every file of the directory whole, old or new, and input.dat
// never empty or cut short. Also the model text's own bad input: a failed
// expression check, a newer version in batch mode, and the side files that
// a single-file read leaves alone.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <climits>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/elements/InputOptions.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ModelFileHelpers.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;
namespace fs = std::filesystem;

namespace {

// The faults planned for this program: the n-th change of a file below
// Folder (a rename or an unlink) kills the program just before it happens;
// the n-th write into a file below Folder puts half of its bytes on the
// disk and then fails as on a full disk. Nothing is planned while Folder is
// empty.
struct TFaultPlan {
  std::string Folder;
  int KillAtChange = -1;
  int FailWrite = -1;
  int Changes = 0;
  int Writes = 0;
};
TFaultPlan gPlan;

constexpr int KilledExit = 42;

bool Below(const std::string& Path) {
  return !gPlan.Folder.empty() && Path.rfind(gPlan.Folder + "/", 0) == 0;
}

void CountChange(const char* Path) {
  if (Path && Below(Path) && gPlan.Changes++ == gPlan.KillAtChange) ::_exit(KilledExit);
}

std::string FdPath(int Fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(Fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

}  // namespace

// These stand in for the system's calls in this test program and forward to
// them.
extern "C" int rename(const char* From, const char* To) {
  using TRename = int (*)(const char*, const char*);
  static TRename real = reinterpret_cast<TRename>(::dlsym(RTLD_NEXT, "rename"));
  CountChange(To);
  return real(From, To);
}

extern "C" int unlink(const char* Path) {
  using TUnlink = int (*)(const char*);
  static TUnlink real = reinterpret_cast<TUnlink>(::dlsym(RTLD_NEXT, "unlink"));
  CountChange(Path);
  return real(Path);
}

extern "C" ssize_t write(int Fd, const void* Buffer, size_t Count) {
  using TWrite = ssize_t (*)(int, const void*, size_t);
  static TWrite real = reinterpret_cast<TWrite>(::dlsym(RTLD_NEXT, "write"));
  if (gPlan.FailWrite >= 0 && Below(FdPath(Fd)) && gPlan.Writes++ == gPlan.FailWrite) {
    if (Count > 1) real(Fd, Buffer, Count / 2);
    errno = ENOSPC;
    return -1;
  }
  return real(Fd, Buffer, Count);
}

namespace {

using filetests::Bytes;
using filetests::Crlf;
using filetests::GoldenFolder;
using filetests::Put;

// A picture with a mesh kept outside the model text: its block in
// ascdata.ge is Mesh; reading a block keeps what it read in Loaded.
class TMeshPicture : public TModelGraphicObject {
 public:
  using TModelGraphicObject::TModelGraphicObject;
  void Save(TStringList& Lines) override { Lines.Add("with go; name=\"" + Name() + "\";"); }
  bool ASCObjectsExist() override { return true; }
  void SaveGEofASCTypeToBinaryFile(TStream& S) override { S.WriteString(Mesh); }
  void LoadGEofASCTypeFromBinaryFile(TStream& S) override {
    Loaded.resize(size_t(S.Size() - S.Position()));
    if (!Loaded.empty()) S.ReadBuffer(Loaded.data(), int64_t(Loaded.size()));
  }
  std::string Mesh = "new meshes";
  std::string Loaded;
};

class ModelSaveFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    std::random_device rd;
    Root = fs::weakly_canonical(fs::temp_directory_path()) / ("zq_savefaults_" + std::to_string(rd()));
    fs::create_directories(Root);
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{r.Buttons.Contains(platform::mbYes) ? platform::mrYes : platform::mrOk, false};
    });
    Base0.SetName("Base0");
    OldBase = Base0Body;
    Base0Body = &Base0;
    OldErrorHook = base::ReadErrorHook;
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { ReadErrors.push_back(Code); };
    OldFolder = base::ActiveModelFolder;
    OldName = base::ActiveModelName;
    InputOptions = std::make_unique<TInputOptions>();
    InputOptions->SaveHistory = true;
  }
  void TearDown() override {
    gPlan = TFaultPlan();
    platform::SetMessageHandler(OldHandler);
    Base0Body = OldBase;
    base::ReadErrorHook = OldErrorHook;
    base::BatchMode = false;
    base::ActiveModelFolder = OldFolder;
    base::ActiveModelName = OldName;
    InputOptions.reset();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }

  // The golden pendulum as it stands before the save: its text, the meshes
  // of an earlier save and a compiled equations library.
  fs::path OldDirectory(const std::string& Where) {
    const fs::path dir = Root / Where / "Pendulum";
    fs::create_directories(dir);
    fs::copy_file(fs::path(GoldenFolder) / "Pendulum" / "input.dat", dir / "input.dat");
    Put(dir / "ascdata.ge", OldMeshes);
    Put(dir / "ZqTask64.so", "library");
    return dir;
  }
  // The change that is saved: a picture with a mesh and another size.
  static void Change(TZQMBSObject& Model) {
    auto* picture = new TMeshPicture(&Model);
    picture->SetName("mesh");
    Model.GOList.Add(picture);
    Model.SetObjectSize(2.5);
    Model.SetModified(true);
  }
  // The files of a directory that the save may touch.
  struct TFiles {
    std::string Text, Meshes, History;
    bool Library = false, HasHistory = false;
  };
  static TFiles FilesOf(const fs::path& Dir) {
    TFiles f;
    f.Text = Bytes(Dir / "input.dat");
    f.Meshes = Bytes(Dir / "ascdata.ge");
    f.Library = fs::exists(Dir / "ZqTask64.so");
    f.HasHistory = fs::exists(Dir / "History" / "input1.dat");
    if (f.HasHistory) f.History = Bytes(Dir / "History" / "input1.dat");
    return f;
  }
  // Every file is whole, old or new; the compiled library goes and the
  // meshes change only after the new text is in place.
  void ExpectWhole(const TFiles& Now, const TFiles& Old, const TFiles& New, const std::string& When) {
    EXPECT_TRUE(Now.Text == Old.Text || Now.Text == New.Text) << When << ": input.dat is\n" << Now.Text;
    EXPECT_TRUE(Now.Meshes == Old.Meshes || Now.Meshes == New.Meshes) << When << ": ascdata.ge is " << Now.Meshes;
    if (Now.HasHistory) {
      EXPECT_EQ(Now.History, Old.Text) << When << ": the history copy is not the old text";
    }
    if (!Now.Library) {
      EXPECT_EQ(Now.Text, New.Text) << When << ": library gone before the new text";
    }
    if (Now.Meshes == New.Meshes) {
      EXPECT_EQ(Now.Text, New.Text) << When << ": new meshes beside the old text";
    }
  }
  // What an uninterrupted save leaves.
  TFiles NewFiles() {
    const fs::path dir = OldDirectory("whole");
    TZQMBSObject model;
    EXPECT_TRUE(model.ReadFromFile(dir.string()));
    Change(model);
    EXPECT_TRUE(model.SaveToFile(""));
    return FilesOf(dir);
  }

  const std::string OldMeshes = "old meshes";
  TBody Base0;
  TBody* OldBase = nullptr;
  base::TReadErrorProc OldErrorHook;
  std::vector<int32_t> ReadErrors;
  fs::path Root;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> Messages;
  std::string OldFolder, OldName;
};

}  // namespace

TEST_F(ModelSaveFaults, ASaveKilledBeforeAnyChangeOnDiskLeavesEveryFileWhole) {
  const TFiles before = FilesOf(OldDirectory("before"));
  const TFiles after = NewFiles();
  ASSERT_NE(after.Text, before.Text);
  ASSERT_EQ(after.Meshes, "new meshes");
  ASSERT_FALSE(after.Library);
  ASSERT_EQ(after.History, before.Text);

  int kills = 0;
  for (int k = 0; k < 50; ++k) {
    const fs::path dir = OldDirectory("kill" + std::to_string(k));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TZQMBSObject model;
      if (!model.ReadFromFile(dir.string())) ::_exit(3);
      Change(model);
      gPlan.Folder = dir.string();
      gPlan.KillAtChange = k;
      ::_exit(model.SaveToFile("") ? 0 : 4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << k;
    const std::string when = "killed before change " + std::to_string(k);
    ExpectWhole(FilesOf(dir), before, after, when);
    if (WEXITSTATUS(status) == 0) {
      // The save made fewer changes than k: it ran through.
      EXPECT_EQ(FilesOf(dir).Text, after.Text);
      break;
    }
    ASSERT_EQ(WEXITSTATUS(status), KilledExit) << when;
    ++kills;

    // The next save of what is on disk cleans up what the killed one left
    // beside each file it writes.
    TZQMBSObject again;
    ASSERT_TRUE(again.ReadFromFile(dir.string())) << when;
    Change(again);
    ASSERT_TRUE(again.SaveToFile("")) << when;
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_NE(e.path().filename().string()[0], '.') << when << ": " << e.path();
  }
  // At least the history copy, input.dat, the library and ascdata.ge.
  EXPECT_GE(kills, 4);
}

TEST_F(ModelSaveFaults, AWriteThatFailsOnAFullDiskLeavesEveryFileWhole) {
  const TFiles before = FilesOf(OldDirectory("before"));
  const TFiles after = NewFiles();
  int failures = 0;
  std::set<std::string> failedFiles;
  for (int w = 0; w < 50; ++w) {
    const fs::path dir = OldDirectory("full" + std::to_string(w));
    TZQMBSObject model;
    ASSERT_TRUE(model.ReadFromFile(dir.string()));
    Change(model);
    gPlan.Folder = dir.string();
    gPlan.FailWrite = w;
    gPlan.Writes = 0;
    Messages.clear();
    const bool saved = model.SaveToFile("");
    const bool failed = gPlan.Writes > w;
    gPlan = TFaultPlan();
    const TFiles now = FilesOf(dir);
    const std::string when = "write " + std::to_string(w) + " failed";
    ExpectWhole(now, before, after, when);
    EXPECT_FALSE(now.Text.empty()) << when;
    if (!failed) {
      EXPECT_TRUE(saved);
      EXPECT_EQ(now.Text, after.Text);
      break;
    }
    ++failures;
    if (now.Text == before.Text) {
      // The model text, a side file or the record of the replacement could
      // not be written: the save says so in one message naming that file,
      // the model stays modified, and the library and the meshes are those
      // that belong to the text on disk.
      EXPECT_FALSE(saved) << when;
      EXPECT_TRUE(model.Modified()) << when;
      EXPECT_TRUE(now.Library) << when;
      EXPECT_EQ(now.Meshes, before.Meshes) << when;
      ASSERT_EQ(Messages.size(), 1u) << when;
      EXPECT_EQ(Messages[0].rfind("File write error -> \"" + dir.string() + "/", 0), 0u) << Messages[0];
      failedFiles.insert(Messages[0]);
    } else {
      // A history copy that cannot be written does not fail the save.
      EXPECT_TRUE(saved) << when;
      EXPECT_FALSE(model.Modified()) << when;
      EXPECT_TRUE(Messages.empty()) << when;
    }
  }
  // The history copy, input.dat and ascdata.ge each failed once, and the
  // last two were named.
  EXPECT_GE(failures, 3);
  EXPECT_TRUE(failedFiles.count("File write error -> \"" + (Root / "full1" / "Pendulum" / "input.dat").string() + "\""));
  EXPECT_TRUE(failedFiles.count("File write error -> \"" + (Root / "full2" / "Pendulum" / "ascdata.ge").string() + "\""));
}

TEST_F(ModelSaveFaults, ASaveKilledAtRandomMomentsLeavesTextAndSideFilesOfOneVersion) {
  // Two versions that differ in the text (the model's size) and in the
  // meshes, saved in turn by a child until it is killed; the mesh is large
  // enough for a kill to land while it is written.
  const std::string meshes[2] = {std::string(1 << 18, 'a'), std::string(1 << 18, 'b')};
  const double sizes[2] = {1.5, 2.5};
  auto setVersion = [&](TZQMBSObject& Model, TMeshPicture& Picture, int v) {
    Picture.Mesh = meshes[v];
    Model.SetObjectSize(sizes[v]);
    Model.SetModified(true);
  };
  auto openModel = [&](const fs::path& Dir, TZQMBSObject& Model) {
    Model.fPath = Dir.parent_path().string();  // the same model: read without asking
    return Model.ReadFromFile(Dir.string());
  };
  // The files an uninterrupted save of each version leaves.
  std::vector<std::pair<std::string, std::string>> versions;
  const fs::path start = OldDirectory("start");
  versions.emplace_back(Bytes(start / "input.dat"), Bytes(start / "ascdata.ge"));
  std::chrono::steady_clock::duration saving{};
  for (int v = 0; v < 2; ++v) {
    const fs::path dir = OldDirectory("clean" + std::to_string(v));
    TZQMBSObject model;
    ASSERT_TRUE(openModel(dir, model));
    auto* picture = new TMeshPicture(&model);
    picture->SetName("mesh");
    model.GOList.Add(picture);
    setVersion(model, *picture, v);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(model.SaveToFile(""));
    saving += std::chrono::steady_clock::now() - began;
    versions.emplace_back(Bytes(dir / "input.dat"), Bytes(dir / "ascdata.ge"));
  }
  ASSERT_NE(versions[1].first, versions[2].first);
  // The first save of a child alternates between the versions.
  const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(saving).count() / 2;

  TZQMBSObject model;
  ASSERT_TRUE(openModel(start, model));
  auto* picture = new TMeshPicture(&model);
  picture->SetName("mesh");
  model.GOList.Add(picture);
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int64_t> delay(0, saveTime);
  int seen[3] = {0, 0, 0};
  for (int round = 0; round < 200; ++round) {
    // The child reports each save it finished through the pipe.
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(done[0]);
      for (int i = round;; ++i) {
        setVersion(model, *picture, i % 2);
        if (!model.SaveToFile("")) ::_exit(4);
        if (::write(done[1], "s", 1) != 1) ::_exit(5);
      }
    }
    ::close(done[1]);
    // Every other kill waits for the first save to end, so that the kills
    // fall into the first save and into the second.
    char c;
    if (round % 4 >= 2) ASSERT_EQ(::read(done[0], &c, 1), 1) << "round " << round;
    ::usleep(useconds_t(delay(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(done[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the child ended by itself";
    // Read back, the files are whole and of one version.
    TZQMBSObject back;
    ASSERT_TRUE(openModel(start, back)) << "round " << round;
    const std::pair<std::string, std::string> now(Bytes(start / "input.dat"), Bytes(start / "ascdata.ge"));
    const auto found = std::find(versions.begin(), versions.end(), now);
    ASSERT_NE(found, versions.end()) << "round " << round << ": input.dat of " << now.first.size()
                                     << " bytes beside ascdata.ge of " << now.second.size();
    ++seen[found - versions.begin()];
  }
  // Both versions were saved whole between kills.
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  // Nothing of the killed saves is left once the directory is read.
  for (const auto& e : fs::directory_iterator(start))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(ModelSaveFaults, ASideFileBeyondTheFileSizeLimitFailsTheSaveAndKeepsTheOldFiles) {
  const fs::path dir = OldDirectory("limit");
  const TFiles before = FilesOf(dir);
  const std::string named = "File write error -> \"" + (dir / "ascdata.ge").string() + "\"";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The text fits the limit, the meshes do not.
    ::signal(SIGXFSZ, SIG_IGN);
    TZQMBSObject model;
    if (!model.ReadFromFile(dir.string())) ::_exit(3);
    Change(model);
    static_cast<TMeshPicture*>(model.GOList[model.GOList.Count() - 1])->Mesh = std::string(256 * 1024, 'm');
    const rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(5);
    Messages.clear();
    if (model.SaveToFile("")) ::_exit(10);
    if (Messages.size() != 1) ::_exit(11);
    if (Messages[0] != named) ::_exit(12);
    if (!model.Modified()) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // 10: the save answered true; 11, 12: not one message naming ascdata.ge;
  // 13: the model was marked saved.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const TFiles now = FilesOf(dir);
  EXPECT_EQ(now.Text, before.Text);
  EXPECT_EQ(now.Meshes, before.Meshes);
  EXPECT_TRUE(now.Library);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// ---------------------------------------------------------------- bad input of the model text

TEST_F(ModelSaveFaults, AnExpressionThatFailsItsCheckFailsTheReadWithTheCheckersCode) {
  // The gravitation is an identifier expression: time, function calls and
  // division are refused, each with its own code.
  const fs::path dir = OldDirectory("bad");
  const std::string golden = Bytes(dir / "input.dat");
  const struct {
    const char* Value;
    int32_t Code;
  } cases[] = {{"-9.81*t", 2}, {"-9.81*sin(l)", 5}, {"-9.81/2", 8}, {"m1*2", 0}};
  for (const auto& c : cases) {
    std::string text = golden;
    const std::string key = "gravityz=-1;";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, key.size(), std::string("gravityz=") + c.Value + ";");
    Put(dir / "input.dat", text);
    TZQMBSObject model;
    EXPECT_EQ(model.ReadFromFile(dir.string()), c.Code == 0) << c.Value;
    // The reader keeps the checker's code although later keys read well.
    auto reader = base::TReadUtil::CreateFromString(text);
    std::string s;
    TZQMBSObject other;
    other.ReadClassParameters(*reader, s);
    EXPECT_EQ(reader->Err_Code, c.Code) << c.Value;
    EXPECT_EQ(Bytes(dir / "input.dat"), text) << c.Value;
    EXPECT_EQ(Bytes(dir / "ascdata.ge"), OldMeshes);
  }
}

TEST_F(ModelSaveFaults, ANewerVersionInBatchModeStillReadsTheModel) {
  base::BatchMode = true;
  TZQMBSObject model;
  EXPECT_TRUE(model.ReadFromString("with main; version=95 ;\nwith body1; name=\"A\"; ppjoint=0; \nwith end;\n"));
  EXPECT_EQ(ModelFileVersion, 95);
  EXPECT_EQ(model.BodyList.Count(), 1);
}

TEST_F(ModelSaveFaults, ASingleFileReadLoadsNoSideFileOfTheActiveModel) {
  // The directory read last holds meshes; a single file read afterwards
  // must not hand them to its pictures.
  const fs::path dir = OldDirectory("active");
  base::ActiveModelFolder = dir.parent_path().string();
  base::ActiveModelName = "Pendulum";
  fs::copy_file(dir / "input.dat", Root / "single.zqd");
  TZQMBSObject model;
  auto* picture = new TMeshPicture(&model);
  model.GOList.Add(picture);
  ASSERT_TRUE(model.ReadFromFile((Root / "single.zqd").string()));
  EXPECT_EQ(picture->Loaded, "");
  // The same picture in a directory read takes the meshes.
  model.LoadGEofASCTypeFromBinaryFile();
  EXPECT_EQ(picture->Loaded, OldMeshes);
}

TEST_F(ModelSaveFaults, GoPositionNamesThePictureOfABodyInItsOwnModel) {
  // A body of an included sub-model shown by the sub-model's second picture.
  TZQMBSObject model;
  model.SetName("Top");
  auto* sub = new TMBSSubsystem(&model);
  sub->SetName("w");
  model.AddSubsystem("w", sub, ssMBSIncluded)->OwnsSubSystem = true;
  for (const char* name : {"first", "frame"}) {
    auto* g = new TModelGraphicObject(sub);
    g->SetName(name);
    sub->GOList.Add(g);
  }
  TBody* c = sub->AddBody("c");
  c->SetGOIndex(1);
  c->Position = numerics::TVector3(0.5, -1, 2);
  const fs::path dir = Root / "Top";
  fs::create_directories(dir);
  base::ActiveModelFolder = Root.string();
  base::ActiveModelName = "Top";
  model.SaveGOandPositions();
  EXPECT_EQ(Bytes(dir / "GoPosition.dat"), Crlf("with body; name=\"w.c\";\n"
                                                "  goname=\"w.frame\"\n"
                                                "  position=0.5,-1,2;\n"
                                                "  orientation=1,0,0,0,1,0,0,0,1;\n"));
}

TEST_F(ModelSaveFaults, ASingleFileWhoseFolderCannotBeMadeIsRefusedWithErrorCode209) {
  // A plain file stands where the folder would have to be.
  Put(Root / "taken", "x");
  const std::string file = (Root / "taken" / "sub" / "model.zqd").string();
  TZQMBSObject model;
  model.SetName("M");
  EXPECT_FALSE(model.SimpleSave(file));
  ASSERT_EQ(Messages.size(), 1u);
  // Code 209 is shown with the text 274 of the string file.
  EXPECT_EQ(Messages[0], "Cannot create the folder or the file " + file + ".");
  EXPECT_EQ(Bytes(Root / "taken"), "x");
}
