/*
 * Checks the reader that turns picture text, made of headers such as "bar;" and "key=value;"
 * statements, into graphic objects holding elements. Most tests pass it a line list and a start
 * index; it returns 0 or an error code, fills the object list, empties the lines it has used and
 * leaves the index where the caller goes on. Tables of short texts cover the keys of each element
 * kind and the codes for bad input. The last two fixtures come to the same text form from outside,
 * through a graphic object file and through the images block of a saved model, and the latter
 * swaps global hooks that must be put back after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/ReadUtil.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "graphics/GraphicObject.h"
#include "graphics/OldGraphicText.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics {
namespace {

namespace fs = std::filesystem;

// Holds what one read works on. Members are destroyed in reverse order, so List goes before Model,
// which the elements in it point to as their owner.
class OldGraphicText : public ::testing::Test {
 protected:
  // Reads Text (lines split at line breaks) from line Start.
  int32_t Read(const std::string& Text, int Start = 0) {
    // Only the lines and the index are set anew here. List keeps what an earlier read put there,
    // so a test that reads again clears it first or relies on a failed read having emptied it.
    Lines.Assign(Text);
    Index = Start;
    return ReadGraphicElementsFromText(&Model, List, Lines, Index);
  }
  // Counts from 0. The cast gives null for an entry of another class and E would then dereference
  // it, so tests check the counts with ASSERT before they use either helper on several entries.
  TGraphicObject* G(int i) const { return dynamic_cast<TGraphicObject*>(List[i]); }
  TGraphicElement* E(int g, int e) const { return G(g)->GEList[e]; }
  // The only element of the only object.
  TGraphicElement* One() const {
    // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in void
    // functions. After a failed count the code therefore still runs on to E(0, 0).
    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(G(0)->GEList.Count(), 1);
    return E(0, 0);
  }

  model::TZQMBSObject Model;
  model::TGrObList List;
  base::TTextLines Lines;
  // In: the first line to read, counted from 0. Out: the line at which the caller should go on.
  int Index = 0;
};

// ---------------------------------------------------------------- headers

TEST_F(OldGraphicText, HeadersStartObjectsAndElementsNamedByTheirPositions) {
  // The text mixes upper and lower case, indents, CRLF ends and several headers on one line, none
  // of which may change the result. ASSERT stops the test on a nonzero code, as the checks below
  // index into the list.
  ASSERT_EQ(Read("$ two pictures\r\n"
                 "\r\n"
                 "object 7;\r\n"
                 "polygon; ellipse; bar; spring; ellipsoid; cylinder;\r\n"
                 "Parametrical; PROFILED; zparametrical; go; asc;\r\n"
                 "  Object  12 ;\r\n"
                 "empty;\r\n"
                 "b a r;\r\n"
                 "end;\r\n"
                 "not read;\r\n"),
            0);
  ASSERT_EQ(List.Count(), 2);
  // Objects are named after their position in the list, not the number.
  EXPECT_EQ(G(0)->Name(), "1");
  EXPECT_EQ(G(1)->Name(), "2");
  // A plain read gives objects no place number; in the images block test further down they do get
  // one, 1 and 2 there.
  EXPECT_EQ(G(0)->IndexInList, -1);
  const int kinds[] = {TGrElementKind::POLYGON,      TGrElementKind::ELLIPSE,  TGrElementKind::BAR,
                       TGrElementKind::SPRING,       TGrElementKind::ELLIPSOID, TGrElementKind::CYLINDER,
                       TGrElementKind::PARAMETRICAL, TGrElementKind::PROFILED, TGrElementKind::ZPARAMETRICAL,
                       TGrElementKind::GO,           TGrElementKind::ASC};
  ASSERT_EQ(G(0)->GEList.Count(), 11);
  // Positions count from 0 but names from 1, so element 0 is "GE1" and element 10 is "GE11". The
  // count starts again in each object, which is why the bar of the second one is "GE1" too.
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(E(0, i)->GrElementType(), kinds[i]) << i;
    EXPECT_EQ(E(0, i)->Name(), "GE" + std::to_string(i + 1));
    EXPECT_EQ(E(0, i)->GetElOwner(), &Model);
  }
  // The kinds' own records with their defaults.
  EXPECT_EQ(std::get<IEllRec>(E(0, 1)->inpelem).n, 40);
  EXPECT_EQ(std::get<ICylRec>(E(0, 5)->inpelem).npc, 20);
  EXPECT_EQ(std::get<IGORec>(E(0, 9)->inpelem).Index, -1);
  // "empty" makes no element; blanks inside a header do not count.
  ASSERT_EQ(G(1)->GEList.Count(), 1);
  EXPECT_EQ(E(1, 0)->GrElementType(), TGrElementKind::BAR);
  EXPECT_EQ(E(1, 0)->Name(), "GE1");
  // Reading stopped at "end;": the line after it is left to the caller.
  EXPECT_EQ(Index, 9);
  EXPECT_EQ(std::string(Lines.View(9)), "not read;");
  // The reader uses up its text in place: headers, the comment and "end;" itself all leave empty
  // lines behind.
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(Lines.View(i).empty()) << i;
}

TEST_F(OldGraphicText, TheLinesRunningOutReadAsEnd) {
  // The last statement lacks its ';' as well.
  ASSERT_EQ(Read("object;\nbar;\nbox=1,2,3;\ndiscret=4"), 0);
  EXPECT_EQ(std::get<IBarRec>(One()->inpelem).discret, 4);
  // Four lines were read, so the index is 4, one past the last line, and must not be used to fetch
  // a line.
  EXPECT_EQ(Index, 4);
  // An empty text reads nothing and is no error.
  List.Clear();
  // List was cleared just before, so the count of 0 speaks for this read and not for the one
  // above.
  EXPECT_EQ(Read(""), 0);
  EXPECT_EQ(List.Count(), 0);
  // Reading begins at the line given.
  EXPECT_EQ(Read("with images;\nobject;\nend;\nwith go;", 1), 0);
  EXPECT_EQ(List.Count(), 1);
  EXPECT_EQ(Index, 3);
  EXPECT_EQ(std::string(Lines.View(0)), "with images;");
}

TEST_F(OldGraphicText, TextAfterEndStaysOnItsLineForTheCaller) {
  ASSERT_EQ(Read("object; bar;\nend; with go; name=\"x\";\nnext;"), 0);
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(std::string(Lines.View(1)), " with go; name=\"x\";");
  EXPECT_EQ(std::string(Lines.View(2)), "next;");
}

TEST_F(OldGraphicText, StatementsRunOverLinesAndCommentsAreSkipped) {
  // A statement ends at its semicolon and not at the line end. "h=" therefore waits through two
  // comments and a blank line for "2*L", and "r2" finds its "=0.3" on the next line.
  ASSERT_EQ(Read("object;\n"
                 "cylinder; h=\n"
                 "$ a comment between the parts of a statement\n"
                 "   $ also when indented\n"
                 "\n"
                 "2*L;  r1=0.1; r2\n"
                 "=0.3;\n"),
            0);
  const auto& r = std::get<ICylRec>(One()->inpelem);
  EXPECT_EQ(r.h, "2*L");
  EXPECT_EQ(r.r1, "0.1");
  EXPECT_EQ(r.r2, "0.3");
}

// ---------------------------------------------------------------- object keys

TEST_F(OldGraphicText, ObjectKeysSetShiftsTurnsAndName) {
  ASSERT_EQ(Read("object;\n"
                 "name=\"Frame \";\n"
                 "goshift1 = A, 2 * B ,3;\n"
                 "GoShift2=0,0,h;\n"
                 "gorotationz=12.3456789012345;\n"
                 "gorotationw=5;\n"
                 "gorotationx=-30;\n"
                 "gorotationy=1e-3;\n"
                 "gorotationz=99;\n"
                 "object;\n"
                 "gorotz=10; gorotx=20;\n"),
            0);
  TGraphicObject& a = *G(0);
  // The quotes are dropped, but the blank inside them before the closing quote stays part of the
  // name.
  EXPECT_EQ(a.Name(), "Frame ");
  const model::TSymbolicPosition& p = *a.sPosition;
  // Vector values lose their blanks and are lower-cased.
  EXPECT_EQ(p.ro1[1], "a");
  EXPECT_EQ(p.ro1[2], "2*b");
  EXPECT_EQ(p.ro1[3], "3");
  EXPECT_EQ(p.ro2[3], "h");
  // Three slots: "w" is no axis, a fourth turn is passed over; angles with
  // ten significant digits.
  EXPECT_EQ(p.Axes[1], 3);
  EXPECT_EQ(p.Angles[1], "12.3456789");
  EXPECT_EQ(p.Axes[2], 1);
  EXPECT_EQ(p.Angles[2], "-30");
  EXPECT_EQ(p.Axes[3], 2);
  EXPECT_EQ(p.Angles[3], "0.001");
  EXPECT_TRUE(a.goNewPosType);

  // The short form marks the turns as of the old order: the first refresh
  // turns about x first.
  TGraphicObject& b = *G(1);
  EXPECT_FALSE(b.goNewPosType);
  EXPECT_EQ(b.sPosition->Axes[1], 3);
  EXPECT_EQ(b.sPosition->Axes[2], 1);
  // The slots are turned back to front: z 10, x 20, empty becomes empty, x 20, z 10. Each angle
  // must move together with its axis, which is why both are checked.
  b.Refresh();
  EXPECT_EQ(b.sPosition->Axes[1], 0);
  EXPECT_EQ(b.sPosition->Axes[2], 1);
  EXPECT_EQ(b.sPosition->Angles[2], "20");
  EXPECT_EQ(b.sPosition->Axes[3], 3);
  EXPECT_EQ(b.sPosition->Angles[3], "10");
}

// ---------------------------------------------------------------- element keys

TEST_F(OldGraphicText, ElementKeysSetLookPlacementAndMass) {
  // One statement for each common key, on a bar, followed by a second bar that shows what carries
  // over and what stays at its default. The color keys are accepted with any wording, such as
  // "anything at all".
  ASSERT_EQ(Read("object;\n"
                 "bar;\n"
                 "color=anything at all; color2=1;\n"
                 "VisibleSide=vsfront;\n"
                 "material=255,65280,16711680,0,20,0.5;\n"
                 "width=3; wired=TRUE;\n"
                 "shift=1,2,3; shift2=X,y,z; shifty=q;\n"
                 "rotationy=33.333333333; rotx=5;\n"
                 "solidtype=caved;\n"
                 "density=1000; surfacewidth=0.5; wiresection=2e-3;\n"
                 "bar; visibleside=2; solidtype=2; wired=yes;\n"),
            0);
  const TGraphicElement& e = *E(0, 0);
  EXPECT_EQ(e.fGLVisibleSide, vsFront);
  // Colours as 0x00BBGGRR: red, green, blue, black.
  EXPECT_EQ(e.Material.Diffuse, (TGLColor{1, 0, 0, 1}));
  EXPECT_EQ(e.Material.Specular, (TGLColor{0, 1, 0, 1}));
  EXPECT_EQ(e.Material.Emission, (TGLColor{0, 0, 1, 1}));
  EXPECT_EQ(e.Material.Ambient, (TGLColor{0, 0, 0, 1}));
  EXPECT_EQ(e.Material.Shininess, 20);
  EXPECT_EQ(e.Material.Transparency, 0.5);
  EXPECT_EQ(e.LineWidth, 3);
  EXPECT_TRUE(e.fWired);
  const model::TSymbolicPosition& p = *e.ElementPosition;
  EXPECT_EQ(p.ro1[1], "1");
  EXPECT_EQ(p.ro1[3], "3");
  EXPECT_EQ(p.ro2[1], "x");
  // shifty changes one component of the second shift: shift2 had set it to "y", and the later
  // statement replaces it with "q" while x stays.
  EXPECT_EQ(p.ro2[2], "q");
  EXPECT_EQ(p.Axes[1], 2);
  // Element angles keep eight significant digits, two fewer than the object angles above:
  // 33.333333333 becomes 33.333333.
  EXPECT_EQ(p.Angles[1], "33.333333");
  EXPECT_EQ(p.Axes[2], 1);
  EXPECT_EQ(p.Angles[2], "5");
  // One short rotx is enough to mark the whole element as of the old order, although the long
  // rotationy came before it.
  EXPECT_FALSE(e.NewPosType);
  EXPECT_EQ(e.SolidType, stCaved);
  EXPECT_EQ(e.Density, 1000);
  EXPECT_EQ(e.SurfaceWidth, 0.5);
  EXPECT_EQ(e.WireSection, 2e-3);
  const TGraphicElement& f = *E(0, 1);
  // Choices may be given by name or by number: vsfront above, 2 for vsBack here, and likewise 2
  // for stWired.
  EXPECT_EQ(f.fGLVisibleSide, vsBack);
  EXPECT_EQ(f.SolidType, stWired);
  // "TRUE" switches wired on, but "yes" leaves it off without an error. The fill key differs: it
  // takes "No" and refuses "maybe" with code 12.
  EXPECT_FALSE(f.fWired);
  EXPECT_TRUE(f.NewPosType);
}

TEST_F(OldGraphicText, ElementKeysGoToTheLastElementEvenAfterANewObject) {
  // After the second object header the material still reaches the bar of
  // the first; a kind's own keys are passed over until the next element.
  ASSERT_EQ(Read("object; ellipse; bar;\n"
                 "object;\n"
                 "material=255,0,0,0,7,1;\n"
                 "box=9,9,9; anything=1;\n"
                 "cylinder; h=2;\n"),
            0);
  EXPECT_EQ(E(0, 1)->Material.Diffuse, (TGLColor{1, 0, 0, 1}));
  EXPECT_EQ(E(0, 1)->Material.Shininess, 7);
  // "0.5" is the default. The box=9,9,9 after the second object header must neither reach this bar
  // nor stop the read.
  EXPECT_EQ(std::get<IBarRec>(E(0, 1)->inpelem).box[0], "0.5");
  EXPECT_NE(E(0, 0)->Material.Shininess, 7);
  // The cylinder belongs to the second object, and from its header on a kind's own keys are read
  // again.
  EXPECT_EQ(std::get<ICylRec>(E(1, 0)->inpelem).h, "2");
}

TEST_F(OldGraphicText, AfterEmptyTheKeysOfAKindArePassedOver) {
  // With an element open, a key of another kind stops the read with code 7, as a=1 on a polygon
  // does. After "empty;" there is no such element, so box, an unknown key and even a whole
  // vertices block go by with code 0.
  ASSERT_EQ(Read("object; bar; box=1,2,3;\nempty;\nbox=7,8,9; anything=1;\nvertices={\n1,2,3;\n};\nend;"), 0);
  EXPECT_EQ(std::get<IBarRec>(One()->inpelem).box[0], "1");
  EXPECT_EQ(std::get<IBarRec>(One()->inpelem).box[2], "3");
}

// ---------------------------------------------------------------- kind keys

struct TKindCase {
  const char* Text;  // after "object;"
  // Each row brings its own checks, since each kind keeps its values in a different record;
  // std::get throws if the element holds another one.
  std::function<void(const TGraphicElement&)> Check;
};

TEST_F(OldGraphicText, EachKindReadsItsOwnKeys) {
  const TKindCase cases[] = {
      {"ellipse; a=R; b=2*R; fill=No; n=12; f1=10; f2=80.5;",
       [](const TGraphicElement& e) {
         const auto& r = std::get<IEllRec>(e.inpelem);
         // A single expression keeps its case, so "R" stays "R", whereas the parts of a box value
         // are lower-cased, as the next row shows.
         EXPECT_EQ(r.a, "R");
         EXPECT_EQ(r.b, "2*R");
         EXPECT_EQ(r.fill, 0);
         EXPECT_EQ(r.n, 12);
         EXPECT_EQ(r.f1, 10);
         EXPECT_EQ(r.f2, 80.5);
       }},
      {"bar; box=L, W ,H; discret=3;",
       [](const TGraphicElement& e) {
         const auto& r = std::get<IBarRec>(e.inpelem);
         EXPECT_EQ(r.box[0], "l");
         EXPECT_EQ(r.box[1], "w");
         EXPECT_EQ(r.box[2], "h");
         EXPECT_EQ(r.discret, 3);
       }},
      {"spring; h=1.5; r=0.2; n=8; np=30;",
       [](const TGraphicElement& e) {
         const auto& r = std::get<ISprRec>(e.inpelem);
         EXPECT_EQ(r.h, "1.5");
         EXPECT_EQ(r.r, "0.2");
         EXPECT_EQ(r.n, 8);
         EXPECT_EQ(r.np, 30);
       }},
      {"ellipsoid; abc=1,2,3; nm=10; nl=0;",
       [](const TGraphicElement& e) {
         const auto& r = std::get<IEldRec>(e.inpelem);
         EXPECT_EQ(r.abc[1], "2");
         EXPECT_EQ(r.nm, 10);
         EXPECT_EQ(r.nl, 0);
       }},
      {"cylinder; h=1; r1=a; r2=b; f1=1; f2=2; npc=7; npl=3; closing=Segment;",
       [](const TGraphicElement& e) {
         const auto& r = std::get<ICylRec>(e.inpelem);
         EXPECT_EQ(r.r1, "a");
         EXPECT_EQ(r.r2, "b");
         EXPECT_EQ(r.f2, 2);
         EXPECT_EQ(r.npc, 7);
         EXPECT_EQ(r.npl, 3);
         EXPECT_EQ(r.Closing, ccsSegment);
       }},
      {"cylinder; closing=1;",
       [](const TGraphicElement& e) { EXPECT_EQ(std::get<ICylRec>(e.inpelem).Closing, ccsSector); }},
      {"parametrical; x=cos(p1)*p2; y=sin(p1); z=p2; p1min=-1; p1max=2; p2min=0.5; p2max=3; np1=5; np2=6; "
       "triangl=yes; lidsp2=yes; lid1=no; lid2=yes; bottom=yes; npt1=what; npt2=ever;",
       [](const TGraphicElement& e) {
         // npt1 and npt2 carry words where a number might be expected and still give no error, so
         // texts that contain them can be read.
         const auto& r = std::get<IParRec>(e.inpelem);
         EXPECT_EQ(r.r[0], "cos(p1)*p2");
         EXPECT_EQ(r.r[2], "p2");
         EXPECT_EQ(r.p1min, -1);
         EXPECT_EQ(r.p2max, 3);
         EXPECT_EQ(r.np1, 5);
         EXPECT_EQ(r.np2, 6);
         EXPECT_EQ(r.triangl, 1);
         EXPECT_TRUE(r.LidsAreP2const);
         EXPECT_FALSE(r.ShowLid1);
         EXPECT_TRUE(r.ShowLid2);
         EXPECT_TRUE(r.ShowBottom);
       }},
      {"profiled; proftype=ptParametric; pscalex=2; pscaley=3; ascalex=4; ascaley=5; nptprof=17; nptaxis=9; "
       "lids=0; axistype=2; parprofx=cos(p); parprofy=sin(p); parprofpmin=0.25; parprofpmax=6; "
       "paraxisx=0; paraxisy=p; paraxisz=1; paraxispmin=-2; paraxispmax=2;",
       [](const TGraphicElement& e) {
         // proftype is given by name and axistype by number, 2 being atUser. Lids takes 0 for
         // false.
         const auto& r = std::get<IprfRec>(e.inpelem);
         EXPECT_EQ(r.ProfileType, ptParametric);
         EXPECT_EQ(r.ProfileScaleX, 2);
         EXPECT_EQ(r.ProfileScaleY, 3);
         EXPECT_EQ(r.AxisScaleX, 4);
         EXPECT_EQ(r.AxisScaleY, 5);
         EXPECT_EQ(r.ProfileDiscret, 17);
         EXPECT_EQ(r.AxisDiscret, 9);
         EXPECT_FALSE(r.Lids);
         EXPECT_EQ(r.AxisType, atUser);
         EXPECT_EQ(r.ParamProfile[0], "cos(p)");
         EXPECT_EQ(r.ParamProfile[1], "sin(p)");
         EXPECT_EQ(r.ParProfPmin, 0.25);
         EXPECT_EQ(r.ParProfPmax, 6);
         EXPECT_EQ(r.ParamAxis[1], "p");
         EXPECT_EQ(r.ParAxisPmin, -2);
         EXPECT_EQ(r.ParAxisPmax, 2);
       }},
      {"zparametrical; functionname=Terrain; p1min=1; p1max=2; p2min=3; p2max=4; np1=11; np2=12;",
       [](const TGraphicElement& e) {
         const auto& r = std::get<IZParRec>(e.inpelem);
         EXPECT_EQ(r.FunctionName, "Terrain");
         EXPECT_EQ(r.p1max, 2);
         EXPECT_EQ(r.p2min, 3);
         EXPECT_EQ(r.np2, 12);
       }},
      {"go; igo=3;", [](const TGraphicElement& e) { EXPECT_EQ(std::get<IGORec>(e.inpelem).Index, 3); }},
      {"asc; smoothing_angle=-30.5;",
       [](const TGraphicElement& e) { EXPECT_EQ(std::get<IASCRec>(e.inpelem).Smoothing, 30.5); }},
      {"polygon; xyz=0,0,0; XYZ2 = 1 , 0 , 0; xyz3=0,1,0; poly=1,2,3; poly2=3, 2;",
       [](const TGraphicElement& e) {
         // Each xyz statement adds one point. The digit after poly is the side of the face, 0 when
         // there is none, and the numbers in its value name points counted from 1.
         const auto& r = std::get<IPolyRec>(e.inpelem);
         ASSERT_EQ(r.PointList.size(), 3u);
         EXPECT_EQ(r.PointList[1].X[0], "1");
         ASSERT_EQ(r.FaceList.size(), 2u);
         EXPECT_EQ(r.FaceList[0].Side, 0);
         EXPECT_EQ(r.FaceList[0].Indices, (std::vector<int32_t>{1, 2, 3}));
         EXPECT_EQ(r.FaceList[1].Side, 2);
         EXPECT_EQ(r.FaceList[1].Indices, (std::vector<int32_t>{3, 2}));
       }},
  };
  for (const TKindCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // One() expects a single object, so the result of the row before must go first.
    List.Clear();
    ASSERT_EQ(Read(std::string("object;\n") + c.Text), 0);
    c.Check(*One());
  }
}

// ---------------------------------------------------------------- braces and blocks

TEST_F(OldGraphicText, BracesProtectTheirContentAndBecomeBlanks) {
  // A semicolon between braces does not end the statement, so "x;y" arrives whole and the braces
  // themselves vanish.
  ASSERT_EQ(Read("object; ellipse;\n"
                 "a={x;y};\n"
                 "b={ first; \n"
                 "second\n"
                 "  third};\n"
                 "f1=1;\n"),
            0);
  const auto& r = std::get<IEllRec>(One()->inpelem);
  EXPECT_EQ(r.a, "x;y");
  // The rest of the opening line, then each further line with a line feed.
  EXPECT_EQ(r.b, "first; second\n  third");
  EXPECT_EQ(r.f1, 1);
}

TEST_F(OldGraphicText, ProfileCurvesComeBetweenBracesOnOneLineOrOnMany) {
  ASSERT_EQ(Read("object;\nprofiled;\n"
                 "profplot={\r\n0\t0\r\n1\t0\r\n1\t1\r\ncontinuum\r\n5\t5\r\n6\t5\r\n};\n"
                 "axisplot={0\t3};\n"),
            0);
  const auto& r = std::get<IprfRec>(One()->inpelem);
  // Over several lines: the lines joined by line feeds.
  curves::TContinuumList expected;
  // The expected curves are read by the curve classes from the plain text, so the test checks only
  // that the braces hand over the same text, with tabs kept and CRLF turned into line feeds.
  ASSERT_TRUE(expected.ReadFromString("0\t0\n1\t0\n1\t1\ncontinuum\n5\t5\n6\t5"));
  ASSERT_EQ(expected.Count(), 2);
  ASSERT_EQ(r.Plot->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    std::string a, b;
    // Curves are compared by the text they write, one at a time, so points that landed in the
    // wrong curve would show.
    expected.GetItem(i)->WriteToString(a, 0);
    r.Plot->GetItem(i)->WriteToString(b, 0);
    EXPECT_EQ(a, b) << i;
  }
  // On one line: the text between the braces.
  curves::TCustomContinuum axis;
  ASSERT_TRUE(axis.ReadFromString("0\t3"));
  std::string a, b;
  axis.WriteToString(a, 0);
  r.AxisPlot->WriteToString(b, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(r.AxisPlot->Count(), axis.Count());
}

TEST_F(OldGraphicText, PolygonDataBlocksAddPointsAndFaces) {
  // Inside a block each line is one entry, and what follows its semicolon is ignored. The blank
  // line in the vertices adds no point.
  ASSERT_EQ(Read("object;\n"
                 "polygon;\n"
                 "Vertices = {\n"
                 "\n"
                 "  0, 0, 0;\n"
                 "  L ,0,0; this part is not read\n"
                 "  0,W,0;\n"
                 "  0,0,H; };\n"
                 "faces={ rest of the opening line is passed over\n"
                 "1, 1, 2, 3;\n"
                 " 2 ,+3, 2x, $A, 0x1f, -4, zz, ;\n"
                 "3\n"
                 "end;\n"),
            0);
  const auto& r = std::get<IPolyRec>(One()->inpelem);
  // The last vertex line also holds the brace: its vertex is lost.
  ASSERT_EQ(r.PointList.size(), 3u);
  // Blanks around a coordinate are dropped, but unlike in a box value its case is kept.
  EXPECT_EQ(r.PointList[1].X[0], "L");
  EXPECT_EQ(r.PointList[2].X[1], "W");
  // Face fields are read from their start; a line without ';' ends the
  // block and is used up; the lines after it are statements again.
  ASSERT_EQ(r.FaceList.size(), 2u);
  EXPECT_EQ(r.FaceList[0].Side, 1);
  EXPECT_EQ(r.FaceList[0].Indices, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(r.FaceList[1].Side, 2);
  // The first field, 2, is the side. Then +3 gives 3, "2x" gives 2 because reading stops at the
  // letter, $A and 0x1f are hexadecimal for 10 and 31, and "zz" and the empty last field give 0.
  EXPECT_EQ(r.FaceList[1].Indices, (std::vector<int32_t>{3, 2, 10, 31, -4, 0, 0}));
}

TEST_F(OldGraphicText, FacesNamingMissingVerticesBuildAMeshSafely) {
  // The block keeps vertex numbers as written; the mesh passes over
  // entries that name no vertex.
  ASSERT_EQ(Read("object; polygon;\nvertices={\n0,0,0;\n1,0,0;\n0,1,0;\n}\nfaces={\n1,1,2,99;\n1,-7,0,3;\n1,1,2,3;\n}\n"),
            0);
  TGraphicObject& g = *G(0);
  g.Refresh();
  ASSERT_NE(One()->datelem, nullptr);
  EXPECT_EQ(One()->datelem->npnt, 3);
  // Faces are not dropped with their bad entries: the first is left with vertices 1 and 2, the
  // second with 3 alone, and both still count beside the whole third one.
  EXPECT_EQ(One()->datelem->npoly, 3);
}

TEST_F(OldGraphicText, AscBlocksFillTheMeshArrays) {
  std::string text = "object;\nasc;\nvertices={\n";
  const int n = 1500;  // beyond the first room of 1000
  // Vertex i becomes (i + 0.5, -i, 0.001), so a value in the wrong place or row can be told from
  // its number.
  for (int i = 0; i < n; ++i) text += std::to_string(i) + ".5, " + std::to_string(-i) + ", 1e-3;\n";
  text += "}\nfaces={\n";
  for (int i = 1; i + 2 <= n; ++i) text += std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2) + ";\n";
  text += "7;\n}\n";
  ASSERT_EQ(Read(text), 0);
  const auto& r = std::get<IASCRec>(One()->inpelem);
  ASSERT_EQ(r.AscVertexCount, n);
  ASSERT_EQ(r.VertexArray.size(), size_t(n));
  EXPECT_EQ(r.VertexArray[2], (numerics::TVector3{2.5, -2, 0.001}));
  // The loop writes faces for i from 1 to 1498, and the line "7;" adds one more: 1499, which is n
  // - 1.
  ASSERT_EQ(r.AscFaceCount, n - 1);
  // An asc face has no side field: all three numbers are corners, counted from 1, whereas a
  // polygon face starts with its side.
  EXPECT_EQ(r.TriangleArray[0], (TIndexTriple{1, 2, 3}));
  // A face line of one number: the triangle's other corners are 0.
  EXPECT_EQ(r.TriangleArray.back(), (TIndexTriple{7, 0, 0}));
  // Room gained while reading is given back at the end, so the array holds no spare entries.
  EXPECT_EQ(r.TriangleArray.capacity(), r.TriangleArray.size());
  G(0)->Refresh();
  EXPECT_EQ(One()->datelem->npnt, n);
}

// ---------------------------------------------------------------- bad input

struct TBadCase {
  const char* Text;  // after "object;"
  // What the read must return for this text; 0 would mean success.
  int32_t Code;
};

TEST_F(OldGraphicText, BadInputStopsWithItsCodeAndEmptiesTheList) {
  // In these rows 3 stands for text where a number is due, 4 for a vector without exactly three
  // parts, 7 for a key the element does not know and 13 for a bad count. A statement without "="
  // is taken as a header, so "vertices;" gets 8 just like "cube;".
  const TBadCase cases[] = {
      {"polygon; xyz=0,0,0; xyz=1,0,0; poly=1,2,3;", 1},  // vertex 3 of two
      {"polygon; xyz=0,0,0; poly=0;", 1},
      {"profiled; proftype=4;", 1},
      {"profiled; axistype=atNothing;", 12},
      {"profiled; axistype=6;", 1},
      {"asc; smoothing=steep;", 1},
      {"bar; =1;", 2},
      {"bar; density=heavy;", 3},
      {"ellipse; f1=1,5;", 3},
      {"bar; rotx=a lot;", 3},
      {"gorotationz=;", 3},
      {"asc; vertices={\n0,0,0;\n1,x,0;\n};", 3},
      {"bar; box=1,2;", 4},
      {"bar; shift=1,2,3,4;", 4},
      {"goshift1=1;", 4},
      {"polygon; a=1;", 7},
      {"ellipse; box=1,2,3;", 7},
      {"polygon; xyzw=1,2,3;", 7},
      {"go; index=1;", 7},
      {"cube;", 8},
      {"polygon; vertices;", 8},
      {"polygon; xyz=0,0,0; poly3=1;", 11},
      {"ellipse; fill=maybe;", 12},
      {"bar; width=1.5;", 12},
      {"bar; visibleside=sideways;", 12},
      {"bar; solidtype=7;", 12},
      {"cylinder; closing=open;", 12},
      {"go; igo=first;", 12},
      {"bar; material=1,2,3,4,5;", 12},
      {"bar; material=1,2,3,4,5,x;", 3},
      {"ellipse; n=-1;", 13},
      {"spring; np=many;", 13},
      {"polygon; xyz=0,0,0; poly=-1;", 13},
  };
  for (const TBadCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // An object the list held before the read goes as well.
    List.Clear();
    List.Add(new TGraphicObject(&Model));
    // A good object follows the bad statement. If the read went on after the error, the list would
    // not be empty.
    EXPECT_EQ(Read(std::string("object;\n") + c.Text + "\nobject; bar;\n"), c.Code);
    EXPECT_EQ(List.Count(), 0);
  }
}

TEST_F(OldGraphicText, KeysAndElementsWithNothingToGoToAreRefused) {
  // No object is open at the start of these texts: keys then fail with 7, and an element header
  // with 8, even for a known kind.
  const TBadCase cases[] = {
      {"name=x;", 7}, {"goshift1=1,2,3;", 7}, {"material=1,2,3,4,5,1;", 7}, {"width=1;", 7}, {"bar;", 8}};
  for (const TBadCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Read(c.Text), c.Code);
    EXPECT_EQ(List.Count(), 0);
  }
  // An object without elements has no element for the common keys.
  EXPECT_EQ(Read("object; density=5;"), 7);
}

// ---------------------------------------------------------------- graphic object files

class OldGraphicFile : public OldGraphicText {
 protected:
  // The process number in the name keeps test programs running at the same time out of each
  // other's files.
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("zq_oldgr_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Put(const std::string& Name, const std::string& Text) {
    const fs::path p = Dir / Name;
    // Binary mode writes the line ends exactly as given. The stream is a temporary, so the file is
    // closed and complete before its path is returned.
    std::ofstream(p, std::ios::binary) << Text;
    return p.string();
  }
  fs::path Dir;
};

TEST_F(OldGraphicFile, AGraphicObjectFileOfTheOlderFormTakesTheFirstObjectsElements) {
  const std::string path = Put("old.img",
                               "$ written long ago\r\n"
                               "\r\n"
                               "object 1;\r\n"
                               "name=\"Wheel\"; goshift1=1,2,3;\r\n"
                               "cylinder; h=0.2; r1=0.5; r2=0.5;\r\n"
                               "bar; box=1,1,1;\r\n"
                               "object 2;\r\n"
                               "ellipse;\r\n"
                               "end;\r\n");
  // The object starts with a name and an ellipsoid of its own, to show which of its parts the file
  // replaces and which it leaves.
  TGraphicObject g(&Model);
  g.SetName("mine");
  auto* old = new TGraphicElement(&Model);
  old->SetGrElementType(TGrElementKind::ELLIPSOID);
  g.GEList.Add(old);
  ASSERT_TRUE(g.ReadFromFile(path));
  // Two elements means that neither the old ellipsoid nor the ellipse of the file's second object
  // is here.
  ASSERT_EQ(g.GEList.Count(), 2);
  EXPECT_EQ(g.GEList[0]->GrElementType(), TGrElementKind::CYLINDER);
  EXPECT_EQ(std::get<ICylRec>(g.GEList[0]->inpelem).r1, "0.5");
  EXPECT_EQ(g.GEList[1]->GrElementType(), TGrElementKind::BAR);
  // The elements know their new object; their meshes were built.
  EXPECT_EQ(g.GEList[0]->GetGrObjectOwner(), &g);
  EXPECT_NE(g.GEList[1]->datelem, nullptr);
  // Name and placement stay this object's.
  EXPECT_EQ(g.Name(), "mine");
  // The file's goshift1=1,2,3 went to the object read from it, not to this one, whose shift is
  // still empty.
  EXPECT_EQ(g.sPosition->ro1[1], "");
}

TEST_F(OldGraphicFile, AFailingOlderFileLeavesTheObjectWithoutElements) {
  // The first text fails on a box of two parts. The second has no error in it but holds no object
  // to take elements from, and that counts as failure too.
  for (const std::string text : {"object; bar; box=1,2;\r\n", "$ nothing but a comment\r\nend;\r\n"}) {
    SCOPED_TRACE(text);
    TGraphicObject g(&Model);
    auto* old = new TGraphicElement(&Model);
    old->SetGrElementType(TGrElementKind::BAR);
    g.GEList.Add(old);
    EXPECT_FALSE(g.ReadFromFile(Put("bad.img", text)));
    EXPECT_EQ(g.GEList.Count(), 0);
  }
  // A missing file changes nothing.
  TGraphicObject g(&Model);
  // Unlike a file with bad contents, one that cannot be opened must not cost the object its
  // element.
  g.GEList.Add(new TGraphicElement(&Model));
  EXPECT_FALSE(g.ReadFromFile((Dir / "missing.img").string()));
  EXPECT_EQ(g.GEList.Count(), 1);
}

// ---------------------------------------------------------------- the model's "images" block

class ModelImages : public ::testing::Test {
 protected:
  // The hooks are globals shared by the whole test program, so they are saved before
  // InstallModelGraphicObjects and the error hook below replace them.
  void SetUp() override {
    OldClass = model::GraphicObjectRecordClass;
    OldAt = OwnerGraphicObjectAt;
    OldReader = model::ReadGraphicElementsFromText;
    OldError = base::ReadErrorHook;
    // The hook captures this fixture and must not outlive it, so TearDown has to put the old one
    // back.
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { Errors.push_back(Code); };
    InstallModelGraphicObjects();
  }
  void TearDown() override {
    model::GraphicObjectRecordClass = OldClass;
    OwnerGraphicObjectAt = OldAt;
    model::ReadGraphicElementsFromText = OldReader;
    base::ReadErrorHook = OldError;
  }
  // A model text with a body, a picture record, the images block and a
  // second body after it.
  static std::string Text(const std::string& Block) {
    // A real model is saved and the block is spliced into its text, so everything around the block
    // has the form the model itself writes.
    model::TZQMBSObject source;
    source.AddBody("Before");
    auto* g = new TGraphicObject(&source);
    g->SetName("record");
    source.GOList.Add(g);
    source.AddBody("After");
    std::string text = source.SaveToString();
    const size_t at = text.find("with body2;");
    // This function returns a string, so ASSERT cannot be used. If the heading were missing, the
    // substr(at) below would throw std::out_of_range.
    EXPECT_NE(at, std::string::npos);
    // The cut lies before the heading of the second body: the first body and the picture record
    // come ahead of the block, "After" behind it.
    return text.substr(0, at) + "with images;\r\n" + Block + text.substr(at);
  }
  const base::TReadWriteElementClass* OldClass = nullptr;
  std::function<TGraphicObject*(model::TZQCustomObject*, int32_t)> OldAt;
  model::TOldImageBlockReader OldReader;
  base::TReadErrorProc OldError;
  // Codes passed to the error hook, in order; empty after a good read.
  std::vector<int32_t> Errors;
};

TEST_F(ModelImages, TheImagesBlockFillsTheModelsPictureListAndTheReadGoesOn) {
  const std::string text = Text("object 1;\r\n"
                                "name=\"Crank\";\r\n"
                                "bar; box=0.1,0.2,0.3;\r\n"
                                "object 2;\r\n"
                                "go; igo=1;\r\n"
                                "end;\r\n");
  model::TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromString(text)) << text;
  EXPECT_TRUE(Errors.empty());
  // The record saved with the model plus the two objects of the block, which are added behind it.
  ASSERT_EQ(model.GOList.Count(), 3);
  EXPECT_EQ(model.GOList[0]->Name(), "record");
  auto* crank = dynamic_cast<TGraphicObject*>(model.GOList[1]);
  ASSERT_NE(crank, nullptr);
  EXPECT_EQ(crank->Name(), "Crank");
  EXPECT_EQ(crank->IndexInList, 1);
  ASSERT_EQ(crank->GEList.Count(), 1);
  EXPECT_EQ(std::get<IBarRec>(crank->GEList[0]->inpelem).box[2], "0.3");
  // Refreshed: the bar's mesh is there.
  EXPECT_NE(crank->GEList[0]->datelem, nullptr);
  auto* second = dynamic_cast<TGraphicObject*>(model.GOList[2]);
  ASSERT_NE(second, nullptr);
  // Named by its place in the model's list.
  EXPECT_EQ(second->Name(), "3");
  EXPECT_EQ(second->IndexInList, 2);
  EXPECT_EQ(OwnerGraphicObjectAt(&model, 2), second);
  // igo counts from 0 through the whole model list, not through the block. With the record at 0,
  // igo=1 means the crank, though it is the first object of the block.
  EXPECT_EQ(second->IncludedObject(*second->GEList[0]), crank);
  // The body after the block is read.
  ASSERT_EQ(model.BodyList.Count(), 2);
  EXPECT_EQ(model.BodyList[1]->Name(), "After");
}

TEST_F(ModelImages, ABadImagesBlockFailsTheReadWithItsCode) {
  model::TZQMBSObject model;
  // The box has two parts instead of three, which is code 4. The comparison below also requires
  // that it is reported exactly once.
  EXPECT_FALSE(model.ReadFromString(Text("object 1;\r\nbar; box=1,2;\r\nend;\r\n")));
  EXPECT_EQ(Errors, std::vector<int32_t>{4});
  // The picture read before the block stays; none of the block's.
  ASSERT_EQ(model.GOList.Count(), 1);
  EXPECT_EQ(model.GOList[0]->Name(), "record");
}

}  // namespace
}  // namespace zq::graphics
