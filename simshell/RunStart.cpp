/*
 * Settles the variable list's file and name for a run and builds the text of the information page.
 * InspectorInformation takes mass data from the main object and settings from the sim globals,
 * turns them into text with the small formatting helpers and passes each pair through
 * InformationLine so that the values line up. The functions keep no state, so the page shows what
 * the globals hold at the moment of the call.
 */
#include "simshell/RunStart.h"

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::simshell {

TVariableListNaming VariableListForRun(const std::string& Name, const std::string& FileName,
                                       const std::string& ModelFolder) {
  namespace fs = std::filesystem;
  TVariableListNaming r{FileName, Name};
  if (Name.empty()) {
    // The extension stays in the name: "/m/run1.var" gives "run1.var".
    r.Name = fs::path(FileName).filename().string();
  } else if (fs::path(Name).has_parent_path()) {
    r.FileName = Name + ".var";
  } else {
    // The suffix is appended as text, so a dot in the name survives: "v1.2" in folder "/m" gives
    // "/m/v1.2.var".
    r.FileName = (fs::path(ModelFolder) / (Name + ".var")).string();
  }
  return r;
}

std::string InformationLine(const std::string& Label, const std::string& Value) {
  std::string s = Label;
  // Counts characters and not bytes, since a label with non-ASCII letters would otherwise get too
  // few blanks. A label of 20 characters gets 5; one of 25 or more gets none and the value follows
  // it directly.
  for (int n = Utf8Length(Label); n < 25; ++n) s += ' ';
  return s + Value;
}

std::string InformationMethodName(int Method) {
  switch (Method) {
    case 0: return "BDF";
    case 1: return "ABM";
    case 5: return "PARK";
    case 8: return "Gear 2";
    case 9: return "Park Parallel";
    default: return "";
  }
}

std::string InformationMassText(double Mass) {
  // Fixed format would show a small mass such as 0.0002 as 0.000, so masses up to and including 1
  // keep their significant digits instead; 12.3456 becomes 12.346.
  return Mass > 1 ? FloatToStrF(Mass, ffFixed, 8, 3) : FloatToStrF(Mass, ffGeneral, 8, 8);
}

namespace {
std::string General8(double v) { return FloatToStrF(v, ffGeneral, 8, 8); }
// The vector's components are numbered from 1.
std::string Triple(const numerics::TVector3& v, int Decimals) {
  auto f = [&](double x) { return FloatToStrF(x, ffFixed, 7, Decimals); };
  return "(" + f(v._[1]) + ", " + f(v._[2]) + ", " + f(v._[3]) + ")";
}
std::string YesNo(bool v) { return base::LocalisedStrings(v ? 109 : 110); }
}  // namespace

std::vector<std::string> InspectorInformation(const std::string& FinishCondition,
                                              const std::string& VariableListFile) {
  using base::LocalisedStrings;
  std::vector<std::string> lines;
  double mass = 0;
  numerics::TVector3 centre(0.0), inertia(0.0);
  // Without a model that is ready for computations the zeros above are shown, and the page keeps
  // the same lines.
  if (sim::MainObject && sim::MainObject->ReadyForComputations) {
    mass = sim::MainObject->TotalMass();
    centre = sim::MainObject->CenterOFMass();
    inertia = sim::MainObject->MomentsOFInerta();
  }
  lines.push_back(InformationLine(LocalisedStrings(776), InformationMassText(mass)));
  lines.push_back(InformationLine(LocalisedStrings(40229), Triple(centre, 3)));
  lines.push_back(InformationLine(LocalisedStrings(1886), Triple(inertia, 1)));
  // Gives a line of 25 blanks, not an empty string like the last line of the page.
  lines.push_back(InformationLine("", ""));
  lines.push_back(InformationLine(LocalisedStrings(1969), FinishCondition));
  lines.push_back(InformationLine(LocalisedStrings(102), InformationMethodName(sim::IntegrationMethod)));
  lines.push_back(InformationLine(LocalisedStrings(103), General8(sim::ErrorTolerance)));
  lines.push_back(InformationLine(LocalisedStrings(107), General8(sim::OutputStep)));
  lines.push_back(InformationLine(LocalisedStrings(105), YesNo(sim::UseJacobians)));
  lines.push_back(InformationLine(LocalisedStrings(106), YesNo(sim::SaveXVA)));
  // The file is named only when one is given and automatic variables are switched on; either one
  // missing gives the plain "no" text.
  lines.push_back(InformationLine(LocalisedStrings(108), !VariableListFile.empty() && sim::UseAutoVars
                                                             ? LocalisedStrings(109) + " (" + VariableListFile + ")"
                                                             : LocalisedStrings(110)));
  lines.push_back("");
  return lines;
}

}  // namespace zq::simshell
