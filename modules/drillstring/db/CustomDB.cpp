/*
 * Keeps a list of captioned items with the definitions of their values (parameters grouped into
 * categories, plus search criteria) and loads, saves, merges and searches it. Parameters are owned
 * by one list; categories and criteria hold plain pointers to them, so definitions are built
 * parameters first and torn down last. Items reach their fields through the parameter passed in:
 * the base class supplies neutral answers, and the text form from GetParameterValueString serves
 * both display and search. Items report caption changes to their database, which keeps two caption
 * maps in step with the list. Loading appends to the items already held, either from an element
 * tree or from a stream of parser events, and a failed load takes its own items away again.
 */
#include "modules/drillstring/db/CustomDB.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "modules/drillstring/DsaUtils.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// The error_code form makes a failing query, such as a folder without access, answer false instead
// of throwing. A folder of that name is also false.
bool FileExists(const std::string& aFileName) {
  std::error_code ec;
  return !aFileName.empty() && std::filesystem::is_regular_file(aFileName, ec);
}

// A number in the fixed syntax, '.' as separator, blanks around allowed; no
// dialog.
bool QuietNumber(std::string_view Text, double& Value) {
  std::string t = Trim(Text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  // std::from_chars accepts a leading '-' but not a '+', so the plus sign of an entry such as
  // "+12.5" is skipped by hand.
  if (*b == '+') ++b;
  double v = 0;
  auto r = std::from_chars(b, e, v);
  // The end pointer must reach the end of the text, so "12.5 m" is refused although 12.5 was read.
  // The finite check refuses "inf" and "nan", which from_chars does read. Value stays untouched on
  // each refusal.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// Equal when the difference does not exceed the epsilon; an epsilon of 0
// stands for a relative one.
bool SameValue(double A, double B, double Epsilon) {
  // The relative epsilon follows the smaller magnitude with 1e-12 as its floor. For 5000 and
  // 5000.000000001 it is 5e-9, so the difference of 1e-9 counts as equal; for two values near 0
  // the floor applies.
  if (Epsilon == 0) Epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  if (A > B) return A - B <= Epsilon;
  return B - A <= Epsilon;
}

// The one key form of the fLower map. Storing and looking up must both go through it, or an entry
// would never be found again.
std::string LowerKey(const std::string& Caption) { return AnsiLowerCase(Caption); }

}  // namespace

std::string DBFileMissingText(const std::string& aItemName, const std::string& aFileName) {
  return Format(base::LocalisedStrings(183050), {aItemName, aFileName});
}

// --- Parameters ----------------------------------------------------------------

void TCustomDBParameter::Assign(const TCustomDBParameter& aSource) {
  // Category and UnitSettings are copied as plain pointers. Category then points to a category of
  // the source's database, so a caller copying between databases has to set it to its own
  // afterwards.
  ShortName = aSource.ShortName;
  FullName = aSource.FullName;
  Category = aSource.Category;
  Index = aSource.Index;
  SortOrder = aSource.SortOrder;
  ParameterType = aSource.ParameterType;
  StringValueList = aSource.StringValueList;
  Dimension = aSource.Dimension;
  UnitsInSI = aSource.UnitsInSI;
  UnitsInIM = aSource.UnitsInIM;
  UnitSettings = aSource.UnitSettings;
  InitFormatBySource(aSource);
}

// Takes over only how the values are shown and compared. Index, names, type and units stay, so it
// suits two databases that define the same parameters.
void TCustomDBParameter::InitFormatBySource(const TCustomDBParameter& aSource) {
  Format.Assign(aSource.Format);
  Visible = aSource.Visible;
  Tolerance = aSource.Tolerance;
}

void TCustomDBParameter::InitOutputFormat(TFloatFormat aFormat, int aPrecision, int aDigits) {
  Format.FloatFormat = aFormat;
  Format.Precision = aPrecision;
  Format.Digits = aDigits;
}

void TCustomDBParameter::InitUnits(int aDimension, int aUnitsInSI, int aUnitsInIM,
                                   const TUnitSettings* aUnitSettings) {
  Dimension = aDimension;
  UnitsInSI = aUnitsInSI;
  UnitsInIM = aUnitsInIM;
  UnitSettings = aUnitSettings;
}

std::string TCustomDBParameter::GetUnitCaption(int aUnitSystem) const {
  // The namespace is spelled out because the member of the same name hides the free function
  // inside the class.
  return drillstring::GetUnitCaption(aUnitSystem, Dimension, UnitsInSI, UnitsInIM, UnitSettings);
}

std::string TCustomDBParameter::GetShortNameWithUnits(int aUnitSystem) const {
  // Only numbers carry a unit; for the other types the unit fields play no part. A number without
  // a unit caption gets no trailing comma.
  if (ParameterType != dptNumber) return ShortName;
  std::string u = GetUnitCaption(aUnitSystem);
  return u.empty() ? ShortName : ShortName + ", " + u;
}

std::string TCustomDBParameter::Caption(int aUnitSystem) const {
  if (ParameterType != dptNumber) return ShortName;
  // Passes no unit settings, just like the two factor methods below, so this caption and the
  // converted values are derived from the same inputs. GetShortNameWithUnits takes the settings
  // into account instead.
  std::string u = drillstring::GetUnitCaption(aUnitSystem, Dimension, UnitsInSI, UnitsInIM, nullptr);
  return u.empty() ? ShortName : ShortName + ", " + u;
}

double TCustomDBParameter::GetNominalToUserFactor(int aUnitSystem) const {
  // A unit system outside 1 to 3 means no conversion: values are shown as stored.
  // GetUserToNominalFactor keeps the same range, so showing and reading back stay symmetrical.
  if (aUnitSystem < 1 || aUnitSystem > 3) return 1;
  return GetSIToUnitFactor(aUnitSystem, Dimension, UnitsInSI, UnitsInIM, nullptr);
}

double TCustomDBParameter::GetUserToNominalFactor(int aUnitSystem) const {
  if (aUnitSystem < 1 || aUnitSystem > 3) return 1;
  return GetUnitToSIFactor(aUnitSystem, Dimension, UnitsInSI, UnitsInIM, nullptr);
}

// Values are stored in the nominal unit and multiplied only for display. With a factor of 1000 a
// stored 2 is formatted as 2000, and the number format is applied after the conversion.
std::string TCustomDBParameter::GetStringByValue(double aValue, int aUnitSystem) const {
  return FloatToStrF(aValue * GetNominalToUserFactor(aUnitSystem), Format.FloatFormat, Format.Precision,
                     Format.Digits);
}

double TCustomDBParameter::GetValueByString(const std::string& aString, int aUnitSystem) const {
  double v = 0;
  // A text that is no number gives 0, which the caller cannot tell from an entered 0.
  // UpdateParameterValueByString parses the text itself for that reason.
  if (!ParseNumberEntryEx(aString, v, true)) return 0;
  return v * GetUserToNominalFactor(aUnitSystem);
}

// Category, SortOrder and StringValueList are not written. LoadFromXMLNode does not touch them
// either, so a parameter keeps those it was defined with.
void TCustomDBParameter::AddToXML(TXMLDocument& Doc, TXMLNode Parent) const {
  TXMLNode e = Parent.AppendChild(Doc.CreateElement("Parameter"));
  AddXMLString(Doc, e, "ShortName", ShortName);
  AddXMLString(Doc, e, "FullName", FullName);
  AddXMLInteger(Doc, e, "Index", Index);
  AddXMLInteger(Doc, e, "ParameterType", int(ParameterType));
  AddXMLInteger(Doc, e, "Dimension", Dimension);
  AddXMLInteger(Doc, e, "UnitsInSI", UnitsInSI);
  AddXMLInteger(Doc, e, "UnitsInIM", UnitsInIM);
  AddXMLBoolean(Doc, e, "Visible", Visible);
  AddXMLFloat(Doc, e, "Tolerance", Tolerance);
  Format.AddToXML(Doc, e);
}

// Merges the element into the parameter: a child element that is absent leaves its field as it
// was. Elements of another name are ignored.
void TCustomDBParameter::LoadFromXMLNode(TXMLNode Element) {
  if (LowerCase(Element.NodeName()) != "parameter") return;
  ReadXMLString(ShortName, Element, "ShortName");
  ReadXMLString(FullName, Element, "FullName");
  ReadXMLInteger(Index, Element, "Index");
  int32_t t = 0;
  // The number is checked before the cast, so a type outside the range in the file keeps the
  // present one instead of becoming an enumerator that does not exist.
  if (ReadXMLInteger(t, Element, "ParameterType") && t >= dptString && t <= dptEditor)
    ParameterType = TCustomDBParameterType(t);
  // A dimension or unit that does not exist (or a unit of another
  // dimension) is refused with the file and line: its values would be
  // shown and converted by a factor of 1 under no caption.
  int32_t dimension = Dimension, si = UnitsInSI, im = UnitsInIM;
  // The dimension is read before the units because each unit is checked against it. Without a
  // Dimension element the present dimension serves for that check and is not looked up in the list
  // of codes.
  const bool dimensionRead = ReadXMLInteger(dimension, Element, "Dimension");
  const auto& dimensions = GetDimensionCodes();
  if (dimensionRead && std::find(dimensions.begin(), dimensions.end(), dimension) == dimensions.end()) {
    TXMLNode n = Element.SelectNode("Dimension");
    // The qualified name is needed because the member Format hides the formatting function inside
    // this class.
    throw EConvertError(zq::Format(base::LocalisedStrings(181190), {n.Place(), Trim(n.TextContent()), ShortName}));
  }
  for (auto [name, unit] : {std::pair<const char*, int32_t*>{"UnitsInSI", &si}, {"UnitsInIM", &im}}) {
    if (!ReadXMLInteger(*unit, Element, name) || IsUnitOfDimension(*unit, dimension)) continue;
    TXMLNode n = Element.SelectNode(name);
    const std::string what = ShortName + " (" + GetDimensionName(dimension) + ")";
    throw EConvertError(zq::Format(base::LocalisedStrings(181190), {n.Place(), Trim(n.TextContent()), what}));
  }
  // The three values are held in locals until all checks have passed, so a refused unit leaves the
  // parameter with its former, matching dimension and units.
  Dimension = dimension;
  UnitsInSI = si;
  UnitsInIM = im;
  ReadXMLBoolean(Visible, Element, "Visible");
  ReadXMLFloat(Tolerance, Element, "Tolerance");
  if (TXMLNode f = Element.SelectNode("SGCellFormat")) Format.LoadFromXMLNode(f);
}

TCustomDBParameter* TCustomDBParameterList::NewItem() {
  // Each item has its own allocation, so the returned pointer stays valid while the list grows.
  // Categories, criteria and callers rely on that when they keep it.
  fItems.push_back(std::make_unique<TCustomDBParameter>(this));
  return fItems.back().get();
}

TCustomDBParameter* TCustomDBParameterList::ItemByIndex(int aIndex) const {
  for (auto& p : fItems)
    if (p->Index == aIndex) return p.get();
  return nullptr;
}

// Matches by Index, not by position. Parameters unknown to the source keep their state, and none
// are added or removed.
void TCustomDBParameterList::InitBySource(const TCustomDBParameterList& aSource) {
  for (auto& p : fItems)
    if (TCustomDBParameter* s = aSource.ItemByIndex(p->Index)) p->InitFormatBySource(*s);
}

// --- Categories ----------------------------------------------------------------

bool TCustomDBCategory::Visible() const {
  // The category has no visibility of its own: it is visible as soon as one parameter is, and an
  // empty category is not. SetVisible writes to the parameters accordingly.
  return std::any_of(fParameters.begin(), fParameters.end(), [](auto* p) { return p->Visible; });
}

void TCustomDBCategory::SetVisible(bool aValue) {
  for (auto* p : fParameters) p->Visible = aValue;
}

void TCustomDBCategory::Assign(const TCustomDBCategory& aSource) {
  Name = aSource.Name;
  Index = aSource.Index;
  Available = aSource.Available;
  OutputControl = aSource.OutputControl;
  // Only parameters present on both sides, matched by Index, are copied; the category's own set of
  // parameters does not change.
  for (auto* p : fParameters)
    if (TCustomDBParameter* s = aSource.GetParameterByIndex(p->Index)) {
      TCustomDBCategory* own = p->Category;
      p->Assign(*s);
      p->Category = own;  // the copy stays in its own category
    }
}

// Appends the visible parameters and returns how many were added, 0 for a null list. aUniqueOnly
// compares pointers; it matters because one parameter may belong to several categories and would
// otherwise be listed once for each.
int TCustomDBCategory::AppendParameters(std::vector<TCustomDBParameter*>* aParameterList, bool aUniqueOnly) const {
  if (!aParameterList) return 0;
  int n = 0;
  for (auto* p : fParameters) {
    if (!p->Visible) continue;
    if (aUniqueOnly && std::find(aParameterList->begin(), aParameterList->end(), p) != aParameterList->end()) continue;
    aParameterList->push_back(p);
    ++n;
  }
  return n;
}

TCustomDBParameter* TCustomDBCategory::GetParameter(int aPosition) const {
  // A position out of range gives null, which the loader relies on when a file holds more
  // parameters than the category.
  if (aPosition < 0 || aPosition >= Count()) return nullptr;
  return fParameters[size_t(aPosition)];
}

TCustomDBParameter* TCustomDBCategory::GetParameterByIndex(int aIndex) const {
  for (auto* p : fParameters)
    if (p->Index == aIndex) return p;
  return nullptr;
}

void TCustomDBCategory::AddToXML(TXMLDocument& Doc, TXMLNode Parent) const {
  TXMLNode e = Parent.AppendChild(Doc.CreateElement("Category"));
  AddXMLString(Doc, e, "Name", Name);
  AddXMLInteger(Doc, e, "Index", Index);
  AddXMLBoolean(Doc, e, "Available", Available);
  for (auto* p : fParameters) p->AddToXML(Doc, e);
}

TCustomDBCategory* TCustomDBCategoryList::NewItem() {
  fItems.push_back(std::make_unique<TCustomDBCategory>());
  return fItems.back().get();
}

TCustomDBCategory* TCustomDBCategoryList::ItemByIndex(int aIndex) const {
  for (auto& c : fItems)
    if (c->Index == aIndex) return c.get();
  return nullptr;
}

void TCustomDBCategoryList::InitBySource(const TCustomDBCategoryList& aSource) {
  for (auto& c : fItems)
    if (TCustomDBCategory* s = aSource.ItemByIndex(c->Index)) c->Assign(*s);
}

TXMLNode TCustomDBCategoryList::AddToXML(TXMLDocument& Doc, TXMLNode Parent) const {
  TXMLNode e = Doc.CreateElement(XMLTagName);
  // With no parent the list becomes the root of its own document, as SaveToXMLFile needs it; with
  // a parent it is one branch of the database file.
  if (Parent)
    Parent.AppendChild(e);
  else
    Doc.SetDocumentElement(e);
  for (auto& c : fItems) c->AddToXML(Doc, e);
  return e;
}

bool TCustomDBCategoryList::SaveToXMLFile(const std::string& aFileName) {
  TXMLDocument doc;
  TXMLNode root = AddToXML(doc, TXMLNode());
  if (!SaveXMLToFile(aFileName, root)) return false;
  // The name is remembered only after a successful write, so a failed save leaves the former one
  // in place.
  fFilename = aFileName;
  return true;
}

bool TCustomDBCategoryList::SaveParameterStates() {
  // InitFromXMLFile sets this name. Before that call there is nowhere to save to, and the answer
  // is false.
  if (PSTFilename.empty()) return false;
  return SaveToXMLFile(PSTFilename);
}

void TCustomDBCategoryList::LoadFromXMLFile(const std::string& aFileName) {
  if (ReadBySAX || !FileExists(aFileName)) return;  // the streaming reader takes nothing from definitions
  TXMLDocument doc;
  if (!LoadXMLDocument(doc, aFileName)) return;
  TXMLNode root = doc.DocumentElement();
  // A well-formed document with another root is passed over without a message, and fFilename stays
  // as it was.
  if (!SameText(root.NodeName(), XMLTagName)) return;
  LoadFromXMLNodeByDOM(root);
  fFilename = aFileName;
}

namespace {

std::vector<TXMLNode> ChildElementsNamed(TXMLNode Node, std::string_view Name) {
  std::vector<TXMLNode> r;
  for (TXMLNode c = Node.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == ntElement && SameText(c.NodeName(), Name)) r.push_back(c);
  return r;
}

TXMLNode FirstChildElement(TXMLNode Node) {
  for (TXMLNode c = Node.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == ntElement) return c;
  return TXMLNode();
}

}  // namespace

// The writer puts "Category" directly under "CategoryList"; files of older
// versions hold them one level lower, under the list's first child. An
// element with "Index" goes to the category (parameter) of that Index, one
// without it to the next in order; elements without a counterpart are
// skipped.
void TCustomDBCategoryList::LoadFromXMLNodeByDOM(TXMLNode aNode) {
  if (!aNode) return;
  std::vector<TXMLNode> elements = ChildElementsNamed(aNode, "Category");
  if (elements.empty())
    if (TXMLNode first = FirstChildElement(aNode)) elements = ChildElementsNamed(first, "Category");
  // Elements without an Index are counted against categories that have parameters only. With
  // categories A (no parameters), B and C, the first such element goes to B and the second to C.
  std::vector<TCustomDBCategory*> withParameters;
  for (auto& c : fItems)
    if (c->Count() > 0) withParameters.push_back(c.get());
  size_t next = 0;
  for (TXMLNode e : elements) {
    TCustomDBCategory* category = nullptr;
    int32_t index = 0;
    if (ReadXMLInteger(index, e, "Index"))
      category = ItemByIndex(index);
    else if (next < withParameters.size())
      category = withParameters[next];
    // The position advances for each element, including those matched by Index or without a
    // counterpart. An element without Index in second place therefore gets the second category
    // even when the first one had an Index.
    ++next;
    if (!category) continue;
    ReadXMLString(category->Name, e, "Name");
    ReadXMLBoolean(category->Available, e, "Available");
    size_t nextPar = 0;
    for (TXMLNode pe : ChildElementsNamed(e, "Parameter")) {
      TCustomDBParameter* p = nullptr;
      int32_t pIndex = 0;
      if (ReadXMLInteger(pIndex, pe, "Index"))
        p = category->GetParameterByIndex(pIndex);
      else
        p = category->GetParameter(int(nextPar));
      // Counts all parameter elements, as the category counter does, so the position is that in
      // the file and not that among the elements lacking an Index.
      ++nextPar;
      if (p) p->LoadFromXMLNode(pe);
    }
  }
}

// Reads only the states a user switches: Available of the categories and Visible of the
// parameters. Names, units and formats in the file are ignored here, unlike in LoadFromXMLFile.
void TCustomDBCategoryList::InitFromXMLFile(const std::string& aFileName) {
  if (!ReadBySAX && FileExists(aFileName)) {
    TXMLDocument doc;
    if (LoadXMLDocument(doc, aFileName)) {
      TXMLNode root = doc.DocumentElement();
      if (SameText(root.NodeName(), XMLTagName)) {
        for (TXMLNode c = root.FirstChild(); c; c = c.NextSibling()) {
          if (c.NodeType() != ntElement || !SameText(c.NodeName(), "Category")) continue;
          int32_t index = 0;
          ReadXMLInteger(index, c, "Index");
          TCustomDBCategory* category = ItemByIndex(index);
          if (category) ReadXMLBoolean(category->Available, c, "Available");
          TXMLNode pe = c.SelectNode("Parameter");
          int32_t pIndex = 0;
          for (; pe; pe = pe.NextSibling()) {
            if (pe.NodeType() != ntElement) continue;
            ReadXMLInteger(pIndex, pe, "Index");
            if (!category) continue;
            if (TCustomDBParameter* p = category->GetParameterByIndex(pIndex)) ReadXMLBoolean(p->Visible, pe, "Visible");
          }
        }
      }
    }
  }
  // Kept even when the file does not exist yet or could not be read, so that a later
  // SaveParameterStates can create it.
  PSTFilename = aFileName;
}

// --- Search criteria ------------------------------------------------------------

void TDBSearchCriterion::Assign(const TDBSearchCriterion& aSource) {
  // Parameter and Database are left alone: they point into the criterion's own database, and the
  // source's pointers would lead into another one.
  ParIndex = aSource.ParIndex;
  ValueStrings = aSource.ValueStrings;
  Enabled = aSource.Enabled;
}

void TDBSearchCriterion::Init(bool aEnabled, const std::string& aValueString) {
  Enabled = aEnabled;
  ValueStrings.clear();
  // An empty text leaves the list of accepted values empty, and SearchItems treats such a
  // criterion as no condition, even when it is enabled.
  if (!aValueString.empty()) ValueStrings.push_back(aValueString);
}

void TDBSearchCriterion::Init(int aParIndex, bool aEnabled, const std::string& aValueString) {
  Init(aEnabled, aValueString);
  ParIndex = aParIndex;
  // An Index the database does not know should leave no target to compare with; SearchItems passes
  // over a criterion whose Parameter is null.
  if (Database) Parameter = Database->GetParByIndex(aParIndex);
}

int TDBSearchCriterionList::EnabledCount() const {
  return int(std::count_if(fItems.begin(), fItems.end(), [](auto& c) { return c->Enabled; }));
}

TDBSearchCriterion* TDBSearchCriterionList::NewCriterion() {
  fItems.push_back(std::make_unique<TDBSearchCriterion>(Database));
  return fItems.back().get();
}

TDBSearchCriterion* TDBSearchCriterionList::NewCriterion(int aParIndex, const std::string& aValueString,
                                                         bool aEnabled) {
  TDBSearchCriterion* c = NewCriterion();
  c->Init(aParIndex, aEnabled, aValueString);
  return c;
}

TDBSearchCriterion* TDBSearchCriterionList::CriterionByParIndex(int aParIndex) const {
  for (auto& c : fItems)
    if (c->ParIndex == aParIndex) return c.get();
  return nullptr;
}

void TDBSearchCriterionList::InitBySource(const TDBSearchCriterionList& aSource) {
  for (auto& c : fItems)
    if (TDBSearchCriterion* s = aSource.CriterionByParIndex(c->ParIndex)) c->Assign(*s);
}

// --- Items ----------------------------------------------------------------------

void TCustomDBItem::SetCaption(const std::string& aCaption) {
  // Besides saving work, the early return covers a call with a reference to fCaption itself, which
  // the move below would empty before it is copied.
  if (aCaption == fCaption) return;
  std::string old = std::move(fCaption);
  fCaption = aCaption;
  // The owner's maps are keyed by caption, so they need the old text to find the entry and the new
  // one already in place. Assigning fCaption directly on an item in the list would leave the maps
  // stale.
  if (fOwner) fOwner->CaptionChanged(this, old);
}

// The three reference getters and the two string methods below are the neutral answers of an item
// without parameter values. A null reference makes the numeric and colour getters return 0 and
// their setters return false.
double* TCustomDBItem::GetNumericValueRef(const TCustomDBParameter&) { return nullptr; }
int32_t* TCustomDBItem::GetIndexValueRef(const TCustomDBParameter&) { return nullptr; }
TColor* TCustomDBItem::GetColorValueRef(const TCustomDBParameter&) { return nullptr; }
std::string TCustomDBItem::GetStringValue(const TCustomDBParameter&) const { return {}; }
bool TCustomDBItem::SetStringValue(const TCustomDBParameter&, const std::string&) { return false; }

// Parameter Index 1 stands for the caption and 2 for the comment. SetNameOrComment uses the same
// two numbers, so a database that relies on them must define its parameters accordingly.
std::string TCustomDBItem::NameOrCommentValue(const TCustomDBParameter& aParameter) const {
  if (aParameter.Index == 1) return Caption();
  if (aParameter.Index == 2) return Comment;
  return {};
}

// Returns true only when the text really changed. Setting an equal text and naming another
// parameter both give false.
bool TCustomDBItem::SetNameOrComment(const TCustomDBParameter& aParameter, const std::string& aValue) {
  if (aParameter.Index == 1) {
    if (aValue == Caption()) return false;
    SetCaption(aValue);
    return true;
  }
  if (aParameter.Index == 2) {
    if (aValue == Comment) return false;
    Comment = aValue;
    return true;
  }
  return false;
}

void TCustomDBItem::Assign(const TCustomDBItem& aSource) {
  // Goes through SetCaption so the owner's caption maps follow. The owner itself is not copied,
  // and the new caption is not checked for being unique.
  SetCaption(aSource.fCaption);
  Comment = aSource.Comment;
  Default = aSource.Default;
}

bool TCustomDBItem::EqualTo(const TCustomDBItem& aSource) const {
  return fCaption == aSource.fCaption && Comment == aSource.Comment && Default == aSource.Default;
}

void TCustomDBItem::OnCharacters(TSAXContext& aContext, const std::string& aText) {
  // A text over several lines is formatting between elements, never a
  // caption or comment (the parser hands line ends over as LF).
  if (aText.find('\n') != std::string::npos || aText.find('\r') != std::string::npos ||
      aText.find("\\n") != std::string::npos)
    return;
  if (aContext.ElementName == "caption")
    SetCaption(aText);
  else if (aContext.ElementName == "comment")
    Comment = aText;
}

void TCustomDBItem::OnStartElement(TSAXContext&, const std::string&, const std::vector<TSAXAttribute>&) {}
void TCustomDBItem::OnEndElement(TSAXContext&, const std::string&) {}

void TCustomDBItem::AddDataToXMLNode(TXMLDocument& aDoc, TXMLNode aRoot) const {
  AddXMLString(aDoc, aRoot, "Caption", fCaption);
  AddXMLString(aDoc, aRoot, "Comment", Comment);
  AddXMLBoolean(aDoc, aRoot, "Default", Default);
}

void TCustomDBItem::LoadDataFromXMLDOMNode(TXMLNode aRoot) {
  // Without a Caption element the item keeps the caption it has, which for an item being loaded is
  // the generated one from NewItem.
  std::string c = fCaption;
  if (ReadXMLString(c, aRoot, "Caption")) SetCaption(c);
  ReadXMLString(Comment, aRoot, "Comment");
  ReadXMLBoolean(Default, aRoot, "Default");
}

// The old layout is read for its caption and default flag only; the caption also fills the
// comment. Without a Caption element the comment stays as it was.
void TCustomDBItem::ImportFromXMLOld(TXMLNode aRoot) {
  std::string c;
  if (ReadXMLString(c, aRoot, "Caption")) {
    SetCaption(c);
    Comment = c;
  }
  ReadXMLBoolean(Default, aRoot, "Default");
}

double TCustomDBItem::GetParameterNumericValue(const TCustomDBParameter& aParameter) {
  double* r = GetNumericValueRef(aParameter);
  return r ? *r : 0.0;
}

int TCustomDBItem::GetParameterIndexValue(const TCustomDBParameter&) { return 0; }
void TCustomDBItem::SetParameterIndexValue(const TCustomDBParameter&, int) {}

TColor TCustomDBItem::GetParameterColorValue(const TCustomDBParameter& aParameter) {
  TColor* r = GetColorValueRef(aParameter);
  return r ? *r : 0;
}

bool TCustomDBItem::ShowParameterEditorForm(const TCustomDBParameter&, void*, bool) { return false; }

// Gives the text shown to the user, and also the text SearchItems compares. Numbers are thus
// matched as formatted: 12.341 and 12.344 count as the same value when the format shows two
// decimals.
std::string TCustomDBItem::GetParameterValueString(const TCustomDBParameter& aParameter, int aUnitSystem) {
  switch (aParameter.ParameterType) {
    case dptString:
    case dptEditor: return GetStringValue(aParameter);
    case dptNumber: return aParameter.GetStringByValue(GetParameterNumericValue(aParameter), aUnitSystem);
    case dptListItem: {
      int i = GetParameterIndexValue(aParameter);
      // An index outside the list of texts gives an empty string, so an item may hold an index
      // that this parameter has no text for.
      if (i < 0 || i >= int(aParameter.StringValueList.size())) return {};
      return aParameter.StringValueList[size_t(i)];
    }
    default: return {};
  }
}

bool TCustomDBItem::VerifyParameterValueString(const TCustomDBParameter& aParameter, const std::string& aValueString) {
  if (aParameter.ParameterType != dptNumber) return true;
  double v = 0;
  return ParseNumberEntry(aValueString, v);
}

// A text that is no number changes nothing (the editor has shown why by
// VerifyParameterValueString); storing 0 for it would lose the value.
bool TCustomDBItem::UpdateParameterValueByString(const TCustomDBParameter& aParameter, const std::string& aValueString,
                                                 int aUnitSystem) {
  switch (aParameter.ParameterType) {
    case dptString: return SetStringValue(aParameter, aValueString);
    case dptNumber: {
      double v = 0;
      if (!QuietNumber(aValueString, v)) return false;
      return SetParameterNumericValue(aParameter, v * aParameter.GetUserToNominalFactor(aUnitSystem));
    }
    default: return false;
  }
}

bool TCustomDBItem::SetParameterNumericValue(const TCustomDBParameter& aParameter, double aValue) {
  double* r = GetNumericValueRef(aParameter);
  if (!r) return false;
  double old = *r;
  *r = aValue;
  // The new value is stored even when it is within the tolerance; only the answer says no change.
  // With a tolerance of 0.01, going from 5 to 5.004 stores 5.004 and returns false.
  return !SameValue(old, aValue, aParameter.Tolerance);
}

bool TCustomDBItem::SetParameterColorValue(const TCustomDBParameter& aParameter, TColor aValue) {
  TColor* r = GetColorValueRef(aParameter);
  if (!r) return false;
  bool changed = *r != aValue;
  *r = aValue;
  return changed;
}

void TCustomDBItem::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement(GetXMLTagName()));
  AddDataToXMLNode(aDoc, e);
}

void TCustomDBItem::LoadFromXMLByDOM(TXMLNode aRoot) {
  if (AnsiSameText(aRoot.NodeName(), GetXMLTagName())) LoadDataFromXMLDOMNode(aRoot);
}

// Replaces what follows the last blank by the first free number. "Bit 3" gives the base "Bit" and
// becomes "Bit 2" if only "Bit 1" and "Bit 3" are taken; a caption without a blank is the base as
// a whole. The lookup ignores case and also finds the item itself, so its present caption counts
// as taken.
void TCustomDBItem::SetUniqueItemCaption() {
  if (!fOwner || fOwner->Count() == 0) return;
  std::string base = fCaption.find(' ') == std::string::npos ? fCaption : TextBeforeLast(fCaption, ' ');
  for (int k = 1;; ++k) {
    std::string candidate = base + " " + std::to_string(k);
    if (!fOwner->GetItemByCaption(candidate)) {
      SetCaption(candidate);
      return;
    }
  }
}

void TCustomDBItem::MakeCaptionUnique() {
  if (!fOwner) return;
  auto takenByOther = [&](const std::string& c) {
    auto it = fOwner->fExact.find(c);
    if (it == fOwner->fExact.end()) return false;
    // The map counts the item itself once under its own caption, so that caption is taken by
    // another only from a count of 2; for other captions 1 is enough. Two items "Pipe" give a
    // count of 2, and the one asked becomes "Pipe_0".
    return it->second > (c == fCaption ? 1 : 0);
  };
  if (!takenByOther(fCaption)) return;
  std::string own = fCaption;
  for (int k = 0;; ++k) {
    std::string candidate = own + "_" + std::to_string(k);
    if (!takenByOther(candidate)) {
      SetCaption(candidate);
      return;
    }
  }
}

// --- The database ---------------------------------------------------------------

TCustomDB::TCustomDB() : SearchCriterions(this) {}

TCustomDB::~TCustomDB() {
  // Criteria and categories point to parameters, so the parameters go last.
  SearchCriterions.Clear();
  Categories.Clear();
  Parameters.Clear();
  // Detached from the owner first, so a caption change during an item's destruction cannot reach
  // the maps or the list being cleared.
  for (auto& i : fItems) i->fOwner = nullptr;
  fItems.clear();
}

// fExact counts the items per caption as written; fLower lists the items per lower-case caption in
// list order. The item must already be last in fItems with its caption set, because it is appended
// here. A stale fLower needs no entry, as its rebuild reads the whole list.
void TCustomDB::IndexAdd(TCustomDBItem* aItem) {
  ++fExact[aItem->fCaption];
  if (!fLowerDirty) fLower[LowerKey(aItem->fCaption)].push_back(aItem);
}

// Must run before the item leaves the list, since it needs the item's caption and address.
void TCustomDB::IndexRemove(TCustomDBItem* aItem) {
  auto it = fExact.find(aItem->fCaption);
  if (it != fExact.end() && --it->second <= 0) fExact.erase(it);
  // The removed caption may have freed a number below the hint, so the search for a generated
  // caption starts from 1 again.
  fUniqueHint = 1;
  if (fLowerDirty) return;
  auto l = fLower.find(LowerKey(aItem->fCaption));
  if (l == fLower.end()) return;
  auto& v = l->second;
  v.erase(std::remove(v.begin(), v.end(), aItem), v.end());
  if (v.empty()) fLower.erase(l);
}

void TCustomDB::CaptionChanged(TCustomDBItem* aItem, const std::string& aOld) {
  auto it = fExact.find(aOld);
  if (it != fExact.end() && --it->second <= 0) fExact.erase(it);
  fUniqueHint = 1;
  ++fExact[aItem->fCaption];
  if (fLowerDirty) return;
  std::string oldKey = LowerKey(aOld), newKey = LowerKey(aItem->fCaption);
  // A change of case only, such as "Bit" to "BIT", alters the exact counts but not the lower-case
  // key, so the item keeps its place in fLower.
  if (oldKey == newKey) return;
  auto l = fLower.find(oldKey);
  if (l != fLower.end()) {
    auto& v = l->second;
    v.erase(std::remove(v.begin(), v.end(), aItem), v.end());
    if (v.empty()) fLower.erase(l);
  }
  auto& nv = fLower[newKey];
  // The first item of a caption in list order is the one found; an item
  // renamed into a caption others hold may stand anywhere among them.
  if (!nv.empty() && aItem != fItems.back().get())
    fLowerDirty = true;
  else
    nv.push_back(aItem);
}

// Restores the list order within each caption by walking the items from the start. It is const
// because the lookups that trigger it are, so even a read can rewrite the map.
void TCustomDB::RebuildLower() const {
  fLower.clear();
  for (auto& i : fItems) fLower[LowerKey(i->fCaption)].push_back(i.get());
  fLowerDirty = false;
}

std::unique_ptr<TCustomDBItem> TCustomDB::CreateItem() { return std::make_unique<TCustomDBItem>(); }

TCustomDBItem* TCustomDB::NewItem() {
  std::unique_ptr<TCustomDBItem> item = CreateItem();
  item->fOwner = this;
  // Set directly and not by SetCaption, which would report a change to maps that do not know this
  // item yet. IndexAdd enters it once it stands at the end of the list.
  item->fCaption = GetUniqueCaption();
  fItems.push_back(std::move(item));
  IndexAdd(fItems.back().get());
  return fItems.back().get();
}

TCustomDBItem* TCustomDB::AppendItem(const TCustomDBItem& aItem) {
  TCustomDBItem* item = NewItem();
  // The source's caption replaces the generated one, so the list may then hold the same caption
  // twice; MakeCaptionUnique on the new item resolves that.
  item->Assign(aItem);
  return item;
}

TCustomDBItem* TCustomDB::DuplicateItem(const TCustomDBItem& aSource) {
  TCustomDBItem* item = NewItem();
  item->Assign(aSource);
  // The copy never inherits the default flag. The caption is made unique last because Assign has
  // just given it the source's.
  item->Default = false;
  item->SetUniqueItemCaption();
  return item;
}

// The index is not checked and must be within the list. The maps are updated first, while the item
// still exists.
void TCustomDB::Delete(int Index) {
  IndexRemove(fItems[size_t(Index)].get());
  fItems.erase(fItems.begin() + Index);
}

// Removes the items only; definitions, names and the file name stay. An empty fLower matches an
// empty list, so it is marked as valid again.
void TCustomDB::Clear() {
  fItems.clear();
  fExact.clear();
  fLower.clear();
  fLowerDirty = false;
  fUniqueHint = 1;
}

// Removes from the end, so the first aCount items keep their positions. The loaders use it to undo
// a load that failed halfway.
void TCustomDB::TruncateTo(int aCount) {
  while (Count() > aCount) Delete(Count() - 1);
}

// Ignores case. When several items share a caption, the first in list order is returned, which is
// why fLower has to keep that order.
TCustomDBItem* TCustomDB::GetItemByCaption(const std::string& aCaption) const {
  if (fLowerDirty) RebuildLower();
  auto it = fLower.find(LowerKey(aCaption));
  if (it == fLower.end() || it->second.empty()) return nullptr;
  return it->second.front();
}

int TCustomDB::GetIndexByCaption(const std::string& aCaption) const {
  TCustomDBItem* item = GetItemByCaption(aCaption);
  if (!item) return -1;
  for (int i = 0; i < Count(); ++i)
    if (fItems[size_t(i)].get() == item) return i;
  return -1;
}

// Leaves aItem out of the check, so an item being renamed does not collide with itself; with a
// null aItem any holder of the caption counts.
bool TCustomDB::CaptionExists(const std::string& aCaption, const TCustomDBItem* aItem) const {
  if (fLowerDirty) RebuildLower();
  auto it = fLower.find(LowerKey(aCaption));
  if (it == fLower.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](auto* i) { return i != aItem; });
}

std::string TCustomDB::GetUniqueCaption() const {
  // With ItemName "Bit" and "Bit_1" and "Bit_2" taken, the first call returns "Bit_3" and the next
  // starts at 3. That spares a search from 1 for each item of a long load; removing, renaming and
  // Clear reset the hint because they can free lower numbers.
  for (int k = fUniqueHint;; ++k) {
    std::string candidate = ItemName + "_" + std::to_string(k);
    if (!fExact.count(candidate)) {
      fUniqueHint = k;
      return candidate;
    }
  }
}

std::string TCustomDB::GetDuplicatedItemCaption(const TCustomDBItem& aSource) const {
  // The local variable does not hide the namespace in this line, since a name before "::" is
  // looked up among namespaces and types only.
  std::string base = aSource.Caption() + "_" + base::LocalisedStrings(1392);
  if (!GetItemByCaption(base)) return base;
  for (int k = 1;; ++k) {
    std::string candidate = base + "_" + std::to_string(k);
    if (!GetItemByCaption(candidate)) return candidate;
  }
}

void TCustomDB::InitCaptionStrings(std::vector<std::string>& aStrings) const {
  aStrings.clear();
  for (auto& i : fItems) aStrings.push_back(i->fCaption);
}

// Each tag is aStartTag plus the item's position, so the entries match the list only until items
// are added or removed; the menu has to be filled again then.
void TCustomDB::InitMenuItems(TDBMenuTarget& aOwner, const std::function<void(int)>& aOnClickEvent,
                              int aStartTag) const {
  aOwner.ClearItems();
  for (int i = 0; i < Count(); ++i) aOwner.AddItem(fItems[size_t(i)]->fCaption, aStartTag + i, aOnClickEvent);
}

// Compares the items pairwise in order; the same items in another order are unequal. Names, file
// name, categories and parameters play no part.
bool TCustomDB::EqualTo(const TCustomDB& aSource) const {
  if (Count() != aSource.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!aSource.GetItem(i)->EqualTo(*GetItem(i))) return false;
  return true;
}

// Copies names, file name and the state of matching definitions, but not the items: the database
// is empty afterwards. Definitions are matched by Index and not created, so they must already
// exist, as AssignCategoriesAndParameters sees to.
void TCustomDB::Assign(const TCustomDB& aSource) {
  Clear();
  Name = aSource.Name;
  ItemName = aSource.ItemName;
  ItemNameFor = aSource.ItemNameFor;
  FileExt = aSource.FileExt;
  fFileName = aSource.fFileName;
  Categories.InitBySource(aSource.Categories);
  Parameters.InitBySource(aSource.Parameters);
  SearchCriterions.InitBySource(aSource.SearchCriterions);
}

void TCustomDB::AssignCategoriesAndParameters(const TCustomDB& aSource) {
  SearchCriterions.Clear();
  Categories.Clear();
  Parameters.Clear();
  for (int i = 0; i < aSource.Parameters.Count(); ++i) {
    TCustomDBParameter* p = Parameters.NewItem();
    p->Assign(*aSource.Parameters[i]);
    // Assign has copied the pointer to the source's category; it is cleared here and set to the
    // local one when the categories are rebuilt.
    p->Category = nullptr;
  }
  for (int i = 0; i < aSource.Categories.Count(); ++i) {
    const TCustomDBCategory& s = *aSource.Categories[i];
    TCustomDBCategory* c = Categories.NewItem();
    c->Name = s.Name;
    c->Index = s.Index;
    c->Available = s.Available;
    c->ImageIndex = s.ImageIndex;
    c->OutputControl = s.OutputControl;
    for (auto* sp : s.Parameters())
      for (int k = 0; k < aSource.Parameters.Count(); ++k)
        if (aSource.Parameters[k] == sp) {
          c->AddParameter(Parameters[k]);
          Parameters[k]->Category = c;
        }
  }
  // Runs last because it copies states into definitions that exist by now. It also clears the
  // items. The search criteria stay empty until InitSearchCriterions is called.
  Assign(aSource);
}

std::string TCustomDB::MergeQuestionText(const std::string& aCaption) {
  // The "_new" shown here has to stay in step with the suffix MergeDataBase gives to an added
  // item.
  return Format(base::LocalisedStrings(183507), {aCaption}) + "\n" + base::LocalisedStrings(183508) + "\n" +
         Format(base::LocalisedStrings(183509), {aCaption + "_new"}) + "\n" + base::LocalisedStrings(183510) +
         base::LocalisedStrings(183511);
}

// Takes the source's items one by one: an unknown caption is added, an equal item skipped, and a
// differing one put to the user. aMergedItems receives a line for each change made.
void TCustomDB::MergeDataBase(const TCustomDB& aSource, bool& aCancelMerge, std::vector<std::string>& aMergedItems) {
  aCancelMerge = false;
  aMergedItems.clear();
  bool refineAll = false, addAll = false;
  for (int i = 0; i < aSource.Count(); ++i) {
    const TCustomDBItem& source = *aSource.GetItem(i);
    // The lookup ignores case and also sees items added earlier in this merge. If the source holds
    // "Bit" and "BIT" and neither was here, the second is compared with the first one just added.
    TCustomDBItem* existing = GetItemByCaption(source.Caption());
    if (!existing) {
      NewItem()->Assign(source);
      aMergedItems.push_back("New item: " + source.Caption());
      continue;
    }
    if (existing->EqualTo(source)) continue;
    // Once an answer "to all" was given, one of the two flags is set and the question is not shown
    // again, so the two can never both be set.
    bool refine = refineAll, add = addAll && !refineAll;
    if (!refine && !add) {
      int answer = base::ShowProgramMessage(
          MergeQuestionText(existing->Caption()), base::mtConfirmation,
          {base::mbYes, base::mbNo, base::mbCancel, base::mbIgnore, base::mbNoToAll, base::mbYesToAll}, 0, false);
      switch (answer) {
        case platform::mrYesToAll: refineAll = true; [[fallthrough]];
        case platform::mrYes: refine = true; break;
        case platform::mrNoToAll: addAll = true; [[fallthrough]];
        case platform::mrNo: add = true; break;
        // Continues the loop over the items, not the switch: this item is left as it is and the
        // next one is looked at.
        case platform::mrIgnore: continue;
        // Cancel, or any other answer, stops the merge but does not undo it: items merged so far
        // stay and are listed in aMergedItems.
        default: aCancelMerge = true; return;
      }
    }
    if (refine) {
      existing->Assign(source);
      aMergedItems.push_back("Refined: " + existing->Caption());
    } else {
      const std::string existingCaption = existing->Caption();
      TCustomDBItem* added = NewItem();
      added->Assign(source);
      // Has to follow Assign, which gives the added item the same caption as the existing one.
      added->SetCaption(source.Caption() + "_new");
      aMergedItems.push_back("Added with new name: " + existingCaption);
    }
  }
}

// An empty name stands for the file used last. The warning does not end the call: the load below
// finds no file and returns quietly.
void TCustomDB::LoadFromFile(const std::string& aFileName, bool aShowWarningIfFileNotExists) {
  const std::string& name = aFileName.empty() ? fFileName : aFileName;
  if (!FileExists(name) && aShowWarningIfFileNotExists)
    base::ShowProgramMessage(DBFileMissingText(ItemName, name), base::mtWarning, {base::mbOK}, 0, false);
  if (!aFileName.empty()) {
    LoadFromXMLFile(aFileName);
    // Set after the load, so an exception leaves the former name. It is set for a missing file
    // too, and a later SaveToFile without a name will create that file.
    fFileName = aFileName;
  } else {
    LoadFromXMLFile(fFileName);
  }
}

// Adds to the items already held. A caller that wants the file's content alone has to call Clear
// first.
void TCustomDB::LoadFromXMLFile(const std::string& aFileName) {
  if (!FileExists(aFileName)) return;
  if (ReadBySAX)
    LoadFromXMLBySAX(aFileName);
  else
    LoadFromXMLByDOM(aFileName);
}

void TCustomDB::LoadFromXMLByDOM(const std::string& aFileName) {
  if (!FileExists(aFileName)) return;
  TXMLDocument doc;
  if (!LoadXMLDocument(doc, aFileName)) return;
  TXMLNode root = doc.DocumentElement();
  // The number of items before the load; on an exception, such as a refused unit, the list is cut
  // back to it so that no half-read items remain.
  const int held = Count();
  try {
    if (AnsiSameText(root.NodeName(), GetXMLTagName())) {
      for (TXMLNode c = root.FirstChild(); c; c = c.NextSibling()) {
        if (c.NodeType() != ntElement) continue;
        if (c.NodeName() == "Items") {
          for (TXMLNode e = c.FirstChild(); e; e = e.NextSibling())
            if (e.NodeType() == ntElement) NewItem()->LoadFromXMLByDOM(e);
        } else if (SameText(c.NodeName(), Categories.XMLTagName)) {
          Categories.LoadFromXMLNodeByDOM(c);
        }
      }
    } else {
      // A root with any other name is taken for the old layout, where each child element of the
      // root is an item.
      for (TXMLNode e = root.FirstChild(); e; e = e.NextSibling())
        if (e.NodeType() == ntElement) NewItem()->ImportFromXMLOld(e);
    }
  } catch (...) {
    TruncateTo(held);
    throw;
  }
}

namespace {

// Feeds parser events into the database: the item element opens a new item, and each event goes to
// the last item of the list.
class TDBSAXReader : public TSAXReader {
 public:
  explicit TDBSAXReader(TCustomDB& aDB) : fDB(aDB), fItemTag(LowerCase(aDB.ItemXMLTagName)) {}

 protected:
  TCustomDBItem* Last() { return fDB.Count() > 0 ? fDB.GetItem(fDB.Count() - 1) : nullptr; }
  void StartElement(const std::string& Name, const std::vector<TSAXAttribute>& Attributes) override {
    // Compared with the lower-case tag, since the context supplies the element name in lower case,
    // as OnCharacters also expects.
    if (Context().ElementName == fItemTag) {
      // The item is created before the event is passed on, so it receives its own start element
      // together with the attributes.
      fDB.NewItem();
      Context().BlockName = Context().ElementName;
    }
    if (TCustomDBItem* i = Last()) i->OnStartElement(Context(), Name, Attributes);
  }
  void EndElement(const std::string& Name) override {
    if (TCustomDBItem* i = Last()) i->OnEndElement(Context(), Name);
  }
  void Characters(const std::string& Text) override {
    if (TCustomDBItem* i = Last()) i->OnCharacters(Context(), Text);
  }

 private:
  TCustomDB& fDB;
  std::string fItemTag;
};

}  // namespace

void TCustomDB::LoadFromXMLBySAX(const std::string& aFileName) {
  if (!FileExists(aFileName)) return;
  const int held = Count();
  TDBSAXReader reader(*this);
  reader.Context().BlockName.clear();
  bool ok = false;
  try {
    ok = reader.ParseFile(aFileName);
  } catch (...) {
    TruncateTo(held);
    throw;
  }
  // A parser failure is reported by a message and an exception is passed on; both first remove the
  // items read so far and leave those held before.
  if (!ok) {
    TruncateTo(held);
    ShowCannotLoadMessage(aFileName);
  }
}

// Builds the same tree as SaveToXMLFile, in memory only and without touching fFileName. A change
// to the layout has to be made in both.
std::string TCustomDB::XMLBytes() const {
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement(GetXMLTagName());
  doc.SetDocumentElement(root);
  TXMLNode items = root.AppendChild(doc.CreateElement("Items"));
  for (auto& i : fItems) i->AddToXML(doc, items);
  Categories.AddToXML(doc, root);
  return XMLFileBytes(root);
}

bool TCustomDB::SaveToFile(const std::string& aFileName) {
  return SaveToXMLFile(aFileName.empty() ? fFileName : aFileName);
}

bool TCustomDB::SaveToXMLFile(const std::string& aFileName) {
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement(GetXMLTagName());
  doc.SetDocumentElement(root);
  TXMLNode items = root.AppendChild(doc.CreateElement("Items"));
  for (auto& i : fItems) i->AddToXML(doc, items);
  Categories.AddToXML(doc, root);
  // On failure fFileName stays unchanged, so a later save without a name still goes to the former
  // file.
  if (!SaveXMLToFile(aFileName, root)) return false;
  fFileName = aFileName;
  return true;
}

void TCustomDB::AddParToCategoryByIndex(TCustomDBCategory* aCategory, int aParameterIndex) {
  if (!aCategory) return;
  if (TCustomDBParameter* p = Parameters.ItemByIndex(aParameterIndex)) {
    aCategory->AddParameter(p);
    // The first category a parameter is added to stays its Category; later ones only list it. An
    // unknown parameter index is ignored.
    if (!p->Category) p->Category = aCategory;
  }
}

TCustomDBParameter* TCustomDB::AddParameter(int aIndex, const std::string& aShortName, const std::string& aFullName,
                                            TCustomDBParameterType aType) {
  TCustomDBParameter* p = Parameters.NewItem();
  p->Index = aIndex;
  p->ShortName = aShortName;
  p->FullName = aFullName;
  p->ParameterType = aType;
  return p;
}

TCustomDBParameter* TCustomDB::AddParameter(int aIndex, const std::string& aShortName, const std::string& aFullName,
                                            TCustomDBParameterType aType, int aDimension, int aUnitsInSI,
                                            int aUnitsInIM, TFloatFormat aFormat, int aPrecision, int aDigits) {
  TCustomDBParameter* p = AddParameter(aIndex, aShortName, aFullName, aType);
  p->InitOutputFormat(aFormat, aPrecision, aDigits);
  p->InitUnits(aDimension, aUnitsInSI, aUnitsInIM, fUnitSettings);
  return p;
}

// For parameters without a unit: dimension and units keep the values a new parameter starts with.
TCustomDBParameter* TCustomDB::AddParameter(int aIndex, const std::string& aShortName, const std::string& aFullName,
                                            TCustomDBParameterType aType, TFloatFormat aFormat, int aPrecision,
                                            int aDigits) {
  TCustomDBParameter* p = AddParameter(aIndex, aShortName, aFullName, aType);
  p->InitOutputFormat(aFormat, aPrecision, aDigits);
  return p;
}

// Call it once after all parameters are defined, since each call appends another set. The criteria
// start disabled and without values, so they restrict nothing until the user sets them.
void TCustomDB::InitSearchCriterions() {
  for (int i = 0; i < Parameters.Count(); ++i) {
    TCustomDBParameter* p = Parameters[i];
    TDBSearchCriterion* c = SearchCriterions.NewCriterion(p->Index, std::string(), false);
    p->SearchCriterion = c;
  }
}

// An item must meet all active criteria, and one of the texts is enough for each. With "A" and "B"
// for one parameter and "5" for another, an item showing "B" and "5" is selected. Without an
// active criterion all items are returned.
std::vector<TCustomDBItem*> TCustomDB::SearchItems(const TDBSearchCriterionList& aCriterions,
                                                    int aUnitSystem) const {
  std::vector<TCustomDBItem*> r;
  for (auto& item : fItems) {
    bool selected = true;
    for (int k = 0; k < aCriterions.Count() && selected; ++k) {
      const TDBSearchCriterion& c = *aCriterions[k];
      if (!c.Enabled || c.ValueStrings.empty() || !c.Parameter) continue;
      // The texts are compared exactly, so the criteria must hold texts made for the same unit
      // system, as GetParameterValueList returns them.
      std::string v = item->GetParameterValueString(*c.Parameter, aUnitSystem);
      selected = std::find(c.ValueStrings.begin(), c.ValueStrings.end(), v) != c.ValueStrings.end();
    }
    if (selected) r.push_back(item.get());
  }
  return r;
}

std::vector<std::string> TCustomDB::GetParameterValueList(int aIndex, int aUnitSystem,
                                                          const TDBSearchCriterionList* aCriterions) const {
  std::vector<std::string> r;
  TCustomDBParameter* p = GetParByIndex(aIndex);
  // An unknown index gives an empty list. With criteria only the matching items contribute, so a
  // choice can be narrowed by those already made.
  if (!p) return r;
  std::vector<TCustomDBItem*> items;
  if (aCriterions)
    items = SearchItems(*aCriterions, aUnitSystem);
  else
    for (auto& i : fItems) items.push_back(i.get());
  for (TCustomDBItem* i : items) {
    std::string v = i->GetParameterValueString(*p, aUnitSystem);
    // Keeps the first spelling met, in item order: "Steel" followed by "STEEL" yields only
    // "Steel". An empty text is listed like any other value.
    if (std::none_of(r.begin(), r.end(), [&](const std::string& s) { return AnsiSameText(s, v); })) r.push_back(v);
  }
  return r;
}

}  // namespace zq::modules::drillstring
