#include <gtest/gtest.h>

#include <string>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "graphics/GraphicElement.h"

namespace zq::graphics {
namespace {

std::string Join(const TStringList& Lines) {
  std::string text;
  for (const auto& l : Lines) text += l.S + "\n";
  return text;
}

// Reads a record written by Save (its "with ge;" opening taken off, as the
// owner's reader does) into E; the reader's error code.
int ReadRecord(TGraphicElement& E, std::string Text) {
  const std::string opening = "with ge;";
  const size_t at = Text.find(opening);
  if (at != std::string::npos) Text.erase(at, opening.size());
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  E.ReadClassParameters(*reader, s);
  return reader->Err_Code;
}

class GraphicElementRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    GEReadError.Code = 0;
  }
};

TEST_F(GraphicElementRecord, DefaultBarRecordLayout) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::BAR);
  TStringList lines;
  E.Save(lines);
  ASSERT_GE(lines.Count(), 5);
  EXPECT_EQ(lines[0], "  with ge; type=BAR;");
  EXPECT_EQ(lines[1], "  VisibleSide=vsFront;  material=6520998,6520998,0,0,10,1;");
  const int n = lines.Count();
  EXPECT_EQ(lines[n - 3], "  width=1;");
  EXPECT_EQ(lines[n - 2], "  Density=7800; SurfaceWidth=5; WireSection=5;");
  EXPECT_EQ(lines[n - 1], "  discret=0;  box=0.5,0.5,0.5;");
}

TEST_F(GraphicElementRecord, KindLinesFollowTheirColumns) {
  struct Case {
    int Kind;
    void (*Change)(TGraphicElement&);
    std::vector<std::string> Tail;  // the last lines written
  };
  const Case cases[] = {
      {TGrElementKind::SPRING, [](TGraphicElement&) {}, {"  h=1; r=0.15; n=5; np=25;"}},
      {TGrElementKind::ELLIPSE, [](TGraphicElement&) {}, {"  a=0.5; b=0.5; fill=yes; n=  40;"}},
      {TGrElementKind::ELLIPSE,
       [](TGraphicElement& E) { std::get<IEllRec>(E.inpelem).f1 = 0.5; },
       {"  a=0.5; b=0.5; fill=yes; n=  40;", "  f1=      0.5000; f2=      0.0000;"}},
      {TGrElementKind::ELLIPSOID, [](TGraphicElement&) {}, {"  abc=0.5,0.5,0.5;", "  nm=40; nl=25;"}},
      {TGrElementKind::CYLINDER,
       [](TGraphicElement& E) { std::get<ICylRec>(E.inpelem).Closing = ccsSector; },
       {"  h=1; r1=0.2; r2=0.2;", "  npc=20; npl=2; closing=Sector;"}},
      {TGrElementKind::PARAMETRICAL,
       [](TGraphicElement& E) {
         auto& r = std::get<IParRec>(E.inpelem);
         r.r = {"cos(p1)", "sin(p1)", "p2"};
         r.ShowLid1 = r.ShowBottom = true;
       },
       {"  x=\"cos(p1)\";", "  y=\"sin(p1)\";", "  z=\"p2\";", "  p1min=      0.0000; p1max=      1.0000; np1=25;",
        "  p2min=      0.0000; p2max=      1.0000; np2=25;", "  Lid1=yes; Bottom=yes;"}},
      {TGrElementKind::PROFILED, [](TGraphicElement&) {},
       {"  proftype=ptTube; pscalex=1; pscaley=1; nptprof=40; lids=1;",
        "  axistype=atLine; ascalex=1; ascaley=1; nptaxis=10;"}},
      {TGrElementKind::ZPARAMETRICAL, [](TGraphicElement&) {},
       {"  functionname=;", "  p1min=      0.0000; p1max=      1.0000; np1=25;",
        "  p2min=      0.0000; p2max=      1.0000; np2=25;"}},
      {TGrElementKind::SPRING3D, [](TGraphicElement& E) { std::get<ISpr3DRec>(E.inpelem).right = false; },
       {"  h=1; r=0.15; d=0.04; n=5; n1=20;", " n2=10;", " right=false;"}},
      {TGrElementKind::LINK, [](TGraphicElement&) {},
       {"  x1=; y1=; z1=;", "  x2=; y2=1; z2=;", "  r=0.1; w=0.1; plane = 1;", ""}},
      {TGrElementKind::PLATE, [](TGraphicElement&) {},
       {"  x1=; y1=; z1=;", "  x2=; y2=1; z2=;", "  x3=; y3=; z3=1;", "  r=0.1; w=0.1;", ""}},
      {TGrElementKind::GO, [](TGraphicElement&) {}, {" igo=-1;"}},
      {TGrElementKind::ASC, [](TGraphicElement&) {}, {"  smoothing = 45;", "  cancomputeedges=true;"}},
      {TGrElementKind::POLYGON,
       [](TGraphicElement& E) {
         auto& r = std::get<IPolyRec>(E.inpelem);
         r.PointList = {{{"0", "0", "0"}}, {{"a", "0", "0"}}, {{"0", "1", "0"}}};
         r.FaceList = {{1, {1, 2, 3}}, {2, {}}};
       },
       {"  Vertices = {", "  0,0,0;", "  a,0,0;", "  0,1,0;", "  };", "  Faces = {", "1,1,2,3;", "2,;", "  };"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    TGraphicElement E;
    E.SetGrElementType(c.Kind);
    c.Change(E);
    TStringList lines;
    E.Save(lines);
    ASSERT_GE(lines.Count(), int(c.Tail.size()));
    const int first = lines.Count() - int(c.Tail.size());
    for (size_t i = 0; i < c.Tail.size(); ++i) EXPECT_EQ(lines[first + int(i)], c.Tail[i]);
  }
}

// Every kind, with settings away from their defaults, reads back into an
// element that writes the same text.
TEST_F(GraphicElementRecord, EveryKindRoundTripsByteForByte) {
  for (int kind = 0; kind <= 13; ++kind) {
    SCOPED_TRACE(kind);
    TGraphicElement E;
    E.SetGrElementType(kind);
    E.PartName = "base plate";
    E.CannotStretch = E.OnTop = true;
    E.fTextured = true;
    E.TextureFileName = "steel.bmp";
    E.fWired = true;
    E.NegNormal = true;
    E.LineWidth = 3;
    E.SolidType = stCaved;
    E.Density = 2700.5;
    E.SurfaceWidth = 2;
    E.WireSection = 3;
    E.fUseContactMaterial = true;
    E.fContactMaterial = "rubber";
    E.SetMaterial(255, 65280, 16711680, 8421504, 30, 75);
    E.ElementPosition->ro1[1] = "1.5";
    E.ElementPosition->Axes[1] = 3;
    // A read record has its unused turns at "0".
    E.ElementPosition->Angles = {"30", "0", "0"};
    std::visit(
        [](auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, IEllRec>) {
            r.a = "2";
            r.fill = 0;
            r.n = 12;
            r.f2 = -1.25;
          } else if constexpr (std::is_same_v<R, IBarRec>) {
            r.box = {"1", "2", "3"};
            r.discret = 4;
          } else if constexpr (std::is_same_v<R, ISprRec>) {
            r.h = "3";
            r.np = 40;
          } else if constexpr (std::is_same_v<R, IEldRec>) {
            r.abc = {"1", "2", "3"};
            r.nl = 9;
          } else if constexpr (std::is_same_v<R, ICylRec>) {
            r.r2 = "0.7";
            r.f1 = 0.25;
            r.Closing = ccsSegment;
          } else if constexpr (std::is_same_v<R, IParRec>) {
            r.r = {"p1", "p2", "p1*p2"};
            r.p2max = 6.2832;
            r.triangl = 1;
            r.LidsAreP2const = r.ShowLid2 = true;
          } else if constexpr (std::is_same_v<R, IprfRec>) {
            r.ProfileType = ptParametric;
            r.AxisType = atCircle;
            r.ProfileScaleX = 2.5;
            r.Lids = false;
            r.ParamProfile = {"cos(p)", "sin(p)"};
            r.ParamAxis = {"0", "0", "p"};
            r.ParAxisPmax = 3;
            r.Reverse = true;
            r.DoNotRotateAboutTangent = true;
            r.Plot->ReadFromString("{ 0\t0\r\n1\t1.5\tedge\r\n2\t0\r\ncontinuum closed\r\n5\t5\r\n6\t5\r\n6\t6 }");
            r.AxisPlot->ReadFromString("0\t0\r\n0\t3");
          } else if constexpr (std::is_same_v<R, IZParRec>) {
            r.FunctionName = "terrain";
            r.np1 = 7;
          } else if constexpr (std::is_same_v<R, ISpr3DRec>) {
            r.d = "0.05";
            r.ncoil = 8;
            r.right = false;
          } else if constexpr (std::is_same_v<R, ILinkRec>) {
            r.Points = {"1", "2", "3", "4", "5", "6"};
            r.LocationPlane = 2;
          } else if constexpr (std::is_same_v<R, IPlateRec>) {
            r.Points = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
            r.Radius = "0.3";
          } else if constexpr (std::is_same_v<R, IGORec>) {
            r.Index = 4;
          } else if constexpr (std::is_same_v<R, IASCRec>) {
            r.Smoothing = 30;
            r.ComputeEdges = true;
          } else if constexpr (std::is_same_v<R, IPolyRec>) {
            r.PointList = {{{"0", "0", "0"}}, {{"1", "0", "0"}}, {{"0", "1", "0"}}, {{"0", "0", "1"}}};
            r.FaceList = {{1, {1, 2, 3}}, {0, {1, 2, 4}}};
          }
        },
        E.inpelem);
    TStringList lines;
    E.Save(lines);
    TGraphicElement Back;
    EXPECT_EQ(ReadRecord(Back, Join(lines)), 0);
    EXPECT_EQ(Back.GrElementType(), kind);
    TStringList again;
    Back.Save(again);
    EXPECT_EQ(Join(again), Join(lines));
    EXPECT_EQ(Back.fContactMaterial, "rubber");
    EXPECT_TRUE(Back.fUseContactMaterial);
    EXPECT_EQ(Back.Density, 2700.5);
    EXPECT_EQ(Back.Material, E.Material);
  }
}

// The profile and axis texts of a parametric profiled body are written in
// quotes when they hold ';' or '"' (either would cut the record), an inner
// '"' as '\'' (and a text with a '\'' is quoted, so that the next save writes
// the same bytes); they read back whole and write the same bytes. Older bare
// texts read as before.
TEST_F(GraphicElementRecord, ParametricTextsThatWouldCutTheRecord) {
  struct Case {
    std::string ProfX, AxisZ;
    std::string ProfLine, AxisLine;  // as written
    std::string ProfBack, AxisBack;  // as read back
  };
  const Case cases[] = {
      {"_r=2; _r*cos(p)", "p", "  ParProfX=\"_r=2; _r*cos(p)\";", "  ParAxisZ=p;", "_r=2; _r*cos(p)", "p"},
      {"cos(p)", "\"a\"", "  ParProfX=cos(p);", "  ParAxisZ=\"'a'\";", "cos(p)", "'a'"},
      {"if(p<1;\"x\";p)", "", "  ParProfX=\"if(p<1;'x';p)\";", "  ParAxisZ=;", "if(p<1;'x';p)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ProfX + " | " + c.AxisZ);
    TGraphicElement E;
    E.SetGrElementType(TGrElementKind::PROFILED);
    // A read record has its turns at "0".
    E.ElementPosition->Angles = {"0", "0", "0"};
    auto& r = std::get<IprfRec>(E.inpelem);
    r.ProfileType = ptParametric;
    r.ParamProfile = {c.ProfX, "sin(p)"};
    r.ParamAxis = {"0", "1", c.AxisZ};
    TStringList lines;
    E.Save(lines);
    const std::string text = Join(lines);
    EXPECT_NE(text.find(c.ProfLine + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(c.AxisLine + "\n"), std::string::npos) << text;
    TGraphicElement Back;
    ASSERT_EQ(ReadRecord(Back, text), 0);
    const auto& b = std::get<IprfRec>(Back.inpelem);
    EXPECT_EQ(b.ParamProfile[0], c.ProfBack);
    EXPECT_EQ(b.ParamProfile[1], "sin(p)");
    EXPECT_EQ(b.ParamAxis[1], "1");
    EXPECT_EQ(b.ParamAxis[2], c.AxisBack);
    EXPECT_EQ(b.ParAxisPmin, r.ParAxisPmin) << "the statements after the text are read";
    TStringList again;
    Back.Save(again);
    EXPECT_EQ(Join(again), text);
  }
  TGraphicElement Prime;
  ASSERT_EQ(ReadRecord(Prime, "type=profiled; proftype=ptParametric; parprofx=x'; parprofy=y;"), 0);
  EXPECT_EQ(std::get<IprfRec>(Prime.inpelem).ParamProfile[0], "x'");
  // Older bare texts, and a text with a quote of its own inside, read as
  // they stand.
  TGraphicElement Old;
  ASSERT_EQ(ReadRecord(Old, "type=profiled; proftype=ptParametric; parprofx=cos(p); parprofy=\"a\"+\"b\"; "
                            "paraxisz=\"z\";"),
            0);
  const auto& o = std::get<IprfRec>(Old.inpelem);
  EXPECT_EQ(o.ParamProfile[0], "cos(p)");
  EXPECT_EQ(o.ParamProfile[1], "\"a\"+\"b\"");
  EXPECT_EQ(o.ParamAxis[2], "z");
}

TEST_F(GraphicElementRecord, ReadingRules) {
  TGraphicElement E;
  // The name read before the type gives way to the kind's name; "True" is
  // no hiding value; caved and 1 are the same solid type.
  EXPECT_EQ(ReadRecord(E, "name=Mine; type=bar; hide=True; solidtype=1; rotz=30; rotx=90; roty=5; rotationz=1;"), 0);
  EXPECT_EQ(E.Name(), "Bar");
  EXPECT_FALSE(E.Hide);
  EXPECT_EQ(E.SolidType, stCaved);
  EXPECT_FALSE(E.NewPosType);
  EXPECT_EQ(E.ElementPosition->Axes[1], 3);
  EXPECT_EQ(E.ElementPosition->Axes[2], 1);
  EXPECT_EQ(E.ElementPosition->Axes[3], 2);
  EXPECT_EQ(E.ElementPosition->Angles[1], "30");
  EXPECT_EQ(E.ElementPosition->Angles[2], "90");
  EXPECT_EQ(E.ElementPosition->Angles[3], "5");  // the fourth turn is left out

  TGraphicElement N;
  EXPECT_EQ(ReadRecord(N, "type=ellipse; rotationy=45;"), 0);
  EXPECT_TRUE(N.NewPosType);
  EXPECT_EQ(N.ElementPosition->Axes[1], 2);

  TGraphicElement P;
  EXPECT_EQ(ReadRecord(P, "type=profiled; nptprof=1000; hide=true;"), 0);
  EXPECT_EQ(std::get<IprfRec>(P.inpelem).ProfileDiscret, 800);
  EXPECT_TRUE(P.Hide);

  TGraphicElement U;
  EXPECT_NE(ReadRecord(U, "type=wheel;"), 0);
  EXPECT_EQ(U.GrElementType(), -1);

  // A texture's file name keeps its case (file systems tell names apart by it).
  TGraphicElement T;
  EXPECT_EQ(ReadRecord(T, "type=bar; textured=true; texturefilename=/Data/Textures/Oak Board.BMP;"), 0);
  EXPECT_TRUE(T.fTextured);
  EXPECT_EQ(T.TextureFileName, "/Data/Textures/Oak Board.BMP");
}

TEST_F(GraphicElementRecord, OldRotationKeysAreTakenOnceOnly) {
  // The old keys turn in the reverse order: saved before any rebuild, the
  // element writes the turns in the order they act (x by 90, then z by 30),
  // and reading that text back changes nothing more.
  TGraphicElement E;
  ASSERT_EQ(ReadRecord(E, "type=bar; rotz=30; rotx=90;"), 0);
  TStringList first;
  E.Save(first);
  EXPECT_TRUE(E.NewPosType);
  TGraphicElement Again;
  ASSERT_EQ(ReadRecord(Again, Join(first)), 0);
  EXPECT_TRUE(Again.NewPosType);
  TStringList second;
  Again.Save(second);
  EXPECT_EQ(Join(second), Join(first));
  EXPECT_EQ(Again.ElementPosition->Axes[1], 0);
  EXPECT_EQ(Again.ElementPosition->Axes[2], 1);
  EXPECT_EQ(Again.ElementPosition->Axes[3], 3);
  EXPECT_EQ(Again.ElementPosition->Angles[2], "90");
  EXPECT_EQ(Again.ElementPosition->Angles[3], "30");
  // Rebuilding after the save turns nothing a second time.
  Again.GetDataGraphElem(true);
  EXPECT_EQ(Again.ElementPosition->Axes[3], 3);
}

TEST_F(GraphicElementRecord, BadValuesAreReportedAndKeepWhatWasThere) {
  struct Case {
    std::string Text;
    int Err;
  };
  const Case cases[] = {
      {"type=bar; width=4; width=wide;", 1},
      {"type=ellipse; width=4; fill=maybe;", 12},
      {"type=bar; width=4; density=heavy;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TGraphicElement E;
    EXPECT_EQ(ReadRecord(E, c.Text), c.Err);
    EXPECT_EQ(E.LineWidth, 4);
  }
  TGraphicElement G;
  ReadRecord(G, "type=polygon; xyzq=1,2,3;");
  EXPECT_TRUE(std::get<IPolyRec>(G.inpelem).PointList.empty());
  EXPECT_EQ(GEReadError.Code, 7);
  ReadRecord(G, "poly7=1,2,3;");
  EXPECT_TRUE(std::get<IPolyRec>(G.inpelem).FaceList.empty());
  EXPECT_EQ(GEReadError.Code, 11);
}

TEST_F(GraphicElementRecord, PolygonBlocksAndFaceChecks) {
  TGraphicElement E;
  const std::string text =
      "type=polygon;\n"
      "  Vertices = {\n  0, 0, 0;\n  1,0,0;\n  0,1,0;\n  };\n"
      "  Faces = {\n1,\t3,2,1;\n0,1,2,9;\n  };\n"
      "  width=2;\n";
  EXPECT_EQ(ReadRecord(E, text), 3);  // vertex 9 is not there
  const auto& r = std::get<IPolyRec>(E.inpelem);
  ASSERT_EQ(r.PointList.size(), 3u);
  EXPECT_EQ(r.PointList[1].X[0], "1");
  ASSERT_EQ(r.FaceList.size(), 2u);
  EXPECT_EQ(r.FaceList[0].Side, 1);
  EXPECT_EQ(r.FaceList[0].Indices, (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(E.LineWidth, 2);  // the statement after the blocks is read

  TGraphicElement P;
  EXPECT_EQ(ReadRecord(P, "type=polygon; xyz=0,0,0; xyz1=1,0,0; xyz2=0,1,0; poly1=1,2,3; poly=3,2,5;"), 3);
  const auto& q = std::get<IPolyRec>(P.inpelem);
  ASSERT_EQ(q.FaceList.size(), 2u);
  EXPECT_EQ(q.FaceList[0].Side, 1);
  EXPECT_EQ(q.FaceList[1].Indices, (std::vector<int32_t>{3, 2}));
}

TEST_F(GraphicElementRecord, PartNameWithQuoteStaysOneStatement) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::BAR);
  E.PartName = "bolt \"M8\"; long";
  TStringList lines;
  E.Save(lines);
  EXPECT_EQ(lines[1], "  part=\"bolt 'M8'; long\";");
  TGraphicElement Back;
  EXPECT_EQ(ReadRecord(Back, Join(lines)), 0);
  EXPECT_EQ(Back.PartName, "bolt 'M8'; long");
}

// Settings that the record used to lose on a save and read: each one, set
// on an element whose other keys are away from their defaults too, reads
// back, and the element read writes the same text again (every other key
// intact).
TEST_F(GraphicElementRecord, SettingsAwayFromTheirDefaultsSurviveASaveAndRead) {
  struct Case {
    const char* Name;
    int Kind;
    void (*Change)(TGraphicElement&);
    const char* Line;  // a line the record holds
    void (*Check)(const TGraphicElement&);
  };
  const Case cases[] = {
      {"surface width 0", TGrElementKind::BAR, [](TGraphicElement& E) { E.SurfaceWidth = 0; },
       "  SolidType=Caved; Density=2700.5; SurfaceWidth=0; WireSection=3;",
       [](const TGraphicElement& B) {
         EXPECT_EQ(B.SurfaceWidth, 0);
         EXPECT_EQ(B.WireSection, 3);
       }},
      {"wire section 0", TGrElementKind::BAR, [](TGraphicElement& E) { E.WireSection = 0; },
       "  SolidType=Caved; Density=2700.5; SurfaceWidth=2; WireSection=0;",
       [](const TGraphicElement& B) {
         EXPECT_EQ(B.SurfaceWidth, 2);
         EXPECT_EQ(B.WireSection, 0);
       }},
      {"edges not to be computed", TGrElementKind::ASC,
       [](TGraphicElement& E) { std::get<IASCRec>(E.inpelem).CanComputeEdges = false; }, "  cancomputeedges=false;",
       [](const TGraphicElement& B) {
         EXPECT_FALSE(std::get<IASCRec>(B.inpelem).CanComputeEdges);
         EXPECT_FALSE(std::get<IASCRec>(B.inpelem).ComputeEdges);
         EXPECT_EQ(std::get<IASCRec>(B.inpelem).Smoothing, 30);
       }},
      {"edges asked for but not to be computed", TGrElementKind::ASC,
       [](TGraphicElement& E) {
         std::get<IASCRec>(E.inpelem).CanComputeEdges = false;
         std::get<IASCRec>(E.inpelem).ComputeEdges = true;
       },
       "  computeedges=true;",
       [](const TGraphicElement& B) {
         EXPECT_FALSE(std::get<IASCRec>(B.inpelem).CanComputeEdges);
         EXPECT_TRUE(std::get<IASCRec>(B.inpelem).ComputeEdges);
       }},
      // A mesh written with its front side only reads back so (without the
      // key a mesh shows both sides).
      {"mesh shown from the front only", TGrElementKind::ASC, [](TGraphicElement& E) { E.fGLVisibleSide = vsFront; },
       "  smoothing = 30;", [](const TGraphicElement& B) { EXPECT_EQ(B.fGLVisibleSide, vsFront); }},
      {"on top without stretch lock", TGrElementKind::BAR, [](TGraphicElement& E) { E.CannotStretch = false; },
       "  ontop = true;",
       [](const TGraphicElement& B) {
         EXPECT_TRUE(B.OnTop);
         EXPECT_FALSE(B.CannotStretch);
       }},
      {"hidden", TGrElementKind::ELLIPSE, [](TGraphicElement& E) { E.Hide = true; }, "  hide=true;",
       [](const TGraphicElement& B) {
         EXPECT_TRUE(B.Hide);
         EXPECT_EQ(std::get<IEllRec>(B.inpelem).n, 12);
       }},
      {"formula with a quote before a semicolon", TGrElementKind::PARAMETRICAL,
       [](TGraphicElement& E) { std::get<IParRec>(E.inpelem).r = {"p1\";2", "p2", "p1*p2"}; }, "  x=\"p1';2\";",
       [](const TGraphicElement& B) {
         const auto& r = std::get<IParRec>(B.inpelem);
         EXPECT_EQ(r.r[0], "p1';2");
         EXPECT_EQ(r.r[1], "p2");
         EXPECT_EQ(r.r[2], "p1*p2");
         EXPECT_EQ(r.p2max, 6.2832);
         EXPECT_EQ(r.np1, 7);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGraphicElement E;
    E.SetGrElementType(c.Kind);
    E.PartName = "base plate";
    E.CannotStretch = E.OnTop = true;
    E.LineWidth = 3;
    E.SolidType = stCaved;
    E.Density = 2700.5;
    E.SurfaceWidth = 2;
    E.WireSection = 3;
    E.SetMaterial(255, 65280, 16711680, 8421504, 30, 75);
    // A read record has its unused turns at "0".
    E.ElementPosition->Angles = {"0", "0", "0"};
    if (auto* r = std::get_if<IEllRec>(&E.inpelem)) r->n = 12;
    if (auto* r = std::get_if<IASCRec>(&E.inpelem)) r->Smoothing = 30;
    if (auto* r = std::get_if<IParRec>(&E.inpelem)) {
      r->p2max = 6.2832;
      r->np1 = 7;
    }
    c.Change(E);
    TStringList lines;
    E.Save(lines);
    const std::string text = Join(lines);
    EXPECT_NE(text.find(std::string(c.Line) + "\n"), std::string::npos) << text;
    TGraphicElement Back;
    EXPECT_EQ(ReadRecord(Back, text), 0);
    EXPECT_EQ(GEReadError.Code, 0);
    c.Check(Back);
    EXPECT_EQ(Back.PartName, "base plate");
    EXPECT_EQ(Back.LineWidth, 3);
    EXPECT_EQ(Back.SolidType, stCaved);
    EXPECT_EQ(Back.Density, 2700.5);
    EXPECT_EQ(Back.Material, E.Material);
    TStringList again;
    Back.Save(again);
    EXPECT_EQ(Join(again), text);
  }
  TGraphicElement Prime;
  ASSERT_EQ(ReadRecord(Prime, "type=profiled; proftype=ptParametric; parprofx=x'; parprofy=y;"), 0);
  EXPECT_EQ(std::get<IprfRec>(Prime.inpelem).ParamProfile[0], "x'");
}

}  // namespace
}  // namespace zq::graphics

namespace zq::graphics {
namespace {

// The edge and face records of an imported mesh, laid out line by line as
// the edges and faces write them.
const std::vector<std::string> kEdgeAndFaceLines = {
    "  with edge; type=pointset; tmin=0; tmax=1.5;",
    "  param=0,0,0,1,0.5,0,;",
    "  with edge; type=straight; tmin=0; tmax=2.5;",
    "    visible=false;",
    "  param=0,0,0,0,1.5,0,;",
    "  mirror=2;",
    "  with edge; type=nurbs; tmin=0; tmax=1;",
    "  param=0,0,0,1,1,0,0,1,;",
    "   sldworkstype=true;degree=2; ",
    "  knots=0,0,1,1,;",
    "with face; type=plane;",
    "  param=0,0,0,1,0,0,0,1,0,0,0,1,;",
    "  startindex=0;",
    "  endindex=1;",
    "  material=255,0,0,0,128;",
    "  edges=0,1,;",
    "with face; type=;",
};

TEST_F(GraphicElementRecord, EdgeAndFaceRecordsOfAnImportedMesh) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::ASC);
  TStringList lines;
  E.SaveEx(lines, true);
  std::string text = Join(lines);
  for (const std::string& l : kEdgeAndFaceLines) text += l + "\n";
  TGraphicElement Back;
  ASSERT_EQ(ReadRecord(Back, text), 0);
  // Edges that come with the record are not computed again.
  EXPECT_FALSE(std::get<IASCRec>(Back.inpelem).CanComputeEdges);
  ASSERT_NE(Back.gEdges, nullptr);
  ASSERT_EQ(Back.gEdges->size(), 3u);
  const TEdgeCurve& set = (*Back.gEdges)[0];
  EXPECT_EQ(set.CurveType, 6);
  EXPECT_EQ(set.Points, (std::vector<numerics::TVector3>{numerics::TVector3(0, 0, 0), numerics::TVector3(1, 0.5, 0)}));
  EXPECT_FALSE((*Back.gEdges)[1].Visible);
  EXPECT_EQ((*Back.gEdges)[1].Mirror, 2);
  EXPECT_EQ((*Back.gEdges)[2].Knots, (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ((*Back.gEdges)[2].Order, 2);
  ASSERT_NE(Back.gFaces, nullptr);
  ASSERT_EQ(Back.gFaces->Count(), 2);
  const TFace& f = *(*Back.gFaces)[0];
  EXPECT_EQ(f.fSurfaceType, 0);
  EXPECT_EQ(f.TriEndIndex, 1);
  EXPECT_TRUE(f.LocalColor);
  EXPECT_DOUBLE_EQ(f.fShininess, 0.5);
  EXPECT_EQ(f.Edges, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ((*Back.gFaces)[1]->fSurfaceType, -1);

  // Written back with the mesh text: the same lines after the mesh.
  TStringList again;
  Back.SaveEx(again, true);
  const int n = again.Count(), k = int(kEdgeAndFaceLines.size());
  ASSERT_GE(n, k);
  for (int i = 0; i < k; ++i) EXPECT_EQ(again[n - k + i], kEdgeAndFaceLines[size_t(i)]) << i;
  // Without the mesh text only the faces are written.
  TStringList plain;
  Back.Save(plain);
  EXPECT_EQ(Join(plain).find("with edge"), std::string::npos);
  EXPECT_NE(Join(plain).find("with face; type=plane;"), std::string::npos);
  // The mesh built again (its automatic edges off): the edges that came
  // with the record stay.
  auto& asc = std::get<IASCRec>(Back.inpelem);
  asc.VertexArray = {numerics::TVector3(0, 0, 0), numerics::TVector3(1, 0, 0), numerics::TVector3(0, 1, 0)};
  asc.AscVertexCount = 3;
  asc.TriangleArray = {{1, 2, 3}};
  asc.AscFaceCount = 1;
  EXPECT_FALSE(asc.ComputeEdges);
  Back.SetModified(true);
  Back.GetDataGraphElem(true);
  ASSERT_NE(Back.datelem, nullptr);
  EXPECT_EQ(Back.datelem->npoly, 1);
  ASSERT_NE(Back.gEdges, nullptr);
  EXPECT_EQ(Back.gEdges->size(), 3u);
  // A new kind drops the faces and edges.
  Back.SetGrElementType(TGrElementKind::BAR);
  EXPECT_EQ(Back.gFaces->Count(), 0);
  EXPECT_TRUE(Back.gEdges->empty());
}

TEST_F(GraphicElementRecord, EdgeRecordsWithoutGeometry) {
  // A colour that the element shows anyway is not the face's own; a NURBS
  // edge without knots keeps no geometry and is written nowhere; a curve
  // word nobody knows refuses the edge's next statement.
  TGraphicElement E;
  ASSERT_EQ(ReadRecord(E, "type=asc;\n  with edge; type=nurbs; tmin=0; tmax=1;\n  param=0,0,0,1,;\n"
                          "with face; type=sphere;\n  material=6520998,0,0,0,10;\n"),
            0);
  ASSERT_EQ(E.gEdges->size(), 1u);
  EXPECT_FALSE((*E.gEdges)[0].HasParameters());
  EXPECT_FALSE((*E.gFaces)[0]->LocalColor);
  TStringList lines;
  E.SaveEx(lines, true);
  EXPECT_EQ(Join(lines).find("with edge"), std::string::npos);
  TStringStream bin;
  E.SaveGEofASCTypeToBinaryFile(bin);
  // No vertices and no edges: L = 17, version, N = 0, E = 0.
  EXPECT_EQ(bin.Size(), 13);
  EXPECT_EQ(bin.DataString().substr(0, 5), std::string("\x11\0\0\0\x01", 5));

  TGraphicElement U;
  EXPECT_EQ(ReadRecord(U, "type=asc;\n  with edge; type=helix; tmin=0;\n"), 3);
}

}  // namespace
}  // namespace zq::graphics

namespace zq::graphics {
namespace {

TEST_F(GraphicElementRecord, ProfileContoursAreOneEntryEachAndStayTheElementsOwn) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::PROFILED);
  auto& r = std::get<IprfRec>(E.inpelem);
  ASSERT_TRUE(r.Plot->ReadFromString("0\t0\r\n1\t2"));
  TStringList lines;
  E.Save(lines);
  // The entry after the two type lines: "  profplot={", a line break, the
  // contours' text indented by 4 and "  };".
  int at = -1;
  for (int i = 0; i < lines.Count(); ++i)
    if (lines[i].rfind("  profplot={", 0) == 0) at = i;
  ASSERT_GE(at, 2);
  EXPECT_EQ(lines[at - 1].rfind("  axistype=", 0), 0u);
  EXPECT_EQ(lines[at].substr(0, 14), "  profplot={\r\n");
  EXPECT_EQ(lines[at].substr(lines[at].size() - 4), "  };");
  EXPECT_NE(lines[at].find("\r\n    1\t2"), std::string::npos);
  EXPECT_EQ(Join(lines).find("axisplot"), std::string::npos);  // no axis contour

  // A copy has contours of its own with the same nodes.
  TGraphicElement C;
  C.ElAssign(&E, false);
  const auto& c = std::get<IprfRec>(C.inpelem);
  ASSERT_NE(c.Plot, r.Plot);
  ASSERT_EQ(c.Plot->Count(), 1);
  EXPECT_EQ(c.Plot->WriteToString(4), r.Plot->WriteToString(4));
  r.Plot->Clear();
  EXPECT_EQ(c.Plot->Count(), 1);

  // An axis curve that the model does not hold is taken as none.
  TGraphicElement K;
  EXPECT_EQ(ReadRecord(K, "type=profiled; axistype=atCurve3D; curve=\"track.left\"; reverse=yes;"), 0);
  EXPECT_EQ(std::get<IprfRec>(K.inpelem).Curve, nullptr);
  EXPECT_TRUE(std::get<IprfRec>(K.inpelem).Reverse);
  TStringList k;
  K.Save(k);
  EXPECT_EQ(Join(k).find("curve="), std::string::npos);
}

}  // namespace
}  // namespace zq::graphics
