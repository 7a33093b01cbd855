/*
 * Reduces a stack of plies to the stiffness, Poisson's ratios and density of one equivalent layer.
 * A ply owns one material object and forwards its property getters to it, so the stack does not
 * need to know which kind of material it meets. ComputeProperties sums the rotated stiffness of
 * the plies, weighted by thickness, and stores eight results. These are a snapshot: after a change
 * to a ply or to the stack it has to be called again. Plies and stacks are copied through their
 * saved text, so Save and ReadParameter must stay in step.
 */
#include "modules/ancf/params/LaminaCalc.h"

#include <cmath>

#include "base/LocalisedStrings.h"

namespace zq::modules::ancf {

namespace {

using base::LocalisedStrings;

constexpr int TextYoungsModulus = 190019, TextPoissonsRatio = 2431, TextShearModulus = 2432, TextDensity = 2435,
              TextThickness = 4023, TextAngle = 10158, TextFibre = 4016;

void Name(model::TCustomData* Item, const char* Key, const std::string& DisplayName, double Default) {
  Item->SaveName = Key;
  Item->DisplayName = DisplayName;
  Item->SetValue(Default);
}

bool IsIdentifierItem(int Index, int Count, model::TCustomData* Item) {
  return Index >= 0 && Index < Count && dynamic_cast<model::TIdentifierData*>(Item) != nullptr;
}

// The position of a word is the value of its enum constant. Saving indexes these tables and
// reading casts the found position back, so the words and the enums must keep the same order.
const char* const PlyMatTypeWords[3] = {"isotropic", "orthotropic", "fiber_reinforced"};
const char* const MechPropCalcWords[2] = {"Lapin", "Vanin"};

}  // namespace

// ---------------------------------------------------------------- materials

TPlyCustomMat::TPlyCustomMat(TObject* Owner) : model::TCustomDataSet(Owner) { IgnoreUnknownParameters = false; }

// Index is the item's position in the InitData of the derived class; the getters in the header use
// the same numbers, so reordering items means changing both.
double TPlyCustomMat::Param(int Index) const { return GetIdentifierData(Index)->GetIdentifierValue(); }

TPlyIsotropicMat::TPlyIsotropicMat(TObject* Owner) : TPlyCustomMat(Owner) { SetNIdents(4); }

void TPlyIsotropicMat::InitData(int Index, model::TCustomData* Item) {
  if (!IsIdentifierItem(Index, 4, Item)) return;
  switch (Index) {
    case 0: Name(Item, "em", LocalisedStrings(TextYoungsModulus), 2.1e11); break;
    case 1: Name(Item, "mu", LocalisedStrings(TextPoissonsRatio), 0.27); break;
    case 2: Name(Item, "ro", LocalisedStrings(TextDensity), 7850); break;
    default: Name(Item, "th", LocalisedStrings(TextThickness), 0.002); break;
  }
}

TPlyOrthotropicMat::TPlyOrthotropicMat(TObject* Owner) : TPlyCustomMat(Owner) { SetNIdents(8); }

void TPlyOrthotropicMat::InitData(int Index, model::TCustomData* Item) {
  if (!IsIdentifierItem(Index, 8, Item)) return;
  switch (Index) {
    case 0: Name(Item, "em1", LocalisedStrings(TextYoungsModulus) + " 1", 2.1e11); break;
    case 1: Name(Item, "em2", LocalisedStrings(TextYoungsModulus) + " 2", 2.1e11); break;
    case 2: Name(Item, "mu12", LocalisedStrings(TextPoissonsRatio) + " 12", 0.27); break;
    // The shear moduli start from E1 and mu12 as just set (the items are
    // made in index order).
    case 3: Name(Item, "sm12", LocalisedStrings(TextShearModulus) + " 12", Param(0) * 0.5 / (Param(2) + 1)); break;
    // Starts as a copy of item 3, which has just been set: about 8.27e10 with the defaults. Later
    // edits of sm12 do not change it.
    case 4: Name(Item, "sm23", LocalisedStrings(TextShearModulus) + " 23", Param(3)); break;
    case 5: Name(Item, "ro", LocalisedStrings(TextDensity), 7850); break;
    case 6: Name(Item, "th", LocalisedStrings(TextThickness), 0.002); break;
    default: Name(Item, "angl", LocalisedStrings(TextAngle), 0); break;
  }
}

TPlyFiberReinforcedMat::TPlyFiberReinforcedMat(TObject* Owner) : TPlyCustomMat(Owner) { SetNIdents(9); }

void TPlyFiberReinforcedMat::InitData(int Index, model::TCustomData* Item) {
  if (!IsIdentifierItem(Index, 9, Item)) return;
  // Both tables are indexed by item and need nine entries in the same order; the guard above keeps
  // Index within them.
  static const char* const Keys[9] = {"em_f", "em_m", "mu_f", "mu_m", "ro_f", "ro_m", "volume_ff", "th", "angl"};
  static const double Defaults[9] = {1.3e9, 6e6, 0.3, 0.49, 1100, 600, 0.35, 0.002, 0};
  // The texts of items 0 to 7 have consecutive numbers, so item 7 gets 4016 + 7 = 4023, which is
  // TextThickness. The angle lies outside that run and is chosen separately.
  const int text = Index < 8 ? TextFibre + Index : TextAngle;
  Name(Item, Keys[Index], LocalisedStrings(text), Defaults[Index]);
}

bool TPlyFiberReinforcedMat::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The set's own items are tried first. An unknown word for the formula set returns false and
  // leaves the current choice as it was.
  if (TPlyCustomMat::ReadParameter(Key, Value, Err)) return true;
  if (Key != "mech_prop_calc_type") return false;
  for (int i = 0; i < 2; ++i)
    if (Value == MechPropCalcWords[i]) {
      MechPropCalcType = TMechPropCalcType(i);
      return true;
    }
  return false;
}

void TPlyFiberReinforcedMat::Save(TStringList& Lines) {
  Lines.Add(std::string("  mech_prop_calc_type=") + MechPropCalcWords[MechPropCalcType == mpctVanin ? 1 : 0] + ";");
  TPlyCustomMat::Save(Lines);
}

// Rule of mixtures along the fibres: with the defaults, 1.3e9 * 0.35 + 6e6 * 0.65 = 4.589e8.
double TPlyFiberReinforcedMat::GetE1() const { return Ef() * Vff() + Em() * (1 - Vff()); }

double TPlyFiberReinforcedMat::Getmu12() const {
  const double Vf = Vff();
  if (MechPropCalcType == mpctLapin) return mu_f() * Vf + mu_m() * (1 - Vf);
  // g is the ratio of fibre to matrix shear modulus, each taken as E / (2 (1 + mu)); about 248
  // with the defaults. GetE2, GetG12 and GetG23 use the same ratio.
  const double g = Ef() * (mu_m() + 1) / (Em() * (mu_f() + 1));
  const double kf = 3 - 4 * mu_f(), km = 3 - 4 * mu_m();
  const double D = (1 - Vf) * (kf - 1) + g * (2 + Vf * (km - 1));
  // A fibre share of 0 gives mu_m, and a share of 1 reduces the expression to mu_f, a quick check
  // after any edit.
  return mu_m() - g * Vf * (km + 1) * (mu_m() - mu_f()) / D;
}

double TPlyFiberReinforcedMat::GetE2() const {
  const double Vf = Vff(), e = Ef() / Em(), E1 = GetE1();
  if (MechPropCalcType == mpctLapin) {
    const double d = e * mu_m() - mu_f();
    // With no fibre this reduces to Em, and with fibre only to Ef.
    return e * E1 / ((Vf + e * (1 - Vf)) * ((e - 1) * Vf + 1) - d * d * Vf * (1 - Vf));
  }
  const double Gm = Em() * 0.5 / (mu_m() + 1);
  const double g = Ef() * (mu_m() + 1) / (Em() * (mu_f() + 1));
  const double kf = 3 - 4 * mu_f(), km = 3 - 4 * mu_m();
  const double D = (1 - Vf) * (kf - 1) + g * (2 + Vf * (km - 1));
  const double mu12 = Getmu12();
  // The Vanin set yields the compliance 1/E2, so the terms are added first and inverted at the
  // end. It builds on E1 and mu12 of the same formula set; with no fibre the sum becomes 1/Em.
  const double inv = mu12 * mu12 / E1 + (km + 1) / (8 * Gm) *
                                            ((kf + 2 * g - 1) / D - 2 * (g - 1) * Vf / (1 - Vf + g * (km + Vf)));
  return 1 / inv;
}

// Reciprocity, mu21 / E2 = mu12 / E1, keeps the ply's stiffness matrix symmetric, which
// ComputeProperties relies on when it forms a single Q12.
double TPlyFiberReinforcedMat::Getmu21() const { return Getmu12() * GetE2() / GetE1(); }

double TPlyFiberReinforcedMat::GetG12() const {
  const double Vf = Vff(), Gm = Em() * 0.5 / (mu_m() + 1);
  const double g = Ef() * (mu_m() + 1) / (Em() * (mu_f() + 1));
  // Both formula sets share this expression. It runs from Gm with no fibre to Gm * g, the fibre's
  // own modulus, with fibre only.
  return Gm * (g * (1 + Vf) + (1 - Vf)) / (g * (1 - Vf) + (1 + Vf));
}

double TPlyFiberReinforcedMat::GetG23() const {
  const double Vf = Vff(), Gm = Em() * 0.5 / (mu_m() + 1);
  const double g = Ef() * (mu_m() + 1) / (Em() * (mu_f() + 1));
  // Fibre and matrix act in series here: 1/G23 is the share-weighted mean of their 1/G. With the
  // defaults this gives about 3.09e6.
  if (MechPropCalcType == mpctLapin) return Gm * g / (Vf + g * (1 - Vf));
  const double km = 3 - 4 * mu_m();
  return Gm * (1 - Vf + g * (km + Vf)) / (1 + km * (Vf + g * (1 - Vf)));
}

double TPlyFiberReinforcedMat::GetMassDensity() const { return ro_f() * Vff() + ro_m() * (1 - Vff()); }

// ---------------------------------------------------------------- TLaminaPly

TLaminaPly::TLaminaPly(TObject* Owner) : base::TReadWriteElement(Owner) {
  // The section is registered under the common base class because the concrete material changes
  // with the type. UpperClassCase compares against that same class and supplies the current
  // object.
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("ply_mat_data", TPlyCustomMat::StaticClass());
  fPlyMatType = pmtIsotropic;
  fPlyMatData = new TPlyIsotropicMat(this);
}

TLaminaPly::~TLaminaPly() { delete fPlyMatData; }

void TLaminaPly::SetPlyMatType(TPlyMatType Value) {
  // Keeping the object when the type is unchanged preserves its parameters. Otherwise the old
  // material is deleted, and pointers obtained earlier from PlyMatData no longer point to a live
  // object.
  if (fPlyMatData && Value == fPlyMatType) return;
  delete fPlyMatData;
  fPlyMatData = nullptr;
  fPlyMatType = Value;
  switch (Value) {
    case pmtOrthotropic: fPlyMatData = new TPlyOrthotropicMat(this); break;
    case pmtFiberReinforced: fPlyMatData = new TPlyFiberReinforcedMat(this); break;
    // A value outside the enum ends up as isotropic, and the stored type is corrected with it, so
    // Save can index its word table with fPlyMatType.
    default: fPlyMatType = pmtIsotropic, fPlyMatData = new TPlyIsotropicMat(this); break;
  }
}

void TLaminaPly::Assign(TLaminaPly& Ply) {
  if (&Ply == this) return;
  // If both plies have the same type, the material object stays and its values are overwritten;
  // otherwise reading the type line replaces it.
  ReadFromString(Ply.SaveAsString());
}

bool TLaminaPly::ReadParameter(const std::string& Key, const std::string& Value, int32_t&) {
  if (Key != "ply_mat_type") return false;
  for (int i = 0; i < 3; ++i)
    if (Value == PlyMatTypeWords[i]) {
      SetPlyMatType(TPlyMatType(i));
      return true;
    }
  return false;
}

void TLaminaPly::Save(TStringList& Lines) {
  // The type has to come before the section: reading it creates the right material, which then
  // receives the parameters. In the reverse order they would go to the previous material.
  Lines.Add(std::string("  ply_mat_type=") + PlyMatTypeWords[fPlyMatType] + ";");
  Lines.Add("with ply_mat_data;");
  fPlyMatData->Save(Lines);
}

base::TReadWriteElement* TLaminaPly::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef == TPlyCustomMat::StaticClass()) return fPlyMatData;
  return nullptr;
}

// ---------------------------------------------------------- TLaminaComposite

TLaminaComposite::TLaminaComposite() : base::TListReader(TLaminaPly::StaticClass(), "lamina_ply") {}

TLaminaPly* TLaminaComposite::Items(int Index) const {
  return Index >= 0 && Index < List.Count() ? dynamic_cast<TLaminaPly*>(List.Get(Index)) : nullptr;
}

double TLaminaComposite::TotalThickness() const {
  double h = 0;
  for (int i = 0; i < Count(); ++i) h += Items(i)->Thickness();
  return h;
}

void TLaminaComposite::AddPly(TLaminaPly* Ply) {
  if (!Ply) return;
  Ply->OwnerPointer = this;
  List.Add(Ply);
}

void TLaminaComposite::InsertPly(int Index, TLaminaPly* Ply) {
  if (!Ply) return;
  // The owner is set before the ply enters the list, as in AddPly; a null ply is ignored.
  Ply->OwnerPointer = this;
  List.Insert(Index, Ply);
}

void TLaminaComposite::RemovePly(TLaminaPly* Ply) { List.Remove(Ply); }

void TLaminaComposite::DeleteAll() { List.Clear(); }

void TLaminaComposite::Exchange(int Index1, int Index2) { List.Exchange(Index1, Index2); }

int TLaminaComposite::IndexOf(const TLaminaPly* Ply) const { return List.IndexOf(Ply); }

void TLaminaComposite::Assign(TLaminaComposite& Source) {
  if (&Source == this) return;
  // The text is taken before the old plies are cleared. ComputeProperties is not called here, so
  // the results need a new call after the copy.
  const std::string text = Source.SaveAsString();
  DeleteAll();
  ReadFromString(text);
}

bool TLaminaComposite::ComputeProperties() {
  const double H = TotalThickness();
  // Written as !(H > 0) so that a NaN thickness is refused as well as zero or a negative sum.
  if (Count() == 0 || !(H > 0)) return false;
  double rho = 0, A11 = 0, A12 = 0, A22 = 0, A16 = 0, A26 = 0, A66 = 0, A44 = 0, A55 = 0, A45 = 0;
  for (int k = 0; k < Count(); ++k) {
    const TLaminaPly& p = *Items(k);
    const double e1 = p.E1(), e2 = p.E2(), m12 = p.mu12(), m21 = p.mu21(), g12 = p.G12(), g13 = p.G13(),
                 g23 = p.G23(), t = p.Thickness();
    // Plane-stress stiffness of the ply in its own axes. By reciprocity m12 * Q22 equals m21 *
    // Q11, so one Q12 serves both directions.
    const double Q11 = e1 / (1 - m12 * m21), Q22 = e2 / (1 - m12 * m21), Q12 = m12 * Q22, Q66 = g12;
    // The factor is pi / 180, as the angle is in degrees. At 90 degrees c is practically 0, and
    // the ply's Q11 and Q22 swap their roles in A11 and A22.
    const double th = p.Angle() * 0.017453292519943295, s = std::sin(th), c = std::cos(th);
    const double s2c2 = s * s * c * c;
    A11 += t * (Q11 * c * c * c * c + 2 * (Q12 + 2 * Q66) * s2c2 + Q22 * s * s * s * s);
    A12 += t * ((Q11 + Q22 - 2 * (Q12 + 2 * Q66)) * s2c2 + Q12);
    A22 += t * (Q11 * s * s * s * s + 2 * (Q12 + 2 * Q66) * s2c2 + Q22 * c * c * c * c);
    // A16 and A26 change sign with the angle, so equal plies at +45 and -45 degrees cancel. They
    // enter the results only as squares or as their product, so a common sign convention for both
    // is enough.
    A16 += t * ((Q12 + 2 * Q66 - Q11) * s * c * c * c + (Q22 - Q12 - 2 * Q66) * s * s * s * c);
    A26 += t * ((Q12 + 2 * Q66 - Q11) * s * s * s * c + (Q22 - Q12 - 2 * Q66) * s * c * c * c);
    A66 += t * ((Q11 + Q22 - 2 * Q12 - 4 * Q66) * s2c2 + Q66);
    A55 += t * (g13 * c * c + g23 * s * s);
    A44 += t * (g13 * s * s + g23 * c * c);
    A45 += t * (g13 - g23) * s * c;
    rho += p.MassDensity() * t;
  }
  // Determinant of the symmetric 3x3 in-plane matrix; d1, d2 and d3 are its diagonal cofactors.
  // Delta / d1 is thus the stiffness in direction 1 with the other stresses free, and dividing by
  // H turns it into a modulus. One isotropic ply gives back its own E.
  const double Delta = A66 * (A11 * A22 - A12 * A12) + 2 * A12 * A16 * A26 - A22 * A16 * A16 - A11 * A26 * A26;
  const double d1 = A22 * A66 - A26 * A26, d2 = A11 * A66 - A16 * A16, d3 = A11 * A22 - A12 * A12;
  const double S = A55 * A44 - A45 * A45;
  const double r[8] = {Delta / (d1 * H),
                       Delta / (d2 * H),
                       (A12 * A66 - A16 * A26) / d1,
                       (A12 * A66 - A16 * A26) / d2,
                       Delta / (d3 * H),
                       S / (A55 * H),
                       S / (A44 * H),
                       rho / H};
  // A stack without in-plane or shear stiffness has no equivalent layer.
  if (Delta == 0 || d1 == 0 || d2 == 0 || d3 == 0 || A44 == 0 || A55 == 0) return false;
  // The quotients above may already be infinite or NaN, so they stay in r until both checks pass;
  // a refused stack leaves the earlier results intact.
  for (double v : r)
    if (!std::isfinite(v)) return false;
  // The order must match r, where G23 comes before G13. Density is the thickness-weighted mean:
  // 0.002 m at 7850 and 0.001 m at 1100 give 16.8 / 0.003 = 5600.
  E1 = r[0], E2 = r[1], mu12 = r[2], mu21 = r[3], G12 = r[4], G23 = r[5], G13 = r[6], MassDensity = r[7];
  return true;
}

}  // namespace zq::modules::ancf
