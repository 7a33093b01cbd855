/*
 * Walks the active host document and writes it as CAD text through CadExportHooks.
 * ExportDocumentToCadText prepares the output and the hooks, then ExportAssemblyTree goes down the
 * features with the placement r, M in host units, and ExportPart writes a part with its mass data,
 * points and sketches. The document's mate collection follows after the walk, since it needs the
 * registered part names and the collected patterns. Walk and CadUnitFactor are shared state that
 * describes the part handled last, so they must be set before the calls that read them.
 */
#include "cad/host/CadExport.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "base/LocalisedStrings.h"
#include "cad/data/CadConversion.h"
#include "cad/data/CadPart.h"
#include "cad/data/CadTextWriter.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

using numerics::TMatrix3;
using numerics::TVector3;
using namespace platform;

IHostDocument3D* ActiveHostDocument = nullptr;
int CadBodyCounter = 0;
// Host length units per metre of the part handled last. Lengths from the host are divided by it:
// 250 mm over 1000 gives 0.25 m.
double CadUnitFactor = 1;
// Parts whose bodies were written from an entity, kept so that another entity of the same part
// does not write a second record.
std::vector<IHostPart*> HandledBodyOwners;
TCadExportHooks CadExportHooks;

namespace {

// The part being exported: its name, placement and points (part axes,
// metres).
struct TWalkContext {
  int Progress = 0;
  std::string PartName;
  TMatrix3 M{1.0};
  TVector3 r{0.0};
  std::vector<double> Points;
} Walk;

bool IsPartDocument() { return ActiveHostDocument && ActiveHostDocument->IsPartDocument(); }

// Host objects travel through the writer as TObject handles.
TObject* Handle(IHostPart* P) { return reinterpret_cast<TObject*>(P); }
// The handle is only an address: it may be compared and handed on, but no TObject member may be
// used through it before this cast has turned it back.
IHostPart* PartOf(TObject* H) { return reinterpret_cast<IHostPart*>(H); }

void Progress(int Step, const std::string& Text) {
  if (CadExportHooks.Progress) CadExportHooks.Progress(Step, Text);
}

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

TMatrix3 Transposed(TMatrix3 M) {
  M.Transpose();
  return M;
}

}  // namespace

// ---------------------------------------------------------------- placements

void PlacementToMatrix(IHostPlacement* Placement, TMatrix3& M, TVector3& r) {
  M = TMatrix3(1.0);
  r = TVector3(0.0);
  if (!Placement) return;
  double x, y, z;
  Placement->GetOrigin(x, y, z);
  r = TVector3(x, y, z);
  Placement->GetAxisPoint(0, x, y, z);
  // The host gives a point on the axis, so the origin is subtracted to get a direction: origin
  // (10,0,0) and axis point (10,1,0) give (0,1,0).
  const TVector3 ax = (TVector3(x, y, z) - r).Normalized();
  Placement->GetAxisPoint(1, x, y, z);
  const TVector3 ay = (TVector3(x, y, z) - r).Normalized();
  const TVector3 az = (ax ^ ay).Normalized();
  for (int i = 1; i <= 3; ++i) {
    M._[i][1] = ax[i];
    M._[i][2] = ay[i];
    M._[i][3] = az[i];
  }
}

// The result takes part axes to document axes, with r in host units. A null part or a part
// document gives the unit matrix and a zero shift.
void GlobalPlacement(IHostPart* P, TMatrix3& M, TVector3& r) {
  M = TMatrix3(1.0);
  r = TVector3(0.0);
  if (!P || IsPartDocument()) return;
  IHostFeature* feature = P->GetFeature();
  IHostPart* q = P;
  while (feature && feature->GetOwner()) {
    TMatrix3 M1;
    TVector3 r1;
    PlacementToMatrix(q ? q->GetPlacement() : nullptr, M1, r1);
    M = M1 * M;
    r = r1 + M1 * r;
    feature = feature->GetOwner();
    const int kind = feature->GetKind();
    if (kind == hfComponent) {
      q = dynamic_cast<IHostPart*>(feature->GetObject());
    } else if (kind == hfEntity) {
      auto* e = dynamic_cast<IHostEntity*>(feature->GetObject());
      if (!e || e->GetEntityKind() != heComponentPlace) break;
      feature = e->GetParentFeature();
    }
  }
}

double PartUnitsPerMetre(IHostPart* P) {
  switch (P ? P->GetLengthUnits() : huMetre) {
    case huCentimetre: return 100;
    case huMillimetre: return 1000;
    case huDecimetre: return 10;
    default: return 1;
  }
}

std::string HostFullName(IHostPart* P) {
  IHostFeature* f = P ? P->GetFeature() : nullptr;
  if (!f) return P ? P->GetName() : std::string();
  std::string name = f->GetName();
  // The topmost feature, the one without an owner, is left out of the name: Axle in Frame in the
  // document becomes "Frame.Axle".
  for (IHostFeature* o = f->GetOwner(); o && o->GetOwner(); o = o->GetOwner()) name = o->GetName() + "." + name;
  return name;
}

std::string GetPartFileName(IHostPart* P) {
  const std::string file = P->GetFileName();
  return file.find("constr3d.l3d") != std::string::npos ? P->GetName() : file;
}

void TransformBetweenParts(TObject* S, TObject* T, TVector3& Direction, TVector3& Point, std::string& Name) {
  TMatrix3 MS, MT;
  TVector3 rS, rT;
  GlobalPlacement(PartOf(S), MS, rS);
  GlobalPlacement(PartOf(T), MT, rT);
  rS = rS * (1 / CadUnitFactor);
  rT = rT * (1 / CadUnitFactor);
  Name = HostFullName(PartOf(T));
  // The turn takes a vector from document axes into the source's axes and out again through the
  // target's. A point also follows the origin: between unturned parts at 0 and at (2,0,0), the
  // point (0.1,0,0) becomes (2.1,0,0).
  const TMatrix3 turn = MT * Transposed(MS);
  Direction = turn * Direction;
  Point = rT + turn * (Point - rS);
}

// ---------------------------------------------------------------- the walk

TStringList* ExportDocumentToCadText() {
  CadPartNames.Clear();
  if (!CadTextLines) CadTextLines = std::make_unique<TStringList>();
  CadTextLines->Clear();
  CadPartFiles.Clear();
  TStringList& t = *CadTextLines;
  t.Add("$ Kinemorph CAD format file");
  t.Add("$ Generated from KAMPAS 3D document " + Quoted(ActiveHostDocument ? ActiveHostDocument->GetFileName() : ""));
  t.Add("$");
  t.Add("with main;");
  // ExportPart turns the inertia into document axes, which this switch declares; ReadCadText then
  // leaves it unconverted.
  t.Add("  scinertia=global;");
  t.Add("  image_minset=true;");
  t.Add("  scvertices=local;");
  t.Add(IsPartDocument() ? "  documenttype=part;" : "  documenttype=assembly;");
  CadExportHooks.Progress = ShowConversionProgress;
  CadExportHooks.OpenAssembly = OpenCadAssembly;
  CadExportHooks.CloseAssembly = CloseCadAssembly;
  CadExportHooks.TextLines = WriteCadTextLines;
  CadExportHooks.Part = WriteCadPart;
  CadExportHooks.Mate = WriteCadMate;
  CadExportHooks.Cam = WriteCadCam;
  CadExportHooks.Gear = WriteCadGear;
  CadIndent.clear();
  ExportAssemblyTree();
  CadTextLines->Add("with end;");
  ShowConversionProgress(-1, "");
  HostApi().ResultNULL();
  return CadTextLines.get();
}

void ExportAssemblyTree() {
  CadBodyCounter = 0;
  CadPartFiles.Clear();
  HandledBodyOwners.clear();
  if (!ActiveHostDocument) {
    PatternTransform = nullptr;
    ClearPatternLists();
    return;
  }
  const auto parts = ActiveHostDocument->GetPartCollection(1);
  IHostPart* top = ActiveHostDocument->GetPart(-1);
  if (parts) {
    ConversionStepCount = int(parts->size());
    Walk.Progress = 0;
    if (IHostFeature* f = top ? top->GetFeature() : nullptr) ExportComponentFeatures(f, TVector3(0.0), TMatrix3(1.0), "", 0);
    if (CadExportMateCollection) {
      // Set for this loop only. Mates that ExportFeatureMates writes during the walk get no
      // pattern copies, because the pattern lists are complete only when the walk is over.
      PatternTransform = TransformBetweenParts;
      if (IHostMateCollection* mates = ActiveHostDocument->GetMateCollection()) {
        ConversionStepCount = mates->GetCount();
        for (int i = 0; i < mates->GetCount(); ++i) {
          ExportMate(mates->GetMate(i));
          Progress(i, base::LocalisedStrings(944));
        }
      }
    }
    PatternTransform = nullptr;
    ClearPatternLists();
  } else {
    ExportSubParts(top, TVector3(0.0), TMatrix3(1.0), "");
  }
}

// Returns the number of parts written below Feature. r and M are the placement of the component
// that holds the feature, and only a component changes them on the way down.
int ExportComponentFeatures(IHostFeature* Feature, const TVector3& r, const TMatrix3& M, const std::string& Indent,
                            int Depth) {
  int written = 0;
  const auto items = Feature ? Feature->GetSubFeatures(1, 1) : std::nullopt;
  if (!items) return 0;
  bool groupOpen = false;
  for (IHostFeature* item : *items) {
    // A pattern's instances are met among the sub-features of its own item, so its lists are
    // complete when the next item begins, or after the loop for the last one.
    if (groupOpen) {
      StorePatternLists();
      groupOpen = false;
    }
    if (!item) continue;
    const int k = item->GetKind();
    IHostObject* object = item->GetObject();
    if (k == hfEntity && object) {
      if (auto* e = dynamic_cast<IHostEntity*>(object)) {
        const std::vector<IHostBody*> bodies = e->GetEntityBodies();
        bool skip = false;
        if (!bodies.empty()) {
          IHostPart* o = e->GetEntityPart();
          // When a body of the same part was written before, the item is left out together with
          // its sub-features.
          if (o && std::find(HandledBodyOwners.begin(), HandledBodyOwners.end(), o) != HandledBodyOwners.end()) {
            skip = true;
          } else {
            // ExportPart sets the unit factor only when it is given a part, so for a bare body it
            // must be set here.
            if (o) CadUnitFactor = PartUnitsPerMetre(o);
            Progress(Walk.Progress,
                     base::LocalisedStrings(946) + " " + Quoted("Body" + IntToStr(int64_t(CadBodyCounter + 1))));
            if (o) HandledBodyOwners.push_back(o);
            written += ExportPart(nullptr, bodies.front(), r, M);
          }
        }
        if (skip) continue;
        const int kind = e->GetEntityKind();
        if (kind >= hePatternFirst && kind <= heComponentPattern) PendingPatternSources.clear();
        if (kind == heComponentPattern)
          if (auto* pattern = dynamic_cast<IHostPatternDefinition*>(e->GetDefinition())) {
            const std::vector<IHostObject*> sources = pattern->GetSources();
            if (!sources.empty()) {
              groupOpen = true;
              PendingPatternInstances.clear();
              for (IHostObject* s : sources) {
                auto* part = dynamic_cast<IHostPart*>(s);
                // A source enters only if its part record is already written, so excluded parts
                // stay out.
                if (part && !PartNameByObject(Handle(part)).empty()) PendingPatternSources.push_back(Handle(part));
              }
            }
          }
      }
    }
    switch (k) {
      case hfComponent: {
        auto* P = dynamic_cast<IHostPart*>(object);
        if (!P) break;
        // While sources are pending, a component met counts as an instance; the order of the walk
        // makes the blocks that WriteCadMate counts on.
        if (!PendingPatternSources.empty()) PendingPatternInstances.push_back(Handle(P));
        TMatrix3 M1;
        TVector3 r1;
        PlacementToMatrix(P->GetPlacement(), M1, r1);
        // r1 is given in the parent's axes, so M turns it before it is added: with M a quarter
        // turn about z, r = (0,0,5) and r1 = (2,0,0) give (0,2,5).
        const TVector3 r2 = r + M * r1;
        const TMatrix3 M2 = M * M1;
        if (Depth == 0) ++Walk.Progress;
        Progress(Walk.Progress, base::LocalisedStrings(946) + " " + Quoted(HostFullName(P)));
        if (P->IsDetail()) {
          if (P->IsExcluded() != 1) written += ExportPart(P, nullptr, r2, M2);
        } else {
          if (CadExportHooks.OpenAssembly) CadExportHooks.OpenAssembly(HostFullName(P), Indent + "  ");
          written += ExportComponentFeatures(P->GetFeature(), r2, M2, Indent, Depth + 1);
          if (CadExportHooks.CloseAssembly) CadExportHooks.CloseAssembly(Indent + "  ");
        }
        break;
      }
      case hfEntity: {
        auto* e = dynamic_cast<IHostEntity*>(object);
        if (!e || e->GetEntityKind() != hePoint) written += ExportComponentFeatures(item, r, M, Indent, Depth);
        break;
      }
      case hfMarker:
        break;
      case hfMateGroup:
      case hfMateGroup2:
        if (object) {
          if (auto* mates = dynamic_cast<IHostMateCollection*>(object)) ExportFeatureMates(mates);
        } else {
          written += ExportComponentFeatures(item, r, M, Indent, Depth);
        }
        break;
      default:
        written += ExportComponentFeatures(item, r, M, Indent, Depth);
        break;
    }
  }
  if (groupOpen) StorePatternLists();
  return written;
}

// r and M are copies, so the placement added here reaches the sub-parts but not the caller's other
// children.
int ExportSubParts(IHostPart* P, TVector3 r, TMatrix3 M, const std::string& Indent) {
  if (!P) return 0;
  if (!IsPartDocument()) {
    TMatrix3 M1;
    TVector3 r1;
    PlacementToMatrix(P->GetPlacement(), M1, r1);
    r = r + M * r1;
    M = M * M1;
  }
  int written = 0;
  if (!P->IsDetail()) {
    if (CadExportHooks.OpenAssembly) CadExportHooks.OpenAssembly(HostFullName(P), Indent + "  ");
    for (int i = 0;; ++i) {
      IHostPart* sub = P->GetSubPart(i);
      if (!sub) break;
      written += ExportSubParts(sub, r, M, Indent);
    }
    if (CadExportHooks.CloseAssembly) CadExportHooks.CloseAssembly(Indent);
  } else if (P->IsExcluded() != 1) {
    written += ExportPart(P, nullptr, r, M);
  }
  return written;
}

int ExportPart(IHostPart* P, IHostBody* B, const TVector3& r, const TMatrix3& M) {
  // Counts parts as well as bodies, and also calls that write nothing: after two parts, the first
  // bare body is "Body3".
  ++CadBodyCounter;
  if (!P && !B) return 0;
  Walk.M = M;
  Walk.r = r;
  Walk.Points.clear();
  if (P) {
    // The order matters: ReadHostAttributes scales points and sketches by the unit factor and
    // copies Walk.PartName into cams and gears. Their records therefore come out before the part's
    // own.
    CadUnitFactor = PartUnitsPerMetre(P);
    Walk.PartName = HostFullName(P);
    ReadHostAttributes(P->GetFeature());
    B = P->GetMassBody();
    if (!B)
      if (const auto bodies = P->GetBodyCollection(); bodies && !bodies->empty()) B = bodies->front();
  } else {
    Walk.PartName = "Body" + IntToStr(int64_t(CadBodyCounter));
  }
  if (!B) return 0;
  const THostMassInertia mi = B->GetMassInertia(19);
  const TMatrix3 J({mi.Jxx, mi.Jxy, mi.Jxz, mi.Jxy, mi.Jyy, mi.Jyz, mi.Jxz, mi.Jyz, mi.Jzz});
  const TVector3 position = r * (1 / CadUnitFactor);
  // The inertia is turned into document axes: under a quarter turn about z, Jxx and Jyy change
  // places and Jxy changes sign. The centre below is used unscaled, so the mass data has to come
  // in metres.
  const TMatrix3 Jg = M * J * Transposed(M);
  const TVector3 c = position + M * TVector3(mi.Centre[0], mi.Centre[1], mi.Centre[2]);
  double record[20] = {};
  record[0] = c[1];
  record[1] = c[2];
  record[2] = c[3];
  record[5] = mi.Mass;
  record[6] = Jg._[1][1];
  record[7] = Jg._[2][2];
  record[8] = Jg._[3][3];
  record[9] = Jg._[1][2];
  record[10] = Jg._[1][3];
  record[11] = Jg._[2][3];
  if (P) record[12] = P->IsFixed();
  record[13] = mi.Further;
  if (CadExportHooks.Part)
    CadExportHooks.Part(Walk.PartName, P ? GetPartFileName(P) : Walk.PartName, record, Handle(P), M, position,
                        Walk.Points);
  TStringList lines;
  ExportPartMesh(P, P ? nullptr : B, TVector3(0.0), TMatrix3(1.0), lines);
  return 1;
}

void AddPointEntity(IHostEntity* Entity) {
  if (!Entity || Entity->GetEntityKind() != hePoint) return;
  auto* point = dynamic_cast<IHostPointDefinition*>(Entity->GetDefinition());
  if (!point) return;
  double x, y, z;
  point->GetCoordinates(x, y, z);
  // Stored in part axes, three reals a point; WriteCadPart applies the part's placement, so none
  // is applied here.
  Walk.Points.insert(Walk.Points.end(), {x / CadUnitFactor, y / CadUnitFactor, z / CadUnitFactor});
}

namespace {

// A curve point in metres, carried into the assembly frame unless the
// document is a part.
TVector3 SketchPoint(IHostCurve& C, double t) {
  double x, y, z;
  C.CurvePointAt(t, x, y, z);
  TVector3 p = TVector3(x, y, z) * (1 / CadUnitFactor);
  // Walk.r is still in host units and is scaled like the point: 50 mm along x in an unturned part
  // at x = 1000 mm comes out as 1.05.
  if (!IsPartDocument()) p = Walk.M * p + Walk.r * (1 / CadUnitFactor);
  return p;
}

int EdgeTypeOf(IHostCurve& C) {
  // Later tests overrule earlier ones, so a curve that answers to both arc and circle is type 2;
  // -1 means that none answered.
  int type = -1;
  if (C.IsArc() == 1) type = 1;
  if (C.IsCircle() == 1) type = 2;
  if (C.IsLineSegment() == 1) type = 0;
  if (C.IsEllipse() == 1) type = 3;
  if (C.IsNurbs() == 1) type = 4;
  return type;
}

void ReadSketch(IHostFeature* Item, bool Cam, int Teeth) {
  std::vector<std::unique_ptr<TZQEdge>> edges;
  std::unique_ptr<TZQGear> gear;
  const auto entities = Item->GetEntities(heCurve);
  for (IHostEntity* e : entities ? *entities : std::vector<IHostEntity*>()) {
    if (!e || e->GetEntityKind() != heCurve) continue;
    auto* definition = dynamic_cast<IHostCurveDefinition*>(e->GetDefinition());
    IHostCurve* c = definition ? definition->GetCurve() : nullptr;
    if (!c || c->IsSkipped() == 1) continue;
    const double tmin = c->GetParamMin(), tmax = c->GetParamMax();
    const int type = EdgeTypeOf(*c);
    if (Cam) {
      auto edge = std::make_unique<TZQEdge>();
      edge->PartName = Walk.PartName;
      edge->EdgeType = type;
      // Two points fix a line; other curves get 20 points at equal parameter steps, both ends
      // included: from 0 to 1.9 the step is 0.1.
      const int n = type == 0 ? 2 : 20;
      for (int j = 0; j < n; ++j) {
        const TVector3 p = SketchPoint(*c, tmin + j * (tmax - tmin) / (n - 1));
        edge->Points.insert(edge->Points.end(), {p[1], p[2], p[3]});
      }
      // This is the span of the curve parameter, which need not be a length.
      edge->aLength = tmax - tmin;
      edges.push_back(std::move(edge));
      continue;
    }
    // A curve replaces the gear of the one before it, so the last curve of the sketch decides.
    gear = std::make_unique<TZQGear>();
    gear->PartName = Walk.PartName;
    gear->EdgeType = type;
    gear->Z = Teeth;
    if (type == 2) {
      TMatrix3 Mc;
      TVector3 origin;
      PlacementToMatrix(c->GetCirclePlacement(), Mc, origin);
      const TVector3 centre = (Walk.r + Walk.M * origin) * (1 / CadUnitFactor);
      gear->Points = {centre[1], centre[2], centre[3]};
      const TMatrix3 axes = Walk.M * Mc;
      gear->Normal = TVector3(axes._[1][3], axes._[2][3], axes._[3][3]);
      gear->aLength = c->GetRadius() / CadUnitFactor;
    } else if (std::fabs(tmax) - 2 * M_PI < 1e-6) {
      // With an angle as parameter, the first and third points span the diameter, and the cross
      // product gives the normal on the side from which the curve runs anticlockwise: (1,0,0),
      // (0,1,0) and (-1,0,0) give radius 1, centre 0 and normal (0,0,1).
      const TVector3 p0 = SketchPoint(*c, tmin), p1 = SketchPoint(*c, tmin + M_PI / 2), p2 = SketchPoint(*c, tmin + M_PI);
      gear->aLength = (p0 - p2).abs() / 2;
      gear->Normal = ((p2 - p1) ^ (p0 - p1)).Normalized();
      const TVector3 centre = (p0 + p2) * 0.5;
      gear->Points = {centre[1], centre[2], centre[3]};
    } else {
      gear.reset();  // the last gear made is dropped
    }
  }
  if (Cam) {
    // The hook gets bare pointers to edges that are destroyed when this function returns, so it
    // must not keep them.
    std::vector<const TZQEdge*> list;
    for (const auto& e : edges) list.push_back(e.get());
    if (CadExportHooks.Cam) CadExportHooks.Cam(list);
  } else if (gear && CadExportHooks.Gear) {
    CadExportHooks.Gear(gear.get());
  }
}

}  // namespace

void ReadHostAttributes(IHostFeature* Feature) {
  const auto items = Feature ? Feature->GetSubFeatures(1, 1) : std::nullopt;
  if (!items) return;
  for (IHostFeature* item : *items) {
    if (!item) continue;
    if (item->GetKind() == hfEntity) AddPointEntity(dynamic_cast<IHostEntity*>(item->GetObject()));
    for (uintptr_t attribute : item->GetAttributes()) {
      int k1 = 0, k2 = 0, k3 = 0, k4 = 0;
      double type = 0;
      std::string name;
      try {
        if (HostApi().GetAttrKeysInfo(attribute, k1, k2, k3, k4, type) < 1) continue;
        if (HostApi().ksGetAttrType(type, "", name) < 1) continue;
      } catch (const std::exception&) {
        continue;  // an attribute that cannot be read is passed over
      }
      name = LowerCase(name);
      if (name == "zqpoints") {
        if (const auto points = item->GetEntities(hePoint))
          for (IHostEntity* e : *points) AddPointEntity(e);
      } else if (name == "cam" || name == "zqcam") {
        ReadSketch(item, true, 0);
      } else if (name == "zqgear") {
        // The attribute's first key is taken as the number of teeth.
        ReadSketch(item, false, k1);
      }
    }
    ReadHostAttributes(item);
  }
}

void ExportFeatureMates(IHostMateCollection* Mates) {
  if (!Mates) return;
  // Parts that come later in the walk have no registered name yet, so a mate to them carries the
  // host's full name.
  for (int i = 0; i < Mates->GetCount(); ++i) ExportMate(Mates->GetMate(i));
}

void ExportMate(IHostMate* Mate) {
  if (!Mate) return;
  IHostFeature* feature = Mate->GetMateFeature();
  if (!feature || feature->IsExcluded() == 1) return;
  const std::string name = feature->GetName();
  static const int types[] = {0, 3, 2, 4, 1, 5, 6, 10};
  const int kind = Mate->GetMateKind();
  double record[30] = {};
  // Translates the host's mate kind into the type code of the record: kind 1 gives 3, kind 7 gives
  // 10, and a kind outside the table gives 7.
  record[0] = kind >= 0 && kind <= 7 ? types[kind] : 7;
  const int align = Mate->GetAlignment();
  record[1] = align == -1 ? 2 : align;
  record[3] = Mate->GetDistance() / CadUnitFactor;
  std::string names[2];
  IHostPart* parts[2] = {nullptr, nullptr};
  for (int side = 0; side < 2; ++side) {
    int geometry = 0;
    std::vector<double> values;
    // A side without geometry or object keeps its zeros and an empty name, and the mate is still
    // written.
    if (!Mate->GetMateGeometry(side + 1, geometry, values)) continue;
    if (values.size() > 30) values.resize(30);
    // Values 0 to 7 are read below, so a short answer is filled up with zeros.
    values.resize(std::max<size_t>(values.size(), 8), 0.0);
    IHostEntity* object = Mate->GetMatedObject(side + 1);
    if (!object) continue;
    IHostPart* P = object->GetEntityPart();
    if (P && P->IsExcluded() == 1) return;  // the whole mate goes
    CadUnitFactor = PartUnitsPerMetre(P);
    names[side] = P ? HostFullName(P) : std::string();
    parts[side] = P;
    double* e = record + 4 + 9 * side;
    e[0] = geometry;
    for (int i = 0; i < 3; ++i) {
      e[1 + i] = values[size_t(i)] / CadUnitFactor;
      // A direction has no unit and stays unscaled, while the point and the radii are brought to
      // metres.
      e[4 + i] = values[size_t(3 + i)];
    }
    e[7] = values[6] / CadUnitFactor;
    e[8] = values[7] / CadUnitFactor;
  }
  if (CadExportHooks.Mate) CadExportHooks.Mate(name, names[0], names[1], record, Handle(parts[0]), Handle(parts[1]));
}

}  // namespace zq::cad
