// The polygon sub-form: vertices and polygon lines edited through the form
// reach the polygon record and its mesh; lines are cleaned, renumbered
// after a deleted vertex and reversed; the keys of both lists.

#include <variant>

#include "base/LocalisedStrings.h"
#include "forms/graphics/PolyForm.h"
#include "forms/tests/GraphicFormsTestSupport.h"

namespace zq::testing {
namespace {

using graphics::IPolyRec;
using graphics::TGrElementKind;
using numerics::TVector3;

// Works a polygon sub-form through its own handlers and checks what arrives in the element's
// record, in the two lists on screen and, for a split square, in the built mesh. SetUp makes a
// graphic object with a polygon element, the fixture's helpers type vertices and lines as a user
// would, and the record is read back afterwards. Vertices have to exist before lines, because a
// line keeps only numbers of existing vertices and an empty table takes no polygon. Vertex numbers
// inside lines count from 1, while table rows, list items and record entries count from 0.
class PolyFormTest : public GraphicFormsTest {
 protected:
  // The element is switched to POLYGON before the sub-form is fetched from GrEForm; Rec() depends
  // on that switch as well.
  void SetUp() override {
    GraphicFormsTest::SetUp();
    AddGO("Picture");
    Form = MakeGOForm();
    Form->SetElementTypeByIndex(TGrElementKind::POLYGON);
    Poly = SubForm<forms::TPolyForm>(Form->GrEForm);
  }
  // Returns a reference into the element's variant, so a test can go on reading through it.
  // std::get throws std::bad_variant_access when the element holds a record of another kind.
  IPolyRec& Rec() const { return std::get<IPolyRec>(Form->GrEForm->GE()->inpelem); }
  // Vertices typed into the table row by row, each row applied.
  void AddVertices(const std::vector<std::array<const char*, 3>>& Points) {
    for (const auto& p : Points) {
      Poly->btnAddPointClick(Poly->tbtnAddPoint);
      // A new vertex is appended, so its row is the last one.
      const int row = Poly->StringGrid->RowCount() - 1;
      // Column 0 shows the vertex number, hence the three coordinates go to columns 1 to 3.
      for (int c = 0; c < 3; ++c) Poly->StringGrid->SetCells(c + 1, row, p[size_t(c)]);
      Poly->ApplyConstStringGridData();
    }
  }
  // A polygon line added and typed in.
  void AddLine(const std::string& Text, bool Fill) {
    Poly->btnPolyAddClick(Poly->tbtnPolyAdd);
    const int i = Poly->ListView->ItemCount() - 1;
    // The tick is set before the text is entered, so the line is stored with its flag: ticked
    // gives Side 1, unticked Side 0.
    Poly->ListView->Items(i)->SetChecked(Fill);
    Poly->ListViewEdited(i, Text);
  }
  forms::TGOForm* Form = nullptr;
  forms::TPolyForm* Poly = nullptr;
};

// Follows typed text down to the mesh. The two lines share the diagonal from vertex 1 to vertex 3
// and so cover the square with two triangles.
TEST_F(PolyFormTest, AUnitSquareSplitByItsLinesBuildsTwoTriangles) {
  EXPECT_FALSE(Poly->StringGrid->Visible()) << "no vertex yet";
  AddVertices({{"0", "0", "0"}, {"1", "0", "0"}, {"d/2", "1", "0"}, {"0", "1", "0"}});
  AddLine("1,2,3", true);
  AddLine("1,3,4", false);
  const IPolyRec& r = Rec();
  ASSERT_EQ(r.PointList.size(), 4u);
  // The record keeps the expression "d/2" as text; only the mesh, measured by the box below, works
  // with its value.
  EXPECT_EQ(r.PointList[2].X, (std::array<std::string, 3>{"d/2", "1", "0"}));
  ASSERT_EQ(r.FaceList.size(), 2u);
  EXPECT_EQ(r.FaceList[0].Indices, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(r.FaceList[0].Side, 1);
  EXPECT_EQ(r.FaceList[1].Indices, (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(r.FaceList[1].Side, 0);
  const graphics::TGraphicElement* e = Form->GrEForm->GE();
  ASSERT_NE(e->datelem, nullptr);
  // The unticked line gives a face too: the flag does not decide whether a face is built.
  EXPECT_EQ(e->datelem->FaceCount(), 2);
  // Faces of the mesh count from 1, unlike the entries of FaceList.
  for (int f = 1; f <= 2; ++f) EXPECT_EQ(e->datelem->Face(f)->d_npntp, 3) << f;
  ExpectBox(Extents(*e), TVector3(0, 0, 0), TVector3(1, 1, 0), 1e-12);
  // Unticking the first line's box stores the flag.
  Poly->ListView->Items(0)->SetChecked(false);
  EXPECT_EQ(Rec().FaceList[0].Side, 0);
}

// With five vertices, "1,2,x,0,9" loses x as no number, 0 as below the first vertex and 9 as above
// the last. Three dropped entries give a single message.
TEST_F(PolyFormTest, EditedLinesLoseBadNumbersWithAMessage) {
  AddVertices({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"0", "1", "0"}, {"0", "0", "1"}});
  // Messages are counted from here on, so that whatever the vertices caused does not matter.
  const int before = MessagesShown();
  AddLine("1,2,x,0,9", true);
  EXPECT_EQ(Poly->Lines(), (std::vector<std::string>{"1,2"}));
  ASSERT_EQ(MessagesShown() - before, 1);
  EXPECT_EQ(Messages.Requests.back().Text, base::LocalisedStrings(683));
  // A line left with two vertices is still stored, not thrown away.
  EXPECT_EQ(Rec().FaceList[0].Indices, (std::vector<int32_t>{1, 2}));
  AddLine(" 3, 4 ,5", true);
  EXPECT_EQ(MessagesShown() - before, 1) << "blanks and good numbers say nothing";
  EXPECT_EQ(Poly->Lines()[1], "3,4,5");
}

// Needs no form: both functions work on plain text. LineWithoutVertex drops each occurrence of the
// deleted number and lowers the greater ones by one, so "4,2,5" without 2 becomes "3,4".
TEST(PolygonLineTest, DeletingAVertexRenumbersTheLines) {
  EXPECT_EQ(forms::LineWithoutVertex("1,2,3", 2), "1,2");
  EXPECT_EQ(forms::LineWithoutVertex("4,2,5", 2), "3,4");
  // Empty entries go as well, so a line may end up empty.
  EXPECT_EQ(forms::LineWithoutVertex("2,,2", 2), "");
  bool removed = false;
  EXPECT_EQ(forms::CleanPolygonLine("1,2,x,0,9", 5, removed), (std::vector<int>{1, 2}));
  EXPECT_TRUE(removed);
  // The upper bound is inclusive: with five vertices 5 stays and 6 goes.
  EXPECT_EQ(forms::CleanPolygonLine("5,-1,6", 5, removed), (std::vector<int>{5}));
  EXPECT_TRUE(removed);
  // The flag is still true from the call before, so this also proves that the function resets it.
  EXPECT_EQ(forms::CleanPolygonLine("", 5, removed), std::vector<int>{});
  EXPECT_FALSE(removed);
}

TEST_F(PolyFormTest, DeletingAVertexRenumbersTheRecordAndTheTable) {
  AddVertices({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"0", "1", "0"}, {"0", "0", "1"}});
  AddLine("1,2,3", true);
  AddLine("4,2,5", true);
  // Row 1 is vertex 2, which both lines use.
  Poly->StringGrid->SetRow(1);
  Poly->btnDeletePointClick(Poly->tbtnDelete);
  EXPECT_EQ(Poly->Lines(), (std::vector<std::string>{"1,2", "3,4"}));
  const IPolyRec& r = Rec();
  ASSERT_EQ(r.PointList.size(), 4u);
  // X[1] is the second coordinate: "1" belongs to the old vertex 3, while the deleted vertex had
  // "0" there.
  EXPECT_EQ(r.PointList[1].X[1], "1") << "the rows below moved up";
  // The number column is renumbered too; row 3 showed 4 before and must show it again after the
  // shift.
  EXPECT_EQ(Poly->StringGrid->Cells(0, 3), "4");
  ASSERT_EQ(r.FaceList.size(), 2u);
  EXPECT_EQ(r.FaceList[1].Indices, (std::vector<int32_t>{3, 4}));
}

TEST_F(PolyFormTest, ReversingALineTurnsItsOrder) {
  AddVertices({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"0", "1", "0"}});
  AddLine("1,2,3,4", true);
  // The reversal works on the selected item, so one has to be selected first.
  Poly->ListView->Items(0)->SetSelected(true);
  Poly->btnConvertClick(Poly->tbtnConvert);
  EXPECT_EQ(Poly->Lines()[0], "4,3,2,1");
  // Turning the order reverses the sense in which the polygon is run round, and with it the
  // direction of its normal.
  EXPECT_EQ(Rec().FaceList[0].Indices, (std::vector<int32_t>{4, 3, 2, 1}));
}

TEST_F(PolyFormTest, DeletingTheOnlyVertexHidesTheTableAndNoPolygonComesWithoutVertices) {
  Poly->btnPolyAddClick(Poly->tbtnPolyAdd);
  EXPECT_EQ(Poly->ListView->ItemCount(), 0) << "no vertex, no polygon";
  AddVertices({{"1", "2", "3"}});
  ASSERT_EQ(Rec().PointList.size(), 1u);
  Poly->StringGrid->SetRow(0);
  Poly->btnDeletePointClick(Poly->tbtnDelete);
  EXPECT_FALSE(Poly->StringGrid->Visible());
  EXPECT_TRUE(Rec().PointList.empty());
  // Asked a second time because the rule must look at the present vertices, not at whether there
  // ever were some.
  Poly->btnPolyAddClick(Poly->tbtnPolyAdd);
  EXPECT_EQ(Poly->ListView->ItemCount(), 0);
}

// The handlers take the key by reference and set it to 0 to swallow it, which is why the variable
// is filled anew before each call.
TEST_F(PolyFormTest, KeysOfTheTableAndTheList) {
  uint16_t key = ui::VK_INSERT;
  Poly->ConstStringGridKeyDown(Poly->StringGrid, key, {});
  EXPECT_EQ(Rec().PointList.size(), 1u) << "Insert adds a vertex";
  key = 107;
  Poly->ConstStringGridKeyDown(Poly->StringGrid, key, {ui::ssCtrl});
  EXPECT_EQ(Rec().PointList.size(), 2u);
  key = 109;
  Poly->ConstStringGridKeyDown(Poly->StringGrid, key, {ui::ssCtrl});
  EXPECT_EQ(Rec().PointList.size(), 1u);

  // One vertex is left at this point, and that is enough for the list to accept a polygon.
  key = 107;
  Poly->ListViewKeyDown(Poly->ListView, key, {ui::ssCtrl});
  EXPECT_EQ(Poly->ListView->ItemCount(), 1);
  for (uint16_t k : {uint16_t('1'), uint16_t(8), uint16_t(46), uint16_t(36)}) {
    key = k;
    Poly->ListViewKeyDown(Poly->ListView, key, {});
    EXPECT_EQ(key, k) << k << " passes";
  }
  for (uint16_t k : {uint16_t('A'), uint16_t(ui::VK_SPACE), uint16_t(188)}) {
    key = k;
    Poly->ListViewKeyDown(Poly->ListView, key, {});
    EXPECT_EQ(key, 0) << k << " is swallowed";
  }
  // Deleting by key needs a selected item, just as the reversal does.
  Poly->ListView->Items(0)->SetSelected(true);
  key = 109;
  Poly->ListViewKeyDown(Poly->ListView, key, {ui::ssCtrl});
  EXPECT_EQ(Poly->ListView->ItemCount(), 0);
  EXPECT_FALSE(Poly->ListView->Visible());
}

TEST_F(PolyFormTest, APickedVertexBecomesTheCurrentRow) {
  AddVertices({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}});
  // Leaves the first page on purpose, so that the return to page 0 below is the work of
  // SelectVertex.
  Form->GrEForm->pcGE->SetActivePageIndex(1);
  // Takes a vertex number from 1, so 3 leads to row 2; column 1 is the first coordinate.
  Poly->SelectVertex(3);
  EXPECT_EQ(Poly->StringGrid->Row(), 2);
  EXPECT_EQ(Poly->StringGrid->Col(), 1);
  EXPECT_EQ(Form->GrEForm->pcGE->ActivePageIndex(), 0);
  Poly->SelectVertex(4);
  EXPECT_EQ(Poly->StringGrid->Row(), 2) << "no such vertex";
}

// Checks only that a picture is produced; its look is not compared with anything.
TEST_F(PolyFormTest, Picture) {
  AddVertices({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"0", "1", "0"}});
  AddLine("1,2,3", true);
  AddLine("1,3,4", false);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_graphic_polygon").empty());
}

}  // namespace
}  // namespace zq::testing
