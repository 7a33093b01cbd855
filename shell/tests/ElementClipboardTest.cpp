// Elements as model text: a body copied as a component with a picture that
// includes another graphic object and pasted into an empty model, graphic
// objects copied with what they include, element file names and writing
// over an existing file, and the mesh-inline switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/ElementClipboard.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;

namespace {

// Turns elements of a model into text, reads that text back through another model's editor and
// compares the two by their saved text. The fixture's helpers build the graphic objects by hand.
// An inclusion is a bare index into the model's list, so the included object has to be appended
// before the index means anything. Text travels from a model through the clipboard or a file, and
// message and file answers are queued before the call that asks for them. Tests that open a main
// form close all its models before the form goes out of scope.
class ElementClipboard : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    graphics::InstallModelGraphicObjects();
  }
  // The index is read before the object is appended, so it equals the place the object gets: 0 for
  // the first object of an empty list, 1 for the next. Inclusions and bodies refer to objects by
  // this number.
  graphics::TGraphicObject* AddObject(model::TZQMBSObject& M, const std::string& Name) {
    auto* g = new graphics::TGraphicObject(&M);
    g->SetName(Name);
    g->IndexInList = M.GOList.Count();
    M.GOList.Add(g);
    return g;
  }
  // The kind is set before the data is touched, because std::get throws when the variant holds
  // another alternative. Size is text and goes to all three edges.
  static void AddBar(graphics::TGraphicObject& G, model::TZQMBSObject& M, const char* Size) {
    auto* e = new graphics::TGraphicElement(&M);
    e->SetGrElementType(graphics::TGrElementKind::BAR);
    e->Density = 1;
    std::get<graphics::IBarRec>(e->inpelem).box = {Size, Size, Size};
    G.GEList.Add(e);
  }
  // Index is a position in M.GOList and is not checked here.
  static void Include(graphics::TGraphicObject& G, model::TZQMBSObject& M, int32_t Index) {
    auto* e = new graphics::TGraphicElement(&M);
    e->SetGrElementType(graphics::TGrElementKind::GO);
    std::get<graphics::IGORec>(e->inpelem).Index = Index;
    G.GEList.Add(e);
  }
  // The whole model as one string, which lets two models be compared in a single expectation.
  static std::string Text(model::TZQCustomObject& M) {
    TStringList lines;
    M.Save(lines);
    return lines.Text();
  }
};

TEST_F(ElementClipboard, BodyCopiedAsComponentPastesIntoAnEmptyModelAsItWas) {
  // Declared before the main form, so it is destroyed after it and can still answer while the form
  // closes.
  ui::TScriptedResponder r;
  TMainForm main(nullptr);
  // Built aside, then read into an editor's model: the model is in the
  // form its reader gives.
  model::TZQMBSObject scratch;
  scratch.AddGround("Ground");
  // The picture (at 1) includes the wheel (at 0).
  graphics::TGraphicObject* wheel = AddObject(scratch, "wheel");
  AddBar(*wheel, scratch, "0.5");
  graphics::TGraphicObject* picture = AddObject(scratch, "picture");
  AddBar(*picture, scratch, "2");
  Include(*picture, scratch, 0);
  // Index 1 is the picture. The wheel is reachable only through the picture's inclusion, so its
  // presence in the copied text shows that inclusions are followed.
  scratch.AddBody("Car")->SetGOIndex(1);
  model::TZQMBSObject* source = main.NewSimple();
  // A new model already has content, so it is emptied before the scratch text is read into it.
  source->Clear();
  ASSERT_TRUE(source->ReadFromString(Text(scratch)));
  source->Refresh(true);
  model::TBody* body = nullptr;
  // Reading makes new objects, so the body is looked up by name; pointers into the scratch model
  // are of no use here.
  for (model::TBody* b : source->BodyList)
    if (b->Name() == "Car") body = b;
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->GOIndex(), 1);

  // The switch is global. Copying may change it for a while but has to leave it as found, and the
  // same goes for the body's picture index checked below.
  const bool meshesInline = graphics::SaveASCAsText;
  const std::string text = ElementCopyText(*source, *body, true);
  EXPECT_EQ(graphics::SaveASCAsText, meshesInline);
  EXPECT_EQ(body->GOIndex(), 1);
  // Both graphic objects go before the body.
  const size_t atWheel = text.find("wheel"), atPicture = text.find("picture"), atBody = text.find("Car");
  ASSERT_NE(atWheel, std::string::npos);
  ASSERT_NE(atPicture, std::string::npos);
  ASSERT_NE(atBody, std::string::npos);
  EXPECT_LT(atWheel, atBody);
  EXPECT_LT(atPicture, atBody);

  // The target is not cleared, so whatever NewSimple puts into it also counts in the final text
  // comparison.
  model::TZQMBSObject* target = main.NewSimple();
  auto* editor = dynamic_cast<TZQWizardForm*>(TMainModels::EditorOf(target));
  ASSERT_NE(editor, nullptr);
  ui::Clipboard().SetAsText(text);
  // With the last argument false the text is read without being pasted; the call after it does the
  // pasting.
  EXPECT_GT(editor->DirectComponentAppend(false, "", "", false), 0);
  editor->DirectComponentAppend(false, "", "", true);
  // The names are made equal first, so that the comparison of the two texts is about the content.
  target->SetName(source->Name());
  EXPECT_EQ(Text(*target), Text(*source));
  main.CloseAllModels();
}

TEST_F(ElementClipboard, GraphicObjectGoesWithWhatItIncludesWhateverTheKind) {
  ui::TScriptedResponder r;
  TMainForm main(nullptr);
  model::TZQMBSObject* m = main.NewSimple();
  graphics::TGraphicObject* wheel = AddObject(*m, "wheel");
  AddBar(*wheel, *m, "0.5");
  graphics::TGraphicObject* picture = AddObject(*m, "picture");
  Include(*picture, *m, 0);
  for (bool asComponent : {false, true}) {
    const std::string text = ElementCopyText(*m, *picture, asComponent);
    EXPECT_NE(text.find("wheel"), std::string::npos) << asComponent;
    // npos is the largest size_t, so a missing wheel would fail here too, not just a wheel written
    // after the picture.
    EXPECT_LT(text.find("wheel"), text.find("picture")) << asComponent;
  }
  // A body without a picture is written alone, without identifiers.
  model::TBody* body = m->AddBody("Lone");
  EXPECT_FALSE(CanCopyAsComponent(body));
  // Asking for the component form does no harm for such a body: the text holds neither the model's
  // graphic objects nor identifiers.
  const std::string alone = ElementCopyText(*m, *body, true);
  EXPECT_EQ(alone.find("wheel"), std::string::npos);
  EXPECT_EQ(alone.find("ident"), std::string::npos);
  main.CloseAllModels();
}

TEST_F(ElementClipboard, ElementFilesAskBeforeOverwriting) {
  ui::TScriptedResponder r;
  EXPECT_EQ(ElementFileName("Sub:Body:1"), "Sub_Body_1");
  const std::string file = Home.Dir + "/element.bd";
  EXPECT_TRUE(WriteElementFile(file, "first\n"));
  // The file did not exist yet, so the first write asks nothing.
  EXPECT_TRUE(r.Messages.empty());
  r.AnswerMessage(platform::mrNo);
  EXPECT_FALSE(WriteElementFile(file, "second\n"));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_NE(r.Messages[0].Text.find(file), std::string::npos);
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  // Just the first five characters are compared, so a carriage return left at the end of the line
  // does not matter.
  EXPECT_EQ(line.substr(0, 5), "first");
  r.AnswerMessage(platform::mrYes);
  EXPECT_TRUE(WriteElementFile(file, "second\n"));
  // A second stream reads the rewritten file from its start; the first one has already moved past
  // its line.
  std::ifstream again(file);
  std::getline(again, line);
  EXPECT_EQ(line.substr(0, 6), "second");
}

TEST_F(ElementClipboard, EditItemsFollowTheActiveModelAndTheModelSavesAsAComponent) {
  ui::TScriptedResponder r;
  TMainForm main(nullptr);
  // The items are brought up to date when the Edit menu opens, so the click handler is called
  // before their state is checked, here with no model open.
  main.miEditClick();
  for (ui::TMenuItem* i : {main.miCopyToFile, main.miCopyToClipboard, main.miSaveAsComponent, main.miReadFromFile,
                           main.miPaste, main.miCopyToClipboardAsComponent})
    EXPECT_FALSE(i->Enabled()) << i->Name();
  EXPECT_FALSE(main.tbtnReadFromFile->Enabled());
  model::TZQMBSObject* m = main.NewSimple();
  // No element chosen: nothing to copy, but reading is offered, and
  // pasting only when the clipboard holds a model text.
  ui::Clipboard().SetAsText("no model text at all");
  main.miEditClick();
  EXPECT_FALSE(main.miCopyToClipboard->Enabled());
  EXPECT_FALSE(main.tbtnCopyToFile->Enabled());
  EXPECT_TRUE(main.miReadFromFile->Enabled());
  EXPECT_TRUE(main.tbtnReadFromFile->Enabled());
  EXPECT_FALSE(main.miPaste->Enabled());
  ui::Clipboard().SetAsText(ModelComponentText(*m));
  main.miEditClick();
  EXPECT_TRUE(main.miPaste->Enabled());
  EXPECT_TRUE(main.tbtnPaste->Enabled());

  // The model as a component file: an existing file needs Yes to 224.
  const std::string file = Home.Dir + "/whole.zqd";
  // The unnamed stream closes at the end of the statement, so the old content is on disk before
  // the save looks at the file.
  std::ofstream(file) << "old\n";
  r.AnswerFile(file);
  r.AnswerMessage(platform::mrNo);
  main.miSaveObjectAsComponentClick();
  std::ifstream kept(file);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "old");
  // Both answers were used up by the refused save, so the file and the reply are queued again.
  r.AnswerFile(file);
  r.AnswerMessage(platform::mrYes);
  main.miSaveObjectAsComponentClick();
  std::ifstream written(file);
  std::getline(written, line);
  EXPECT_EQ(line.substr(0, 10), "with main;");
  EXPECT_FALSE(graphics::SaveASCAsText);
  main.CloseAllModels();
}

}  // namespace
