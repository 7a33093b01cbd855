/*
 * Ties a model variable defined by an integral to one velocity of a subsystem for the length of a
 * run. While a TSimDiff lives, reading its variable leads through ExtCompute to VarValue, and
 * DiffVariableRightHandSides stores the value of its expression as the matching derivative. A
 * separate function lists the saved configurations on disk.
 */
#include "sim/core/tree/SimDiff.h"

#include <filesystem>

#include "base/FileDialogs.h"
#include "expr/Parser.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQCustomObject.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

TSimDiff::TSimDiff(model::TZQVariable* AOwner, int aCoorIndex)
    : TSimBasicElement(AOwner), Owner(AOwner), CoorIndex(aCoorIndex) {
  if (!Owner) return;
  // The callback holds a bare this, so the destructor must clear it before the object goes.
  Owner->ExtCompute = [this] { return VarValue(); };
  if (model::TZQCustomObject* o = Owner->ElOwner()) CoorSubs = o->SimGlobalIndex();
}

TSimDiff::~TSimDiff() {
  // The variable reads its own expression again after the run.
  if (Owner) Owner->ExtCompute = nullptr;
}

double TSimDiff::VarValue() const {
  const TSimSubsystem* s = GetSimSubsystem(CoorSubs);
  // Coordinates count from 1, so with VarCount() = 6 the indices 1 to 6 are read and 0 or 7 gives
  // 0.
  if (!s || CoorIndex < 1 || CoorIndex > s->VarCount()) return 0.0;
  const numerics::VectRPtr v = s->CurrentV();
  return v ? v[CoorIndex] : 0.0;
}

double TSimDiff::RightHandSide() {
  if (!Owner) return 0.0;
  if (!Owner->EvaluatorList) Owner->InitRapidParser();
  return Owner->EvaluatorList ? Owner->EvaluatorList->GetEvaluate(0) : 0.0;
}

void DiffVariableRightHandSides(TSimSubsystem& Subsystem, numerics::VectRPtr B2) {
  if (!B2) return;
  for (int k = 0; k < Subsystem.DiffVarList.Count(); ++k) {
    auto* d = dynamic_cast<TSimDiff*>(Subsystem.DiffVarList.Get(k));
    if (d && d->CoorIndex >= 1 && d->CoorIndex <= Subsystem.SizeCount()) B2[d->CoorIndex] = d->RightHandSide();
  }
}

std::unique_ptr<TStringList> ConfigurationNameList(const std::string& Mask) {
  auto result = std::make_unique<TStringList>();
  const std::string folder = std::filesystem::path(Mask).parent_path().string();
  auto found = base::FindFilesToList(Mask, 0);
  for (int i = 0; i < found->Count(); ++i) {
    // For a match run1.icf the name is run1, kept only if run1.par is a regular file.
    const std::string name = base::ExtractFileNameNoExt((*found)[i]);
    std::error_code ec;
    const std::filesystem::path par = std::filesystem::path(folder) / (name + ".par");
    if (std::filesystem::is_regular_file(par, ec)) result->Add(name);
  }
  return result;
}

}  // namespace zq::sim
