/*
 * Checks that fluid cases and drill string items are created by their list, written to XML and
 * read back with the right contents. The tests build items directly or through a list, add them
 * under a root element, then inspect the child elements, the exact bytes, or a second object
 * loaded from those bytes. Two pieces of shared state matter: the export flag, which a guard
 * object resets, and the global fluid database, which has to be loaded before an item can carry
 * copies of the fluids it uses and is freed afterwards.
 */
#include "modules/drillstring/fluid/DrillingFluid.h"
#include "modules/drillstring/string/Drillstring.h"

#include <gtest/gtest.h>

#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/units/Units.h"

namespace zq::modules::drillstring {
namespace {

using testing::ReadAll;
using testing::TScratchTest;
using testing::WriteAll;

// Keeps only element nodes, in document order, so comparing the result with a list also checks the
// order and catches duplicates.
std::vector<std::string> ChildNames(TXMLNode aNode) {
  std::vector<std::string> r;
  for (TXMLNode c = aNode.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == ntElement) r.push_back(c.NodeName());
  return r;
}

// The flag is global, so it is reset in a destructor: a test that leaves early or throws would
// otherwise make later exports skip unmarked items.
struct ExportFlag {
  ~ExportFlag() { DSExportMarkedOnly = false; }
};

TEST(DrillingFluidTest, ListMakesAFluidCase) {
  TDSAInfoList list(ditFluidCase);
  TDSAInfoItem* item = list.NewItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->DSAInfoType(), ditFluidCase);
  EXPECT_EQ(item->XMLTagName(), "FluidCase");
  EXPECT_EQ(item->Owner(), &list);
  EXPECT_EQ(list.Count(), 1);
  auto* fc = dynamic_cast<TDrillingFluid*>(item);
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->Density(), 1400);
  EXPECT_EQ(fc->DynViscousity(), 0.07);
  std::vector<std::string> w, e;
  EXPECT_TRUE(fc->DescriptionIsCorrect(w, e));
  EXPECT_TRUE(w.empty() && e.empty());
}

TEST(DrillingFluidTest, ListMakesDrillStringsAndBottomHoleAssemblies) {
  const struct {
    TDSAInfoType Kind;
    const char* Tag;
  } cases[] = {{ditDS, "DSCase"}, {ditBHA, "BHACase"}};
  for (auto c : cases) {
    TDSAInfoList list(c.Kind);
    TDSAInfoItem* item = list.NewItem();
    ASSERT_NE(dynamic_cast<TDrillstring*>(item), nullptr) << c.Tag;
    EXPECT_EQ(item->DSAInfoType(), c.Kind);
    EXPECT_EQ(item->XMLTagName(), c.Tag);
    EXPECT_EQ(item->Owner(), &list);
    EXPECT_EQ(list.Count(), 1);
  }
}

// 12 ppg is 12 · 0.45359237 kg / 3.785411784 l = 1437.9171 kg/m³.
TEST(DrillingFluidTest, TwelvePoundsPerGallonCaseWritesAndReadsBack) {
  TDrillingFluid fc;
  fc.Fluid->SetCaption("Mud & cuttings");
  fc.Fluid->Density = ConvertToSI(12, usImperial, 15, 71, 1032, nullptr);
  EXPECT_NEAR(fc.Density(), 1437.9171, 1e-4);
  EXPECT_NEAR(fc.Density(), 12 * 0.45359237 / 3.785411784e-3, 1e-9);
  fc.Fluid->DynViscousity = 0.025;
  // Set before writing so that the read-back value of 260, the default, proves the limit is not
  // carried by the element.
  fc.Fluid->DensityPVTData->TMax = 99;  // not part of the element

  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("FluidCases");
  doc.SetDocumentElement(root);
  TXMLNode e = fc.AddToXML(doc, root, false);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.NodeName(), "FluidCase");
  EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Caption", "Density", "DynViscousity"}));
  const std::string bytes = XMLFileBytes(root);
  EXPECT_NE(bytes.find("<Caption>Mud &#38; cuttings</Caption>"), std::string::npos);
  EXPECT_NE(bytes.find("<Density>1437.91712780276</Density>"), std::string::npos);

  TXMLDocument back;
  ASSERT_TRUE(back.LoadFromText(bytes));
  TDrillingFluid read;
  read.LoadFromXMLNode(back.DocumentElement().SelectNode("FluidCase"));
  EXPECT_EQ(read.Fluid->Caption(), "Mud & cuttings");
  // The density is written with 15 significant digits, 11 of them after the point, so reading it
  // back can differ by about 5e-12.
  EXPECT_NEAR(read.Density(), fc.Density(), 1e-11);
  EXPECT_EQ(read.DynViscousity(), 0.025);
  EXPECT_EQ(read.Fluid->DensityPVTData->TMax, 260);
  // A missing element leaves the value.
  TXMLDocument partial;
  ASSERT_TRUE(partial.LoadFromText("<FluidCase><Density>1100</Density></FluidCase>"));
  read.LoadFromXMLNode(partial.DocumentElement());
  EXPECT_EQ(read.Density(), 1100);
  EXPECT_EQ(read.DynViscousity(), 0.025);
  EXPECT_EQ(read.Fluid->Caption(), "Mud & cuttings");
}

TEST(DrillingFluidTest, ExportOfMarkedItemsOnlySkipsAnUnmarkedCase) {
  ExportFlag restore;
  struct Case {
    bool MarkedOnly, Marked, Written;
  } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
  for (auto c : cases) {
    DSExportMarkedOnly = c.MarkedOnly;
    TDrillingFluid fc;
    fc.SetNeedToExport(c.Marked);
    TXMLDocument doc;
    TXMLNode root = doc.CreateElement("FluidCases");
    doc.SetDocumentElement(root);
    // A skipped item returns an empty node, which converts to false, and must leave nothing under
    // the root either.
    EXPECT_EQ(static_cast<bool>(fc.AddToXML(doc, root, true)), c.Written);
    EXPECT_EQ(ChildNames(root).size(), c.Written ? 1u : 0u);
  }
}

// An item that uses a fluid carries a copy of it from the global database.
class TFluidUser : public TDSAInfoItem {
 public:
  TFluidUser() : TDSAInfoItem(ditDS) {}
  std::vector<std::string> Fluids;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) override {
    TXMLNode n = TDSAInfoItem::AddToXML(aDoc, aRoot, aSaveUsedDBItems);
    // The base call returns an empty node when the item is skipped, so there may be nothing to
    // append the fluids to.
    if (n && aSaveUsedDBItems) AppendUsedDBItems(aDoc, n);
    return n;
  }
  // Adds to the list instead of replacing it, so captions already collected stay.
  void AppendUsedFluidCaptionList(std::vector<std::string>& aList) const override {
    aList.insert(aList.end(), Fluids.begin(), Fluids.end());
  }
};

class DrillingFluidDBTest : public TScratchTest {};

TEST_F(DrillingFluidDBTest, UsedFluidsTravelWithTheItem) {
  WriteAll(Root / "fluids.db", ReadAll(std::string(ZQ_SOURCE_DIR) + "/data/drilling/fluids.db"));
  LoadGlobalFluidDatabase(Root.string());
  TFluidUser user;
  user.Caption = "String 1";
  // The first caption differs from the stored "Mud 12 ppg" only in case and is still found. The
  // second matches nothing and is dropped silently, which is why one "fluid" element is expected
  // below.
  user.Fluids = {"mud 12 ppg", "No such fluid"};
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("Project");
  doc.SetDocumentElement(root);
  TXMLNode e = user.AddToXML(doc, root, true);
  ASSERT_TRUE(e);
  EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Caption", "Version", "Fluids"}));
  TXMLNode fluids = e.SelectNode("Fluids");
  ASSERT_EQ(ChildNames(fluids), std::vector<std::string>{"fluid"});
  TFluid copy;
  copy.LoadFromXMLByDOM(fluids.SelectNode("fluid"));
  EXPECT_TRUE(copy.EqualTo(*GetFluidByCaption("Mud 12 ppg")));
  // Nothing used, nothing written.
  TFluidUser none;
  TXMLNode n = none.AddToXML(doc, root, true);
  EXPECT_EQ(ChildNames(n), (std::vector<std::string>{"Caption", "Version"}));
  // The database is global, so it is released here rather than left loaded for the next test.
  FreeGlobalFluidDatabase();
}

}  // namespace
}  // namespace zq::modules::drillstring
