#pragma once
// The parameter record of a flexible ANCF body: everything about the body
// that is not geometry or mesh. One line of classes, each adding a section:
//
//   TCustomANCFParam    switches, the general options, both material sets
//   TPlateANCFParam     + the locking (constraint) factors
//   TShellRevANCFParam  + the shell profile
//   TTireANCFParam      + the tire-road contact
//
// The body makes the class its kind needs (plates, triangular plates,
// annuli and tori the plate record; shells of revolution the shell record;
// tires the tire record)
// and hands the elements and templates the record's derived numbers.
//
// Model text: after the body's "with ancf_p;" and its name line,
//   beam_forms=true;                  only when set
//   use_drilling_dof=true;            only when set
//   material_type=isotropic;          or orthotropic
//   var_properties_along_prf=true;    only when set
//   fe_discret=<n>;
//   edge_conditions=<e1> <e2> <e3> <e4>;  only when an edge is not free
//   with ancf_general;                the general options' lines
//   with ancf_isotropic_material;     ...
//   with ancf_orthotropic_material;
//   with ancf_constraints;            plate record and after
//   with ancf_shell_profile;          shell record and after
//   with ancf_tire_road_contact;      tire record
// A section ends where the next "with" line begins. Reading first sets the
// Booleans false (and empties a shell's profile), so a record read back
// from its own text equals the one that wrote it. A key the record does not
// know, or a material type other than "isotropic" and "orthotropic" (case
// counts), is refused with the reader's code; a Boolean is true only for
// "true". A "with" line of a section the record does not have ends the
// record and goes back to the reader.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/ReadWriteElement.h"
#include "modules/ancf/params/ANCFParamSets.h"
#include "modules/ancf/params/ShellProfile.h"
#include "modules/ancf/params/TireRoadContact.h"

namespace zq::modules::ancf {

enum TMaterialType : uint8_t { mtIsotropic = 0, mtOrthotropic = 1 };
enum TShellElementShape : uint8_t { sesTrapezoid = 0, sesTriangle = 1 };

// What a record asks of the flexible body that owns it.
class IANCFParamOwner {
 public:
  virtual ~IANCFParamOwner() = default;
  // The body's graphic elements are made again and its picture recomputed.
  virtual void RebuildPicture() = 0;
};

class TCustomANCFParam : public base::TReadWriteElement {
  ZQ_RW_CLASS(TCustomANCFParam, base::TReadWriteElement)
 public:
  // Isotropic material, one graphic subdivision, the Booleans false; the
  // general options and both material sets with their defaults.
  explicit TCustomANCFParam(TObject* Owner);
  ~TCustomANCFParam() override;

  // Clears the three Booleans the text writes only when set.
  void EventBeforeRead() override;
  // "material_type", "beam_forms", "use_drilling_dof",
  // "var_properties_along_prf", "fe_discret", "edge_conditions" (four
  // numbers 0 free, 1 fixed, 2 simply supported; anything else is a bad
  // value and changes nothing).
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The record's own section object of that class; null for another class.
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;
  // The record's lines, then each section as "with <name>;" and its lines,
  // in the order of the section table.
  void Save(TStringList& Lines) override;

  // The condition of mesh edge Index (1..4): 0 free, 1 fixed, 2 simply
  // supported; 0 outside. The setter ignores other indices and values.
  int EdgeCondition(int Index) const { return Index >= 1 && Index <= 4 ? fEdgeConditions[size_t(Index - 1)] : 0; }
  void SetEdgeCondition(int Index, int Value) {
    if (Index >= 1 && Index <= 4 && Value >= 0 && Value <= 2) fEdgeConditions[size_t(Index - 1)] = Value;
  }
  TMaterialType MaterialType() const { return fMaterialType; }
  void SetMaterialType(TMaterialType Value) { fMaterialType = Value; }
  // The subdivisions of each element in the body's picture.
  // The picture's divisions of each element: 0 to kMaxFEGODiscr
  // ("fe_discret"; a larger count in a text is refused).
  static constexpr int32_t kMaxFEGODiscr = 20;
  int32_t FEGODiscr() const { return fFEGODiscr; }
  // A changed value is stored (a negative one as 0: the picture's meshes
  // take no negative count) and the owning body's picture is rebuilt.
  void SetFEGODiscr(int32_t Value);
  bool UseDrillingDOF() const { return fUseDrillingDOF; }
  void SetUseDrillingDOF(bool Value) { fUseDrillingDOF = Value; }
  // True: the conforming shape functions of the plate elements.
  bool PlateBeamForms() const { return fPlateBeamForms; }
  void SetPlateBeamForms(bool Value) { fPlateBeamForms = Value; }
  // Material and thickness taken along a shell's profile.
  bool IsVarPropertiesAlongPrf() const { return fIsVarPropertiesAlongPrf; }
  void SetIsVarPropertiesAlongPrf(bool Value) { fIsVarPropertiesAlongPrf = Value; }
  // Kept for the body and its editor; not written by the record.
  TShellElementShape ElementShape() const { return fElementShape; }
  void SetElementShape(TShellElementShape Value) { fElementShape = Value; }

  TGeneralOptions* GeneralOptions() const { return fGeneralOptions.get(); }
  TIsotropicMaterial* IsotropicMaterial() const { return fIsotropicMaterial.get(); }
  TOrthotropicMaterial* OrthotropicMaterial() const { return fOrthotropicMaterial.get(); }

  // The material in force (MaterialType chooses the set).
  double Density() const;
  double EModulus() const;
  double EModulus2() const;
  double PoissonRatio() const;
  // PoissonRatio * EModulus2 / EModulus.
  double PoissonRatio2() const;
  // Isotropic: EModulus * 0.5 / (1 + PoissonRatio); orthotropic: the set's.
  double SModulus12() const;
  double SModulus1z() const;

  // The general options.
  double BDiss() const { return fGeneralOptions->BetaDamping(); }
  // A fraction (the set holds percent).
  double DissRatio() const { return fGeneralOptions->DampingRatio(); }
  double Pressure() const { return fGeneralOptions->Pressure(); }
  double FictFreq() const { return fGeneralOptions->FictFrequency(); }
  double InternalError() const { return fGeneralOptions->InternalError(); }
  double PsiStiff() const { return fGeneralOptions->PsiStiffFactor(); }

 protected:
  TMaterialType fMaterialType = mtIsotropic;
  int32_t fFEGODiscr = 1;
  bool fUseDrillingDOF = false;
  bool fPlateBeamForms = false;
  bool fIsVarPropertiesAlongPrf = false;
  std::array<int, 4> fEdgeConditions{0, 0, 0, 0};
  std::unique_ptr<TGeneralOptions> fGeneralOptions;
  std::unique_ptr<TIsotropicMaterial> fIsotropicMaterial;
  std::unique_ptr<TOrthotropicMaterial> fOrthotropicMaterial;
  TShellElementShape fElementShape = sesTrapezoid;
};

class TPlateANCFParam : public TCustomANCFParam {
  ZQ_RW_CLASS(TPlateANCFParam, TCustomANCFParam)
 public:
  explicit TPlateANCFParam(TObject* Owner);
  ~TPlateANCFParam() override;
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;

  TConstraintsParam* Constraints() const { return fConstraints.get(); }
  double KLocking() const { return fConstraints->KLocking(); }
  double KALocking() const { return fConstraints->KALocking(); }
  double DLocking() const { return fConstraints->DLocking(); }
  double DALocking() const { return fConstraints->DALocking(); }

 protected:
  std::unique_ptr<TConstraintsParam> fConstraints;
};

class TShellRevANCFParam : public TPlateANCFParam {
  ZQ_RW_CLASS(TShellRevANCFParam, TPlateANCFParam)
 public:
  explicit TShellRevANCFParam(TObject* Owner);
  ~TShellRevANCFParam() override;
  // Besides the Booleans: the profile is emptied and the properties along
  // it switched off.
  void EventBeforeRead() override;
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;

  TShellProfile* Profile() const { return fProfile.get(); }

 protected:
  std::unique_ptr<TShellProfile> fProfile;
};

class TTireANCFParam : public TShellRevANCFParam {
  ZQ_RW_CLASS(TTireANCFParam, TShellRevANCFParam)
 public:
  explicit TTireANCFParam(TObject* Owner);
  ~TTireANCFParam() override;
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;

  TTireRoadContactParam* TireRoadContact() const { return fTireRoadContact.get(); }
  // The contact's numbers, forwarded unchanged.
  double DContact() const { return fTireRoadContact->ContactDamping(); }
  double F0Contact() const { return fTireRoadContact->FrictionFactorF0(); }
  double FContact() const { return fTireRoadContact->FrictionFactorF(); }
  int NContactX() const { return fTireRoadContact->NContactX(); }
  int NContactY() const { return fTireRoadContact->NContactY(); }
  bool IsContactPoint(double rox, double roy) const { return fTireRoadContact->IsContactPoint(rox, roy); }

 protected:
  std::unique_ptr<TTireRoadContactParam> fTireRoadContact;
};

}  // namespace zq::modules::ancf
