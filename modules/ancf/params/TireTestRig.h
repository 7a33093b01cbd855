#pragma once
// The values of a tire test rig: a model of a ground body and one ANCF tire
// run so that the ground moves under the tire at a given speed while the
// tire is held at a given load, slip and angles. The tire makes the set when
// it first initialises for a run and owns it.
//
// Every item is a number only (no expression) and is bound, when the set is
// made, to the first numeric identifier of its default name in the
// simulated model or its sub-models:
//   tr_v0     1    "v0"
//   tr_fz     500  "fz", and when there is none "tireload"
//   tr_r      0    "r_contact"
//   tr_sx     0    "sx"
//   tr_alpha  0    "alpha"
//   tr_gamma  0    "gamma"
// The set has no section of its own in the tire's record: its values live in
// the model's identifiers, and nothing of it is written with the tire.

#include <functional>

#include "model/data/DataSets.h"

namespace zq::sim {
class TSimRigidBody;
}

namespace zq::modules::ancf {

class TTireTestRigParameters : public model::TCustomDataSet {
  ZQ_RW_CLASS(TTireTestRigParameters, model::TCustomDataSet)
 public:
  // Tire: the tire that owns the set.
  explicit TTireTestRigParameters(TObject* Tire);
  void InitData(int Index, model::TCustomData* Item) override;

  // The rig's ground speed: the current value of tr_v0 (of "v0" when bound).
  double V0() const;

  // The simulation body of the model's ground body when the set was made;
  // null without one. Not owned.
  sim::TSimRigidBody* SimGroundBody = nullptr;
  // Not owned.
  TObject* Tire = nullptr;

  // The simulation body of the simulated model's ground body, or null; the
  // ANCF simulation unit installs it (unset, no set has a ground body).
  static std::function<sim::TSimRigidBody*()> GroundBodyOfModel;
};

}  // namespace zq::modules::ancf
