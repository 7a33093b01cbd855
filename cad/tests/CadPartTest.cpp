// Parts as the CAD text gives them, and their inertia in assembly axes.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "cad/data/CadAssembly.h"
#include "cad/data/CadPart.h"
#include "cad/data/CadText.h"
#include "graphics/GraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::cad;
using numerics::TVector3;

namespace {

// Parses Text as the body of a part record, without its "with part" opener, and returns the
// reader's error code, 0 when all went well. Rest, when given, receives the string
// ReadClassParameters leaves behind, which the cut-short mesh test uses to see at which statement
// reading stopped.
int32_t Read(TPart& P, const std::string& Text, std::string* Rest = nullptr) {
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  P.ReadClassParameters(*reader, s);
  if (Rest) *Rest = s;
  return reader->Err_Code;
}

TEST(CadPartRecord, ReadsTheRecordAsTheExporterWritesIt) {
  model::TZQMBSObject model;
  TPart part(&model);
  EXPECT_EQ(part.PartID(), "none");
  EXPECT_EQ(part.goIndex, -1);
  const int32_t err = Read(part,
                           "  name=\"Crank-1\";\n"
                           "  position=1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1; \n"
                           "  inertia=  0.1, 0.2, 0.3, 4.5, 1, 2, 3, 0.5, -0.25, 0.125;\n"
                           "  filename=\"C:\\parts\\crank.prt\";\n"
                           "  fixed=true;\n"
                           "  partid=\"17\";\n"
                           "  points=1,0,0,0,1,0,0,0,1,5,;\n"
                           "with mate;\n");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(part.Name(), "Crank-1");
  // The first three of the twelve position numbers are the part's origin; the other nine are its
  // orientation.
  EXPECT_EQ(part.r1l, TVector3(1, 2, 3));
  // A column by column: the part's x axis is the assembly's y axis.
  EXPECT_EQ(part.A1l._[1][1], 0);
  // Indices start at 1, row before column. The fourth to sixth position numbers, 0, 1, 0, fill
  // column 1, so the 1 lands in row 2; the next three, -1, 0, 0, put -1 in row 1 of column 2.
  EXPECT_EQ(part.A1l._[2][1], 1);
  EXPECT_EQ(part.A1l._[1][2], -1);
  EXPECT_EQ(part.A1l._[2][2], 0);
  EXPECT_EQ(part.A1l._[3][3], 1);
  // The ten inertia numbers come as centre x, y, z, then mass, then Ix, Iy, Iz, then Ixy, Ixz,
  // Iyz. All ten differ in the record, so a swapped pair would show.
  EXPECT_EQ(part.CenterOFMass, TVector3(0.1, 0.2, 0.3));
  EXPECT_EQ(part.mass, 4.5);
  EXPECT_EQ(part.Ix, 1);
  EXPECT_EQ(part.Iy, 2);
  EXPECT_EQ(part.Iz, 3);
  EXPECT_EQ(part.Ixy, 0.5);
  EXPECT_EQ(part.Ixz, -0.25);
  EXPECT_EQ(part.Iyz, 0.125);
  // The record holds single backslashes, doubled here just for C++, and the reader keeps them as
  // plain characters.
  EXPECT_EQ(part.FileName, "C:\\parts\\crank.prt");
  EXPECT_TRUE(part.GEShift);
  EXPECT_TRUE(part.Fixed);
  EXPECT_EQ(part.PartID(), "17");
  // The tenth number, 5, starts a triple that is not completed and is dropped. The size is
  // asserted because the next check indexes the third point.
  ASSERT_EQ(part.Points.size(), 3u);  // 10 numbers: three points
  EXPECT_EQ(part.Points[2], TVector3(0, 0, 1));
}

TEST(CadPartRecord, CountsThatDoNotMatchLeaveThePartAlone) {
  model::TZQMBSObject model;
  TPart part(&model);
  // A wrong count is not reported: the code stays 0 and the whole statement is ignored, so no
  // field is filled with part of the numbers.
  EXPECT_EQ(Read(part,
                 "position=1,2,3,1,0,0,0,1,0,0,0;\n"      // 11 numbers
                 "inertia=1,2,3,4,5,6,7,8,9;\n"           // 9 numbers
                 "fixed=True;\n"
                 "with end;\n"),
            0);
  EXPECT_EQ(part.r1l, TVector3(0, 0, 0));
  // With position refused, the orientation keeps its starting value, the identity.
  EXPECT_EQ(part.A1l._[1][1], 1);
  EXPECT_EQ(part.A1l._[1][2], 0);
  EXPECT_EQ(part.mass, 0);
  EXPECT_EQ(part.CenterOFMass, TVector3(0, 0, 0));
  EXPECT_FALSE(part.Fixed);  // only "true" as written

  // "name" after "filename": the file name follows the name again.
  TPart named(&model);
  // Order matters here: the later name overwrites "a.prt" and GEShift is false, whereas the first
  // test, with filename after name, ends with the file's own name and GEShift true.
  EXPECT_EQ(Read(named, "filename=\"a.prt\"; name=\"Lever\";\nwith end;\n"), 0);
  EXPECT_EQ(named.FileName, "Lever");
  EXPECT_FALSE(named.GEShift);

  TPart unknown(&model);
  // An unknown key is an error, unlike a known key with the wrong number of values.
  EXPECT_EQ(Read(unknown, "name=\"X\"; colour=red;\nwith end;\n"), base::rcBadStatement);
}

TEST(CadPartRecord, AnInlineMeshBecomesTheGraphicObject) {
  // CadPartFiles outlives a single model and remembers part files already met. Left filled by
  // another test, it could keep this part from making its graphic object.
  CadPartFiles.Clear();
  model::TZQMBSObject model;  // vertices in part axes
  // Objects are counted from whatever the new model starts with, so the index "before" is that of
  // the object the part adds.
  const int before = model.GOList.Count();
  TPart part(&model);
  // A shifted origin makes an unwanted conversion visible: taken as assembly coordinates, the
  // first vertex 0.5, 0.25, 2 would become -4.5, -4.75, -3.
  part.r1l = TVector3(5, 5, 5);
  EXPECT_EQ(Read(part,
                 "name=\"Box\";\n"
                 "vertices={\n"
                 "0.5,0.25,2;\n"
                 "1,0,0;\n"
                 "0,1,0;\n"
                 "};\n"
                 "faces={\n"
                 "0,1,2,3;\n"
                 "};\n"
                 "with end;\n"),
            0);
  // Without a filename statement the file name follows the part's name.
  EXPECT_EQ(part.FileName, "Box");
  // The mesh text is held while the part is read and is emptied once the object is built.
  EXPECT_EQ(part.PendingGraphicText.Count(), 0);
  ASSERT_EQ(model.GOList.Count(), before + 1);
  auto* go = dynamic_cast<graphics::TGraphicObject*>(model.GOList[before]);
  ASSERT_NE(go, nullptr);
  ASSERT_GE(go->GECount(), 1);
  const auto* asc = std::get_if<graphics::IASCRec>(&go->GetGE(0)->inpelem);
  ASSERT_NE(asc, nullptr);
  ASSERT_EQ(asc->VertexArray.size(), 3u);
  EXPECT_EQ(asc->VertexArray[0], TVector3(0.5, 0.25, 2));  // kept as read
  EXPECT_EQ(asc->VertexArray[1], TVector3(1, 0, 0));
  EXPECT_TRUE(asc->CanComputeEdges);                  // no edges came

  // A block cut short by the next record: a read error, and no mesh.
  CadPartFiles.Clear();
  // This part has the same name, and so the same file name, as the first. Without clearing the
  // list, a missing object could merely mean that the file was already known.
  TPart broken(&model);
  std::string rest;
  EXPECT_EQ(Read(broken, "name=\"Box\";\nmaterial=1,2,3;\nfaces={\n0,1,2,3;\nwith mate;\nname=\"M\";\nwith end;\n", &rest),
            base::rcBadValue);
  // The collected text is dropped on failure too, so no later step can build a mesh from half a
  // block.
  EXPECT_EQ(broken.PendingGraphicText.Count(), 0);
  // The statement that interrupted the faces block is handed back rather than swallowed, so a
  // caller can go on with the mate record.
  EXPECT_EQ(rest, "with mate");
  EXPECT_EQ(model.GOList.Count(), before + 1);
  CadPartFiles.Clear();
}

// Copies the diagonal and the upper triangle, so J must be symmetric. Products go over as the
// tensor's own off-diagonal elements, with no change of sign.
void SetTensor(TPart& P, const Eigen::Matrix3d& J) {
  P.Ix = J(0, 0);
  P.Iy = J(1, 1);
  P.Iz = J(2, 2);
  P.Ixy = J(0, 1);
  P.Ixz = J(0, 2);
  P.Iyz = J(1, 2);
}

TEST(CadPartInertia, TurnedIntoAssemblyAxes) {
  model::TZQMBSObject model;
  {
    // Part axes turned 90 degrees about z.
    TPart part(&model);
    // The matrix is given by rows: column 1 is 0, 1, 0, so the part's x axis points along the
    // assembly's y axis.
    part.A1l = numerics::TMatrix3({0, -1, 0, 1, 0, 0, 0, 0, 1});
    part.Ix = 1;
    part.Iy = 2;
    part.Iz = 3;
    part.mass = 7;
    part.ConvertInertiatoGlobal();
    // The assembly's x axis lies along the part's y axis, so the moments 1 and 2 change places,
    // while the one about z, the axis of the turn, stays 3.
    EXPECT_NEAR(part.Ix, 2, 1e-15);
    EXPECT_NEAR(part.Iy, 1, 1e-15);
    EXPECT_NEAR(part.Iz, 3, 1e-15);
    EXPECT_NEAR(part.Ixy, 0, 1e-15);
    EXPECT_NEAR(part.Ixz, 0, 1e-15);
    EXPECT_NEAR(part.Iyz, 0, 1e-15);
    EXPECT_EQ(part.mass, 7);
  }
  {
    // The identity keeps products as they are.
    TPart part(&model);
    // Two different products and a zero third show a mix-up among them; with the identity and no
    // shift, the results must be exact.
    part.Ixy = 0.5;
    part.Iyz = 0.25;
    part.CenterOFMass = TVector3(1, 2, 3);
    part.ConvertInertiatoGlobal();
    EXPECT_EQ(part.Ixy, 0.5);
    EXPECT_EQ(part.Iyz, 0.25);
    EXPECT_EQ(part.Ixz, 0);
    EXPECT_EQ(part.CenterOFMass, TVector3(1, 2, 3));
  }
  {
    // A solid box a x b x c of mass m about its centre, turned about a skew
    // axis and shifted; the reference is R J Rᵀ and r + R c.
    const double m = 2.5, a = 0.4, b = 1.2, c = 0.7;
    // The moment about x is m(b² + c²)/12 = 2.5 · (1.44 + 0.49)/12, about 0.402; the others are
    // about 0.135 and 0.333. Three unequal moments make a turn about any axis change the tensor.
    const Eigen::Matrix3d J =
        (Eigen::Vector3d(b * b + c * c, a * a + c * c, a * a + b * b) * (m / 12)).asDiagonal();
    // AngleAxisd expects a unit axis, hence normalized(); otherwise R would not be a pure
    // rotation.
    const Eigen::Matrix3d R = Eigen::AngleAxisd(0.83, Eigen::Vector3d(1, -2, 0.5).normalized()).toRotationMatrix();
    const Eigen::Vector3d r(0.3, -1.5, 2), centre(0.2, 0.6, 0.35);
    TPart part(&model);
    // Eigen counts from 0 and the part's matrix from 1.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) part.A1l._[i + 1][j + 1] = R(i, j);
    part.r1l = TVector3(r.x(), r.y(), r.z());
    part.CenterOFMass = TVector3(centre.x(), centre.y(), centre.z());
    part.mass = m;
    SetTensor(part, J);
    part.ConvertInertiatoGlobal();
    const Eigen::Matrix3d N = R * J * R.transpose();
    const Eigen::Vector3d g = r + R * centre;
    EXPECT_NEAR(part.Ix, N(0, 0), 1e-14);
    EXPECT_NEAR(part.Iy, N(1, 1), 1e-14);
    EXPECT_NEAR(part.Iz, N(2, 2), 1e-14);
    // N is symmetric, so its lower triangle serves for the products just as well as the upper one.
    EXPECT_NEAR(part.Ixy, N(1, 0), 1e-14);
    EXPECT_NEAR(part.Ixz, N(2, 0), 1e-14);
    EXPECT_NEAR(part.Iyz, N(2, 1), 1e-14);
    // Without this, products that all came out near zero would let a wrong sign or a swap pass the
    // checks above.
    EXPECT_GT(std::abs(part.Ixy), 1e-3);  // the turn makes products
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(part.CenterOFMass._[i + 1], g(i), 1e-14);
    EXPECT_EQ(part.mass, m);
  }
}

}  // namespace

namespace {

// Copies the list into a vector so that a whole record is compared at once and a failure prints
// all its lines.
std::vector<std::string> LinesOf(const TStringList& L) {
  std::vector<std::string> r;
  for (int i = 0; i < L.Count(); ++i) r.push_back(L[i]);
  return r;
}

TEST(CadPartSave, WritesTheModelFileRecord) {
  model::TZQMBSObject model;
  TPart part(&model);
  part.SetName("Crank");
  // In binary, 0.1 + 0.2 is slightly more than 0.3; the expected line has plain 0.3, so the writer
  // must round such noise away.
  part.r1l = TVector3(1, -2.5, 0.1 + 0.2);
  // Saving writes the columns one after another, so these rows come out as 0,1,0,-1,0,0,0,0,1, the
  // order the reader takes.
  part.A1l = numerics::TMatrix3({0, -1, 0, 1, 0, 0, 0, 0, 1});  // rows
  part.CenterOFMass = TVector3(0.5, 0, -0.25);
  part.mass = 2;
  part.Ix = 1;
  part.Iy = 2;
  part.Iz = 3;
  part.Ixy = -0.5;
  part.Ixz = 0.000002;
  part.Iyz = 1e15;
  part.Points = {TVector3(1, 2, 3), TVector3(-4, 0.5, 0)};
  TStringList lines;
  part.Save(lines);
  // These two values are formatted by CadNumber itself, so the comparison checks their place in
  // the record; the check for 'E' below covers the exponent form of the small one.
  const std::string smallValue = CadNumber(0.000002), hugeValue = CadNumber(1e15);
  const std::vector<std::string> expected = {
      "with part; name=\"Crank\";",
      "  partid=\"none\";",
      "  inertia=0.5,0,-0.25,2,1,2,3,-0.5," + smallValue + "," + hugeValue + ";",
      "  position=1,-2.5,0.3,0,1,0,-1,0,0,0,0,1;",
      "  points=1,2,3,-4,0.5,0,;",
  };
  EXPECT_EQ(LinesOf(lines), expected);
  EXPECT_NE(smallValue.find('E'), std::string::npos);

  // An explicit file name is written; the file name that merely follows the
  // name is not. The record reads back to the same part.
  TPart given(&model);
  ASSERT_EQ(Read(given, "name=\"Lever\"; filename=\"lever.prt\"; partid=\"9\";\nwith end;\n"), 0);
  TStringList out;
  given.Save(out);
  ASSERT_GE(out.Count(), 3);
  EXPECT_EQ(out[1], "  filename=\"lever.prt\";");
  EXPECT_EQ(out[2], "  partid=\"9\";");
  TPart back(&model);
  TStringList body;
  for (int i = 1; i < out.Count(); ++i) body.Add(out[i]);
  ASSERT_EQ(Read(back, "name=\"Lever\";\n" + body.Text() + "with end;\n"), 0);
  EXPECT_EQ(back.FileName, "lever.prt");
  EXPECT_EQ(back.PartID(), "9");
  EXPECT_EQ(back.A1l._[2][2], 1);
}

TEST(CadAssemblySave, WritesTheTreeWithNestedIndentation) {
  model::TZQMBSObject model;
  TPart shaft(&model), housing(&model), pinion(&model);
  shaft.SetName("Shaft");
  housing.SetName("Case");
  pinion.SetName("Pinion");
  TAssembly top(&model);
  top.Name = "Gearbox";
  top.PartList = {&shaft, &housing};
  // The constructor argument is what nests one assembly in another; nothing else here links input
  // to top.
  auto* input = new TAssembly(&top);
  input->Name = "Input";
  input->PartList = {&pinion};
  new TAssembly(&top);  // empty: writes nothing
  auto* inner = new TAssembly(input);
  inner->Name = "Holder";
  // An assembly counts as empty when it has neither parts nor sub-assemblies. The holder is
  // therefore written, without a parts line, although its one child is empty and leaves no trace.
  new TAssembly(inner);  // gives the holder a sub-assembly, but no parts
  TStringList lines;
  top.Save(lines);
  const std::vector<std::string> expected = {
      "with assembly; name=\"Gearbox\";",
      "  parts=\"Shaft\",\"Case\",;",
      "  with assembly; name=\"Input\";",
      "    parts=\"Pinion\",;",
      "    with assembly; name=\"Holder\";",
      "    with assemblyend; ",
      "  with assemblyend; ",
      "with assemblyend; ",
  };
  EXPECT_EQ(LinesOf(lines), expected);

  // The rule for empty assemblies holds for the outermost one as well: not even an opening and
  // closing line.
  TAssembly empty(&model);
  TStringList none;
  empty.Save(none);
  EXPECT_EQ(none.Count(), 0);
}

}  // namespace

namespace {

TEST(CadPartRecord, FacesAndEdgesReadInsideThePart) {
  model::TZQMBSObject model;
  TPart part(&model);
  // The face and edge statements open records that belong to the part, and each new "with" ends
  // the one before it. "with mate" ends the part itself, so the name "M" after it must not replace
  // "Block".
  EXPECT_EQ(Read(part,
                 "  name=\"Block\";\n"
                 "  with face; type=plane;\n"
                 "    startindex=0;\n"
                 "    endindex=5;\n"
                 "    edges=0,1,;\n"
                 "  with face; type=cylinder;\n"
                 "    startindex=6; endindex=9;\n"
                 "  with edge; type=straight; tmin=0; tmax=2;\n"
                 "    visible=false;\n"
                 "with mate;\n"
                 "  name=\"M\";\n"),
            0);
  EXPECT_EQ(part.Name(), "Block");
  ASSERT_EQ(part.Faces.Count(), 2);
  EXPECT_EQ(part.Faces[0]->fSurfaceType, 0);
  EXPECT_EQ(part.Faces[0]->TriEndIndex, 5);
  // The trailing comma after the last index adds no third entry.
  EXPECT_EQ(part.Faces[0]->Edges, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(part.Faces[1]->fSurfaceType, 3);
  EXPECT_EQ(part.Faces[1]->TriStartIndex, 6);
  ASSERT_EQ(part.Edges.Count(), 1);
  EXPECT_EQ(part.Edges[0]->Curve.TMax, 2);
  EXPECT_FALSE(part.Edges[0]->Curve.Visible);
}

}  // namespace

namespace {

// A model whose inline vertices are given in assembly axes.
class TGlobalVerticesModel : public model::TZQMBSObject, public ICadPartOwner {
 public:
  // With false, the part converts inline vertices into its own axes before storing them; the plain
  // model in the inline mesh test keeps them as read.
  bool LocalSCVertices() const override { return false; }
};

// The text has no name, so each part can be given its own in front, while both share the file name
// "block.prt" on which the test depends.
const char* const MeshPart =
    "  position=1,2,3, 0,1,0, -1,0,0, 0,0,1;\n"
    "  filename=\"block.prt\";\n"
    "  vertices={\n"
    "    1,2,3;\n"
    "    1,3,3;\n"
    "    0,2,3;\n"
    "  };\n"
    "  faces={\n"
    "    0,1,2,3;\n"
    "  };\n"
    "  with face; type=plane;\n"
    "    startindex=0; endindex=0;\n"
    "  with edge; type=straight; tmin=0; tmax=1;\n"
    "with end;\n";

TEST(CadPartGraphics, TheFirstPartOfAFileMakesTheGraphicObject) {
  CadPartFiles.Clear();
  TGlobalVerticesModel model;
  const int before = model.GOList.Count();
  TPart first(&model), second(&model);
  ASSERT_EQ(Read(first, std::string("name=\"Block-1\";\n") + MeshPart), 0);
  ASSERT_EQ(model.GOList.Count(), before + 1);
  auto* go = dynamic_cast<graphics::TGraphicObject*>(model.GOList[before]);
  ASSERT_NE(go, nullptr);
  // The object is named after the part, not after the file.
  EXPECT_EQ(go->Name(), "Block-1");
  ASSERT_GE(go->GECount(), 1);
  graphics::TGraphicElement* ge = go->GetGE(0);
  EXPECT_EQ(ge->fGLVisibleSide, graphics::vsFront);
  ASSERT_NE(ge->gFaces, nullptr);
  EXPECT_EQ(ge->gFaces->Count(), 1);
  ASSERT_NE(ge->gEdges, nullptr);
  EXPECT_EQ(ge->gEdges->size(), 1u);
  // The graphic element takes over the face and edge records, so the part's own lists end up
  // empty.
  EXPECT_EQ(first.Faces.Count(), 0);  // handed over
  EXPECT_EQ(first.Edges.Count(), 0);
  const auto* asc = std::get_if<graphics::IASCRec>(&ge->inpelem);
  ASSERT_NE(asc, nullptr);
  // An edge record came with the part, so edges are not to be computed from the mesh.
  EXPECT_FALSE(asc->CanComputeEdges);
  // Assembly axes into part axes: v' = Aᵀ (v - r); r = (1,2,3), the part's
  // x axis along the assembly's y axis.
  ASSERT_EQ(asc->VertexArray.size(), 3u);
  EXPECT_EQ(asc->VertexArray[0], TVector3(0, 0, 0));
  // For (1,3,3), v - r is (0,1,0); its products with the columns (0,1,0), (-1,0,0) and (0,0,1) are
  // 1, 0 and 0. For (0,2,3), v - r is (-1,0,0), which gives 0, 1, 0.
  EXPECT_EQ(asc->VertexArray[1], TVector3(1, 0, 0));
  EXPECT_EQ(asc->VertexArray[2], TVector3(0, 1, 0));
  EXPECT_EQ(CadPartFiles.Count(), 1);

  // The second part of the same file adds no object and keeps its faces.
  ASSERT_EQ(Read(second, std::string("name=\"Block-2\";\n") + MeshPart), 0);
  EXPECT_EQ(model.GOList.Count(), before + 1);
  // With no new element to take it over, the face record stays with the part, yet the pending mesh
  // text is still discarded.
  EXPECT_EQ(second.Faces.Count(), 1);
  EXPECT_EQ(second.PendingGraphicText.Count(), 0);
  CadPartFiles.Clear();
}

}  // namespace

namespace {

TEST(CadPartRecord, NamedPointListsReplaceTheCadPoints) {
  model::TZQMBSObject model;
  TPart part(&model);
  int32_t err = 0;
  // Each point takes four entries, three coordinates and a quoted name, so eight entries give two
  // points.
  ASSERT_TRUE(part.ReadParameter("cpoints", "{1,2,3,'A', 4,5,6,'B'}", err));
  EXPECT_EQ(err, 0);
  ASSERT_EQ(part.FCadPoints.Count(), 2);
  EXPECT_EQ(part.FCadPoints[1]->Name(), "B");
  // A second list replaces the first instead of adding to it: one point remains, not three.
  ASSERT_TRUE(part.ReadParameter("cpoints", "{7,8,9,'C'}", err));
  ASSERT_EQ(part.FCadPoints.Count(), 1);
  EXPECT_EQ(part.FCadPoints[0]->Name(), "C");
  // Vectors use the same four-entry form but go into a list of their own.
  ASSERT_TRUE(part.ReadParameter("vectors", "{0,0,1,'Up'}", err));
  ASSERT_EQ(part.FCadVectorPoints.Count(), 1);
  EXPECT_EQ(part.FCadVectorPoints[0]->Name(), "Up");
  EXPECT_EQ(err, 0);
}

}  // namespace
