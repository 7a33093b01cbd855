// Component libraries: the ".zqc" layout, reading unquoted values, the search
// for a component's model file, cleaning and merging, and pictures that
// follow their component's name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Startup.h"
#include "shell/files/ZQComponents.h"
#include "shell/tests/ComponentTestSupport.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using shell::TComponents;
using shell::TZQComponent;
using shell::TZQComponentList;

void Touch(const fs::path& File, const std::string& Text = "with body; name=\"b\";\n") {
  fs::create_directories(File.parent_path());
  std::ofstream(File, std::ios::binary) << Text;
}

class ComponentLibraryTest : public ComponentFolderTest {
 protected:
  TZQComponent* AddComponent(TZQComponentList& L, const std::string& Name, const std::string& Path,
                             const std::string& Hint) {
    auto* c = new TZQComponent(nullptr);
    c->SetName(Name);
    c->ComponentPath = Path;
    c->ButtonHint = Hint;
    L.ComponentList.Add(c);
    return c;
  }
};

// A library put together as the wizard does it is written exactly as the
// hand-written golden file, and reads back to the same lists.
TEST_F(ComponentLibraryTest, WrittenLibraryEqualsGoldenFileAndReadsBack) {
  auto lib = std::make_unique<TComponents>(nullptr);
  auto* joints = new TZQComponentList(nullptr);
  joints->SetName("Joints");
  lib->Lists.Add(joints);
  // An absolute path in the component folder (other letter case) is stored
  // relative to it.
  TZQComponent* hinge = AddComponent(*joints, "hinge", W + "/components/ruda/hinge.zqd", "Hinge joint");
  hinge->Comments = "a hinge";
  hinge->TAttribute = "7";
  hinge->AutoPositioning = true;
  AddComponent(*joints, "slider", "sub/slider.zqd", "Slider");
  auto* gears = new TZQComponentList(nullptr);
  gears->SetName("Gears");
  lib->Lists.Add(gears);
  AddComponent(*gears, "gear", "gear.zqd", "");

  const std::string file = W + "/components/lib.zqc";
  ASSERT_TRUE(lib->SaveToFile(file));
  ASSERT_FALSE(ReadBytes(file).empty());
  EXPECT_EQ(ReadBytes(file), ReadBytes(std::string(ZQ_TEST_DATA_DIR) + "/Components/golden.zqc"));
  EXPECT_EQ(hinge->ComponentPath, "hinge.zqd");

  TComponents back(nullptr);
  ASSERT_TRUE(back.ReadFromFile(std::string(ZQ_TEST_DATA_DIR) + "/Components/golden.zqc"));
  EXPECT_EQ(back.Name(), "");
  EXPECT_FALSE(back.CanDelete);
  ASSERT_EQ(back.Lists.Count(), 2);
  EXPECT_EQ(back.Lists[0]->Name(), "Joints");
  EXPECT_EQ(back.Lists[1]->Name(), "Gears");
  ASSERT_EQ(back.Lists[0]->ComponentList.Count(), 2);
  ASSERT_EQ(back.Lists[1]->ComponentList.Count(), 1);
  const TZQComponent* h = back.Lists[0]->ComponentList[0];
  EXPECT_EQ(h->Name(), "hinge");
  EXPECT_EQ(h->OldName, "hinge");
  EXPECT_EQ(h->Comments, "a hinge");
  EXPECT_EQ(h->TAttribute, "7");
  EXPECT_EQ(h->ComponentPath, "hinge.zqd");
  EXPECT_EQ(h->ButtonHint, "Hinge joint");
  EXPECT_TRUE(h->AutoPositioning);
  const TZQComponent* s = back.Lists[0]->ComponentList[1];
  EXPECT_EQ(s->Name(), "slider");
  EXPECT_EQ(s->ComponentPath, "sub/slider.zqd");
  EXPECT_FALSE(s->AutoPositioning);
  EXPECT_EQ(back.Lists[1]->ComponentList[0]->ButtonHint, "");

  // Written again, the read library gives the same text.
  const std::string again = W + "/components/again.zqc";
  ASSERT_TRUE(back.SaveToFile(again));
  EXPECT_EQ(ReadBytes(again), ReadBytes(file));
  EXPECT_EQ(ReadBytes(file).find("end"), std::string::npos);
}

TEST_F(ComponentLibraryTest, UnquotedValuesAndAutopositioningOtherThanTrue) {
  TComponents lib(nullptr);
  ASSERT_TRUE(lib.ReadFromString(
      "with clist; name=\"T\";\r\n"
      "  with zqcomponent; name=\"a\";\r\n    path=a.zqd;\r\n    hint=Plain;\r\n    autopositioning=yes;\r\n"
      "  with zqcomponent; name=\"b\";\r\n    path=\"b.zqd\";\r\n    hint=\"Quoted\";\r\n"
      "    autopositioning=true;\r\n"));
  ASSERT_EQ(lib.Lists.Count(), 1);
  ASSERT_EQ(lib.Lists[0]->ComponentList.Count(), 2);
  const TZQComponent* a = lib.Lists[0]->ComponentList[0];
  EXPECT_EQ(a->ComponentPath, "a.zqd");
  EXPECT_EQ(a->ButtonHint, "Plain");
  EXPECT_FALSE(a->AutoPositioning);
  const TZQComponent* b = lib.Lists[0]->ComponentList[1];
  EXPECT_EQ(b->ComponentPath, "b.zqd");
  EXPECT_EQ(b->ButtonHint, "Quoted");
  EXPECT_TRUE(b->AutoPositioning);
}

// A library written on Windows names its model files with '\\': they are
// found here, relative to the component folder or below the working folder.
TEST_F(ComponentLibraryTest, ALibraryWrittenOnWindowsFindsItsModelFiles) {
  Touch(Ruda / "Gears" / "pair.zqd");
  Touch(fs::path(W) / "components" / "Tracks" / "link.zqd");
  TComponents lib(nullptr);
  ASSERT_TRUE(lib.ReadFromString(
      "  candelete=false; \r\n"
      "with clist; name=\"T\";\r\n"
      "  with zqcomponent; name=\"pair\";\r\n    path=\"\\Gears\\pair.zqd\";\r\n    hint=\"Pair\";\r\n"
      "  with zqcomponent; name=\"link\";\r\n    path=Tracks\\link.zqd;\r\n    hint=Link;\r\n"
      "  with zqcomponent; name=\"gone\";\r\n    path=\"\\Gears\\gone.zqd\";\r\n    hint=\"\";\r\n"));
  ASSERT_EQ(lib.Lists.Count(), 1);
  const auto& list = lib.Lists[0]->ComponentList;
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0]->ComponentPath, "/Gears/pair.zqd");
  EXPECT_EQ(fs::path(list[0]->FileName()).lexically_normal(), Ruda / "Gears" / "pair.zqd");
  EXPECT_EQ(list[1]->ComponentPath, "Tracks/link.zqd");
  EXPECT_EQ(list[1]->FileName(), W + "/components/Tracks/link.zqd");
  EXPECT_FALSE(list[2]->Exists());
  lib.RemoveIncomplete();
  EXPECT_EQ(lib.Lists[0]->ComponentList.Count(), 2);
}

// The model file is searched as given, in components/RUDA, in components and
// in bin/components/RUDA of the working folder; a folder does not count.
TEST_F(ComponentLibraryTest, ModelFileSearchOrder) {
  const fs::path comps = fs::path(W) / "components";
  const fs::path bin = fs::path(W) / "bin" / "components" / "RUDA";
  Touch(Ruda / "both.zqd");
  Touch(comps / "both.zqd");
  Touch(comps / "second.zqd");
  Touch(bin / "third.zqd");
  Touch(bin / "second.zqd");
  fs::create_directories(Ruda / "dir.zqd");
  Touch(bin / "dir.zqd");
  const fs::path abs = fs::path(Home.Dir) / "elsewhere" / "abs.zqd";
  Touch(abs);
  const struct {
    std::string Path;
    std::string Expected;
  } cases[] = {
      {abs.string(), abs.string()},
      {"both.zqd", W + "/components/RUDA/both.zqd"},
      {"second.zqd", W + "/components/second.zqd"},
      {"third.zqd", W + "/bin/components/RUDA/third.zqd"},
      {"dir.zqd", W + "/bin/components/RUDA/dir.zqd"},
      {"missing.zqd", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    TZQComponent comp(nullptr);
    comp.ComponentPath = c.Path;
    EXPECT_EQ(comp.FileName(), c.Expected) << c.Path;
    EXPECT_EQ(comp.Exists(), !c.Expected.empty()) << c.Path;
  }
}

// Components without a model file and lists left empty are dropped; merging
// keeps the order of the files, then of the lists in each.
TEST_F(ComponentLibraryTest, RemoveIncompleteAndAppend) {
  Touch(Ruda / "ok.zqd");
  auto read = [](const std::string& Text) {
    auto* l = new TComponents(nullptr);
    EXPECT_TRUE(l->ReadFromString(Text));
    return l;
  };
  TComponents* first = read(
      "with clist; name=\"Missing\";\n  with zqcomponent; name=\"m\";\n    path=\"none.zqd\";\n    hint=\"\";\n"
      "with clist; name=\"Mixed\";\n  with zqcomponent; name=\"m1\";\n    path=\"none.zqd\";\n    hint=\"\";\n"
      "  with zqcomponent; name=\"ok\";\n    path=\"ok.zqd\";\n    hint=\"\";\n"
      "  with zqcomponent; name=\"m2\";\n    path=\"none2.zqd\";\n    hint=\"\";\n");
  TComponents* second = read(
      "with clist; name=\"Second\";\n  with zqcomponent; name=\"ok2\";\n    path=\"ok.zqd\";\n    hint=\"\";\n");
  TComponents* allMissing =
      read("with clist; name=\"Gone\";\n  with zqcomponent; name=\"g\";\n    path=\"gone.zqd\";\n    hint=\"\";\n");

  TComponents merged(nullptr);
  for (TComponents* l : {first, second, allMissing}) {
    l->RemoveIncomplete();
    merged.Append(l);
    EXPECT_EQ(l, nullptr);
  }
  ASSERT_EQ(merged.Lists.Count(), 2);
  EXPECT_EQ(merged.Lists[0]->Name(), "Mixed");
  ASSERT_EQ(merged.Lists[0]->ComponentList.Count(), 1);
  EXPECT_EQ(merged.Lists[0]->ComponentList[0]->Name(), "ok");
  EXPECT_EQ(merged.Lists[1]->Name(), "Second");
}

// A stored path loses the component folder only when it begins with it.
TEST_F(ComponentLibraryTest, OnlyALeadingComponentFolderIsCut) {
  const std::string folder = W + "/components/RUDA/";
  const struct {
    std::string Path;
    std::string Stored;
  } cases[] = {
      {folder + "a/b.zqd", "a/b.zqd"},
      {W + "/COMPONENTS/ruda/c.zqd", "c.zqd"},
      {"/mnt" + folder + "x.zqd", "/mnt" + folder + "x.zqd"},
      {"rel/" + folder, "rel/" + folder},
      {"short", "short"},
  };
  for (const auto& c : cases) {
    TComponents lib(nullptr);
    auto* l = new TZQComponentList(nullptr);
    lib.Lists.Add(l);
    TZQComponent* comp = AddComponent(*l, "c", c.Path, "");
    const std::string text = lib.SaveAsString();
    EXPECT_EQ(comp->ComponentPath, c.Stored) << c.Path;
    EXPECT_NE(text.find("    path=\"" + c.Stored + "\";"), std::string::npos) << text;
  }
  // The wizard compares its folder exactly.
  EXPECT_EQ(shell::CutFolderPrefix("/w/components/ruda/x", "/w/components/RUDA", false), "/w/components/ruda/x");
  EXPECT_EQ(shell::CutFolderPrefix("/w/components/RUDA/x", "/w/components/RUDA", false), "/x");
}

// Pictures lie beside the model file under the trimmed name; renaming a
// component moves its picture, and a name that leads out of the folder never
// writes or deletes a file.
TEST_F(ComponentLibraryTest, PicturesFollowTheComponentName) {
  Touch(Ruda / "m.zqd");
  ui::TBitmap pic(3, 2);
  ASSERT_TRUE(pic.SaveToFile((Ruda / "old.bmp").string()));

  TComponents lib(nullptr);
  ASSERT_TRUE(lib.ReadFromString(
      "with clist; name=\"T\";\n  with zqcomponent; name=\" old \";\n    path=\"m.zqd\";\n    hint=\"\";\n"
      "  with zqcomponent; name=\"nopic\";\n    path=\"m.zqd\";\n    hint=\"\";\n"));
  TZQComponent* c = lib.Lists[0]->ComponentList[0];
  EXPECT_EQ(c->BtnFileName(), (Ruda / "old.bmp").string());
  EXPECT_EQ(c->ButtonGlyph->Width(), 3);
  EXPECT_TRUE(lib.Lists[0]->ComponentList[1]->ButtonGlyph->Empty());

  c->SetName("new");
  lib.SaveAsString();
  EXPECT_FALSE(fs::exists(Ruda / "old.bmp"));
  EXPECT_TRUE(fs::exists(Ruda / "new.bmp"));
  EXPECT_EQ(c->OldName, "new");

  // Out of the folder: the name is kept, no picture is written or deleted.
  const fs::path outside = fs::path(W) / "components" / "new.bmp";
  c->SetName("../new");
  lib.SaveAsString();
  EXPECT_TRUE(fs::exists(Ruda / "new.bmp"));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(c->Name(), "../new");
  c->GlyphModified = true;
  lib.SaveAsString();
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(c->BtnFileName(), "");

  // A loaded picture is written under the current name.
  c->SetName("fresh");
  lib.SaveAsString();
  EXPECT_TRUE(fs::exists(Ruda / "fresh.bmp"));
}

}  // namespace
}  // namespace zq::testing
