/*
 * Builds a tire test rig's items from one table and binds them to model identifiers by name. The
 * constructor takes the ground body from an optional hook, then sizes the set; InitData fills one
 * item from its row.
 */
#include "modules/ancf/params/TireTestRig.h"

#include "base/LocalisedStrings.h"

namespace zq::modules::ancf {

namespace {

// The caption of the rig's ground speed.
constexpr int TextRigSpeed = 4036;

}  // namespace

std::function<sim::TSimRigidBody*()> TTireTestRigParameters::GroundBodyOfModel;

TTireTestRigParameters::TTireTestRigParameters(TObject* Tire) : model::TCustomDataSet(Tire), Tire(Tire) {
  if (GroundBodyOfModel) SimGroundBody = GroundBodyOfModel();
  // Must equal the row count and the index limit in InitData.
  SetNIdents(6);
}

void TTireTestRigParameters::InitData(int Index, model::TCustomData* Item) {
  auto* item = dynamic_cast<model::TIdentifierData*>(Item);
  if (Index < 0 || Index >= 6 || !item) return;
  struct TRow {
    const char* Key;
    const char* DisplayName;  // null: the localised caption
    double Default;
    const char* Ident;
  };
  // The row position is the item index: V0 reads 0, the load's second lookup tests 1 and the
  // skipped default tests 2, so reordering rows breaks them.
  static const TRow rows[6] = {
      {"tr_v0", nullptr, 1, "v0"},         {"tr_fz", "Load", 500, "fz"},
      {"tr_r", "Static radius", 0, "r_contact"}, {"tr_sx", "Longitudinal slip", 0, "sx"},
      {"tr_alpha", "Slip angle", 0, "alpha"},    {"tr_gamma", "Camber angle", 0, "gamma"},
  };
  const TRow& row = rows[Index];
  item->DisplayName = row.DisplayName ? std::string(row.DisplayName) : base::LocalisedStrings(TextRigSpeed);
  item->SaveName = row.Key;
  // The static radius keeps the item's initial value.
  if (Index != 2) item->SetValue(row.Default);
  item->CanExpression = false;
  item->DefaultName = row.Ident;
  item->SetDefaultIdentifierAnySubs();
  if (Index == 1 && !item->Identifier()) {
    item->DefaultName = "tireload";
    item->SetDefaultIdentifierAnySubs();
    // With neither name found, the item goes back to "fz" instead of keeping "tireload".
    if (!item->Identifier()) item->DefaultName = row.Ident;
  }
}

double TTireTestRigParameters::V0() const { return GetIdentifierData(0)->GetIdentifierValue(); }

}  // namespace zq::modules::ancf
