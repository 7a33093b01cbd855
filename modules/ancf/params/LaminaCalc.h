#pragma once
// A multilayer composite shell wall described ply by ply and reduced to the
// equivalent properties of one orthotropic layer by classical lamination
// theory (membrane and transverse-shear stiffness only).
//
// A ply has one material of three kinds: isotropic, orthotropic, or
// fibre-reinforced, whose stiffness follows from fibre and matrix by one of
// two micromechanics formula sets ("Lapin", "Vanin"). Values are SI (Pa,
// kg/m^3, m); angles in degrees. Every value is computed on each read from
// the current parameters.
//
// Record of a composite: per ply "with lamina_ply;", then
//   ply_mat_type=isotropic|orthotropic|fiber_reinforced;
//   with ply_mat_data;
//   [mech_prop_calc_type=Lapin|Vanin;]   (fibre-reinforced only)
//   <the material's parameter lines>
// The words are exact (letter case included); any other word is refused
// with the reader's code for an unknown statement.

#include <cstdint>
#include <string>

#include "base/ReadWriteElement.h"
#include "model/data/DataSets.h"

namespace zq::modules::ancf {

enum TPlyMatType : uint8_t { pmtIsotropic = 0, pmtOrthotropic = 1, pmtFiberReinforced = 2 };
enum TMechPropCalcType : uint8_t { mpctLapin = 0, mpctVanin = 1 };

class TPlyCustomMat : public model::TCustomDataSet {
  ZQ_RW_CLASS(TPlyCustomMat, model::TCustomDataSet)
 public:
  // Unknown statements end the read (they are not skipped).
  explicit TPlyCustomMat(TObject* Owner);
  virtual double GetE1() const = 0;
  virtual double GetE2() const = 0;
  virtual double Getmu12() const = 0;
  virtual double Getmu21() const = 0;
  virtual double GetG12() const = 0;
  virtual double GetG13() const = 0;
  virtual double GetG23() const = 0;
  virtual double GetMassDensity() const = 0;
  virtual double GetThickness() const = 0;
  virtual double GetAngle() const = 0;

 protected:
  double Param(int Index) const;
};

// em, mu, ro, th.
class TPlyIsotropicMat : public TPlyCustomMat {
  ZQ_RW_CLASS(TPlyIsotropicMat, TPlyCustomMat)
 public:
  explicit TPlyIsotropicMat(TObject* Owner);
  void InitData(int Index, model::TCustomData* Item) override;
  double GetE1() const override { return Param(0); }
  double GetE2() const override { return Param(0); }
  double Getmu12() const override { return Param(1); }
  double Getmu21() const override { return Param(1); }
  double GetG12() const override { return Param(0) * 0.5 / (Param(1) + 1); }
  double GetG13() const override { return GetG12(); }
  double GetG23() const override { return GetG12(); }
  double GetMassDensity() const override { return Param(2); }
  double GetThickness() const override { return Param(3); }
  double GetAngle() const override { return 0; }
};

// em1, em2, mu12, sm12, sm23, ro, th, angl.
class TPlyOrthotropicMat : public TPlyCustomMat {
  ZQ_RW_CLASS(TPlyOrthotropicMat, TPlyCustomMat)
 public:
  explicit TPlyOrthotropicMat(TObject* Owner);
  void InitData(int Index, model::TCustomData* Item) override;
  double GetE1() const override { return Param(0); }
  double GetE2() const override { return Param(1); }
  double Getmu12() const override { return Param(2); }
  double Getmu21() const override { return Param(2) * Param(1) / Param(0); }
  double GetG12() const override { return Param(3); }
  double GetG13() const override { return Param(3); }
  double GetG23() const override { return Param(4); }
  double GetMassDensity() const override { return Param(5); }
  double GetThickness() const override { return Param(6); }
  double GetAngle() const override { return Param(7); }
};

// em_f, em_m, mu_f, mu_m, ro_f, ro_m, volume_ff, th, angl.
class TPlyFiberReinforcedMat : public TPlyCustomMat {
  ZQ_RW_CLASS(TPlyFiberReinforcedMat, TPlyCustomMat)
 public:
  explicit TPlyFiberReinforcedMat(TObject* Owner);
  void InitData(int Index, model::TCustomData* Item) override;
  // The set's statements, then "mech_prop_calc_type" with "Lapin" or
  // "Vanin" exactly.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The formula set's line, then the set's lines.
  void Save(TStringList& Lines) override;

  TMechPropCalcType MechPropCalcType = mpctLapin;
  double Ef() const { return Param(0); }
  double Em() const { return Param(1); }
  double mu_f() const { return Param(2); }
  double mu_m() const { return Param(3); }
  double ro_f() const { return Param(4); }
  double ro_m() const { return Param(5); }
  double Vff() const { return Param(6); }

  double GetE1() const override;
  double GetE2() const override;
  double Getmu12() const override;
  double Getmu21() const override;
  double GetG12() const override;
  double GetG13() const override { return GetG12(); }
  double GetG23() const override;
  double GetMassDensity() const override;
  double GetThickness() const override { return Param(7); }
  double GetAngle() const override { return Param(8); }
};

class TLaminaPly : public base::TReadWriteElement {
  ZQ_RW_CLASS(TLaminaPly, base::TReadWriteElement)
 public:
  // An isotropic ply at its defaults.
  explicit TLaminaPly(TObject* Owner);
  ~TLaminaPly() override;

  TPlyMatType PlyMatType() const { return fPlyMatType; }
  // Another type (or no material yet) replaces the material by a fresh one
  // of that type at its defaults; the same type changes nothing.
  void SetPlyMatType(TPlyMatType Value);
  TPlyCustomMat* PlyMatData() const { return fPlyMatData; }
  // Copies the type, the parameters and the formula set through the saved
  // text: the copy shares nothing with Ply.
  void Assign(TLaminaPly& Ply);

  // "ply_mat_type" with "isotropic", "orthotropic" or "fiber_reinforced"
  // exactly; nothing else.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // The ply's own material for its "with ply_mat_data;" record.
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;

  double E1() const { return fPlyMatData->GetE1(); }
  double E2() const { return fPlyMatData->GetE2(); }
  double mu12() const { return fPlyMatData->Getmu12(); }
  double mu21() const { return fPlyMatData->Getmu21(); }
  double G12() const { return fPlyMatData->GetG12(); }
  double G13() const { return fPlyMatData->GetG13(); }
  double G23() const { return fPlyMatData->GetG23(); }
  double MassDensity() const { return fPlyMatData->GetMassDensity(); }
  double Thickness() const { return fPlyMatData->GetThickness(); }
  double Angle() const { return fPlyMatData->GetAngle(); }

 private:
  TPlyMatType fPlyMatType = pmtIsotropic;
  TPlyCustomMat* fPlyMatData = nullptr;
};

class TLaminaComposite : public base::TListReader {
  ZQ_RW_CLASS(TLaminaComposite, base::TListReader)
 public:
  TLaminaComposite();
  explicit TLaminaComposite(TObject*) : TLaminaComposite() {}

  int Count() const { return List.Count(); }
  // 0-based; null outside.
  TLaminaPly* Items(int Index) const;
  double TotalThickness() const;
  // The composite owns the ply from then on.
  void AddPly(TLaminaPly* Ply);
  void InsertPly(int Index, TLaminaPly* Ply);
  void RemovePly(TLaminaPly* Ply);
  void DeleteAll();
  void Exchange(int Index1, int Index2);
  int IndexOf(const TLaminaPly* Ply) const;
  // Every ply re-created from the source's saved text.
  void Assign(TLaminaComposite& Source);

  // The eight results by classical lamination theory. False, with the
  // results as they were, when there is no ply, the total thickness is not
  // above 0, or the stack has no in-plane or no transverse-shear stiffness
  // (a result would not be a finite number).
  bool ComputeProperties();

  double E1 = 0, E2 = 0, mu12 = 0, mu21 = 0, G12 = 0, G23 = 0, G13 = 0, MassDensity = 0;
};

}  // namespace zq::modules::ancf
