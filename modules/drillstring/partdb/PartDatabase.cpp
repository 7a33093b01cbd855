#include "modules/drillstring/partdb/PartDatabase.h"

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "modules/drillstring/DsaUtils.h"
#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/partdb/PartDatabaseFolder.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

[[noreturn]] void IndexError(int Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

bool IsLayout(TXMLNode Node) {
  if (Node.NodeType() == ntComment) return true;
  if (Node.NodeType() != ntText) return false;
  for (char c : Node.TextContent())
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

TXMLNode AppendTo(TXMLDocument& aDoc, TXMLNode aRoot, const std::string& aName) {
  TXMLNode n = aDoc.CreateElement(aName);
  if (aRoot)
    aRoot.AppendChild(n);
  else
    aDoc.SetDocumentElement(n);
  return n;
}

template <class T>
void MoveItem(std::vector<std::unique_ptr<T>>& v, int aFrom, int aTo) {
  if (aFrom < 0 || aTo < 0 || aFrom >= int(v.size()) || aTo >= int(v.size()) || aFrom == aTo) return;
  std::swap(v[size_t(aFrom)], v[size_t(aTo)]);
}

}  // namespace

// --- Category list ---

TDPDBCategory* TDPDBCategoryList::GetDPDBCategory(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) IndexError(aIndex);
  return fItems[size_t(aIndex)].get();
}

int TDPDBCategoryList::IndexOf(const TDPDBCategory* aCategory) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[size_t(i)].get() == aCategory) return i;
  return -1;
}

void TDPDBCategoryList::Delete(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) IndexError(aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

TDPDBCategory* TDPDBCategoryList::NewCategory() {
  fItems.push_back(std::make_unique<TDPDBCategory>(this));
  TDPDBCategory* c = fItems.back().get();
  const std::string n = std::to_string(Count());
  c->Caption = fOwnerCategory ? fOwnerCategory->Caption + "_Sub_" + n : "New Category_" + n;
  return c;
}

void TDPDBCategoryList::Assign(const TDPDBCategoryList& aSource) {
  if (&aSource == this) return;
  fItems.clear();
  for (const auto& s : aSource.fItems) {
    auto c = std::make_unique<TDPDBCategory>(this);
    c->Assign(*s, false);
    fItems.push_back(std::move(c));
  }
}

void TDPDBCategoryList::MoveCategoryUp(int aIndex) {
  if (aIndex > 0) MoveItem(fItems, aIndex, aIndex - 1);
}

void TDPDBCategoryList::MoveCategoryDown(int aIndex) {
  if (aIndex < Count() - 1) MoveItem(fItems, aIndex, aIndex + 1);
}

TXMLNode TDPDBCategoryList::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  if (fItems.empty()) return {};
  TXMLNode n = AppendTo(aDoc, aRoot, XMLTagName);
  for (const auto& c : fItems) c->AddToXML(aDoc, n);
  return n;
}

void TDPDBCategoryList::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "DPDBCategoryList")) return;
  fItems.clear();
  for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling()) {
    if (IsLayout(c)) continue;
    NewCategory()->LoadFromXMLNode(c);
  }
}

// --- Part list ---

TDSPart* TDSPartList::GetDSPart(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) IndexError(aIndex);
  return fItems[size_t(aIndex)].get();
}

int TDSPartList::IndexOf(const TDSPart* aPart) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[size_t(i)].get() == aPart) return i;
  return -1;
}

void TDSPartList::Delete(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) IndexError(aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

TDSPart* TDSPartList::Append(std::unique_ptr<TDSPart> aPart) {
  aPart->SetCategory(fOwnerCategory);
  fItems.push_back(std::move(aPart));
  return fItems.back().get();
}

void TDSPartList::Move(int aFrom, int aTo) { MoveItem(fItems, aFrom, aTo); }

void TDSPartList::Assign(const TDSPartList& aSource) {
  if (&aSource == this) return;
  fItems.clear();
  for (const auto& s : aSource.fItems) {
    auto p = std::make_unique<TDSPart>(true);
    p->SetCategory(fOwnerCategory);
    p->Assign(*s, false);
    fItems.push_back(std::move(p));
  }
}

bool TDSPartList::EqualTo(const TDSPartList& aSource) const {
  if (Count() != aSource.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!fItems[size_t(i)]->EqualTo(*aSource.fItems[size_t(i)])) return false;
  return true;
}

TXMLNode TDSPartList::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  if (fItems.empty()) return {};
  TXMLNode n = AppendTo(aDoc, aRoot, XMLTagName);
  for (const auto& p : fItems) p->AddToXML(aDoc, n);
  return n;
}

void TDSPartList::LoadFromXMLNode(TXMLNode aRoot) {
  fItems.clear();
  if (!aRoot || !SameText(aRoot.NodeName(), "PartList")) return;
  for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == ntElement && c.NodeName() == "Component") fOwnerCategory->NewPart()->LoadFromXMLNode(c);
}

// --- Category ---

TDPDBCategory::TDPDBCategory(TDPDBCategoryList* aOwnerList) : fOwnerList(aOwnerList) {
  if (aOwnerList && aOwnerList->OwnerCategory()) fDB = aOwnerList->OwnerCategory()->fDB;
}

TDPDBCategory::~TDPDBCategory() = default;

void TDPDBCategory::Assign(const TDPDBCategory& aSource, bool aStoreCaption) {
  if (&aSource == this) return;
  if (!aStoreCaption) Caption = aSource.Caption;
  Comment = aSource.Comment;
  fSubCategories.Assign(aSource.fSubCategories);
  fParts.Assign(aSource.fParts);
}

void TDPDBCategory::Clear() {
  fSubCategories.Clear();
  fParts.Clear();
}

TDSPart* TDPDBCategory::NewPart() {
  TDSPart* p = fParts.Append(std::make_unique<TDSPart>(true));
  p->fCaption += "_ " + std::to_string(p->IndexInDBCategory() + 1);
  return p;
}

void TDPDBCategory::MovePartUp(int aIndex) {
  if (aIndex > 0) fParts.Move(aIndex, aIndex - 1);
}

void TDPDBCategory::MovePartDown(int aIndex) {
  if (aIndex < fParts.Count() - 1) fParts.Move(aIndex, aIndex + 1);
}

int TDPDBCategory::Index() const { return fOwnerList ? fOwnerList->IndexOf(this) : -1; }

int TDPDBCategory::TotalPartCount() const {
  int n = fParts.Count();
  for (int i = 0; i < fSubCategories.Count(); ++i) n += fSubCategories[i]->TotalPartCount();
  return n;
}

int TDPDBCategory::TotalCategoryCount() const {
  int n = fSubCategories.Count();
  for (int i = 0; i < fSubCategories.Count(); ++i) n += fSubCategories[i]->TotalCategoryCount();
  return n;
}

TXMLNode TDPDBCategory::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) {
  TXMLNode n = AppendTo(aDoc, aRoot, XMLTagName);
  AddXMLString(aDoc, n, "Caption", Caption);
  AddXMLString(aDoc, n, "Comment", Comment);
  fParts.AddToXML(aDoc, n);
  fSubCategories.AddToXML(aDoc, n);
  return n;
}

void TDPDBCategory::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  ReadXMLString(Caption, aRoot, "Caption");
  ReadXMLString(Comment, aRoot, "Comment");
  if (TXMLNode c = aRoot.SelectNode("PartList")) fParts.LoadFromXMLNode(c);
  if (TXMLNode c = aRoot.SelectNode("DPDBCategoryList")) fSubCategories.LoadFromXMLNode(c);
}

void TDPDBCategory::ImportFromXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  for (TXMLNode g = aRoot.SelectNode("Components"); g; g = g.NextSibling()) {
    if (IsLayout(g)) continue;
    TDPDBCategory* sub = fSubCategories.NewCategory();
    ReadXMLString(sub->Caption, g, "Caption");
    std::string picture;
    ReadXMLString(picture, g, "Picture");
    for (TXMLNode c = g.SelectNode("Component"); c; c = c.NextSibling()) {
      if (c.NodeType() != ntElement || c.NodeName() != "Component") continue;
      TDSPart* p = sub->NewPart();
      p->ImportFromXMLNode(c);
      const std::string file = DSDataFolder + "/schematics/" + p->SingularImageFileName;
      if (p->SingularImageFileName.empty() || !FileExists(file)) p->SingularImageFileName = picture;
    }
  }
}

void TDPDBCategory::ImportFromDrillstringXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  TXMLNode components = aRoot.SelectNode("Components");
  if (!components) return;
  TDPDBCategory* sub = fSubCategories.NewCategory();
  ReadXMLString(sub->Caption, aRoot, "Caption");
  sub->Caption += " units";
  for (TXMLNode c = components.SelectNode("Component"); c; c = c.NextSibling())
    if (c.NodeType() == ntElement && c.NodeName() == "Component") sub->NewPart()->LoadFromXMLNode(c);
}

bool TDPDBCategory::LoadFromXMLByDOM(const std::string& aFileName, TXMLDocument& aDoc) {
  if (!LoadXMLDocument(aDoc, aFileName)) return false;
  TXMLNode root = aDoc.DocumentElement();
  if (!root) return true;
  if (SameText(root.NodeName(), XMLTagName))
    LoadFromXMLNode(root);
  else if (SameText(root.NodeName(), ImportXMLTagName))
    ImportFromXMLNode(root);
  return true;
}

void TDPDBCategory::LoadFromFile(const std::string& aFilename) {
  Clear();
  AppendFromFile(aFilename);
}

void TDPDBCategory::AppendFromFile(const std::string& aFilename) {
  if (!FileExists(aFilename)) return;
  TXMLDocument doc;
  if (!LoadFromXMLByDOM(aFilename, doc)) return;
  TXMLNode root = doc.DocumentElement();
  if (root && (SameText(root.NodeName(), "DSCase") || SameText(root.NodeName(), "BHACase")))
    ImportFromDrillstringXMLNode(root);
}

bool TDPDBCategory::SaveToFile(const std::string& aFilename) {
  TXMLDocument doc;
  TXMLNode root = AddToXML(doc, TXMLNode());
  return SaveXMLToFile(aFilename, root);
}

std::string TDPDBCategory::GetLocationInDatabaseString() const {
  TDPDBCategory* parent = fOwnerList ? fOwnerList->OwnerCategory() : nullptr;
  if (parent && parent != fDB) return parent->GetLocationInDatabaseString() + "\\" + Caption;
  if (fDB) return fDB->GetLocationInDBFolderString() + " \\ " + Caption;
  return Caption;
}

void TDPDBCategory::InitSummaryLines(std::vector<std::string>& aLines) const {
  aLines = {"Category: " + Caption, "", "Part count: " + std::to_string(TotalPartCount()), "",
            "Category count: " + std::to_string(TotalCategoryCount())};
}

// --- Database ---

TDSPartDatabase::TDSPartDatabase(TDSPartDatabaseFolder* aOwner) : TDPDBCategory(nullptr), Owner(aOwner) {
  XMLTagName = "DrillStringPartDatabase";
  ImportXMLTagName = "ComponentLibrary";
  Caption = "Database";
  Comment = "New Database";
  fDB = this;
}

std::string TDSPartDatabase::DBName() const {
  const std::string name = std::filesystem::path(Filename).filename().string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void TDSPartDatabase::SetDBName(const std::string& Value) {
  const size_t slash = Filename.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : Filename.substr(0, slash + 1);
  Filename = folder + ToFileName(Value) + ".pdb";
}

void TDSPartDatabase::Assign(const TDPDBCategory& aSource, bool aStoreCaption) {
  if (&aSource == this) return;
  if (const auto* db = dynamic_cast<const TDSPartDatabase*>(&aSource)) {
    Filename = db->Filename;
    AccessMode = db->AccessMode;
    LoadFailed = db->LoadFailed;
  }
  TDPDBCategory::Assign(aSource, aStoreCaption);
}

TXMLNode TDSPartDatabase::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) {
  TXMLNode n = AppendTo(aDoc, aRoot, "DrillStringPartDatabase");
  AddXMLInteger(aDoc, n, "AccessMode", int32_t(AccessMode));
  Parts().AddToXML(aDoc, n);
  SubCategories().AddToXML(aDoc, n);
  return n;
}

void TDSPartDatabase::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  int32_t mode = AccessMode;
  if (ReadXMLInteger(mode, aRoot, "AccessMode")) AccessMode = TDPDBAccessMode(uint8_t(mode & 0xFF));
  TDPDBCategory::LoadFromXMLNode(aRoot);
}

void TDSPartDatabase::LoadFromFile(const std::string& aFileName, bool aShowWarningIfFileNotExists) {
  if (!FileExists(aFileName)) {
    if (aShowWarningIfFileNotExists)
      base::ShowProgramMessage(Format(base::LocalisedStrings(183050), {base::LocalisedStrings(181292), aFileName}),
                               base::mtWarning, {base::mbOK}, 0, false);
    return;
  }
  Filename = aFileName;
  TXMLDocument doc;
  LoadFailed = true;
  if (!LoadFromXMLByDOM(aFileName, doc)) return;
  LoadFailed = false;
}

bool TDSPartDatabase::SaveToFile(const std::string& aFileName) {
  if (!aFileName.empty()) Filename = aFileName;
  TXMLDocument doc;
  TXMLNode root = AddToXML(doc, TXMLNode());
  return SaveXMLToFile(Filename, root);
}

std::string TDSPartDatabase::GetLocationInDBFolderString() const {
  return Owner ? Owner->GetLocationInDBFolderString() + " -> " + DBName() : DBName();
}

void TDSPartDatabase::InitSummaryLines(std::vector<std::string>& aLines) const {
  aLines = {"Database: " + Caption,
            "",
            "Part count: " + std::to_string(TotalPartCount()),
            "",
            "Category count: " + std::to_string(TotalCategoryCount()),
            "",
            (FileExists(Filename) ? "Filename: " : "Filename*: ") + Filename};
}

}  // namespace zq::modules::drillstring
