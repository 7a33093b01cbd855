#pragma once
// What the run passes of the simulation model share with their callers:
// the fixed vectors shown in animation windows, the identifier controls
// (IdentifierControl.h), the writers of the full configuration set, and
// the run-control values the passes read.

#include <cstdint>
#include <functional>
#include <string>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"
#include "sim/core/model/IdentifierControl.h"

namespace zq::model {
class TIdentifier;
}

namespace zq::sim {

enum TVectorType : int { vtNoType = 0, vtForce = 1, vtMoment = 2, vtVelocity = 3, vtAcceleration = 4 };

class TFixedVectorList;

// A vector drawn in animation windows with the point it is attached to.
class TFixedVector : public TObject {
  ZQ_CLASS(TFixedVector, TObject)
 public:
  int GLHandle = 0;
  TFixedVectorList* Owner = nullptr;
  std::string Name;
  void* Parent = nullptr;
  numerics::TVector3 Vector{0.0};
  numerics::TVector3 Point{0.0};
  TVectorType VectorType = vtNoType;
};

// Owning list of fixed vectors.
class TFixedVectorList : public numerics::TOOListOf<TFixedVector> {
 public:
  // Item i; null outside 0..Count - 1.
  TFixedVector* GetFixedVector(int i) const { return i >= 0 && i < Count() ? Get(i) : nullptr; }
  // Replaces item i (the old one is freed); nothing outside the list.
  void SetFixedVector(int i, TFixedVector* v) {
    if (i >= 0 && i < Count()) Put(i, v);
  }
  // A new vector owned by this list's caller until added: Owner is this list.
  TFixedVector* NewVector() {
    auto* v = new TFixedVector();
    v->Owner = this;
    return v;
  }
};

// The writers of the files of a full configuration set; an empty writer
// writes nothing. Each gets the path with its extension.
struct TFullCfgWriters {
  std::function<void(const std::string&)> Configuration;  // ".icf"
  std::function<void(const std::string&)> Parameters;     // ".par"
  std::function<void(const std::string&)> Initials;       // ".xv"
  // Present only while the external-library list, or a ballast, exists.
  std::function<void(const std::string&)> ExternalLibraries;  // ".sim"
  std::function<void(const std::string&)> Ballast;            // ".blt"
  std::function<void(const std::string&)> FinishConditions;   // ".fin", only into an existing file

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Configuration", Configuration);
    Visit("Parameters", Parameters);
    Visit("Initials", Initials);
    Visit("ExternalLibraries", ExternalLibraries);
    Visit("Ballast", Ballast);
    Visit("FinishConditions", FinishConditions);
  }
};
extern TFullCfgWriters FullCfgWriters;

// The readers of the set's files that belong to the external-library list
// and the ballast layer; empty while neither exists (the file is skipped).
struct TFullCfgReaders {
  std::function<void(const std::string&)> ExternalLibraries;  // ".sim"
  std::function<void(const std::string&)> Ballast;            // ".blt"

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ExternalLibraries", ExternalLibraries);
    Visit("Ballast", Ballast);
  }
};
extern TFullCfgReaders FullCfgReaders;

// Run-control values the passes read: 0 time integration, 1 and 2
// frequency tasks, 3 static or linear analysis.
extern int CalculationKind;
inline constexpr int TimeIntegrationKind = 0, StaticOrLinearAnalysisKind = 3;
// The calculation kind for the life of a scope, the kind of its start back
// at its end (also when an exception leaves the scope). A static analysis
// (StaticAnalysisKind) keeps the kind a caller has set already: a
// frequency task's equilibrium stays that task's.
class TCalculationKindScope {
 public:
  explicit TCalculationKindScope(int Kind) : fSaved(CalculationKind) { CalculationKind = Kind; }
  struct TStaticDefault {};
  static constexpr TStaticDefault StaticAnalysisKind{};
  explicit TCalculationKindScope(TStaticDefault) : fSaved(CalculationKind) {
    if (CalculationKind == TimeIntegrationKind) CalculationKind = StaticOrLinearAnalysisKind;
  }
  ~TCalculationKindScope() { CalculationKind = fSaved; }
  TCalculationKindScope(const TCalculationKindScope&) = delete;
  TCalculationKindScope& operator=(const TCalculationKindScope&) = delete;

 private:
  int fSaved;
};
// The abscissa of the analysis point a static or linear analysis records.
extern double AnalysisAbscissa;
// The user holds the run paused.
extern bool RunPaused;
// The output step of the run.
extern double AnimationStep;
// Compute the FEM offsets of the bushings at close contact.
extern bool FEMBushingOffset;
// The milliseconds tick the window move and size timing reads; tests
// replace it.
extern std::function<uint32_t()> SizeMoveTickCount;

class TTreeInfo;
class TSimSubsystem;
// The acceleration predictor handed to a subsystem's equations library
// (accVec, already dx[3]): the entries of every free joint that is not cut
// are packed, leaving out its dependent Euler parameter (the coordinate its
// Euler-parameter set marks, iqdepend); a set not yet compacted is left as
// it is.
void PackSubsystemPredictor(TSimSubsystem& Subsystem);
// Brings the time functions of the tree's subsystems up to time t: every
// rod joint and time-dependent elementary transformation of their
// time-function lists computes its value, rate and acceleration at t (the
// values themselves are read later by the joints).
void ComputeTimeFunctions(TTreeInfo& Tree, double t);

}  // namespace zq::sim
