// The export of host documents to the CAD text, against texts written by
// hand, and the export read back into the CAD data model.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/data/CadConversion.h"
#include "cad/data/CadTextModel.h"
#include "cad/data/CadTextWriter.h"
#include "cad/host/CadExport.h"
#include "cad/tests/CadTestSupport.h"
#include "cmake/TestPaths.h"
#include "graphics/GraphicObject.h"
#include "platform/hostapi/HostDocumentFile.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::cad;
using namespace zq::platform;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

using cadtest::DataText;
using cadtest::Lines;

// A document made the active one of a host whose functions answer from it.
class CadExport : public ::testing::Test {
 public:
  // The fixture owns the document; Api and ActiveHostDocument only point into it. Replacing Doc
  // destroys the previous document, so both pointers must be set again before the next export.
  void Use(std::unique_ptr<THostModelDocument> D) {
    Doc = std::move(D);
    Api.Document = Doc.get();
    SetHostApi(&Api);
    ActiveHostDocument = Doc.get();
  }
  // The lines are copied out, so a result can still be compared after another export or after the
  // global text is reset.
  std::vector<std::string> Export() {
    TStringList* text = ExportDocumentToCadText();
    std::vector<std::string> r;
    for (int i = 0; i < text->Count(); ++i) r.push_back((*text)[i]);
    return r;
  }
  // These globals outlive the fixture. The pointers are cleared before Doc and Api are destroyed,
  // and a name left in CadPartNames could make an equal name in the next test come out with a
  // number added.
  void TearDown() override {
    ActiveHostDocument = nullptr;
    SetHostApi(nullptr);
    CadTextLines.reset();
    CadPartNames.Clear();
  }
  std::unique_ptr<THostModelDocument> Doc;
  THostModelApi Api;
};

TEST_F(CadExport, ADocumentFileExportsTheHandWrittenText) {
  Use(ParseHostDocument(DataText("small.a3d"), "small.a3d"));
  const std::vector<std::string> text = Export();
  EXPECT_EQ(text, Lines(DataText("small.zcf")));
  // The counter ends at the number of parts read back below: three in the root and two in Sub.
  EXPECT_EQ(CadBodyCounter, 5);
  EXPECT_EQ(ConversionProgressWindow(), nullptr);  // closed at the end

  // Read back: parts, the sub-assembly, the mate, the meshes.
  std::string all;
  for (const std::string& l : text) all += l + "\n";
  TCadTextModel m;
  ASSERT_EQ(m.ReadCadText(all), 0);
  ASSERT_EQ(m.Parts.Count(), 5);
  EXPECT_EQ(m.Parts[1]->Name(), "Arm");
  EXPECT_EQ(m.Parts[1]->CenterOFMass, TVector3(1, 0.1, 0));
  EXPECT_TRUE(m.Parts[0]->Fixed);
  ASSERT_EQ(m.Parts[0]->Points.size(), 1u);
  ASSERT_EQ(m.Assembly->SubAssemblyList.size(), 1u);
  EXPECT_EQ(m.Assembly->SubAssemblyList[0]->Name, "Sub");
  EXPECT_EQ(m.Assembly->SubAssemblyList[0]->PartList.size(), 2u);
  EXPECT_EQ(m.Assembly->PartList.size(), 3u);  // Frame, Arm and the body
  ASSERT_EQ(m.Mates.Count(), 1);
  EXPECT_EQ(m.Mates[0]->FullName(), "Hinge (Frame -> Arm)");
  EXPECT_EQ(m.Mates[0]->MateEntity[1].radius1, 0.1);
  // One graphic object a part file: Frame, Arm, Pin and the body.
  ASSERT_EQ(m.GOList.Count(), 4);
  // Parts with a common part file share its object, which is how five parts end with four objects.
  auto* go = dynamic_cast<graphics::TGraphicObject*>(m.GOList[0]);
  ASSERT_NE(go, nullptr);
  const graphics::TGraphicElement* frame = go->GetGE(0);
  ASSERT_NE(frame, nullptr);
  const auto& asc = std::get<graphics::IASCRec>(frame->inpelem);
  EXPECT_EQ(asc.VertexArray.size(), 4u);
  ASSERT_TRUE(frame->gFaces);
  EXPECT_EQ(frame->gFaces->Count(), 2);
  ASSERT_TRUE(frame->gEdges);
  EXPECT_EQ(frame->gEdges->size(), 2u);
}

TEST_F(CadExport, PatternsSketchesDeepTreesAndPartDocumentsExportTheirHandWrittenTexts) {
  for (const char* name : {"pattern", "detail"}) {
    // The first letter picks the extension: detail.m3d, but pattern.a3d. Both exports run with no
    // TearDown between them, so state left behind by the first would show in the second text.
    const std::string document = std::string(name) + (name[0] == 'd' ? ".m3d" : ".a3d");
    Use(ParseHostDocument(DataText(document), document));
    EXPECT_EQ(Export(), Lines(DataText(std::string(name) + ".zcf"))) << name;
  }
  // The pattern's text reads back with its copies and the tree two deep.
  TCadTextModel m;
  ASSERT_EQ(m.ReadCadText(DataText("pattern.zcf")), 0);
  EXPECT_EQ(m.Mates.Count(), 4);
  EXPECT_EQ(m.Parts.Count(), 10);
  ASSERT_EQ(m.Assembly->SubAssemblyList.size(), 1u);
  ASSERT_EQ(m.Assembly->SubAssemblyList[0]->SubAssemblyList.size(), 1u);
  EXPECT_EQ(m.Assembly->SubAssemblyList[0]->SubAssemblyList[0]->PartList.size(), 1u);
  EXPECT_EQ(m.Cams.Count(), 1);
  EXPECT_EQ(m.Gears.Count(), 1);
}

TEST_F(CadExport, AMalformedDocumentNamesItsLine) {
  struct TCase {
    std::string Text;
    int Line;
  };
  const TCase cases[] = {
      {"with document; kind=assembly;\nwith component; name=\"A\";\n  origin=1,2;\nwith componentend;\n", 3},
      {"with document; kind=assembly;\nwith body; mass=x;\n", 2},
      {"with document; kind=drawing;\n", 1},
      {"with component; name=\"A\";\n", 1},
      {"with document; kind=assembly;\n\nwith componentend;\n", 3},
      {"with document; kind=assembly;\nwith widget;\n", 2},
      {"with document; kind=assembly;\nwith component; name=\"A;\n", 2},
      {"with document; kind=assembly;\nwith component; name=\"A\";\nwith componentend;\n"
       "with mate; kind=0;\n  side1=\"A\"; side2=\"B\";\n",
       4},
      {"with document; kind=assembly;\n\nwith pattern; sources=\"X\";\nwith patternend;\n", 3},
  };
  for (const TCase& c : cases) {
    try {
      // Getting past this call means the text was accepted, which is the failure; an exception of
      // another type is not caught here and fails the test as well.
      ParseHostDocument(c.Text, "bad.a3d");
      ADD_FAILURE() << c.Text;
    } catch (const EHostDocumentError& e) {
      EXPECT_EQ(e.Line, c.Line) << c.Text << e.what();
    }
  }
}

}  // namespace
