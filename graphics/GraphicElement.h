#pragma once
// The graphic element: one drawable primitive of a graphic object (bar,
// ellipsoid, cylinder, polygon set, imported mesh ...) with its built mesh.
//
// The mesh (DsplRec) holds the placed vertices and the faces; faces refer to
// vertices by 1-based index, and faces themselves are numbered from 1 in every
// operation. An element also carries a regular grid of surface heights
// (TContRegularZSurfaceData) through which it serves as a Z-surface of
// contacts.
//
// This holds the element's kind, its mesh and its height grid, the face
// normal and the point-in-face test that the grid builder needs.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "curves/Continuum.h"
#include "curves/CurveParams.h"
#include "curves/Surfaces.h"
#include "curves/ContinuumList.h"
#include "expr/Parser.h"
#include "graphics/FaceEntries.h"
#include "model/elements/BasicElement.h"
#include "model/elements/SymbolicPosition.h"

#include "numerics/DyxOArr.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Stream.h"

namespace zq::graphics {

// The kinds of graphic element (GrElementType), named by their record words.
struct TGrElementKind {
  enum : int {
    POLYGON = 0,
    ELLIPSE = 1,
    BAR = 2,
    SPRING = 3,
    ELLIPSOID = 4,
    CYLINDER = 5,
    PARAMETRICAL = 6,
    PROFILED = 7,
    ZPARAMETRICAL = 8,
    SPRING3D = 9,
    LINK = 10,
    PLATE = 11,
    GO = 12,
    ASC = 13
  };
};

enum TGLVisibleSide : int { vsBoth = 0, vsFront = 1, vsBack = 2 };
enum TSolidType : int { stSolid = 0, stCaved = 1, stWired = 2 };
enum TCylinderClosingStyle : int { ccsNone = 0, ccsSector = 1, ccsSegment = 2 };
enum TProfileType : int { ptTube = 0, ptUser2D = 1, ptUser3D = 2, ptParametric = 3 };
enum TAxisType : int { atLine = 0, atCircle = 1, atUser = 2, atParametric = 3, atCurve3D = 4, at3DPoints = 5 };

// A colour of the graphics library: red, green, blue, alpha in 0..1.
using TGLColor = std::array<float, 4>;

// The surface material of an element.
struct TMaterial {
  std::string Name = "DefMaterial";
  TGLColor Ambient{0, 0, 0, 1};
  TGLColor Diffuse{166 / 255.0f, 128 / 255.0f, 99 / 255.0f, 1};
  TGLColor Specular{166 / 255.0f, 128 / 255.0f, 99 / 255.0f, 1};
  TGLColor Emission{0, 0, 0, 1};
  int32_t Shininess = 10;
  double Transparency = 1;  // 1 = opaque
  bool Texture = false;
  bool operator==(const TMaterial&) const = default;
};

// A colour as 0x00BBGGRR and back.
TGLColor ColorToGLColor(uint32_t Color);
uint32_t GLColorToColor(const TGLColor& Color);

// The overall size factors of an element along one axis.
struct TGabarites {
  double Factor = 1;
  int32_t Axis = 1;
  numerics::TVector3 e{};
};

// ---- input records of the kinds (texts are expressions)
struct IBarRec {
  std::array<std::string, 3> box{"0.5", "0.5", "0.5"};
  uint8_t discret = 0;
};
struct IEllRec {
  std::string a = "0.5", b = "0.5";
  double f1 = 0, f2 = 0;
  int32_t fill = 1;
  int32_t n = 40;
};
struct IEldRec {
  std::array<std::string, 3> abc{"0.5", "0.5", "0.5"};
  int32_t nm = 40, nl = 25;
};
struct ISprRec {
  std::string h, r = "0.15";
  int32_t n = 5, np = 25;
};
struct ISpr3DRec {
  std::string h = "1", r = "0.15", d = "0.04";
  int32_t ncoil = 5, n1 = 20, n2 = 10;
  bool right = true;
};
struct ICylRec {
  std::string h, r1, r2;
  double f1 = 0, f2 = 0;
  int32_t npc = 20, npl = 2;
  TCylinderClosingStyle Closing = ccsNone;
};
struct IParRec {
  std::array<std::string, 3> r;
  double p1min = 0, p1max = 1;
  int32_t np1 = 25;
  double p2min = 0, p2max = 1;
  int32_t np2 = 25;
  int32_t triangl = 0;
  bool LidsAreP2const = false, ShowLid1 = false, ShowLid2 = false, ShowBottom = false;
};
// The height function of a Z-parametric surface, bound from its name.
using TZFunctionCalc = double (*)(int32_t Index, int32_t ISubs, double p1, double p2);
struct IZParRec {
  int32_t fIndex = 0, fSubs = 0;
  std::string FunctionName;
  TZFunctionCalc FunctionCalc = nullptr;
  double p1min = 0, p1max = 1;
  int32_t np1 = 25;
  double p2min = 0, p2max = 1;
  int32_t np2 = 25;
};
struct IprfRec {
  TProfileType ProfileType = ptTube;
  TAxisType AxisType = atLine;
  double ProfileScaleX = 1, ProfileScaleY = 1, AxisScaleX = 1, AxisScaleY = 1;
  int32_t ProfileDiscret = 40, AxisDiscret = 10;
  bool Lids = true;
  double ParProfPmin = 0, ParProfPmax = 1;
  std::array<std::string, 2> ParamProfile;
  std::array<std::string, 3> ParamAxis;
  double ParAxisPmin = 0, ParAxisPmax = 1;
  std::vector<numerics::TVector3> Points;
  std::vector<double> Rotation;
  bool Reverse = false, IgnoreVz = false, DoNotRotateAboutTangent = false;
  // The profile contours and the axis contour. Each element keeps its own:
  // copying an element copies their contents (InpElemAssign).
  std::shared_ptr<curves::TContinuumList> Plot = std::make_shared<curves::TContinuumList>();
  std::shared_ptr<curves::TCustomContinuum> AxisPlot = std::make_shared<curves::TCustomContinuum>();
  // The model curve the axis follows (atCurve3D); not owned, null for none.
  model::TBasicElement* Curve = nullptr;
};
struct ILinkRec {
  std::array<std::string, 6> Points;  // x1, y1, z1, x2, y2, z2
  std::string Radius, GeWidth;
  int32_t LocationPlane = 1;
};
struct IPlateRec {
  std::array<std::string, 9> Points;
  std::string Radius, GeWidth;
};
// A polygon point: three coordinate expressions.
struct TPolyPoint {
  std::array<std::string, 3> X;
};
struct TPolyFace {
  uint8_t Side = 0;
  std::vector<int32_t> Indices;  // 1-based point numbers
};
struct IPolyRec {
  std::vector<TPolyPoint> PointList;
  std::vector<TPolyFace> FaceList;
};
// The imported triangle mesh.
struct TIndexTriple {
  int32_t i1 = 0, i2 = 0, i3 = 0;
  bool operator==(const TIndexTriple&) const = default;
};
struct IASCRec {
  int32_t AscVertexCount = 0;
  std::vector<numerics::TVector3> VertexArray;
  int32_t AscFaceCount = 0;
  std::vector<TIndexTriple> TriangleArray;  // 1-based vertex numbers
  double Smoothing = 45;
  bool CanComputeEdges = true;
  bool ComputeEdges = false;
  uint32_t ListID = 0;
  double PresetRadi = 0;
  double PresetZLength = 0;
};

// The referenced graphic object of kind GO: its index, -1 for none.
struct IGORec {
  int32_t Index = -1;
};

// The error code of the reader of graphic elements: block and polygon keys
// that count as read but were wrong leave their code here.
struct TGEReadError {
  int32_t Code = 0;
};
extern TGEReadError GEReadError;

// Makes every ASC element write its mesh into the model text as well (off
// at start-up; nothing in the program turns it on).
extern bool SaveASCAsText;
// Held on by the graphic-element editor while its external-normal page is
// shown: the views then draw the degenerate faces of Z-surface pictures.
extern bool ExternalNormalDisplay;

// The record words of the kinds, upper case, by kind.
extern const char* const GrElementWords[14];

// The input record of an element; monostate while there is none.
using TGrInput = std::variant<std::monostate, IPolyRec, IEllRec, IBarRec, ISprRec, IEldRec, ICylRec, IParRec,
                              IprfRec, IZParRec, ISpr3DRec, ILinkRec, IPlateRec, IGORec, IASCRec>;

enum TPolyOption : int { poTesselator = 0, poNonConvex = 1 };
using TPolyOptions = TSet<TPolyOption, poNonConvex>;

// One face of a mesh. The record fills four 64-byte lines and starts on
// one: the first holds the face's geometry (normal, centre), the second what
// a walk over a mesh's connectivity reads (options, entries), so that such a
// walk over a large mesh reads one line of each face instead of all four.
struct alignas(64) DpolyRec {
  // 0: an outline drawn as an open polyline; otherwise a filled face.
  int32_t seite = 0;
  // Unit face normal; zero when the face has no non-degenerate corner.
  numerics::TVector3 normvect{};
  bool neg_norm = false;
  bool cntrclockwise = false;
  bool degenerate = false;
  int32_t tag = 0;
  numerics::TVector3 geocentr{};
  TPolyOptions PolyOptions;
  // d_apntp holds d_npntp 1-based vertex indices in drawing order; an entry
  // 0 is skipped. A face's first few entries lie in the record itself, so
  // that the faces of a mesh lie with their entries in one block.
  int32_t d_npntp = 0;
  uint32_t EdgeCallList = 0;
  TFaceEntries d_apntp;
  TFaceEntries NormIndxs;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  numerics::TIntArray CondensedNormIndxs;
  double TexCoordX1 = 0, TexCoordY1 = 0, TexCoordX2 = 0, TexCoordY2 = 0;
  double TexCoordX3 = 0, TexCoordY3 = 0, TexCoordX4 = 0, TexCoordY4 = 0;
};

// The mesh of an element.
struct DsplRec {
  int32_t npnt = 0;
  std::vector<numerics::TVector3> apnt;  // vertex i (1-based) is apnt[i - 1]
  int32_t npoly = 0;
  std::vector<DpolyRec> apoly;  // face i (1-based) is apoly[i - 1]
  int32_t cNormals = 0;
  std::vector<numerics::TVector3> Normals;
  numerics::TVector3 GabCenter{};
  numerics::TVector3 Gabarites{};
  numerics::TVector3 GEcenter{};
  numerics::TMatrix3 GEorient{};

  // The number of faces and vertices that are really there.
  int FaceCount() const;
  int VertexCount() const;
  // Face Index (1-based); null outside 1..FaceCount.
  const DpolyRec* Face(int Index) const;
  // The vertex of a face entry (its absolute value); null for an entry 0 or
  // one beyond the vertices.
  const numerics::TVector3* EntryVertex(int32_t Entry) const;
};

// The regular grid of surface heights of an element: fRegularZ[i][j] is the
// height at (fXMin + i*fXStep, fYMin + j*fYStep); -1e10 where no face lies.
class TContRegularZSurfaceData {
 public:
  // The grid holds valid data.
  bool Calculated() const { return fCalculated; }
  // The number of rows (along x), and the length of the first row (-1 when
  // there are no rows).
  int RowCount() const { return int(fRegularZ.size()); }
  int ColCount() const { return RowCount() <= 0 ? -1 : int(fRegularZ[0].size()); }

  bool fCalculated = false;
  int32_t fRowCount = -1;
  int32_t fColCount = -1;
  double fXStep = 0;
  double fYStep = 0;
  double fXMin = 0;
  double fXMax = 0;
  double fYMin = 0;
  double fYMax = 0;
  double fDeltaX = 0;
  double fDeltaY = 0;
  numerics::TArrayOfSingleArray fRegularZ;

  // Copies the steps, extents and the calculated flag; the grid only when
  // Source has rows (a source without rows leaves this grid as it is).
  void Assign(const TContRegularZSurfaceData& Source);
  // The binary form, little-endian: 8 doubles (steps, extents, deltas),
  // the int32 row count R and, when R > 0, the int32 column count C and R
  // rows of C floats.
  void SaveRegularZToFile(TStream& Stream) const;
  // Reads the binary form and marks the grid calculated. A truncated or
  // impossible record raises EReadError and leaves the grid as it was.
  void LoadRegularZFromFile(TStream& Stream);
};

// One bounding sphere of a cell of a parametric surface's grid.
struct TPSphere {
  numerics::TVector3 Center{};
  double Radius = 0;
  numerics::TVector3 Normal{};
  double p1 = 0, p2 = 0;
};

// A feature edge of an imported mesh drawn as a line: a chain of points in
// element axes and model units, and the same points in mesh units once
// ComputePoints has run.
//
// An edge read from the side file keeps its curve kind (0 straight, 1 arc,
// 2 circle, 3 ellipse, 4 nurbs, 5 cspline, 6 pointset, 7 proespline), its
// parameter range, visibility and parameter list, so that it is written back
// as it came. Its drawing points come from the curve-parameter object of its
// kind (curves/CurveParams.h), built from these fields by Parameters.
struct TEdgeCurve {
  std::vector<numerics::TVector3> Points;
  std::vector<numerics::TVector3> MeshPoints;
  bool VerticesOnly = true;
  int32_t CurveType = 6;
  double TMin = 0, TMax = 0;
  bool Visible = true;
  int32_t Mirror = -1;
  // The parameter list of the kinds other than point sets and cubic
  // splines (whose list is Points, x, y, z a point).
  std::vector<double> Data;
  // A NURBS curve's closed, periodic and whole-range flags, order and knots.
  bool Closed = false, Periodic = false, SldWorksType = false;
  int32_t Order = 0;
  std::vector<double> Knots;
  // The tangents of a spline through tangents (its Points are the points
  // it passes, its Data their parameter values).
  std::vector<numerics::TVector3> Tangents;
  // An edge of kind -1 has no parameters: it is neither drawn nor written.
  bool HasParameters() const { return CurveType >= 0 && CurveType <= 7; }

  // MeshPoints := the drawing points of the curve divided by ObjectSize (a
  // point set of vertices only: its points; a kind without points: none).
  void ComputePoints(double ObjectSize);
  // The curve-parameter object of the kind, filled from the fields and
  // initialised; none for an edge without parameters.
  std::unique_ptr<curves::T3DCurveParam> Parameters() const;
  // The parameter list as the curve-parameter object holds it.
  std::vector<double> DataList() const;
  // Same kind, both with parameters, lists of one length whose values differ
  // by at most 1e-8.
  bool EqualTo(const TEdgeCurve& Other) const;
  // The binary form: int32 kind, double TMin, double TMax, byte Visible,
  // then the parameters: int32 count, the doubles, int32 mirror axis, and
  // for a NURBS curve three flag bytes, int32 order, int32 knot count and
  // the knots (little-endian).
  int32_t GetSizeOfBinaryData() const;
  void SaveToBinaryFile(TStream& Stream) const;
  // Reads the binary form; a kind without parameters, a negative or
  // impossible count or a cut stream raises EReadError and leaves the edge
  // as it was.
  void LoadFromBinaryFile(TStream& Stream);
  bool operator==(const TEdgeCurve&) const = default;
};

// The "with edge" record of an edge: its curve word, parameter range,
// visibility and parameter lines, read into and written from Curve. An edge
// of no known kind takes no statements and writes nothing.
class T3DCurve : public base::TReadWriteElement {
  ZQ_RW_CLASS(T3DCurve, base::TReadWriteElement)
 public:
  explicit T3DCurve(TObject* Owner);
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // The curve word of a kind ("unknown" for a kind without one), and the
  // kind of a word (-1 for any other word).
  static std::string TypeName(int32_t Kind);
  static int32_t TypeByName(const std::string& Word);
  // A new, empty curve of the kind (range and visibility kept); a kind
  // without a parameter class leaves the edge without parameters.
  void SetCurveType(int32_t Kind);
  bool EqualTo(const T3DCurve& Other) const { return Curve.EqualTo(Other.Curve); }
  TEdgeCurve Curve;
};

// The "with face" record of a face of an imported mesh: its surface kind
// and parameter list, the triangles and edges it covers and its own colour.
// A face takes every statement; those it does not know are passed over.
class TFace : public base::TReadWriteElement {
  ZQ_RW_CLASS(TFace, base::TReadWriteElement)
 public:
  explicit TFace(TObject* Owner);
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // The surface word of a kind (empty for other kinds) and the kind of a
  // word (-1 for any other word).
  static std::string TypeName(int32_t Kind);
  static int32_t TypeByName(const std::string& Word);

  // Reads the record, then initialises the surface.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  // A new surface of the kind (curves/Surfaces.h) with the face as parent;
  // any other kind leaves none.
  void SetSurfaceType(int32_t Kind);

  // 0 plane, 1 sphere, 2 cone, 3 cylinder, 4 torus, 5 nurbssurface, -1 none.
  int32_t fSurfaceType = -1;
  // The surface, owned.
  std::unique_ptr<curves::TCustomSurface> Surface;
  // The parameter list of a surface placed by a frame (kinds 0 to 4) as
  // read; it sets the surface's list when it holds as many values.
  std::vector<double> SurfaceParams;
  // 0-based indices of the face's edges in the element's edge list.
  std::vector<int32_t> Edges;
  int32_t TriStartIndex = -1, TriEndIndex = -1;
  bool LocalColor = false;
  double fDiffuse = 0, fAmbient = 0, fSpecular = 0, fEmissive = 0;
  double fShininess = 0;  // 0..1; the text holds 256 times it
  double fTransparency = 0;
  bool Visible = false;
};

class TGraphicObject;

// What a change of identifiers touches of a graphic element: its position
// (gomGEPosition) or its kind's expressions (gomGE).
enum TGOModification : int { gomGOPosition = 0, gomGEPosition = 1, gomGE = 2 };
using TGOModificationSet = TSet<TGOModification>;

class TGraphicElement : public model::TBasicElement {
  ZQ_RW_CLASS(TGraphicElement, model::TBasicElement)
 public:
  explicit TGraphicElement(TObject* Owner = nullptr);
  ~TGraphicElement() override;

  int GrElementType() const { return fGrElementType; }
  // Changes the kind: a new kind drops the input record and the mesh and
  // makes the kind's default record; the element always takes the kind's
  // default name.
  void SetGrElementType(int Value);
  // The kind's default input record and display settings.
  void InitInpGrElement_();
  void FreeGrInpElem();
  void FreeGrDataElem();
  void Clear();
  void ElAssign(model::TBasicElement* Source, bool KeepHandle) override;
  void InpElemAssign(const TGrInput& Source);
  void SetElOwner(model::TZQCustomObject* Value) override;

  // ---- the "with ge;" record
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  void Save(TStringList& Lines) override;
  // Save; TextASC writes an ASC mesh as text.
  void SaveEx(TStringList& Lines, bool TextASC);

  // The keys of the element's kind and of its ASC mesh.
  bool ReadKindParameter(const std::string& Key, const std::string& RawValue, const std::string& Value,
                         int32_t& Err);
  bool ReadASCParameter(const std::string& Key, const std::string& RawValue, const std::string& Value, int32_t& Err);
  // Reads the polygon's point or face lines from the reader's text.
  void ReadPolygonBlock(IPolyRec& Rec, bool Faces, int32_t& Err);
  void SaveKindLines(TStringList& Lines, bool TextASC);
  void SaveASCLines(TStringList& Lines, bool TextASC);

  // ---- the ASC side file
  // Appends the binary record of an ASC element; other kinds write nothing.
  void SaveGEofASCTypeToBinaryFile(TStream& Stream);
  // Reads one binary record of an ASC element; other kinds read nothing.
  // 0 when it was read; else a read error code, and the element keeps its
  // mesh data. A damaged record whose length is sound is passed over whole.
  int LoadGEofASCTypeFromBinaryFile(TStream& Stream);
  // Merges vertices closer than 1e-6 (ASC only); true when some went.
  bool ASCRemoveEqualPoints();
  // The built mesh (any kind) as the vertex and face blocks of a polygon
  // record; nothing without a mesh.
  void SaveGOVertex(TStringList& Lines) const;
  // Copies the mesh data of another ASC element.
  void AssignDataBeyondTextFile(const TGraphicElement& Source);

  // ---- the mesh
  // Rebuilds the mesh when the element is modified (Refresh true; false
  // does nothing) and places it in the graphic object's axes.
  void GetDataGraphElem(bool Refresh);
  // A position read with the old turn keys ("rotx" ...) turns in the reverse
  // order: its first and third turns change places, once, and the position
  // counts as new from then on. The rebuild and the save both do it first,
  // so a save never writes the old order under the new keys.
  void TakeOldTurnOrder();
  // Places Local (the builder's vertices, element axes, model units) into
  // the mesh: vertices, normals, bounds and face normals; Local then holds
  // the placed vertices in model units.
  void PlaceMesh(std::vector<numerics::TVector3>& Local);
  void InitXYMinMax();
  void InitDegenerateFaces();

  // ---- identifiers
  // Renames the identifier OldName in the kind's expression texts (whole
  // names, any case); the number of replacements. OldName = NewName only
  // counts.
  int32_t ReplaceGEIdentifier(const std::string& OldName, const std::string& NewName);
  // The position's renames and the kind's.
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  // The default element name of a kind; empty outside 0..13.
  static std::string DefaultKindName(int Kind);

  bool CanDrag() const { return !FixedPosition; }
  // An element knows no animation window of its own.
  void* AnimationWindow() const { return nullptr; }
  bool IsParameric() const { return fGrElementType == TGrElementKind::PARAMETRICAL; }
  bool Textured() const { return fTextured; }
  bool Wired() const { return hWired; }
  void SetWired(bool Value) { hWired = Value; }
  void SetGWired(bool Value) { fWired = Value; }
  // An ASC mesh stays until its data or position changes; every other kind
  // is rebuilt each time.
  bool Modified() const;
  void SetModified(bool Value) { fModified = Value; }
  numerics::TVector3 Position() const;
  numerics::TMatrix3 Orientation() const;
  // position + orientation * Point.
  numerics::TVector3 FromGEToGo(const numerics::TVector3& Point) const;
  // Writes Value as the texts of the position's first shift (three
  // significant digits), empties the second shift and refreshes.
  void SetPosition(const numerics::TVector3& Value);
  void SetMaterial(uint32_t Diffuse, uint32_t Specular, uint32_t Emissive, uint32_t Ambient, int32_t Shininess,
                   int32_t Transparency);
  uint32_t GetDiffuseColor() const;
  // The number of rotation axes of the position that are set.
  int geAxesCount() const;

  // ---- fields
  TGLVisibleSide fGLVisibleSide = vsBoth;
  bool fModified = true;
  std::string fContactMaterial;
  bool fUseContactMaterial = false;
  bool fTextured = false;
  std::string TextureFileName;
  uint32_t TextureID = 0;
  bool fWired = false;
  bool hWired = false;
  // The text reader while the record is being read; null otherwise.
  base::TReadUtil* lReadPtr = nullptr;
  bool NewPosType = true;
  TMaterial Material;
  bool Hide = false;
  bool BoldWire = false;
  TGrInput inpelem;
  TSolidType SolidType = stSolid;
  double Density = 7800;
  double SurfaceWidth = 5;
  double WireSection = 5;
  int32_t LineWidth = 1;
  std::array<TGabarites, 3> Gabarites{TGabarites{1, 1, {}}, TGabarites{1, 1, {}}, TGabarites{1, 2, {}}};
  std::vector<numerics::TVector3> SelectionPoints;
  bool FixedPosition = false;
  std::unique_ptr<model::TSymbolicPosition> ElementPosition;
  // A position kept aside while a link or plate is built.
  std::unique_ptr<model::TSymbolicPosition> StoreElementPosition;
  bool CannotStretch = false, OnTop = false;
  bool Selected = false;
  double zElement = 0;
  std::vector<double> hArray;
  std::string PartName;
  bool lDepthTest = true;
  std::vector<numerics::TVector3> Vertices;
  bool NegNormal = false;
  bool OldGEStyle = true;
  bool UseSIC = false;
  int32_t Tag = 0;

  // The unit normal of face aPolyIndex (1-based) from the vertices as they
  // are: (B - A) x (C - B) for the first cyclic triple of entries whose cross
  // product is longer than 1e-10, divided by its length. Zero for a face of
  // fewer than 3 entries, when every triple is degenerate, for a face index
  // outside the mesh and without a mesh.
  numerics::TVector3 GetNormalToFace(int aPolyIndex) const;

  // Builds the height grid from the mesh and marks it calculated. Elements
  // without an owner use the scale 1.
  void CalculateRegularZSurfaceData();

  // ---- contact surface data
  // Prepares the mesh for height queries: degenerate faces, x/y bounds and
  // the face orientation (neg_norm, cntrclockwise).
  void InitNRZSData();
  // The bounding spheres of the (n1 - 1) x (n2 - 1) cells of a parametric
  // surface, placed by the element's full position. Other kinds leave
  // Spheres as it is; counts below 2 give no spheres.
  void GetSphereArray(std::vector<TPSphere>& Spheres, int n1, int n2, bool ReverseNormal);
  // The point (x, y, z) of a parametric surface at (p1, p2), without the
  // element's position; formulas are compiled at the first call.
  numerics::TVector3 CoordinatesByParameters(double p1, double p2);
  // The parameter ranges of a parametric surface; all 0 for other kinds.
  void ParLimits(double& p1min, double& p1max, double& p2min, double& p2max) const;
  // The element's orientation and position in the axes in which its
  // graphic object is placed (the element's own without a graphic object).
  numerics::TMatrix3 GetFullOrientation() const;
  numerics::TVector3 GetFullPosition() const;

  // ---- the graphic object that holds the element
  // The last graphic object of the owner model whose element list holds
  // this element; FGrObjectOwner when none does.
  TGraphicObject* GetGrObjectOwner() const;
  // The element's index in that graphic object's list; -1 without one.
  int GetIndexOfSelfInGO() const;
  // Takes the material of the owner model's graphic object Index when that
  // object has exactly one element; nothing otherwise.
  void SetMaterialFromGO(int32_t Index);
  // The graphic object kept for an element that no model list holds.
  TGraphicObject* FGrObjectOwner = nullptr;

  // ---- stretching a 3D spring
  // Moves the rings of a SPRING3D mesh along z for the length factor L of
  // the stretched graphic object GO (its bottom nStretchBottom stays), after
  // saving their heights; nothing without a mesh.
  void CorrectSpring(const TGraphicObject& GO, double L);
  // Puts the saved heights back; nothing without a mesh.
  void ReleaseSpring();

  // ---- identifiers used by the element
  // The owner model's identifiers that the kind's expressions use, in the
  // model's order; the position keeps its own list.
  void InitGEIdentList();
  TList GEIdentList;
  // gomGEPosition when a modified identifier of the owner model is used by
  // the position, gomGE when one is used by the kind's expressions.
  TGOModificationSet GetGEModification() const;

  // ---- mass properties
  // Adds the mass, first moment (sum m r) and inertia tensor about the
  // graphic object's origin of the mesh integrated as a solid, shell or
  // wire (SolidType). Nothing without a mesh. False, with the reason in
  // Message, when the mesh encloses, covers or runs along nothing (no faces,
  // only degenerate faces): it then adds zero.
  bool AddInertia(double& Mass, numerics::TVector3& Rc, numerics::TMatrix3& Inert, std::string* Message = nullptr);

  // ---- mesh queries (faces 1-based; edges run from entry i to the next)
  numerics::TVector3 GetNormalToFace2(int aPolyIndex) const;
  bool FaceIsPlanar(int aIndex) const;
  bool HasAllPlanarFaces() const;
  bool HasNonDegenerateFaces() const;
  int GetNonDegenerateFaceCount() const;
  // Edge j of a face runs from its corner j to the next; the edges of a
  // tessellated face (lid) are those of its contours, numbered in order.
  bool EdgesBrother(int aPolyIndex, int aEdgeIndex, int& aBrotherPolyIndex, int& aBrotherEdgeIndex) const;
  bool EdgeHasBrother(int aPolyIndex, int aEdgeIndex) const;
  bool FacesAreNeighbour(int aFace1, int aFace2, numerics::TVector3& aV1, numerics::TVector3& aV2) const;
  bool IsClosed() const;
  bool IsConvex() const;
  // Spreads the orientation of face aFaceIndex over the faces joined to it
  // (tag: 0 new, 1 reached, 2 finished; the caller clears the tags).
  void SetNormalAsFace(int aFaceIndex, bool& AllFilled);
  bool IsPolyInRectangle(double aXMin, double aXMax, double aYMin, double aYMax, int aPolyIndex) const;
  void AddElementIndicesInRectangle(double aXMin, double aXMax, double aYMin, double aYMax,
                                    std::vector<int32_t>& aGEArray, std::vector<int32_t>& aIndicesArray) const;
  // Whether aPoint projects into the face and lies below it by no more than
  // the allowed penetration; aPenetration is the signed distance (1e10 when
  // outside or too deep).
  bool PointProjectionInFace(const numerics::TVector3& aPoint, int aPolyIndex, double& aPenetration,
                             numerics::TVector3& aNormal) const;
  bool GetZByFace(const numerics::TVector3& aPoint, int aPolyIndex, double& aZ) const;
  double GetMaximumZByFace(int aPolyIndex) const;
  bool FaceIntersectedWithLine(const numerics::TVector3& aA, const numerics::TVector3& aB, int aFaceIndex,
                               numerics::TVector3& aXPoint) const;
  int GetTriangleFaceCount() const;
  int Get2And3VertexFaceCount() const;
  int GetAdditionalTriangleFaceCount() const;
  int VertexCount() const;
  // Vertex Index (1-based) in model units.
  numerics::TVector3 GetVertex(int Index) const;
  void AddGabarites(numerics::TVector3& MinGab, numerics::TVector3& MaxGab) const;
  bool GetGabarites(double& aMinX, double& aMinY, double& aMinZ, double& aMaxX, double& aMaxY, double& aMaxZ) const;
  bool GetGabaritesWithoutPositionAndOrientation(double& aMinX, double& aMinY, double& aMinZ, double& aMaxX,
                                                 double& aMaxY, double& aMaxZ) const;
  double GabaritSize() const;
  // The centre of the GetGabarites box; zero when there is no box.
  numerics::TVector3 GetGECenter() const;
  // Whether the cam can take a plane profile from this element.
  bool CanBeProfile() const;
  // The plane profile (a new continuum the caller owns); null unless
  // CanBeProfile. Ellipses and cylinders give the full circle, bars their
  // rectangular section.
  std::unique_ptr<curves::TCustomContinuum> GetProfile() const;
  void GetProfileLocalPosition(numerics::TVector3& _Position, numerics::TMatrix3& _Orientation) const;
  // The object size of the owner model (1 without owner or for size 0).
  double ObjectScale() const;

  // ---- release, textures, key points
  // Finds the texture file (as named, else by its bare name in the model's
  // directory) and loads it through the installed texture loader. A file
  // that is missing or cannot be decoded leaves the element untextured and
  // reports why.
  void InitTexture();
  // The characteristic points of the kind, three doubles a point; the
  // number of points this call gave.
  int GetKeyPoints(int SceneId, int ObjectIndex, std::vector<double>& Points);
  // The selectable point nearest to Point and its distance; 1e20 without
  // a mesh.
  double GetNearestPoint(const numerics::TVector3& Point, numerics::TVector3& Nearest) const;

  // The compiled x, y, z formulas of a parametric surface; null until first
  // needed.
  std::unique_ptr<expr::TEvaluatorList> CoorEvaluatorList;
  double LocalP1 = 0, LocalP2 = 0;
  // The feature edges drawn as lines; null until edges are computed or read.
  std::unique_ptr<std::vector<TEdgeCurve>> gEdges;
  bool CanSaveEdges() const { return gEdges != nullptr; }
  // The face records of the mesh (read with the record, never copied); null
  // until the first one is added.
  std::unique_ptr<numerics::TOOListOf<TFace>> gFaces;
  // Takes the "with face" and "with edge" records that the reader creates.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  // The edge records of the record being read; they become gEdges when
  // the read ends.
  numerics::TOOListOf<T3DCurve> fReadEdges;

  // The kind (TGrElementKind); -1 when none is set.
  int32_t fGrElementType = -1;
  // The built mesh; null before the first build.
  std::unique_ptr<DsplRec> datelem;
  TContRegularZSurfaceData ContRegularZSurfaceData;
};

// A mesh builder of one kind: fills the mesh's faces (and normals) and Local
// with the vertices in element axes; false when there is nothing to build.
using TMeshBuilder = bool (*)(TGraphicElement& Element, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
// The builders by kind (0..13); an empty slot builds an empty mesh.
std::array<TMeshBuilder, 14>& MeshBuilders();
// The builders of this module (profiled bodies, links, plates and GO empty).
std::array<TMeshBuilder, 14> DefaultMeshBuilders();

// Appends Source's vertices, normals and faces to Target (renumbering the
// appended entries), empties Source, then ComputeMeshBounds of Target.
void AppendMesh(DsplRec& Target, DsplRec& Source);
// The box of the mesh's vertices in the element's axes (GEcenter, GEorient).
void ComputeMeshBounds(DsplRec& Mesh);

// Whether (x, y) lies in the XY projection of face FaceIndex (1-based) of
// Mesh with its vertices multiplied by Scale, boundary included. The face's
// turning sense is that of its first two edges in the XY plane (of its signed
// area when these lie on one line); the point must lie on no edge's outer
// side. False for a face of fewer than 3 valid entries or a face index
// outside the mesh.
bool PointInFaceProjection(double x, double y, const DsplRec& Mesh, int FaceIndex, double Scale);
// The same test on a face's n vertices already scaled, (X[k], Y[k]).
bool PointInFaceXYVertices(double x, double y, const double* X, const double* Y, int n);

// The normal that GetNormalToFace gives a face whose valid entries name the
// n vertices *V[0..n), and whether FaceIsPlanar counts such a face planar:
// for callers that hold a face's vertices already.
numerics::TVector3 CornersNormal(const numerics::TVector3* const* V, int n);
bool CornersArePlanar(const numerics::TVector3* const* V, int n);

}  // namespace zq::graphics
