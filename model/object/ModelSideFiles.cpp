// The side files of a model directory (the binary meshes of ASC graphic
// elements in ascdata.ge, the z-surface cell trees in zsurface.dat, the
// snapshot GoPosition.dat) and the identifier files ("par" files).
//
// Side files are found in the model directory read or written last
// (ActiveModelFolder/ActiveModelName). A save replaces them together with
// input.dat (base/FileGroup.h).

#include <algorithm>

#include "base/FileGroup.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "base/WriteUtil.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/RodJoint.h"
#include "model/object/SideFileReport.h"
#include "model/object/ZQMBSObject.h"
#include "model/object/ZSurfaceFile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

// Precision 15 prints a decimal such as 0.1 in its short form. An exact round trip of a double can
// need 17 digits, so the last bits of a position may differ from the value in memory.
std::string Num(double v) { return FloatToStrGeneral(v, 15); }

}  // namespace

// The path is built from the two globals at each call. Loading and saving therefore meet in the
// same folder only while the globals name the same model, and they must be set before any side
// file is touched.
std::string TZQMBSObject::SideFileFolder() {
  return base::ActiveModelFolder + PathDelim + base::ActiveModelName;
}

// ---------------------------------------------------------------- ascdata.ge

bool TZQMBSObject::ASCDataBytes(std::string& Bytes) {
  // False means that there is nothing to store, and Bytes is then left untouched. Callers must
  // test the result before they use the string.
  if (!ASCObjectsExist()) return false;
  TMemoryStream data;
  SaveASCDataToFile(data);
  Bytes = data.DataString();
  return true;
}

// Adds to the caller's group without committing it, so the side files are replaced together with
// whatever else the group holds. One string serves both files because each helper overwrites it
// completely before it returns true.
void TZQMBSObject::AddSideFiles(base::TFileGroupWrite& Group) {
  std::string bytes;
  if (ASCDataBytes(bytes)) Group.Add("ascdata.ge", bytes);
  if (ZSurfaceBytes(bytes)) Group.Add("zsurface.dat", bytes);
}

namespace {

// A group with a single member, so a side file saved alone is replaced in the same way as in a
// full save. Exceptions are not caught here and reach the caller.
void WriteSideFile(const std::string& Folder, const std::string& Name, const std::string& Bytes) {
  base::TFileGroupWrite group(Folder);
  group.Add(Name, Bytes);
  group.Commit();
}

}  // namespace

void TZQMBSObject::SaveGEofASCTypeToBinaryFile() {
  const std::string folder = SideFileFolder();
  std::string bytes;
  // The folder is created before the data is looked at, so it exists afterwards even when there
  // are no ASC objects. In that case an ascdata.ge already there stays as it is.
  if (!ForceDirectories(folder) || !ASCDataBytes(bytes)) return;
  WriteSideFile(folder, "ascdata.ge", bytes);
}

void TZQMBSObject::LoadGEofASCTypeFromBinaryFile() {
  const std::string path = SideFileFolder() + PathDelim + "ascdata.ge";
  // A model without ASC elements and a model without the file both return here silently; neither
  // counts as a failed read.
  if (!ASCObjectsExist() || !FileExists(path)) return;
  // Declared outside the try block so that it still exists for the Warn call, which is reached
  // after a complete read as well as after one broken off by an exception.
  TSideFileReport report;
  try {
    TMemoryStream data;
    const std::string bytes = ReadFileBytes(path);
    data.Write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the stream position behind the last byte. Without this step the reader would
    // start at the end and find no data.
    data.Seek(0, soBeginning);
    LoadGEofASCTypeFromBinaryFile(data);
  } catch (const EFatalError&) {
    // Fatal errors pass through. The handler below swallows the others, so this clause has to
    // stand first.
    throw;
  } catch (...) {
    // Each element keeps its mesh when its block cannot be read.
  }
  report.Warn(path, "each keeps the mesh it had");
}

// ---------------------------------------------------------------- zsurface.dat

// The cell trees of the graphic objects that contacts use as polygonal
// z-surfaces, in the order of GetPolyAsZSurfaceList, back to back.
bool TZQMBSObject::ZSurfaceBytes(std::string& Bytes) {
  if (!ThereArePolyAsZSurfaces()) return false;
  const auto list = GetPolyAsZSurfaceList();
  // An empty list yields no file at all rather than a file of zero length.
  if (list->Count() == 0) return false;
  TMemoryStream data;
  SaveZSurfaceTrees(*list, data);
  Bytes = data.DataString();
  return true;
}

void TZQMBSObject::SaveRegularZSurfaceToFile() {
  std::string bytes;
  if (ZSurfaceBytes(bytes)) WriteSideFile(SideFileFolder(), "zsurface.dat", bytes);
}

void TZQMBSObject::ReadRegularZSurfaceFromFile() {
  if (!ThereArePolyAsZSurfaces()) return;
  const std::string path = SideFileFolder() + PathDelim + "zsurface.dat";
  if (!FileExists(path)) return;
  // The trees are matched to the objects by their place in this list, so it must come out in the
  // same order as when the file was saved.
  const auto list = GetPolyAsZSurfaceList();
  if (list->Count() == 0) return;
  TSideFileReport report;
  try {
    TMemoryStream data;
    const std::string bytes = ReadFileBytes(path);
    data.Write(bytes.data(), int64_t(bytes.size()));
    data.Seek(0, soBeginning);
    // Reading stops at the first object that fails; it and those after it
    // keep their trees.
    ReadZSurfaceTrees(*list, data);
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
  }
  report.Warn(path, "it and the pictures after it keep the surfaces they had until they are calculated again");
}

// ---------------------------------------------------------------- GoPosition.dat

void TZQMBSObject::AssignDataBeyondTextFile(TBasicElement* Source) {
  // A source of another class, a null source and the model itself are all turned away here. The
  // recursion below relies on this, as it passes on fSubSystem of the source without testing it.
  auto* source = dynamic_cast<TZQMBSObject*>(Source);
  if (!source || source == this) return;
  // Objects are paired by index, not by name, so both models must list them in the same order.
  // With 5 objects here and 3 in the source, the first 3 are filled and the other 2 keep their
  // data.
  const int n = std::min(GOList.Count(), source->GOList.Count());
  for (int i = 0; i < n; ++i) GOList[i]->AssignDataBeyondTextFile(*source->GOList[i]);
  for (int i = 0; i < SubsList.Count(); ++i) {
    TSubsystem* s = SubsList[i];
    if (s->fSubsType != ssMBSIncluded || !s->fSubSystem) continue;
    // Subsystems are paired by index as well. Once the source has run out, no later index can have
    // a partner, so the loop ends instead of going on.
    if (i >= source->SubsList.Count()) break;
    if (auto* m = dynamic_cast<TZQMBSObject*>(s->fSubSystem)) m->AssignDataBeyondTextFile(source->SubsList[i]->fSubSystem);
  }
}

void TZQMBSObject::ApplyTransformationToASC(const numerics::TVector3& r, const numerics::TMatrix3& A01) {
  for (TModelGraphicObject* go : GOList) go->ApplyTransformationToASC(r, A01);
}

void TZQMBSObject::SaveGOandPositions() {
  TStringList lines;
  // The pictures' vertices, then the bodies' placements.
  for (TObject* e : ElementsOf(numerics::etGO, true))
    if (auto* go = dynamic_cast<TModelGraphicObject*>(e)) go->SaveGOVertex(lines);
  for (TObject* e : ElementsOf(numerics::etBody, true)) {
    auto* body = dynamic_cast<TBody*>(e);
    if (!body) continue;
    lines.Add("with body; name=\"" + GetElementFullName(body, false) + "\";");
    // The index counts in the graphic list of the body's owner, which need not be this model, so
    // the object is fetched through the owner. Bodies without a picture get no goname line.
    if (body->GOIndex() >= 0) {
      auto* owner = dynamic_cast<TZQCustomObject*>(body->ElOwner());
      TModelGraphicObject* go = owner ? owner->GOList.GetItem(body->GOIndex()) : nullptr;
      if (go) lines.Add("  goname=\"" + GetElementFullName(go, false) + "\"");
    }
    const numerics::TVector3& r = body->Position;
    lines.Add("  position=" + Num(r[1]) + "," + Num(r[2]) + "," + Num(r[3]) + ";");
    std::string orientation = "  orientation=";
    // The matrix is written column by column, and the last entry closes with a semicolon. A
    // quarter turn with [2][1]=1, [1][2]=-1 and [3][3]=1 gives 0,1,0,-1,0,0,0,0,1;
    for (int col = 1; col <= 3; ++col)
      for (int row = 1; row <= 3; ++row)
        orientation += Num(body->Orientation[row][col]) + (col == 3 && row == 3 ? ";" : ",");
    lines.Add(orientation);
  }
  try {
    base::WriteModelTextFile(SideFileFolder() + PathDelim + "GoPosition.dat", lines);
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
  }
}

// ---------------------------------------------------------------- identifier files

bool TZQCustomObject::SaveIdentifiersToStringList(TStringList& List, bool LocalObject, bool ExtSubsystems,
                                                  const std::string& Prefix) {
  // The prefix carries the path of subsystems down to this object. Identifier k in B, itself
  // inside A, is written as "A.B.k = ...", and IdentsReadWithCompare splits that name at its last
  // dot.
  for (int i = 0; i < IdentifierList->Count(); ++i) {
    TIdentifier* id = GetMBSIdentifier(i);
    List.Add(Prefix + id->Name() + " = " + id->Expression());
  }
  if (LocalObject) return true;
  for (TSubsystem* s : SubsList) {
    if (!s->fSubSystem) continue;
    // Subsystems of a separate type are left out with everything below them unless the caller asks
    // for them.
    if (!ExtSubsystems && IsSeparateSubsystemType(s->fSubsType)) continue;
    s->fSubSystem->SaveIdentifiersToStringList(List, false, ExtSubsystems, Prefix + s->fSubSystem->Name() + ".");
  }
  return true;
}

bool TZQCustomObject::SaveIdentifiersToFile(const std::string& aFileName, bool LocalObject, bool ExtSubsystems) {
  TStringList list;
  list.Add("par");
  SaveIdentifiersToStringList(list, LocalObject, ExtSubsystems, "");
  try {
    base::WriteModelTextFile(aFileName, list);
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
  }
  return true;
}

// Compares a file with the model and changes nothing in the model: differences are only collected
// in the lists. Any list may be null, and then that kind of result is dropped.
void TZQCustomObject::IdentsReadWithCompare(const std::string& aFileName, TStringList* NewNames,
                                            TStringList* NewExpr, TStringList* LFound, TStringList* lnFound,
                                            TStringList* ExprToChange) {
  if (!FileExists(aFileName)) return;
  const bool isTxt = ExtractFileExt(aFileName) == ".txt";
  TStringList lines;
  try {
    lines.LoadFromFile(aFileName);
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
    return;
  }
  // Remembers the last path looked up, so a run of lines for one subsystem costs one search.
  // lastFound says that a lookup was made, not that it succeeded; a path that leads nowhere is
  // remembered too.
  std::string lastPath;
  TZQCustomObject* lastTarget = nullptr;
  bool lastFound = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = Trim(lines[i]);
    if (line.empty() || line == "par") continue;
    std::string name, value;
    // The first equals sign divides the line, so later ones stay in the value: "a = b = c" gives
    // the name a and the value "b = c".
    const size_t eq = line.find('=');
    if (eq != std::string::npos) {
      if (eq == 0) continue;
      name = Trim(line.substr(0, eq));
      value = Trim(line.substr(eq + 1));
    } else {
      if (!isTxt) continue;
      // Splitting at the last blank turns "mass   2.5" into mass and 2.5. A value in this form
      // must therefore contain no blanks.
      const size_t blank = line.find_last_of(" \t");
      if (blank == std::string::npos) continue;
      name = Trim(line.substr(0, blank));
      value = Trim(line.substr(blank + 1));
      if (name.empty()) continue;
    }
    TZQCustomObject* target = this;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
      const std::string path = name.substr(0, dot);
      name = name.substr(dot + 1);
      if (path != lastPath || !lastFound) {
        lastPath = path;
        lastTarget = nullptr;
        auto* s = dynamic_cast<TSubsystem*>(GetElementByFullName(numerics::etSubsystem, path));
        if (s && (s->fSubsType == ssMBSIncluded || s->fSubsType == ssMBSExternal || s->fSubsType == ssBallast))
          lastTarget = s->fSubSystem;
        lastFound = true;
      }
      // Lines for a subsystem that is unknown or of another type are skipped; their names are not
      // reported as new.
      if (!lastTarget) continue;
      target = lastTarget;
    }
    if (TIdentifier* id = target->IdentifierList->FindByName(name)) {
      // The expressions are compared as text, so 2 and 2.0 count as different.
      if (id->Expression() != value) {
        if (LFound) LFound->Add(line + " | " + base::LocalisedStrings(2065) + "=" + id->Expression());
        if (ExprToChange) ExprToChange->AddObject(value, id);
      }
    } else {
      // Name and value are added in the same step, so equal indices in the two lists belong
      // together if both started out empty.
      if (NewNames) NewNames->AddObject(name, target);
      if (NewExpr) NewExpr->Add(value);
      if (lnFound) lnFound->Add(line);
    }
  }
}

void TZQMBSObject::CompareParWithOldInput(const std::string& FileName, TStringList* IdentToChange) {
  const std::string path = fPath + PathDelim + Name() + PathDelim + FileName;
  if (FileExists(path)) IdentsReadWithCompare(path, nullptr, nullptr, nullptr, nullptr, IdentToChange);
}

// ---------------------------------------------------------------- data files of time functions

std::unique_ptr<TStringList> TZQMBSObject::GetTFileList() {
  auto list = std::make_unique<TStringList>();
  for (TObject* e : ElementsOf(numerics::etJoint, false)) {
    auto* joint = dynamic_cast<TModelJoint*>(e);
    // The null test comes first because otherwise, with no ExternalBody set, a joint without a
    // second body would compare equal to it and be left out.
    if (!joint || (ExternalBody && joint->Body2() == ExternalBody)) continue;
    // The files lie beside the model text of the joint's main model.
    TZQCustomObject* owner = joint->GetMainOwner();
    if (!owner) continue;
    // A joint of the generalized family can hold a time function in each of its elementary
    // transformations, so one joint may add several files. Nothing here removes duplicates.
    if (TGeneralizedJoint* g = joint->IsGeneralizedFamily() ? joint->GeneralizedData() : nullptr) {
      for (TET* et : g->ETList) {
        TETttrt* data = IsTimeETKind(et->ETType()) ? et->TtRt() : nullptr;
        if (data && data->TimeFunction && data->TimeFunctionType() == tfFile)
          list->Add(owner->GetFullPath() + PathDelim + data->TimeFunction->sFileName);
      }
    } else if (auto* rod = dynamic_cast<TRodJoint*>(joint->JointData())) {
      if (rod->TimeFunction && rod->TimeFunctionType() == tfFile)
        list->Add(owner->GetFullPath() + PathDelim + rod->TimeFunction->sFileName);
    }
  }
  return list;
}

}  // namespace zq::model
