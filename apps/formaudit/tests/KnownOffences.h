#pragma once
// The audit's offences as keys (where, window, control and what, without the
// pixel figures that say by how much) and the list of those still known:
// an offence that is not on it fails its test; one that left is reported so
// that its line is taken out.

#include <set>
#include <string>
#include <vector>

#include "platform/ui/testing/LayoutAudit.h"

namespace zq::testing {

// "Where | Window / Control: problem", the figures after the problem's kind
// left out.
std::string OffenceKey(const std::string& Where, const ui::testing::TLayoutOffence& Offence);

// The known offences of one place (the keys that start with "Where | ").
std::set<std::string> KnownOffences(const std::string& Where);

// Fails the running test for every offence not known at Where (with the
// whole description), and prints the known ones that are gone.
void ExpectOnlyKnownOffences(const std::string& Where, const std::vector<ui::testing::TLayoutOffence>& Offences);

}  // namespace zq::testing
