/*
 * Turns parts, mates, cams, gears and assemblies into records of the CAD text, mostly through Put,
 * which adds the current indentation. WriteCadPart makes a name unique and registers it with its
 * host object in CadPartNames; WriteCadMate looks the objects up there, so parts should be written
 * before the mates that refer to them. While PatternTransform is set, a mate between two source
 * parts of a stored pattern is repeated for the pattern's instances. Without an output list no
 * lines are written, but part names are still registered.
 */
#include "cad/data/CadTextWriter.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "cad/data/CadAssembly.h"
#include "cad/data/CadText.h"
#include "platform/rtl/Numbers.h"

namespace zq::cad {

using numerics::TVector3;

std::unique_ptr<TStringList> CadTextLines;
std::string CadIndent;
TStringList CadPartNames;
std::vector<TObject*> PendingPatternSources;
std::vector<TObject*> PendingPatternInstances;
std::vector<std::vector<TObject*>> PatternSourceLists;
std::vector<std::vector<TObject*>> PatternInstanceLists;
TPatternTransform PatternTransform;

namespace {

// Look-ups into CadPartNames by name key and by host object, kept in step
// with the list: entries added since the last use are indexed, and a list
// that was emptied or changed under the index is indexed anew.
struct TPartNameIndex {
  std::unordered_set<std::string> Keys;
  std::unordered_map<const TObject*, int> First;
  int Count = 0;
  std::string LastName;
  const TObject* LastObject = nullptr;

  void Sync() {
    const int n = CadPartNames.Count();
    // Only the last indexed entry is compared, so entries further up must not be changed in place.
    // After three indexed names, a list of two, or one whose third entry differs, is indexed anew.
    if (n < Count || (Count > 0 && (CadPartNames[Count - 1] != LastName || CadPartNames.Objects(Count - 1) != LastObject))) {
      Keys.clear();
      First.clear();
      Count = 0;
    }
    for (; Count < n; ++Count) {
      Keys.insert(CadNameKey(CadPartNames[Count]));
      // An existing entry is left alone, so an object registered twice keeps the name it got
      // first.
      First.emplace(CadPartNames.Objects(Count), Count);
    }
    if (Count > 0) {
      LastName = CadPartNames[Count - 1];
      LastObject = CadPartNames.Objects(Count - 1);
    }
  }
};

TPartNameIndex& PartNameIndex() {
  static TPartNameIndex index;
  index.Sync();
  return index;
}

void Put(const std::string& Line) {
  if (CadTextLines) CadTextLines->Add(CadIndent + Line);
}

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

// Codes travel as reals in the data blocks; rounding instead of cutting reads 2.9999999 as 3.
int64_t Code(double Value) { return int64_t(std::nearbyint(Value)); }

// x + "," + y + "," + z + "," for each point.
std::string PointItems(const TVector3& p) {
  return CadNumber(p[1]) + "," + CadNumber(p[2]) + "," + CadNumber(p[3]) + ",";
}

TVector3 At(const double* Data, int Index) { return TVector3(Data[Index], Data[Index + 1], Data[Index + 2]); }

struct TEntityGeometry {
  TVector3 Point, Vector;
};

void PutMate(const std::string& Name, const std::string& Ref1, const std::string& Ref2, const double* Data,
             const TEntityGeometry& E1, const TEntityGeometry& E2, bool DistanceFirst) {
  Put("with mate;");
  Put("  name=" + Quoted(Name) + ";");
  Put("  part1=" + Quoted(Ref1) + ";");
  Put("  part2=" + Quoted(Ref2) + ";");
  Put("  matetype=" + MateTypeWord(int32_t(Code(Data[cdType]))) + ";");
  Put("  align=" + MateAlignWord(int32_t(Code(Data[cdAlign]))) + ";");
  const double distance = Data[cdDistance];
  if (DistanceFirst && distance != 0) Put("  distance=" + CadNumber(distance) + ";");
  Put("  entitytype1=" + MateEntityWord(int32_t(Code(Data[cdEntity1]))) + ";");
  Put("  entitytype2=" + MateEntityWord(int32_t(Code(Data[cdEntity2]))) + ";");
  if (!DistanceFirst && distance != 0) Put("  distance=" + CadNumber(distance) + ";");
  // Sixteen reals: point and vector of both entities make twelve, then come the two radii of each.
  // Points and vectors are passed in because a pattern copy moves them; the radii do not change
  // and are taken from Data.
  std::string data = PointItems(E1.Point) + PointItems(E1.Vector) + PointItems(E2.Point) + PointItems(E2.Vector);
  for (double r : {Data[cdEntity1 + 7], Data[cdEntity1 + 8], Data[cdEntity2 + 7], Data[cdEntity2 + 8]})
    data += CadNumber(r) + ",";
  Put("  entitydata=" + data + ";");
}

int IndexOf(const std::vector<TObject*>& List, const TObject* Item) {
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i] == Item) return int(i);
  return -1;
}

}  // namespace

void WriteCadPart(const std::string& Name, const std::string& FileName, const double* MassData, TObject* Host,
                  const numerics::TMatrix3& A, const TVector3& r, const std::vector<double>& Points) {
  TPartNameIndex& index = PartNameIndex();
  // The name added below enters the index at the next look-up, so a second "Bolt" is written as
  // "Bolt1".
  const std::string unique = UniqueCadName(Name, [&](const std::string& Key) { return index.Keys.count(Key) > 0; });
  CadPartNames.AddObject(unique, Host);
  auto joined = [](std::initializer_list<double> Values) {
    std::string s;
    for (double v : Values) s += (s.empty() ? "" : ", ") + CadNumber(v);
    return s;
  };
  const auto& a = A._;
  Put("with part;");
  Put("  name=" + Quoted(unique) + ";");
  // The origin comes first, then the matrix column by column, that is the part's x, y and z axes.
  Put("  position=" +
      joined({r[1], r[2], r[3], a[1][1], a[2][1], a[3][1], a[1][2], a[2][2], a[3][2], a[1][3], a[2][3], a[3][3]}) +
      "; ");
  const double* m = MassData;
  if (m)
    Put("  inertia=  " + joined({m[0], m[1], m[2], m[cmMass], m[6], m[7], m[8], m[9], m[10], m[11]}) + ";");
  Put("  filename=" + Quoted(FileName) + ";");
  // Only the lowest byte counts: -1 gives 255 and is fixed, 256 gives 0 and is not.
  if (m && (Code(m[cmFixed]) & 0xFF) != 0) Put("  fixed=true;");
  if (Points.size() > 2) {
    std::string line = "  points=";
    for (size_t i = 0; i + 2 < Points.size(); i += 3)
      line += PointItems(r + A.mul(TVector3(Points[i], Points[i + 1], Points[i + 2])));
    Put(line + ";");
  }
}

std::string PartNameByObject(const TObject* Host) {
  const TPartNameIndex& index = PartNameIndex();
  const auto it = index.First.find(Host);
  return it == index.First.end() ? std::string() : CadPartNames[it->second];
}

void WriteCadMate(const std::string& Name, const std::string& Part1, const std::string& Part2,
                  const double* MateData, TObject* Host1, TObject* Host2) {
  // The registered name wins because it is the one in the part record; the caller's name serves
  // only where no registered name is found.
  auto reference = [](TObject* Host, const std::string& Fallback) {
    const std::string byObject = PartNameByObject(Host);
    return byObject.empty() ? Fallback : byObject;
  };
  const TEntityGeometry e1{At(MateData, cdEntity1 + 1), At(MateData, cdEntity1 + 4)};
  const TEntityGeometry e2{At(MateData, cdEntity2 + 1), At(MateData, cdEntity2 + 4)};
  PutMate(Name, reference(Host1, Part1), reference(Host2, Part2), MateData, e1, e2, true);
  if (!PatternTransform) return;
  for (size_t j = 0; j < PatternSourceLists.size() && j < PatternInstanceLists.size(); ++j) {
    const std::vector<TObject*>& sources = PatternSourceLists[j];
    const std::vector<TObject*>& instances = PatternInstanceLists[j];
    const int i1 = IndexOf(sources, Host1), i2 = IndexOf(sources, Host2);
    if (i1 < 0 || i2 < 0) continue;
    const size_t count = sources.size();
    // Instance k fills a block of count parts in source order. With 2 sources and 6 instance parts
    // n is 3, and k = 2 with i2 = 1 picks instances[5]; the division leaves out an incomplete last
    // block.
    const size_t n = instances.size() / count;
    for (size_t k = 0; k < n; ++k) {
      // A copy starts from the source geometry again, because the transform changes its arguments
      // in place.
      TEntityGeometry c1 = e1, c2 = e2;
      std::string name1 = Part1, name2 = Part2;
      TObject* inst1 = instances[k * count + size_t(i1)];
      TObject* inst2 = instances[k * count + size_t(i2)];
      PatternTransform(Host1, inst1, c1.Vector, c1.Point, name1);
      PatternTransform(Host2, inst2, c2.Vector, c2.Point, name2);
      PutMate(Name + " Copy" + IntToStr(int64_t(k + 1)), reference(inst1, name1), reference(inst2, name2), MateData,
              c1, c2, false);
    }
  }
}

void WriteCadCam(const std::vector<const TZQEdge*>& Edges) {
  if (Edges.empty()) return;
  Put("with cam;");
  // The record names one part, so the edges of one call must belong to the same part.
  Put("  part=" + Quoted(Edges.front()->PartName) + ";");
  for (const TZQEdge* edge : Edges) {
    std::string line = "  edge=";
    for (size_t i = 0; i + 2 < edge->Points.size(); i += 3)
      line += PointItems(TVector3(edge->Points[i], edge->Points[i + 1], edge->Points[i + 2]));
    Put(line + ";");
  }
}

void WriteCadGear(const TZQGear* Gear) {
  if (!Gear) return;
  const TVector3 p = Gear->FirstPoint();
  const TVector3& n = Gear->Normal;
  Put("with cadgear;");
  Put("  part=" + Quoted(Gear->PartName) + ";");
  Put("  point=" + CadNumber(p[1]) + "," + CadNumber(p[2]) + "," + CadNumber(p[3]) + "; axis=" + CadNumber(n[1]) +
      "," + CadNumber(n[2]) + "," + CadNumber(n[3]) + "; radius=" + CadNumber(Gear->aLength) + ";" +
      " z=" + IntToStr(Gear->Z) + ";");
}

void OpenCadAssembly(const std::string& Name, const std::string& Indent) {
  if (CadTextLines) {
    // These lines take the Indent given, not CadIndent, which changes only afterwards for the
    // records that follow.
    CadTextLines->Add(Indent + "with assembly;");
    CadTextLines->Add(Indent + "  name=" + Quoted(Name) + ";");
  }
  CadIndent = Indent;
}

void CloseCadAssembly(const std::string& Indent) {
  if (CadTextLines) CadTextLines->Add(Indent + "with assemblyend;");
  CadIndent = Indent;
}

void WriteCadTextLines(const std::string& Text) {
  TStringList lines;
  lines.SetText(Text);
  for (int i = 0; i < lines.Count(); ++i) Put(lines[i]);
}

void StorePatternLists() {
  // A mate is copied only when both its parts are sources, so a pattern with one source has no use
  // here. The two stored lists grow together and are matched by index.
  if (PendingPatternSources.size() > 1) {
    PatternSourceLists.push_back(PendingPatternSources);
    PatternInstanceLists.push_back(PendingPatternInstances);
  }
  PendingPatternSources.clear();
  PendingPatternInstances.clear();
}

void ClearPatternLists() {
  PatternSourceLists.clear();
  PatternInstanceLists.clear();
}

}  // namespace zq::cad
