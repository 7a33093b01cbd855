#pragma once
// The named functions a model takes from the equations libraries of its
// subsystems when they run on numeric equations: the functions of external
// forces and of "external" time functions.

#include <string>

namespace zq::model {
class TZQCustomObject;
}

namespace zq::sim {

// The function Name of a loaded equations library of a subsystem with
// numeric equations whose top model is Top (null when none has it).
void* ExternalFunctionOfModel(const model::TZQCustomObject* Top, const std::string& Name);

}  // namespace zq::sim
