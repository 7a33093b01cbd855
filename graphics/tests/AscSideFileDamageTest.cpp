// A damaged or cut ascdata.ge read into a model: the elements whose records
// cannot be read keep their meshes, and one warning names the file and the
// first of them, in interactive and in unattended runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/StringList.h"

namespace zq::graphics {
namespace {

namespace fs = std::filesystem;
using numerics::TVector3;

IASCRec& Asc(TGraphicElement& E) { return std::get<IASCRec>(E.inpelem); }

// Gives each test its own temporary model folder and collects message texts in Shown instead of
// opening dialogs. The active folder, the active name and the message handler are global, so SetUp
// saves them and TearDown puts them back.
class AscSideFileDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    std::random_device rd;
    Root = fs::temp_directory_path() / ("zq_ascdamage_" + std::to_string(rd()));
    fs::create_directories(Root / "Wheels");
    fOldFolder = base::ActiveModelFolder;
    fOldName = base::ActiveModelName;
    base::ActiveModelFolder = Root.string();
    base::ActiveModelName = "Wheels";
    // The handler captures this fixture, so it must be replaced again before the fixture is
    // destroyed. Answering mrOk at once lets an interactive run go on without a user.
    fOldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Shown.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(fOldHandler);
    base::ActiveModelFolder = fOldFolder;
    base::ActiveModelName = fOldName;
    // The test's last case runs unattended, so the flag would otherwise stay set for later tests.
    base::BatchMode = false;
    base::MessageLog.reset();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // A model with the picture "Rim" of two imported meshes, a triangle each,
  // the second one shifted by Shift.
  struct TModel {
    model::TZQMBSObject Model;
    TGraphicElement* E[2] = {};
    explicit TModel(double Shift) {
      Model.SetName("Wheels");
      auto* picture = new TGraphicObject(&Model);
      picture->SetName("Rim");
      Model.GOList.Add(picture);
      picture->IndexInList = 0;
      for (int i = 0; i < 2; ++i) {
        auto* e = new TGraphicElement(&Model);
        e->SetGrElementType(TGrElementKind::ASC);
        e->SetName(i == 0 ? "Hub" : "Tyre");
        // Only the second mesh moves, since i * Shift is 0 for the first. With Shift 5, the first
        // vertex of "Tyre" has z = 5 in the file and z = 0 in a model built with Shift 0, which
        // shows whose mesh the element holds after loading.
        Asc(*e).VertexArray = {TVector3(0, 0, i * Shift), TVector3(1, 0, 0), TVector3(0, 1, 0)};
        Asc(*e).AscVertexCount = 3;
        Asc(*e).TriangleArray = {{1, 2, 3}};
        Asc(*e).AscFaceCount = 1;
        picture->GEList.Add(e);
        E[i] = e;
      }
    }
  };
  // The path follows from the active folder and model name set in SetUp; the model's own save and
  // load work on this same file.
  fs::path File() const { return Root / "Wheels" / "ascdata.ge"; }

  fs::path Root;
  std::vector<std::string> Shown;

 private:
  std::string fOldFolder, fOldName;
  platform::TMessageHandler fOldHandler;
};

TEST_F(AscSideFileDamage, OneWarningNamesTheFileAndTheElementThatKeptItsMesh) {
  {
    TModel written(5);
    written.Model.SaveGEofASCTypeToBinaryFile();
  }
  std::string bytes;
  {
    std::ifstream in(File(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Each record: 17 + 4 * 9 + 4 * 3 = 65 bytes.
  ASSERT_EQ(bytes.size(), 130u);
  // The second record starts at byte 65, so its version byte is at 65 + 4 = 69, and a cut at 100
  // leaves it 35 of its 65 bytes. Records carry no element name and are read in sequence, so a cut
  // in the first one leaves both elements unread: the warning then names "Hub" and counts "Tyre"
  // as one more.
  const struct {
    const char* Name;
    std::string Bytes;
    bool Batch;
    std::vector<bool> Read;  // the elements that took the file's mesh
    std::string Named;       // the element the warning names; empty: none
    bool More;               // the warning counts a further one
  } cases[] = {
      {"whole file", bytes, false, {true, true}, "", false},
      {"cut in the second record", bytes.substr(0, 100), false, {true, false}, "Tyre", false},
      {"cut in the second record, unattended", bytes.substr(0, 100), true, {true, false}, "Tyre", false},
      {"second record of another version", bytes.substr(0, 69) + '\2' + bytes.substr(70), false, {true, false},
       "Tyre", false},
      {"cut in the first record", bytes.substr(0, 20), true, {false, false}, "Hub", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Shown.clear();
    base::BatchMode = c.Batch;
    base::MessageLog = std::make_unique<TStringList>();
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the model loads them. Truncating removes what a longer earlier case left behind.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << c.Bytes;
    TModel read(0);
    read.Model.LoadGEofASCTypeFromBinaryFile();
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(Asc(*read.E[i]).VertexArray[0][3], c.Read[size_t(i)] ? i * 5.0 : 0.0) << i;
    // Each element keeps a whole mesh.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Asc(*read.E[i]).AscVertexCount, 3);
    // Interactive runs report through the handler and unattended ones through MessageLog. Joining
    // both lists lets one check demand a single message in total, and the next one tells which way
    // it came.
    std::vector<std::string> messages = Shown;
    for (int i = 0; i < base::MessageLog->Count(); ++i) messages.push_back((*base::MessageLog)[i]);
    if (c.Named.empty()) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(Shown.empty(), c.Batch);
    const std::string& m = messages[0];
    EXPECT_NE(m.find(File().string()), std::string::npos) << m;
    EXPECT_NE(m.find("element \"" + c.Named + "\" of picture \"Rim\""), std::string::npos) << m;
    EXPECT_EQ(m.find("1 more") != std::string::npos, c.More) << m;
  }
}

}  // namespace
}  // namespace zq::graphics
