// The host commands against a recording host: what reaches the host (the
// bytes of its messages, read back with iconv), the models handed to the
// environment, the file dialogs of commands 3 and 5, and the part files
// command 5 copies.

#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "cad/LibraryEntry.h"
#include "cad/host/CadExport.h"
#include "cad/host/HostCommands.h"
#include "cad/object/CadObject.h"
#include "cad/tests/CadTestSupport.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/hostapi/HostDocumentFile.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::cad;
namespace fs = std::filesystem;

namespace {

// Windows-1251 bytes to UTF-8 through the system's iconv.
std::string FromCp1251(const std::string& Bytes) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == iconv_t(-1)) return "<no iconv>";
  // A UTF-8 character takes at most four bytes, so the buffer holds the result of any input. The
  // extra four keep it from being empty for an empty message.
  std::string out(Bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(Bytes.data());
  size_t inLeft = Bytes.size(), outLeft = out.size();
  char* o = out.data();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // Errors come back as marker texts that match no expected message, so the caller's comparison
  // fails and shows the reason.
  if (r == size_t(-1)) return "<not CP1251>";
  // iconv lowers outLeft by what it wrote, so the difference is the length of the result.
  out.resize(out.size() - outLeft);
  return out;
}

// A document whose saves are recorded instead of written.
class TRecordedDocument : public platform::THostModelDocument {
 public:
  std::vector<std::string> Saves;
  // The answer true lets the command go on as after a real save. No file appears, which is why the
  // tests can count the files in the target folder and find the part copies alone.
  bool SaveAs(const std::string& FileName) override {
    Saves.push_back(FileName);
    return true;
  }
};

// Stands in for the CAD host: each call is written down and answered as a success, so the tests
// can check what a command sent and in which order.
class TRecordingHost : public platform::THostModelApi {
 public:
  std::vector<std::string> Messages;  // the bytes as handed over
  struct THelp {
    std::string File;
    int Command, Topic;
  };
  std::vector<THelp> Helps;
  std::vector<std::string> Opened;
  std::vector<int> ExitCodes;
  // The text is copied into a string at once, so the record does not depend on how long the caller
  // keeps its buffer.
  void Message(const char* AnsiText) override { Messages.push_back(AnsiText); }
  int ksOpenHelpFile(const char* File, int Command, int Topic) override {
    Helps.push_back({File, Command, Topic});
    return 1;
  }
  int OpenDocument(const char* Path, int) override {
    Opened.push_back(Path);
    return 1;
  }
  void SetExitCode(int Code) override { ExitCodes.push_back(Code); }
};

// The commands work through global state: the host, the base body, the record class of graphic
// objects, the library folder, the hooks and the dialog handlers. SetUp replaces all of these with
// recording versions and TearDown undoes it, so a setting added to one needs its counterpart in
// the other.
class HostCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHostApi(&Host);
    OldBase = model::Base0Body;
    Base0.SetName("Base0");
    model::Base0Body = &Base0;
    OldGO = model::GraphicObjectRecordClass;
    model::GraphicObjectRecordClass = graphics::TGraphicObject::StaticClass();
    OldLibrary = base::LibraryDirectory;
    // The process id keeps test programs that run at the same time out of each other's folders.
    Dir = (fs::path(::testing::TempDir()) / ("zq_host_commands_" + std::to_string(::getpid()))).string();
    fs::remove_all(Dir);
    fs::create_directories(Dir + "/library/Модели");
    base::LibraryDirectory = Dir + "/library";
    HostCommandHooks.OpenFromCad = [this](model::TZQCustomObject* M, const std::string& PathName, TCloseControl&) {
      // The hook receives a plain pointer, and storing it in a unique_ptr makes the fixture the
      // owner of the model. A test can inspect the model until the fixture is destroyed.
      Opened.emplace_back(M);
      OpenedPathNames.push_back(PathName);
    };
    HostCommandHooks.RunModelDirectory = [this](const std::string& ModelDir, const std::vector<std::string>&) {
      Runs.push_back(ModelDir);
      return 0;
    };
    // The call returns the handler that was installed before, which TearDown puts back. Each
    // request is recorded before it is answered, so cancelled dialogs count as well.
    OldDialogs = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& R) {
      Dialogs.push_back(R);
      platform::TFileDialogAnswer a;
      // An answer that is not marked as accepted counts as a cancelled dialog. A test therefore
      // cancels by leaving Answers empty.
      if (Answers.empty()) return a;
      a.Accepted = true;
      a.FileName = Answers.front();
      // Each dialog uses up one answer, so a test that expects several dialogs lists the file
      // names in the order they are asked for.
      Answers.erase(Answers.begin());
      return a;
    });
    OldMessages = platform::SetMessageHandler([this](const platform::TMessageRequest& R) {
      ProgramMessages.push_back(R.Text);
      // Every program message is answered with OK, so no test waits for a user.
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    // Command 3 remembers the last folder and file in these globals. Unless they are cleared, the
    // first dialog of a test would depend on the test that ran before.
    LastModelFolder.clear();
    LastModelFile.clear();
  }
  void TearDown() override {
    platform::SetMessageHandler(OldMessages);
    platform::SetFileDialogHandler(OldDialogs);
    HostCommandHooks = {};
    ActiveHostDocument = nullptr;
    // Host is a member of the fixture, so the global pointer to it must be gone before the fixture
    // is destroyed.
    platform::SetHostApi(nullptr);
    model::Base0Body = OldBase;
    model::GraphicObjectRecordClass = OldGO;
    base::LibraryDirectory = OldLibrary;
    LastModelFolder.clear();
    LastModelFile.clear();
    CadTextLines.reset();
    fs::remove_all(Dir);
  }

  // A document file of the stand-in host made the active one, under the
  // file name the host gives it.
  void OpenDocument(const std::string& Text, const std::string& FileName) {
    Document = platform::ParseHostDocument(Text, FileName);
    // Document keeps the ownership and the host only borrows the pointer, so Document has to stay
    // set for as long as commands run.
    Host.Document = Document.get();
  }
  static std::string Sample(const std::string& Path) {
    return ReadFileBytes(std::string(ZQ_SOURCE_DIR) + "/data/samples/КОМПАС/" + Path);
  }

  TRecordingHost Host;
  std::unique_ptr<platform::THostModelDocument> Document;
  std::vector<std::unique_ptr<model::TZQCustomObject>> Opened;
  std::vector<std::string> OpenedPathNames;
  std::vector<std::string> Runs;
  std::vector<platform::TFileDialogRequest> Dialogs;
  std::vector<std::string> Answers;
  std::vector<std::string> ProgramMessages;
  std::string Dir;

 private:
  model::TBody* OldBase = nullptr;
  model::TBody Base0;
  const base::TReadWriteElementClass* OldGO = nullptr;
  std::string OldLibrary;
  platform::TFileDialogHandler OldDialogs;
  platform::TMessageHandler OldMessages;
};

// ---------------------------------------------------------------- dispatch

TEST_F(HostCommands, WithoutADocumentCommands2And5SayItAndMakeNothing) {
  // Command 5 has no menu item; 65538 is command 2 in its low 16 bits.
  for (unsigned command : {2u, 65538u, 5u}) {
    // The messages are cleared for each command so that one is expected every time. The exit codes
    // are not cleared and add up over the loop: three commands leave two codes, so one of them
    // sets none.
    Host.Messages.clear();
    LibraryEntry(command);
    ASSERT_EQ(Host.Messages.size(), 1u) << command;
    EXPECT_EQ(FromCp1251(Host.Messages[0]), "Нет активного 3D документа");
  }
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(Runs.empty());
  EXPECT_TRUE(Dialogs.empty());
  EXPECT_EQ(Host.ExitCodes, (std::vector<int>{1, 1}));
}

TEST_F(HostCommands, CommandsWithoutAnActionDoNothing) {
  OpenDocument(Sample("Маятник/Маятник.a3d"), Dir + "/Маятник.a3d");
  // A document is active here, so the silence cannot come from a missing one. 65536 + 17 has 17 in
  // its low 16 bits and must be as quiet as 17 itself.
  for (unsigned command : {0u, 1u, 6u, 7u, 8u, 9u, 17u, 100u, 65535u, 65536u + 17})
    LibraryEntry(command);
  EXPECT_TRUE(Host.Messages.empty());
  EXPECT_TRUE(Host.Helps.empty());
  EXPECT_TRUE(Host.Opened.empty());
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(Dialogs.empty());
}

TEST_F(HostCommands, HelpAndAMissingSampleReachTheHost) {
  LibraryEntry(4);
  // Command 14 has no menu item; its sample is not shipped: the host says
  // so and the help topic opens all the same.
  LibraryEntry(14);
  ASSERT_EQ(Host.Helps.size(), 2u);
  // The host receives its paths as Windows-1251 bytes, so they are converted back before the
  // comparison. No document was opened in this test, which shows that the help does not need one.
  EXPECT_EQ(FromCp1251(Host.Helps[0].File), base::LibraryDirectory + "/Help/ZQ_help.chm");
  EXPECT_EQ(Host.Helps[0].Command, 1);
  EXPECT_EQ(Host.Helps[0].Topic, 100);
  EXPECT_EQ(Host.Helps[1].Topic, 1005);
  ASSERT_EQ(Host.Messages.size(), 1u);
  EXPECT_EQ(FromCp1251(Host.Messages[0]), "Сборка \"" + base::LibraryDirectory +
                                              "/Модели/КОМПАС/Тележка/Тележка двухосная 9934.00.00.000.a3d\" не найдена");
  EXPECT_TRUE(Host.Opened.empty());
}

// ---------------------------------------------------------------- command 2

TEST_F(HostCommands, Command2NamesTheModelAfterTheDocumentAndOpensIt) {
  // The document is given a file name unlike that of the sample, so the folder and name expected
  // below can only come from the file name.
  OpenDocument(Sample("Маятник/Маятник.a3d"), "/data/Work/Pendulum.a3d");
  LibraryEntry(2);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_TRUE(Runs.empty());
  EXPECT_TRUE(Host.Messages.empty());
  auto* m = dynamic_cast<TZQCADObject*>(Opened[0].get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Path(), "/data/Work");
  EXPECT_EQ(m->Name(), "Pendulum");
  EXPECT_TRUE(m->FromCad);
  EXPECT_EQ(m->BodyList.Count(), 2);
  // A model built from the host's document comes with an empty path name, whereas command 3 passes
  // the folder of the chosen file.
  EXPECT_EQ(OpenedPathNames[0], "");
  // The grid step is the object size to one digit.
  EXPECT_GT(m->ObjectSize(), 0);
  EXPECT_DOUBLE_EQ(m->GridStep(), GridStepOfObjectSize(m->ObjectSize()));
}

TEST_F(HostCommands, Command2OnADocumentWithoutPartsOpensAnEmptyModel) {
  // The document consists of its heading and its end. The model is still handed over, with no
  // bodies in it.
  OpenDocument("with document; kind=assembly; name=\"Empty\";\nwith end;\n", Dir + "/Empty.a3d");
  LibraryEntry(2);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(dynamic_cast<TZQCADObject*>(Opened[0].get())->BodyList.Count(), 0);
}

// The digit is rounded, not cut off: 0.151 gives 0.2 and 0.347 gives 0.3. Rounding up may also
// reach the next power of ten, as 0.96 giving 1 shows.
TEST(HostGridStep, IsTheObjectSizeToOneSignificantDigit) {
  const struct {
    double Size, Step;
  } rows[] = {{0.347, 0.3}, {1234, 1000}, {0.96, 1}, {7, 7}, {0.0049, 0.005}, {0.151, 0.2}};
  for (const auto& r : rows) EXPECT_DOUBLE_EQ(GridStepOfObjectSize(r.Size), r.Step) << r.Size;
}

// ---------------------------------------------------------------- command 3

TEST_F(HostCommands, Command3OpensInTheModelsFolderThenWhereTheUserChoseLast) {
  const std::string folder = Dir + "/chosen";
  fs::create_directories(folder);
  const std::string model = ReadFileBytes(std::string(ZQ_SOURCE_DIR) + "/data/samples/PendulumModel/input.dat");
  WriteFileBytes(folder + "/first.zqd", model);
  // Only one answer is queued, so the second dialog of this test finds none and is cancelled.
  Answers = {folder + "/first.zqd"};
  LibraryEntry(3);
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].InitialDir, base::LibraryDirectory + "/Модели");
  ASSERT_EQ(Opened.size(), 1u);
  auto* m = dynamic_cast<TZQCADObject*>(Opened[0].get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name(), "first");
  EXPECT_EQ(m->Path(), folder);
  EXPECT_EQ(OpenedPathNames[0], folder);
  // This flag separates the two ways to a model: it is true after command 2, which builds the
  // model from the host's document, and false for one read from a file.
  EXPECT_FALSE(m->FromCad);
  EXPECT_FALSE(m->NewCreated);
  EXPECT_GT(m->BodyList.Count(), 0);

  // The second time: the folder chosen first, proposing the file chosen
  // then; a cancelled dialog opens nothing.
  LibraryEntry(3);
  ASSERT_EQ(Dialogs.size(), 2u);
  // The start folder has moved from the library to the folder of the accepted file. Opened still
  // holds one model afterwards, since the cancelled dialog adds none.
  EXPECT_EQ(Dialogs[1].InitialDir, folder);
  EXPECT_EQ(ExtractFileName(Dialogs[1].FileName), "first.zqd");
  EXPECT_EQ(Opened.size(), 1u);
}

TEST_F(HostCommands, Command3ShowsTheReadersMessageAndOpensNothingForAModelThatDoesNotRead) {
  const std::string file = Dir + "/broken.zqd";
  // The value of mass is an opening bracket with nothing behind it, and the text stops before the
  // body or the model is closed.
  WriteFileBytes(file, "with main; version=90;\nwith body; name=\"A\"; mass=(;\n");
  Answers = {file};
  std::vector<int32_t> codes;
  const base::TReadErrorProc old = base::ReadErrorHook;
  // The hook writes to a local vector, so the old one has to be back in place before the test
  // returns. An error may arrive either through this hook or as a program message, and the check
  // at the end is content with one of the two.
  base::ReadErrorHook = [&codes](int32_t Code, const std::string&, bool) { codes.push_back(Code); };
  LibraryEntry(3);
  base::ReadErrorHook = old;
  EXPECT_TRUE(Opened.empty());
  // The reader's own message, or the message that the file cannot be read.
  EXPECT_FALSE(codes.empty() && ProgramMessages.empty());
}

// ---------------------------------------------------------------- command 5

// An assembly of components (name, file) on the document's top feature.
struct TComponentFile {
  std::string Name, File;
};

// Adds assemblies made in memory to the command fixture. MakeAssembly builds the document and
// makes it active, the command then changes the file names of its parts, and FileOf reads them
// back by part name.
class HostSaveAssembly : public HostCommands {
 protected:
  void MakeAssembly(const std::vector<TComponentFile>& Components, bool SubAssembly = false) {
    auto doc = std::make_unique<TRecordedDocument>();
    doc->FileName = Dir + "/source/Сборка.a3d";
    platform::THostModelFeature* owner = doc->Top->Feature;
    // With a subassembly the parts sit one level deeper, so a command that looks only at the
    // direct children of the top feature would miss them.
    if (SubAssembly) owner = doc->NewComponent("Узел", owner, false)->Feature;
    for (const TComponentFile& c : Components) doc->NewComponent(c.Name, owner)->FileName = c.File;
    // The typed pointer is taken before the document is moved into Document, which owns it.
    // Recorded is valid only until the next call replaces that document.
    Recorded = doc.get();
    Document = std::move(doc);
    Host.Document = Document.get();
  }
  std::string FileOf(const std::string& Name) {
    // The first part with the name wins, so the names within one test should differ.
    for (platform::THostModelFeature* f : AllFeatures(Recorded->Top->Feature))
      if (auto* p = dynamic_cast<platform::THostModelPart*>(f->Object); p && p->Name == Name) return p->FileName;
    return "<none>";
  }
  // Lists the features depth first, each one before those below it. The starting feature itself is
  // not included.
  static std::vector<platform::THostModelFeature*> AllFeatures(platform::THostModelFeature* F) {
    std::vector<platform::THostModelFeature*> all;
    for (platform::THostModelFeature* s : F->Subs) {
      all.push_back(s);
      for (platform::THostModelFeature* t : AllFeatures(s)) all.push_back(t);
    }
    return all;
  }
  static void Write(const std::string& Path, const std::string& Text) {
    fs::create_directories(fs::path(Path).parent_path());
    WriteFileBytes(Path, Text);
  }
  TRecordedDocument* Recorded = nullptr;
};

TEST_F(HostSaveAssembly, AFileUsedTwiceIsCopiedOnceAndBothPartsUseTheCopy) {
  Write(Dir + "/parts/Вал.m3d", "shaft");
  // The same file through a second path, and through a link to it.
  fs::create_symlink(Dir + "/parts/Вал.m3d", Dir + "/parts/link.m3d");
  // The three parts name one file by its plain path, by a detour through the parent folder and by
  // a link. Comparing the path texts alone would take them for three files.
  MakeAssembly({{"A", Dir + "/parts/Вал.m3d"}, {"B", Dir + "/parts/../parts/Вал.m3d"}, {"C", Dir + "/parts/link.m3d"}},
               true);
  const std::string target = Dir + "/target";
  fs::create_directories(target);
  Answers = {target + "/Копия.a3d"};
  LibraryEntry(5);
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].Mode, platform::TFileDialogMode::Save);
  EXPECT_EQ(Dialogs[0].InitialDir, base::LibraryDirectory);
  EXPECT_EQ(FileOf("A"), target + "/Вал.m3d");
  EXPECT_EQ(FileOf("B"), target + "/Вал.m3d");
  EXPECT_EQ(FileOf("C"), target + "/Вал.m3d");
  EXPECT_EQ(ReadFileBytes(target + "/Вал.m3d"), "shaft");
  // The saved assembly is only recorded, so the single copy must be the only entry in the target
  // folder. A second copy under another name would make this 2.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(target)) ++files;
  EXPECT_EQ(files, 1);
  EXPECT_EQ(Recorded->Saves, (std::vector<std::string>{target + "/Копия.a3d"}));
}

TEST_F(HostSaveAssembly, TwoFilesOfOneNameGiveTwoCopies) {
  Write(Dir + "/one/Гайка.m3d", "first nut");
  Write(Dir + "/two/Гайка.m3d", "second nut");
  // Names that differ in letter case only are two files here.
  Write(Dir + "/one/гайка.m3d", "third nut");
  MakeAssembly({{"A", Dir + "/one/Гайка.m3d"}, {"B", Dir + "/two/Гайка.m3d"}, {"C", Dir + "/one/гайка.m3d"}});
  const std::string target = Dir + "/target";
  fs::create_directories(target);
  Answers = {target + "/Сборка.a3d"};
  LibraryEntry(5);
  const std::string a = FileOf("A"), b = FileOf("B"), c = FileOf("C");
  EXPECT_EQ(a, target + "/Гайка.m3d");
  // The name of the second copy is left open; it only has to differ from the first and lie in the
  // same folder. The three contents then prove that no copy overwrote another.
  EXPECT_NE(b, a);
  EXPECT_EQ(ExtractFileDir(b), target);
  EXPECT_EQ(ReadFileBytes(a), "first nut");
  EXPECT_EQ(ReadFileBytes(b), "second nut");
  EXPECT_EQ(ReadFileBytes(c), "third nut");
  EXPECT_EQ(Recorded->Saves.size(), 1u);
}

TEST_F(HostSaveAssembly, AMissingPartFileIsNotCopiedAndTheAssemblyIsSaved) {
  Write(Dir + "/parts/Корпус.m3d", "body");
  MakeAssembly({{"Корпус", Dir + "/parts/Корпус.m3d"}, {"Крышка", Dir + "/parts/Крышка.m3d"}});
  const std::string target = Dir + "/target";
  fs::create_directories(target);
  Answers = {target + "/Сборка.a3d"};
  LibraryEntry(5);
  EXPECT_EQ(FileOf("Корпус"), target + "/Корпус.m3d");
  // A part whose file does not exist keeps its old path. The saved assembly then still refers to
  // the original place and not to a copy that was never made.
  EXPECT_EQ(FileOf("Крышка"), Dir + "/parts/Крышка.m3d");
  EXPECT_FALSE(FileExists(target + "/Крышка.m3d"));
  EXPECT_EQ(Recorded->Saves, (std::vector<std::string>{target + "/Сборка.a3d"}));
}

TEST_F(HostSaveAssembly, APartDocumentOrACancelledDialogSavesNothing) {
  MakeAssembly({{"A", Dir + "/parts/A.m3d"}});
  LibraryEntry(5);  // no answer: cancelled
  EXPECT_EQ(Dialogs.size(), 1u);
  // For a part document the command stops before the dialog: an answer is waiting, yet the number
  // of dialogs stays at 1 and nothing is saved.
  Recorded->PartDocument = true;
  Answers = {Dir + "/x.a3d"};
  LibraryEntry(5);
  EXPECT_EQ(Dialogs.size(), 1u);
  EXPECT_TRUE(Recorded->Saves.empty());
  EXPECT_TRUE(Host.Messages.empty());
}

// The stand-in host's saved document names the copies in its components.
TEST(HostDocumentSave, ChangedFileNamesGoIntoTheComponentsStatements) {
  // The three components cover the three cases: A has a file that will change, B has none and gets
  // one, and C keeps the one it has.
  const std::string text =
      "with document; kind=assembly; name=\"S\";\n"
      "with component; name=\"A\"; file=\"a.m3d\"; units=3;\n"
      "with componentend;\n"
      "with component; name=\"B\";\n"
      "with componentend;\n"
      "with component; name=\"C\"; file=\"c.m3d\";\n"
      "with componentend;\n"
      "with end;\n";
  auto doc = platform::ParseHostDocument(text, "/x/S.a3d");
  std::vector<platform::IHostPart*> parts = *doc->GetPartCollection(1);
  ASSERT_EQ(parts.size(), 3u);
  parts[0]->SetFileName("/t/a copy.m3d");
  parts[1]->SetFileName("/t/b.m3d");
  std::string saved;
  ASSERT_TRUE(platform::HostDocumentTextWithFileNames(text, *doc, saved));
  // A's value is replaced in place with units=3 kept behind it. B had no file entry, so one is
  // inserted directly after the opening word of its statement. C and all other lines are
  // unchanged.
  EXPECT_EQ(saved,
            "with document; kind=assembly; name=\"S\";\n"
            "with component; name=\"A\"; file=\"/t/a copy.m3d\"; units=3;\n"
            "with componentend;\n"
            "with component; file=\"/t/b.m3d\"; name=\"B\";\n"
            "with componentend;\n"
            "with component; name=\"C\"; file=\"c.m3d\";\n"
            "with componentend;\n"
            "with end;\n");
  // Reading the result again shows that the names come back as set, including the one with a space
  // in it.
  auto back = platform::ParseHostDocument(saved, "/t/S.a3d");
  std::vector<platform::IHostPart*> again = *back->GetPartCollection(1);
  EXPECT_EQ(again[0]->GetFileName(), "/t/a copy.m3d");
  EXPECT_EQ(again[1]->GetFileName(), "/t/b.m3d");
  EXPECT_EQ(again[2]->GetFileName(), "c.m3d");
  // A name the format cannot hold is refused.
  parts[2]->SetFileName("c\".m3d");
  // The value stands between quotes, so a quote inside the name would end it early. The function
  // returns false instead of writing a text that reads back differently.
  EXPECT_FALSE(platform::HostDocumentTextWithFileNames(text, *doc, saved));
}

}  // namespace
