#pragma once
// The four parameter sets of a flexible ANCF body that a user edits as a
// table of named values: the isotropic and the orthotropic material, the
// locking (constraint) factors and the general solver options. Each value
// is an identifier item of the set: a number, or bound to a model
// identifier, shown under its display name and saved under its key. Items
// are created in index order with the defaults below; the getters read the
// bound identifier's value when one is bound, else the item's own.
//
//   TIsotropicMaterial    ro 7850, em 2.1e11, mu 0.27
//   TOrthotropicMaterial  ro 7850, em1 2.1e11, em2 2.1e11, mu12 0.27,
//                         sm12 and sm1z em1*0.5/(1 + mu12) of the values
//                         items 1 and 3 hold when they are created
//   TConstraintsParam     klocking 1e10, kalocking 1e8, dlocking 1000,
//                         dalocking 100
//   TGeneralOptions       beta 0, dratio 3 (%), pressure 0, i_error 1e-10,
//                         fict_freq 2500 (Hz), psi_stiff 0.1
//
// The sets write no header of their own: the body's parameter record writes
// "with <section>;" before each.

#include "model/data/DataSets.h"

namespace zq::modules::ancf {

class TIsotropicMaterial : public model::TCustomDataSet {
  ZQ_RW_CLASS(TIsotropicMaterial, model::TCustomDataSet)
 public:
  explicit TIsotropicMaterial(TObject* Owner);
  void InitData(int Index, model::TCustomData* Item) override;

  double MassDensity() const;
  double YoungsModulus() const;
  double PoissonsRatio() const;
};

class TOrthotropicMaterial : public model::TCustomDataSet {
  ZQ_RW_CLASS(TOrthotropicMaterial, model::TCustomDataSet)
 public:
  explicit TOrthotropicMaterial(TObject* Owner);
  void InitData(int Index, model::TCustomData* Item) override;

  double MassDensity() const;
  double YoungsModulus1() const;
  double YoungsModulus2() const;
  double PoissonsRatio12() const;
  double ShearModulus12() const;
  double ShearModulus1z() const;
};

// Stiffness and damping of the bushings that lock nodes to other bodies:
// translational values for the three translations, angular ones for the
// three rotations.
class TConstraintsParam : public model::TCustomDataSet {
  ZQ_RW_CLASS(TConstraintsParam, model::TCustomDataSet)
 public:
  explicit TConstraintsParam(TObject* Owner);
  void InitData(int Index, model::TCustomData* Item) override;

  double KLocking() const;
  double KALocking() const;
  double DLocking() const;
  double DALocking() const;
};

class TGeneralOptions : public model::TCustomDataSet {
  ZQ_RW_CLASS(TGeneralOptions, model::TCustomDataSet)
 public:
  explicit TGeneralOptions(TObject* Owner);
  void InitData(int Index, model::TCustomData* Item) override;

  // The stiffness-proportional damping coefficient.
  double BetaDamping() const;
  // The damping ratio of the elastic coordinates: entered in percent,
  // handed out as a fraction.
  double DampingRatio() const;
  // The pressure load on the shell.
  double Pressure() const;
  // The tolerance of the iteration that finds an element's floating frame.
  double InternalError() const;
  // Hz: the frequency of the rectangle template's fictitious stiffness.
  double FictFrequency() const;
  // Stored and saved; no computation reads it.
  double PsiStiffFactor() const;
};

}  // namespace zq::modules::ancf
