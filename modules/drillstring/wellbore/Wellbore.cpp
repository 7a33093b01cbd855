/*
 * Describes a well as intervals ordered by measured depth and answers questions about diameter,
 * friction, volume and the materials in use. An interval stores only its lower end; its top is the
 * MD of the interval above, or 0 for the first, so the depth queries need increasing MDs. The list
 * owns the intervals and gives each a pointer back to itself, from which an interval finds its
 * index. Formations and materials are referred to by caption and looked up when needed. The
 * wellbore checks the description and moves it to and from XML, where loading replaces the whole
 * list.
 */
#include "modules/drillstring/wellbore/Wellbore.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

constexpr double Pi = 3.141592653589793;

// The layout between the elements of an indented file (text of blanks only).
bool IsLayout(TXMLNode Node) {
  if (Node.NodeType() != ntText) return false;
  for (char c : Node.TextContent())
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The text that stands for no selection.
bool NoSelection(const std::string& aCaption) {
  // Besides an empty caption, the localised placeholder counts as no selection, so the test
  // follows the current language.
  return aCaption.empty() || aCaption == base::LocalisedStrings(181028);
}

// The linear search keeps the order of first use; the comparison is case-sensitive.
void AddUnique(std::vector<std::string>& aList, const std::string& aText) {
  if (std::find(aList.begin(), aList.end(), aText) == aList.end()) aList.push_back(aText);
}

}  // namespace

// --- Interval -------------------------------------------------------------------

TWellbore_Interval::TWellbore_Interval() : Name(base::LocalisedStrings(181201)) {}

std::string TWellbore_Interval::GetTypeName(TWellbore_IntervalType aType) {
  // The names are consecutive strings in the order of the enumeration: value 2 takes string
  // 181156. Inserting a type in the middle would shift the names and also change the meaning of
  // the numbers saved in files.
  return aType <= witBOP ? base::LocalisedStrings(181154 + int(aType)) : base::LocalisedStrings(181222);
}

void TWellbore_Interval::Init() {
  MD = 3.048;
  ID = 0;
  Overgauge = 0.0008128;
  IntervalType = witOpenHole;
  Name = base::LocalisedStrings(181223);
  Friction = 0.4;
}

// Owner is left alone, so the target stays in its own list and keeps its place there.
void TWellbore_Interval::Assign(const TWellbore_Interval& s) {
  MD = s.MD;
  ID = s.ID;
  Overgauge = s.Overgauge;
  IntervalType = s.IntervalType;
  Name = s.Name;
  Friction = s.Friction;
  FormationCaption = s.FormationCaption;
  SetMaterialCaption(s.fMaterialCaption);
}

// The search runs anew at each call, so a renamed caption or a changed database takes effect at
// once. Callers must expect null when nothing matches.
TFormation* TWellbore_Interval::Formation() const { return FindFormationInDB(FormationDB(), FormationCaption); }
TMaterial* TWellbore_Interval::Material() const { return FindMaterialInDB(MaterialDB(), fMaterialCaption); }

// An open hole takes the value of its formation and a cased hole that of its material. Other
// interval types, and captions that are not found, get the fixed 2e11. PoisonRatio chooses in the
// same way.
double TWellbore_Interval::ElasticModulus() const {
  if (IntervalType == witOpenHole) {
    if (TFormation* f = Formation()) return f->E;
  } else if (IntervalType == witCasedHole) {
    if (TMaterial* m = Material()) return m->GetEE(1);
  }
  return 2e11;
}

double TWellbore_Interval::PoisonRatio() const {
  if (IntervalType == witOpenHole) {
    if (TFormation* f = Formation()) return f->Nu;
  } else if (IntervalType == witCasedHole) {
    if (TMaterial* m = Material()) return m->GetNu(1);
  }
  return 0.2;
}

int TWellbore_Interval::Index() const { return Owner ? Owner->IndexOf(this) : -1; }

// A missing formation or material only warns; a negative ID or MD makes the result false. Either
// list may be null, and the result is the same without it.
bool TWellbore_Interval::DescriptionIsCorrect(std::vector<std::string>* aWarnings,
                                              std::vector<std::string>* aErrors) const {
  bool ok = true;
  if (IntervalType == witOpenHole) {
    if (NoSelection(FormationCaption) && aWarnings)
      aWarnings->push_back(Format(base::LocalisedStrings(181021), {Name}));
  } else if (NoSelection(fMaterialCaption) && aWarnings) {
    aWarnings->push_back(Format(base::LocalisedStrings(181022), {Name}));
  }
  if (ID < 0) {
    ok = false;
    if (aErrors) aErrors->push_back(base::LocalisedStrings(181099) + Format(base::LocalisedStrings(181082), {Name}));
  }
  if (MD < 0) {
    ok = false;
    if (aErrors) aErrors->push_back(base::LocalisedStrings(181099) + Format(base::LocalisedStrings(181083), {Name}));
  }
  return ok;
}

TXMLNode TWellbore_Interval::AddToXML(TXMLDocument& aDoc, TXMLNode aParent) const {
  TXMLNode n = aParent.AppendChild(aDoc.CreateElement("Interval"));
  AddXMLFloat(aDoc, n, "MD", MD);
  AddXMLFloat(aDoc, n, "ID", ID);
  AddXMLFloat(aDoc, n, "Overgauge", Overgauge);
  AddXMLString(aDoc, n, "Name", Name);
  AddXMLInteger(aDoc, n, "Type", int32_t(IntervalType));
  AddXMLFloat(aDoc, n, "Friction", Friction);
  AddXMLString(aDoc, n, "MaterialCaption", fMaterialCaption);
  AddXMLString(aDoc, n, "FormationCaption", FormationCaption);
  return n;
}

void TWellbore_Interval::LoadFromXMLNode(TXMLNode aNode) {
  // A node of another name leaves the interval as it was constructed.
  if (!aNode || !SameText(aNode.NodeName(), "interval")) return;
  ReadXMLFloat(MD, aNode, "MD");
  ReadXMLFloat(ID, aNode, "ID");
  ReadXMLFloat(Overgauge, aNode, "Overgauge");
  ReadXMLString(Name, aNode, "Name");
  int32_t type = 0;
  // The type is changed only when a number was read, so an entry without one keeps the type it
  // had.
  if (ReadXMLInteger(type, aNode, "Type")) IntervalType = TWellbore_IntervalType(type);
  ReadXMLFloat(Friction, aNode, "Friction");
  std::string s;
  if (ReadXMLString(s, aNode, "MaterialCaption")) SetMaterialCaption(s);
  ReadXMLString(FormationCaption, aNode, "FormationCaption");
}

// --- Interval list ----------------------------------------------------------------

TWellbore_Interval* TWellbore_Intervals::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fItems[size_t(Index)].get();
}

int TWellbore_Intervals::IndexOf(const TWellbore_Interval* aInterval) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[size_t(i)].get() == aInterval) return i;
  return -1;
}

// aTo counts in the list after the removal: moving 0 to 2 in A, B, C gives B, C, A. Only the
// owning pointers move, so pointers to intervals held elsewhere stay valid. The indices are not
// checked here.
void TWellbore_Intervals::Move(int aFrom, int aTo) {
  auto p = std::move(fItems[size_t(aFrom)]);
  fItems.erase(fItems.begin() + aFrom);
  fItems.insert(fItems.begin() + aTo, std::move(p));
}

void TWellbore_Intervals::Delete(int Index) {
  // Called only for its bounds check, which throws before erase could be given a bad position.
  Items(Index);
  fItems.erase(fItems.begin() + Index);
}

// The list keeps ownership; the pointer returned is valid until the interval is deleted or the
// list is cleared.
TWellbore_Interval* TWellbore_Intervals::NewInterval(bool aInit) {
  fItems.push_back(std::make_unique<TWellbore_Interval>());
  TWellbore_Interval* r = fItems.back().get();
  r->Owner = this;
  if (aInit) InitInterval(Count() - 1);
  return r;
}

// Places the interval 30.48 below the one above it. It reads that neighbour, so the interval must
// already stand at its final index.
void TWellbore_Intervals::InitInterval(int Index) {
  TWellbore_Interval* t = Items(Index);
  if (Index > 0) {
    const TWellbore_Interval* before = Items(Index - 1);
    t->MD = before->MD + 30.48;
    // No wider than the interval above it.
    if (t->ID > before->ID) t->ID = before->ID;
  } else {
    t->MD = 30.48;
  }
}

// Appends, moves into place, then sets the values. InitInterval runs for its limit on the ID; its
// MD stays only at the end of the list. Between 100 and 200 the new MD is 150, in front of 100 it
// is 50, and behind 200 it is 230.48.
TWellbore_Interval* TWellbore_Intervals::InsertInterval(int aIndex) {
  if (aIndex < 0 || aIndex > Count()) throw EListError("List index out of bounds (" + std::to_string(aIndex) + ")");
  TWellbore_Interval* t = NewInterval(false);
  Move(Count() - 1, aIndex);
  InitInterval(aIndex);
  const int last = Count() - 1;
  if (aIndex == 0 && last > 0)
    t->MD = Items(1)->MD / 2;
  else if (aIndex > 0 && aIndex < last)
    t->MD = (Items(aIndex - 1)->MD + Items(aIndex + 1)->MD) / 2;
  return t;
}

// Unlike InsertInterval, it returns null for a bad index, steps only 3.048 past the last interval
// and leaves the ID as constructed.
TWellbore_Interval* TWellbore_Intervals::NewIntervalAtPosition(int aIndex) {
  const int n = Count();
  if (aIndex < 0 || aIndex > n) return nullptr;
  // Worked out before the new interval is added, while the indices still refer to the old
  // neighbours.
  double md;
  if (n == 0)
    md = 30.48;
  else if (aIndex == 0)
    md = Items(0)->MD / 2;
  else if (aIndex == n)
    md = Items(n - 1)->MD + 3.048;
  else
    md = (Items(aIndex - 1)->MD + Items(aIndex)->MD) / 2;
  TWellbore_Interval* t = NewInterval(false);
  t->MD = md;
  Move(Count() - 1, aIndex);
  return t;
}

TWellbore_Interval* TWellbore_Intervals::Append(const TWellbore_Interval& aSource) {
  TWellbore_Interval* t = NewInterval(false);
  t->Assign(aSource);
  return t;
}

void TWellbore_Intervals::Assign(const TWellbore_Intervals& aSource) {
  // Without this test, assigning a list to itself would clear the source before it is copied.
  if (&aSource == this) return;
  Clear();
  for (auto& i : aSource.fItems) Append(*i);
}

// Returns the index of an interval whose MD is out of order, or -1 if none is found. With -1 it
// scans the whole list and gives the first: 100, 250, 250 yields 2, because equal depths count as
// out of order. With an index it compares that interval with its direct neighbours only.
int TWellbore_Intervals::CheckMDMonotonous(int Index) const {
  const int n = Count();
  auto md = [&](int i) { return fItems[size_t(i)]->MD; };
  if (Index == -1) {
    if (n == 0) return -1;
    // A first interval that ends at 0 would have no length.
    if (md(0) == 0) return 0;
    for (int i = 1; i < n; ++i)
      if (md(i) <= md(i - 1)) return i;
    return -1;
  }
  if (n < 2) return -1;
  if (Index == 0) return md(0) >= md(1) ? 0 : -1;
  if (Index == n - 1) return md(Index) <= md(Index - 1) ? Index : -1;
  if (Index > 0 && Index < n - 1)
    return (md(Index) <= md(Index - 1) || md(Index) >= md(Index + 1)) ? Index : -1;
  return -1;
}

bool TWellbore_Intervals::DescriptionIsCorrect(std::vector<std::string>* aWarnings,
                                               std::vector<std::string>* aErrors) const {
  bool ok = true;
  // The call stands before "&& ok" so that later intervals are still checked, and their messages
  // collected, after one has failed.
  for (auto& i : fItems) ok = i->DescriptionIsCorrect(aWarnings, aErrors) && ok;
  return ok;
}

// --- Wellbore ---------------------------------------------------------------------

TWellbore::TWellbore() : TDSAInfoItem(ditWellbore) { Caption = base::LocalisedStrings(181519); }

void TWellbore::Assign(const TDSAInfoItem& aSource) {
  TDSAInfoItem::Assign(aSource);
  // A source of another item kind passes on only what the base class copies; file name and
  // intervals then stay as they are.
  if (auto* w = dynamic_cast<const TWellbore*>(&aSource)) {
    fFileName = w->fFileName;
    Intervals.Assign(w->Intervals);
  }
}

void TWellbore::AssignIndexToIndex(int aDestIndex, int aSourceIndex) {
  Items(aDestIndex)->Assign(*Items(aSourceIndex));
}

// The first interval has none above it to measure from and is left unchanged.
void TWellbore::InitDataPoint(int aIndex) {
  if (aIndex <= 0) return;
  Items(aIndex)->MD = Items(aIndex - 1)->MD + 3.048;
}

// Finds the first interval whose lower end reaches the depth, so a depth on a boundary belongs to
// the upper one. With MDs 100 and 250, 100 gives the first, 101 the second, and 300, below the
// bottom, the last.
TWellbore_Interval* TWellbore::GetSectionForMD(double aMD) const {
  if (Count() == 0) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->MD >= aMD) return Items(i);
  return Items(Count() - 1);
}

// An empty wellbore gives -1, which no valid diameter can be; GetFrictionForMD does the same.
double TWellbore::GetDHoleForMD(double aMD, bool aWithOvergauge) const {
  TWellbore_Interval* t = GetSectionForMD(aMD);
  if (!t) return -1;
  return aWithOvergauge ? t->ID + t->Overgauge : t->ID;
}

double TWellbore::GetFrictionForMD(double aMD) const {
  TWellbore_Interval* t = GetSectionForMD(aMD);
  return t ? t->Friction : -1;
}

double TWellbore::TotalDepth() const { return Count() ? Items(Count() - 1)->MD : 0; }

// Searches from the bottom up, so the deepest interval that is not open hole decides, even with
// open hole above it. Without one the depth is 0.
double TWellbore::LastCasingMD() const {
  for (int i = Count() - 1; i >= 0; --i) {
    const TWellbore_IntervalType t = Items(i)->IntervalType;
    if (t == witCasedHole || t == witRiser || t == witLiner || t == witBOP) return Items(i)->MD;
  }
  return 0;
}

double TWellbore::GetMaxFactualID() const {
  double r = 0;
  for (int i = 0; i < Count(); ++i) r = std::max(r, Items(i)->FactualID());
  return r;
}

double TWellbore::MinFactualID() const {
  if (Count() == 0) return 0;
  double r = Items(0)->FactualID();
  for (int i = 1; i < Count(); ++i) {
    const double f = Items(i)->FactualID();
    if (f > 0 && f < r) r = f;
  }
  return r;
}

// Looks at the intervals from the top down to the one holding the limit; a negative limit means
// the whole well. With IDs 0.3 and 0.2 ending at 100 and 250, a limit of 80 gives 0.3 and one of
// 120 gives 0.2.
double TWellbore::GetMinimumID(double aMDLimit) const {
  if (Count() == 0) return 0;
  double r = Items(0)->ID;
  for (int i = 0; i < Count(); ++i) {
    r = std::min(r, Items(i)->ID);
    if (aMDLimit >= 0 && aMDLimit <= Items(i)->MD) break;  // the interval that holds the limit
  }
  return r;
}

// Adds up cylinders from the top down to aMD. With MDs 100 and 250, a depth of 180 takes 100 of
// the first cross-section and 80 of the second. Below the last interval the sum stops at the
// volume of the whole well.
double TWellbore::GetWellVolumeOnLength(double aMD) const {
  double sum = 0, top = 0;
  for (int i = 0; i < Count(); ++i) {
    const TWellbore_Interval* t = Items(i);
    const double A = Pi * t->FactualID() * t->FactualID() / 4;
    if (aMD > t->MD) {
      sum += A * (t->MD - top);
    } else {
      sum += A * (aMD - top);
      return sum;
    }
    // The lower end of this interval is the top of the next, so the update must follow the use of
    // top above.
    top = t->MD;
  }
  return sum;
}

void TWellbore::GetUsedFormationCaptionList(std::vector<std::string>& aFormations) const {
  aFormations.clear();
  AppendUsedFormationCaptionList(aFormations);
}

// Keeps what the list already holds, so the captions of several wellbores can be gathered in one
// list without duplicates.
void TWellbore::AppendUsedFormationCaptionList(std::vector<std::string>& aFormations) const {
  for (int i = 0; i < Count(); ++i) {
    const TWellbore_Interval* t = Items(i);
    if (t->IntervalType == witOpenHole && !NoSelection(t->FormationCaption)) AddUnique(aFormations, t->FormationCaption);
  }
}

void TWellbore::GetUsedMaterialCaptionList(std::vector<std::string>& aMaterials) const {
  aMaterials.clear();
  for (int i = 0; i < Count(); ++i) {
    const TWellbore_Interval* t = Items(i);
    if (t->IntervalType != witOpenHole && !t->MaterialCaption().empty()) AddUnique(aMaterials, t->MaterialCaption());
  }
}

void TWellbore::AppendUsedMaterialCaptionList(std::vector<std::string>& aMaterials) const {
  for (int i = 0; i < Count(); ++i) {
    const TWellbore_Interval* t = Items(i);
    if (t->IntervalType != witOpenHole && !NoSelection(t->MaterialCaption())) AddUnique(aMaterials, t->MaterialCaption());
  }
}

// Intervals know their formation only by caption, so a renamed formation would be lost to them
// without this. Case is ignored in the comparison, and intervals of other types are renamed too.
void TWellbore::RenameFormation(const std::string& aOldCaption, const std::string& aNewCaption) {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->FormationCaption, aOldCaption)) Items(i)->FormationCaption = aNewCaption;
}

void TWellbore::RenameMaterial(const std::string& aOldCaption, const std::string& aNewCaption) {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->MaterialCaption(), aOldCaption)) Items(i)->SetMaterialCaption(aNewCaption);
}

bool TWellbore::DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const {
  if (Count() == 0) {
    aErrors.push_back(base::LocalisedStrings(181024));
    return false;
  }
  bool ok = true;
  if (int k = Intervals.CheckMDMonotonous(-1); k >= 0) {
    // k counts from 0, so k + 1 is the interval's number as counted from 1 and k is that of the
    // one above: index 2 reports 3 and 2.
    aErrors.push_back(base::LocalisedStrings(181099) + Format(base::LocalisedStrings(181025), {k + 1, k}));
    ok = false;
  }
  return Intervals.DescriptionIsCorrect(&aWarnings, &aErrors) && ok;
}

void TWellbore::LoadFromXMLNode(TXMLNode aRoot) {
  // Cleared before the root is checked, so a missing or foreign root leaves a wellbore without
  // intervals.
  Intervals.Clear();
  if (!aRoot || !SameText(aRoot.NodeName(), "Wellbore")) return;
  // Caption, and the version and real-time flag it was written with, so
  // that a wellbore read and written again keeps them.
  TDSAInfoItem::LoadFromXMLNode(aRoot);
  if (TXMLNode list = aRoot.SelectNode("Intervals"))
    for (TXMLNode c = list.FirstChild(); c; c = c.NextSibling()) {
      // Each remaining child adds an interval, so the line breaks and indents of an indented file
      // have to be passed over.
      if (IsLayout(c)) continue;
      Intervals.NewInterval(false)->LoadFromXMLNode(c);
    }
  LoadUsedDBItems(aRoot, Project());
}

TXMLNode TWellbore::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) {
  TXMLNode n = TDSAInfoItem::AddToXML(aDoc, aRoot, aSaveUsedDBItems);
  if (!n) return n;
  // An empty wellbore gets no "Intervals" element; loading accepts its absence.
  if (Count() > 0) {
    TXMLNode list = n.AppendChild(aDoc.CreateElement("Intervals"));
    for (int i = 0; i < Count(); ++i) Items(i)->AddToXML(aDoc, list);
  }
  if (aSaveUsedDBItems) AppendUsedDBItems(aDoc, n);
  return n;
}

bool TWellbore::LoadFromFile(const std::string& aFileName) {
  // The name is kept even when loading then fails. A missing file returns false without a message,
  // while one that does not parse shows one.
  fFileName = aFileName;
  if (!FileExists(aFileName)) return false;
  TXMLDocument doc;
  if (!doc.LoadFromFile(aFileName)) {
    ShowCannotLoadMessage(aFileName);
    return false;
  }
  LoadFromXMLNode(doc.DocumentElement());
  return true;
}

bool TWellbore::SaveToFile(const std::string& aFileName) {
  fFileName = aFileName;
  TXMLDocument doc;
  // The empty parent makes the wellbore the root of its document. The database items in use are
  // written along with it, and LoadFromXMLNode reads them back after the intervals.
  TXMLNode root = AddToXML(doc, TXMLNode(), true);
  return SaveXMLToFile(aFileName, root);
}

}  // namespace zq::modules::drillstring
