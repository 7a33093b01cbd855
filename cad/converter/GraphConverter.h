#pragma once
// The converter of 3D Studio meshes into text of this program:
//   - a 3DS file becomes intermediate CAD text (".zcf") with one "with part;"
//     record per named object, each with its dominant material and its mesh;
//   - an ASC file (the ASCII mesh export) becomes one "with go;" record with
//     one ASC graphic element per object.
// Before converting, the extents of the file's vertices are found; the
// written vertices are scaled by the length unit (or factor) and, for 3DS,
// rotated and shifted.
//
// The 3DS file is read through a read-only mapping and scanned chunk by
// chunk; every read stays inside its chunk and the file: a list that does
// not fit its chunk is skipped by the chunk's size, a name without its
// terminating zero ends at the chunk, and faces that name vertices the
// object does not have are dropped when written.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

namespace zq::cad {

// A stop asked for while a 3DS file is read or written.
ZQ_EXCEPTION(EStop, Exception);

struct TIVertex {
  std::array<double, 3> FV{0, 0, 0};
  double FFU = 0, FFV = 0;  // mapping coordinates
  // "x,y,z;" of the point P, each with 6 significant digits.
  static void Write(std::ostream& F, const numerics::TVector3& P);
};

class TIGO;

struct TIFace {
  std::array<int32_t, 3> FV{0, 0, 0};  // vertex indices from 0
  std::array<bool, 3> FFlags{false, false, false};
  std::string FMaterial;
  TIGO* GO = nullptr;
  // " a,b,c;" with the indices counted from 1.
  void Write(std::ostream& F) const;
};

struct TIMaterial {
  std::string FName;
  int32_t FTag = 0;
  std::string FTexName;
  float FVS = 0, FUS = 0, FVO = 0, FUO = 0;
  std::array<double, 3> Ambient{0, 0, 0}, Diffuse{0, 0, 0}, Specular{0, 0, 0};
  // "  material=<diffuse>,<specular>,0,<ambient>,10,1;" with each colour
  // packed as red + 256 green + 65536 blue (components times 255, rounded).
  void Write(std::ostream& F) const;
};

// One named object of a 3DS file.
class TIGO {
 public:
  explicit TIGO(std::string Name) : FName(std::move(Name)) {}
  std::string FName;
  std::vector<TIVertex> VertexList;
  std::vector<TIFace> FaceList;
  int32_t MatN = -1;
  numerics::TMatrix3 A01 = numerics::TMatrix3(1.0);
  numerics::TVector3 r0 = numerics::TVector3(0.0);
  // The material most of the faces use (the first of equal counts); -1
  // without materials.
  int32_t GetMaterialN(const std::vector<TIMaterial>& Materials);
};

// A chunk reader of the 3DS scan: it takes the chunk at the position when
// the chunk's id is its own (any id for the reader of unknown chunks).
class TGraphConverter;
class TChunk {
 public:
  using TBody = std::function<void(TGraphConverter& C, const uint8_t* Data, uint32_t Body, uint32_t End,
                                   uint32_t& Pos)>;
  TChunk(const char* ClassName, int32_t Id, TBody Body) : FClassName(ClassName), FName(Id), fBody(std::move(Body)) {}
  // True when the chunk at Pos was consumed; Pos then lies behind what was
  // read. A size below 6 ends the scan (Pos becomes FileSize).
  bool Read(TGraphConverter& C, const uint8_t* Data, uint32_t FileSize, uint32_t& Pos);

  const char* FClassName;
  int32_t FName;  // the chunk id; -1 for any
  uint32_t FSize = 0;
  bool FReaded = false;

 private:
  TBody fBody;
};

class TGraphConverter {
 public:
  TGraphConverter();

  // ---- settings
  // 0 metre, 1 centimetre, 2 millimetre, 3 inch, 4 foot, 5 the factor text.
  int32_t UnitIndex = 0;
  std::string FactorText = "1";
  // 1 for the factor of the unit; the factor text read with '.' (0 when it
  // does not convert); 0 for an unknown unit.
  double GetMultiplier() const;
  // The rotation axes 1..3 (x, y, z) or -1, and the angles in degrees.
  std::array<int32_t, 3> Axis{-1, -1, -1};
  std::array<double, 3> Angles{0, 0, 0};
  // Builds Rotation: the identity turned, on the right, about each set axis
  // with a non-zero angle in turn (about the axes already turned).
  void BuildRotation();
  numerics::TMatrix3 Rotation = numerics::TMatrix3(1.0);
  numerics::TVector3 Shift = numerics::TVector3(0.0);
  // Subtract each 3DS object's mesh-matrix origin from its vertices.
  bool CorrectShifts = false;
  // Asks the reading and the writing to stop (EStop, caught by the
  // converters).
  bool Stop = false;
  // Answers the question whether an existing 3DS target is replaced (true
  // for Yes); unset, the program's message asks. The program leaves it
  // empty: a seam for tests.
  std::function<bool(const std::string& Path)> ConfirmReplace;

  // ---- state
  std::vector<TIMaterial> MaterialList;
  std::vector<std::unique_ptr<TIGO>> IGOList;
  std::vector<TChunk> ChunkList;
  int32_t typeC = 0;  // the colour the next colour chunk sets: 0 ambient, 1 diffuse, 2 specular
  double _minx = 1e300, _maxx = -1e300, _miny = 1e300, _maxy = -1e300, _minz = 1e300, _maxz = -1e300;

  // ---- 3DS
  // Reads the objects and materials of the file (nothing when objects are
  // held already). Raises EMMFError when the file cannot be mapped.
  void Read3dsFile(const std::string& Source);
  // The extents of every vertex of every object, in file units; a file
  // that cannot be read leaves the start values and no objects.
  int32_t Determine3dsExtents(const std::string& Source);
  // Writes the ".zcf" text; false when the question about an existing
  // target was not answered with Yes or the conversion was stopped.
  bool Convert3dsFile(const std::string& Source, const std::string& Target);
  // The object's lines: material, vertices and faces.
  void WriteIGO(std::ostream& F, TIGO& G);

  // ---- ASC
  // The extents of every vertex line of the file.
  int32_t DetermineAscExtents(const std::string& Source);
  bool ConvertAscFile(const std::string& Source, const std::string& Target);

  // The ".zcf" target: quotes stripped, the extension added unless it is
  // ".zcf" in any case.
  static std::string TargetName(const std::string& Target);
  void ResetExtents();

  // Used by the chunk readers.
  TIGO* CurrentObject() { return IGOList.empty() ? nullptr : IGOList.back().get(); }
  TIMaterial* CurrentMaterial() { return MaterialList.empty() ? nullptr : &MaterialList.back(); }

 private:
  void Feed(double x, double y, double z);
};

// Up to four numbers of a line: each starts at the next '-' or digit and
// runs to the next blank or tab; its leading number is taken with '.' as
// separator (a token that holds none gives 0); a missing number leaves 0.
void ParseAscNumbers(const std::string& Line, double& A, double& B, double& C, double& D);
// The path without one leading and one trailing double quote.
std::string StripQuotes(const std::string& Path);

}  // namespace zq::cad
