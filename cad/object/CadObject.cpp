/*
 * Turns parsed CAD text into a multibody model and writes that model back out as one text file.
 * Parts come from the text reader. A body is made for each part that has none, and the later build
 * stages walk the body list, so bodies have to exist first. Pictures are tied to bodies by index
 * into the shared picture list, while bodies hold plain pointers to their parts. Saving runs the
 * other way: part and assembly records first, then the model text, settings and window records,
 * which go to disk through a file group.
 */
#include "cad/object/CadObject.h"

#include <cmath>
#include <unordered_set>

#include "base/FileGroup.h"
#include "base/ReadUtil.h"
#include "base/ReadWriteElement.h"
#include "base/Startup.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

using model::TBody;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Inertia data is written with 8 significant digits.
std::string InertiaText(double V) { return FloatToStrF(V, ffGeneral, 8, 5); }

// The cross-product matrix of c.
TMatrix3 Tilde(const TVector3& c) {
  // Indices run from 1, as everywhere in these matrices and vectors. The result times a vector v
  // gives c × v.
  TMatrix3 m(0.0);
  m._[1][2] = -c[3];
  m._[1][3] = c[2];
  m._[2][1] = c[3];
  m._[2][3] = -c[1];
  m._[3][1] = -c[2];
  m._[3][2] = c[1];
  return m;
}

// Trailing separators are dropped first, so "/a/b/" and "/a/b" both give "/a". The result carries
// no trailing separator, and a path without any separator gives an empty string.
std::string FolderOf(const std::string& Path) {
  std::string p = Path;
  while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  const size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// The counterpart of FolderOf: "/a/b/" gives "b", and a path without a separator comes back whole.
std::string NameOf(const std::string& Path) {
  std::string p = Path;
  while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  const size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

// SaveAsCadLines writes these three numbers as tout, step and error, so they are what a model
// carries until something else sets them.
TZQCADObject::TZQCADObject() {
  cTSimulation = 10.0;
  cTInterval = 0.02;
  cIntError = 1e-6;
  AssemblyDocument = true;
}

TZQCADObject::~TZQCADObject() {
  // Bodies and joints point at parts and mates: they go first.
  Clear();
}

// ---------------------------------------------------------------- reading

bool TZQCADObject::ReadZQCadFile(const std::string& NameOrText, bool FromString, bool KeepSize) {
  std::string text = NameOrText;
  if (!FromString) {
    // A missing file still empties the model and parses an empty text, so nothing of the former
    // model remains when false is returned.
    if (!FileExists(NameOrText)) {
      Clear();
      ReadCadText("");
      if (!KeepSize) SetFromZCF();
      return false;
    }
    text = ReadFileBytes(NameOrText);
  }
  // The file's bytes are fetched before this point, so a read that throws leaves the former model
  // in place.
  Clear();
  ReadCadText(text);
  const bool remember = FromString || KeepSize;
  // Taken now because SetFromZCF overwrites both with values derived from the model's extent.
  const double size = fObjectSize;
  const double grid = GridStep();
  if (!KeepSize) SetFromZCF();
  if (remember) {
    SetObjectSize(size);
    SetGridStep(grid);
  }
  const bool result = Parts.Count() > 0;
  if (result && !FromString) RememberModelFolder(NameOrText);
  return result;
}

void TZQCADObject::SetFromZCF() {
  // Bodies come first because pictures and inertia are assigned by walking BodyList. The size is
  // measured last, after Refresh.
  GetBodies();
  ComputeJoints();
  GetCams();
  AssignGO(false);
  AssignInertia();
  Refresh(true);
  SetObjectSize(0.5 * GetGabaritSize());
  LinearIncrement = fObjectSize / 20;
  // The object size rounded to one significant digit.
  const std::string rounded = FloatToStrGeneral(fObjectSize, 1);
  // An object size of 0.37 gives a grid step of 0.4. If the rounded text does not parse, the
  // unrounded size is used.
  SetGridStep(StrToFloatDef(rounded, fObjectSize));
  SetModified(true);
}

// Each test walks the bodies through GetBodyForPart, so calling this repeatedly costs far more
// than one GetBodies.
TBody* TZQCADObject::CreateBody() {
  TPart* part = nullptr;
  for (int i = 0; i < Parts.Count() && !part; ++i)
    if (!GetBodyForPart(Parts[i])) part = Parts[i];
  return part ? CreateBodyForPart(part) : nullptr;
}

// Does not check whether the part already has a body; callers do that. The part must not be null.
// Coordinates are stored as text with 15 significant digits.
TBody* TZQCADObject::CreateBodyForPart(TPart* part) {
  TBody* body = AddBody(part->Name());
  body->Parts.push_back(part);
  for (const TVector3& p : part->Points) {
    auto* point = new model::TZQ3DPoint(this);
    point->SetParent(body);
    for (int c = 1; c <= 3; ++c) point->SetPoint(c, FloatToStrGeneral(p[c], 15));
    body->Points.Add(point);
  }
  for (int i = 0; i < part->FCadPoints.Count(); ++i) {
    auto* point = new model::TZQ3DPoint(this);
    // Name and parent are set after the copy, so they hold whatever ElAssign brought over.
    point->ElAssign(part->FCadPoints[i], false);
    point->SetName(part->FCadPoints[i]->Name());
    point->SetParent(body);
    body->Points.Add(point);
  }
  return body;
}

void TZQCADObject::GetBodies() {
  // What repeating CreateBody until it finds no part gives, in one pass
  // over the parts: a part holds no body yet exactly when none held it
  // before and no body was made for it in this pass.
  std::unordered_set<const TObject*> held;
  for (TBody* b : BodyList)
    for (model::TBasicElement* p : b->Parts) held.insert(p);
  // The insert both tests and marks the part, so a part listed twice still gets one body.
  for (int i = 0; i < Parts.Count(); ++i)
    if (held.insert(Parts[i]).second) CreateBodyForPart(Parts[i]);
}

// Each part's tensor is moved from its own centre to the origin, summed, then moved to the common
// centre by the parallel axis theorem. Two point masses of 1 at x = 1 and x = 3 give Jyy = 1 + 9 =
// 10 about the origin; with M = 2 and centre 2 that becomes 10 - 2·4 = 2.
void TZQCADObject::ComputeBodyInertia(TBody* Body) {
  if (!Body || !Body->BodyData()) return;
  double M = 0;
  TMatrix3 JO(0.0);
  TVector3 s(0.0);
  for (model::TBasicElement* e : Body->Parts) {
    auto* p = dynamic_cast<TPart*>(e);
    if (!p) continue;
    TMatrix3 J(0.0);
    J._[1][1] = p->Ix;
    J._[2][2] = p->Iy;
    J._[3][3] = p->Iz;
    // The products go in with their sign unchanged, so the part must hold them as tensor entries.
    J._[1][2] = J._[2][1] = p->Ixy;
    J._[1][3] = J._[3][1] = p->Ixz;
    J._[2][3] = J._[3][2] = p->Iyz;
    const TMatrix3 t = Tilde(p->CenterOFMass);
    // The square of the cross-product matrix is negative on its diagonal, hence minus here, moving
    // away from the centre, and plus below, moving back to it.
    JO = JO + J - (t * t) * p->mass;
    M += p->mass;
    s = s + p->CenterOFMass * p->mass;
  }
  // Guards the division: when all masses are zero, s is the zero vector and serves as the centre.
  const TVector3 c = M > 0 ? s * (1 / M) : s;
  const TMatrix3 t = Tilde(c);
  const TMatrix3 J = JO + (t * t) * M;
  Body->SetMassBody(InertiaText(M));
  WriteTensor(Body, J, c, InertiaText);
}

// Only the upper triangle is written, so J must be symmetric. The body must have its BodyData.
void TZQCADObject::WriteTensor(TBody* Body, const TMatrix3& J, const TVector3& c, std::string (*Text)(double)) {
  Body->SetIXBody(Text(J._[1][1]));
  Body->SetIYBody(Text(J._[2][2]));
  Body->SetIZBody(Text(J._[3][3]));
  Body->SetIXYBody(Text(J._[1][2]));
  Body->SetIXZBody(Text(J._[1][3]));
  Body->SetIYZBody(Text(J._[2][3]));
  for (int i = 1; i <= 3; ++i) Body->BodyData()->SetRCenter(i, Text(c[i]));
}

void TZQCADObject::AssignInertia() {
  for (TBody* b : BodyList) ComputeBodyInertia(b);
}

int TZQCADObject::PartPictureIndex(const TPart* Part, bool First) const {
  if (!Part) return -1;
  int index = Part->goIndex;
  const std::string file = LowerCase(Trim(Part->FileName));
  // Skipped when the part has its own index. Otherwise a part with goIndex -1 and file "gear.prt"
  // takes index 2 from a part whose file is "Gear.prt" and whose goIndex is 2.
  for (int i = 0; i < Parts.Count() && index < 0; ++i)
    if (Parts[i]->goIndex >= 0 && LowerCase(Trim(Parts[i]->FileName)) == file) index = Parts[i]->goIndex;
  if (index < 0 && !First) index = const_cast<TZQCADObject*>(this)->GOIndexByFileName(Part->FileName);
  // An index past the end of GOList counts as no picture, so callers need only test for a negative
  // value.
  return index < GOList.Count() ? index : -1;
}

// The caller takes ownership of the element returned.
graphics::TGraphicElement* TZQCADObject::CreateGEByPart(TPart* Part, bool First) {
  auto* ge = new graphics::TGraphicElement(this);
  ge->SetGrElementType(graphics::TGrElementKind::GO);
  ge->PartName = Part->Name();
  // A file that made no picture has none.
  const int index = PartPictureIndex(Part, First);
  // The access relies on the GO kind set above: std::get throws if the variant holds another
  // record.
  std::get<graphics::IGORec>(ge->inpelem).Index = index;
  if (index >= 0)
    if (auto* go = dynamic_cast<graphics::TGraphicObject*>(GOList[index]); go && go->GECount() > 0)
      ge->Material = go->GetGE(0)->Material;
  if (Part->GEShift) {
    ge->ElementPosition->SetPosition(Part->r1l);
    ge->ElementPosition->SetOrientation(Part->A1l);
  }
  return ge;
}

std::unique_ptr<graphics::TGraphicObject> TZQCADObject::NewBodyPicture(const std::string& Name) {
  auto go = std::make_unique<graphics::TGraphicObject>(this);
  go->SetName(Name);
  for (int i = 1; i <= 3; ++i) {
    go->sPosition->Axes[i] = 0;
    go->sPosition->Angles[i] = "0";
  }
  return go;
}

// Only bodies of exactly one part are given a picture here; others keep the index they have.
void TZQCADObject::AssignGO(bool AllImages) {
  for (int i = 0; i < BodyList.Count(); ++i) {
    TBody* body = BodyList[i];
    if (body->Parts.size() != 1) continue;
    auto* part = dynamic_cast<TPart*>(body->Parts[0]);
    if (!AllImages && part && CadPartFiles.Count() > 0) {
      auto go = NewBodyPicture("go" + part->Name());
      go->GEList.Add(CreateGEByPart(part, true));
      // Appended at the end, so the indices that parts and bodies already hold stay valid.
      GOList.Add(go.release());
      body->SetGOIndex(GOList.Count() - 1);
    } else if (part) {
      // Uses the part's position in Parts as the picture index, which relies on GOList following
      // the order of the parts.
      body->SetGOIndex(Parts.IndexOf(part));
    }
  }
}

// ---------------------------------------------------------------- saving

void TZQCADObject::CadRecords(TStringList& Lines) {
  for (int i = 0; i < Parts.Count(); ++i) Parts[i]->Save(Lines);
  Assembly->Save(Lines);
  for (int i = 0; i < Gears.Count(); ++i) Gears[i]->Save(Lines);
}

std::string TZQCADObject::SaveToString(bool CadForm) {
  if (!CadForm) return TCadTextModel::SaveToString();
  // The flag is shared by all graphics output, so the caller's setting is put back once the text
  // is made.
  const bool kept = graphics::SaveASCAsText;
  graphics::SaveASCAsText = true;
  TStringList lines;
  CadRecords(lines);
  lines.LineBreak = "\r\n";
  std::string text = lines.Text() + TCadTextModel::SaveToString();
  graphics::SaveASCAsText = kept;
  return text;
}

void TZQCADObject::SaveAsCadLines(TStringList& Lines) {
  CadRecords(Lines);
  // The model text in its CAD form: the meshes of the pictures inline, so
  // that the file opens with its pictures and needs no side file.
  const bool kept = graphics::SaveASCAsText;
  graphics::SaveASCAsText = true;
  TStringList model;
  model.SetText(TCadTextModel::SaveToString());
  graphics::SaveASCAsText = kept;
  while (model.Count() > 0 && Trim(model[model.Count() - 1]).empty()) model.Delete(model.Count() - 1);
  // Drops the model text's closing record so that more records can follow. Trailing blank lines
  // had to go first, or a blank would be removed in its place.
  if (model.Count() > 0) model.Delete(model.Count() - 1);
  for (int i = 0; i < model.Count(); ++i) Lines.Add(model[i]);
  auto num = [](double V) { return FloatToStrGeneral(V, 15); };
  Lines.Add("with integr;");
  Lines.Add("  tout    = " + num(cTSimulation) + ";");
  Lines.Add("  step    = " + num(cTInterval) + ";");
  Lines.Add("  error   = " + num(cIntError) + ";");
  Lines.Add("  coordinates={");
  // Every value is followed by a comma, the last one included.
  for (double x : XInitial) Lines.Add("  " + num(x) + ",");
  Lines.Add("  };");
  Lines.Add("  velocities={");
  for (double v : VInitial) Lines.Add("  " + num(v) + ",");
  Lines.Add("  };");
  if (fonSaveInitial) fonSaveInitial(Lines);
  TStringList records;
  // The callback edits a copy, so its changes reach the file while WindowRecords stays as it was.
  records.Assign(WindowRecords);
  if (fonSaveWindows) fonSaveWindows(records);
  for (int i = 0; i < records.Count(); ++i) Lines.Add(records[i]);
}

std::string TZQCADObject::CadFileBytes() {
  TStringList lines;
  SaveAsCadLines(lines);
  // In the model text's own encoding, which its reader expects (names
  // outside ASCII come back as they were).
  return base::ModelTextBytes(lines);
}

bool TZQCADObject::SaveAsCad(const std::string& FileName) {
  // Made before the group is opened, so a failure while building the text never touches the folder
  // and is thrown to the caller, not turned into false.
  const std::string bytes = CadFileBytes();
  // Replaced as a file group of its folder: the old file stays whole until
  // the new one is on disk in full, whatever stops the save.
  std::string folder = ExtractFileDir(FileName);
  // A bare file name has no folder part, and the group needs one.
  if (folder.empty()) folder = ".";
  try {
    base::TFileGroupWrite group(folder);
    group.Add(ExtractFileName(FileName), bytes);
    group.Commit();
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
    return false;
  }
  RememberModelFolder(FileName);
  return true;
}

// Only adds to the group; committing it is left to the caller that owns it.
void TZQCADObject::AddSideFiles(base::TFileGroupWrite& Group) {
  TCadTextModel::AddSideFiles(Group);
  Group.Add(CadModelFileName, CadFileBytes());
}

// For "/models/gear/Input.dat" the stem matches without regard to case, the path becomes "/models"
// and the name "gear". A file with another stem, or without a folder, gets only the inherited
// handling.
void TZQCADObject::SetDataPath(const std::string& Path) {
  TCadTextModel::SetDataPath(Path);
  const std::string file = NameOf(Path);
  const size_t dot = file.rfind('.');
  const std::string stem = LowerCase(dot == std::string::npos ? file : file.substr(0, dot));
  const std::string folder = FolderOf(Path);
  if (stem != "input" || folder.empty()) return;
  ZQData = true;
  SetPath(FolderOf(folder));
  SetName(NameOf(folder));
  base::ActiveModelFolder = fPath;
  base::ActiveModelName = Name();
}

std::string TZQCADObject::GetFullPath() {
  if (ZQData) return TCadTextModel::GetFullPath() + PathDelim + CadModelFileName;
  return DataFile;
}

// For "/models/gear/input.zqd" the name is "gear" and the folder is "/models" plus a path
// delimiter.
void TZQCADObject::RememberModelFolder(const std::string& FileName) {
  const std::string folder = FolderOf(FileName);
  base::ActiveModelName = NameOf(folder);
  base::ActiveModelFolder = FolderOf(folder) + PathDelim;
}

// ---------------------------------------------------------------- look-ups

TBody* TZQCADObject::GetBodyForPart(TObject* Part) {
  // Lets GetBodyForPartName pass on the result of PartByName unchecked.
  if (!Part) return nullptr;
  for (TBody* b : BodyList)
    for (model::TBasicElement* p : b->Parts)
      if (p == Part) return b;
  return nullptr;
}

TBody* TZQCADObject::GetBodyForPartName(const std::string& PartName) {
  return GetBodyForPart(PartByName(PartName));
}

// Searches only parts held by bodies, so a part still without a body is not found. If an id occurs
// twice, the first in body order wins.
TPart* TZQCADObject::GetPartById(const std::string& Id) {
  for (TBody* b : BodyList)
    for (model::TBasicElement* p : b->Parts)
      if (auto* part = dynamic_cast<TPart*>(p); part && part->GetPartID() == Id) return part;
  return nullptr;
}

// Walks in the same order as GetPartById, so for one id both answer from the same part.
TBody* TZQCADObject::GetBodyById(const std::string& Id) {
  for (TBody* b : BodyList)
    for (model::TBasicElement* p : b->Parts)
      if (auto* part = dynamic_cast<TPart*>(p); part && part->GetPartID() == Id) return b;
  return nullptr;
}

namespace {
// Searches depth first and adds each assembly while returning from the hit, which puts the
// innermost first: a part in a sub-assembly of the root gives sub-assembly, then root. A failed
// search adds nothing.
bool CollectAssemblies(TAssembly* A, TObject* Part, std::vector<TAssembly*>& List) {
  for (TObject* p : A->PartList)
    if (p == Part) {
      List.push_back(A);
      return true;
    }
  for (const auto& sub : A->SubAssemblyList)
    if (CollectAssemblies(sub.get(), Part, List)) {
      List.push_back(A);
      return true;
    }
  return false;
}
}  // namespace

// Appends to List without clearing it. A part outside the tree leaves it unchanged.
void TZQCADObject::GetAssemblyListForPart(std::vector<TAssembly*>& List, TObject* Part) {
  if (Assembly) CollectAssemblies(Assembly.get(), Part, List);
}

}  // namespace zq::cad
