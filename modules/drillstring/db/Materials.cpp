/*
 * Defines materials and formations as database items, the databases that describe their
 * parameters, and the global instance of each database. Parameter numbers tie these together: a
 * database registers number n with its names, unit and format, and the item's reference getters
 * map the same n to a field, so both sides have to change together. Items are written to XML by
 * AddDataToXMLNode and read back through either a DOM or a SAX path, which have to agree on tag
 * names. MaterialDB and FormationDB give null until LoadGlobalDatabases has run, and again after
 * FreeGlobalDatabases.
 */
#include "modules/drillstring/db/Materials.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// The standard same-value test with epsilon 0: a relative epsilon of 1e-12.
bool Same(double A, double B) {
  // The tolerance scales with the smaller magnitude but never falls below 1e-12. For 2.2e11 it is
  // 0.22, so a difference of 0.1 still counts as the same; for 1.3e-5 it is the floor of 1e-12. A
  // NaN equals nothing, not even itself.
  double eps = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  return std::fabs(A - B) <= eps;
}

bool ReadSAXDouble(const TSAXContext& c, const std::string& text, const char* name, double& value) {
  return ReadSAXFloat(c, text, name, value);
}

}  // namespace

// --- S-N sets ----------------------------------------------------------------------

const char* const TMaterialSNProperties::FieldNames[FieldCount] = {"Sf", "Nc1", "SRI1", "b1", "b2", "A",
                                                                     "B",  "SCConstant", "MSS", "SE", "RRat", "Psy"};

TMaterialSNProperties::TMaterialSNProperties(const std::string& aCategoryName)
    : CategoryName(aCategoryName.empty() ? base::LocalisedStrings(182106) : aCategoryName) {}

double& TMaterialSNProperties::Field(int i) {
  // The order must match FieldNames and the table in TMaterialDatabase::InitParameters, because
  // all three are addressed by the same i: 0 is Sf, 11 is Psy. A change in one place alone would
  // put values under wrong names.
  double* f[FieldCount] = {&Sf, &Nc1, &SRI1, &b1, &b2, &A, &B, &SCConstant, &MSS, &SE, &RRat, &Psy};
  if (i < 0 || i >= FieldCount) throw ERangeError(Format("S-N value %d is out of range", {i}));
  return *f[i];
}

void TMaterialSNProperties::Assign(const TMaterialSNProperties& aSource) {
  // CategoryName is not copied; it belongs to the set's place in the material, not to its values.
  for (int i = 0; i < FieldCount; ++i) Field(i) = aSource.Field(i);
}

bool TMaterialSNProperties::EqualTo(const TMaterialSNProperties& aSource, double) const {
  for (int i = 0; i < FieldCount; ++i)
    if (!Same(Field(i), aSource.Field(i))) return false;
  return true;
}

void TMaterialSNProperties::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement("SN_Property"));
  for (int i = 0; i < FieldCount; ++i) AddXMLFloat(aDoc, e, FieldNames[i], Field(i));
}

void TMaterialSNProperties::LoadFromXMLNode(TXMLNode aRoot) {
  // A value missing from the node keeps what the field held before.
  for (int i = 0; i < FieldCount; ++i) ReadXMLFloat(Field(i), aRoot, FieldNames[i]);
}

void TMaterialENProperties::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  aRoot.AppendChild(aDoc.CreateElement("Fatigue_EN_Properties"));
}

// --- Materials ----------------------------------------------------------------------

TMaterial::TMaterial() { SetDefaultData(); }

void TMaterial::CheckComponent(int i) {
  // Callers count components from 1 while the arrays count from 0. The check has to come before
  // the subtraction is used: 0 would otherwise turn into a huge unsigned index.
  if (i < 1 || i > 3) throw ERangeError(Format("Component %d of a material is out of the range 1 to 3", {i}));
}

double TMaterial::GetEE(int i) const {
  CheckComponent(i);
  return fEE[size_t(i - 1)];
}
void TMaterial::SetEE(int i, double Value) {
  CheckComponent(i);
  fEE[size_t(i - 1)] = Value;
}
double TMaterial::GetNu(int i) const {
  CheckComponent(i);
  return fNu[size_t(i - 1)];
}
void TMaterial::SetNu(int i, double Value) {
  CheckComponent(i);
  fNu[size_t(i - 1)] = Value;
}
double TMaterial::GetGG(int i) const {
  CheckComponent(i);
  return fGG[size_t(i - 1)];
}
void TMaterial::SetGG(int i, double Value) {
  CheckComponent(i);
  fGG[size_t(i - 1)] = Value;
}

void TMaterial::SetIsotropic(bool aValue) {
  fIsotropic = aValue;
  if (!aValue) return;
  // Component 1 of each property overwrites the other two, so moduli of 1, 2 and 3 become 1, 1 and
  // 1. Switching the flag off later does not bring the old values back.
  fEE[1] = fEE[2] = fEE[0];
  fNu[1] = fNu[2] = fNu[0];
  fGG[1] = fGG[2] = fGG[0];
}

void TMaterial::SetDefaultData() {
  SetCaption(base::LocalisedStrings(182101));
  Comment = base::LocalisedStrings(182102);
  Color = 12632256;
  fEE[0] = 2.2e11;
  fNu[0] = 0.275;
  // The shear modulus of an isotropic body, E / (2 (1 + nu)): 2.2e11 / 2 / 1.275 is about 8.63e10.
  fGG[0] = fEE[0] / 2 / (1 + fNu[0]);
  // Called after the first components are set, since it copies them into the second and third,
  // which have no values of their own here.
  SetIsotropic(true);
  Density = 7850;
  TEC = 1.3e-5;
  HeatCapacity = 500;
  ThermalConductivity = 16.3;
  YieldStressTension = 448159224.055943;
  YieldStressShear = 1.57e8;
  Stress02 = YieldStressTension;
  UltimateStress = 448159224.055943;
  BreakingElongation = 0.25;
  BreakingNarrowing = 0.65;
  AnisotropicFactor = 3;
  // New set objects replace the old ones, so a pointer obtained earlier from GetNumericValueRef
  // for numbers 24 to 59 is no longer valid after this.
  for (int k = 0; k < 3; ++k)
    SN_Properties[size_t(k)] = std::make_unique<TMaterialSNProperties>(base::LocalisedStrings(182103 + k));
  eN_Properties = std::make_unique<TMaterialENProperties>();
}

double* TMaterial::GetNumericValueRef(const TCustomDBParameter& p) {
  // The numbers are those registered by TMaterialDatabase. The shear moduli (8 to 10) come before
  // the Poisson ratios (11 to 13) here, whereas the XML writes them the other way round.
  const int n = p.Index;
  if (n >= 5 && n <= 7) return &fEE[size_t(n - 5)];
  if (n >= 8 && n <= 10) return &fGG[size_t(n - 8)];
  if (n >= 11 && n <= 13) return &fNu[size_t(n - 11)];
  // Three sets of twelve values lie one after another. For n = 40 the offset is 16, which gives
  // set 1 and field 4, "b2".
  if (n >= 24 && n <= 59) return &SN_Properties[size_t((n - 24) / 12)]->Field((n - 24) % 12);
  switch (n) {
    case 4: return &Density;
    case 14: return &TEC;
    case 15: return &HeatCapacity;
    case 16: return &ThermalConductivity;
    case 17: return &YieldStressTension;
    case 18: return &YieldStressShear;
    case 19: return &Stress02;
    case 20: return &UltimateStress;
    case 21: return &BreakingElongation;
    case 22: return &BreakingNarrowing;
    case 23: return &AnisotropicFactor;
    // Parameters that are not floating-point fields, such as the color at 3, end here; the caller
    // has to expect null.
    default: return nullptr;
  }
}

TColor* TMaterial::GetColorValueRef(const TCustomDBParameter& p) { return p.Index == 3 ? &Color : nullptr; }

std::string TMaterial::GetStringValue(const TCustomDBParameter& p) const { return NameOrCommentValue(p); }

bool TMaterial::SetStringValue(const TCustomDBParameter& p, const std::string& v) { return SetNameOrComment(p, v); }

void TMaterial::Assign(const TCustomDBItem& aSource) {
  TCustomDBItem::Assign(aSource);
  // The base part has been copied by now whatever the source's class; the fields below need a real
  // TMaterial.
  auto* s = dynamic_cast<const TMaterial*>(&aSource);
  if (!s) return;
  Color = s->Color;
  fEE = s->fEE;
  fNu = s->fNu;
  fGG = s->fGG;
  // Copied directly and not through SetIsotropic, which would overwrite the second and third
  // components just copied.
  fIsotropic = s->fIsotropic;
  Density = s->Density;
  TEC = s->TEC;
  HeatCapacity = s->HeatCapacity;
  ThermalConductivity = s->ThermalConductivity;
  YieldStressTension = s->YieldStressTension;
  YieldStressShear = s->YieldStressShear;
  Stress02 = s->Stress02;
  UltimateStress = s->UltimateStress;
  BreakingElongation = s->BreakingElongation;
  BreakingNarrowing = s->BreakingNarrowing;
  AnisotropicFactor = s->AnisotropicFactor;
  // Values are copied into this material's own sets; the two materials never share a set object.
  for (size_t k = 0; k < 3; ++k) SN_Properties[k]->Assign(*s->SN_Properties[k]);
  eN_Properties->Assign(*s->eN_Properties);
}

// MergeProjectItems relies on this result: a false turns a project's copy into a conflict that has
// to be settled. Numbers are compared with the tolerance of Same, color and flag exactly.
bool TMaterial::EqualTo(const TCustomDBItem& aSource, double, bool) const {
  if (!TCustomDBItem::EqualTo(aSource)) return false;
  auto* s = dynamic_cast<const TMaterial*>(&aSource);
  if (!s || Color != s->Color) return false;
  for (size_t i = 0; i < 3; ++i)
    if (!Same(fEE[i], s->fEE[i]) || !Same(fNu[i], s->fNu[i]) || !Same(fGG[i], s->fGG[i])) return false;
  if (!Same(Density, s->Density) || fIsotropic != s->fIsotropic) return false;
  // Both arrays must list the same fields in the same order, because they are compared by
  // position. A new field goes into both at the same place.
  const double a[] = {TEC, HeatCapacity, ThermalConductivity, YieldStressTension, YieldStressShear, Stress02,
                      UltimateStress, BreakingElongation, BreakingNarrowing, AnisotropicFactor};
  const double b[] = {s->TEC, s->HeatCapacity, s->ThermalConductivity, s->YieldStressTension, s->YieldStressShear,
                      s->Stress02, s->UltimateStress, s->BreakingElongation, s->BreakingNarrowing,
                      s->AnisotropicFactor};
  for (size_t i = 0; i < std::size(a); ++i)
    if (!Same(a[i], b[i])) return false;
  for (size_t k = 0; k < 3; ++k)
    if (!SN_Properties[k]->EqualTo(*s->SN_Properties[k], 0)) return false;
  return true;
}

bool TMaterial::DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>&) const {
  // Written as a negated comparison so that a NaN fails as well; Density <= 0 would let it pass.
  if (!(Density > 0)) return false;
  // An isotropic material is judged by its first component alone, the other two being copies of it
  // when set through SetIsotropic.
  const int n = fIsotropic ? 1 : 3;
  for (int i = 0; i < n; ++i)
    if (!(fEE[size_t(i)] > 0) || !(fNu[size_t(i)] > 0) || !(fGG[size_t(i)] > 0)) return false;
  return true;
}

namespace {

// Three groups of three, reached by the offsets 0, 3 and 6: index 5 is "Nuxz" and belongs to
// fNu[2]. The writer and both readers use the same offsets, so the order ties tags to array
// elements.
const char* const ArrayNames[9] = {"EExx", "EEyy", "EEzz", "Nuxy", "Nuyz", "Nuxz", "GGxy", "GGyz", "GGxz"};

}  // namespace

// "BreakingNarrowing" follows "BreakingElongation": without it a saved
// database would lose the value; files without it keep the default.
void TMaterial::AddDataToXMLNode(TXMLDocument& d, TXMLNode r) const {
  TCustomDBItem::AddDataToXMLNode(d, r);
  AddXMLInteger(d, r, "Color", int32_t(Color));
  for (int i = 0; i < 3; ++i) AddXMLFloat(d, r, ArrayNames[i], fEE[size_t(i)]);
  for (int i = 0; i < 3; ++i) AddXMLFloat(d, r, ArrayNames[3 + i], fNu[size_t(i)]);
  for (int i = 0; i < 3; ++i) AddXMLFloat(d, r, ArrayNames[6 + i], fGG[size_t(i)]);
  AddXMLBoolean(d, r, "Isotropic", fIsotropic);
  AddXMLFloat(d, r, "Density", Density);
  AddXMLFloat(d, r, "TEC", TEC);
  AddXMLFloat(d, r, "HeatCapacity", HeatCapacity);
  AddXMLFloat(d, r, "ThermalConductivity", ThermalConductivity);
  AddXMLFloat(d, r, "YieldStressTension", YieldStressTension);
  AddXMLFloat(d, r, "YieldStressShear", YieldStressShear);
  AddXMLFloat(d, r, "Stress02", Stress02);
  AddXMLFloat(d, r, "UltimateStress", UltimateStress);
  AddXMLFloat(d, r, "BreakingElongation", BreakingElongation);
  AddXMLFloat(d, r, "BreakingNarrowing", BreakingNarrowing);
  AddXMLFloat(d, r, "AnisotropicFactor", AnisotropicFactor);
  // The sets are written without a number or name, so their order in the file is all that tells
  // them apart when they are read.
  for (auto& sn : SN_Properties) sn->AddToXML(d, r);
  eN_Properties->AddToXML(d, r);
}

void TMaterial::LoadDataFromXMLDOMNode(TXMLNode r) {
  TCustomDBItem::LoadDataFromXMLDOMNode(r);
  ReadXMLColor(Color, r, "Color");
  for (int i = 0; i < 3; ++i) ReadXMLFloat(fEE[size_t(i)], r, ArrayNames[i]);
  for (int i = 0; i < 3; ++i) ReadXMLFloat(fNu[size_t(i)], r, ArrayNames[3 + i]);
  for (int i = 0; i < 3; ++i) ReadXMLFloat(fGG[size_t(i)], r, ArrayNames[6 + i]);
  // Read straight into the field, so the three components from the file stay as they are even when
  // the flag is true.
  ReadXMLBoolean(fIsotropic, r, "Isotropic");
  ReadXMLFloat(Density, r, "Density");
  ReadXMLFloat(TEC, r, "TEC");
  ReadXMLFloat(HeatCapacity, r, "HeatCapacity");
  ReadXMLFloat(ThermalConductivity, r, "ThermalConductivity");
  ReadXMLFloat(YieldStressTension, r, "YieldStressTension");
  ReadXMLFloat(YieldStressShear, r, "YieldStressShear");
  ReadXMLFloat(Stress02, r, "Stress02");
  ReadXMLFloat(UltimateStress, r, "UltimateStress");
  ReadXMLFloat(BreakingElongation, r, "BreakingElongation");
  ReadXMLFloat(BreakingNarrowing, r, "BreakingNarrowing");
  ReadXMLFloat(AnisotropicFactor, r, "AnisotropicFactor");
  size_t k = 0;
  // The walk starts at the first set and goes on through its siblings. Blanks and comments are
  // passed over, but another element ends it, so the sets have to be adjacent. A file with two
  // sets leaves the third unchanged, and a fourth is not read.
  for (TXMLNode sn = r.SelectNode("SN_Property"); sn && k < 3; sn = sn.NextSibling()) {
    if (sn.NodeType() != ntElement) continue;
    if (sn.NodeName() != "SN_Property") break;
    SN_Properties[k++]->LoadFromXMLNode(sn);
  }
  if (TXMLNode en = r.SelectNode("Fatigue_EN_Properties")) eN_Properties->LoadFromXMLNode(en);
}

void TMaterial::ImportFromXMLOld(TXMLNode r) {
  TCustomDBItem::ImportFromXMLOld(r);
  // Both start from the current first component, and an array is replaced only when its element
  // was actually read.
  double e = fEE[0], nu = fNu[0];
  // This layout holds one value per property, which is spread over all three components.
  if (ReadXMLFloat(e, r, "ModulusOfElasticity")) fEE = {e, e, e};
  if (ReadXMLFloat(nu, r, "PoissonRatio")) fNu = {nu, nu, nu};
  // No shear modulus is read from this layout, so it is derived from the other two: 2.2e11 with a
  // ratio of 0.25 gives 2.2e11 / 2.5 = 8.8e10. It is recomputed even when neither element was
  // present.
  for (size_t i = 0; i < 3; ++i) fGG[i] = fEE[i] / ((fNu[i] + 1) * 2);
  ReadXMLBoolean(fIsotropic, r, "Isotropic");
  ReadXMLFloat(Density, r, "Density");
  ReadXMLFloat(TEC, r, "ThermalExpansionCoefficient");
  ReadXMLFloat(HeatCapacity, r, "HeatCapacity");
  ReadXMLFloat(ThermalConductivity, r, "ThermalConductivity");
}

void TMaterial::OnStartElement(TSAXContext& c, const std::string&, const std::vector<TSAXAttribute>&) {
  if (c.ElementName == "material") {
    // The index starts one before the first set because each set's start tag increments it: the
    // first "sn_property" makes it 0. Resetting it here lets the same object be read again.
    fSAXSet = -1;
    fSAXInSet = false;
  } else if (c.ElementName == "sn_property") {
    ++fSAXSet;
    fSAXInSet = true;
  }
}

void TMaterial::OnEndElement(TSAXContext&, const std::string& aName) {
  // Until the flag is cleared, OnCharacters takes every text for a set value, and material fields
  // that follow the sets would be missed.
  if (LowerCase(aName) == "sn_property") fSAXInSet = false;
}

void TMaterial::OnCharacters(TSAXContext& c, const std::string& t) {
  TCustomDBItem::OnCharacters(c, t);
  const std::string& e = c.ElementName;
  // Inside a set only the twelve set names are tried, and the text is then dropped, so it cannot
  // reach a field of the material itself.
  if (fSAXInSet) {
    if (fSAXSet < 0 || fSAXSet > 2) return;  // sets beyond the third are ignored
    for (int i = 0; i < TMaterialSNProperties::FieldCount; ++i)
      if (ReadSAXDouble(c, t, TMaterialSNProperties::FieldNames[i], SN_Properties[size_t(fSAXSet)]->Field(i)))
        return;
    return;
  }
  if (e == "default") {
    Default = XMLTextToBoolean(t);
    return;
  }
  if (e == "color") {
    Color = XMLTextToColor(t);
    return;
  }
  if (e == "isotropic") {
    fIsotropic = XMLTextToBoolean(t);
    return;
  }
  // A true result means the text has been taken, which ends the search.
  for (int i = 0; i < 3; ++i) {
    if (ReadSAXDouble(c, t, ArrayNames[i], fEE[size_t(i)])) return;
    if (ReadSAXDouble(c, t, ArrayNames[3 + i], fNu[size_t(i)])) return;
    if (ReadSAXDouble(c, t, ArrayNames[6 + i], fGG[size_t(i)])) return;
  }
  // The table is built on each call because it holds addresses of this object's fields. Its names
  // have to match the tags written by AddDataToXMLNode, or a value would be read through DOM but
  // not through SAX.
  struct {
    const char* Name;
    double* Field;
  } const fields[] = {{"Density", &Density},
                      {"TEC", &TEC},
                      {"HeatCapacity", &HeatCapacity},
                      {"ThermalConductivity", &ThermalConductivity},
                      {"YieldStressTension", &YieldStressTension},
                      {"YieldStressShear", &YieldStressShear},
                      {"Stress02", &Stress02},
                      {"UltimateStress", &UltimateStress},
                      {"BreakingElongation", &BreakingElongation},
                      {"BreakingNarrowing", &BreakingNarrowing},
                      {"AnisotropicFactor", &AnisotropicFactor}};
  for (auto& f : fields)
    if (ReadSAXDouble(c, t, f.Name, *f.Field)) return;
}

// --- Formations -----------------------------------------------------------------------

TFormation::TFormation() {
  Color = 255;
  // Set here and not in SetDefaultData, so putting an existing formation back to its defaults
  // leaves its type alone.
  FormationType = 1;
  SetDefaultData();
}

void TFormation::SetDefaultData() {
  SetCaption(base::LocalisedStrings(182205));
  Comment = base::LocalisedStrings(182206);
  E = 9.997e8;
  Nu = 0;
  Density = 2500;
  UCS = 9.02e7;
  ThermalConductivity = 1.2972;
  HeatCapacity = 908.536;
  Porosity = 0.65;
  Permeability = 1.5e-15;
  Color = 12632256;
  RGD_RSE = 6e7;
  RGD_Bit_Rock_Contact_Strength = 6e7;
}

double* TFormation::GetNumericValueRef(const TCustomDBParameter& p) {
  // Number 10 is left out because the type is an integer, which GetIndexValueRef serves; 3 is the
  // color and has its own getter too.
  switch (p.Index) {
    case 4: return &Density;
    case 5: return &E;
    case 6: return &Nu;
    case 7: return &HeatCapacity;
    case 8: return &ThermalConductivity;
    case 9: return &Porosity;
    case 11: return &UCS;
    case 12: return &Permeability;
    case 13: return &RGD_RSE;
    case 14: return &RGD_Bit_Rock_Contact_Strength;
    default: return nullptr;
  }
}

int32_t* TFormation::GetIndexValueRef(const TCustomDBParameter& p) { return p.Index == 10 ? &FormationType : nullptr; }
TColor* TFormation::GetColorValueRef(const TCustomDBParameter& p) { return p.Index == 3 ? &Color : nullptr; }
// Parameters other than 10 give 0, so the caller has to know the parameter's kind to interpret the
// result.
int TFormation::GetParameterIndexValue(const TCustomDBParameter& p) { return p.Index == 10 ? FormationType : 0; }
void TFormation::SetParameterIndexValue(const TCustomDBParameter& p, int v) {
  if (p.Index == 10) FormationType = v;
}

std::string TFormation::GetStringValue(const TCustomDBParameter& p) const { return NameOrCommentValue(p); }

bool TFormation::SetStringValue(const TCustomDBParameter& p, const std::string& v) { return SetNameOrComment(p, v); }

void TFormation::Assign(const TCustomDBItem& aSource) {
  TCustomDBItem::Assign(aSource);
  auto* s = dynamic_cast<const TFormation*>(&aSource);
  if (!s) return;
  Color = s->Color;
  E = s->E;
  Nu = s->Nu;
  Density = s->Density;
  UCS = s->UCS;
  HeatCapacity = s->HeatCapacity;
  ThermalConductivity = s->ThermalConductivity;
  Porosity = s->Porosity;
  Permeability = s->Permeability;
  RGD_RSE = s->RGD_RSE;
  RGD_Bit_Rock_Contact_Strength = s->RGD_Bit_Rock_Contact_Strength;
}

bool TFormation::EqualTo(const TCustomDBItem& aSource, double, bool) const {
  if (!TCustomDBItem::EqualTo(aSource)) return false;
  auto* s = dynamic_cast<const TFormation*>(&aSource);
  // Numbers are compared exactly, without the tolerance used for materials, so a difference in the
  // last digit is already enough for the merge to see a conflict.
  return s && Color == s->Color && E == s->E && Nu == s->Nu && Density == s->Density && UCS == s->UCS &&
         HeatCapacity == s->HeatCapacity && ThermalConductivity == s->ThermalConductivity &&
         Porosity == s->Porosity && Permeability == s->Permeability && RGD_RSE == s->RGD_RSE &&
         RGD_Bit_Rock_Contact_Strength == s->RGD_Bit_Rock_Contact_Strength;
}

// "FormationType" follows "Color" so that a saved database keeps it; files
// without it keep the default.
void TFormation::AddDataToXMLNode(TXMLDocument& d, TXMLNode r) const {
  TCustomDBItem::AddDataToXMLNode(d, r);
  AddXMLInteger(d, r, "Color", int32_t(Color));
  AddXMLInteger(d, r, "FormationType", FormationType);
  AddXMLFloat(d, r, "E", E);
  AddXMLFloat(d, r, "Nu", Nu);
  AddXMLFloat(d, r, "Density", Density);
  // UCS is stored under a tag that differs from the field's name. The DOM reader, the SAX reader
  // and the old import all look for this tag, so renaming it in one place would lose the value.
  AddXMLFloat(d, r, "RockSpecificEnergy", UCS);
  AddXMLFloat(d, r, "HeatCapacity", HeatCapacity);
  AddXMLFloat(d, r, "ThermalConductivity", ThermalConductivity);
  AddXMLFloat(d, r, "Porosity", Porosity);
  AddXMLFloat(d, r, "Permeability", Permeability);
  AddXMLFloat(d, r, "RGD_RSE", RGD_RSE);
  AddXMLFloat(d, r, "RGD_Bit_Rock_Contact_Strength", RGD_Bit_Rock_Contact_Strength);
}

void TFormation::LoadDataFromXMLDOMNode(TXMLNode r) {
  TCustomDBItem::LoadDataFromXMLDOMNode(r);
  ReadXMLColor(Color, r, "Color");
  ReadXMLInteger(FormationType, r, "FormationType");
  ReadXMLFloat(E, r, "E");
  ReadXMLFloat(Nu, r, "Nu");
  ReadXMLFloat(Density, r, "Density");
  ReadXMLFloat(UCS, r, "RockSpecificEnergy");
  ReadXMLFloat(HeatCapacity, r, "HeatCapacity");
  ReadXMLFloat(ThermalConductivity, r, "ThermalConductivity");
  ReadXMLFloat(Porosity, r, "Porosity");
  ReadXMLFloat(Permeability, r, "Permeability");
  ReadXMLFloat(RGD_RSE, r, "RGD_RSE");
  ReadXMLFloat(RGD_Bit_Rock_Contact_Strength, r, "RGD_Bit_Rock_Contact_Strength");
}

void TFormation::ImportFromXMLOld(TXMLNode r) {
  TCustomDBItem::ImportFromXMLOld(r);
  // This layout uses some tags of its own, such as "ModulusOfElasticity" for E and
  // "SpecificHeatCapacity" for the heat capacity. Fields that are not read here, the two RGD
  // values among them, keep what they had.
  ReadXMLColor(Color, r, "Color");
  ReadXMLFloat(E, r, "ModulusOfElasticity");
  ReadXMLFloat(Nu, r, "PoissonRatio");
  ReadXMLFloat(Density, r, "Density");
  ReadXMLFloat(UCS, r, "RockSpecificEnergy");
  ReadXMLFloat(HeatCapacity, r, "SpecificHeatCapacity");
  ReadXMLFloat(ThermalConductivity, r, "ThermalConductivity");
  ReadXMLFloat(Porosity, r, "Porosity");
  ReadXMLFloat(Permeability, r, "Permeability");
}

void TFormation::OnCharacters(TSAXContext& c, const std::string& t) {
  TCustomDBItem::OnCharacters(c, t);
  const std::string& e = c.ElementName;
  if (e == "default") {
    Default = XMLTextToBoolean(t);
    return;
  }
  if (e == "color") {
    Color = XMLTextToColor(t);
    return;
  }
  // The type is an integer, so it cannot go into the table of doubles below and is tried first.
  if (ReadSAXInteger(c, t, "FormationType", FormationType)) return;
  struct {
    const char* Name;
    double* Field;
  } const fields[] = {{"E", &E},
                      {"Nu", &Nu},
                      {"Density", &Density},
                      {"RockSpecificEnergy", &UCS},
                      {"HeatCapacity", &HeatCapacity},
                      {"ThermalConductivity", &ThermalConductivity},
                      {"Porosity", &Porosity},
                      {"Permeability", &Permeability},
                      {"RGD_RSE", &RGD_RSE},
                      {"RGD_Bit_Rock_Contact_Strength", &RGD_Bit_Rock_Contact_Strength}};
  // The first entry that accepts the text ends the search; text of an unknown element falls
  // through without effect.
  for (auto& f : fields)
    if (ReadSAXFloat(c, t, f.Name, *f.Field)) return;
}

// --- The databases ----------------------------------------------------------------------

TMaterialDatabase::TMaterialDatabase(const TUnitSettings* aUnitSettings) {
  SetUnitSettings(aUnitSettings);
  Name = "Materials";
  ItemName = "Material";
  ItemNameFor = "Material";
  ItemXMLTagName = "Material";
  DBType = dbtMaterials;
  // Parameters come before categories, because InitCategories assigns them to categories by
  // number.
  InitParameters();
  InitCategories();
  InitSearchCriterions();
}

void TMaterialDatabase::InitParameters() {
// Each PAR row of the .def file becomes one AddParameter call here, while InitCategories expands
// the same rows again for their category. A parameter is thus described in a single row. Its texts
// are found by number: parameter 4 uses 92804 and 92834.
#define PAR(n, k, dim, si, im, fmt, p, d, cat) \
  AddParameter(n, base::LocalisedStrings(92800 + n), base::LocalisedStrings(92830 + n), k, dim, si, im, fmt, p, d);
#include "modules/drillstring/db/MaterialParameters.def"
#undef PAR
  // The three S-N sets: numbers 24 to 59.
  struct SNPar {
    const char* Name;
    int Dimension, SI, IM;
  };
  // The order is that of TMaterialSNProperties::FieldNames, since a parameter number leads back to
  // its field by position alone.
  const SNPar sn[12] = {{"Sf", 14, 63, 1021},  {"Nc1", -1, 50, 1000}, {"SRI1", 14, 63, 1021}, {"b1", -1, 50, 1000},
                        {"b2", -1, 50, 1000},  {"A", -1, 50, 1000},   {"B", -1, 50, 1000},    {"SCConstant", -1, 50, 1000},
                        {"MSS", 14, 63, 1021}, {"SE", 14, 63, 1021},  {"RRat", -1, 50, 1000}, {"Psy", -1, 50, 1000}};
  // The reverse of the arithmetic in TMaterial::GetNumericValueRef: set 1 and value 4 give 24 + 12
  // + 4 = 40. The full name adds the set's text in brackets, here "b2" with text 92866.
  for (int set = 0; set < 3; ++set)
    for (int i = 0; i < 12; ++i)
      AddParameter(24 + set * 12 + i, sn[i].Name, std::string(sn[i].Name) + " (" + base::LocalisedStrings(92865 + set) + ")",
                   dptNumber, sn[i].Dimension, sn[i].SI, sn[i].IM, ffGeneral, 7, 3);
}

void TMaterialDatabase::InitCategories() {
  // The category names, texts 92861 to 92867.
  for (int i = 0; i < 7; ++i) {
    TCustomDBCategory* c = Categories.NewItem();
    c->Name = base::LocalisedStrings(92861 + i);
    // Category numbers start at 1. The last three, 5 to 7, take the texts 92865 to 92867, which
    // also label the S-N sets in the parameter names.
    c->Index = i + 1;
  }
// The second expansion of the rows uses only the number and the category. The categories have to
// exist by now, as they are looked up by index.
#define PAR(n, k, dim, si, im, fmt, p, d, cat) AddParToCategoryByIndex(GetCategoryByIndex(cat), n);
#include "modules/drillstring/db/MaterialParameters.def"
#undef PAR
  // Twelve numbers go to each set's category: 24 to 35 to category 5, 36 to 47 to 6, and 48 to 59
  // to 7.
  for (int n = 24; n <= 59; ++n) AddParToCategoryByIndex(GetCategoryByIndex(5 + (n - 24) / 12), n);
}

TFormationDatabase::TFormationDatabase(const TUnitSettings* aUnitSettings) {
  SetUnitSettings(aUnitSettings);
  Name = "Formations";
  ItemName = "Formation";
  ItemNameFor = "Formation";
  ItemXMLTagName = "Formation";
  DBType = dbtFormations;
  // The same order as for materials: the parameters have to be registered before they are sorted
  // into categories.
  InitParameters();
  InitCategories();
  InitSearchCriterions();
}

// Numbers 1 to 14 of a formation: names, kinds, units and formats.
void TFormationDatabase::InitParameters() {
  // The names of parameter n: texts 92700 + n (short) and 92720 + n (full).
  const auto add = [this](int n, TCustomDBParameterType kind) {
    return AddParameter(n, base::LocalisedStrings(92700 + n), base::LocalisedStrings(92720 + n), kind);
  };
  const auto number = [this](int n, int dimension, int si, int im, TFloatFormat format, int precision, int digits) {
    AddParameter(n, base::LocalisedStrings(92700 + n), base::LocalisedStrings(92720 + n), dptNumber, dimension, si, im,
                 format, precision, digits);
  };
  // The numbers must agree with the getters of TFormation: 3 is the color, 10 the type, and the
  // rest from 4 to 14 lead to the double fields.
  add(1, dptString);
  add(2, dptString);
  add(3, dptColor);
  number(4, 15, 71, 1031, ffFixed, 7, 1);
  number(5, 14, 63, 1021, ffFixed, 9, 1);
  number(6, -1, 50, 1000, ffFixed, 7, 3);
  number(7, 32, 221, 1181, ffFixed, 7, 1);
  number(8, 33, 231, 1191, ffFixed, 7, 3);
  number(9, -1, 50, 1000, ffFixed, 7, 3);
  TCustomDBParameter* type = add(10, dptListItem);
  // The formation types, texts 92741 to 92745.
  for (int i = 0; i < 5; ++i) type->StringValueList.push_back(base::LocalisedStrings(92741 + i));
  number(11, 14, 63, 1021, ffFixed, 9, 1);
  number(12, -1, 50, 1000, ffExponent, 4, 2);
  number(13, 14, 63, 1021, ffFixed, 9, 1);
  number(14, 14, 63, 1021, ffFixed, 9, 1);
}

void TFormationDatabase::InitCategories() {
  // The three categories together hold each number from 1 to 14 exactly once. A parameter added to
  // InitParameters has to be entered in one of these lists as well, as nothing here derives them.
  TCustomDBCategory* general = Categories.NewItem();
  general->Name = base::LocalisedStrings(92751);
  general->Index = 1;
  for (int n : {1, 2, 3, 10}) AddParToCategoryByIndex(general, n);
  TCustomDBCategory* props = Categories.NewItem();
  props->Name = base::LocalisedStrings(92752);
  props->Index = 2;
  for (int n : {4, 5, 6, 7, 8, 9, 11, 12}) AddParToCategoryByIndex(props, n);
  TCustomDBCategory* bit = Categories.NewItem();
  bit->Name = base::LocalisedStrings(92753);
  bit->Index = 3;
  for (int n : {13, 14}) AddParToCategoryByIndex(bit, n);
}

TMaterial* FindMaterialInDB(const TCustomDB* aDatabase, const std::string& aCaption) {
  // Null covers three cases: no database, no item of that caption, and an item that is not a
  // material. The pointer still belongs to the database.
  return aDatabase ? dynamic_cast<TMaterial*>(aDatabase->GetItemByCaption(aCaption)) : nullptr;
}

TFormation* FindFormationInDB(const TCustomDB* aDatabase, const std::string& aCaption) {
  return aDatabase ? dynamic_cast<TFormation*>(aDatabase->GetItemByCaption(aCaption)) : nullptr;
}

namespace {

// A new item with its defaults; numbered when the database held items.
template <class T>
T* AddNewDefault(TCustomDB* aDatabase) {
  if (!aDatabase) return nullptr;
  // Asked before NewItem, since the new item would otherwise count itself. The first item of an
  // empty database thus keeps the plain default caption.
  const bool hadItems = aDatabase->Count() > 0;
  T defaults;
  auto* item = dynamic_cast<T*>(aDatabase->NewItem());
  if (!item) return nullptr;
  // The defaults come from a freshly constructed object, whatever state NewItem gave the item.
  // Numbering follows, because Assign could replace the caption.
  item->Assign(defaults);
  if (hadItems) item->SetUniqueItemCaption();
  return item;
}

// These own the databases; MaterialDB and FormationDB only lend pointers, which end with the next
// LoadGlobalDatabases or FreeGlobalDatabases.
std::unique_ptr<TMaterialDatabase> gMaterials;
std::unique_ptr<TFormationDatabase> gFormations;

}  // namespace

TMaterial* AddNewMaterialToDB(TCustomDB* aDatabase) { return AddNewDefault<TMaterial>(aDatabase); }
TFormation* AddNewFormationToDB(TCustomDB* aDatabase) { return AddNewDefault<TFormation>(aDatabase); }

TMaterialDatabase* MaterialDB() { return gMaterials.get(); }
TFormationDatabase* FormationDB() { return gFormations.get(); }

namespace {

// The user's copy, else the installed file, else one default item; saved
// to the user's copy.
template <class Item, class DB>
void LoadGlobalDatabase(DB& aDB, const std::string& aName, const std::string& Folder, const std::string& UserFolder) {
  namespace fs = std::filesystem;
  // Without a user folder the path stays empty, which makes the test below go straight to the
  // installed file.
  const std::string user = UserFolder.empty() ? std::string() : (fs::path(UserFolder) / aName).string();
  const std::string installed = (fs::path(Folder) / aName).string();
  // With an error code, exists() answers false for a path it cannot examine instead of throwing,
  // so the next choice is tried.
  std::error_code ec;
  if (!user.empty() && fs::exists(user, ec))
    aDB.LoadFromFile(user, false);
  else if (fs::exists(installed, ec))
    aDB.LoadFromFile(installed, false);
  else
    AddNewDefault<Item>(&aDB)->Default = true;
  // Set after loading, whichever branch ran, so that later saves aim at the user's path even when
  // the data came from the installed file.
  aDB.SetFileName(user);
}

}  // namespace

void LoadGlobalDatabases(const std::string& Folder, const std::string& UserFolder) {
  // Assigning new databases destroys those of an earlier call, so item pointers taken from them
  // must not be kept across this call.
  gMaterials = std::make_unique<TMaterialDatabase>();
  gFormations = std::make_unique<TFormationDatabase>();
  LoadGlobalDatabase<TMaterial>(*gMaterials, "materials.db", Folder, UserFolder);
  LoadGlobalDatabase<TFormation>(*gFormations, "formations.db", Folder, UserFolder);
}

void FreeGlobalDatabases() {
  // From here on MaterialDB returns null, which LoadUsedDBItems and the Find functions treat as no
  // database.
  gMaterials.reset();
  gFormations.reset();
}

}  // namespace zq::modules::drillstring
