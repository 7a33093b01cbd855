#pragma once
// Materials and formations, the items of the module's material and
// formation databases, and the two databases with their parameter
// definitions (MaterialParameters.def: number, kind, dimension, SI and
// imperial units, format, category). The names of the parameters, of their
// categories and of the formation types are texts of the string file.

#include <array>
#include <memory>
#include <string>

#include "modules/drillstring/db/CustomDB.h"

namespace zq::modules::drillstring {

// One set of S-N (stress-life) fatigue data.
class TMaterialSNProperties {
 public:
  explicit TMaterialSNProperties(const std::string& aCategoryName = {});
  virtual ~TMaterialSNProperties() = default;
  std::string CategoryName;
  double Sf = 0, Nc1 = 1e7, SRI1 = 0, b1 = 0.125, b2 = 0.05, A = 1e5, B = 1e5, SCConstant = 5.6e4, MSS = 0, SE = 0,
         RRat = 0, Psy = 0;
  static constexpr int FieldCount = 12;
  static const char* const FieldNames[FieldCount];
  double& Field(int i);
  double Field(int i) const { return const_cast<TMaterialSNProperties*>(this)->Field(i); }

  virtual void Assign(const TMaterialSNProperties& aSource);
  // The same-value test with a relative epsilon; the category name and the
  // tolerance argument do not count.
  bool EqualTo(const TMaterialSNProperties& aSource, double aPercentTolerance = 0) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXMLNode(TXMLNode aRoot);
};

// Strain-life data: no values yet.
class TMaterialENProperties {
 public:
  void Assign(const TMaterialENProperties&) {}
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXMLNode(TXMLNode) {}
};

class TMaterial : public TCustomDBItem {
 public:
  TMaterial();

  std::string FileName;  // kept with the item only
  TColor Color = 12632256;
  double Density = 7850, TEC = 1.3e-5, HeatCapacity = 500, ThermalConductivity = 16.3;
  double YieldStressTension = 448159224.055943, YieldStressShear = 1.57e8, Stress02 = 448159224.055943;
  double UltimateStress = 448159224.055943, BreakingElongation = 0.25, BreakingNarrowing = 0.65;
  double AnisotropicFactor = 3;
  std::array<std::unique_ptr<TMaterialSNProperties>, 3> SN_Properties;
  std::unique_ptr<TMaterialENProperties> eN_Properties;

  // Components 1 to 3; any other raises ERangeError naming it.
  double GetEE(int i) const;
  void SetEE(int i, double Value);
  double GetNu(int i) const;
  void SetNu(int i, double Value);
  double GetGG(int i) const;
  void SetGG(int i, double Value);
  bool Isotropic() const { return fIsotropic; }
  // True copies component 1 of each array into 2 and 3.
  void SetIsotropic(bool aValue);

  double* GetNumericValueRef(const TCustomDBParameter& aParameter) override;
  TColor* GetColorValueRef(const TCustomDBParameter& aParameter) override;
  std::string GetStringValue(const TCustomDBParameter& aParameter) const override;
  bool SetStringValue(const TCustomDBParameter& aParameter, const std::string& aValue) override;
  std::string GetXMLTagName() const override { return "Material"; }
  void Assign(const TCustomDBItem& aSource) override;
  bool EqualTo(const TCustomDBItem& aSource) const override { return EqualTo(aSource, 0, false); }
  bool EqualTo(const TCustomDBItem& aSource, double aTolerancePercent, bool aIgnoreNonIsothermal) const;
  void OnCharacters(TSAXContext& aContext, const std::string& aText) override;
  void OnStartElement(TSAXContext& aContext, const std::string& aName,
                      const std::vector<TSAXAttribute>& aAttributes) override;
  void OnEndElement(TSAXContext& aContext, const std::string& aName) override;
  void AddDataToXMLNode(TXMLDocument& aDoc, TXMLNode aRoot) const override;
  void LoadDataFromXMLDOMNode(TXMLNode aRoot) override;
  void ImportFromXMLOld(TXMLNode aRoot) override;
  void SetDefaultData() override;
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const;

 private:
  std::array<double, 3> fEE{}, fNu{}, fGG{};
  bool fIsotropic = true;
  int fSAXSet = -1;       // the S-N set being read
  bool fSAXInSet = false;
  static void CheckComponent(int i);
};

class TFormation : public TCustomDBItem {
 public:
  TFormation();

  double E = 9.997e8, Nu = 0, Density = 2500, UCS = 9.02e7, ThermalConductivity = 1.2972, HeatCapacity = 908.536;
  double Porosity = 0.65, Permeability = 1.5e-15;
  TColor Color = 255;
  int32_t FormationType = 1;
  double RGD_RSE = 6e7, RGD_Bit_Rock_Contact_Strength = 6e7;

  double* GetNumericValueRef(const TCustomDBParameter& aParameter) override;
  int32_t* GetIndexValueRef(const TCustomDBParameter& aParameter) override;
  TColor* GetColorValueRef(const TCustomDBParameter& aParameter) override;
  std::string GetStringValue(const TCustomDBParameter& aParameter) const override;
  bool SetStringValue(const TCustomDBParameter& aParameter, const std::string& aValue) override;
  int GetParameterIndexValue(const TCustomDBParameter& aParameter) override;
  void SetParameterIndexValue(const TCustomDBParameter& aParameter, int aValue) override;
  std::string GetXMLTagName() const override { return "Formation"; }
  void Assign(const TCustomDBItem& aSource) override;
  bool EqualTo(const TCustomDBItem& aSource) const override { return EqualTo(aSource, 0, false); }
  bool EqualTo(const TCustomDBItem& aSource, double aTolerancePercent, bool aIgnoreNonIsothermal) const;
  void OnCharacters(TSAXContext& aContext, const std::string& aText) override;
  void AddDataToXMLNode(TXMLDocument& aDoc, TXMLNode aRoot) const override;
  void LoadDataFromXMLDOMNode(TXMLNode aRoot) override;
  void ImportFromXMLOld(TXMLNode aRoot) override;
  void SetDefaultData() override;
};

class TMaterialDatabase : public TCustomDB {
 public:
  explicit TMaterialDatabase(const TUnitSettings* aUnitSettings = nullptr);
  std::string GetXMLTagName() const override { return "MaterialDatabase"; }
  std::unique_ptr<TCustomDBItem> CreateItem() override { return std::make_unique<TMaterial>(); }
  void InitParameters() override;
  void InitCategories() override;
  TMaterial* Material(int i) const { return static_cast<TMaterial*>(GetItem(i)); }
};

class TFormationDatabase : public TCustomDB {
 public:
  explicit TFormationDatabase(const TUnitSettings* aUnitSettings = nullptr);
  std::string GetXMLTagName() const override { return "FormationDatabase"; }
  std::unique_ptr<TCustomDBItem> CreateItem() override { return std::make_unique<TFormation>(); }
  void InitParameters() override;
  void InitCategories() override;
  TFormation* Formation(int i) const { return static_cast<TFormation*>(GetItem(i)); }
};

TMaterial* FindMaterialInDB(const TCustomDB* aDatabase, const std::string& aCaption);
TMaterial* AddNewMaterialToDB(TCustomDB* aDatabase);
TFormation* FindFormationInDB(const TCustomDB* aDatabase, const std::string& aCaption);
TFormation* AddNewFormationToDB(TCustomDB* aDatabase);

// The module's global databases (none until loaded).
TMaterialDatabase* MaterialDB();
TFormationDatabase* FormationDB();
// Loads materials.db and formations.db: the user's copy in UserFolder when
// it is there, else the installed one in Folder, else one default item.
// Nothing is written; the databases are saved (when changed) to the user's
// copies, their file names.
void LoadGlobalDatabases(const std::string& Folder, const std::string& UserFolder);
// A folder that is the user's own as well (a private set-up).
inline void LoadGlobalDatabases(const std::string& Folder) { LoadGlobalDatabases(Folder, Folder); }
void FreeGlobalDatabases();

}  // namespace zq::modules::drillstring
