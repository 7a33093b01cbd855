/*
 * Holds the description of one result variable and turns it into text records, copies, comparisons
 * and values. A registry ties the type words of the records to classes and codes; it must be
 * filled by InitVariableInfoUnit before records are read. Reading starts at ReadClassParametersEx
 * and runs through Read, which may swap the object for one of the class named by "type", then
 * passes the remaining keys to ReadParameter_. Save and SaveKeys write the same keys back.
 * Elements are kept both as names and as indices, and the checks near the end bring the indices in
 * line with the open model.
 */
#include "results/VariableInfo.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/QuotedText.h"
#include "base/Startup.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "results/CoordVarInfo.h"
#include "results/Curve2DPlotVarInfo.h"
#include "results/RelMotionVarInfo.h"
#include "results/FrcTrqVarInfo.h"
#include "results/SymbolVarInfo.h"
#include "results/UnitService.h"
#include "model/elements/BasicElement.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::results {

namespace {
// The element of the kind named Name in the open model: its number in its
// own subsystem (from 1, as v_nr counts; 0 for "Base0") and that
// subsystem's simulation index. False for an empty or unknown name.
bool LocalIndicesByName(numerics::TElementType Kind, const std::string& Name, int32_t& Index, int32_t& ISubs) {
  // The cast gives null when no model is open or the open object is of another class, so both
  // cases end as "not found".
  auto* m = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  if (!m || Name.empty() || Kind == numerics::etNoType) return false;
  TObject* e = m->GetElementByFullName(Kind, Name, false);
  model::TZQCustomObject* owner = e ? model::ObjectOwner(e) : nullptr;
  if (!owner) return false;
  // The index is counted inside the element's direct owner, not the whole model, so it has a
  // meaning only together with the owner's simulation index. Both results are written together at
  // the end; on failure the caller's values stay untouched.
  const int32_t index = owner->GetElementLocalIndex(Kind, e), subs = owner->SimGlobalIndex();
  if (index < 0 || subs < 1) return false;
  Index = index;
  ISubs = subs;
  return true;
}
}  // namespace

// Hook that turns a kind and a name into indices. InitVariableInfoUnit fills it only when it is
// empty, so a function set earlier stays in force. CheckName tests it for null before the call.
TElementByName FindElementIndexByName;
// Hook that lists the full names of the elements of one kind; filled and cleared together with the
// one above.
TElementNames ModelElementNames;

namespace {

// ---------------------------------------------------------------- registry

struct TRegistered {
  // The word as it was registered. Look-ups ignore case, and this spelling is what
  // FindVarInfoClass hands back.
  std::string Name;
  const base::TReadWriteElementClass* Class;
  // The number that goes into v_type when a record of this type is read; a negative one leaves
  // v_type as the class set it.
  int Code;
};
// Null until the first registration and again after FreeVariableInfoUnit, so each reader of it has
// to test for null.
std::vector<TRegistered>* gNames = nullptr;
// Class by type code. InitVariableInfoUnit fills the free places with TVariableInfo; before that
// they are null, which GetVarInfoRefs covers. TypeCodeOf searches the same table backwards, from
// class to code.
std::array<const base::TReadWriteElementClass*, VarInfoTableSize> gTable{};

// The installed correction dialog, or empty. Reached only through SetVarCorrectRequest and
// AskVarCorrection, which also keeps it silent in batch runs.
TVarCorrectRequest gVarCorrect;

// Gives the localised string number N, or Fallback when that string is empty, so a message still
// has its text without a string table.
std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// Run modes 1 to 4 count as batch: nobody is there to answer, so the checks below ask no question
// and settle for "ignore".
bool IsBatch() { return base::RunMode >= 1 && base::RunMode <= 4; }

// Strict integer: the whole trimmed text, or Err 1.
int32_t StrictInteger(const std::string& Value, int32_t& Err) {
  // from_chars takes no leading plus sign, so one is skipped by hand: " +12 " gives 12. "12a"
  // stops before the end and a number too big for 32 bits sets r.ec; both give Err 1. Err is left
  // alone on success, so the caller must pass it in as 0.
  const std::string t = Trim(Value);
  int32_t n = 0;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  if (!t.empty() && *b == '+') ++b;
  auto r = std::from_chars(b, e, n);
  if (t.empty() || r.ec != std::errc() || r.ptr != e) {
    Err = 1;
    return 0;
  }
  return n;
}

// The shortest text that reads back as the same double, '.' as the point.
std::string ShortestReal(double x) {
  // The shortest form of a double takes well under 64 characters, so the error code need not be
  // looked at. to_chars writes no closing zero; the length comes from r.ptr.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// The keys the record of the base class writes itself.
bool WrittenByBase(const std::string& Key) {
  // Must stay in step with TVariableInfo::SaveKeys. TKeptVarInfo keeps each key that is missing
  // here and writes it again, so a key added to SaveKeys alone would appear twice in its records.
  static const char* const keys[] = {"name",  "comment", "elementname", "body2name",  "bodyrefname", "aref",
                                     "subs",  "ielem",   "type",        "dimension", "unitsinsi",   "unitsinimp",
                                     "loctypeadv"};
  for (const char* k : keys)
    if (Key == k) return true;
  return false;
}

// Lower case by code point and not by byte, so that names in Cyrillic or other non-Latin letters
// compare without regard to case as well.
std::string Lower(const std::string& s) {
  std::u32string u = Utf8ToUtf32(s);
  for (char32_t& c : u) c = UnicodeLower(c);
  return Utf32ToUtf8(u);
}

// Tests by opening the file for reading, so a file that is there but cannot be opened counts as
// missing.
bool FileExists(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return f.good();
}

// A dot counts only behind the last slash: "run/a.b.igr" gives "run/a.b", while "run.1/result"
// comes back unchanged because its dot belongs to the folder.
std::string WithoutExtension(const std::string& Name) {
  const size_t slash = Name.find_last_of('/');
  const size_t dot = Name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Name;
  return Name.substr(0, dot);
}

// N and Fallback name a text with one %s, which receives FileName.
void ShowFileMessage(int N, const char* Fallback, const std::string& FileName) {
  base::ShowProgramMessage(Format(Text(N, Fallback), {FileName}), base::mtError, base::TMsgDlgButtons{base::mbOK}, 0,
                           false);
}

}  // namespace

// Registers a class under its type word, ignoring case. An empty word or a null class is passed
// over. Codes 0 to 64 also enter gTable; a higher one, such as 65 for "ps", is found here by its
// word only.
void RegisterVarInfoClass(const base::TReadWriteElementClass* Class, int Code, const std::string& TypeName) {
  if (TypeName.empty() || !Class) return;
  if (!gNames) gNames = new std::vector<TRegistered>;
  // A class of its own takes the place of a kept registration of its word.
  for (TRegistered& r : *gNames)
    if (SameText(r.Name, TypeName)) {
      // The whole entry is replaced, with the new spelling and code, so a word stays unique in the
      // list and FindVarInfoClass can stop at the first match.
      r = {TypeName, Class, Code};
      if (Code >= 0 && Code <= 64) gTable[size_t(Code)] = Class;
      return;
    }
  gNames->push_back({TypeName, Class, Code});
  if (Code >= 0 && Code <= 64) gTable[size_t(Code)] = Class;
}

// Looks a type word up without regard to case or outer blanks. RegisteredName and Code may be
// null, and they are not written when the word is unknown, so callers preset them, as Read does
// with -1.
const base::TReadWriteElementClass* FindVarInfoClass(const std::string& TypeName, std::string* RegisteredName,
                                                     int* Code) {
  if (!gNames) return nullptr;
  for (const TRegistered& r : *gNames)
    if (SameText(r.Name, Trim(TypeName))) {
      if (RegisteredName) *RegisteredName = r.Name;
      if (Code) *Code = r.Code;
      return r.Class;
    }
  return nullptr;
}

// Falls back to TVariableInfo for a code outside the table or an empty place, so the caller can
// create an object from any number.
const base::TReadWriteElementClass* GetVarInfoRefs(int Code) {
  if (Code < 0 || Code >= VarInfoTableSize || !gTable[size_t(Code)]) return TVariableInfo::StaticClass();
  return gTable[size_t(Code)];
}

// Sets a single place of the table and leaves the list of words alone. A code outside the table is
// ignored; a null class makes GetVarInfoRefs answer with TVariableInfo again.
void SetVarInfoRefs(int Code, const base::TReadWriteElementClass* Class) {
  if (Code >= 0 && Code < VarInfoTableSize) gTable[size_t(Code)] = Class;
}

// Fills the registry, the class table and the hooks. It can be called again without harm to
// earlier entries: the word "coor" serves as the sign that the registration was done, and the
// hooks are set only where they are empty.
void InitVariableInfoUnit() {
  if (!FindVarInfoClass("coor")) {
    RegisterVarInfoClass(TCoordVarInfo::StaticClass(), 0, "coor");
    RegisterVarInfoClass(TSymbolVarInfo::StaticClass(), 5, "expression");
    RegisterVarInfoClass(TRelAngVarInfo::StaticClass(), 10, "relang");
    RegisterVarInfoClass(TRelLinVarInfo::StaticClass(), 11, "rellin");
    RegisterVarInfoClass(T2DPlotVarInfo::StaticClass(), 56, "Curve2DPlot");
    RegisterForceVarInfoClasses();
    // The kinds whose classes are not built yet keep their records.
    static const struct {
      const char* Name;
      int Code;
    } kept[] = {{"ps", 65}};
    // Tested first because RegisterVarInfoClass replaces an entry of the same word: a real class
    // registered earlier for the kind must not give way to TKeptVarInfo.
    for (const auto& k : kept)
      if (!FindVarInfoClass(k.Name)) RegisterVarInfoClass(TKeptVarInfo::StaticClass(), k.Code, k.Name);
  }
  // Has to follow the registrations, since only the places they left free may get the general
  // class.
  for (auto& c : gTable)
    if (!c) c = TVariableInfo::StaticClass();
  sim::VariableInfoClass = TVariableInfo::StaticClass();
  // Elements by name and the names of a kind come from the open model.
  if (!FindElementIndexByName)
    FindElementIndexByName = [](int Kind, const std::string& Name, int32_t& Index, int32_t& ISubs) {
      return LocalIndicesByName(numerics::TElementType(Kind), Name, Index, ISubs);
    };
  if (!ModelElementNames)
    ModelElementNames = [](int Kind) {
      std::vector<std::string> names;
      auto* m = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
      if (!m) return names;
      const auto kind = numerics::TElementType(Kind);
      // Counts and fetches with the same kind over the open model; elements that are no
      // TBasicElement have no FullName and are left out, so a position in the list is not an
      // element index.
      for (int32_t i = 0, n = m->ElementCount(kind, true, true); i < n; ++i)
        if (auto* e = dynamic_cast<model::TBasicElement*>(m->GetElement(i, kind, true))) names.push_back(e->FullName());
      return names;
    };
}

// Undoes InitVariableInfoUnit. With gNames gone the word "coor" is unknown again, so a later call
// of InitVariableInfoUnit registers everything anew. The correction dialog stays installed.
void FreeVariableInfoUnit() {
  delete gNames;
  gNames = nullptr;
  gTable.fill(nullptr);
  FindElementIndexByName = nullptr;
  ModelElementNames = nullptr;
  sim::VariableInfoClass = nullptr;
}

// Installs the dialog and returns the one that was there, so a caller can put it back afterwards.
// An empty request switches the questions off.
TVarCorrectRequest SetVarCorrectRequest(TVarCorrectRequest Request) {
  std::swap(gVarCorrect, Request);
  return Request;
}

// Without a dialog, or in a batch run, the answer is a default-made TVarCorrectAnswer and nothing
// is shown.
TVarCorrectAnswer AskVarCorrection(int ElementKind, const std::string& Text) {
  if (!gVarCorrect || IsBatch()) return {};
  return gVarCorrect(ElementKind, Text);
}

// ------------------------------------------------------------ TVariableInfo

TVariableInfo::TVariableInfo(TObject* Owner) : sim::TVariableDescriptor(Owner) {
  // Created with the object so that Assign, Save and EqualTo can use the list without a test for
  // null.
  SubVarInfoList = std::make_unique<TVariableInfoList>();
}

TVariableInfo::~TVariableInfo() = default;

// Copies the description field by field; a new field has to be added here or it is lost in copies
// and class changes. A negative Index takes the whole list of files, otherwise only the file of
// that number is taken. A null Source changes nothing. SpaceCount is not copied, which is why Read
// carries it over itself.
void TVariableInfo::Assign(const TVariableInfo* Source, int Index) {
  if (!Source) return;
  const TVariableInfo& s = *Source;
  // The targets are worked out afresh from the source's type; AvailDropTargets stores them in the
  // source too, hence the cast.
  fTargets = const_cast<TVariableInfo&>(s).AvailDropTargets();
  Ignored = s.Ignored;
  v_type = s.v_type;
  v_isubs = s.v_isubs;
  v_nr = s.v_nr;
  v_body2 = s.v_body2;
  v_isubs2 = s.v_isubs2;
  v_bdref = s.v_bdref;
  v_isubsref = s.v_isubsref;
  v_component = s.v_component;
  v_ro = s.v_ro;
  v_ro2 = s.v_ro2;
  v_loctype = s.v_loctype;
  v_loctype_adv = s.v_loctype_adv;
  v_ident = s.v_ident;
  v_comment = s.v_comment;
  v_checked = s.v_checked;
  v_value = s.v_value;
  vf_ivar = s.vf_ivar;
  vf_iabscis = s.vf_iabscis;
  vf_groupindex = s.vf_groupindex;
  v_group = s.v_group;
  v_index = s.v_index;
  v_restype = s.v_restype;
  v_hvalue = s.v_hvalue;
  v_xoffset = s.v_xoffset;
  v_FileMode = s.v_FileMode;
  if (Index < 0) {
    v_Files = s.v_Files;
  } else {
    // With Index 1 the copy gets the second file, and the second of v_AddNames goes before the
    // comment: "run2" and "speed" give "run2 speed". The two lists are tested apart, as they may
    // differ in length.
    if (size_t(Index) < s.v_Files.size()) SetFileName(s.v_Files[size_t(Index)]);
    if (size_t(Index) < s.v_AddNames.size()) v_comment = s.v_AddNames[size_t(Index)] + " " + v_comment;
  }
  v_UseFilter = s.v_UseFilter;
  v_Filter_Min = s.v_Filter_Min;
  v_Filter_Max = s.v_Filter_Max;
  v_FileIndex = s.v_FileIndex;
  v_FileVarTotal = s.v_FileVarTotal;
  v_FileAbscissaIndex = s.v_FileAbscissaIndex;
  v_AbscissaName = s.v_AbscissaName;
  v_v0 = s.v_v0;
  SetElementName(s.fElementName);
  Body2Name = s.Body2Name;
  BodyRefName = s.BodyRefName;
  if (s.fA01) SetA01(*s.fA01);
  // Copies the sub-variables themselves, so the two objects share none of them.
  SubVarInfoList->Assign(*s.SubVarInfoList);
  DoVariableInitialization = s.DoVariableInitialization;
  fOnGetRealValue = s.fOnGetRealValue;
  fOnGetUnitSystem = s.fOnGetUnitSystem;
  Dimension = s.Dimension;
  UnitsInSi = s.UnitsInSi;
  UnitsInImp = s.UnitsInImp;
  DefaultHistogramMode = s.DefaultHistogramMode;
  HintComment = s.HintComment;
}

// Creates the copy through ElementClass, so a derived variable is copied as its own class and not
// cut down to TVariableInfo. The caller owns the result.
std::unique_ptr<TVariableInfo> TVariableInfo::MakeInfoCopy(int Index) const {
  std::unique_ptr<TVariableInfo> copy(static_cast<TVariableInfo*>(ElementClass()->Create(OwnerPointer)));
  copy->Assign(this, Index);
  return copy;
}

std::unique_ptr<sim::TVariableDescriptor> TVariableInfo::MakeCopy(int Index) const { return MakeInfoCopy(Index); }

// Puts an object of another class, with the same contents, in the place of Variable. The old
// object is destroyed by the move, so plain pointers to it go stale. When the class is already
// right, the object and such pointers stay.
void TVariableInfo::ChangeClassType(std::unique_ptr<TVariableInfo>& Variable,
                                    const base::TReadWriteElementClass* Class) {
  if (!Variable || Variable->ElementClass() == Class) return;
  std::unique_ptr<TVariableInfo> v(static_cast<TVariableInfo*>(Class->Create(Variable->OwnerPointer)));
  v->Assign(Variable.get(), -1);
  Variable = std::move(v);
}

// Keeps its own copy of M. While fA01 is null there is no matrix, and SaveKeys then writes no
// "aref".
void TVariableInfo::SetA01(const TMatrix3& M) {
  if (!fA01) fA01 = std::make_unique<TMatrix3>();
  *fA01 = M;
}

// Message 0 carries a new name and 1 a new comment; other numbers are passed over.
void TVariableInfo::Dispatch(int Message, const std::string& Text) {
  if (Message == 0) v_ident = Text;
  if (Message == 1) v_comment = Text;
}

std::string TVariableInfo::GetFullName() const { return v_comment.empty() ? v_ident : v_ident + " - " + v_comment; }

// Sets fTargets from scratch out of v_type, so it must run again after the type changes;
// AvailDropTargets does so at each call.
void TVariableInfo::InitTargets() {
  fTargets = DropSet({dtEXPRESSION_VAR});
  if (v_type == 0 || v_type == BoundProviderKind) fTargets |= DropSet({dtGRAPHIC_WINDOW});
  if (v_type == BallastStatisticKind) fTargets |= DropSet({dtGRAPHIC_WINDOW, dtVARLIST_WINDOW});
}

TAvailDropTarget TVariableInfo::AvailDropTargets() {
  InitTargets();
  return fTargets;
}

void TVariableInfo::CorrectSubs(int ISubsNew) {
  sim::TVariableDescriptor::CorrectSubs(ISubsNew);
}

// ---- reading

int TVariableInfo::ReadClassParametersEx(base::TReadWriteElement*& Element, base::TReadUtil& Reader, std::string& S) {
  TVariableInfo* v = this;
  const int n = Read(v, this, S, Reader, 1);
  Element = v;
  return n;
}

// Reads statements until a header ends the record. Returns the keyword index of that header, or 0
// at the end of the text or on an error. Variable may leave as another object than it came;
// Original is the one object not deleted here. ISubs is the subsystem the text belongs to: numbers
// in the record are shifted by it, names get its owner's name in front.
int TVariableInfo::Read(TVariableInfo*& Variable, const TVariableInfo* Original, std::string& S,
                        base::TReadUtil& Reader, int ISubs) {
  // Swaps the object when "type" names another class, taking along what was read so far. On a
  // second change the object made by the first is deleted, but never Original, which the caller
  // still holds.
  const auto replace = [&](const base::TReadWriteElementClass* Class) {
    if (Variable->ElementClass() == Class) return;
    auto* v = static_cast<TVariableInfo*>(Class->Create(Variable->OwnerPointer));
    v->Assign(Variable, -1);
    v->SpaceCount = Variable->SpaceCount;
    if (Variable != Original) delete Variable;
    Variable = v;
  };
  // For a subsystem other than the first, "wheel" becomes "car.wheel" if the owner is named "car",
  // so that the name can be found from the top model.
  const auto prefixed = [&](const std::string& Value) {
    std::string name = base::UnquoteValue(Value);
    if (ISubs != 1) {
      if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(ISubs))
        if (ss->Owner) name = ss->Owner->Name() + "." + name;
    }
    return name;
  };
  for (;;) {
    S = Trim(Reader.ReadNextStatement());
    if (StartsStr("with ", S)) {
      const std::string name = LowerCase(base::RemoveBlanks(std::string_view(S).substr(5)));
      if (StartsStr("end", name)) {
        Reader.FlagEnd = true;
        return 0;
      }
      if (StartsStr("localend", name)) {
        Reader.LocalEnd = true;
        return 0;
      }
      if (name == "subvectors") {
        // Sub-variables, one "with grvar;" record each.
        for (;;) {
          S = Trim(Reader.ReadNextStatement());
          const std::string sub = LowerCase(base::RemoveBlanks(S));
          if (sub != "withgrvar" || Reader.FlagEnd) break;
          // Read may put another object into sv. Then raw has served only as the original and is
          // deleted by hand, while owned takes the final object; when both are the same, owned
          // alone frees it.
          auto* raw = new TVariableInfo(Variable->OwnerPointer);
          TVariableInfo* sv = raw;
          Read(sv, raw, S, Reader, 1);
          std::unique_ptr<TVariableInfo> owned(sv);
          if (sv != raw) delete raw;
          // A sub-variable that does not fit the model is dropped on "remove". On "ignore" or
          // "cancel" it stays in the list, marked Ignored, so that its value counts as 0 but its
          // record is still saved.
          const TVarWhatDo what = owned->CompatibleWithCurrentObject(false);
          if (what == vwdRemove) continue;
          if (what == vwdIgnore || what == vwdCancel) owned->Ignored = true;
          Variable->SubVarInfoList->Add(std::move(owned));
          if (Reader.FlagEnd || Reader.Err_Code != 0) return 0;
          // Looks one statement ahead. Another "with grvar" is put back in front of the line for
          // the top of the loop to read; anything else leaves the loop.
          S = Trim(Reader.ReadNextStatement());
          if (LowerCase(base::RemoveBlanks(S)) == "withgrvar") {
            Reader.line = S + ";" + Reader.line;
            continue;
          }
          break;
        }
        if (S.empty()) return 0;
        // The statement after the last sub-variable belongs to the owner, so it is put back. The
        // index is taken from the text behind "with ", five characters; min guards a shorter
        // statement.
        Reader.line = S + ";" + Reader.line;
        return base::SectionKeywordIndex(std::string_view(S).substr(std::min<size_t>(5, S.size())));
      }
      if (name == "oprlist") {
        // Holds only when the object is already a TSymbolVarInfo, so "type=expression" must stand
        // before "with oprlist" in the record. For another class the header is treated as the end
        // of the record.
        if (auto* symbol = dynamic_cast<TSymbolVarInfo*>(Variable)) {
          // The expression's operation list reads itself; the header after
          // it ends the record.
          symbol->v_oprlist = NewOprList();
          return symbol->v_oprlist->OprListRead(Reader, ISubs);
        }
      }
      // Every other header ends the record and is read again by the owner.
      Reader.line = S + ";" + Reader.line;
      return base::SectionKeywordIndex(name);
    }
    std::string key, value;
    base::SplitParameter(S, key, value, Reader);
    if (Reader.FlagEnd) return 0;
    int32_t err = 0;
    if (key == "type") {
      std::string registered;
      int code = -1;
      if (const auto* cls = FindVarInfoClass(value, &registered, &code)) {
        replace(cls);
        // One class serves several type words here, so the word has to be stored in the object
        // itself.
        if (auto* kept = dynamic_cast<TKeptVarInfo*>(Variable)) kept->fTypeName = registered;
        if (code >= 0) Variable->v_type = code;
      } else if (LowerCase(Trim(value)) == "dem") {
        // The word "dem" has no registered class: the object stays what it is and only its type
        // changes. SaveKeys writes the word back from the same constant.
        Variable->v_type = BallastStatisticKind;
      } else {
        // Said to the user as a fault of the text read, with its place: the
        // file's author can mend it (no program's registry is at fault).
        std::string text = "The variable type \"" + Trim(value) + "\" is not known";
        if (!Reader.fFilename.empty()) text += ": " + Reader.fFilename + ", line " + std::to_string(Reader.index + 1);
        base::ShowProgramMessage(text + ".", base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
        err = 4;
      }
    } else if (key == "subs") {
      const int32_t n = base::ReadIntegerValue(value, err);
      // Subsystem numbers in the text count from 1 within the model being read. Inside subsystem 3
      // a "subs=2" gives 2 + 3 - 1 = 4; with ISubs 1 the number stays. The sign is dropped.
      // "isubs2" and "subref" follow the same rule.
      if (err == 0) Variable->v_isubs = std::abs(n) + ISubs - 1;
    } else if (key == "elementname") {
      Variable->SetElementName(prefixed(value));
    } else if (key == "body2name") {
      Variable->Body2Name = prefixed(value);
    } else if (key == "bodyrefname") {
      Variable->BodyRefName = prefixed(value);
    } else if (key == "wset") {
      const int32_t n = base::ReadIntegerValue(value, err);
      if (err == 0) Variable->v_nr = n;
    } else if (key == "isubs2") {
      const int32_t n = base::ReadIntegerValue(value, err);
      if (err == 0) Variable->v_isubs2 = std::abs(n) + ISubs - 1;
    } else if (key == "subref") {
      const int32_t n = base::ReadIntegerValue(value, err);
      if (err == 0) Variable->v_isubsref = std::abs(n) + ISubs - 1;
    } else {
      Variable->ReadParameter_(key, value, err);
    }
    // Called for each statement, also a faulty one, after its value was taken. TKeptVarInfo
    // gathers here the statements it must write back.
    Variable->NoteStatement(key, value);
    if (err != 0) {
      // The first error wins: a code already set in the reader is not overwritten. FlagEnd then
      // stops the loops that called this one.
      if (Reader.Err_Code == 0) Reader.Err_Code = err;
      Reader.FlagEnd = true;
      return 0;
    }
  }
}

// Takes one key of the record into its field. A field changes only if its value could be read,
// otherwise Err is set. An unknown key gives Err 7 and false; TKeptVarInfo relies on just that
// number to tell unknown keys from bad values.
bool TVariableInfo::ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) {
  const auto integer = [&] { return base::ReadIntegerValue(Value, Err); };
  const auto real = [&] { return base::ReadRealValue(Value, Err); };
  if (Key == "name") {
    // A name holding ';' or '"' is written in quotes.
    v_ident = LowerCase(Trim(Value)) == "path" ? Text(1, "Distance") : base::UnquoteWhole(Trim(Value));
  } else if (Key == "comment") {
    v_comment = base::UnquoteValue(Value);
  } else if (Key == "checked" || Key == "svar") {
  } else if (Key == "ielem") {
    const int32_t n = integer();
    if (Err == 0) v_nr = std::abs(n);
  } else if (Key == "cbody2" || Key == "bd2") {
    const int32_t n = integer();
    if (Err == 0) v_body2 = std::abs(n);
  } else if (Key == "actson") {
    // The value is still read, so a text that is no number is reported here as well.
    integer();  // force and torque variables take it
  } else if (Key == "ltype") {
    const int32_t n = integer();
    if (Err == 0) v_loctype = n;
  } else if (Key == "vehicle") {
    const int32_t n = integer();
    if (Err == 0) v_nr = n;
  } else if (Key == "wheel") {
    v_component = LowerCase(Trim(Value)) == "left" ? 0 : 1;
  } else if (Key == "loctypeadv") {
    const int32_t n = StrictInteger(Value, Err);
    if (Err == 0) v_loctype_adv = n;
  } else if (Key == "index") {
    const int32_t n = StrictInteger(Value, Err);
    if (Err == 0) v_index = n;
  } else if (Key == "loctype") {
    const int code = sim::LocTypeCode(Value);
    if (code < 0)
      Err = 4;
    else
      v_loctype = code;
  } else if (Key == "offset") {
    const double x = real();
    if (Err == 0) v_xoffset = x;
  } else if (Key == "cs" || Key == "bdref") {
    const int32_t n = integer();
    if (Err == 0) v_bdref = std::abs(n);
  } else if (Key == "component") {
    const std::string v = LowerCase(Trim(Value));
    // The place in this list picks the code below it: "module" and "modul" both give 3, "vector"
    // gives 4 and also sets v_restype to 1. GetComponentText writes the same words.
    static const char* const words[] = {"x", "y", "z", "module", "modul", "vector", "dratio"};
    static const int codes[] = {0, 1, 2, 3, 3, 4, 5};
    // These words name a force or torque component and go to v_loctype, not v_component: "ty"
    // gives 4.
    static const char* const forces[] = {"fx", "fy", "fz", "tx", "ty", "tz"};
    bool done = false;
    for (int i = 0; i < 7 && !done; ++i)
      if (v == words[i]) {
        v_component = codes[i];
        if (codes[i] == 4) v_restype = 1;
        done = true;
      }
    for (int i = 0; i < 6 && !done; ++i)
      if (v == forces[i]) {
        v_loctype = i;
        done = true;
      }
    if (!done) {
      // Codes 0 to 5 have words, so a plain number counts only above 5: "7" is taken, "4" is
      // passed over. Other text changes nothing and is no error, hence the separate e.
      int32_t e = 0;
      const int32_t n = StrictInteger(v, e);
      if (e == 0 && n > 5) v_component = n;
    }
  } else if (Key == "x" || Key == "y" || Key == "z") {
    const double x = real();
    // The first letter gives the place in the vector: 'y' - 'x' is 1. The same works for "y2"
    // below, where the digit only chooses v_ro2.
    if (Err == 0) v_ro[size_t(Key[0] - 'x')] = x;
  } else if (Key == "x2" || Key == "y2" || Key == "z2") {
    const double x = real();
    if (Err == 0) v_ro2[size_t(Key[0] - 'x')] = x;
  } else if (Key == "vectorlist") {
    const double x = real();
    if (Err == 0) v_ro2[2] = x;
  } else if (Key == "aref") {
    std::vector<std::string> parts = SplitString(Value, ',');
    // SaveKeys puts a comma after each number, the last one too, so nine numbers split into ten
    // parts with an empty one at the end. That one is dropped before the count.
    if (!parts.empty() && Trim(parts.back()).empty()) parts.pop_back();
    if (parts.size() != 9) {
      Err = 1;
    } else {
      TMatrix3 m{};
      // Row by row: number 5, counted from 0, goes to m[1][2], the same order in which SaveKeys
      // walks the rows.
      for (size_t i = 0; i < 9; ++i) m[i / 3][i % 3] = base::ReadRealValue(Trim(parts[i]), Err);
      if (Err == 0) SetA01(m);
    }
  } else if (Key == "dimension") {
    const int32_t n = integer();
    if (Err == 0) Dimension = n;
  } else if (Key == "unitsinsi") {
    const int32_t n = integer();
    if (Err == 0) UnitsInSi = n;
  } else if (Key == "unitsinimp") {
    const int32_t n = integer();
    if (Err == 0) {
      UnitsInImp = n;
      // The three unit keys belong together and are written in the order dimension, unitsinsi,
      // unitsinimp. The check waits for the last, when all of them are known.
      VerifyDimensionAndUnits(Dimension, UnitsInSi, UnitsInImp);
    }
  } else {
    Err = 7;
    return false;
  }
  return true;
}

// ---- writing

std::string TVariableInfo::GetBodyRefText() const {
  return "bdref=" + std::to_string(v_bdref) + "; subref=" + std::to_string(v_isubsref) + "; ";
}

std::string TVariableInfo::GetComponentText() const {
  static const char* const names[] = {"x; ", "y; ", "z; ", "module; ", "vector; ", "dratio; "};
  // Codes above 5 have no word and are written as numbers, which ReadParameter_ accepts for that
  // range only.
  if (v_component >= 0 && v_component <= 5) return std::string("component=") + names[v_component];
  return "component=" + std::to_string(v_component) + "; ";
}

std::string TVariableInfo::GetComponentSuffix(int Component) const {
  static const char* const s[] = {"x", "y", "z", "m", "v", "Kd"};
  return Component >= 0 && Component <= 5 ? s[Component] : "";
}

std::string TVariableInfo::GetComponentComment(int Component) const {
  static const char* const fallback[] = {"X", "Y", "Z", "modulus", "vector", "dynamic ratio"};
  // The six texts stand in a row in the string table, from 449 for X to 454 for the dynamic ratio.
  // Another component gives an empty text.
  return Component >= 0 && Component <= 5 ? Text(449 + Component, fallback[Component]) : "";
}

// Writes the variable's own keys, then its sub-variables. The header "with subvectors" must come
// last, because Read handles what follows it as records of sub-variables.
void TVariableInfo::Save(TStringList& Lines) {
  SaveKeys(Lines);
  if (SubVarInfoList->Count() == 0) return;
  Lines.Add(GetIndent() + "  with subvectors;");
  for (int i = 0; i < SubVarInfoList->Count(); ++i) {
    TVariableInfo* sub = SubVarInfoList->GetItem(i);
    // The indent is lent to the sub-variable for the time of writing and then put back, so saving
    // leaves the objects as they were.
    const int32_t level = sub->SpaceCount;
    sub->SpaceCount = SpaceCount + 1;
    sub->Save(Lines);
    sub->SpaceCount = level;
  }
}

// Writes the keys that Read and ReadParameter_ take back. Names and the matrix appear only when
// they are set. Derived classes call this first and add their own lines, as TKeptVarInfo does.
void TVariableInfo::SaveKeys(TStringList& Lines) {
  const std::string in = GetIndent();
  Lines.Add(in + "with grvar;");
  Lines.Add(in + "  name=" + base::QuoteIfCutting(v_ident) + ";");
  // A double quote of the comment's own would end the quoted text early.
  Lines.Add(in + "  comment=\"" + StringReplaceAll(v_comment, "\"", "'") + "\";");
  if (!fElementName.empty()) Lines.Add(in + "  elementname=" + base::QuoteIfSemicolon(fElementName) + ";");
  if (!Body2Name.empty()) Lines.Add(in + "  body2name=" + base::QuoteIfSemicolon(Body2Name) + ";");
  if (!BodyRefName.empty()) Lines.Add(in + "  bodyrefname=" + base::QuoteIfSemicolon(BodyRefName) + ";");
  if (fA01) {
    std::string t = in + "  aref=";
    for (const auto& row : *fA01)
      for (double x : row) t += ShortestReal(x) + ",";
    Lines.Add(t + ";");
  }
  Lines.Add(in + "  subs=" + std::to_string(v_isubs) + "; ielem=" + std::to_string(v_nr) + ";");
  if (v_type == BallastStatisticKind)
    Lines.Add(in + "  type=dem;");
  else if (const std::string t = GetTypeName(); !t.empty())
    Lines.Add(in + "  type=" + t + ";");
  // A dimension of -1 means that the variable has no units, and then none of the three keys is
  // written.
  if (Dimension != -1) {
    VerifyDimensionAndUnits(Dimension, UnitsInSi, UnitsInImp);
    Lines.Add(in + "  dimension=" + std::to_string(Dimension) + ";");
    Lines.Add(in + "  unitsinsi=" + std::to_string(UnitsInSi) + ";");
    Lines.Add(in + "  unitsinimp=" + std::to_string(UnitsInImp) + ";");
  }
  if (v_loctype_adv > 0) Lines.Add(in + "  loctypeadv=" + std::to_string(v_loctype_adv) + ";");
}

// ---- comparison

bool TVariableInfo::EqualTo(TVariableInfo& Other) {
  // The comparison also has an effect: this object takes over Other's value callback, whatever the
  // answer is. That is why the method is not const.
  fOnGetRealValue = Other.fOnGetRealValue;
  // Element and body names compare without case or outer blanks, while v_ident and v_comment below
  // must match exactly. The file, filter and offset fields, v_index and the matrix take no part.
  const auto same = [](const std::string& a, const std::string& b) { return Lower(Trim(a)) == Lower(Trim(b)); };
  const auto sameCoord = [](const Coordin& a, const Coordin& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
  return v_type == Other.v_type && v_isubs == Other.v_isubs && v_nr == Other.v_nr && v_body2 == Other.v_body2 &&
         v_isubs2 == Other.v_isubs2 && v_bdref == Other.v_bdref && v_isubsref == Other.v_isubsref &&
         v_component == Other.v_component && sameCoord(v_ro, Other.v_ro) && sameCoord(v_ro2, Other.v_ro2) &&
         v_loctype == Other.v_loctype && v_loctype_adv == Other.v_loctype_adv && v_ident == Other.v_ident &&
         v_comment == Other.v_comment && v_checked == Other.v_checked && v_value == Other.v_value &&
         sameCoord(vv_value, Other.vv_value) && v_restype == Other.v_restype && vf_ivar == Other.vf_ivar &&
         vf_iabscis == Other.vf_iabscis && vf_groupindex == Other.vf_groupindex &&
         same(fElementName, Other.fElementName) && same(Body2Name, Other.Body2Name) &&
         same(BodyRefName, Other.BodyRefName) && v_group == Other.v_group &&
         SubVarInfoList->EqualTo(*Other.SubVarInfoList) && Dimension == Other.Dimension &&
         UnitsInSi == Other.UnitsInSi && UnitsInImp == Other.UnitsInImp &&
         DefaultHistogramMode == Other.DefaultHistogramMode && HintComment == Other.HintComment;
}

// ---- values

double TVariableInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  // Both vectors are cleared before anything else, so the caller gets zeros also for an ignored
  // variable or one without a callback.
  Vector = {0, 0, 0};
  Point = {0, 0, 0};
  if (Ignored) return 0;
  double value = 0;
  if (fOnGetRealValue) {
    value = fOnGetRealValue();
    // The global value is stored before the unit factor is applied, so it holds the nominal number
    // while the return value is in the user's units.
    sim::GlobalParameterValue = value;
  }
  if (Dimension != -1 && UnitSystem() != -1) value *= NominalToUserFactor();
  return value;
}

void TVariableInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  Vector = {0, 0, 0};
  Point = {0, 0, 0};
}

// GetVarValue is not const and also fills two vectors. The cast and the two local vectors hide
// that from callers who want just the number.
double TVariableInfo::CurrentValue() const {
  Coordin v, p;
  return const_cast<TVariableInfo*>(this)->GetVarValue(v, p);
}

// The factor is 1 without a dimension, so the result can be used in a product without a test.
double TVariableInfo::NominalToUserFactor() const {
  if (Dimension == -1) return 1;
  return UnitFactor(UnitSystem(), Dimension, UnitsInSi, UnitsInImp);
}

std::string TVariableInfo::ShortUnitCaption() const {
  return UnitCaption(UnitSystem(), Dimension, UnitsInSi, UnitsInImp);
}

// Whatever stands behind the last comma is taken for the unit and replaced: "Shift, x, m" becomes
// "Shift, x, mm". A caption without a comma gets the unit appended, so one whose only comma is not
// before a unit loses that part.
void TVariableInfo::UpdateCaptionByUnitSystem(std::string& Caption, int aUnitSystem) const {
  const std::string unit = UnitCaption(aUnitSystem, Dimension, UnitsInSi, UnitsInImp);
  const size_t comma = Caption.find_last_of(',');
  if (comma == std::string::npos)
    Caption += ", " + unit;
  else
    Caption = Caption.substr(0, comma + 1) + " " + unit;
}

// Gives 0 for time, 1 for distance under its Russian or English name, and -1 for anything else.
// Case and outer blanks do not matter.
int TVariableInfo::AbscissaType() const {
  const std::string n = Lower(Trim(v_AbscissaName));
  if (n == "t") return 0;
  if (n == "путь" || n == "distance") return 1;
  return -1;
}

// Takes the velocity from the first line of the ".tgr" file beside the data file: "var20" gives
// 20. If the file is missing, the line has three characters or fewer, or the rest is no number,
// the answer is 1.
double TVariableInfo::GetVelocity() const {
  const std::string tgr = WithoutExtension(v_FileName()) + ".tgr";
  std::ifstream f(tgr, std::ios::binary);
  if (!f) return 1;
  std::string line;
  if (!std::getline(f, line)) return 1;
  // The file is opened in binary mode, so the carriage return of a Windows line end is still there
  // and must go before the length is tested.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() <= 3) return 1;
  if (StartsStr("var", line)) line.erase(0, 3);
  line = Trim(line);
  int32_t err = 0;
  const double v = base::ReadRealValue(line, err);
  return err == 0 && !line.empty() ? v : 1;
}

// Fills the two arrays with one point per index. A file ending in ".sgr" is preferred and holds
// whole columns one after another; otherwise ".igr" is read, which holds one record per point.
// Without a file name the arrays are left as they are; after a failure to open or a bad column
// they are empty and a message is shown.
void TVariableInfo::ReadDataFromFile(TSingleArray& Abscissae, TSingleArray& Values) {
  const std::string fileName = v_FileName();
  if (fileName.empty()) return;
  const std::string base = WithoutExtension(fileName);
  Abscissae.clear();
  Values.clear();
  // An abscissa beyond the last column falls back to column 0, but a value column out of range
  // makes the read fail. Valid columns run from 0 to v_FileVarTotal, so there is one more than
  // that number.
  const auto columnsValid = [&] {
    if (vf_iabscis > v_FileVarTotal) vf_iabscis = 0;
    if (v_FileAbscissaIndex > v_FileVarTotal) v_FileAbscissaIndex = 0;
    // A record of no column, or a column outside the record, cannot be read.
    return v_FileVarTotal >= 0 && v_FileAbscissaIndex >= 0 && v_FileIndex >= 0 && v_FileIndex <= v_FileVarTotal;
  };
  const auto fail = [&] { ShowFileMessage(19, "Cannot read the file %s.", fileName); };
  bool ioError = false;
  if (FileExists(base + ".sgr")) {
    v_v0 = GetVelocity();
    std::ifstream f(base + ".sgr", std::ios::binary);
    if (!f || !columnsValid()) return fail();
    f.seekg(0, std::ios::end);
    const auto size = static_cast<uint64_t>(f.tellg());
    const uint64_t columns = uint64_t(v_FileVarTotal) + 1;
    // Four bytes per number. With v_FileVarTotal 3 there are 4 columns, so 160 bytes make 10
    // points, and column 2 starts at byte 2 * 10 * 4 = 80. Bytes left over by the division shift
    // nothing and are not read.
    const uint64_t points = size / (columns * 4);
    if (points == 0) return fail();
    const auto column = [&](int k, TSingleArray& Out) {
      Out.resize(points);
      f.seekg(std::streamoff(uint64_t(k) * points * 4));
      f.read(reinterpret_cast<char*>(Out.data()), std::streamsize(points * 4));
      if (!f) {
        // After a short read the array keeps its full length, so both arrays still match. The
        // stream's error state is cleared, or the next column could not be read at all; the
        // message comes at the end.
        ioError = true;
        f.clear();
      }
    };
    column(v_FileAbscissaIndex, Abscissae);
    column(v_FileIndex, Values);
  } else {
    std::ifstream f(base + ".igr", std::ios::binary);
    if (!f || !columnsValid()) return fail();
    const size_t columns = size_t(v_FileVarTotal) + 1;
    std::vector<float> record(columns);
    // Ends at the first record that cannot be read in full, so an unfinished last record adds no
    // point.
    while (f.read(reinterpret_cast<char*>(record.data()), std::streamsize(columns * 4))) {
      Abscissae.push_back(record[size_t(v_FileAbscissaIndex)]);
      Values.push_back(record[size_t(v_FileIndex)]);
    }
  }
  if (v_UseFilter) {
    // Closes the gaps in place: k never runs ahead of i, so nothing is overwritten before it is
    // read. With limits 1 and 2 the abscissae 0, 1, 2, 3 shrink to 1, 2. Both limits are included,
    // and the values move along with their abscissae.
    size_t k = 0;
    for (size_t i = 0; i < Abscissae.size(); ++i)
      if (Abscissae[i] >= v_Filter_Min && Abscissae[i] <= v_Filter_Max) {
        Abscissae[k] = Abscissae[i];
        Values[k] = Values[i];
        ++k;
      }
    Abscissae.resize(k);
    Values.resize(k);
  }
  if (ioError) ShowFileMessage(20, "Error while reading the file %s.", fileName);
}

// ---- checks

bool TVariableInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool) {
  NeedSetName = false;
  return true;
}

// Turns the answer of the check into what the caller should do. A misfit gives vwdIgnore;
// vwdRemove comes only from the AutoDeleteVars option or from a "yes" of the user, never in a
// batch run or with IgnoreNonCompatible. This method removes nothing itself.
TVarWhatDo TVariableInfo::CompatibleWithCurrentObject(bool IgnoreNonCompatible) {
  bool needSetName = false;
  TVarWhatDo result = vwdNothing;
  if (!CheckCompatibilityWithCurrentObject(needSetName, IgnoreNonCompatible)) {
    result = vwdIgnore;
    if (!IgnoreNonCompatible && !IsBatch()) {
      if (sim::SimulatorOptions && sim::SimulatorOptions->AutoDeleteVars) {
        base::ShowProgramMessage(
            Format(Text(21, "The variable %s (%s) does not fit the model and is removed."), {v_ident, v_comment}),
            base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
        result = vwdRemove;
      } else if (base::ShowProgramMessage(
                     Format(Text(22, "The variable %s (%s) does not fit the model. Remove it?"), {v_ident, v_comment}),
                     base::mtConfirmation, base::TMsgDlgButtons{base::mbYes, base::mbNo}, 0, false) == platform::mrYes) {
        result = vwdRemove;
      }
    }
  }
  if (needSetName) SetNames();
  return result;
}

namespace {
// Looks Name up; asks the correction dialog when it is not found.
TVarWhatDo CheckName(TVariableInfo& V, int Kind, std::string& Name, int32_t& Index, int32_t& ISubs, bool Ignore,
                     const std::function<void(const std::string&)>& Rename) {
  // Index and ISubs change only when the name is found, so a failed search keeps the old numbers.
  const auto find = [&](const std::string& N) {
    int32_t i = 0, s = 0;
    if (!FindElementIndexByName || !FindElementIndexByName(Kind, N, i, s)) return false;
    Index = i;
    ISubs = s;
    return true;
  };
  if (find(Name)) return vwdNothing;
  if (Ignore || IsBatch()) return vwdIgnore;
  const TVarCorrectAnswer answer = AskVarCorrection(
      Kind, Format(Text(23, "The variable %s refers to %s, which the open model does not have."), {V.v_ident, Name}));
  // From the dialog vwdNothing means that the user gave another name. It is stored, through Rename
  // as well as in Name, and looked up at once so that the indices follow it.
  if (answer.WhatDo == vwdNothing) {
    Rename(answer.ElementName);
    Name = answer.ElementName;
    find(Name);
  } else if (answer.WhatDo == vwdIgnore) {
    V.Ignored = true;
  }
  return answer.WhatDo;
}
}  // namespace

TVarWhatDo TVariableInfo::CheckElementByName(int ElementKind, bool IgnoreNonCompatible) {
  // Works on a copy because the element name is changed through SetElementName, which Rename
  // calls.
  std::string name = fElementName;
  TVarWhatDo result = CheckName(*this, ElementKind, name, v_nr, v_isubs, IgnoreNonCompatible,
                                [this](const std::string& N) { SetElementName(N); });
  // The bodies are checked only while nothing was wrong so far, so the user gets no further
  // questions about a variable already ignored or removed.
  if (result == vwdNothing) result = CheckBodyByName(BodyRefName, v_bdref, v_isubsref, IgnoreNonCompatible);
  if (result == vwdNothing) result = CheckBodyByName(Body2Name, v_body2, v_isubs2, IgnoreNonCompatible);
  return result;
}

TVarWhatDo TVariableInfo::CheckBodyByName(std::string& Name, int32_t& Index, int32_t& ISubs,
                                          bool IgnoreNonCompatible) {
  // A body is optional, so an empty name is in order here, unlike an empty element name. Name is
  // the field itself, which is why the rename function has nothing to do.
  if (Name.empty()) return vwdNothing;
  return CheckName(*this, 1, Name, Index, ISubs, IgnoreNonCompatible, [](const std::string&) {});
}

// ---- names from indices and back

std::string ElementFullNameByIndex(int ElementKind, int Index, int ISubs) {
  // The reverse of the look-up by name. Both numbers count from 1, so 0 or less gives an empty
  // name, as does a number beyond the count; GetElement counts from 0, hence Index - 1 below.
  if (ISubs < 1 || ISubs > sim::SimSubsystemCount() || Index < 1) return {};
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(ISubs);
  model::TZQMBSObject* owner = ss ? ss->Owner : nullptr;
  const auto kind = numerics::TElementType(ElementKind);
  if (!owner || !model::TZQMBSObject::ValidElementType(kind) || Index > owner->ElementCount(kind, false, false))
    return {};
  TObject* element = owner->GetElement(Index - 1, kind, false);
  if (!element) return {};
  // The full name is asked of the open model, so that it can be found again from there; only
  // without one does the owner of the subsystem give it.
  auto* top = dynamic_cast<model::TZQCustomObject*>(sim::SimulationModelObject);
  if (!top) top = owner;
  return top->GetElementFullName(element, false);
}

// True if there is no reference body to look for, or if its subsystem exists and has at least
// v_bdref bodies.
bool TVariableInfo::CheckRefBody() const {
  if (v_bdref <= 0) return true;
  const sim::TSimSubsystem* ss =
      v_isubsref >= 1 && v_isubsref <= sim::SimSubsystemCount() ? sim::GetSimSubsystem(v_isubsref) : nullptr;
  return ss && ss->BodyCount() >= v_bdref;
}

void TVariableInfo::SetNames() {
  BodyRefName = v_bdref == 0 ? std::string() : ElementFullNameByIndex(numerics::etBody, v_bdref, v_isubsref);
  InitElementNameByIndex();
}

// Rebuilds the three names from the indices. A body index of 0 clears the name, so a stale one
// cannot be written by SaveKeys.
void TVariableInfo::InitElementNameByIndex() {
  BodyRefName = v_bdref == 0 ? std::string() : ElementFullNameByIndex(numerics::etBody, v_bdref, v_isubsref);
  Body2Name = v_body2 == 0 ? std::string() : ElementFullNameByIndex(numerics::etBody, v_body2, v_isubs2);
  SetElementName(ElementFullNameByIndex(GetElementType(), v_nr, v_isubs));
}

// The opposite way to InitElementNameByIndex, for the element alone. If the name is empty or not
// in the open model, the old indices stay.
void TVariableInfo::SetElementIndexByName() {
  int32_t index = 0, subs = 0;
  if (LocalIndicesByName(numerics::TElementType(GetElementType()), fElementName, index, subs)) {
    v_nr = index;
    v_isubs = subs;
  }
}

// --------------------------------------------------------- TVariableInfoOO

namespace {
// Gives the first code whose place holds Class, or -1. A class registered with a code outside the
// table, such as TKeptVarInfo, therefore has no code here and needs it set from the record.
int TypeCodeOf(const base::TReadWriteElementClass* Class) {
  for (int i = 0; i < VarInfoTableSize; ++i)
    if (gTable[size_t(i)] == Class) return i;
  return -1;
}
}  // namespace

TVariableInfoOO::TVariableInfoOO(TObject* Owner) : TVariableInfo(Owner) { v_type = TypeCodeOf(StaticClass()); }

// Derived classes hand their class in, because a virtual call made in this constructor would not
// reach them yet. The table must already be filled, or the type becomes -1.
TVariableInfoOO::TVariableInfoOO(TObject* Owner, const base::TReadWriteElementClass* OwnClass) : TVariableInfo(Owner) {
  v_type = TypeCodeOf(OwnClass);
}

int TVariableInfoOO::GetOwnTypeCode() const { return TypeCodeOf(ElementClass()); }

// The type belongs to the class, so it survives the copy: an object with code 11 that takes its
// contents from one with code 10 stays 11. Without this, a change of class in Read or
// ChangeClassType would bring the old type along.
void TVariableInfoOO::Assign(const TVariableInfo* Source, int Index) {
  const int32_t own = v_type;
  TVariableInfo::Assign(Source, Index);
  v_type = own;
}

// ------------------------------------------------------------ TKeptVarInfo

void TKeptVarInfo::NoteStatement(const std::string& Key, const std::string& Value) {
  // Keys that SaveKeys of the base class writes anyway are left out; the others are kept in their
  // order, as read.
  if (!WrittenByBase(Key)) fKept.emplace_back(Key, Value);
}

bool TKeptVarInfo::ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) {
  // Keys of the kind's own class are kept without a meaning here.
  int32_t err = 0;
  // Only code 7, the unknown key, is forgiven. A known key with a bad value still reports its
  // error.
  if (!TVariableInfo::ReadParameter_(Key, Value, err) && err == 7) return true;
  Err = err;
  return true;
}

void TKeptVarInfo::SaveKeys(TStringList& Lines) {
  TVariableInfoOO::SaveKeys(Lines);
  if (fKept.empty()) return;
  // Subsystem and body numbers are written as they stand now: the
  // subsystem of an included model or a corrected one differs from the text.
  const auto current = [&](const std::string& Key, const std::string& Read) {
    // Read shifts subsystem numbers and a check can change the body indices, so the fields are
    // newer than the kept text. A "subref=1" read inside subsystem 3 is written as "subref=3".
    if (Key == "subref") return std::to_string(v_isubsref);
    if (Key == "isubs2") return std::to_string(v_isubs2);
    if (Key == "bdref" || Key == "cs") return std::to_string(v_bdref);
    if (Key == "cbody2" || Key == "bd2") return std::to_string(v_body2);
    return Read;
  };
  std::string t = GetIndent() + "  ";
  for (const auto& [k, v] : fKept) t += k + "=" + current(k, v) + "; ";
  Lines.Add(t);
}

void TKeptVarInfo::Assign(const TVariableInfo* Source, int Index) {
  TVariableInfoOO::Assign(Source, Index);
  if (const auto* k = dynamic_cast<const TKeptVarInfo*>(Source)) {
    fTypeName = k->fTypeName;
    fKept = k->fKept;
    // Undoes what the base method does with the type: one class stands for several kinds, so the
    // code must come from the source together with the type word and the kept statements.
    v_type = k->v_type;
  }
}

// -------------------------------------------------------- TVariableInfoList

void TVariableInfoList::Assign(const TVariableInfoList& Source) {
  // The list is emptied first, so Source must be another list. Each item is copied as its own
  // class, and this list owns the copies.
  Clear();
  for (const auto& item : Source.fItems) Add(item->MakeInfoCopy(-1));
}

// Compares item by item, so the same variables in another order are not equal. As EqualTo of an
// item takes over the other's value callback, the items up to the first difference are touched.
bool TVariableInfoList::EqualTo(const TVariableInfoList& Other) const {
  if (Count() != Other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->EqualTo(*Other.GetItem(i))) return false;
  return true;
}

}  // namespace zq::results
