/*
 * Keeps a chosen unit for each dimension and carries the choices to and from a short string or an
 * XML file. The settings object builds its categories once, in the order the unit tables give, and
 * copying, comparing and the string form rely on that order. The XML form finds a category by its
 * dimension code instead, so entries may come in another order. The active unit need not be among
 * the units offered, since defaults are taken straight from the tables.
 */
#include "modules/drillstring/units/UnitSettings.h"

#include "base/LocalisedStrings.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

// While this is null, a conversion in system 3 that is given no settings finds no category and
// uses the SI unit.
TUnitSettings* GlobalUnitSettings = nullptr;

// --- TCategoryUnit ------------------------------------------------------------

std::string TCategoryUnit::Name() const { return GetDimensionName(fDimension); }

// The pointer leads into the static unit tables: it stays valid for the whole run and must not be
// freed.
const std::vector<int>* TCategoryUnit::DimensionUnits() const {
  return DimensionHasCategoryList(fDimension) ? &GetDimensionUnitList(fDimension) : nullptr;
}

std::string TCategoryUnit::ActiveUnitCaption() const { return GetUnitCaptionByCode(ActiveUnit); }

int TCategoryUnit::ActiveUnitIndex() const {
  for (size_t i = 0; i < CategoryUnits.size(); ++i)
    if (CategoryUnits[i] == ActiveUnit) return int(i);
  return 0;
}

void TCategoryUnit::SetActiveUnitIndex(int Index) {
  ActiveUnit = (Index >= 0 && Index < CategoryUnitCount()) ? CategoryUnits[size_t(Index)] : -1;
}

// Compares the new code with those already taken, so under UniqueCaption the first code with a
// caption wins and later ones with the same caption are dropped.
void TCategoryUnit::AddUnit(int Unit, bool UniqueCaption) {
  std::string caption = UniqueCaption ? GetUnitCaptionByCode(Unit) : std::string();
  for (int u : CategoryUnits) {
    if (u == Unit) return;
    if (UniqueCaption && GetUnitCaptionByCode(u) == caption) return;
  }
  CategoryUnits.push_back(Unit);
}

void TCategoryUnit::InitCategoryUnits(bool UniqueCaption) {
  const std::vector<int>* list = DimensionUnits();
  if (!list) return;
  // Walking the codes upwards rather than the list keeps CategoryUnits increasing and lets the
  // lowest code keep a shared caption. A list of 53, 51 with different captions becomes 51, 53.
  // Codes outside 0 to 2000 are not offered.
  for (int code = 0; code <= 2000; ++code)
    for (int u : *list)
      if (u == code) {
        AddUnit(code, UniqueCaption);
        break;
      }
}

std::string TCategoryUnit::GetUnitCaption(int Index) const {
  return (Index >= 0 && Index < CategoryUnitCount()) ? GetUnitCaptionByCode(CategoryUnits[size_t(Index)])
                                                     : std::string();
}

// The tables hold defaults for systems 1 and 2; with system 3 the active unit becomes -1.
void TCategoryUnit::SetUnitBySystem(int System) { ActiveUnit = GetDefaultUnit(fDimension, System); }

void TCategoryUnit::Assign(const TCategoryUnit* Source) {
  if (!Source) return;
  ActiveUnit = Source->ActiveUnit;
  fDimension = Source->fDimension;
  CategoryUnits = Source->CategoryUnits;
}

bool TCategoryUnit::EqualTo(const TCategoryUnit& Source) const {
  return ActiveUnit == Source.ActiveUnit && fDimension == Source.fDimension;
}

void TCategoryUnit::AddDataToXML(TXMLDocument& Doc, TXMLNode Parent) const {
  TXMLNode c = Parent.AppendChild(Doc.CreateElement("Category"));
  AddXMLElement(Doc, c, "Dimension", IntToStr(fDimension));
  AddXMLElement(Doc, c, "ActiveUnit", IntToStr(ActiveUnit));
}

// --- TUnitSettings ------------------------------------------------------------

TUnitSettings::TUnitSettings() {
  for (int d : GetSettingsDimensions()) {
    auto c = std::make_unique<TCategoryUnit>();
    // Must come before InitCategoryUnits, which looks up the unit list by this dimension.
    c->SetDimension(d);
    fCategoryList.push_back(std::move(c));
  }
  for (auto& c : fCategoryList) c->InitCategoryUnits(true);
  InitSettingsByUnitSystem(usSI);
}

TCategoryUnit* TUnitSettings::GetCategory(int Index) const {
  return (Index >= 0 && Index < CategoryCount()) ? fCategoryList[size_t(Index)].get() : nullptr;
}

TCategoryUnit* TUnitSettings::CategoryByIndex(int Dimension) const {
  for (auto& c : fCategoryList)
    if (c->Dimension() == Dimension) return c.get();
  return nullptr;
}

void TUnitSettings::InitSettingsByUnitSystem(int System) {
  for (auto& c : fCategoryList) c->SetUnitBySystem(System);
}

// Pairs the categories by position. A shorter source leaves the remaining categories as they are,
// and extra ones in the source are ignored.
void TUnitSettings::Assign(const TUnitSettings* Source) {
  if (!Source) return;
  for (int i = 0; i < CategoryCount(); ++i)
    if (TCategoryUnit* s = Source->GetCategory(i)) fCategoryList[size_t(i)]->Assign(s);
}

bool TUnitSettings::EqualTo(const TUnitSettings& Source) const {
  if (CategoryCount() != Source.CategoryCount()) return false;
  for (int i = 0; i < CategoryCount(); ++i)
    if (!fCategoryList[size_t(i)]->EqualTo(*Source.GetCategory(i))) return false;
  return true;
}

std::string TUnitSettings::GetAsString() const {
  std::string r;
  for (auto& c : fCategoryList) r += IntToStr(c->ActiveUnit) + ";";
  return r;
}

// Reading "51;;92" gives the first category 51, leaves the second alone and gives the third 92.
// Categories past the end of the text keep their units, and items past the last category are
// ignored.
void TUnitSettings::ReadFromString(const std::string& Text) {
  if (Text.empty()) return;
  size_t start = 0;
  for (int i = 0; i < CategoryCount() && start <= Text.size(); ++i) {
    size_t end = Text.find(';', start);
    if (end == std::string::npos) end = Text.size();
    std::string item = Text.substr(start, end - start);
    // An item that is no integer names no unit: the category keeps its own.
    int32_t v = 0;
    if (!item.empty() && TryStrToInt(item, v)) fCategoryList[size_t(i)]->ActiveUnit = v;
    // The last item has no ';' after it, or is the empty rest behind a final ';'; either way
    // nothing follows.
    if (end == Text.size()) break;
    start = end + 1;
  }
}

bool TUnitSettings::SaveToFile(const std::string& FileName) const {
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("CustomUnitSettings");
  doc.SetDocumentElement(root);
  for (auto& c : fCategoryList) c->AddDataToXML(doc, root);
  return SaveXMLToFile(FileName, root);
}

bool TUnitSettings::LoadFromFile(const std::string& FileName) {
  if (!FileExists(FileName)) return false;
  TXMLDocument doc;
  // True tells the caller only that the file exists, so a file that does not parse also ends here
  // with the settings untouched.
  if (!doc.LoadFromFile(FileName)) return true;
  TXMLNode root = doc.DocumentElement();
  if (LowerCase(root.NodeName()) != "customunitsettings") return true;
  for (TXMLNode n = root.FirstChild(); n; n = n.NextSibling()) {
    if (n.NodeType() != ntElement) continue;
    // Text and comments between the entries are skipped above, but an element of another name ends
    // the reading.
    if (LowerCase(n.NodeName()) != "category") break;
    TXMLNode dim = n.SelectNode("Dimension");
    if (!dim) continue;
    TCategoryUnit* c = CategoryByIndex(XMLTextToInteger(dim.TextContent()));
    // An entry for a dimension without a category here is passed over, and the entries after it
    // are still read.
    if (!c) continue;
    if (TXMLNode active = n.SelectNode("ActiveUnit")) {
      // A unit that is no unit of the category's dimension is refused with
      // the file and line; the categories read before keep their new units.
      // -1 is a category without a chosen unit, as it is written.
      const std::string text = Trim(active.TextContent());
      int32_t unit = 0;
      if (!TryStrToInt(text, unit) || (unit != -1 && !IsUnitOfDimension(unit, c->Dimension())))
        throw EConvertError(Format(base::LocalisedStrings(181190),
                                   {FileName + ", line " + std::to_string(active.Line()), text,
                                    GetDimensionName(c->Dimension())}));
      c->ActiveUnit = unit;
    }
  }
  return true;
}

}  // namespace zq::modules::drillstring
