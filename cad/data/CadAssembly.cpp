/*
 * Fills mates and a tree of assemblies from key/value pairs, and saves, counts and indexes the
 * tree. An assembly built with another assembly as its owner is owned by that one's list, while
 * parts are plain pointers. Names gathered by ReadParameter turn into parts only through
 * PartNameToList, so Count, GetPart and Save do not see them before that call.
 */
#include "cad/data/CadAssembly.h"

#include "base/ReadUtil.h"
#include "cad/CadSketches.h"
#include "model/elements/BasicElement.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

namespace {

// A word's position is its mt code. The range check in MateTypeWord and the loop in ReadParameter
// both stop at 10, so a longer table needs both bounds raised.
const char* const TypeWords[] = {"coincident", "concentric", "perpendicular", "parallel", "tangent", "distance",
                                 "angle",      "unknown",    "symmetric",     "camfollower", "flush"};
const char* const EntityWords[] = {"unsupported", "point", "line", "plane", "cylinder", "cone", "sphere"};

}  // namespace

std::string MateTypeWord(int32_t Code) { return Code >= 0 && Code <= 10 ? TypeWords[Code] : "unknown"; }

std::string MateAlignWord(int32_t Code) {
  if (Code == 1) return "same";
  if (Code == 2) return "against";
  return "none";
}

std::string MateEntityWord(int32_t Code) { return Code >= 0 && Code <= 6 ? EntityWords[Code] : "unsupported"; }

// ---------------------------------------------------------------- TMate

TMate::TMate(TObject* Owner) : base::TReadWriteElement(Owner) {}

bool TMate::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  Checked = true;
  if (Key == "name") {
    Name = base::UnquoteValue(Value);
  } else if (Key == "part1" || Key == "part2") {
    MateEntity[Key == "part1" ? 0 : 1].Name = base::UnquoteValue(Value);
  } else if (Key == "distance") {
    const double v = base::ReadRealValue(Trim(Value), Err);
    // A number that leaves Err non-zero keeps the old distance. The parameter hides the field of
    // the same name, hence this->.
    if (Err == 0) this->Value = v;
  } else if (Key == "align") {
    Align = Value == "against" ? 2 : Value == "same" ? 1 : 0;
  } else if (Key == "matetype") {
    // Set before the search so that a word outside the table gives mtUnknown instead of keeping an
    // earlier type.
    MateType = mtUnknown;
    for (int32_t i = 0; i <= 10; ++i)
      if (Value == TypeWords[i]) MateType = i;
  } else if (Key.rfind("entitytype", 0) == 0) {
    int32_t code = meUnsupported;
    for (int32_t i = 1; i <= 6; ++i)
      if (Value == EntityWords[i]) code = i;
    MateEntity[Key == "entitytype1" ? 0 : 1].EntityType = code;
  } else if (Key == "entitydata") {
    const std::vector<double> v = ReadCadNumberList(Value);
    // Twelve numbers give point and direction of entity 1, then of entity 2. Radii are taken from
    // exactly 16 numbers, so 14 set the geometry and leave the radii alone; fewer than 12 change
    // nothing, yet the key counts as handled.
    if (v.size() > 11) {
      MateEntity[0].Point = numerics::TVector3(v[0], v[1], v[2]);
      MateEntity[0].Vector = numerics::TVector3(v[3], v[4], v[5]);
      MateEntity[1].Point = numerics::TVector3(v[6], v[7], v[8]);
      MateEntity[1].Vector = numerics::TVector3(v[9], v[10], v[11]);
      if (v.size() == 16) {
        MateEntity[0].radius1 = v[12];
        MateEntity[0].radius2 = v[13];
        MateEntity[1].radius1 = v[14];
        MateEntity[1].radius2 = v[15];
      }
    }
  } else {
    return false;
  }
  return true;
}

std::string TMate::FullName() const {
  return Name + " (" + MateEntity[0].Name + " -> " + MateEntity[1].Name + ")";
}

// ---------------------------------------------------------------- TAssembly

TAssembly::TAssembly(TObject* Owner) : base::TReadWriteElement(Owner), Owner(Owner) {
  // The owner's list takes ownership of this object, so a sub-assembly has to be created with new.
  if (auto* up = dynamic_cast<TAssembly*>(Owner)) up->SubAssemblyList.emplace_back(this);
}

TAssembly::~TAssembly() {
  // With its Owner still set, a dying child would search and edit this very list while clear() is
  // destroying it.
  for (auto& sub : SubAssemblyList) sub->Owner = nullptr;
  SubAssemblyList.clear();
  // A sub-assembly freed on its own leaves its owner's list.
  if (auto* up = dynamic_cast<TAssembly*>(Owner)) {
    for (auto& sub : up->SubAssemblyList)
      if (sub.get() == this) {
        (void)sub.release();
        break;
      }
    // The slot was released above because this object is already being destroyed; erasing the null
    // left there deletes nothing.
    std::erase(up->SubAssemblyList, nullptr);
  }
}

bool TAssembly::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  (void)Err;
  if (Key == "name") {
    Name = base::UnquoteValue(Value);
    return true;
  }
  if (Key == "parts") {
    PartNameList = std::make_unique<TStringList>();
    size_t b = 0;
    for (;;) {
      // The value "a, ,b" gives the items a and b, as blank ones are dropped. After a trailing
      // comma b equals the length, which substr accepts and answers with an empty item.
      const size_t c = Value.find(',', b);
      const std::string item =
          Trim(std::string_view(Value).substr(b, c == std::string::npos ? std::string::npos : c - b));
      if (!item.empty()) PartNameList->Add(item);
      if (c == std::string::npos) break;
      b = c + 1;
    }
    return true;
  }
  return false;
}

void TAssembly::Save(TStringList& Lines) {
  if (Empty()) return;
  Lines.Add("with assembly; name=\"" + Name + "\";");
  if (!PartList.empty()) {
    std::string line = "  parts=";
    for (TObject* part : PartList) {
      const auto* e = dynamic_cast<const model::TBasicElement*>(part);
      line += "\"" + (e ? e->Name() : std::string()) + "\",";
    }
    Lines.Add(line + ";");
  }
  for (const auto& sub : SubAssemblyList) {
    // Each level collects its lines in a list of its own, so a line nested two levels deep is
    // indented twice by the callers above it.
    TStringList own;
    sub->Save(own);
    for (int i = 0; i < own.Count(); ++i) Lines.Add("  " + own[i]);
  }
  Lines.Add("with assemblyend; ");
}

int TAssembly::Count() const {
  int n = int(PartList.size());
  for (const auto& sub : SubAssemblyList) n += sub->Count();
  return n;
}

// With 2 own parts and sub-assemblies of 3 and 4 parts, index 6 becomes 4, then 1, and picks the
// second part of the last sub-assembly.
TObject* TAssembly::GetPart(int Index) const {
  if (Index < 0) return nullptr;
  if (Index < int(PartList.size())) return PartList[size_t(Index)];
  Index -= int(PartList.size());
  for (const auto& sub : SubAssemblyList) {
    const int n = sub->Count();
    if (Index < n) return sub->GetPart(Index);
    Index -= n;
  }
  return nullptr;
}

void TAssembly::PartNameToList(ICadPartNames& Model) {
  // The name list goes by reference so that the model can free it; an assembly without names is
  // skipped, but its sub-assemblies are still visited.
  if (PartNameList) Model.PartNameToList(PartNameList, PartList);
  for (const auto& sub : SubAssemblyList) sub->PartNameToList(Model);
}

void TAssembly::Clear() {
  // Parts are forgotten here, not deleted. Name and PartNameList stay as they are.
  PartList.clear();
  std::vector<std::unique_ptr<TAssembly>> subs = std::move(SubAssemblyList);
  SubAssemblyList.clear();
  for (auto& sub : subs) sub->Owner = nullptr;  // freed below without touching this list
  subs.clear();
}

}  // namespace zq::cad
