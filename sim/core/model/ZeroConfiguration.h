#pragma once
// The zero configuration, in which the start of a run finds the bodies'
// reference places (and the force elements that find their attachment
// themselves take it): the start evaluates the model once in it, with the
// state kept aside and put back after.

#include <functional>

namespace zq::sim {

class TSimSubsystem;

// Joint coordinates zero: the coordinates of the subsystem's equations in
// the accepted and the predicted vectors; the velocities and the auxiliary
// coordinates beyond the equations stay.
void PutJointZeroConfiguration(TSimSubsystem& Subsystem);

// A subsystem of absolute coordinates, for which all zeros is no
// configuration, puts its own and answers true; false leaves the joint
// zero configuration. Set by the module of such subsystems.
extern std::function<bool(TSimSubsystem&)> PutOwnZeroConfiguration;

// The subsystem's own zero configuration where it has one, else the joint
// one.
void PutZeroConfiguration(TSimSubsystem& Subsystem);

}  // namespace zq::sim
