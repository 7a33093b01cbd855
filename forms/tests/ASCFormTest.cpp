// The mesh sub-form: tables fed from the mesh, edges and surfaces shown and
// hidden, mirroring, automatic edges with merged vertices, the smoothing
// angle's button rule and a picked vertex.

#include <cstring>
#include <variant>

#include "forms/graphics/ASCForm.h"
#include "forms/graphics/PolyForm.h"
#include "forms/tests/GraphicFormsTestSupport.h"
#include "platform/ui/Menus.h"
#include "platform/ui/DataTable.h"

#include <QAbstractItemModel>
#include <QTableView>

namespace zq::testing {
namespace {

using graphics::IASCRec;
using graphics::TGrElementKind;
using numerics::TVector3;

// Drives the mesh sub-form through one ASC element per test. Open fills the element's record,
// builds its graphic data and then makes the form, so the form first reads a finished mesh. After
// that a test either calls the form's controls and handlers and checks the record, or changes the
// record through Rec() and calls SetCurrentData again so that the form reads it anew. Element and
// Form stay null until Open has run.
class ASCFormTest : public GraphicFormsTest {
 protected:
  void SetUp() override {
    GraphicFormsTest::SetUp();
    Picture = AddGO("Picture");
  }
  // An element with the vertices and triangles, the form on it.
  forms::TASCForm* Open(std::vector<TVector3> Vertices, std::vector<graphics::TIndexTriple> Triangles,
                        const std::function<void(graphics::TGraphicElement&)>& Extra = {}) {
    Element = AddGE(Picture, TGrElementKind::ASC);
    IASCRec& r = std::get<IASCRec>(Element->inpelem);
    r.AscVertexCount = int32_t(Vertices.size());
    r.VertexArray = std::move(Vertices);
    r.AscFaceCount = int32_t(Triangles.size());
    r.TriangleArray = std::move(Triangles);
    // Extra runs once the mesh is stored but before the graphic data is built, so faces, edges and
    // flags set there are in place when the form first reads the element.
    if (Extra) Extra(*Element);
    Element->GetDataGraphElem(true);
    Form = MakeGOForm();
    return SubForm<forms::TASCForm>(Form->GrEForm);
  }
  // Returns a reference into the element, so writes change the real record. std::get throws if the
  // element holds another kind of record.
  IASCRec& Rec() const { return std::get<IASCRec>(Element->inpelem); }
  static std::vector<TVector3> Square() {
    return {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0.5), TVector3(0, 1, 0.25)};
  }
  graphics::TGraphicObject* Picture = nullptr;
  graphics::TGraphicElement* Element = nullptr;
  forms::TGOForm* Form = nullptr;
};

TEST_F(ASCFormTest, TablesShowTheMeshAndHideWhenEmpty) {
  forms::TASCForm* f = Open(Square(), {{1, 2, 3}, {1, 3, 4}});
  EXPECT_TRUE(f->PointGrid->Visible());
  ASSERT_EQ(f->PointGrid->RowCount(), 4);
  // Cells takes the column first and counts both from 0, while column 0 shows numbers from 1. Row
  // 2 is therefore vertex 3, (1, 1, 0.5), and its column 3 is z.
  EXPECT_EQ(f->PointGrid->Cells(0, 2), "3");
  EXPECT_EQ(f->PointGrid->Cells(3, 2), "0.5");
  EXPECT_EQ(f->PointGrid->Cells(3, 3), "0.25");
  ASSERT_EQ(f->FaceGrid->RowCount(), 2);
  EXPECT_EQ(f->FaceGrid->Cells(0, 1), "2");
  EXPECT_EQ(f->FaceGrid->Cells(3, 1), "4");
  EXPECT_FALSE(f->tsEdges->TabVisible()) << "no edge curves";
  EXPECT_FALSE(f->tsFaces->TabVisible()) << "no CAD faces";
  EXPECT_FALSE(f->gbSize->Visible());
  EXPECT_EQ(f->seSmoothAngle->Value(), 45);
  EXPECT_EQ(forms::TASCForm::CoordinateText(1.0 / 3), "0.333333");

  // The array and its count change together. Triangles go before vertices, so no triangle is left
  // pointing at a removed vertex.
  Rec().TriangleArray.clear();
  Rec().AscFaceCount = 0;
  f->SetCurrentData(Element);
  EXPECT_FALSE(f->FaceGrid->Visible());
  Rec().VertexArray.clear();
  Rec().AscVertexCount = 0;
  f->SetCurrentData(Element);
  EXPECT_FALSE(f->PointGrid->Visible());
}

TEST_F(ASCFormTest, OnlyTheRowsInViewAreMade) {
  std::vector<TVector3> v(200000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = TVector3(double(i), 0, 0);
  forms::TASCForm* f = Open(std::move(v), {});
  // Zeroed after Open, so only the requests made by drawing are counted.
  f->PointGrid->CellRequests = 0;
  ui::testing::RenderToPng(*Form, "forms_graphic_asc_large");
  EXPECT_GT(f->PointGrid->CellRequests, 0);
  // With the number and three coordinates in each row, 4000 requests would cover 1000 rows;
  // filling the whole table would take 800000.
  EXPECT_LT(f->PointGrid->CellRequests, 4000) << "a table of 200000 rows makes only its visible cells";
}

TEST_F(ASCFormTest, SurfacesWithoutASurfaceAreLeftOutAndKeepTheirNumbers) {
  forms::TASCForm* f = Open(Square(), {{1, 2, 3}, {1, 3, 4}}, [](graphics::TGraphicElement& e) {
    e.gFaces = std::make_unique<numerics::TOOListOf<graphics::TFace>>();
    // Kind -1 is the face without a surface. Only the last face starts hidden, which gives the
    // list one ticked and one unticked row.
    for (int kind : {0, -1, 3}) {
      auto* face = new graphics::TFace(&e);
      face->SetSurfaceType(kind);
      face->Visible = kind != 3;
      e.gFaces->Add(face);
    }
    std::get<IASCRec>(e.inpelem).CanComputeEdges = false;
    e.gEdges = std::make_unique<std::vector<graphics::TEdgeCurve>>(2);
    (*e.gEdges)[1].Visible = false;
  });
  ASSERT_TRUE(f->tsFaces->TabVisible());
  ASSERT_EQ(Element->gFaces->Count(), 3);
  EXPECT_FALSE((*Element->gFaces)[2]->Visible);
  // List rows and face indices differ here: row 1 stands for face index 2, labelled "3. ". Code
  // that used the row as the index would change the wrong face.
  ASSERT_EQ(f->cbSurfaces->Items().Count(), 2);
  EXPECT_EQ(f->cbSurfaces->Items()[0].substr(0, 3), "1. ");
  EXPECT_EQ(f->cbSurfaces->Items()[1].substr(0, 3), "3. ");
  EXPECT_TRUE(f->cbSurfaces->Checked(0));
  EXPECT_FALSE(f->cbSurfaces->Checked(1));
  EXPECT_EQ(f->cbFaces->Items().Count(), 1) << "the hidden combo stops at the first face without a surface";
  f->miShowAllFaces->Click();
  EXPECT_TRUE((*Element->gFaces)[2]->Visible);
  EXPECT_TRUE(f->cbSurfaces->Checked(1));
  f->miHideAllFaces->Click();
  EXPECT_FALSE((*Element->gFaces)[0]->Visible);
  EXPECT_TRUE((*Element->gFaces)[1]->Visible) << "a face without a surface is not listed and keeps its flag";
  // The tick is set first because the handler carries the ticks of the list over to the faces.
  f->cbSurfaces->SetChecked(0, true);
  f->cbSurfacesClickCheck(f->cbSurfaces);
  EXPECT_TRUE((*Element->gFaces)[0]->Visible);

  ASSERT_TRUE(f->tsEdges->TabVisible());
  ASSERT_EQ(f->cbEdges->Items().Count(), 2);
  // Edge labels count from 0, unlike surface labels: the second edge is "1. ", the second face
  // would be "2. ".
  EXPECT_EQ(f->cbEdges->Items()[1].substr(0, 3), "1. ");
  EXPECT_FALSE(f->cbEdges->Checked(1));
  f->btnShowAllEdgesClick(nullptr);
  EXPECT_TRUE((*Element->gEdges)[1].Visible);
  f->cbEdges->SetChecked(0, false);
  f->cbEdgesClickCheck(f->cbEdges);
  EXPECT_FALSE((*Element->gEdges)[0].Visible);
  f->btnHideAllEdgesClick(nullptr);
  EXPECT_FALSE((*Element->gEdges)[1].Visible);
}

TEST_F(ASCFormTest, MirroringTwiceGivesBackTheVerticesBitForBit) {
  // The values are picked to show any loss: 1e-17 vanishes if an offset is added and taken away
  // again, and -0.0 has a sign that must survive.
  std::vector<TVector3> v = {TVector3(0.1, -0.3, 1e-17), TVector3(-0.0, 0.7, 2.5), TVector3(1.0 / 3, 2.0 / 7, -4)};
  forms::TASCForm* f = Open(v, {{1, 2, 3}}, [](graphics::TGraphicElement& e) {
    // Edges that came from the CAD model: the mesh keeps them.
    std::get<IASCRec>(e.inpelem).CanComputeEdges = false;
    e.gEdges = std::make_unique<std::vector<graphics::TEdgeCurve>>(1);
  });
  ASSERT_TRUE(Element->gEdges && Element->gEdges->size() == 1u);
  // Shown, the table shows the mirrored texts: its rows are made anew
  // though their number stays.
  ui::testing::ShowAndActivate(*Form);
  int resets = 0;
  QObject::connect(f->PointGrid->View()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  // Item 1 mirrors y, which is index 2 because TVector3 counts from 1. The first vertex goes from
  // y = -0.3 to 0.3.
  f->rgMirrorAxis->SetItemIndex(1);
  f->MirrorReflectClick(f->Button1);
  EXPECT_GE(resets, 1);
  EXPECT_EQ(f->PointGrid->ViewRowCount(), 3);
  ASSERT_TRUE(Element->gEdges && Element->gEdges->size() == 1u);
  EXPECT_EQ(Rec().VertexArray[0][2], 0.3);
  EXPECT_EQ(Rec().VertexArray[0][1], 0.1) << "x stays";
  EXPECT_EQ((*Element->gEdges)[0].Mirror, 2);
  EXPECT_EQ(f->PointGrid->Cells(2, 0), "0.3");
  f->MirrorReflectClick(f->Button1);
  ASSERT_EQ(Rec().VertexArray.size(), v.size());
  // Bytes are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
  for (size_t i = 0; i < v.size(); ++i)
    EXPECT_EQ(std::memcmp(&Rec().VertexArray[i], &v[i], sizeof(TVector3)), 0) << i;
  // A second reflection in the same axis cancels the first, so the mark goes from 2 to -1.
  EXPECT_EQ((*Element->gEdges)[0].Mirror, -1);
}

TEST_F(ASCFormTest, AutomaticEdgesMergeDuplicatedVertices) {
  // Two triangles of a square, each with its own copy of the shared corners.
  forms::TASCForm* f = Open({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 0, 0),
                             TVector3(1, 1, 0), TVector3(0, 1, 0)},
                            {{1, 2, 3}, {4, 5, 6}});
  ASSERT_TRUE(f->PanelForComputeEdges->Visible());
  EXPECT_FALSE(f->chkComputeEdges->Checked());
  EXPECT_EQ(f->PointGrid->RowCount(), 6);
  f->chkComputeEdges->SetChecked(true);
  EXPECT_TRUE(Rec().ComputeEdges);
  EXPECT_EQ(f->PointGrid->RowCount(), 4);
  EXPECT_EQ(Rec().VertexArray.size(), 4u);
  // Vertices 4 and 5 repeat 1 and 3, and vertex 6 moves up to 4, so {4, 5, 6} becomes {1, 3, 4}.
  // The merge rewrites the record itself, not just the table.
  EXPECT_EQ(Rec().TriangleArray[1], (graphics::TIndexTriple{1, 3, 4}));

  Rec().CanComputeEdges = false;
  f->SetCurrentData(Element);
  EXPECT_FALSE(f->PanelForComputeEdges->Visible());
}

TEST_F(ASCFormTest, TypingASmoothingAngleChangesNothingUntilTheEditIsLeft) {
  forms::TASCForm* f = Open(Square(), {{1, 2, 3}});
  // Taken after the form is open, so that only steps caused by the edit count.
  const size_t steps = Steps();
  f->seSmoothAngle->SetValue(30);
  f->SpinEditChanged(f->seSmoothAngle);
  EXPECT_EQ(Rec().Smoothing, 45);
  EXPECT_EQ(Steps(), steps);
  f->SpinEditExit(f->seSmoothAngle);
  EXPECT_EQ(Rec().Smoothing, 30);
  EXPECT_GT(Steps(), steps);
}

TEST_F(ASCFormTest, APickedVertexIsShownInTheTable) {
  forms::TASCForm* f = Open(Square(), {{1, 2, 3}});
  // The hook is shared by the whole program and must be put back for later tests. The checks below
  // are EXPECT, which carries on after a failure, so the last line is still reached.
  auto old = forms::PickedVertexNumber;
  forms::PickedVertexNumber = [](TObject*) { return 3; };
  // Both page controls are moved away first; otherwise the checks on the active pages would pass
  // without the pick doing anything.
  Form->GrEForm->pcGE->SetActivePageIndex(1);
  f->PageControl1->SetActivePageIndex(1);
  f->OnSelectPoint(nullptr);
  // Vertex 3 is row 2, and column 1 is its x.
  EXPECT_EQ(f->PointGrid->Row(), 2);
  EXPECT_EQ(f->PointGrid->Col(), 1);
  EXPECT_EQ(f->PageControl1->ActivePage(), f->tsVertices);
  EXPECT_EQ(Form->GrEForm->pcGE->ActivePageIndex(), 0);
  // The square has four vertices, so 9 matches no row and the selection must stay where it was.
  forms::PickedVertexNumber = [](TObject*) { return 9; };
  f->OnSelectPoint(nullptr);
  EXPECT_EQ(f->PointGrid->Row(), 2) << "no such vertex";
  forms::PickedVertexNumber = old;
}

TEST_F(ASCFormTest, Pictures) {
  forms::TASCForm* f = Open(Square(), {{1, 2, 3}, {1, 3, 4}});
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_graphic_asc_vertices").empty());
  // The triangle table, on a page not shown, has laid out no rows yet;
  // drawn, it has them all.
  EXPECT_EQ(f->PointGrid->ViewRowCount(), 4);
  EXPECT_EQ(f->FaceGrid->ViewRowCount(), 0);
  // The page is made active before drawing; only then do the view's rows go from 0 to 2, one for
  // each triangle.
  f->PageControl1->SetActivePage(f->TabSheet1);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_graphic_asc_triangles").empty());
  EXPECT_EQ(f->FaceGrid->ViewRowCount(), 2);
}

}  // namespace
}  // namespace zq::testing
