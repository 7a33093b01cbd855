#pragma once
// The start-up of the pneumatics: the single manager, the configuration
// text's reader and writer of the pneumatic records (simshell::IcfPneumatics),
// and the run's hooks: the systems start and stop with the simulation model
// (after a check of their connections), compute after the subsystems'
// forces of the first tree and close every accepted step of it; the systems
// are emptied with the simulation model.

#include <iosfwd>
#include <string>

namespace zq::modules::pneumatics {

void InitPneumaticsUnit();
void FreePneumaticsUnit();

// The state of every system: per chamber its name, absolute pressure, air
// mass and temperature, per line node its pressure, the system's air and its
// change since the first step end. Lines of Indent and the text; nothing
// without systems.
std::string PneumaticsReport(const std::string& Indent);

}  // namespace zq::modules::pneumatics
