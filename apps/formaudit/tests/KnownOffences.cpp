/*
 * Turns layout offences into text keys and checks them against a list file in the source tree.
 * ExpectOnlyKnownOffences builds a key for each offence and looks it up among the listed keys of
 * the same place. Both sides must match exactly, so a change to the key format orphans the listed
 * lines.
 */
#include "apps/formaudit/tests/KnownOffences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace zq::testing {

namespace {

const char* const KnownListFile = "apps/formaudit/tests/known_offences.txt";

// The problem up to where its figures begin.
std::string ProblemKind(const std::string& Problem) {
  for (const char* kind : {"extends past its parent's visible area", "too narrow to show a value"})
    if (Problem.rfind(kind, 0) == 0) return kind;
  // Cuts after the closing quote: `caption cut: "Save" needs 40` becomes `caption cut: "Save"`.
  // Searching from the end keeps a caption that itself contains `" needs ` whole.
  if (const size_t at = Problem.rfind("\" needs "); Problem.rfind("caption cut: ", 0) == 0 && at != std::string::npos)
    return Problem.substr(0, at + 1);
  return Problem;
}

const std::set<std::string>& AllKnown() {
  // Read once per process; if the file can't be opened the set stays empty and every offence
  // counts as new.
  static const std::set<std::string> known = [] {
    std::set<std::string> s;
    std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/" + KnownListFile);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') s.insert(line);
    return s;
  }();
  return known;
}

}  // namespace

std::string OffenceKey(const std::string& Where, const ui::testing::TLayoutOffence& Offence) {
  return Where + " | " + Offence.Window + " / " + Offence.Control + ": " + ProblemKind(Offence.Problem);
}

std::set<std::string> KnownOffences(const std::string& Where) {
  std::set<std::string> s;
  // The separator keeps place "Main" from matching keys of "MainForm".
  const std::string prefix = Where + " | ";
  for (const std::string& k : AllKnown())
    if (k.rfind(prefix, 0) == 0) s.insert(k);
  return s;
}

void ExpectOnlyKnownOffences(const std::string& Where, const std::vector<ui::testing::TLayoutOffence>& Offences) {
  const std::set<std::string> known = KnownOffences(Where);
  std::set<std::string> seen;
  std::string fresh;
  for (const auto& o : Offences) {
    const std::string key = OffenceKey(Where, o);
    seen.insert(key);
    if (!known.count(key)) fresh += key + "  (" + o.Problem + ")\n";
  }
  EXPECT_TRUE(fresh.empty()) << "Offences not on the known list (" << KnownListFile << "):\n" << fresh;
  for (const std::string& k : known)
    if (!seen.count(k)) std::printf("gone from the audit, take it off the known list: %s\n", k.c_str());
  // The current list of the place, for the known list's upkeep.
  if (const char* out = std::getenv("ZQ_AUDIT_LIST"); out && *out) {
    // Appends, so successive calls accumulate; a rerun repeats lines, which the set merges on
    // loading.
    std::ofstream f(out, std::ios::app);
    for (const std::string& k : seen) f << k << '\n';
  }
}

}  // namespace zq::testing
