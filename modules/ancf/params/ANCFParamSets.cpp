/*
 * Holds the editable numbers of a flexible body in four sets and hands them out as plain values. A
 * set asks for a fixed number of items in its constructor, InitData gives the item at each index
 * its key, shown name and default, and the getters read the same indexes back through Ident. The
 * index is the only link between these steps, so the count, the InitData cases and the getters of
 * a set have to change together. The sets share no state with each other.
 */
#include "modules/ancf/params/ANCFParamSets.h"

#include <exception>

#include "base/LocalisedStrings.h"
#include "platform/rtl/Format.h"

namespace zq::modules::ancf {

namespace {

using base::LocalisedStrings;

constexpr int TextDensity = 2435, TextYoungsModulus = 190019, TextPoissonsRatio = 2431, TextShearModulus = 2432;

// One item of a set: key, display name and default.
void Name(model::TCustomData* Item, const char* Key, const std::string& DisplayName, double Default) {
  // The key names the value in saved text and does not depend on the language; the display name is
  // built from localised texts and may differ from one language to the next.
  Item->SaveName = Key;
  Item->DisplayName = DisplayName;
  Item->SetValue(Default);
}

// A bound model identifier takes precedence over the item's own number, so two calls can give
// different results if the model changes in between. Index is not checked here; the getters pass
// constants below their set's item count.
double Ident(const model::TCustomDataSet& Set, int Index) {
  return Set.GetIdentifierData(Index)->GetIdentifierValue();
}

// Text N with its one argument (the text and the argument when the text
// takes none).
std::string TextWith(int N, const char* Argument) {
  // The lookup stays outside the try block, so only a failure to format leads to the fallback,
  // which turns a text T into "T Beta" for the argument "Beta".
  const std::string text = LocalisedStrings(N);
  try {
    return Format(text, {Argument});
  } catch (const std::exception&) {
    return text + " " + Argument;
  }
}

// Guard for the InitData methods. dynamic_cast gives null for a null item too, so a null item, one
// of another kind or an index outside 0 to Count - 1 is left untouched. The switches rely on this:
// their default case stands for the last valid indexes, not for arbitrary ones.
bool IsIdentifierItem(int Index, int Count, model::TCustomData* Item) {
  return Index >= 0 && Index < Count && dynamic_cast<model::TIdentifierData*>(Item) != nullptr;
}

}  // namespace

// ------------------------------------------------------------ TIsotropicMaterial

TIsotropicMaterial::TIsotropicMaterial(TObject* Owner) : model::TCustomDataSet(Owner) { SetNIdents(3); }

void TIsotropicMaterial::InitData(int Index, model::TCustomData* Item) {
  if (!IsIdentifierItem(Index, 3, Item)) return;
  switch (Index) {
    case 0: Name(Item, "ro", LocalisedStrings(TextDensity), 7850); break;
    case 1: Name(Item, "em", LocalisedStrings(TextYoungsModulus), 2.1e11); break;
    default: Name(Item, "mu", LocalisedStrings(TextPoissonsRatio), 0.27); break;
  }
}

double TIsotropicMaterial::MassDensity() const { return Ident(*this, 0); }
double TIsotropicMaterial::YoungsModulus() const { return Ident(*this, 1); }
double TIsotropicMaterial::PoissonsRatio() const { return Ident(*this, 2); }

// ---------------------------------------------------------- TOrthotropicMaterial

TOrthotropicMaterial::TOrthotropicMaterial(TObject* Owner) : model::TCustomDataSet(Owner) { SetNIdents(6); }

void TOrthotropicMaterial::InitData(int Index, model::TCustomData* Item) {
  if (!IsIdentifierItem(Index, 6, Item)) return;
  switch (Index) {
    case 0: Name(Item, "ro", LocalisedStrings(TextDensity), 7850); break;
    case 1: Name(Item, "em1", LocalisedStrings(TextYoungsModulus) + " 1", 2.1e11); break;
    case 2: Name(Item, "em2", LocalisedStrings(TextYoungsModulus) + " 2", 2.1e11); break;
    case 3: Name(Item, "mu12", LocalisedStrings(TextPoissonsRatio) + " 12", 0.27); break;
    default: {
      // The shear moduli start from what em1 and mu12 hold now (their
      // defaults, the items being made in index order); later changes of
      // those do not reach them.
      const double g = GetIdentifierData(1)->Value() * 0.5 / (1 + GetIdentifierData(3)->Value());
      // With the defaults, g is 2.1e11 * 0.5 / 1.27, about 8.27e10, the isotropic relation G = E /
      // (2 (1 + mu)). Items 1 and 3 are read here, so they must keep lower indexes than the two
      // shear moduli.
      if (Index == 4)
        Name(Item, "sm12", LocalisedStrings(TextShearModulus) + " 12", g);
      else
        Name(Item, "sm1z", LocalisedStrings(TextShearModulus) + " 23", g);
      break;
    }
  }
}

double TOrthotropicMaterial::MassDensity() const { return Ident(*this, 0); }
double TOrthotropicMaterial::YoungsModulus1() const { return Ident(*this, 1); }
double TOrthotropicMaterial::YoungsModulus2() const { return Ident(*this, 2); }
double TOrthotropicMaterial::PoissonsRatio12() const { return Ident(*this, 3); }
double TOrthotropicMaterial::ShearModulus12() const { return Ident(*this, 4); }
double TOrthotropicMaterial::ShearModulus1z() const { return Ident(*this, 5); }

// ------------------------------------------------------------- TConstraintsParam

TConstraintsParam::TConstraintsParam(TObject* Owner) : model::TCustomDataSet(Owner) { SetNIdents(4); }

void TConstraintsParam::InitData(int Index, model::TCustomData* Item) {
  if (!IsIdentifierItem(Index, 4, Item)) return;
  switch (Index) {
    // The order is translational then angular stiffness, followed by the same pair for damping.
    // The angular defaults are lower, by a factor of 100 for stiffness and 10 for damping.
    case 0: Name(Item, "klocking", LocalisedStrings(2426), 1e10); break;
    case 1: Name(Item, "kalocking", LocalisedStrings(2427), 1e8); break;
    case 2: Name(Item, "dlocking", LocalisedStrings(2428), 1000); break;
    default: Name(Item, "dalocking", LocalisedStrings(2429), 100); break;
  }
}

double TConstraintsParam::KLocking() const { return Ident(*this, 0); }
double TConstraintsParam::KALocking() const { return Ident(*this, 1); }
double TConstraintsParam::DLocking() const { return Ident(*this, 2); }
double TConstraintsParam::DALocking() const { return Ident(*this, 3); }

// --------------------------------------------------------------- TGeneralOptions

TGeneralOptions::TGeneralOptions(TObject* Owner) : model::TCustomDataSet(Owner) { SetNIdents(6); }

void TGeneralOptions::InitData(int Index, model::TCustomData* Item) {
  if (!IsIdentifierItem(Index, 6, Item)) return;
  switch (Index) {
    case 0: Name(Item, "beta", TextWith(2355, "Beta"), 0); break;
    // This item is held in percent, as its display name tells the user. A change of unit here
    // needs a matching change of the factor in DampingRatio.
    case 1: Name(Item, "dratio", LocalisedStrings(1000) + " (%)", 3); break;
    case 2: Name(Item, "pressure", LocalisedStrings(70095), 0); break;
    case 3: Name(Item, "i_error", LocalisedStrings(103), 1e-10); break;
    case 4: Name(Item, "fict_freq", LocalisedStrings(2436) + " (" + LocalisedStrings(10503) + ")", 2500); break;
    default: Name(Item, "psi_stiff", LocalisedStrings(2437), 0.1); break;
  }
}

double TGeneralOptions::BetaDamping() const { return Ident(*this, 0); }
// The default of 3 comes out as 0.03. The other getters of this set return their item unscaled.
double TGeneralOptions::DampingRatio() const { return Ident(*this, 1) * 0.01; }
double TGeneralOptions::Pressure() const { return Ident(*this, 2); }
double TGeneralOptions::InternalError() const { return Ident(*this, 3); }
double TGeneralOptions::FictFrequency() const { return Ident(*this, 4); }
double TGeneralOptions::PsiStiffFactor() const { return Ident(*this, 5); }

}  // namespace zq::modules::ancf
