#pragma once
// Item databases of the drill-string module: an ordered list of named items
// of one kind (materials, formations, fluids) with the parameters that
// describe an item, the categories that group them and the search criteria
// over them. A database lives in one XML file (".db"): the root element,
// "Items" with one element per item, and "CategoryList" with the parameter
// definitions. Files are read by the element tree or by the streaming
// reader; both give the same items.
//
// The captions of the items are kept in two look-up tables beside the list
// (exact and lower-cased), so that naming a new item or finding one by its
// caption does not rescan the list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "modules/drillstring/SAXUtils.h"
#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/units/StringGridCellFormat.h"

namespace zq::modules::drillstring {

class TUnitSettings;
class TCustomDB;
class TCustomDBItem;
class TCustomDBParameterList;
class TCustomDBCategory;
class TDBSearchCriterion;

enum TDatabaseType : int { dbtMaterials, dbtFluids, dbtFormations };

// Stored as the ordinal 0 .. 4.
enum TCustomDBParameterType : int { dptString, dptNumber, dptColor, dptListItem, dptEditor };

using TColor = uint32_t;

// --- Parameters ----------------------------------------------------------------

class TCustomDBParameter {
 public:
  explicit TCustomDBParameter(TCustomDBParameterList* aOwner = nullptr) : Owner(aOwner) {}

  TCustomDBParameterList* Owner = nullptr;
  std::string ShortName;
  std::string FullName;
  TCustomDBCategory* Category = nullptr;
  int Index = 0;
  int SortOrder = 1;
  TCustomDBParameterType ParameterType = dptString;
  std::vector<std::string> StringValueList;
  int Dimension = -1;
  int UnitsInSI = 50;
  int UnitsInIM = 1000;
  const TUnitSettings* UnitSettings = nullptr;
  TStringGridCellFormat Format;
  bool Visible = true;
  double Tolerance = 1e-8;
  TDBSearchCriterion* SearchCriterion = nullptr;

  void Assign(const TCustomDBParameter& aSource);
  void InitFormatBySource(const TCustomDBParameter& aSource);
  void InitOutputFormat(TFloatFormat aFormat, int aPrecision, int aDigits);
  void InitUnits(int aDimension, int aUnitsInSI, int aUnitsInIM, const TUnitSettings* aUnitSettings);

  std::string GetUnitCaption(int aUnitSystem) const;
  std::string GetShortNameWithUnits(int aUnitSystem) const;
  std::string Caption(int aUnitSystem) const;
  double GetNominalToUserFactor(int aUnitSystem) const;
  double GetUserToNominalFactor(int aUnitSystem) const;
  // The nominal value in the system's unit, in the parameter's format.
  std::string GetStringByValue(double aValue, int aUnitSystem) const;
  // The typed text (',' taken as '.') in the nominal unit; 0, after the
  // "Invalid entry" dialog, for a text that is no number.
  double GetValueByString(const std::string& aString, int aUnitSystem) const;

  // The "Parameter" element of the category definitions.
  void AddToXML(TXMLDocument& Doc, TXMLNode Parent) const;
  void LoadFromXMLNode(TXMLNode Element);
};

class TCustomDBParameterList {
 public:
  int Count() const { return int(fItems.size()); }
  TCustomDBParameter* operator[](int i) const { return fItems[size_t(i)].get(); }
  TCustomDBParameter* NewItem();
  TCustomDBParameter* ItemByIndex(int aIndex) const;
  void InitBySource(const TCustomDBParameterList& aSource);
  void Clear() { fItems.clear(); }

 private:
  std::vector<std::unique_ptr<TCustomDBParameter>> fItems;
};

// --- Categories ----------------------------------------------------------------

class TCustomDBCategory {
 public:
  // Events for editors that build a page per category; stored, never raised
  // here.
  using TDoInitTabSheet = std::function<void*(TCustomDBItem* aItem, void* aTabSheet, bool aCallFromDura, int aUnitSystem)>;
  using TNotifyEvent = std::function<void(void* Sender)>;
  TDoInitTabSheet OnInitTabSheet;  // no editor builds its pages so: left empty on purpose
  TNotifyEvent OnInitComboBox;  // (left empty on purpose, as the tab sheets)

  std::string Name = "New category";
  int Index = 0;
  bool Available = true;
  int ImageIndex = 0;
  void* OutputControl = nullptr;  // not owned

  const std::vector<TCustomDBParameter*>& Parameters() const { return fParameters; }
  void AddParameter(TCustomDBParameter* aParameter) { fParameters.push_back(aParameter); }
  int Count() const { return int(fParameters.size()); }
  // True when at least one parameter is visible; setting sets them all.
  bool Visible() const;
  void SetVisible(bool aValue);

  void Assign(const TCustomDBCategory& aSource);
  int AppendParameters(std::vector<TCustomDBParameter*>* aParameterList, bool aUniqueOnly) const;
  TCustomDBParameter* GetParameter(int aPosition) const;
  TCustomDBParameter* GetParameterByIndex(int aIndex) const;

  void AddToXML(TXMLDocument& Doc, TXMLNode Parent) const;

 private:
  std::vector<TCustomDBParameter*> fParameters;
  friend class TCustomDB;
};

class TCustomDBCategoryList {
 public:
  std::string PSTFilename;
  bool ReadBySAX = false;
  void* ImageList = nullptr;  // not owned
  static constexpr const char* XMLTagName = "CategoryList";

  const std::string& FileName() const { return fFilename; }
  int Count() const { return int(fItems.size()); }
  TCustomDBCategory* operator[](int i) const { return fItems[size_t(i)].get(); }
  TCustomDBCategory* NewItem();
  TCustomDBCategory* ItemByIndex(int aIndex) const;
  void InitBySource(const TCustomDBCategoryList& aSource);
  void Clear() { fItems.clear(); }

  // "CategoryList" appended to Parent, or as the document's root without one.
  TXMLNode AddToXML(TXMLDocument& Doc, TXMLNode Parent) const;
  // The list saved alone (the parameter-state file).
  bool SaveToXMLFile(const std::string& aFileName);
  bool SaveToFile(const std::string& aFileName) { return SaveToXMLFile(aFileName); }
  bool SaveParameterStates();
  // Full definitions back into the categories and parameters.
  virtual ~TCustomDBCategoryList() = default;
  virtual void LoadFromFile(const std::string& aFileName) { LoadFromXMLFile(aFileName); }
  void LoadFromXMLFile(const std::string& aFileName);
  void LoadFromXMLNodeByDOM(TXMLNode aNode);
  // A parameter-state file: Available of categories, Visible of parameters.
  void InitFromXMLFile(const std::string& aFileName);

 private:
  std::vector<std::unique_ptr<TCustomDBCategory>> fItems;
  std::string fFilename;
};

// --- Search criteria ------------------------------------------------------------

class TDBSearchCriterion {
 public:
  explicit TDBSearchCriterion(TCustomDB* aDatabase = nullptr) : Database(aDatabase) {}
  TCustomDB* Database = nullptr;
  int ParIndex = -1;
  std::vector<std::string> ValueStrings;
  bool Enabled = false;
  TCustomDBParameter* Parameter = nullptr;

  void Assign(const TDBSearchCriterion& aSource);
  void Init(bool aEnabled, const std::string& aValueString);
  void Init(int aParIndex, bool aEnabled, const std::string& aValueString);
};

class TDBSearchCriterionList {
 public:
  explicit TDBSearchCriterionList(TCustomDB* aDatabase = nullptr) : Database(aDatabase) {}
  TCustomDB* Database = nullptr;
  int Count() const { return int(fItems.size()); }
  TDBSearchCriterion* operator[](int i) const { return fItems[size_t(i)].get(); }
  int EnabledCount() const;
  TDBSearchCriterion* NewCriterion();
  TDBSearchCriterion* NewCriterion(int aParIndex, const std::string& aValueString, bool aEnabled);
  TDBSearchCriterion* CriterionByParIndex(int aParIndex) const;
  void InitBySource(const TDBSearchCriterionList& aSource);
  void Clear() { fItems.clear(); }

 private:
  std::vector<std::unique_ptr<TDBSearchCriterion>> fItems;
};

// --- Items ----------------------------------------------------------------------

class TCustomDBItem {
 public:
  virtual ~TCustomDBItem() = default;

  const std::string& Caption() const { return fCaption; }
  // Keeps the owner's caption look-up current.
  void SetCaption(const std::string& aCaption);
  std::string Comment;
  bool Default = false;
  TCustomDB* Owner() const { return fOwner; }

  // The parameter value access: a derived item maps each parameter Index it
  // holds to one of its fields. None where the item holds no such field.
  virtual double* GetNumericValueRef(const TCustomDBParameter& aParameter);
  virtual int32_t* GetIndexValueRef(const TCustomDBParameter& aParameter);
  virtual TColor* GetColorValueRef(const TCustomDBParameter& aParameter);
  virtual std::string GetStringValue(const TCustomDBParameter& aParameter) const;
  virtual bool SetStringValue(const TCustomDBParameter& aParameter, const std::string& aValue);
  // Parameters 1 and 2 of the material, formation and fluid databases: the
  // item's name and its comment (empty, or false with nothing changed, for
  // any other parameter; the setter answers whether the value changed).
  std::string NameOrCommentValue(const TCustomDBParameter& aParameter) const;
  bool SetNameOrComment(const TCustomDBParameter& aParameter, const std::string& aValue);
  virtual std::string GetXMLTagName() const { return {}; }
  virtual void Assign(const TCustomDBItem& aSource);
  virtual bool EqualTo(const TCustomDBItem& aSource) const;
  // Streaming handlers; the context names the current element (lower case).
  virtual void OnCharacters(TSAXContext& aContext, const std::string& aText);
  virtual void OnStartElement(TSAXContext& aContext, const std::string& aName,
                              const std::vector<TSAXAttribute>& aAttributes);
  virtual void OnEndElement(TSAXContext& aContext, const std::string& aName);
  virtual void AddDataToXMLNode(TXMLDocument& aDoc, TXMLNode aRoot) const;
  virtual void LoadDataFromXMLDOMNode(TXMLNode aRoot);
  virtual void ImportFromXMLOld(TXMLNode aRoot);
  virtual void SetDefaultData() {}
  virtual double GetParameterNumericValue(const TCustomDBParameter& aParameter);
  virtual int GetParameterIndexValue(const TCustomDBParameter& aParameter);
  virtual void SetParameterIndexValue(const TCustomDBParameter& aParameter, int aValue);
  virtual TColor GetParameterColorValue(const TCustomDBParameter& aParameter);
  virtual bool ShowParameterEditorForm(const TCustomDBParameter& aParameter, void* aOwnerForm, bool aReadOnlyMode);
  virtual std::string GetParameterValueString(const TCustomDBParameter& aParameter, int aUnitSystem);
  virtual bool VerifyParameterValueString(const TCustomDBParameter& aParameter, const std::string& aValueString);
  virtual bool UpdateParameterValueByString(const TCustomDBParameter& aParameter, const std::string& aValueString,
                                            int aUnitSystem);

  bool SetParameterNumericValue(const TCustomDBParameter& aParameter, double aValue);
  bool SetParameterColorValue(const TCustomDBParameter& aParameter, TColor aValue);

  // The item's element appended to aRoot.
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  // Reads the element only when it is named like the item (any case).
  void LoadFromXMLByDOM(TXMLNode aRoot);
  void SetUniqueItemCaption();
  void MakeCaptionUnique();

 private:
  std::string fCaption;
  TCustomDB* fOwner = nullptr;
  friend class TCustomDB;
};

// The pop-up menus that list the items; the windowing layer implements it.
class TDBMenuTarget {
 public:
  virtual ~TDBMenuTarget() = default;
  virtual void ClearItems() = 0;
  virtual void AddItem(const std::string& aCaption, int aTag, const std::function<void(int aTag)>& aOnClick) = 0;
};

// --- The database ---------------------------------------------------------------

class TCustomDB {
 public:
  TCustomDB();
  virtual ~TCustomDB();
  TCustomDB(const TCustomDB&) = delete;
  TCustomDB& operator=(const TCustomDB&) = delete;

  std::string Name = "Database";
  std::string ItemName = "Item";
  std::string ItemXMLTagName = "Item";
  std::string ItemNameFor = "Item";
  std::string FileExt = ".db";
  TCustomDBCategoryList Categories;
  TCustomDBParameterList Parameters;
  TDBSearchCriterionList SearchCriterions;
  TDatabaseType DBType = dbtMaterials;
  bool ReadBySAX = false;

  const std::string& FileName() const { return fFileName; }
  void SetFileName(const std::string& aFileName) { fFileName = aFileName; }
  const TUnitSettings* UnitSettings() const { return fUnitSettings; }
  void SetUnitSettings(const TUnitSettings* aSettings) { fUnitSettings = aSettings; }
  int Count() const { return int(fItems.size()); }
  int ParameterCount() const { return Parameters.Count(); }
  int CategoryCount() const { return Categories.Count(); }
  std::string XMLTagName() const { return GetXMLTagName(); }

  virtual TCustomDBItem* GetItem(int Index) const { return fItems[size_t(Index)].get(); }
  TCustomDBItem* Items(int Index) const { return GetItem(Index); }
  virtual std::string GetXMLTagName() const { return {}; }
  virtual void Assign(const TCustomDB& aSource);
  virtual bool EqualTo(const TCustomDB& aSource) const;
  virtual void InitParameters() {}
  virtual void InitCategories() {}
  virtual void LoadFromFile(const std::string& aFileName, bool aShowWarningIfFileNotExists);
  virtual std::unique_ptr<TCustomDBItem> CreateItem();
  virtual bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) {
    (void)aWarnings;
    (void)aErrors;
    return true;
  }

  void LoadFromXMLFile(const std::string& aFileName);
  // Both readers append to the items held; a file that fails to read (the
  // error shown, or an element that does not convert, raised) leaves them
  // as they were.
  void LoadFromXMLByDOM(const std::string& aFileName);
  void LoadFromXMLBySAX(const std::string& aFileName);
  bool SaveToFile(const std::string& aFileName = {});
  bool SaveToXMLFile(const std::string& aFileName);
  // The file's bytes as SaveToXMLFile writes them.
  std::string XMLBytes() const;

  TCustomDBItem* NewItem();
  TCustomDBItem* AppendItem(const TCustomDBItem& aItem);
  TCustomDBItem* DuplicateItem(const TCustomDBItem& aSource);
  void Delete(int Index);
  void Clear();

  TCustomDBItem* GetItemByCaption(const std::string& aCaption) const;
  int GetIndexByCaption(const std::string& aCaption) const;
  bool CaptionExists(const std::string& aCaption, const TCustomDBItem* aItem) const;
  std::string GetUniqueCaption() const;
  std::string GetDuplicatedItemCaption(const TCustomDBItem& aSource) const;
  void InitCaptionStrings(std::vector<std::string>& aStrings) const;
  void InitListByItemCaptions(std::vector<std::string>& aStringList) const { InitCaptionStrings(aStringList); }
  void InitMenuItems(TDBMenuTarget& aOwner, const std::function<void(int)>& aOnClickEvent, int aStartTag) const;
  void InitMenuSubItems(TDBMenuTarget& aOwner, const std::function<void(int)>& aOnClickEvent, int aStartTag) const {
    InitMenuItems(aOwner, aOnClickEvent, aStartTag);
  }
  virtual void SortListByItems(int aIndex) { (void)aIndex; }

  // Parameters, categories and search.
  TCustomDBParameter* AddParameter(int aIndex, const std::string& aShortName, const std::string& aFullName,
                                   TCustomDBParameterType aType);
  TCustomDBParameter* AddParameter(int aIndex, const std::string& aShortName, const std::string& aFullName,
                                   TCustomDBParameterType aType, int aDimension, int aUnitsInSI, int aUnitsInIM,
                                   TFloatFormat aFormat, int aPrecision, int aDigits);
  TCustomDBParameter* AddParameter(int aIndex, const std::string& aShortName, const std::string& aFullName,
                                   TCustomDBParameterType aType, TFloatFormat aFormat, int aPrecision, int aDigits);
  void AddParToCategoryByIndex(TCustomDBCategory* aCategory, int aParameterIndex);
  TCustomDBParameter* GetParByIndex(int aIndex) const { return Parameters.ItemByIndex(aIndex); }
  TCustomDBCategory* GetCategoryByIndex(int aIndex) const { return Categories.ItemByIndex(aIndex); }
  void InitSearchCriterions();
  std::vector<TCustomDBItem*> SearchItems(const TDBSearchCriterionList& aCriterions, int aUnitSystem) const;
  std::vector<std::string> GetParameterValueList(int aIndex, int aUnitSystem,
                                                 const TDBSearchCriterionList* aCriterions) const;
  // Merges the items of aSource by caption (any case): a new caption is
  // added, an equal item left alone, a differing one settled by the user
  // (Yes refines, No adds it as caption + "_new", Ignore skips, Cancel
  // stops; the "to All" answers hold for the rest). One line per change in
  // aMergedItems. Not saved.
  void MergeDataBase(const TCustomDB& aSource, bool& aCancelMerge, std::vector<std::string>& aMergedItems);
  // The question's text for the existing item's caption.
  static std::string MergeQuestionText(const std::string& aCaption);

  // Own copies of the source's parameters and categories (the categories
  // refer to the copies), then Assign.
  void AssignCategoriesAndParameters(const TCustomDB& aSource);

 private:
  std::vector<std::unique_ptr<TCustomDBItem>> fItems;
  std::string fFileName;
  const TUnitSettings* fUnitSettings = nullptr;
  // Caption look-up: exact captions with their counts, and lower-cased
  // captions with their items in list order (rebuilt when that order may
  // have changed).
  std::unordered_map<std::string, int> fExact;
  mutable std::unordered_map<std::string, std::vector<TCustomDBItem*>> fLower;
  mutable bool fLowerDirty = false;
  mutable int fUniqueHint = 1;

  void CaptionChanged(TCustomDBItem* aItem, const std::string& aOld);
  void IndexAdd(TCustomDBItem* aItem);
  void IndexRemove(TCustomDBItem* aItem);
  void RebuildLower() const;
  void TruncateTo(int aCount);
  friend class TCustomDBItem;
};

// The warning shown for a database file that is missing.
std::string DBFileMissingText(const std::string& aItemName, const std::string& aFileName);

}  // namespace zq::modules::drillstring
