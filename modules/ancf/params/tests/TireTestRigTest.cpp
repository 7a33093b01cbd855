// The tire test rig's values: the items and their defaults, the binding to
// the model's identifiers when the set is made ("fz" before "tireload",
// numbers only), the ground speed following its identifier, the ground body
// taken from the model, and nothing of the set in the tire's record.

#include <gtest/gtest.h>

#include <string>

#include "base/LocalisedStrings.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/params/TireTestRig.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

// A simulated model of the identifiers given (name, value; a value text that
// is no number makes an expression identifier), for the set's lifetime.
class TRigModel {
 public:
  TRigModel() {
    top.SetName("rig");
    top.SetSimGlobalIndex(1);
    old = model::SimulationDataServices;
    model::SimulationDataServices.ModelObject = [this] { return static_cast<model::TZQCustomObject*>(&top); };
    model::SimulationDataServices.SubsystemModel = [this](int) {
      return static_cast<model::TZQCustomObject*>(&top);
    };
  }
  ~TRigModel() { model::SimulationDataServices = old; }
  model::TIdentifier* Add(const std::string& Name, double Value) {
    model::TIdentifier* i = top.IdentifierList->AddIdentifier(Name, Value, true, model::posLast, "");
    top.IdentifierList->RefreshNumeric();
    return i;
  }
  model::TZQMBSObject top;

 private:
  model::TSimulationDataServices old;
};

}  // namespace

// A model without any of the identifiers: the defaults, nothing bound, and
// every item a number only.
TEST(TireTestRig, DefaultsWithoutIdentifiers) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  TRigModel m;
  TObject tire;
  TTireTestRigParameters r(&tire);
  EXPECT_EQ(r.Tire, &tire);
  EXPECT_EQ(r.OwnerPointer, &tire);
  struct TRow {
    const char* Key;
    const char* Name;  // null: localised
    double Value;
    const char* Default;
  } rows[] = {
      {"tr_v0", nullptr, 1, "v0"},
      {"tr_fz", "Load", 500, "fz"},
      {"tr_r", "Static radius", 0, "r_contact"},
      {"tr_sx", "Longitudinal slip", 0, "sx"},
      {"tr_alpha", "Slip angle", 0, "alpha"},
      {"tr_gamma", "Camber angle", 0, "gamma"},
  };
  ASSERT_EQ(r.NIdents(), 6);
  for (int i = 0; i < 6; ++i) {
    model::TIdentifierData* d = r.GetIdentifierData(i);
    EXPECT_EQ(d->SaveName, rows[i].Key);
    if (rows[i].Name) {
      EXPECT_EQ(d->DisplayName, rows[i].Name);
    }
    EXPECT_EQ(d->GetIdentifierValue(), rows[i].Value) << rows[i].Key;
    EXPECT_EQ(d->DefaultName, rows[i].Default) << rows[i].Key;
    EXPECT_FALSE(d->CanExpression) << rows[i].Key;
    EXPECT_EQ(d->Identifier(), nullptr) << rows[i].Key;
  }
  EXPECT_EQ(r.GetIdentifierData(0)->DisplayName, "Ground speed");
  EXPECT_EQ(r.V0(), 1);
  EXPECT_EQ(r.SimGroundBody, nullptr);
}

// "v0" and "tireload" in the model: the speed item is bound to v0 and the
// speed follows the identifier when it changes; the load item is bound to
// tireload. The other items find theirs.
TEST(TireTestRig, BindsToTheModelsIdentifiers) {
  TRigModel m;
  model::TIdentifier* v0 = m.Add("v0", 12.5);
  model::TIdentifier* load = m.Add("tireload", 4200);
  model::TIdentifier* sx = m.Add("sx", 0.05);
  model::TIdentifier* gamma = m.Add("gamma", 0.02);
  TObject tire;
  TTireTestRigParameters r(&tire);
  EXPECT_EQ(r.GetIdentifierData(0)->Identifier(), v0);
  EXPECT_EQ(r.V0(), 12.5);
  v0->SetValue(20);
  EXPECT_EQ(r.V0(), 20);
  v0->SetValue(-3.5);
  EXPECT_EQ(r.V0(), -3.5);
  EXPECT_EQ(r.GetIdentifierData(1)->Identifier(), load);
  EXPECT_EQ(r.GetIdentifierData(1)->GetIdentifierValue(), 4200);
  EXPECT_EQ(r.GetIdentifierData(2)->Identifier(), nullptr);
  EXPECT_EQ(r.GetIdentifierData(3)->Identifier(), sx);
  EXPECT_EQ(r.GetIdentifierData(4)->Identifier(), nullptr);
  EXPECT_EQ(r.GetIdentifierData(5)->Identifier(), gamma);
  EXPECT_EQ(r.GetIdentifierData(5)->GetIdentifierValue(), 0.02);
}

// "fz" is tried before "tireload"; an expression identifier is not taken
// by an item of numbers only.
TEST(TireTestRig, LoadPrefersFzAndTakesNumbersOnly) {
  {
    TRigModel m;
    m.Add("tireload", 4200);
    model::TIdentifier* fz = m.Add("fz", 3100);
    TTireTestRigParameters r(nullptr);
    EXPECT_EQ(r.GetIdentifierData(1)->Identifier(), fz);
    EXPECT_EQ(r.GetIdentifierData(1)->GetIdentifierValue(), 3100);
  }
  {
    TRigModel m;
    model::TIdentifier* base = m.Add("vbase", 8);
    model::TIdentifier* v0 = m.Add("v0", 0);
    v0->SetExpression("vbase*2");
    m.top.IdentifierList->RefreshNumeric();
    ASSERT_FALSE(v0->Numerical());
    TTireTestRigParameters r(nullptr);
    EXPECT_EQ(r.GetIdentifierData(0)->Identifier(), nullptr);
    EXPECT_EQ(r.V0(), 1);
    (void)base;
  }
}

// The ground body comes from the model when the set is made.
TEST(TireTestRig, GroundBodyFromTheModel) {
  TRigModel m;
  auto* ground = reinterpret_cast<sim::TSimRigidBody*>(&m);  // only compared
  TTireTestRigParameters::GroundBodyOfModel = [ground] { return ground; };
  {
    TTireTestRigParameters r(nullptr);
    EXPECT_EQ(r.SimGroundBody, ground);
  }
  TTireTestRigParameters::GroundBodyOfModel = [] { return static_cast<sim::TSimRigidBody*>(nullptr); };
  {
    TTireTestRigParameters r(nullptr);
    EXPECT_EQ(r.SimGroundBody, nullptr);
  }
  TTireTestRigParameters::GroundBodyOfModel = nullptr;
}

// The rig has no section in the tire's record: nothing of it is written.
TEST(TireTestRig, NothingOfItInTheTiresRecord) {
  TTireANCFParam a(nullptr);
  TStringList lines;
  a.Save(lines);
  for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i].find("tr_"), std::string::npos) << lines[i];
}
