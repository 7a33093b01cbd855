// The model directory: reading the model text of a directory, a single file
// or a string into a model object, the "with main;" record, and writing the
// whole model text back in its fixed order, with numbered history copies of
// input.dat and the side files beside it.
//
// Every file is replaced atomically (temporary file, flush, rename), so a
// save cut off at any point leaves each file whole, old or new.

#include <algorithm>
#include <cmath>

#include "base/FileGroup.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadChecks.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "base/WriteUtil.h"
#include "expr/ParameterReaders.h"
#include "model/elements/DyxInp.h"
#include "model/elements/InputOptions.h"
#include "model/object/EquationsProject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

#include <filesystem>

namespace zq::model {

// Turns model text into a model object and back. Reading goes from ReadFromFile or ReadFromString
// to ReadClassParameters, which walks from section header to section header and hands each key of
// a section to ReadParameter. The model class tries its base class first at every step and adds
// its own keys and recalculation. Writing goes the other way: Save fills a line list, and the file
// methods put that list on disk. ReadParameter and Save have to agree on key names, units and
// index offsets, and ModelFileVersion carries the version of the text read last.
int32_t ModelFileVersion = 0;

namespace {

constexpr int SectionMain = 18;
constexpr int SectionConst = 14;
constexpr int SectionCExpr = 15;
constexpr int SectionCnstPages = 21;
constexpr int SectionEGravity = 52;
constexpr int SectionImages = 31;

// The version the model text is written with.
constexpr int32_t CurrentModelVersion = 90;

// Heading lines between the sections of the model text.
constexpr int HeadingBodies = 309, HeadingJoints = 310, HeadingBipolar = 311, HeadingLinear = 312,
              HeadingContact = 313, HeadingApplied = 314, HeadingSubsystems = 315, HeadingCollision = 90002;

// A text "Bodies" goes out as "$ Bodies", one that already starts with $ stays as it is, and an
// empty text gives a bare "$ ".
std::string Heading(int Number) {
  std::string s = base::LocalisedStrings(Number);
  // The reader skips the heading only as a comment line.
  if (s.empty() || s[0] != '$') s = "$ " + s;
  return s;
}

// Fallback stands in when the message table has no text for Number. Both texts are formatted with
// the single argument Arg, so a fallback needs exactly one %s.
std::string MessageWith(int Number, const std::string& Arg, const char* Fallback) {
  std::string s = base::LocalisedStrings(Number);
  if (s.empty()) s = Fallback;
  return Format(s, {Arg});
}

// Brackets and braces count as blanks, so "{1 0 0} (2)" gives 1, 0, 0, 2. An item that is not a
// number makes the result false and leaves in Out the numbers before it. An empty text succeeds
// with an empty Out, which is why the callers also check the count.
bool ParseReals(const std::string& Value, std::vector<double>& Out) {
  std::string text = Value;
  for (char& c : text)
    if (c == '\t') c = ' ';
  // Items are separated by blanks.
  Out.clear();
  std::string item;
  // Converts the item collected so far. It runs at every blank, so a run of blanks arrives here
  // with an empty item, which is no error.
  auto flush = [&]() -> bool {
    if (item.empty()) return true;
    int32_t err = 0;
    double v = base::ReadRealValue(item, err);
    if (err != 0) return false;
    Out.push_back(v);
    item.clear();
    return true;
  };
  for (char c : text) {
    if (c == '{' || c == '}' || c == '(' || c == ')') c = ' ';
    if (c == ' ') {
      if (!flush()) return false;
    } else {
      item += c;
    }
  }
  // The last number has no blank after it and is still waiting in item.
  return flush();
}

// Removes one delimiter only. The directory read takes the part after the last delimiter as the
// model name, and with a trailing delimiter that name would be empty.
std::string StripTrailingDelimiter(std::string Path) {
  if (!Path.empty() && Path.back() == PathDelim) Path.pop_back();
  return Path;
}

}  // namespace

// ---------------------------------------------------------------- "with main;" keys

bool TZQCustomObject::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The result tells whether the key is known; a bad value is reported through Err, and the key
  // still counts as taken. Keys that the base class accepts never reach the branches below.
  if (TVisualElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "objectidentifier") {
    fMainObjectIdentifier = Value;
  } else if (Key == "version") {
    int32_t v;
    // An unreadable version counts as the current one and leaves FromOldVersion as it was.
    if (!TryStrToInt(Trim(Value), v)) {
      ModelFileVersion = CurrentModelVersion;
      return true;
    }
    ModelFileVersion = v;
    // The flag makes TZQMBSObject::ReadFromFile run OnBodyListChanged once more after the graphic
    // objects are refreshed.
    if (v < 40) FromOldVersion = true;
    if (v > CurrentModelVersion) {
      std::string text = base::LocalisedStrings(793);
      if (text.empty()) text = "The model %s was written by version %s of the program; this program reads version %s.";
      // The version number is ten times the printed one: 95 is shown as "9.5". The last argument
      // is a literal, so it has to be changed together with CurrentModelVersion.
      text = Format(text, {base::ActiveModelName, IntToStr(v / 10) + "." + IntToStr(v % 10), std::string("9")});
      base::ShowProgramMessage(text, base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
    }
  } else if (Key == "type" || Key == "selectionstyle" || Key == "scenescalefactor") {
    // accepted, no effect
  } else if (Key == "scene" || Key == "go0") {
    int32_t n = base::ReadIntegerValue(Value, Err);
    // The text counts scenes from 1, the object from 0: scene=3 sets 2, and Save adds the 1 again.
    // A sign is ignored, and scene=0 sets -1, which Save writes as 0.
    if (Err == 0) SetSceneID(std::abs(n) - 1);
  } else if (Key == "size") {
    double x = base::ReadRealValue(Value, Err);
    if (Err == 0) {
      // NeedRefresh is off only while the size is set. It is true afterwards, whatever it was
      // before.
      NeedRefresh = false;
      SetObjectSize(std::fabs(x));
      NeedRefresh = true;
    }
  } else if (Key == "ident") {
    SetObjectIdentifier(Value);
  } else if (Key == "bkgcolor") {
    int32_t n = base::ReadIntegerValue(Value, Err);
    if (Err == 0) SetBackGroundColor(TColor(n));
  } else if (Key == "gridcolor") {
    int32_t n = base::ReadIntegerValue(Value, Err);
    if (Err == 0) SetGridColor(TColor(n));
  } else if (Key == "axessaturation") {
    double x = base::ReadRealValue(Value, Err);
    if (Err == 0) SetAxesSaturation(float(x));
  } else if (Key == "gridstep") {
    double x = base::ReadRealValue(Value, Err);
    if (Err == 0) SetGridStep(x);
  } else if (Key == "axelengthx" || Key == "axelengthy" || Key == "axelengthz") {
    double x = base::ReadRealValue(Value, Err);
    // The last letter of the key gives the axis, 1 for x to 3 for z, while Save reads the same
    // lengths from FAxeLength[0] to FAxeLength[2].
    if (Err == 0) SetAxeLength(Key.back() - 'x' + 1, x);
  } else if (Key == "rotationstyle") {
    // An unknown style keeps the present one without an error. The comparison is case sensitive,
    // and the four words match the styles table in Save.
    if (Value == "x")
      SetMouseRotationStyle(numerics::TMouseRotationStyle(0));
    else if (Value == "y")
      SetMouseRotationStyle(numerics::TMouseRotationStyle(1));
    else if (Value == "z")
      SetMouseRotationStyle(numerics::TMouseRotationStyle(2));
    else if (Value == "sphere")
      SetMouseRotationStyle(numerics::TMouseRotationStyle(3));
  } else if (Key == "mousepick") {
    MousePickMode = Value == "true";
  } else if (Key == "gravityx" || Key == "gravityy" || Key == "gravityz") {
    // Gravity components are kept as expression text, not as numbers, and Save writes that text
    // back. The expression is read with this object as its owner.
    Gravitation[size_t(Key.back() - 'x')] = expr::ReadExpressionParameter(Value, this, Err, false);
  } else if (Key == "a") {
    std::vector<double> v;
    // Nine numbers, row by row, go into a matrix indexed from 1: v[5] lands in [2][3]. Any other
    // count leaves the orientation alone and raises no error.
    if (ParseReals(Value, v) && v.size() == 9)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) DesktopOrientation[i + 1][j + 1] = v[size_t(i * 3 + j)];
  } else if (Key == "target") {
    std::vector<double> v;
    if (ParseReals(Value, v) && v.size() == 3)
      for (int i = 0; i < 3; ++i) DesktopPoint[i + 1] = v[size_t(i)];
  } else if (Key == "distance") {
    double x = base::ReadRealValue(Value, Err);
    if (Err == 0) {
      DesktopDistance = std::fabs(x);
      // A distance of practically zero is replaced by 10, so the stored distance is always
      // positive.
      if (DesktopDistance < 1e-20) DesktopDistance = 10.0;
    }
  } else if (Key == "simplified_movements") {
    fSimplifiedMovements = Value == "true";
  } else if (Key == "sensitivity_threshold") {
    double x = base::ReadRealValue(Value, Err);
    if (Err == 0) SensitivityThreshold = std::fabs(x);
  } else {
    return false;
  }
  return true;
}

// Handles only the keys that the base class refused. Most word values are compared in lower case
// through lower; symbolic compares the text as written.
bool TZQMBSObject::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TZQCustomObject::ReadParameter(Key, Value, Err)) return true;
  const std::string lower = AnsiLowerCase(Value);
  if (Key == "eqtype") {
    EquationType = etNonlinear;
  } else if (Key == "gears_comp") {
    int32_t n = base::ReadIntegerValue(Value, Err);
    if (Err == 0) GearsCompCount = n;
  } else if (Key == "autogravity") {
    AutoGravity = lower == "true";
  } else if (Key == "nbodies" || Key == "njoints" || Key == "jointseq" || Key == "tvsteering" ||
             Key == "femformnorm") {
    // accepted, no effect
  } else if (Key == "eqn_ok") {
    // This key also resets the language, so a language key has to come after it to count. Save
    // keeps that order: eqn_ok is written first, then language.
    fEquationsOK = lower == "true";
    EquationLanguage = 0;
  } else if (Key == "test_rig") {
    fRWTestRig = true;
  } else if (Key == "symbolic") {
    EquationSymbolic = Value == "true";
  } else if (Key == "language") {
    if (lower == "delphi" || lower == "pascal")
      EquationLanguage = 0;
    else if (lower == "visualc" || lower == "cplusplus")
      EquationLanguage = 1;
  } else if (Key == "generation") {
    // A generation method implies symbolic equations, even when its value is an unknown word. Save
    // relies on this: it writes either generation or symbolic=false, never both.
    EquationSymbolic = true;
    if (lower == "direct")
      fEquationGenerationMethod = 0;
    else if (lower == "articulated")
      fEquationGenerationMethod = 1;
    else if (lower == "composite")
      fEquationGenerationMethod = 2;
  } else if (Key == "axis1" || Key == "axis2" || Key == "axis3") {
    int32_t n = base::ReadIntegerValue(Value, Err);
    if (Err == 0) AxisIndicies[size_t(Key.back() - '1')] = std::abs(n);
  } else if (Key == "angle1" || Key == "angle2" || Key == "angle3") {
    double x = base::ReadRealValue(Value, Err);
    if (Err == 0) Angles[size_t(Key.back() - '1')] = x;
  } else if (Key.size() == 4 && Key.compare(0, 2, "ro") == 0 && (Key[2] == '1' || Key[2] == '2') &&
             Key[3] >= 'x' && Key[3] <= 'z') {
    // Six expressions lie in one array, three for each digit: ro1x goes to 0, ro1z to 2, ro2x to 3
    // and ro2z to 5. They are read with the owner of this model, not with the model itself as
    // gravity is.
    const size_t index = size_t((Key[2] - '1') * 3 + (Key[3] - 'x'));
    ssPosition[index] = expr::ReadExpressionParameter(Value, ElOwner(), Err, false);
  } else {
    return false;
  }
  return true;
}

void TZQCustomObject::EventAfterRead() {
  TVisualElement::EventAfterRead();
  // LinearIncrement is taken as a twentieth of the size, so a size left at 0 would make that step
  // zero too.
  if (fObjectSize == 0) SetObjectSize(1);
}

// ---------------------------------------------------------------- records

TOldImageBlockReader ReadGraphicElementsFromText;
const base::TReadWriteElementClass* CadGearRecordClass = nullptr;

// Returns true only when the whole block was read. Without an installed block reader the code
// stays rcBadStatement. Each failure is stored in Reader.Err_Code and passed to the error hook,
// and the caller then stops reading.
bool TZQCustomObject::ReadOldImageBlock(base::TReadUtil& Reader) {
  int32_t code = base::rcBadStatement;
  if (ReadGraphicElementsFromText) {
    // The block begins on the line after its header. The pictures are read
    // aside, so that a block that fails leaves the model's own alone.
    int line = Reader.index + 1;
    TGrObList read;
    code = ReadGraphicElementsFromText(*this, read, *Reader.Lines, line);
    if (code == 0) {
      while (read.Count() > 0) {
        TModelGraphicObject* go = read.Extract(read[0]);
        // IndexInList must be the place the object is about to get, so the count is taken before
        // Add. Taking read[0] each time keeps the order of the block, behind the pictures already
        // in the list.
        go->IndexInList = GOList.Count();
        GOList.Add(go);
      }
      // The text goes on at the line where the block reader stopped.
      Reader.index = std::max(line, Reader.index + 1) - 1;
      Reader.line.clear();
      for (TModelGraphicObject* go : GOList) go->Refresh();
      return true;
    }
  }
  Reader.Err_Code = code;
  if (base::ReadErrorHook) base::ReadErrorHook(code, Reader.line0, true);
  return false;
}

// Each pass handles the section whose header ended the previous one. cmd is the position of that
// header in ClassList, counted from 1. A header that belongs to none of the sections handled here
// ends the loop, and its cmd is returned for the caller to deal with.
int TZQCustomObject::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // Both values are reset first, so a text without these keys does not inherit them from the model
  // read before.
  MousePickMode = false;
  fMainObjectIdentifier.clear();
  int cmd = TBasicElement::ReadClassParameters(Reader, S);
  while (!Reader.FlagEnd && Reader.Err_Code == 0) {
    // This check protects the access to ClassList at cmd - 1: zero or a negative value names no
    // class, and neither does a value above the count.
    if (cmd <= 0 || !ClassList || cmd > ClassList->Count()) break;
    const int number = (*ClassList)[cmd - 1].Number;
    if (number == SectionConst || number == SectionCExpr || number == SectionCnstPages) {
      std::string next;
      cmd = IdentifierList->ReadClassParameters(Reader, next);
      IdentifierList->RefreshNumeric();
      // A cycle among the identifiers is reported through the hook only. Err_Code is not set here,
      // so the reading goes on.
      std::string cycle = IdentifierList->FirstCycleStatement();
      if (!cycle.empty() && base::ReadErrorHook) base::ReadErrorHook(idErrBelow, cycle, true);
      // The identifier list stops at a header of its owner: read it here.
      if (cmd <= 0 && !Reader.FlagEnd) cmd = TBasicElement::ReadClassParameters(Reader, S);
      continue;
    }
    if (number == SectionEGravity) {
      // Save leaves out empty components, so a record that names only gravityz means that x and y
      // are empty. Without the clearing, old values would survive in them.
      for (std::string& g : Gravitation) g.clear();
    } else if (number == SectionImages) {
      if (!ReadOldImageBlock(Reader)) break;
    } else if (number == CadGearRecordMarker) {
      // A gear sketch record with no class to read it: the read fails
      // rather than lose the record and the text after it.
      Reader.Err_Code = base::rcElementRefused;
      if (base::ReadErrorHook) base::ReadErrorHook(Reader.Err_Code, Reader.ErrStr, true);
      break;
    } else if (number != SectionMain) {
      break;
    }
    // Reads the keys of the section just recognised and stops at the next header, which the next
    // pass examines.
    cmd = TBasicElement::ReadClassParameters(Reader, S);
  }
  return cmd;
}

int TZQMBSObject::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  const int result = TZQCustomObject::ReadClassParameters(Reader, S);
  // Only a top-level model does this; a subsystem leaves it to its owner. A rail vehicle without
  // the identifier v0 gets one with the value 20 in first place. The steps run even when the
  // reading stopped with an error, so callers must still look at Err_Code.
  if (!ElOwner()) {
    if (FObjectType == otRailVehicle && !IdentifierList->FindByName("v0"))
      IdentifierList->AddIdentifier("v0", 20, false, posFirst, "");
    OnBodyListChanged();
    SetObjectSize(fObjectSize);
  }
  return result;
}

// ---------------------------------------------------------------- reading

bool TZQCustomObject::ReadFromFile(const std::string& DirPath) {
  // An object without a data file name reads the file it is given.
  if (DataFile.empty()) return TVisualElement::ReadFromFile(DirPath);
  // For "models/car/" the folder is "models" and the name "car". A path without any delimiter
  // fails here, before the object or the active model is touched.
  const std::string path = StripTrailingDelimiter(DirPath);
  const size_t slash = path.rfind(PathDelim);
  if (slash == std::string::npos) return false;
  const std::string folder = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  // The active folder and name change before the question is asked, so the old pair is kept for
  // the answer no.
  const std::string oldFolder = base::ActiveModelFolder, oldName = base::ActiveModelName;
  base::ActiveModelFolder = folder;
  base::ActiveModelName = name;
  if (auto* sub = dynamic_cast<TMBSSubsystem*>(this)) sub->ParentName = name;
  // The question comes up only when folder and name both differ from the present ones. Reading the
  // same name from another folder, or another name from the same folder, replaces the content
  // without asking, as does an unattended run.
  if (fPath != folder && Name() != name && !base::IsUnattendedRun()) {
    const std::string text = MessageWith(308, name, "Read the model %s into this model, replacing its content?");
    const int answer = base::ShowProgramMessage(text, base::mtConfirmation, base::TMsgDlgButtons{base::mbYes, base::mbNo});
    if (answer != platform::mrYes) {
      // Nothing read: the object and the active model stay as they were.
      base::ActiveModelFolder = oldFolder;
      base::ActiveModelName = oldName;
      return false;
    }
  }
  // From here on the old content is gone, so this must stay behind the question. A read that fails
  // later does not bring it back.
  Clear();
  SetModified(false);
  SetPath(folder);
  if (!Trim(name).empty()) {
    // A subsystem gets its name by direct assignment, without going through SetName.
    if (!ElOwner())
      SetName(name);
    else
      fName = name;
  }
  // A save killed while it replaced the files is carried through first.
  base::TFileGroupWrite::Complete(folder + PathDelim + name);
  return TVisualElement::ReadFromFile(folder + PathDelim + name + PathDelim);
}

// Takes a model directory or a single model file. ModelReadInProgress is true for the whole read
// and is put back on every way out, including the early return and the fatal error.
bool TZQMBSObject::ReadFromFile(const std::string& Source) {
  const bool savedInProgress = ModelReadInProgress;
  ModelReadInProgress = true;
  bool result = true;
  bool singleFile = false;
  try {
    const std::string dir = StripTrailingDelimiter(Source);
    // An extension alone does not make a single file: a directory named "car.v2" that holds
    // input.dat is still read as a directory.
    if (!ExtractFileExt(dir).empty() && !FileExists(dir + PathDelim + "input.dat")) {
      singleFile = true;
      // A single model file may belong to a file group of its folder (the
      // CAD model file of a model directory): a replacement that a killed
      // save left halfway is carried through first.
      const std::string folder = ExtractFileDir(dir);
      if (!folder.empty() && FileExists(folder + PathDelim + base::TFileGroupWrite::JournalName))
        base::TFileGroupWrite::Complete(folder);
      SetDataPath(Source);
      base::TReadUtil reader(Source);
      std::string s;
      // The header that ended the reading goes to RefuseUntakenHeader together with the reader, so
      // Err_Code is examined only after that call.
      base::RefuseUntakenHeader(ReadClassParameters(reader, s), reader);
      result = reader.Err_Code == 0;
    } else {
      result = TZQCustomObject::ReadFromFile(Source);
      // Counts as protected only when the plain input.dat is absent; with both files present the
      // plain one decides. The flag is set before the result is checked, so it is also valid after
      // a failed read.
      fIsProtected = !FileExists(dir + PathDelim + "input.dat") && FileExists(dir + PathDelim + "input.dat.protected");
      if (!result) {
        ModelReadInProgress = savedInProgress;
        return false;
      }
      if (!ElOwner()) {
        // A model of size 2 gets a linear step of 0.1. Subsystems keep their own increments.
        LinearIncrement = fObjectSize / 20;
        AngleIncrement = 5.0;
      }
    }
    RefreshGO();
    SetObjectSize(fObjectSize);
    if (FromOldVersion) OnBodyListChanged();
  } catch (const EFatalError&) {
    ModelReadInProgress = savedInProgress;
    throw;
  } catch (...) {
    // A failure of a single-file read is reported, never taken for success.
    if (singleFile) {
      base::ShowProgramMessage(MessageWith(19, Source, "Cannot read the file %s."), base::mtError,
                               base::TMsgDlgButtons{base::mbOK}, 0, false);
      result = false;
    }
  }
  // The side files belong to a model directory: a single file has none.
  if (!singleFile) {
    // The side files hold data for graphic objects that the text defines, so they can be loaded
    // only after it. The surface trees stand back to back without a header, which ties them to the
    // order of those objects.
    LoadGEofASCTypeFromBinaryFile();
    ReadRegularZSurfaceFromFile();
  }
  // A subsystem is read in the middle of its owner's read and restores the owner's state; a
  // top-level model ends the read.
  ModelReadInProgress = ElOwner() ? savedInProgress : false;
  return result;
}

// Reads into the object as it stands: there is no Clear, no refresh of the graphic objects and no
// loading of side files. The data path is emptied even when the text has errors.
bool TZQMBSObject::ReadFromString(const std::string& ObjectData) {
  auto reader = base::TReadUtil::CreateFromString(ObjectData);
  std::string s;
  base::RefuseUntakenHeader(ReadClassParameters(*reader, s), *reader);
  const bool ok = reader->Err_Code == 0;
  SetDataPath("");
  return ok;
}

// ---------------------------------------------------------------- writing

void TZQMBSObject::Save(TStringList& Lines) {
  // Only a top-level model writes the version.
  Lines.Add(ElOwner() ? std::string("with main;") : "with main; version=" + IntToStr(CurrentModelVersion) + " ;");
  // Saving can change the object: a rail vehicle type that IsRailVehicle no longer confirms is
  // turned into a simple model before the type is written.
  if (FObjectType == otRailVehicle && !IsRailVehicle()) SetObjectType(otMBSSimple);
  std::string line = "  type=";
  line += FObjectType == otRailVehicle ? "railvehicle; " : "mbs; ";
  if (RWTestRig()) line += " test_rig=true; ";
  if (AutoGravity) line += " autogravity=true; ";
  if (GetEquationSymbolic(*this)) {
    line += " generation = ";
    switch (GetEquationGenerationMethod(*this)) {
      case 1: line += "articulated; "; break;
      case 2: line += "composite; "; break;
      default: line += "direct; "; break;
    }
    if (fEquationsOK) line += " eqn_ok=true;";
  } else {
    line += " symbolic = false; ";
  }
  if (EquationLanguage == 0)
    line += "language=pascal; ";
  else if (EquationLanguage == 1)
    line += "language=cplusplus; ";
  line += "size=" + FloatToStrGeneral(fObjectSize, 15) + "; scene=" + IntToStr(fSceneID + 1) + "; ";
  if (GearsCompCount > 0) line += " gears_comp=" + IntToStr(GearsCompCount) + ";";
  Lines.Add(line);
  // The sequence 3, 1, 2 becomes "jointseq=3,1,2;". Reading accepts the key but does not use its
  // value.
  if (!JointSequence.empty()) {
    std::string seq = "  jointseq=";
    for (size_t i = 0; i < JointSequence.size(); ++i) seq += (i ? "," : "") + IntToStr(JointSequence[i]);
    Lines.Add(seq + ";");
  }
  TBasicElement::Save(Lines);
  Lines.Add("  objectidentifier=" + GetMainObjectIdentifier() + ";");
  Lines.Add("  ");
  base::WriteIntegerParameter(Lines, int32_t(FBackGroundColor), "bkgcolor");
  base::WriteIntegerParameter(Lines, int32_t(FGridColor), "gridcolor");
  base::WriteRealParameter(Lines, FAxesSaturation, "axessaturation");
  Lines.Add("  ");
  base::WriteRealParameter(Lines, FGridStep, "gridstep");
  base::WriteRealParameter(Lines, FAxeLength[0], "axelengthx");
  base::WriteRealParameter(Lines, FAxeLength[1], "axelengthy");
  base::WriteRealParameter(Lines, FAxeLength[2], "axelengthz");
  static const char* const styles[] = {"x", "y", "z", "sphere"};
  // A style outside 0 to 3 is written as "sphere", which also keeps the index inside the table.
  const int style = int(fMouseRotationStyle);
  Lines.Add(std::string("  rotationstyle = ") + styles[style >= 0 && style <= 3 ? style : 3] + ";");
  Lines.Add(MousePickMode ? "  mousepick=true;" : "  mousepick=false;");
  if (FSelectionStyle != ssContour) Lines.Add("  selectionstyle = gabarites;");
  if (SaveDesktop) SaveDesktop(Lines);
  if (fSimplifiedMovements) Lines.Add("  simplified_movements=true;");
  Lines.Add("  sensitivity_threshold=" + FloatToStrFixed(SensitivityThreshold, 3) + ";");
  // These vehicle kinds need the identifier v0: one that exists is protected from deletion, a
  // missing one is added with the value 20. This has to happen before the identifier list is
  // saved, or the text would lack it.
  if (IsRailVehicle() || IsTrain() || isRoadVehicle() || IsMonorailTrain()) {
    if (TIdentifier* v0 = IdentifierList->FindByName("v0"))
      v0->CanDelete = false;
    else
      IdentifierList->AddIdentifier("v0", 20, false, posFirst, "");
  }
  // Identifiers go out ahead of the curves, bodies and forces, so a reader working from top to
  // bottom knows them before it meets expressions that use them.
  IdentifierList->Save(Lines);
  for (int i = 0; i < VarList.Count(); ++i) VarList[i]->Save(Lines);
  for (TZQCurve* c : CurveList) c->Save(Lines);
  std::string gravity = "with egravity; ";
  static const char* const gravityKeys[] = {"gravityx=", "gravityy=", "gravityz="};
  for (size_t k = 0; k < 3; ++k)
    if (!Gravitation[k].empty()) gravity += gravityKeys[k] + Gravitation[k] + "; ";
  Lines.Add(gravity);
  for (TModelGraphicObject* go : GOList) go->Save(Lines);
  if (SubsList.Count() > 0) {
    Lines.Add(Heading(HeadingSubsystems));
    // Subsystems are written to a list of their own first, so that each of their lines can be
    // indented by two blanks.
    TStringList sub;
    for (TSubsystem* s : SubsList) {
      s->Save(sub);
      sub.Add("");
    }
    for (int i = 0; i < sub.Count(); ++i) Lines.Add("  " + sub[i]);
  }
  Lines.Add(Heading(HeadingBodies));
  for (TBody* b : BodyList) b->Save(Lines);
  Lines.Add("");
  Lines.Add(Heading(HeadingJoints));
  for (TModelJoint* j : JointList) j->Save(Lines);
  // From here to the collision handlers an empty list leaves no trace, neither a blank line nor a
  // heading. Some groups have no heading even when they are filled.
  if (WFrcList.Count() > 0) {
    Lines.Add("");
    for (TBasicElement* e : WFrcList) e->Save(Lines);
  }
  if (BFrcList.Count() > 0) {
    Lines.Add("");
    Lines.Add(Heading(HeadingBipolar));
    for (TBFrc* e : BFrcList) e->Save(Lines);
  }
  if (STrqList.Count() > 0) {
    Lines.Add("");
    for (TSTrq* e : STrqList) e->Save(Lines);
  }
  if (LFrcList.Count() > 0) {
    Lines.Add("");
    Lines.Add(Heading(HeadingLinear));
    for (TLFrc* e : LFrcList) e->Save(Lines);
  }
  if (CFrcList.Count() > 0) {
    Lines.Add("");
    Lines.Add(Heading(HeadingContact));
    for (TContFrc* e : CFrcList) e->Save(Lines);
  }
  if (AFrcList.Count() > 0) {
    Lines.Add("");
    Lines.Add(Heading(HeadingApplied));
    for (TAFrc* e : AFrcList) e->Save(Lines);
  }
  if (SFrcList.Count() > 0) {
    Lines.Add("");
    for (TSpecialFrc* e : SFrcList) e->Save(Lines);
  }
  if (CollisionHandlerList.Count() > 0) {
    Lines.Add("");
    Lines.Add(Heading(HeadingCollision));
    for (TBasicElement* e : CollisionHandlerList) e->Save(Lines);
  }
  // Connections write their own records (their element and body names).
  for (TBasicElement* c : ConnList) c->Save(Lines);
  for (TBasicElement* g : CadGearList) g->Save(Lines);
  for (TSensor* s : Sensors) s->Save(Lines);
  for (TLocalSC* l : LocalSC) l->Save(Lines);
  Lines.Add("with end;");
}

std::string TZQMBSObject::SaveToString() {
  TStringList lines;
  Save(lines);
  lines.LineBreak = "\r\n";
  return lines.Text();
}

// With a data file name set, DirPath is ignored and the model goes to the directory made from
// fPath and its name. That directory must already exist. The modified mark is cleared only after a
// successful write.
bool TZQCustomObject::SaveToFile(const std::string& DirPath) {
  if (DataFile.empty()) return TVisualElement::SaveToFile(DirPath);
  base::ActiveModelFolder = fPath;
  base::ActiveModelName = Name();
  const std::string dir = fPath + PathDelim + Name();
  if (!DirectoryExists(dir)) {
    base::ShowProgramMessage("File write error -> \"" + dir + PathDelim + DataFile + "." + DataExt + "\"",
                             base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
    return false;
  }
  const bool ok = TVisualElement::SaveToFile(dir);
  if (ok) SetModified(false);
  return ok;
}

void TZQCustomObject::WriteDataFile(const std::string& Path, const TStringList& Lines) {
  if (DataFile.empty()) {
    TVisualElement::WriteDataFile(Path, Lines);
    return;
  }
  // The text, the side files and the removal of the equations library made
  // from the old text are one change: all of it or none.
  base::TFileGroupWrite group(ExtractFileDir(Path));
  group.Add(ExtractFileName(Path), base::ModelTextBytes(Lines));
  AddSideFiles(group);
  group.Remove(EquationsLibraryName());
  group.Commit();
}

void TZQCustomObject::AddSideFiles(base::TFileGroupWrite&) {}

bool TZQMBSObject::SaveToFile(const std::string& DirPath) {
  // Save writes the connection records, so a top-level model recomputes them first.
  if (!ElOwner()) RecalcConnection();
  return TZQCustomObject::SaveToFile(DirPath);
}

void TZQCustomObject::BeforeRewrite(const std::string& FileName) {
  if (!InputOptions || !InputOptions->SaveHistory) return;
  if (!FileExists(FileName) || AnsiLowerCase(ExtractFileName(FileName)) != "input.dat") return;
  const std::string history = ExtractFilePath(FileName) + "History";
  if (!ForceDirectories(history)) return;
  // Holds the highest number in use. With input1.dat and input7.dat present the next copy is
  // input8.dat; gaps are not filled.
  int64_t k = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(history, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || AnsiLowerCase(name.substr(name.size() - 4)) != ".dat") continue;
    const std::string stem = name.substr(0, name.size() - 4);
    // A stem shorter than five letters cannot equal "input" here, so the substr(5) below stays
    // within the string.
    if (AnsiLowerCase(stem).compare(0, 5, "input") != 0) continue;
    int64_t n;
    // Names whose rest is not a number are skipped.
    if (TryStrToInt64(stem.substr(5), n) && n > k) k = n;
  }
  try {
    WriteFileAtomic(history + PathDelim + "input" + IntToStr(int32_t(k + 1)) + ".dat", ReadFileBytes(FileName));
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
    // A missing history copy never stops the save.
  }
}

// Writes the text to any file name. Unlike SaveToFile it creates the folder, leaves the modified
// mark alone and adds no side files.
bool TZQMBSObject::SimpleSave(const std::string& Filename) {
  if (!ElOwner()) RecalcConnection();
  const std::string folder = ExtractFileDir(Filename);
  if (!folder.empty() && !ForceDirectories(folder)) {
    // The message of error code 209 (text 274).
    base::ShowProgramMessage(MessageWith(274, Filename, "Cannot create the folder or the file %s."), base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
    return false;
  }
  TStringList lines;
  Save(lines);
  try {
    base::WriteModelTextFile(Filename, lines);
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
    base::ShowProgramMessage("File write error -> \"" + Filename + "\"", base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
    return false;
  }
  // Reached only after a successful write: the equations library beside the file belongs to the
  // text just replaced.
  DeleteFile(ExtractFilePath(Filename) + EquationsLibraryName());
  return true;
}

// ---------------------------------------------------------------- refresh and small operations

void TZQMBSObject::Refresh(bool AndSubsystems) {
  // Identifier values and joints, then the placements of a top-level model.
  RefreshPositions(AndSubsystems);
  TZQCustomObject::Refresh(AndSubsystems);
  if (!ElOwner()) {
    CalcSSPosition();
    CalcSystemPosition(true, nullptr);
    CalcSystemPosition(false, nullptr);
  }
  for (TZQCurve* c : CurveList) c->Refresh();
  RefreshGO();
  for (TBody* b : BodyList) b->RefreshNumeric();
  if (!ElOwner())
    for (TObject* o : FullBodyList()) {
      auto* b = static_cast<TBody*>(o);
      if (b->BodyGO) b->BodyGO->Refresh();
      if (TRigidBodyData* d = b->BodyData()) d->RefreshNumeric();
    }
  // The forces' values, then their own refresh (attachment points).
  auto refresh = [](TBasicElement* e) {
    // Values come first because the attachment points are computed from them. Elements that are
    // not visual have no second step.
    e->RefreshNumeric();
    if (auto* v = dynamic_cast<TVisualElement*>(e)) v->Refresh();
  };
  for (TBFrc* e : BFrcList) refresh(e);
  for (TSTrq* e : STrqList) refresh(e);
  for (TAFrc* e : AFrcList) refresh(e);
  for (TLFrc* e : LFrcList) refresh(e);
  for (TSpecialFrc* e : SFrcList) refresh(e);
  for (TContFrc* e : CFrcList) refresh(e);
  // Inertia computed from the bodies' pictures; the bodies whose tensor is
  // not positive definite are named in one message.
  TStringList notDefinite;
  // This stands after the refresh of the graphic objects and body pictures because the inertia is
  // computed from them.
  for (TBody* b : BodyList)
    if (TRigidBodyData* d = b->BodyData(); d && d->GetAutoCalcInertia()) d->CalculateInertia(&notDefinite);
  if (notDefinite.Count() > 0) {
    std::string text =
        "Tensor of inertia for some bodies is not positive definite.\r\n"
        "Automatic computation of inertia for these parts is skipped.\r\n"
        "Probably some parts are surfaces.\r\n";
    for (int i = 0; i < notDefinite.Count(); ++i) {
      text += notDefinite[i] + ",";
      if ((i + 1) % 10 == 0) text += "\r\n";
    }
    base::ShowProgramMessage(text, base::mtWarning, base::TMsgDlgButtons{base::mbOK});
  }
  if (AndSubsystems)
    for (TSubsystem* s : SubsList)
      if (s->fSubSystem) s->fSubSystem->Refresh(true);
}

// Gives, for example, bd1="Wheel"; bd2="Frame"; for an element that links two bodies, and an empty
// text for others. Double quotes inside a name become apostrophes, or they would end the quoted
// value early.
std::string TZQMBSObject::BodyNamesForSave(const TBasicElement* Element) {
  auto* link = dynamic_cast<const TBiLinkElement*>(Element);
  if (!link) return {};
  std::string s;
  if (TBody* b = link->Body1()) s += "bd1=\"" + StringReplaceAll(GetBodyFullName(b), "\"", "'") + "\"; ";
  // The element's own body 2: an element tied outside its model through a
  // connection stays tied to the External body.
  TBody* b2 = link->Body2Handle == -1 ? ExternalBody : link->Body2Handle == -2 ? nullptr : link->Body2();
  // A handle of -1 stands for the External body and -2 for no body, in which case bd2 is left out.
  if (b2) s += "bd2=\"" + StringReplaceAll(GetBodyFullName(b2), "\"", "'") + "\"; ";
  return s;
}

void TZQMBSObject::ClearResults() {
  for (numerics::TElementType t : {numerics::etJoint, numerics::etBody, numerics::etBFrc, numerics::etSTrq,
                                   numerics::etSFrc, numerics::etLFrc, numerics::etAFrc})
    for (TObject* e : ElementsOf(t, true))
      if (auto* b = dynamic_cast<TBasicElement*>(e)) b->ClearResults();
}

bool TZQMBSObject::GetNeedAutoDetection() {
  // A subsystem answers for itself alone. A top-level model whose own flag is off also looks
  // through its subsystems and stops at the first one that is set.
  if (fNeedAutoDetection || ElOwner()) return fNeedAutoDetection;
  for (TObject* e : ElementsOf(numerics::etSubsystem, true)) {
    auto* s = dynamic_cast<TSubsystem*>(e);
    if (auto* m = s ? dynamic_cast<TZQMBSObject*>(s->fSubSystem) : nullptr; m && m->fNeedAutoDetection) return true;
  }
  return false;
}

}  // namespace zq::model
