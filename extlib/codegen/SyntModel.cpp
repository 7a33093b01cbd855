/*
 * Builds single monomials as linked lists with packed exponents, and manages the lifetime of the
 * synthesis model that holds such lists. MakeTerm checks the engine state and the symbol, then
 * leaves packing to TermFromExponents; the model destructors return every list through
 * FreeTermList. The packing globals are shared by all terms, so terms built under different
 * settings cannot be compared word by word. InitSynthesisUnit sets nine exponents per word and
 * should therefore run before terms are built.
 */
#include "extlib/codegen/SyntModel.h"

#include <algorithm>
#include <cmath>

#include "base/Messages.h"
#include "base/LocalisedStrings.h"

namespace zq::extlib {

bool TermEngineEnabled = false;
int N_Global_Symbols = 0;
int PackingRadix = 0;
int ExponentsPerWord = 0;

void EnableTermEngine(int Symbols, int Radix) {
  TermEngineEnabled = Symbols > 0;
  N_Global_Symbols = std::max(0, Symbols);
  PackingRadix = Radix;
}

ReihePtr TermFromExponents(const std::vector<int>& Exponents, double Coefficient) {
  // The negated comparison also rejects a NaN coefficient, which a plain "less than" test would
  // let through.
  if (!(std::fabs(Coefficient) >= TermZeroThreshold)) return nullptr;
  auto* term = new Reihe;
  term->Coefficient = Coefficient;
  // Before InitSynthesisUnit the global is 0; the floor of 1 avoids a division by zero and gives
  // each symbol its own word.
  const int perWord = std::max(1, ExponentsPerWord);
  const int symbols = int(Exponents.size()) - 1;
  // Rounds up: 10 symbols at 9 per word give (10 + 8) / 9 = 2 words, the second mostly padding.
  const int words = symbols > 0 ? (symbols + perWord - 1) / perWord : 0;
  // From the lowest word up, each new word in front: the chain starts at
  // the highest index.
  for (int w = 1; w <= words; ++w) {
    int64_t packed = 0, power = 1;
    for (int k = 0; k < perWord; ++k) {
      const int s = (w - 1) * perWord + 1 + k;
      // With radix 10, exponents 2, 0, 1 in the first three places pack to 2 + 0 + 100 = 102.
      if (s <= symbols) packed += int64_t(Exponents[size_t(s)]) * power;
      power *= PackingRadix;
    }
    // Skipped words leave gaps in the chain, so a word is identified by WordIndex, not by its
    // position.
    if (packed == 0) continue;
    term->Monomial = new TExponentWord{w, int32_t(packed), term->Monomial};
  }
  return term;
}

ReihePtr MakeTerm(double Coefficient, int Symbol, int Power) {
  if (!TermEngineEnabled) return nullptr;
  if (!(std::fabs(Coefficient) >= TermZeroThreshold)) return nullptr;
  if (Symbol > N_Global_Symbols || Symbol < 0) {
    // Refused: the exponent vector has no place for the symbol.
    base::ShowProgramMessage(base::LocalisedStrings(2823), base::mtError, {base::mbOK}, 0, false);
    return nullptr;
  }
  // One extra entry, because symbols count from 1 and entry 0 stays unused.
  std::vector<int> exponents(size_t(N_Global_Symbols) + 1, 0);
  if (Symbol > 0) exponents[size_t(Symbol)] = Power;
  return TermFromExponents(exponents, Coefficient);
}

void FreeTermList(ReihePtr& List) {
  while (List) {
    // Both successors are read before their node is deleted.
    Reihe* next = List->Next;
    for (TExponentWord* w = List->Monomial; w;) {
      TExponentWord* n = w->Next;
      delete w;
      w = n;
    }
    delete List;
    List = next;
  }
}

namespace {
void FreeVector(TTermVector& V) {
  for (ReihePtr& p : V) FreeTermList(p);
}
void FreeMatrix(TTermMatrix& M) {
  for (TTermVector& row : M) FreeVector(row);
}
}  // namespace

TSyntSubsystem::TSyntSubsystem(model::TBasicElement* AOwner) : Owner(AOwner) {
  // The identity matrix, provided the engine is already on; otherwise the diagonal stays null, and
  // enabling the engine later does not fill it.
  for (int i = 0; i < 3; ++i) baseOrientation[size_t(i)][size_t(i)] = MakeTerm(1, 0, 1);
}

TSyntSubsystem::~TSyntSubsystem() {
  FreeVector(basePosition);
  FreeMatrix(baseOrientation);
}

TSBody::TSBody(size_t SizeCount) : _hdMatr(SizeCount, TTermVector{}) {}

TSBody::~TSBody() {
  FreeTermList(mass);
  // The lower triangle holds the inertia's lists; the upper shares them.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) FreeTermList(InertiaMatrix[size_t(i)][size_t(j)]);
  FreeMatrix(Ai0);
  for (TTermVector* v : {&ri0, &vi0, &omi0, &ei0, &aci0, &Force, &Moment, &rc, &rc0}) FreeVector(*v);
  for (TTermVector& v : _hdMatr) FreeVector(v);
}

tSyntJoint::tSyntJoint() : dBdX(std::make_unique<TDerivatives>()), dDdX(std::make_unique<TDerivatives>()) {}

tSyntJoint::~tSyntJoint() {
  // Each array is walked over its own length (they may differ).
  for (TTermVector& v : DJointMatrix) FreeVector(v);
  for (TTermVector& v : BJointMatrix) FreeVector(v);
  DJointMatrix.clear();
  BJointMatrix.clear();
  // The smart pointers free only the arrays, so the lists inside must be released first.
  for (TDerivatives* d : {dBdX.get(), dDdX.get()})
    for (auto& row : *d)
      for (TTermVector& v : row) FreeVector(v);
}

TSynthesisObjects& SynthesisObjects() {
  static TSynthesisObjects objects;
  return objects;
}

void InitSynthesisUnit() {
  TSynthesisObjects& o = SynthesisObjects();
  // SyntParam doubles as the "initialised" mark for both start-up and shutdown.
  if (o.SyntParam) return;
  o.Made.clear();
  // The settings unit.
  o.SyntParam = std::make_unique<TSyntParam>();
  o.Made.push_back("settings");
  // The engine unit: the packing of exponents.
  ExponentsPerWord = 9;
  o.Made.push_back("exponents per word");
  // The ODE-names unit.
  o.OdeObjects = std::make_unique<numerics::TOOList>();
  o.OdeEntryNames = {"Get1stOrderODE", "Get2ndOrderODE"};
  o.Made.push_back("ODE entry names");
  // The model unit.
  o.Bodies = std::make_unique<TSBodyList>();
  for (auto& l : o.Lists) l = std::make_unique<numerics::TOOList>();
  o.Joints = std::make_unique<TSyntJointList>();
  o.PascalPolyglot = std::make_unique<TZQPascalPolyglot>();
  o.CPolyglot = std::make_unique<TZQCPolyglot>();
  o.ArrayNames = {"_bforce[", "_bmoment[", "_equaternion[", "_bquaternion[", "_mass[", "_rcenter[", "_tinertia["};
  o.StateFlag = false;
  o.Made.push_back("model lists and emitters");
  // The task-name unit.
  o.TaskName = "ZQTask64";
  o.Made.push_back("task name");
}

void DoneSynthesisUnit() {
  TSynthesisObjects& o = SynthesisObjects();
  if (!o.SyntParam) return;
  // In the reverse order of the units.
  o.TaskName.clear();
  o.ArrayNames.clear();
  o.CPolyglot.reset();
  o.PascalPolyglot.reset();
  o.Joints.reset();
  for (auto& l : o.Lists) l.reset();
  o.Bodies.reset();
  o.OdeEntryNames.clear();
  o.OdeObjects.reset();
  o.SyntParam.reset();
  // Made and ExponentsPerWord keep their values after shutdown; the next start-up sets them again.
  o.StateFlag = false;
}

}  // namespace zq::extlib
