#pragma once
// The settings and the in-memory model of symbolic equation synthesis: the
// generation of a model's equations as source code (through the emitters of
// Polyglot.h) for its equations library. TSyntParam holds the settings; the
// terms (Reihe) are the monomials of the symbolic engine's polynomials;
// TSBody, TSyntSubsystem and tSyntJoint hold a body, a subsystem and a joint
// with every entry a polynomial. The process-wide objects (the settings, the
// lists, one emitter of each language, the generated array names, the ODE
// entry names, the default task name) live from InitSynthesisUnit to
// DoneSynthesisUnit; nothing in the program drives them yet.
//
// The term engine is off: MakeTerm gives null until EnableTermEngine turns
// it on with a symbol count and a packing radix. Nothing in the program
// does; the tests do.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extlib/codegen/Polyglot.h"
#include "numerics/OOList.h"
#include "platform/rtl/Object.h"

namespace zq::model {
class TBasicElement;
class TJoint;
}  // namespace zq::model

namespace zq::extlib {

// The language of generated equations.
enum TExtLanguage : uint8_t { elDelphi = 0, elVisualC = 1, elFortran = 2 };

class TSyntParam : public TObject {
  ZQ_CLASS(TSyntParam, TObject)
 public:
  bool NewControlFile = false;
  bool _SyntForceJCalc = false;
  int SyntGenerationMethod = 0;
  TExtLanguage SyntLanguage = elDelphi;
  std::string SyntTaskName;
  std::string SyntUserPath;
};

// A packed word of exponents (16 bytes): the exponents of the symbols
// (WordIndex - 1) ExponentsPerWord + 1 ... WordIndex ExponentsPerWord as the
// sum of exponent radix^k, k = 0 for the first symbol of the word.
struct TExponentWord {
  int32_t WordIndex = 0;
  int32_t Packed = 0;
  TExponentWord* Next = nullptr;
};
static_assert(sizeof(TExponentWord) == 16);

// One monomial of a polynomial (24 bytes); the terms of a polynomial are
// chained by Next. Monomial lists the non-zero exponent words, highest word
// index first; null for a constant.
struct Reihe {
  TExponentWord* Monomial = nullptr;
  double Coefficient = 0;
  Reihe* Next = nullptr;
};
static_assert(sizeof(Reihe) == 24);
using ReihePtr = Reihe*;

// The engine's state.
extern bool TermEngineEnabled;
extern int N_Global_Symbols;
extern int PackingRadix;
extern int ExponentsPerWord;
// Coefficients below this in magnitude give no term.
constexpr double TermZeroThreshold = 1e-15;

// Turns the term engine on with Symbols global symbols and exponents packed
// to radix Radix (Radix^ExponentsPerWord must stay within an Integer), or
// off (Symbols 0).
void EnableTermEngine(int Symbols, int Radix);

// The term Coefficient symbol^Power: null while the engine is off, for a
// coefficient below the threshold, and for a symbol above N_Global_Symbols
// (after the program message "Internal error: N_Global_Symbols exceed").
// Symbol 0 gives a constant.
ReihePtr MakeTerm(double Coefficient, int Symbol, int Power);
// A term of Exponents (entry s the exponent of symbol s, entry 0 unused;
// missing entries are 0): null for a coefficient below the threshold.
ReihePtr TermFromExponents(const std::vector<int>& Exponents, double Coefficient);
// Releases every term of List with its exponent words; List becomes null.
void FreeTermList(ReihePtr& List);

using TTermVector = std::array<ReihePtr, 3>;
using TTermMatrix = std::array<std::array<ReihePtr, 3>, 3>;

class TSyntSubsystem : public TObject {
  ZQ_CLASS(TSyntSubsystem, TObject)
 public:
  explicit TSyntSubsystem(model::TBasicElement* AOwner = nullptr);
  ~TSyntSubsystem() override;
  TSyntSubsystem(const TSyntSubsystem&) = delete;
  TSyntSubsystem& operator=(const TSyntSubsystem&) = delete;
  TTermVector basePosition{};
  TTermMatrix baseOrientation{};
  model::TBasicElement* Owner = nullptr;
};

class TSBody : public TObject {
  ZQ_CLASS(TSBody, TObject)
 public:
  // SizeCount: the model's size count, the length of _hdMatr.
  explicit TSBody(size_t SizeCount = 0);
  ~TSBody() override;
  TSBody(const TSBody&) = delete;
  TSBody& operator=(const TSBody&) = delete;
  // Entry (i, j) of the inertia matrix; above the diagonal the list of
  // (j, i), which it shares.
  ReihePtr& Inertia(int i, int j) { return i >= j ? InertiaMatrix[size_t(i)][size_t(j)] : InertiaMatrix[size_t(j)][size_t(i)]; }
  ReihePtr mass = nullptr;
  TTermMatrix InertiaMatrix{};
  TTermMatrix Ai0{};
  TTermVector ri0{}, vi0{}, omi0{}, ei0{}, aci0{};
  TTermVector Force{}, Moment{};
  std::unique_ptr<TObject> aData;
  TTermVector rc{}, rc0{};
  TSyntSubsystem* Owner = nullptr;
  model::TJoint* AdjustedJoint = nullptr;
  std::vector<TTermVector> _hdMatr;
};

class tSyntJoint : public TObject {
  ZQ_CLASS(tSyntJoint, TObject)
 public:
  static constexpr int DerivativeSize = 20;
  using TDerivatives = std::array<std::array<TTermVector, DerivativeSize>, DerivativeSize>;
  tSyntJoint();
  ~tSyntJoint() override;
  tSyntJoint(const tSyntJoint&) = delete;
  tSyntJoint& operator=(const tSyntJoint&) = delete;
  std::unique_ptr<TDerivatives> dBdX, dDdX;
  std::vector<TTermVector> DJointMatrix, BJointMatrix;
};

class TSBodyList : public numerics::TOOListOf<TSBody> {};
class TSyntJointList : public numerics::TOOListOf<tSyntJoint> {};

// The process-wide objects of the synthesis, between InitSynthesisUnit and
// DoneSynthesisUnit (null outside).
struct TSynthesisObjects {
  std::unique_ptr<TSyntParam> SyntParam;
  // The owning list of the ODE-names unit and the ODE entry names.
  std::unique_ptr<numerics::TOOList> OdeObjects;
  std::vector<std::string> OdeEntryNames;
  std::unique_ptr<TSBodyList> Bodies;
  std::array<std::unique_ptr<numerics::TOOList>, 8> Lists;
  std::unique_ptr<TSyntJointList> Joints;
  std::unique_ptr<TZQPascalPolyglot> PascalPolyglot;
  std::unique_ptr<TZQCPolyglot> CPolyglot;
  // The generated code's names of the body arrays handed to a library,
  // each followed by an index and "]".
  std::vector<std::string> ArrayNames;
  bool StateFlag = false;
  std::string TaskName;
  // The order in which the objects were made (for the tests).
  std::vector<std::string> Made;
};
TSynthesisObjects& SynthesisObjects();

// Creates the objects in the order of the units' start-up: the settings,
// the packing of exponents, the ODE entry names, the lists with one emitter
// of each language and the array names, the default task name "ZQTask64".
// Again, nothing.
void InitSynthesisUnit();
// Frees them (and clears the texts); without InitSynthesisUnit, nothing.
void DoneSynthesisUnit();

}  // namespace zq::extlib
