// The synthesis settings and model: the polynomial terms with their packed
// exponent words, the symbolic subsystem, body and joint, and the objects
// the start-up makes and the unload frees.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "extlib/codegen/SyntModel.h"
#include "platform/rtl/StringList.h"

using namespace zq;
using namespace zq::extlib;

namespace {

// The engine as the test sets it, restored after.
struct TEngineGuard {
  bool Enabled = TermEngineEnabled;
  int Symbols = N_Global_Symbols, Radix = PackingRadix, PerWord = ExponentsPerWord;
  TEngineGuard() { ExponentsPerWord = 9; }
  ~TEngineGuard() {
    TermEngineEnabled = Enabled;
    N_Global_Symbols = Symbols;
    PackingRadix = Radix;
    ExponentsPerWord = PerWord;
  }
};

// The words of a monomial in chain order: (index, packed).
std::vector<std::pair<int, int>> Words(const Reihe* T) {
  std::vector<std::pair<int, int>> w;
  for (const TExponentWord* p = T ? T->Monomial : nullptr; p; p = p->Next) w.emplace_back(p->WordIndex, p->Packed);
  return w;
}

}  // namespace

TEST(SyntSettings, DefaultsOfTheSettings) {
  TSyntParam p;
  EXPECT_FALSE(p.NewControlFile);
  EXPECT_FALSE(p._SyntForceJCalc);
  EXPECT_EQ(p.SyntGenerationMethod, 0);
  EXPECT_EQ(p.SyntLanguage, elDelphi);
  EXPECT_EQ(int(elVisualC), 1);
  EXPECT_EQ(int(elFortran), 2);
  EXPECT_EQ(p.SyntTaskName, "");
  EXPECT_EQ(p.SyntUserPath, "");
}

// Off, as the program leaves it: no term at all, and a subsystem made then
// has null entries everywhere (its diagonal too).
TEST(SyntTerms, TheEngineOffMakesNoTerms) {
  TEngineGuard guard;
  EnableTermEngine(0, 0);
  EXPECT_EQ(MakeTerm(1, 0, 1), nullptr);
  EXPECT_EQ(MakeTerm(3.5, 2, 2), nullptr);
  auto s = std::make_unique<TSyntSubsystem>();
  for (const auto& row : s->baseOrientation)
    for (const ReihePtr p : row) EXPECT_EQ(p, nullptr);
  for (const ReihePtr p : s->basePosition) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(s->Owner, nullptr);
  s.reset();
}

// Word n holds symbols (n-1) 9 + 1 ... 9 n as the sum of exponent radix^k,
// k = 0 for its first symbol; only non-zero words, highest index first.
TEST(SyntTerms, ExponentsArePackedNineToAWordHighestWordFirst) {
  TEngineGuard guard;
  EnableTermEngine(27, 10);
  std::vector<int> e(28, 0);
  e[1] = 2;   // word 1, k 0
  e[3] = 1;   // word 1, k 2: 100
  e[20] = 3;  // word 3, k 1: 30
  e[27] = 5;  // word 3, k 8: 5e8
  ReihePtr t = TermFromExponents(e, -4.25);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Coefficient, -4.25);
  EXPECT_EQ(t->Next, nullptr);
  EXPECT_EQ(Words(t), (std::vector<std::pair<int, int>>{{3, 500000030}, {1, 102}}));
  FreeTermList(t);
  EXPECT_EQ(t, nullptr);

  // Radix 8: symbol 10 is the first of word 2.
  EnableTermEngine(12, 8);
  ReihePtr m = MakeTerm(2.5, 11, 3);  // word 2, k 1: 3 * 8
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Coefficient, 2.5);
  EXPECT_EQ(Words(m), (std::vector<std::pair<int, int>>{{2, 24}}));
  FreeTermList(m);
  // Symbol 0: a constant, without words.
  ReihePtr c = MakeTerm(7, 0, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Monomial, nullptr);
  EXPECT_EQ(c->Coefficient, 7);
  FreeTermList(c);
}

// Coefficients below 1e-15 give no term; the threshold itself does.
TEST(SyntTerms, ACoefficientBelowTheThresholdGivesNoTerm) {
  TEngineGuard guard;
  EnableTermEngine(3, 10);
  const std::vector<int> e = {0, 1, 0, 0};
  EXPECT_EQ(TermFromExponents(e, 1e-16), nullptr);
  EXPECT_EQ(TermFromExponents(e, -9.9e-16), nullptr);
  EXPECT_EQ(MakeTerm(1e-16, 1, 1), nullptr);
  ReihePtr t = TermFromExponents(e, 1e-15);
  ASSERT_NE(t, nullptr);
  FreeTermList(t);
}

// A symbol beyond the global count is refused after the message: no term,
// nothing written beyond the exponents.
TEST(SyntTerms, ASymbolBeyondTheCountIsRefusedAfterItsMessage) {
  TEngineGuard guard;
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  const bool batch = base::BatchMode;
  base::BatchMode = true;
  base::MessageLog = std::make_unique<TStringList>();
  EnableTermEngine(4, 10);
  EXPECT_EQ(MakeTerm(1, 5, 2), nullptr);
  EXPECT_EQ(MakeTerm(1, 500, 2), nullptr);
  ASSERT_GE(base::MessageLog->Count(), 1);
  EXPECT_NE(base::MessageLog->Text().find("Internal error: N_Global_Symbols exceed"), std::string::npos)
      << base::MessageLog->Text();
  base::MessageLog.reset();
  base::BatchMode = batch;
}

// A list of terms with words is freed to the last word (the address checks
// of tools/sanitize.sh address synthesis see every block go).
TEST(SyntTerms, FreeingAListReleasesEveryTermAndLeavesNull) {
  TEngineGuard guard;
  EnableTermEngine(30, 3);
  ReihePtr list = nullptr;
  for (int k = 1; k <= 30; ++k) {
    std::vector<int> e(31, 0);
    e[size_t(k)] = 1;
    e[size_t(31 - k)] += 2;
    ReihePtr t = TermFromExponents(e, k);
    ASSERT_NE(t, nullptr);
    t->Next = list;
    list = t;
  }
  FreeTermList(list);
  EXPECT_EQ(list, nullptr);
  ReihePtr none = nullptr;
  FreeTermList(none);
  EXPECT_EQ(none, nullptr);
}

// With the engine on the subsystem's orientation starts as the identity;
// a body's inertia shares its upper triangle with the lower; a joint's
// matrices may differ in length. Every list goes with its owner.
TEST(SyntTerms, SubsystemBodyAndJointReleaseTheirLists) {
  TEngineGuard guard;
  EnableTermEngine(6, 10);
  {
    TSyntSubsystem s;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const ReihePtr p = s.baseOrientation[size_t(i)][size_t(j)];
        if (i != j) {
          EXPECT_EQ(p, nullptr);
          continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Coefficient, 1);
        EXPECT_EQ(p->Monomial, nullptr);
      }
    s.basePosition[2] = MakeTerm(2, 3, 1);
  }
  {
    TSBody b(4);
    EXPECT_EQ(b._hdMatr.size(), 4u);
    b.mass = MakeTerm(3, 1, 1);
    b.Inertia(1, 0) = MakeTerm(0.5, 2, 2);
    EXPECT_EQ(b.Inertia(0, 1), b.Inertia(1, 0));
    b.Inertia(2, 2) = MakeTerm(0.25, 0, 0);
    b.ri0[0] = MakeTerm(1, 4, 1);
    b._hdMatr[3][1] = MakeTerm(1, 5, 1);
    b.aData = std::make_unique<TStringList>();
  }
  {
    tSyntJoint j;
    EXPECT_EQ((*j.dBdX)[19][19][2], nullptr);
    (*j.dDdX)[3][4][1] = MakeTerm(1, 6, 2);
    j.DJointMatrix.resize(2);
    j.BJointMatrix.resize(5);
    j.BJointMatrix[4][0] = MakeTerm(1, 1, 1);
    j.DJointMatrix[1][2] = MakeTerm(1, 2, 1);
  }
  TSBodyList bodies;
  bodies.Add(new TSBody(1));
  TSyntJointList joints;
  joints.Add(new tSyntJoint);
  EXPECT_EQ(bodies.Count(), 1);
  EXPECT_EQ(joints.Count(), 1);
}

// The start-up makes the objects in the order of its units, with one
// emitter of each language; the unload frees them; a second start-up makes
// them afresh.
TEST(SyntUnit, TheStartUpMakesTheObjectsAndTheUnloadFreesThem) {
  TEngineGuard guard;
  DoneSynthesisUnit();
  ExponentsPerWord = 0;
  for (int round = 0; round < 2; ++round) {
    InitSynthesisUnit();
    const TSynthesisObjects& o = SynthesisObjects();
    EXPECT_EQ(o.Made, (std::vector<std::string>{"settings", "exponents per word", "ODE entry names",
                                                "model lists and emitters", "task name"}));
    ASSERT_NE(o.SyntParam, nullptr);
    EXPECT_EQ(o.SyntParam->SyntLanguage, elDelphi);
    EXPECT_EQ(ExponentsPerWord, 9);
    EXPECT_EQ(o.OdeEntryNames, (std::vector<std::string>{"Get1stOrderODE", "Get2ndOrderODE"}));
    ASSERT_NE(o.Bodies, nullptr);
    ASSERT_NE(o.Joints, nullptr);
    for (const auto& l : o.Lists) EXPECT_NE(l, nullptr);
    ASSERT_NE(o.PascalPolyglot, nullptr);
    ASSERT_NE(o.CPolyglot, nullptr);
    EXPECT_EQ(o.PascalPolyglot->LangName, "Pascal\\");
    EXPECT_EQ(o.CPolyglot->LangName, "C\\");
    EXPECT_EQ(o.ArrayNames, (std::vector<std::string>{"_bforce[", "_bmoment[", "_equaternion[", "_bquaternion[",
                                                      "_mass[", "_rcenter[", "_tinertia["}));
    EXPECT_EQ(o.TaskName, "ZQTask64");
    EXPECT_FALSE(o.StateFlag);
    // The engine stays off.
    EXPECT_FALSE(TermEngineEnabled);
    // Again: nothing new.
    const TZQPascalPolyglot* pascal = o.PascalPolyglot.get();
    InitSynthesisUnit();
    EXPECT_EQ(o.PascalPolyglot.get(), pascal);
    DoneSynthesisUnit();
    EXPECT_EQ(o.SyntParam, nullptr);
    EXPECT_EQ(o.PascalPolyglot, nullptr);
    EXPECT_EQ(o.CPolyglot, nullptr);
    EXPECT_EQ(o.Bodies, nullptr);
    EXPECT_TRUE(o.ArrayNames.empty());
    EXPECT_TRUE(o.OdeEntryNames.empty());
    EXPECT_EQ(o.TaskName, "");
  }
  DoneSynthesisUnit();
}
