/*
 * Turns 3D Studio meshes into the program's text form. For 3DS, Read3dsFile offers the current
 * position to the TChunk readers in ChunkList until one takes it; their bodies fill MaterialList
 * and IGOList, working on the last object and material added, and WriteIGO then writes each object
 * through the unit factor, Rotation and Shift. For ASC, the text is parsed line by line and
 * written straight out, without these lists. The settings, Rotation among them, must be in place
 * before a conversion starts, and a filled IGOList is reused by the next 3DS read.
 */
#include "cad/converter/GraphConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fstream>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "cad/converter/MemMapFile.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

using numerics::TVector3;

namespace {

const char* const kEol = "\r\n";

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
float F32(const uint8_t* p) {
  const uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// A zero-terminated name from Pos, ending at End when it has no zero; Pos
// goes behind the zero (or to End).
std::string ReadName(const uint8_t* Data, uint32_t End, uint32_t& Pos) {
  std::string s;
  while (Pos < End && Data[Pos] != 0) s += char(Data[Pos++]);
  if (Pos < End) ++Pos;
  return s;
}

// Whether Count bytes from Pos lie before End.
bool Fits(uint32_t Pos, uint64_t Count, uint32_t End) { return uint64_t(Pos) + Count <= End; }

std::string Gen6(double v) { return FloatToStrGeneral(v, 6); }

// Components run from 0 to 1, with red in the lowest byte: (1, 0.5, 0) gives 255 + 128 * 256 =
// 33023.
uint32_t Packed(const std::array<double, 3>& C) {
  uint32_t result = 0;
  for (int k = 0; k < 3; ++k) {
    double v = std::round(C[size_t(k)] * 255);
    // Written as a negated test so that NaN also becomes 0; converting NaN to an integer would be
    // undefined.
    if (!(v >= 0)) v = 0;
    if (v > 255) v = 255;
    result += uint32_t(v) << (8 * k);
  }
  return result;
}

// A header-only chunk.
void HeaderOnly(TGraphConverter&, const uint8_t*, uint32_t Body, uint32_t, uint32_t& Pos) { Pos = Body; }

// A list of Count records of RecordSize bytes after a 16-bit count; false
// (nothing read) when it does not fit the chunk.
bool ListFits(const uint8_t* Data, uint32_t Body, uint32_t End, uint32_t RecordSize, uint32_t& Count) {
  // The count is read only once its own two bytes are known to fit. Ten records of 12 bytes need
  // 122 bytes from Body.
  if (!Fits(Body, 2, End)) return false;
  Count = U16(Data + Body);
  return Fits(Body + 2, uint64_t(RecordSize) * Count, End);
}

TIVertex& VertexAt(TIGO& G, uint32_t i) {
  // Growing on demand lets the coordinate list and the mapping list come in either order and meet
  // in the same vertices. The reference holds only until the list grows again.
  if (i >= G.VertexList.size()) G.VertexList.resize(size_t(i) + 1);
  return G.VertexList[i];
}

// The reader of a list of per-vertex records of RecordSize bytes (vertex
// i of the current object, reused or appended, takes record i); a list
// that does not fit its chunk is skipped whole.
TChunk::TBody VertexRecords(uint32_t RecordSize, void (*Take)(TIVertex& V, const uint8_t* Record)) {
  return [RecordSize, Take](TGraphConverter& C, const uint8_t* Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
    uint32_t n = 0;
    if (!ListFits(Data, Body, End, RecordSize, n)) {
      Pos = End;
      return;
    }
    Pos = Body + 2;
    TIGO* g = C.CurrentObject();
    // Pos moves on even without an object, so the scan stays in step with the file.
    for (uint32_t i = 0; i < n; ++i, Pos += RecordSize)
      if (g) Take(VertexAt(*g, i), Data + Pos);
  };
}

// Picks the colour by typeC, which the last colour-kind chunk set. The pointer leads into
// MaterialList, so it must be used before another material is added.
std::array<double, 3>* Colour(TGraphConverter& C) {
  TIMaterial* m = C.CurrentMaterial();
  if (!m) return nullptr;
  switch (C.typeC) {
    case 0: return &m->Ambient;
    case 1: return &m->Diffuse;
    case 2: return &m->Specular;
    default: return nullptr;
  }
}

// The text as a number with '.' as separator; false when it does not convert.
bool TryStrToFloat(const std::string& S, double& Value) {
  try {
    Value = StrToFloat(S);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

std::string Lower(const std::string& S) { return AnsiLowerCase(S); }
std::string Upper(const std::string& S) { return AnsiUpperCase(S); }
bool Holds(const std::string& S, const char* Part) { return S.find(Part) != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------- records

void TIVertex::Write(std::ostream& F, const TVector3& P) {
  F << Gen6(P[1]) << "," << Gen6(P[2]) << "," << Gen6(P[3]) << ";" << kEol;
}

void TIFace::Write(std::ostream& F) const {
  F << " " << FV[0] + 1 << "," << FV[1] + 1 << "," << FV[2] + 1 << ";" << kEol;
}

void TIMaterial::Write(std::ostream& F) const {
  F << "  material=" << Packed(Diffuse) << "," << Packed(Specular) << ",0," << Packed(Ambient) << ",10,1;" << kEol;
}

// Counts, for each material in turn, the faces that carry its name; only a larger count replaces
// the best. Counts of 3, 5 and 5 give index 1. While best is below 0 the first material is taken
// even at count 0, so an object whose faces name no listed material gets index 0. The result is
// also kept in MatN.
int32_t TIGO::GetMaterialN(const std::vector<TIMaterial>& Materials) {
  int32_t best = -1;
  size_t bestCount = 0;
  for (size_t m = 0; m < Materials.size(); ++m) {
    const size_t n = size_t(std::count_if(FaceList.begin(), FaceList.end(),
                                          [&](const TIFace& f) { return f.FMaterial == Materials[m].FName; }));
    if (best < 0 || n > bestCount) {
      best = int32_t(m);
      bestCount = n;
    }
  }
  MatN = best;
  return best;
}

// ---------------------------------------------------------------- chunks

bool TChunk::Read(TGraphConverter& C, const uint8_t* Data, uint32_t FileSize, uint32_t& Pos) {
  FReaded = false;
  if (!Fits(Pos, 2, FileSize)) return false;
  // A foreign id leaves Pos alone, so the next reader in the list can try the same chunk.
  if (FName >= 0 && U16(Data + Pos) != uint16_t(FName)) return false;
  // A header cut short by the end of the file ends the scan: Pos goes to FileSize, and true keeps
  // the other readers from trying.
  if (!Fits(Pos, 6, FileSize)) {
    Pos = FileSize;
    return true;
  }
  FSize = U32(Data + Pos + 2);
  // The size counts the 6 header bytes (2 of id, 4 of size), so a smaller one could not lead past
  // the header.
  if (FSize < 6) {
    Pos = FileSize;  // the scan ends
    return true;
  }
  // The sum is taken in 64 bits because Pos + FSize may pass 32 bits, then cut to the file, so
  // that a reader checking against end stays inside the data.
  const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(Pos) + FSize, FileSize));
  const uint32_t start = Pos;
  fBody(C, Data, Pos + 6, end, Pos);
  // Every reader moves on: at worst behind the whole chunk.
  if (Pos <= start) Pos = end;
  FReaded = true;
  return true;
}

// Fills the table that Read3dsFile searches from the front. Container chunks use HeaderOnly, which
// leaves Pos at their first child, so nested chunks are met by the same flat scan: a container at
// 0 sends it on to 6. No nesting is tracked; data chunks go to the last object or material added.
TGraphConverter::TGraphConverter() {
  using D = const uint8_t*;
  auto single = [](float TIMaterial::*Field) {
    return [Field](TGraphConverter& C, D Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
      if (!Fits(Body, 4, End)) {
        Pos = End;
        return;
      }
      if (TIMaterial* m = C.CurrentMaterial()) m->*Field = F32(Data + Body);
      Pos = Body + 4;
    };
  };
  auto colourKind = [](int32_t Kind) {
    return [Kind](TGraphConverter& C, D, uint32_t Body, uint32_t, uint32_t& Pos) {
      C.typeC = Kind;
      Pos = Body;
    };
  };
  ChunkList.emplace_back("TChunk_Main", 0x4D4D, HeaderOnly);
  ChunkList.emplace_back("TChunk_OBJMesh", 0x3D3D, HeaderOnly);
  // The name precedes the child chunks, so Pos ends behind its zero and the scan goes on with the
  // children.
  ChunkList.emplace_back("TChunk_OBJBLock", 0x4000, [](TGraphConverter& C, D Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
    Pos = Body;
    C.IGOList.push_back(std::make_unique<TIGO>(ReadName(Data, End, Pos)));
  });
  ChunkList.emplace_back("TChunk_TriMesh", 0x4100, HeaderOnly);
  ChunkList.emplace_back("TChunk_VertList", 0x4110, VertexRecords(12, [](TIVertex& V, D P) {
                           for (int k = 0; k < 3; ++k) V.FV[size_t(k)] = F32(P + 4 * k);
                         }));
  ChunkList.emplace_back("TChunk_FaceList", 0x4120, [](TGraphConverter& C, D Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
    uint32_t n = 0;
    if (!ListFits(Data, Body, End, 8, n)) {
      Pos = End;
      return;
    }
    // The loop leaves Pos behind the last record and not at End, so chunks nested behind the
    // records are scanned too. With 12 faces that is Body + 98.
    Pos = Body + 2;
    TIGO* g = C.CurrentObject();
    for (uint32_t i = 0; i < n; ++i, Pos += 8) {
      if (C.Stop) throw EStop("Stopped");
      if (!g) continue;
      TIFace f;
      for (int k = 0; k < 3; ++k) f.FV[size_t(k)] = U16(Data + Pos + 2 * k);
      const uint16_t flags = U16(Data + Pos + 6);
      for (int k = 0; k < 3; ++k) f.FFlags[size_t(k)] = (flags >> k) & 1;
      f.GO = g;
      g->FaceList.push_back(f);
    }
  });
  ChunkList.emplace_back("TChunk_FaceMat", 0x4130, [](TGraphConverter& C, D Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
    Pos = Body;
    const std::string name = ReadName(Data, End, Pos);
    uint32_t n = 0;
    if (!ListFits(Data, Pos, End, 2, n)) {
      Pos = End;
      return;
    }
    Pos += 2;
    TIGO* g = C.CurrentObject();
    for (uint32_t i = 0; i < n; ++i, Pos += 2) {
      const uint16_t face = U16(Data + Pos);
      // The faces must have been read before; an index with no face yet is passed over. A later
      // group naming the same face wins.
      if (g && face < g->FaceList.size()) g->FaceList[face].FMaterial = name;
    }
  });
  ChunkList.emplace_back("TChunk_Mat", 0xAFFF, [](TGraphConverter& C, D, uint32_t Body, uint32_t, uint32_t& Pos) {
    TIMaterial m;
    m.FName = std::to_string(C.MaterialList.size() + 1);
    C.MaterialList.push_back(m);
    Pos = Body;
  });
  ChunkList.emplace_back("TChunk_MatName", 0xA000, [](TGraphConverter& C, D Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
    Pos = Body;
    std::string name = ReadName(Data, End, Pos);
    if (TIMaterial* m = C.CurrentMaterial()) m->FName = std::move(name);
  });
  ChunkList.emplace_back("TChunk_Texture", 0xA200, HeaderOnly);
  ChunkList.emplace_back("TChunk_TexName", 0xA300, [](TGraphConverter& C, D Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
    Pos = Body;
    std::string name = ReadName(Data, End, Pos);
    if (TIMaterial* m = C.CurrentMaterial()) m->FTexName = std::move(name);
  });
  ChunkList.emplace_back("TChunk_UScale", 0xA354, single(&TIMaterial::FUS));
  ChunkList.emplace_back("TChunk_VScale", 0xA356, single(&TIMaterial::FVS));
  ChunkList.emplace_back("TChunk_UOffset", 0xA358, single(&TIMaterial::FUO));
  ChunkList.emplace_back("TChunk_VOffset", 0xA35A, single(&TIMaterial::FVO));
  ChunkList.emplace_back("TChunk_MatAmbC", 0xA010, colourKind(0));
  ChunkList.emplace_back("TChunk_MatDiffC", 0xA020, colourKind(1));
  ChunkList.emplace_back("TChunk_MatSpecC", 0xA030, colourKind(2));
  ChunkList.emplace_back("TChunk_MapList", 0x4140, VertexRecords(8, [](TIVertex& V, D P) {
                           V.FFU = F32(P);
                           V.FFV = F32(P + 4);
                         }));
  // Bytes are brought to the 0 to 1 scale that Packed expects, so 255 becomes 1.
  ChunkList.emplace_back("TChunk_RGBB", 0x0011, [](TGraphConverter& C, D Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
    if (!Fits(Body, 3, End)) {
      Pos = End;
      return;
    }
    if (std::array<double, 3>* c = Colour(C))
      for (int k = 0; k < 3; ++k) (*c)[size_t(k)] = Data[Body + uint32_t(k)] / 255.0;
    Pos = Body + 3;
  });
  ChunkList.emplace_back("TChunk_RGBF", 0x0010, [](TGraphConverter& C, D Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
    if (!Fits(Body, 12, End)) {
      Pos = End;
      return;
    }
    if (std::array<double, 3>* c = Colour(C))
      for (int k = 0; k < 3; ++k) (*c)[size_t(k)] = F32(Data + Body + 4 * uint32_t(k));
    Pos = Body + 12;
  });
  ChunkList.emplace_back("TChunk_TranslationMatrix", 0x4160, [](TGraphConverter& C, D Data, uint32_t Body, uint32_t End, uint32_t& Pos) {
    if (!Fits(Body, 48, End)) {
      Pos = End;
      return;
    }
    if (TIGO* g = C.CurrentObject()) {
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g->A01._[i + 1][j + 1] = F32(Data + Body + 4 * uint32_t(3 * i + j));
      for (int k = 0; k < 3; ++k) g->r0[k + 1] = F32(Data + Body + 36 + 4 * uint32_t(k));
    }
    Pos = Body + 48;
  });
  // Must stay last, because its id of -1 accepts whatever it is offered. It skips the chunk with
  // everything nested in it.
  ChunkList.emplace_back("TChunk_Unknown", -1, [](TGraphConverter&, D, uint32_t, uint32_t End, uint32_t& Pos) { Pos = End; });
}

double TGraphConverter::GetMultiplier() const {
  switch (UnitIndex) {
    case 0: return 1;
    case 1: return 0.01;
    case 2: return 0.001;
    case 3: return 0.0254;
    case 4: return 0.3048;
    case 5: {
      double v = 0;
      return TryStrToFloat(Trim(FactorText), v) ? v : 0;
    }
    default: return 0;
  }
}

void TGraphConverter::BuildRotation() {
  // Starting from the identity keeps repeated calls from adding up. The converters do not call
  // this method, so it has to run after Axis or Angles change.
  Rotation = numerics::TMatrix3(1.0);
  for (int k = 0; k < 3; ++k)
    if (Axis[size_t(k)] != -1 && Angles[size_t(k)] != 0)
      numerics::ApplyElementaryRotation(Angles[size_t(k)] * M_PI / 180, Axis[size_t(k)], Rotation, true);
}

void TGraphConverter::ResetExtents() {
  // The limits start inside out, so the first vertex replaces both; a minimum still above its
  // maximum means that no value was taken.
  _minx = _miny = _minz = 1e300;
  _maxx = _maxy = _maxz = -1e300;
}

void TGraphConverter::Feed(double x, double y, double z) {
  // With the stored limit as the first argument, a NaN coordinate compares false and leaves the
  // limit as it was.
  _minx = std::min(_minx, x);
  _maxx = std::max(_maxx, x);
  _miny = std::min(_miny, y);
  _maxy = std::max(_maxy, y);
  _minz = std::min(_minz, z);
  _maxz = std::max(_maxz, z);
}

std::string StripQuotes(const std::string& Path) {
  std::string s = Path;
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

std::string TGraphConverter::TargetName(const std::string& Target) {
  std::string t = StripQuotes(Target);
  // The extension is added, not exchanged: model.3ds becomes model.3ds.zcf, while model.ZCF stays.
  if (AnsiLowerCase(Trim(ExtractFileExt(t))) != ".zcf") t += ".zcf";
  return t;
}

// ---------------------------------------------------------------- 3DS

void TGraphConverter::Read3dsFile(const std::string& Source) {
  // Lets a conversion reuse what Determine3dsExtents has read. To read another source, IGOList has
  // to be cleared first.
  if (!IGOList.empty()) return;
  MaterialList.clear();
  typeC = 0;
  TMemMapFile file(Source, 0, 0, true);
  const uint8_t* data = file.Data();
  // Chunk sizes are 32-bit: a larger file is read up to 4 GB.
  const uint32_t size = uint32_t(std::min<int64_t>(file.GetSize(), 0xFFFFFFFFll));
  uint32_t pos = 0;
  while (pos < size) {
    if (Stop) throw EStop("Stopped");
    bool consumed = false;
    for (TChunk& c : ChunkList)
      if (c.Read(*this, data, size, pos)) {
        consumed = true;
        break;
      }
    // The last reader takes any id, so this is reached only when a single byte is left.
    if (!consumed) break;
  }
}

int32_t TGraphConverter::Determine3dsExtents(const std::string& Source) {
  ResetExtents();
  try {
    Read3dsFile(Source);
  } catch (const std::exception&) {
    // Half-read objects are dropped, otherwise the next Read3dsFile would take them for a complete
    // read.
    IGOList.clear();
    return 0;
  }
  for (const auto& g : IGOList)
    for (const TIVertex& v : g->VertexList) Feed(v.FV[0], v.FV[1], v.FV[2]);
  return 0;
}

void TGraphConverter::WriteIGO(std::ostream& F, TIGO& G) {
  const int32_t m = G.GetMaterialN(MaterialList);
  if (m >= 0) MaterialList[size_t(m)].Write(F);
  const double k = GetMultiplier();
  F << "    VERTICES = {" << kEol;
  for (const TIVertex& v : G.VertexList) {
    if (Stop) throw EStop("Stopped");
    TVector3 p(v.FV[0], v.FV[1], v.FV[2]);
    // The origin is taken off first, then come rotation, scale and shift, so Shift is in output
    // units and is not scaled. Without rotation, x = 10 with origin 4, factor 0.01 and shift 1
    // gives 1.06.
    if (CorrectShifts) p = p - G.r0;
    TIVertex::Write(F, (Rotation * p) * k + Shift);
  }
  F << "    };" << kEol << "    FACES = {" << kEol;
  const int32_t n = int32_t(G.VertexList.size());
  for (const TIFace& f : G.FaceList) {
    if (Stop) break;
    // A face naming a vertex the object does not have is left out.
    if (std::any_of(f.FV.begin(), f.FV.end(), [n](int32_t i) { return i < 0 || i >= n; })) continue;
    f.Write(F);
  }
  F << "    };" << kEol;
}

bool TGraphConverter::Convert3dsFile(const std::string& Source, const std::string& Target) {
  const std::string target = TargetName(Target);
  if (FileExists(target)) {
    bool yes;
    if (ConfirmReplace) {
      yes = ConfirmReplace(target);
    } else {
      std::string text = base::LocalisedStrings(563);
      if (text.empty()) text = "The file %s exists. Replace it?";
      yes = base::ShowProgramMessage(Format(text, {target}), base::mtConfirmation,
                                     base::TMsgDlgButtons{base::mbYes, base::mbNo}) == platform::mrYes;
    }
    if (!yes) return false;
  }
  try {
    // Reading comes before the target is opened, because opening truncates it; an unreadable
    // source thus leaves an existing target as it was.
    Read3dsFile(Source);
    std::ofstream f(target, std::ios::binary | std::ios::trunc);
    if (!f) throw EInOutError("Cannot create the file " + target);
    for (const auto& g : IGOList) {
      std::string name = g->FName;
      // The name is written between double quotes, so one inside it would end the value early.
      std::replace(name.begin(), name.end(), '"', '\'');
      f << "  with part;" << kEol << "    name=\"" << name << "\";" << kEol;
      WriteIGO(f, *g);
    }
    f.close();
    if (!f) throw EInOutError("Cannot write the file " + target);
  } catch (const EStop&) {
    IGOList.clear();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- ASC

void ParseAscNumbers(const std::string& Line, double& A, double& B, double& C, double& D) {
  // In "Vertex 12: X: 1.5 Y: -2 Z: 3e1" the tokens are 12:, 1.5, -2 and 3e1, giving 12, 1.5, -2
  // and 30; the labels are stepped over.
  double* out[4] = {&A, &B, &C, &D};
  for (double* o : out) *o = 0;
  size_t i = 0;
  for (double* o : out) {
    while (i < Line.size() && Line[i] != '-' && !(Line[i] >= '0' && Line[i] <= '9')) ++i;
    if (i >= Line.size()) break;
    size_t j = i;
    while (j < Line.size() && Line[j] != ' ' && Line[j] != '\t') ++j;
    const std::string token = Line.substr(i, j - i);
    // The leading number of the token (digits, one '.', an exponent).
    size_t k = 0;
    if (k < token.size() && token[k] == '-') ++k;
    const size_t digitsStart = k;
    while (k < token.size() && std::isdigit(static_cast<unsigned char>(token[k]))) ++k;
    if (k < token.size() && token[k] == '.') {
      ++k;
      while (k < token.size() && std::isdigit(static_cast<unsigned char>(token[k]))) ++k;
    }
    // An exponent counts only with digits behind it, so 2em is read as 2.
    if (k > digitsStart && k < token.size() && (token[k] == 'e' || token[k] == 'E')) {
      size_t e = k + 1;
      if (e < token.size() && (token[e] == '+' || token[e] == '-')) ++e;
      if (e < token.size() && std::isdigit(static_cast<unsigned char>(token[e]))) {
        while (e < token.size() && std::isdigit(static_cast<unsigned char>(token[e]))) ++e;
        k = e;
      }
    }
    double v = 0;
    // A lone '-' has no digits and leaves 0, yet still uses up one of the four places.
    if (k > digitsStart && TryStrToFloat(token.substr(0, k), v) && std::isfinite(v)) *o = v;
    i = j;
  }
}

namespace {

bool NextLine(std::istream& In, std::string& Line) {
  if (!std::getline(In, Line)) return false;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return true;
}

}  // namespace

int32_t TGraphConverter::DetermineAscExtents(const std::string& Source) {
  ResetExtents();
  std::ifstream in(Source, std::ios::binary);
  std::string line;
  bool inList = false;
  while (NextLine(in, line)) {
    const std::string up = Upper(line);
    // Must be tested before the vertex line, as "VERTEX LIST" also contains "VERTEX ".
    if (Holds(up, "VERTEX LIST")) {
      inList = true;
      continue;
    }
    // Every vertex line of every object counts.
    if (inList && Holds(up, "VERTEX ")) {
      double index, x, y, z;
      ParseAscNumbers(line, index, x, y, z);
      Feed(x, y, z);
    }
  }
  return 0;
}

bool TGraphConverter::ConvertAscFile(const std::string& Source, const std::string& Target) {
  const std::string target = TargetName(Target);
  // The source is opened first, so that a wrong path does not truncate the target.
  std::ifstream in(Source, std::ios::binary);
  if (!in) throw EInOutError("Cannot open the file " + Source);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Cannot create the file " + target);
  // Only the unit factor applies here; Rotation and Shift are not used.
  const double k = GetMultiplier();
  out << "  with go;" << kEol << "    name=\"GO1\";" << kEol;
  std::string line;
  while (NextLine(in, line)) {
    if (!Holds(Lower(line), "object")) continue;
    if (!NextLine(in, line)) break;
    const std::string low = Lower(line);
    if (Holds(low, "camera") || Holds(low, "direct light")) continue;
    double a, nv, nf, d;
    // In "Tri-mesh, Vertices: 8 Faces: 12" the '-' of the first word starts a token without a
    // number, so a is 0 and the counts fall in the second and third places.
    ParseAscNumbers(line, a, nv, nf, d);
    // Counts that are not whole and not negative are taken as none.
    const int64_t N = nv >= 0 && nv < 1e9 ? int64_t(nv) : 0;
    const int64_t F = nf >= 0 && nf < 1e9 ? int64_t(nf) : 0;
    // An object without faces is not written, but its vertex lines are still read so that the file
    // position stays right.
    const bool write = F > 0;
    if (write)
      out << "   with ge; type= ASC;" << kEol << "    VisibleSide=vsBoth;" << kEol
          << "    material=16777215,16777215,0,16777215,10,1;" << kEol;
    if (!NextLine(in, line)) break;  // "Vertex list:"
    if (write) out << "    VERTICES = {" << kEol;
    int64_t read = 0;
    // The count is tested before the read, so the line after the last vertex is not swallowed.
    for (; read < N && NextLine(in, line); ++read) {
      double index, x, y, z;
      ParseAscNumbers(line, index, x, y, z);
      if (write) out << "    " << FloatToStr(x * k) << "," << FloatToStr(y * k) << "," << FloatToStr(z * k) << ";" << kEol;
    }
    if (write) out << "    };" << kEol;
    // When the file ends early, an empty face list keeps the written record complete.
    if (read < N || !NextLine(in, line)) {  // "Face list:"
      if (write) out << "    FACES = {" << kEol << "    };" << kEol;
      break;
    }
    if (write) out << "    FACES = {" << kEol;
    for (int64_t f = 0; f < F; ++f) {
      // Smoothing and material lines may stand between faces and do not count towards F.
      bool got = NextLine(in, line);
      while (got && (Holds(line, "Smoothing") || Holds(line, "Material"))) got = NextLine(in, line);
      if (!got) break;
      double index, fa, fb, fc;
      ParseAscNumbers(line, index, fa, fb, fc);
      // A face naming a vertex the object does not have is left out.
      const double idx[3] = {fa, fb, fc};
      if (std::any_of(idx, idx + 3, [N](double v) { return !(v >= 0 && v < double(N)); })) continue;
      // "Face 0: A:0 B:1 C:2" gives index 0 and the corners 0, 1 and 2, written as 1,2,3.
      out << int64_t(fa) + 1 << "," << int64_t(fb) + 1 << "," << int64_t(fc) + 1 << ";" << kEol;
    }
    if (write) out << "    };" << kEol;
  }
  out << "end;" << kEol;
  out.close();
  if (!out) throw EInOutError("Cannot write the file " + target);
  return true;
}

}  // namespace zq::cad
