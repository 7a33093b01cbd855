// Sub-models: the subsystem element that places a model inside another,
// its "with subs" record, the multibody sub-model (included, or external:
// read from a model directory of its own) and the ballast layer.
//
// A "with subs" record:
//   with subs<k>; name="<name>"; type=<kind>;
//     <common element lines>
//     [scenevisible=true; ][axis<i>=<n>; angle<i>=<a>; ]ro1x=..; ... ro2z=..;
//     ident=<identifier>;
//     parent=<folder>;            (external kind)
//   or the sub-model's own records (every other kind)
// "type" comes first because it creates the sub-model that reads the rest.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadWriteElement.h"
#include "base/Startup.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "model/object/EquationsProject.h"
#include "model/object/RailWheel.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

std::function<bool(TMBSSubsystem&, const std::string&, const std::string&)> ReadExternalModel;
// Searched in order, after SampleSubsystemsFolder. ReadFromParent appends the folder a user picks,
// so later sub-models of the same run are looked for there too.
std::vector<std::string> SubsystemLibraryPaths;
std::string SampleSubsystemsFolder;
const base::TReadWriteElementClass* ANCFBodyClass = nullptr;

namespace {

// Indexed by the numeric value of TSubsystemType: Save writes the word at that index and
// ReadParameter casts the found index back to the kind, so the order here must stay that of the
// enum.
const char* const kKindWords[7] = {"notype", "mbsincluded", "mbsexternal", "ancfbody", "ballast", "railwheel", "bearing"};

// The placement keys "ro1x" .. "ro2z": point index 0/1 and coordinate 0..2.
bool PlacementKey(const std::string& Key, int& Point, int& Coord) {
  // "ro2y" gives point 1 and coordinate 1, which the reader stores in slot 1 * 3 + 1 = 4 of
  // ssPosition; Save writes slot 4 under the same key.
  if (Key.size() != 4 || Key[0] != 'r' || Key[1] != 'o' || (Key[2] != '1' && Key[2] != '2')) return false;
  if (Key[3] < 'x' || Key[3] > 'z') return false;
  Point = Key[2] - '1';
  Coord = Key[3] - 'x';
  return true;
}

}  // namespace

namespace {

bool HoldsDirectory(const std::string& Folder, const std::string& Name) {
  std::error_code ec;
  // An empty folder is refused first, because joining it with Name would search the working
  // directory. The error code overload turns an unreadable path into false instead of an
  // exception.
  return !Folder.empty() && std::filesystem::is_directory(std::filesystem::path(Folder) / Name, ec);
}

std::string Message(int Number, const std::string& A, const std::string& B, const char* Fallback) {
  std::string s = base::LocalisedStrings(Number);
  if (s.empty()) s = Fallback;
  return Format(s, {A, B});
}

// Stops at one character, so a root such as "/" survives while "/a/b/" becomes "/a/b".
std::string WithoutTrailingDelimiter(std::string Path) {
  while (Path.size() > 1 && Path.back() == PathDelim) Path.pop_back();
  return Path;
}

void ShowWriteError(const std::string& File) {
  // The message of error code 209 is the text 274.
  base::ShowProgramMessage(Message(274, File, "", "Cannot create the folder or the file %s."), base::mtError,
                           base::TMsgDlgButtons{base::mbOK}, 0, false);
}

// The directory of the top-level model above M: its path and name.
std::string TopFolder(TZQMBSObject* M) {
  // Climbs the owners to the outermost model; the self test ends the climb at a model that is its
  // own owner. M must not be null.
  TZQCustomObject* top = M;
  while (top->ElOwner() && top->ElOwner() != top) top = top->ElOwner();
  return top->Path() + PathDelim + top->Name();
}

// The first of the sample folder and the library folders that holds Name.
std::string FindInLibrary(const std::string& Name) {
  // The sample folder wins over a library folder that holds the same name.
  if (HoldsDirectory(SampleSubsystemsFolder, Name)) return SampleSubsystemsFolder;
  for (const std::string& f : SubsystemLibraryPaths)
    if (HoldsDirectory(f, Name)) return f;
  return {};
}

}  // namespace

// Accepts one path component only: "wheel_1" passes, while "../a", "c:x" and an empty name do not.
// Reading the parent key, ReadFromParent and SaveToParent all apply it before they join the name
// to a folder.
bool IsPlainFolderName(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == "..") return false;
  return std::none_of(Name.begin(), Name.end(), [](char c) {
    // Without the cast, bytes above 127 would be negative where char is signed and would be
    // refused as control characters, and with them any UTF-8 name outside ASCII.
    return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32;
  });
}

// ---------------------------------------------------------------- subsystem element

const base::TReadWriteElementClass* TSubsystem::GetSubsClass() const {
  // Included and external models share one class; the difference lies in where their content is
  // read from and saved to. A null result means that no sub-model can be created for the kind.
  switch (fSubsType) {
    case ssMBSIncluded:
    case ssMBSExternal: return TMBSSubsystem::StaticClass();
    case ssBallast: return TBallast::StaticClass();
    case ssRailWheel: return TRailWheel::StaticClass();
    case ssBearing: return BearingClass;
    case ssANCFBody: return ANCFBodyClass;
    default: return nullptr;
  }
}

// Only links the two objects: the previous sub-model is not deleted and OwnsSubSystem is left
// alone, so the caller settles ownership. The back link lets the sub-model ask for its kind and
// element name while it reads its parent folder.
void TSubsystem::SetSubSystem(TZQCustomObject* Value) {
  fSubSystem = Value;
  if (auto* m = dynamic_cast<TZQMBSObject*>(Value)) m->fOwnerSubsystem = this;
  ElementListsChanged(numerics::etNoType);
}

void TSubsystem::SetSubsType(TSubsystemType Value) {
  // Setting the same kind again keeps the existing sub-model and its content. Any other call
  // discards the content, unless the sub-model is not owned by this element.
  if (Value == fSubsType && fSubSystem) return;
  TZQCustomObject* old = fSubSystem;
  // Detached before it is deleted, so that whoever reacts to the list change no longer reaches the
  // old sub-model through this element.
  SetSubSystem(nullptr);
  if (OwnsSubSystem) delete old;
  OwnsSubSystem = false;
  fSubsType = Value;
  if (Value != ssNoType)
    if (const base::TReadWriteElementClass* cls = GetSubsClass()) {
      auto* sub = dynamic_cast<TZQCustomObject*>(cls->Create(ElOwner()));
      if (sub) {
        OwnsSubSystem = true;
        sub->SetElOwner(ElOwner());
        SetSubSystem(sub);
        if (ElOwner()) sub->SetObjectSize(ElOwner()->ObjectSize());
      }
    }
  ElementListsChanged(numerics::etNoType);
}

std::string TSubsystem::GetSubsPosition(int Index1, int Index2) const {
  auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem);
  if (!m || Index1 < 1 || Index1 > 2 || Index2 < 1 || Index2 > 3) return {};
  // Indices count from 1: point 2, coordinate 3 is slot (2 - 1) * 3 + 3 - 1 = 5, the last of the
  // six.
  return m->ssPosition[size_t((Index1 - 1) * 3 + Index2 - 1)];
}

// Stores the text and computes nothing; a caller that needs the placement brought up to date runs
// CalcSSPosition afterwards, as ElAssignBase does. Indices out of range are ignored.
void TSubsystem::SetSubsPosition(int Index1, int Index2, const std::string& Value) {
  auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem);
  if (!m || Index1 < 1 || Index1 > 2 || Index2 < 1 || Index2 > 3) return;
  m->ssPosition[size_t((Index1 - 1) * 3 + Index2 - 1)] = Value;
}

int32_t TSubsystem::GetSubsAngleIndices(int i) const {
  auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem);
  return m && i >= 1 && i <= 3 ? m->AxisIndicies[size_t(i - 1)] : 0;
}

void TSubsystem::SetSubsAngleIndices(int i, int32_t Value) {
  if (auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem); m && i >= 1 && i <= 3) m->AxisIndicies[size_t(i - 1)] = Value;
}

double TSubsystem::GetSubsAngles(int i) const {
  auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem);
  return m && i >= 1 && i <= 3 ? m->Angles[size_t(i - 1)] : 0.0;
}

void TSubsystem::SetSubsAngles(int i, double Value) {
  if (auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem); m && i >= 1 && i <= 3) m->Angles[size_t(i - 1)] = Value;
}

std::string TSubsystem::GetSubsIdentifier() const {
  auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem);
  return m ? m->ObjectIdentifier() : std::string();
}

void TSubsystem::SetSubsIdentifier(const std::string& Value) {
  if (auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem)) m->SetObjectIdentifier(Value);
}

void TSubsystem::SetName(const std::string& Value) {
  TBasicElement::SetName(Value);
  if (fSubSystem) fSubSystem->SetName(Value);
}

void TSubsystem::SetElOwner(TZQCustomObject* Value) {
  TBasicElement::SetElOwner(Value);
  // The test keeps a sub-model from becoming its own owner when it is itself passed as the new
  // owner.
  if (fSubSystem && fSubSystem != Value) fSubSystem->SetElOwner(Value);
}

void TSubsystem::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TSubsystem*>(Source);
  if (!src) return;
  // The kind comes first because it creates the sub-model that receives the content. The name is
  // set last, so that the sub-model bears this element's name whatever the copy brought along.
  SetSubsType(src->fSubsType);
  if (fSubSystem && src->fSubSystem) {
    fSubSystem->ElAssign(src->fSubSystem, KeepHandle);
    fSubSystem->SetName(Name());
  }
}

// Copies the kind, name, handle, placement and identifier but not the model inside, which ElAssign
// does copy. After a change of kind the sub-model is therefore a newly created one.
void TSubsystem::ElAssignBase(TSubsystem* Source, bool KeepHandle) {
  if (!Source) return;
  // Must precede the setters below: they write into the sub-model and do nothing while there is
  // none.
  SetSubsType(Source->fSubsType);
  SetName(Source->Name());
  for (int i = 1; i <= 3; ++i) {
    SetSubsAngleIndices(i, Source->GetSubsAngleIndices(i));
    SetSubsAngles(i, Source->GetSubsAngles(i));
    SetSubsPosition(1, i, Source->GetSubsPosition(1, i));
    SetSubsPosition(2, i, Source->GetSubsPosition(2, i));
  }
  fHandle = Source->Handle();
  if (auto* src = dynamic_cast<TZQMBSObject*>(Source->fSubSystem)) {
    if (auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem)) {
      m->SetName(Source->Name());
      m->SetObjectIdentifier(src->ObjectIdentifier());
      // Both calculations run only after the angles, position texts and identifier are in place,
      // since the setters above leave derived positions as they were.
      m->CalcSSPosition();
      m->CalcSystemPosition(false, nullptr);
    }
  }
  // An ANCF body is its kind and parameters: they are copied too.
  if (fSubsType == ssANCFBody && fSubSystem && Source->fSubSystem) fSubSystem->ElAssign(Source->fSubSystem, false);
}

// Touches only the six placement texts and returns the sum of their replacement counts. The
// placement is recalculated even when that sum is 0.
int32_t TSubsystem::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem);
  if (!m) return 0;
  int32_t n = 0;
  for (std::string& text : m->ssPosition) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  m->CalcSSPosition();
  return n;
}

void TSubsystem::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBasicElement::Scan(ScanProc, Info);
  // An ANCF body's parameters are expressions of the owner's identifiers;
  // other sub-models keep their own identifiers.
  if (fSubsType == ssANCFBody && fSubSystem) fSubSystem->Scan(ScanProc, Info);
}

void TSubsystem::Verify(TStringList& Lists, const std::string& elName, TObject*) {
  // With a sub-model the check is entirely its own; an element without one is itself the finding.
  if (fSubSystem) {
    fSubSystem->Verify(Lists, fSubSystem->Name(), this);
    return;
  }
  Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(233), this);
}

bool TSubsystem::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicElement::ReadParameter(Key, Value, Err)) return true;
  // Common element keys were tried first; what remains goes to the sub-model. Before "type" has
  // created one, such a key is refused.
  if (Key != "type") return fSubSystem ? fSubSystem->ReadParameter(Key, Value, Err) : false;
  const std::string word = AnsiLowerCase(Trim(Value));
  // Accepted without effect: a sub-model that already exists stays.
  if (word == "notype") return true;
  int kind = -1;
  for (int k = 1; k < 7; ++k)
    if (word == kKindWords[k]) kind = k;
  // A kind this program does not know, or whose class has not started
  // (the ANCF module), cannot be read: its records would land in the owner.
  if (kind < 0) {
    Err = base::rcBadStatement;
    base::ShowProgramMessage(Message(272, Name() + ": type=" + Value, "", "Error %s"), base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
    return false;
  }
  const auto previous = fSubsType;
  // GetSubsClass looks at fSubsType, so the kind is set just for the question. It must be put
  // back: otherwise SetSubsType would see an unchanged kind beside an existing sub-model and
  // return early, and a refused kind would remain on the element.
  fSubsType = TSubsystemType(kind);
  const bool known = GetSubsClass() != nullptr;
  fSubsType = previous;
  if (!known) return false;
  SetSubsType(TSubsystemType(kind));
  // The name stands ahead of "type" in a saved record, so it was read before this sub-model
  // existed and has to be handed on now.
  if (fSubSystem) fSubSystem->SetName(Name());
  return true;
}

void TSubsystem::Save(TStringList& Lines) {
  auto* sub = dynamic_cast<TMBSSubsystem*>(fSubSystem);
  if (!sub) return;
  auto* owner = dynamic_cast<TZQMBSObject*>(ElOwner());
  // The number is the position in the owner's list counted from 1, so the first element writes
  // "with subs1"; without an owner it is 1.
  const int k = owner ? owner->SubsList.IndexOf(this) + 1 : 1;
  // Double quotes in the name become single ones, since a double quote would end the quoted value
  // early on reading.
  Lines.Add("with subs" + std::to_string(k) + "; name=\"" + StringReplaceAll(Name(), "\"", "'") +
            "\"; type=" + kKindWords[int(fSubsType)] + "; ");
  TBasicElement::Save(Lines);
  Lines.Add("  ");
  if (sub->SceneVisible) base::WriteStringParameter(Lines, "true", "scenevisible");
  for (int i = 0; i < 3; ++i) {
    // An axis and its angle are written as a pair or not at all: axis 3 with angle 0 leaves no
    // trace, and neither does an angle without an axis.
    if (sub->AxisIndicies[size_t(i)] == 0 || sub->Angles[size_t(i)] == 0) continue;
    base::WriteIntegerParameter(Lines, sub->AxisIndicies[size_t(i)], "axis" + std::to_string(i + 1));
    base::WriteRealParameter(Lines, sub->Angles[size_t(i)], "angle" + std::to_string(i + 1));
  }
  static const char* const keys[6] = {"ro1x", "ro1y", "ro1z", "ro2x", "ro2y", "ro2z"};
  for (int i = 0; i < 6; ++i) base::WriteStringParameter(Lines, sub->ssPosition[size_t(i)], keys[i]);
  Lines.Add("  ident=" + sub->ObjectIdentifier() + "; ");
  // An external model leaves only its folder name here; its content goes to its own directory
  // through SaveToParent. For other kinds the virtual Save adds what the class needs, such as the
  // ballast's dimension.
  if (fSubsType == ssMBSExternal)
    Lines.Add("  parent=" + sub->ParentName + "; ");
  else
    sub->Save(Lines);
}

int TSubsystem::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // The element's keys end at the first header it does not take: the first
  // record of the embedded model, pushed back for it.
  int cmd = TBasicElement::ReadClassParameters(Reader, S);
  // After an error the reader's position cannot be relied on, so the embedded model is not
  // started.
  if (Reader.Err_Code != 0) return cmd;
  // An ANCF body's keys belong to the element's own record (up to its
  // "with localend;"): it embeds no model text.
  if (fSubSystem && fSubsType != ssMBSExternal && fSubsType != ssANCFBody) {
    if (auto* m = dynamic_cast<TZQMBSObject*>(fSubSystem)) {
      std::string pending;
      m->ReadClassParameters(Reader, pending);
      m->OnBodyListChanged();
    }
    // The embedded model ends with its own "with end;": the owner's text
    // goes on after it.
    if (Reader.Err_Code == 0) Reader.FlagEnd = false;
    // Takes up the element's own keys again behind the embedded model.
    cmd = TBasicElement::ReadClassParameters(Reader, S);
  }
  if (auto* owner = dynamic_cast<TZQMBSObject*>(ElOwner())) owner->OnBodyListChanged();
  // The records just read may have carried a name of their own; the element's name prevails.
  if (fSubSystem) fSubSystem->SetName(Name());
  return cmd;
}

// ---------------------------------------------------------------- multibody sub-model

TMBSSubsystem::TMBSSubsystem(TObject* Owner) : TZQMBSObject(Owner) {
  BasicElementType = numerics::etMBSSubsystem;
}

bool TMBSSubsystem::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TZQMBSObject::ReadParameter(Key, Value, Err)) return true;
  int point = 0, coord = 0;
  if (PlacementKey(Key, point, coord)) {
    ssPosition[size_t(point * 3 + coord)] = Value;
    return true;
  }
  if (Key.size() == 5 && (Key.rfind("axis", 0) == 0 || Key.rfind("angle", 0) == 0)) {
    // "axis1".."axis3" (five letters); the angles are handled below.
    if (Key.rfind("axis", 0) == 0 && Key[4] >= '1' && Key[4] <= '3') {
      AxisIndicies[size_t(Key[4] - '1')] = base::ReadIntegerValue(Value, Err);
      return true;
    }
  }
  // The digit picks the slot from 1, so "angle2" fills Angles[1].
  if (Key.size() == 6 && Key.rfind("angle", 0) == 0 && Key[5] >= '1' && Key[5] <= '3') {
    Angles[size_t(Key[5] - '1')] = base::ReadRealValue(Value, Err);
    return true;
  }
  if (Key == "ident") {
    SetObjectIdentifier(Trim(Value));
    return true;
  }
  if (Key == "scenevisible") {
    SceneVisible = AnsiLowerCase(Value) == "true";
    return true;
  }
  if (Key == "parent") {
    const std::string name = base::UnquoteValue(Trim(Value));
    // The name is looked up inside model folders: anything that would lead
    // out of them is refused.
    if (!IsPlainFolderName(name)) {
      Err = 300;
      return false;
    }
    ParentName = name;
    // For an external kind this key loads the model at once, which needs the back link and the
    // kind to be set already. For other kinds the name is merely kept. A failed load makes the key
    // itself fail with error 300.
    if (fOwnerSubsystem && fOwnerSubsystem->SubsType() == ssMBSExternal) {
      if (!ReadFromParent(name)) {
        Err = 300;
        return false;
      }
      // The model's file may have brought its own name, so the element's is restored.
      SetName(fOwnerSubsystem->Name());
    }
    return true;
  }
  return false;
}

void TMBSSubsystem::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TZQMBSObject::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TMBSSubsystem*>(Source);
  if (!src) return;
  Angles = src->Angles;
  ssPosition = src->ssPosition;
  ParentName = src->ParentName;
  SetObjectIdentifier(src->ObjectIdentifier());
  SceneVisible = src->SceneVisible;
}

std::string TMBSSubsystem::GetFullPath() {
  // The folder of a sub-model is named by ParentName, which may differ from the element's name.
  if (ParentName.empty()) return TZQMBSObject::GetFullPath();
  return Path() + PathDelim + ParentName;
}

std::string TMBSSubsystem::GetParentPath() {
  std::string result;
  if (fOwnerSubsystem && IsSeparateSubsystemType(fOwnerSubsystem->SubsType()) && !ParentName.empty()) {
    // Without an owner the climb would end at this sub-model itself, so the active model's folder
    // serves as the base.
    const std::string base = ElOwner() ? TopFolder(this) : base::ActiveModelFolder;
    result = HoldsDirectory(base, ParentName) ? base : FindInLibrary(ParentName);
  }
  // Covers the other kinds and names found nowhere. The trailing delimiter has to go first: the
  // directory part of "/m/a/" is "/m/a", but that of "/m/a" is the wanted "/m".
  if (result.empty()) result = ExtractFileDir(WithoutTrailingDelimiter(GetFullPath()));
  return result;
}

bool TMBSSubsystem::ReadFromParent(const std::string& aParent) {
  if (aParent.empty() || !IsPlainFolderName(aParent)) return false;
  // A reader installed by the host (or a test) replaces the search.
  if (ReadExternalModel) return ReadExternalModel(*this, ParentPath, aParent);
  if (!ElOwner()) return false;
  auto readFrom = [&](const std::string& Folder) {
    // Reading a model can change which model counts as active. The outer model is still being
    // read, so its folder and name are put back whether or not the read succeeded.
    const std::string oldFolder = base::ActiveModelFolder, oldName = base::ActiveModelName;
    const bool ok = ReadFromFile(Folder + PathDelim + aParent);
    base::ActiveModelFolder = oldFolder;
    base::ActiveModelName = oldName;
    SetPath(Folder);
    ParentPath = Folder;
    return ok;
  };
  const std::string top = TopFolder(this);
  const std::string ownerFolder = ElOwner()->GetFullPath();
  bool read = false;
  // The nearest folder wins: the owner's, then the top model's, then the libraries. Only the first
  // that holds the name is read; if that read fails, the others are not tried and the user is
  // asked.
  if (HoldsDirectory(ownerFolder, aParent))
    read = readFrom(ownerFolder);
  else if (HoldsDirectory(top, aParent))
    read = readFrom(top);
  else if (const std::string lib = FindInLibrary(aParent); !lib.empty())
    read = readFrom(lib);
  if (read) return true;
  const std::string elementName = fOwnerSubsystem ? fOwnerSubsystem->Name() : Name();
  // The outer loop asks again after a chosen folder held the sub-model but could not be read; the
  // inner one repeats the dialog while the choice does not hold it. Declining or cancelling ends
  // both with false.
  for (;;) {
    if (base::BatchMode || base::IsUnattendedRun()) {
      // The host ends a batch run; here the key fails and the run goes on.
      base::ShowProgramMessage(Message(888, aParent, elementName, "The sub-model %s of the element %s cannot be read."),
                               base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
      return false;
    }
    if (base::ShowProgramMessage(Message(234, aParent, elementName, "The folder of the sub-model %s (element %s) was not found. Look for it?"),
                                 base::mtWarning, base::TMsgDlgButtons{base::mbYes, base::mbNo}) != platform::mrYes)
      return false;
    for (;;) {
      platform::TFileDialogRequest request;
      request.Mode = platform::TFileDialogMode::Folder;
      request.Title = Message(316, "", "", "Folder of the sub-model");
      request.InitialDir = top;
      const platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
      if (!answer.Accepted) return false;
      const std::string chosen = WithoutTrailingDelimiter(answer.FileName);
      if (HoldsDirectory(chosen, aParent)) {
        SubsystemLibraryPaths.push_back(chosen);
        // The library search again, which finds it now.
        if (readFrom(FindInLibrary(aParent))) return true;
        break;
      }
      if (base::ShowProgramMessage(Message(235, aParent, "", "The chosen folder does not hold the sub-model %s. Choose again?"),
                                   base::mtWarning, base::TMsgDlgButtons{base::mbYes, base::mbNo}) != platform::mrYes)
        return false;
    }
  }
}

bool TMBSSubsystem::SaveToParent() {
  // Only a plain folder name is written to: nothing outside the model tree.
  if (!IsPlainFolderName(ParentName)) return false;
  // ParentPath is the folder the model was last read from, so the save goes back to the same
  // place.
  const std::string dir = ParentPath + PathDelim + ParentName;
  const std::string file = dir + PathDelim + "input.dat";
  {
    // Proves the file can be written without touching it.
    std::error_code ec;
    std::ofstream probe(dir + PathDelim + ".input.dat.probe", std::ios::binary);
    const bool ok = bool(probe);
    // Closed before removal, because some platforms refuse to delete an open file.
    probe.close();
    std::filesystem::remove(dir + PathDelim + ".input.dat.probe", ec);
    if (!ok) {
      ShowWriteError(file);
      return false;
    }
  }
  TStringList lines;
  Save(lines);
  try {
    base::WriteModelTextFile(file, lines);  // temporary file and rename
  } catch (...) {
    // An exception from the writer ends as a message and false, and the model keeps its modified
    // mark.
    ShowWriteError(file);
    return false;
  }
  // The compiled equations of that directory are out of date.
  std::error_code ec;
  // The error code is ignored: a directory without compiled equations is an ordinary case.
  std::filesystem::remove(dir + PathDelim + EquationsLibraryName(), ec);
  SetModified(false);
  return true;
}

// ---------------------------------------------------------------- ballast

bool TBallast::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TMBSSubsystem::ReadParameter(Key, Value, Err)) return true;
  if (Key != "dimension") return false;
  Dimension = base::ReadIntegerValue(Value, Err);
  return true;
}

void TBallast::Save(TStringList& Lines) {
  // Goes ahead of the model's records because the embedded model closes with its own "with end;",
  // after which the keys belong to the enclosing element.
  Lines.Add("    dimension=" + std::to_string(Dimension) + ";");
  TMBSSubsystem::Save(Lines);
}

void TBallast::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TMBSSubsystem::ElAssign(Source, KeepHandle);
  // A source of another class leaves the dimension unchanged.
  if (auto* src = dynamic_cast<TBallast*>(Source)) Dimension = src->Dimension;
}

// ---------------------------------------------------------------- queries

int32_t TZQMBSObject::NumberOfRWheels() const {
  int32_t n = 0;
  for (const TSubsystem* s : SubsList) {
    // A wheelset is also a multibody object, so both tests apply to it: it counts as one and is
    // then searched for nested ones. Two wheelsets beside a sub-model holding two more give 4.
    if (dynamic_cast<const TRailWheel*>(s->SubSystem())) ++n;
    if (auto* m = dynamic_cast<const TZQMBSObject*>(s->SubSystem())) n += m->NumberOfRWheels();
  }
  return n;
}

bool TZQMBSObject::BearingPresented() const {
  for (const TSubsystem* s : SubsList) {
    // The kind alone is not enough: a bearing element whose sub-model could not be created does
    // not count.
    if (s->SubsType() == ssBearing && s->SubSystem()) return true;
    if (auto* m = dynamic_cast<const TZQMBSObject*>(s->SubSystem()); m && m->BearingPresented()) return true;
  }
  return false;
}

bool TZQMBSObject::HasExtSubsystems() {
  // The cast relies on ElementsOf returning only TSubsystem objects for etSubsystem; nested
  // sub-models are included.
  for (TObject* o : ElementsOf(numerics::etSubsystem, true))
    if (IsSeparateSubsystemType(static_cast<TSubsystem*>(o)->SubsType())) return true;
  return false;
}

std::unique_ptr<TStringList> TZQMBSObject::GetExtSubsPaths() {
  auto list = std::make_unique<TStringList>();
  std::vector<std::string> seen;
  for (TObject* o : ElementsOf(numerics::etSubsystem, true)) {
    auto* s = static_cast<TSubsystem*>(o);
    if (!IsSeparateSubsystemType(s->SubsType())) continue;
    auto* m = dynamic_cast<TMBSSubsystem*>(s->SubSystem());
    if (!m) continue;
    // Duplicates are judged by folder name, not by full path: two elements with the same
    // ParentName give one entry, the path of the first one met.
    if (std::find(seen.begin(), seen.end(), m->ParentName) != seen.end()) continue;
    seen.push_back(m->ParentName);
    list->Add(m->Path() + PathDelim + m->ParentName);
  }
  return list;
}

}  // namespace zq::model
