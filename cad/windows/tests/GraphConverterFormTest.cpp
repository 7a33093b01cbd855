// The graphic converter window: opened by the main window's converter
// command once, the extents of the chosen file in the chosen unit, the
// rotations and the shift it hands to the converter, its refusals (a
// malformed shift, a missing source), the conversion and the remembered
// folders, and its picture.
#include "platform/ui/testing/OffscreenTestEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/RegistryPaths.h"
#include "cad/windows/GraphConverterForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/main/ToolCommands.h"

using namespace zq;
using namespace zq::cad;
namespace fs = std::filesystem;

namespace {

// One triangle whose extents differ on each axis: X from -1000 to 2000, Y from 0 to 500, Z from 0
// to 250. A mixed-up axis would therefore show in the expected texts.
const char* const kAsc =
    "Named object: \"Box01\"\n"
    "Tri-mesh, Vertices: 3     Faces: 1\n"
    "Vertex list:\n"
    "Vertex 0:  X:-1000     Y:0     Z:0\n"
    "Vertex 1:  X:2000     Y:500     Z:0\n"
    "Vertex 2:  X:0     Y:0     Z:250\n"
    "Face list:\n"
    "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n";

// A 3DS file of one object with one vertex at (1, 0, 0).
std::string OneVertex3ds() {
  // Low byte first, as the 3DS format stores its numbers; the four-byte version below does the
  // same.
  auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  auto u32 = [](uint32_t v) {
    std::string s;
    for (int k = 0; k < 4; ++k) s += char((v >> (8 * k)) & 0xFF);
    return s;
  };
  auto f32 = [&](float f) {
    // The bits of the float are copied unchanged into an integer, so that they can be written byte
    // by byte in the same order.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u32(u);
  };
  // The length in a chunk's header counts the header itself, 2 bytes of id and 4 of length, hence
  // the 6. The vertex chunk has a body of 2 + 3 * 4 = 14 bytes and so a length of 20.
  auto chunk = [&](uint16_t id, const std::string& body) { return u16(id) + u32(uint32_t(body.size() + 6)) + body; };
  const std::string verts = chunk(0x4110, u16(1) + f32(1) + f32(0) + f32(0));
  // From outside to inside: the main chunk, the editor data, an object with its zero-terminated
  // name, and its mesh holding the vertices. Each must be complete before it is wrapped, because
  // the outer length includes it.
  return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("A") + '\0' + chunk(0x4100, verts))));
}

class GraphConverterWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The process number keeps test programs running at the same time out of each other's folder.
    Root = fs::temp_directory_path() / ("zq_grconvform-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    // The factory is a global table entry, so the former one is kept and put back in TearDown.
    fOld = shell::ToolWindowFactories().GraphicConverter;
    InstallGraphConverterWindow();
  }
  void TearDown() override {
    // The window is reached through its global pointer; deleting does nothing if that pointer is
    // null.
    delete ZQGraphConverterForm_v2;
    shell::ToolWindowFactories().GraphicConverter = fOld;
    fs::remove_all(Root);
  }
  std::string Put(const std::string& Name, const std::string& Bytes) {
    const std::string p = (Root / Name).string();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before its path is returned.
    std::ofstream(p, std::ios::binary) << Bytes;
    return p;
  }
  // Opens the window through the factory, as the main window does, with a callback that counts its
  // going. A second call while it is open gives the same window.
  TZQGraphConverterForm_v2* Open() {
    Destroyed = 0;
    ui::TCustomForm* f =
        shell::ToolWindowFactories().GraphicConverter(nullptr, [this](TObject*) { ++Destroyed; });
    return dynamic_cast<TZQGraphConverterForm_v2*>(f);
  }

  fs::path Root;
  int Destroyed = 0;
  ui::TScriptedResponder Responder;

 private:
  shell::TToolWindowFactory fOld;
};

TEST_F(GraphConverterWindow, OpensOnceWithItsControlsAndShowsTheExtentsInTheUnit) {
  // Must be written before the window opens, because the window takes its starting folder from
  // there.
  base::RegWriteString(LastAscDirValue, Root.string());
  TZQGraphConverterForm_v2* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Open(), f);
  EXPECT_EQ(f->Caption(), "Графический конвертер 3ds->ZQ");
  EXPECT_EQ(f->HelpContext, 2117);
  EXPECT_FALSE(f->bbtnConvert->Enabled());
  EXPECT_EQ(f->SourceFolder, Root.string());
  EXPECT_EQ(f->SourceFilter, base::LocalisedStrings(878));
  EXPECT_EQ(f->cbUnit->Items().Count(), 6);
  EXPECT_FALSE(f->edFactor->Enabled());
  EXPECT_EQ(f->Converter.Axis, (std::array<int32_t, 3>{-1, -1, -1}));

  // Choosing the file through the edit's button: the extents in metres,
  // the button enabled, the folder remembered.
  const std::string asc = Put("box.asc", kAsc);
  // The answer is prepared first, as the click asks for the file and needs it at once.
  Responder.AnswerFile(asc);
  f->edFromfileButtonClick();
  EXPECT_TRUE(f->bbtnConvert->Enabled());
  EXPECT_FALSE(f->Is3ds);
  EXPECT_EQ(f->MinX->Text(), "-1000");
  EXPECT_EQ(f->MaxX->Text(), "2000");
  EXPECT_EQ(f->MaxY->Text(), "500");
  EXPECT_EQ(f->MaxZ->Text(), "250");
  EXPECT_EQ(base::RegReadString(LastAscDirValue, ""), Root.string());
  // Millimetres.
  f->cbUnit->SelectByUser(2);
  EXPECT_EQ(f->MinX->Text(), "-1");
  // The extents follow from the file's numbers and the unit: -1000 and 2000 times 0.001 give -1
  // and 2.
  EXPECT_EQ(f->MaxX->Text(), "2");
  // A factor of its own.
  f->cbUnit->SelectByUser(5);
  EXPECT_TRUE(f->edFactor->Enabled());
  f->edFactor->SetText("0.5");
  uint16_t enter = ui::VK_RETURN;
  // The typed factor counts once Enter is pressed: 2000 times 0.5 is 1000.
  f->edFactorKeyDown(enter);
  EXPECT_EQ(f->MaxX->Text(), "1000");
  EXPECT_FALSE(ui::testing::RenderToPng(*f, "graph_converter").empty());
}

TEST_F(GraphConverterWindow, ShiftsRotationsAndRefusals) {
  TZQGraphConverterForm_v2* f = Open();
  f->edY->SetText("2.5");
  // The number names the field and also its place in Shift: 1 for X, 2 for Y, 3 for Z.
  EXPECT_TRUE(f->edXExit(2));
  EXPECT_EQ(f->Converter.Shift[2], 2.5);
  // A malformed shift: text 682, and the shift stays.
  f->edZ->SetText("1,5");
  // A decimal comma is not accepted. The false result and the message belong together, and the
  // converter keeps its former 0.
  EXPECT_FALSE(f->edXExit(3));
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(682));
  EXPECT_EQ(f->Converter.Shift[3], 0);

  f->cbRot[0]->SelectByUser(2);
  f->seAngle[0]->SetValue(90);
  // Here the number counts from 1 while the arrays count from 0, so rotation 1 goes to Axis[0] and
  // Angles[0]. The chosen item 2 is stored as axis 3.
  f->seAngleExit(1);
  EXPECT_EQ(f->Converter.Axis[0], 3);
  EXPECT_EQ(f->Converter.Angles[0], 90);

  // Without a source: the message, nothing converted.
  f->ChooseTarget = [this](std::string& Dir, std::string& Name) {
    Dir = Root.string();
    Name = "out";
    return true;
  };
  f->bbtnConvertClick();
  ASSERT_EQ(Responder.Messages.size(), 2u);
  EXPECT_EQ(Responder.Messages[1].Text, "File 'From' name is empty");
  EXPECT_FALSE(fs::exists(Root / "out.zcf"));
}

TEST_F(GraphConverterWindow, ConvertsThe3dsFileWithTheWindowsSettingsAndThenAnAscFile) {
  TZQGraphConverterForm_v2* f = Open();
  const std::string src = Put("one.3ds", OneVertex3ds());
  // Setting the text alone does not examine the file; the call that follows the dialog does that
  // and recognises the kind of file.
  f->edFromfile->SetText(src);
  f->edFromfileAfterDialog(src);
  EXPECT_TRUE(f->Is3ds);
  f->cbRot[0]->SelectByUser(2);
  f->seAngle[0]->SetValue(90);
  f->seAngleExit(1);
  f->edX->SetText("10");
  f->edXExit(1);
  std::string proposed;
  f->ChooseTarget = [&](std::string& Dir, std::string& Name) {
    // On entry the arguments hold the window's proposal, the source's folder and its name without
    // extension. It is noted before the test puts its own target in.
    proposed = Dir + "/" + Name;
    Dir = (Root / "target").string();
    Name = "out";
    return true;
  };
  fs::create_directories(Root / "target");
  f->bbtnConvertClick();
  EXPECT_EQ(proposed, (Root / "one").string());
  EXPECT_TRUE(f->bbtnConvert->Enabled());
  std::ifstream in(Root / "target" / "out.zcf", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // (1, 0, 0) turned a quarter about z and shifted by 10 along x.
  double x = 0, y = 0, z = 0;
  const size_t at = text.find("VERTICES = {\r\n");
  ASSERT_NE(at, std::string::npos) << text;
  // 14 is the length of the searched heading with its line end, so reading starts at the first
  // coordinate.
  ASSERT_EQ(std::sscanf(text.c_str() + at + 14, "%lf,%lf,%lf;", &x, &y, &z), 3) << text;
  // The turn comes before the shift: (1, 0, 0) becomes (0, 1, 0) and then (10, 1, 0). In the other
  // order the result would be (0, 11, 0).
  EXPECT_NEAR(x, 10, 1e-6);
  EXPECT_NEAR(y, 1, 1e-6);
  EXPECT_NEAR(z, 0, 1e-6);
  // The folder finally chosen is remembered, not the one proposed.
  EXPECT_EQ(base::RegReadString(LastZqiDirValue, ""), (Root / "target").string());

  // An ASC file chosen afterwards converts as ASC.
  const std::string asc = Put("box.asc", kAsc);
  f->edFromfile->SetText(asc);
  f->edFromfileAfterDialog(asc);
  EXPECT_FALSE(f->Is3ds);
  f->ChooseTarget = [&](std::string& Dir, std::string& Name) {
    Dir = Root.string();
    Name = "asc_out";
    return true;
  };
  f->bbtnConvertClick();
  std::ifstream a(Root / "asc_out.zcf", std::ios::binary);
  const std::string ascText((std::istreambuf_iterator<char>(a)), {});
  // Searching backwards from position 0 finds the text only at the very beginning, so this checks
  // how the file starts.
  EXPECT_EQ(ascText.rfind("  with go;", 0), 0u) << ascText;

  // Closing frees the window and tells the main window.
  ui::TCloseAction action = ui::caHide;
  // The handler is called directly with a different action, to show that the window itself asks to
  // be freed.
  f->OnClose(f, action);
  EXPECT_EQ(action, ui::caFree);
  EXPECT_EQ(Destroyed, 1);
}

}  // namespace
