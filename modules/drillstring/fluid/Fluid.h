#pragma once
// Drilling fluids: the fluid item of the fluid database with its colour,
// density, viscosity and heat-transfer coefficient, and its two owned
// descriptions: the density as a function of pressure and temperature (a
// quadratic law with its validity range, or measured points) and the
// rheology model (Newtonian, power law, Bingham plastic or Herschel-Bulkley,
// by coefficients or by viscometer readings).
//
// Every value is held in SI units with temperatures in degrees Celsius:
// pressure Pa, temperature °C, density kg/m³, viscosity Pa·s, rotational
// speed rad/s, velocity m/s. The fluid database takes its parameter
// definitions from its file ("CategoryList"), not from code.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/db/CustomDB.h"

namespace zq::modules::drillstring {

class TFluid;

enum TDensityInputType : uint8_t { ditQuadratic = 0, ditList = 1 };
enum TRheologyInputType : uint8_t { ritCoefficients = 0, ritList = 1 };
enum TRheologyModelType : uint8_t { rmtNewtonian = 0, rmtPowerLaw = 1, rmtBinghamPlastic = 2, rmtHerschelBulkley = 3 };

// Equal within the relative tolerance of the fluid data:
// |a - b| <= max(1e-12, 1e-12 * min(|a|, |b|)).
bool FluidValuesEqual(double a, double b);

// --- Density -------------------------------------------------------------------

class TDensityPVTPointList;

class TDensityPVTPoint {
 public:
  explicit TDensityPVTPoint(TDensityPVTPointList* aOwner = nullptr) : fOwner(aOwner) {}
  double Temperature = 0;  // °C
  double Pressure = 0;     // Pa
  double Density = 0;      // kg/m³
  TDensityPVTPointList* Owner() const { return fOwner; }

  void Assign(const TDensityPVTPoint& aSource);
  bool EqualTo(const TDensityPVTPoint& aSource) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXMLNode(TXMLNode aRoot);

 private:
  TDensityPVTPointList* fOwner = nullptr;
};

class TDensityPVTPointList {
 public:
  int Count() const { return int(fItems.size()); }
  TDensityPVTPoint* GetItem(int Index) const { return fItems.at(size_t(Index)).get(); }
  TDensityPVTPoint* operator[](int Index) const { return GetItem(Index); }
  // Replaces the point at Index by a copy of aPoint's values.
  void SetItem(int Index, const TDensityPVTPoint& aPoint) { GetItem(Index)->Assign(aPoint); }
  TDensityPVTPoint* NewPoint();
  TDensityPVTPoint* NewPoint(double aTemperature, double aPressure, double aDensity);
  void Delete(int Index);
  void Clear() { fItems.clear(); }
  void Assign(const TDensityPVTPointList& aSource);
  bool EqualTo(const TDensityPVTPointList& aSource) const;
  // "DensityPVTPointList" with one "Point" per point.
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  // Cleared, then every child of aRoot's "DensityPVTPointList" (any name)
  // read as a point.
  void LoadFromXML(TXMLNode aRoot);

 private:
  std::vector<std::unique_ptr<TDensityPVTPoint>> fItems;
};

class TDensityPVTData {
 public:
  // Starts with the points (10, 2, 1), (20, 4, 2), (30, 6, 3) and every
  // other value 0.
  explicit TDensityPVTData(TFluid* aFluid = nullptr);

  TFluid* Fluid = nullptr;  // not owned
  TDensityInputType InputType = ditQuadratic;
  double D_A1 = 0, D_B1 = 0, D_C1 = 0;  // kg/m³, kg/m³/Pa, kg/m³/Pa²
  double D_A2 = 0, D_B2 = 0, D_C2 = 0;  // per K of the above
  TDensityPVTPointList Points;
  double PMin = 0, PMax = 0;  // Pa
  double TMin = 0, TMax = 0;  // °C

  // The quadratic law: (A1 + A2·T) + (B1 + B2·T)·P + (C1 + C2·T)·P², P in
  // Pa, T in °C.
  double Density(double P, double T) const;

  void SetDefaultValues();
  void Assign(const TDensityPVTData& aSource);
  bool EqualTo(const TDensityPVTData& aSource) const;
  // Shows a message for a pressure range and then for a temperature range
  // whose minimum is not below its maximum; corrects nothing.
  bool CheckBoundaries() const;
  // The texts of CheckBoundaries, in order, without showing them.
  std::vector<std::string> BoundaryErrors() const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXML(TXMLNode aRoot);

  // Texts 92771 and 92772 of the string file.
  static std::string PressureBoundsMessage();
  static std::string TemperatureBoundsMessage();
};

// --- Rheology ------------------------------------------------------------------

class TRheologyPointList;

class TRheologyPoint {
 public:
  explicit TRheologyPoint(TRheologyPointList* aOwner = nullptr) : fOwner(aOwner) {}
  double RPM = 0;            // rad/s
  double DynViscousity = 0;  // Pa·s
  TRheologyPointList* Owner() const { return fOwner; }

  void Assign(const TRheologyPoint& aSource);
  bool EqualTo(const TRheologyPoint& aSource) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXMLNode(TXMLNode aRoot);

 private:
  TRheologyPointList* fOwner = nullptr;
};

class TRheologyPointList {
 public:
  int Count() const { return int(fItems.size()); }
  TRheologyPoint* GetItem(int Index) const { return fItems.at(size_t(Index)).get(); }
  TRheologyPoint* operator[](int Index) const { return GetItem(Index); }
  void SetItem(int Index, const TRheologyPoint& aPoint) { GetItem(Index)->Assign(aPoint); }
  TRheologyPoint* NewPoint();
  TRheologyPoint* NewPoint(double aRPM, double aDynViscousity);
  void Delete(int Index);
  void Clear() { fItems.clear(); }
  void Assign(const TRheologyPointList& aSource);
  bool EqualTo(const TRheologyPointList& aSource) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXML(TXMLNode aRoot);

 private:
  std::vector<std::unique_ptr<TRheologyPoint>> fItems;
};

class TRheologyModelData {
 public:
  explicit TRheologyModelData(TFluid* aFluid = nullptr) : Fluid(aFluid) {}

  TRheologyModelType RheologyModelType() const { return fRheologyModelType; }
  // Stores the model and forces the coefficients it fixes: Newtonian n = 1,
  // τy = 0 and k = the fluid's viscosity (when there is a fluid); power law
  // τy = 0; Bingham plastic n = 1.
  void SetRheologyModelType(TRheologyModelType aType);

  TFluid* Fluid = nullptr;  // not owned
  TRheologyInputType InputType = ritCoefficients;
  double Rh_ty = 0;  // yield stress τy, Pa
  double Rh_k = 0;   // consistency index k, Pa·sⁿ
  double Rh_n = 0;   // flow-behaviour index n
  double Pref = 0;   // Pa
  double Tref = 0;   // °C
  double RegularizationVelocity = 0;  // m/s
  double DerivativeStep = 0;
  double LowReCutoff = 0;
  TRheologyPointList Points;

  // The shear stress of the Herschel-Bulkley law τ = τy + k·γ̇ⁿ (Pa) at the
  // shear rate γ̇ (1/s); the other models are its special cases.
  double ShearStress(double aShearRate) const;

  void SetDefaultValues();
  void Assign(const TRheologyModelData& aSource);
  bool EqualTo(const TRheologyModelData& aSource) const;
  static std::string GetModelTypeAsString(TRheologyModelType aModelType);
  // Any letter case; any other text gives rmtNewtonian.
  static TRheologyModelType GetModelTypeFromString(const std::string& aText);
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXML(TXMLNode aRoot);

 private:
  TRheologyModelType fRheologyModelType = rmtNewtonian;
};

// The field rules of a rotational viscometer's 600 and 300 rpm dial readings
// (lbf/100 ft²): Bingham plastic with μp = θ600 − θ300 cP and yield point
// θ300 − μp lbf/100 ft²; power law with n = 3.32·log10(θ600/θ300) and
// K = θ300 / 511ⁿ lbf·sⁿ/100 ft². The data get the model, its coefficients
// in SI units (through the unit table) and the coefficient input. False,
// changing nothing, for readings that are not positive or with θ600 < θ300.
bool SetBinghamFromFannReadings(TRheologyModelData& aData, double aTheta600, double aTheta300);
bool SetPowerLawFromFannReadings(TRheologyModelData& aData, double aTheta600, double aTheta300);
// The viscometer's shear rate per rpm, 1/s.
inline constexpr double FannShearRatePerRPM = 1.703;

// --- The fluid -----------------------------------------------------------------

class TFluid : public TCustomDBItem {
 public:
  TFluid();
  TFluid(const TFluid&) = delete;
  TFluid& operator=(const TFluid&) = delete;

  TColor Color = 0;
  double Density = 0;        // kg/m³
  double DynViscousity = 0;  // Pa·s
  double HeatTransferCoefficient = 0;
  // Owned; they link to this fluid.
  const std::unique_ptr<TDensityPVTData> DensityPVTData;
  const std::unique_ptr<TRheologyModelData> RheologyModelData;

  double* GetNumericValueRef(const TCustomDBParameter& aParameter) override;
  TColor* GetColorValueRef(const TCustomDBParameter& aParameter) override;
  std::string GetStringValue(const TCustomDBParameter& aParameter) const override;
  bool SetStringValue(const TCustomDBParameter& aParameter, const std::string& aValue) override;
  std::string GetXMLTagName() const override { return "fluid"; }
  // The copy's data objects stay linked to this fluid, not to the source.
  void Assign(const TCustomDBItem& aSource) override;
  bool EqualTo(const TCustomDBItem& aSource) const override;
  // The tolerance and the isothermal flag do not change the verdict.
  bool EqualTo(const TFluid& aSource, double aTolerancePercent, bool aIgnoreNonIsothermal) const;
  void AddDataToXMLNode(TXMLDocument& aDoc, TXMLNode aRoot) const override;
  void LoadDataFromXMLDOMNode(TXMLNode aRoot) override;
  void ImportFromXMLOld(TXMLNode aRoot) override;
  void SetDefaultData() override;
  bool ShowParameterEditorForm(const TCustomDBParameter& aParameter, void* aOwnerForm, bool aReadOnlyMode) override;
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const;

  // Open the editor on a working copy; true when it closed with OK and the
  // copy differs, which is then taken into the fluid.
  bool ShowPVTDataEditor(void* aOwnerForm, bool aReadOnlyMode);
  bool ShowRheologyDataEditor(void* aOwnerForm, bool aReadOnlyMode);
};

// The editors' windows: each runs modally on the working copy and answers
// true when it closed with OK. Without a window installed the fluid's
// editors answer false and change nothing. Each setter returns the former.
using TPVTDataEditorHook = std::function<bool(TDensityPVTData& aWorkingCopy, void* aOwnerForm, bool aReadOnlyMode)>;
using TRheologyDataEditorHook =
    std::function<bool(TRheologyModelData& aWorkingCopy, void* aOwnerForm, bool aReadOnlyMode)>;
TPVTDataEditorHook SetPVTDataEditorHook(TPVTDataEditorHook aHook);
TRheologyDataEditorHook SetRheologyDataEditorHook(TRheologyDataEditorHook aHook);

// --- The fluid database ----------------------------------------------------------

class TFluidDatabase : public TCustomDB {
 public:
  explicit TFluidDatabase(const TUnitSettings* aUnitSettings = nullptr);
  std::string GetXMLTagName() const override { return "FluidDatabase"; }
  std::unique_ptr<TCustomDBItem> CreateItem() override { return std::make_unique<TFluid>(); }
  // The parameter definitions are made from the file's "CategoryList"
  // before its items are read.
  void LoadFromFile(const std::string& aFileName, bool aShowWarningIfFileNotExists) override;
  TFluid* Fluid(int i) const { return static_cast<TFluid*>(GetItem(i)); }
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) override;

 private:
  void DefineParametersFromFile(const std::string& aFileName);
};

// The module's global fluid database (none until loaded).
TFluidDatabase* FluidDB();
// Reads fluids.db into a new global database: the user's copy in
// UserFolder when it is there, else the installed one in Folder (empty,
// without parameters, when neither is). Nothing is written; the database's
// file name is the user's copy, where a change of it goes.
void LoadGlobalFluidDatabase(const std::string& Folder, const std::string& UserFolder);
// A folder that is the user's own as well (a private set-up).
inline void LoadGlobalFluidDatabase(const std::string& Folder) { LoadGlobalFluidDatabase(Folder, Folder); }

// The installation's fluid database (fluids.db of the module's data folder;
// empty without one) and the user's own copy (fluids.db of
// UserDrillingFolder(); empty when the user's configuration folder is
// unknown).
std::string InstalledFluidDatabaseFile();
std::string UserFluidDatabaseFile();
// Where a change of the fluid database read from FileName goes: the user's
// copy for the installation's file (the installation is never written;
// empty when the user's folder is unknown), else FileName itself.
std::string FluidDatabaseWriteFile(const std::string& FileName);
void FreeGlobalFluidDatabase();
// The global database's fluid of that caption (any letter case), or none.
TFluid* GetFluidByCaption(const std::string& aCaption);

// The model's name as the rheology editors show it (texts 92775 to 92778).
std::string RheologyModelCaption(TRheologyModelType aModelType);

}  // namespace zq::modules::drillstring
