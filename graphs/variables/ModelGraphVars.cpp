/*
 * Fills a variable graph window from three sources: a variable list in memory, the coordinates of
 * the open model, or a list file. Each path ends in GraphVarOf, which wraps a descriptor in a new
 * graph variable that is handed straight to the window. AddVariablesFromFile loads and filters a
 * list, then passes it to AddListVariables, which empties its variables of their data.
 */
#include "graphs/variables/ModelGraphVars.h"

#include <filesystem>
#include <memory>

#include "graphs/variables/VarGraphs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "results/CoordVarInfo.h"
#include "results/VariableList.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::graphs {

namespace {

// A graph variable standing for the descriptor, with the standard events.
TCustomGraphVar* GraphVarOf(std::unique_ptr<TObject> Data, const std::string& Name) {
  // The descriptor moves into the variable before the standard events are bound.
  // SetStandardVarEvents may be unset, which leaves the events unbound, and an empty Name sets
  // none.
  auto* v = new TCustomGraphVar;
  v->SetData(std::move(Data));
  if (results::SetStandardVarEvents) results::SetStandardVarEvents(*v);
  if (!Name.empty()) v->SetName(Name);
  return v;
}

}  // namespace

int AddListVariables(TZQVarGraphs& Window, results::TVariableList& List) {
  int n = 0;
  Window.BeginUpdate();
  for (const auto& page : List.Pages)
    for (const auto& var : page->VarsList) {
      // Read in its own statement because ReleaseData takes the data object away and the
      // evaluation order of call arguments is unspecified.
      const std::string name = var->GetName();
      Window.AddGraphVar(GraphVarOf(var->ReleaseData(), name), true);
      ++n;
    }
  Window.EndUpDate();
  return n;
}

int AddCoordinateVariables(TZQVarGraphs& Window) {
  int n = 0;
  Window.BeginUpdate();
  // Both numberings start at 1. A null subsystem is skipped but keeps its number: with 2
  // coordinates, null and 1 coordinate, v_isubs runs 1, 1, 3 and the result is 3.
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(s);
    if (!ss) continue;
    for (int k = 1; k <= ss->VarCount(); ++k) {
      auto info = std::make_unique<results::TCoordVarInfo>(nullptr);
      info->v_isubs = s;
      info->v_nr = k;
      info->v_loctype = 0;
      info->SetStandardIdentifier();
      const std::string name = info->v_ident;
      Window.AddGraphVar(GraphVarOf(std::move(info), name), true);
      ++n;
    }
  }
  Window.EndUpDate();
  return n;
}

bool AddVariablesFromFile(TZQVarGraphs& Window, const std::string& FileName, std::string& Error) {
  std::error_code ec;
  // The error_code overload reports failure as false instead of throwing, so a missing path or a
  // directory ends here with Error set.
  if (!std::filesystem::is_regular_file(FileName, ec)) {
    Error = "Cannot read the file " + FileName;
    return false;
  }
  results::TVariableList list;
  if (!list.LoadFromFile(FileName, 1, true)) {
    Error = "Cannot read the file " + FileName;
    return false;
  }
  // The case of the extension does not matter, and anything other than .tgr takes the filtering
  // path below.
  const bool stored = LowerCase(std::filesystem::path(FileName).extension().string()) == ".tgr";
  if (stored) {
    // The stored values beside the description: static curves.
    if (list.Files.empty()) list.SetFileName(FileName);
    list.SetFilePropertiesForVariables(true);
  }
  if (!stored) {
    // Variables the model lacks are left out: those the list's reading
    // found so (and reported), and, when it could not check them, those
    // that do not fit now (reported here; in batch runs into the log).
    for (const auto& page : list.Pages)
      for (auto it = page->VarsList.begin(); it != page->VarsList.end();) {
        results::TVariableInfo* info = (*it)->Info();
        bool needSetName = false;
        bool fits = info && !info->Ignored;
        if (fits && !info->CheckCompatibilityWithCurrentObject(needSetName, false)) {
          fits = false;
          std::string text = base::LocalisedStrings(1887);
          if (text.empty()) text = "The variable %s (%s) is ignored.";
          base::ShowProgramMessage(Format(text, {info->v_ident, info->v_comment}), base::mtWarning, {base::mbOK}, 0,
                                   false);
        }
        // Erase returns the following element, so none is skipped. An entry without an Info is
        // kept even though fits is false.
        it = fits || !info ? std::next(it) : page->VarsList.erase(it);
      }
  }
  AddListVariables(Window, list);
  return true;
}

}  // namespace zq::graphs
