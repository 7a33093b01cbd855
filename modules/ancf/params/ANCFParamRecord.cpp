/*
 * Holds the settings of a flexible body, reads them from model text, writes them back and derives
 * material numbers from them. Each constructor in the class line creates its section objects and
 * enters their keywords in the shared ClassList, and UpperClassCase turns a class from that list
 * into the record's own object. EventBeforeRead must run before ReadParameter, because settings
 * that Save leaves out at their defaults have no line to reset them. The material getters read the
 * set in force at each call, so a change of type or value shows at once.
 */
#include "modules/ancf/params/ANCFParamRecord.h"

#include "base/BadValuePlace.h"
#include "base/ReadUtil.h"

namespace zq::modules::ancf {

// ------------------------------------------------------------- TCustomANCFParam

TCustomANCFParam::TCustomANCFParam(TObject* Owner) : base::TReadWriteElement(Owner) {
  // The table must exist before the derived constructors run, since they append to it. Save
  // follows its order, so base sections come out ahead of derived ones.
  ClassList = std::make_unique<base::TClassList>();
  fGeneralOptions = std::make_unique<TGeneralOptions>(this);
  ClassList->Add("ancf_general", TGeneralOptions::StaticClass());
  fIsotropicMaterial = std::make_unique<TIsotropicMaterial>(this);
  ClassList->Add("ancf_isotropic_material", TIsotropicMaterial::StaticClass());
  fOrthotropicMaterial = std::make_unique<TOrthotropicMaterial>(this);
  ClassList->Add("ancf_orthotropic_material", TOrthotropicMaterial::StaticClass());
}

TCustomANCFParam::~TCustomANCFParam() = default;

// The material type and the picture divisions are not reset: Save always writes both, and a text
// lacking them keeps the record's earlier values.
void TCustomANCFParam::EventBeforeRead() {
  fUseDrillingDOF = false;
  fPlateBeamForms = false;
  // Written only when set, like the two above: a record of any class that
  // read it must lose it when its text no longer has it.
  fIsVarPropertiesAlongPrf = false;
  fEdgeConditions.fill(0);
}

// Two kinds of refusal: false for an unknown key or material word, and true with Err set for a
// known key whose value is bad. Either way the stored setting stays as it was.
bool TCustomANCFParam::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "material_type") {
    if (Value == "isotropic") {
      fMaterialType = mtIsotropic;
    } else if (Value == "orthotropic") {
      fMaterialType = mtOrthotropic;
    } else {
      return false;
    }
    return true;
  }
  if (Key == "beam_forms") {
    fPlateBeamForms = Value == "true";
    return true;
  }
  if (Key == "use_drilling_dof") {
    fUseDrillingDOF = Value == "true";
    return true;
  }
  if (Key == "var_properties_along_prf") {
    fIsVarPropertiesAlongPrf = Value == "true";
    return true;
  }
  if (Key == "edge_conditions") {
    // The digits are gathered in a local array, so a value that fails at its third number leaves
    // the stored conditions whole.
    std::array<int, 4> e{};
    size_t pos = 0;
    for (int k = 0; k < 4; ++k) {
      while (pos < Value.size() && (Value[pos] == ' ' || Value[pos] == '\t')) ++pos;
      // Too few numbers end here as well: "1 0 2" runs out of text at k = 3.
      if (pos >= Value.size() || Value[pos] < '0' || Value[pos] > '2') {
        Err = base::rcBadValue;
        return true;
      }
      e[size_t(k)] = Value[pos++] - '0';
      // Each number is a single digit followed by a blank or the end, so "12 0 0 0" is refused
      // instead of being split into 1 and 2.
      if (pos < Value.size() && Value[pos] != ' ' && Value[pos] != '\t') {
        Err = base::rcBadValue;
        return true;
      }
    }
    while (pos < Value.size() && (Value[pos] == ' ' || Value[pos] == '\t')) ++pos;
    // Trailing blanks are accepted, a fifth number is not.
    if (pos != Value.size()) {
      Err = base::rcBadValue;
      return true;
    }
    fEdgeConditions = e;
    return true;
  }
  if (Key == "fe_discret") {
    int32_t err = 0;
    const int32_t n = base::ReadIntegerValue(Value, err);
    if (err != 0) {
      Err = base::rcBadValue;
      return true;
    }
    // The picture's divisions of each element, as the editor offers them:
    // more would build a mesh of n^2 faces per element.
    if (n > kMaxFEGODiscr) {
      Err = base::rcBadValue;
      base::PendingBadValueReason = Value + " picture divisions of an element are more than the " +
                                    std::to_string(kMaxFEGODiscr) + " the body's picture takes";
      return true;
    }
    // A changed count makes the owner rebuild its picture during the read. In text written by
    // Save, the edge conditions and the sections come after this point.
    SetFEGODiscr(n);
    return true;
  }
  return false;
}

// Classes are matched by exact identity. The record keeps ownership of the object it returns.
base::TReadWriteElement* TCustomANCFParam::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef == TGeneralOptions::StaticClass()) return fGeneralOptions.get();
  if (ClassRef == TIsotropicMaterial::StaticClass()) return fIsotropicMaterial.get();
  if (ClassRef == TOrthotropicMaterial::StaticClass()) return fOrthotropicMaterial.get();
  return nullptr;
}

void TCustomANCFParam::Save(TStringList& Lines) {
  if (fPlateBeamForms) Lines.Add("  beam_forms=true;");
  if (fUseDrillingDOF) Lines.Add("  use_drilling_dof=true;");
  Lines.Add(fMaterialType == mtOrthotropic ? "  material_type=orthotropic;" : "  material_type=isotropic;");
  if (fIsVarPropertiesAlongPrf) Lines.Add("  var_properties_along_prf=true;");
  Lines.Add("  fe_discret=" + std::to_string(fFEGODiscr) + ";");
  // The four conditions are written together or not at all: one fixed second edge gives "0 1 0 0".
  if (fEdgeConditions != std::array<int, 4>{0, 0, 0, 0})
    Lines.Add("  edge_conditions=" + std::to_string(fEdgeConditions[0]) + " " + std::to_string(fEdgeConditions[1]) + " " +
              std::to_string(fEdgeConditions[2]) + " " + std::to_string(fEdgeConditions[3]) + ";");
  for (int i = 0; i < ClassList->Count(); ++i) {
    const base::TClassListEntry& section = (*ClassList)[i];
    // The call is virtual, so this base loop also reaches the sections of derived records. An
    // entry without a class or object is skipped before its "with" line is written. Both material
    // sets are saved whichever is in force.
    base::TReadWriteElement* object = section.Class ? UpperClassCase(section.Class) : nullptr;
    if (!object) continue;
    Lines.Add("with " + section.Keyword + ";");
    object->Save(Lines);
  }
}

void TCustomANCFParam::SetFEGODiscr(int32_t Value) {
  // Clamping comes before the comparison, so -3 on a stored 0 counts as no change and causes no
  // rebuild.
  if (Value < 0) Value = 0;
  if (Value == fFEGODiscr) return;
  // Stored before the rebuild, so that the owner finds the new count when it asks for it. With an
  // owner of another kind, or none, the value is just stored.
  fFEGODiscr = Value;
  if (auto* body = dynamic_cast<IANCFParamOwner*>(OwnerPointer)) body->RebuildPicture();
}

double TCustomANCFParam::Density() const {
  return fMaterialType == mtOrthotropic ? fOrthotropicMaterial->MassDensity() : fIsotropicMaterial->MassDensity();
}

double TCustomANCFParam::EModulus() const {
  return fMaterialType == mtOrthotropic ? fOrthotropicMaterial->YoungsModulus1()
                                        : fIsotropicMaterial->YoungsModulus();
}

// An isotropic material gives the same modulus in both directions, which makes PoissonRatio2 equal
// to PoissonRatio.
double TCustomANCFParam::EModulus2() const {
  return fMaterialType == mtOrthotropic ? fOrthotropicMaterial->YoungsModulus2()
                                        : fIsotropicMaterial->YoungsModulus();
}

double TCustomANCFParam::PoissonRatio() const {
  return fMaterialType == mtOrthotropic ? fOrthotropicMaterial->PoissonsRatio12()
                                        : fIsotropicMaterial->PoissonsRatio();
}

// Follows from the symmetry of the elastic compliances, nu21 / E2 = nu12 / E1. With moduli 200 and
// 100 and a ratio of 0.3 the result is 0.3 * 100 / 200 = 0.15. The first modulus must not be zero.
double TCustomANCFParam::PoissonRatio2() const { return PoissonRatio() * EModulus2() / EModulus(); }

double TCustomANCFParam::SModulus12() const {
  if (fMaterialType == mtOrthotropic) return fOrthotropicMaterial->ShearModulus12();
  // The isotropic relation G = E / (2 (1 + nu)): E = 260 and nu = 0.3 give 130 / 1.3 = 100.
  return EModulus() * 0.5 / (1 + PoissonRatio());
}

double TCustomANCFParam::SModulus1z() const {
  if (fMaterialType == mtOrthotropic) return fOrthotropicMaterial->ShearModulus1z();
  return EModulus() * 0.5 / (1 + PoissonRatio());
}

// -------------------------------------------------------------- TPlateANCFParam

TPlateANCFParam::TPlateANCFParam(TObject* Owner) : TCustomANCFParam(Owner) {
  fConstraints = std::make_unique<TConstraintsParam>(this);
  ClassList->Add("ancf_constraints", TConstraintsParam::StaticClass());
}

TPlateANCFParam::~TPlateANCFParam() = default;

base::TReadWriteElement* TPlateANCFParam::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef == TConstraintsParam::StaticClass()) return fConstraints.get();
  return TCustomANCFParam::UpperClassCase(ClassRef);
}

// ----------------------------------------------------------- TShellRevANCFParam

TShellRevANCFParam::TShellRevANCFParam(TObject* Owner) : TPlateANCFParam(Owner) {
  fProfile = std::make_unique<TShellProfile>(this, "shell_point");
  ClassList->Add("ancf_shell_profile", TShellProfile::StaticClass());
}

TShellRevANCFParam::~TShellRevANCFParam() = default;

void TShellRevANCFParam::EventBeforeRead() {
  TPlateANCFParam::EventBeforeRead();
  fProfile->Clear();
  fIsVarPropertiesAlongPrf = false;
  fEdgeConditions.fill(0);
}

// Each level answers for its own section and passes other classes down the chain, ending in the
// base's null.
base::TReadWriteElement* TShellRevANCFParam::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef == TShellProfile::StaticClass()) return fProfile.get();
  return TPlateANCFParam::UpperClassCase(ClassRef);
}

// --------------------------------------------------------------- TTireANCFParam

TTireANCFParam::TTireANCFParam(TObject* Owner) : TShellRevANCFParam(Owner) {
  fTireRoadContact = std::make_unique<TTireRoadContactParam>(this);
  ClassList->Add("ancf_tire_road_contact", TTireRoadContactParam::StaticClass());
}

TTireANCFParam::~TTireANCFParam() = default;

base::TReadWriteElement* TTireANCFParam::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef == TTireRoadContactParam::StaticClass()) return fTireRoadContact.get();
  return TShellRevANCFParam::UpperClassCase(ClassRef);
}

}  // namespace zq::modules::ancf
