// The expression calculator on its hot path: a force law is compiled once
// and evaluated at every step. Each formula is measured beside the same
// formula written in C++ and reading the same variables, beside the tree
// walk that the compiled form replaces, and, where the library is found,
// beside muparser evaluating the same text. Compare with interleaved
// repetitions:
//   expr_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//              --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

#include "expr/IdentifierNames.h"
#include "expr/Parser.h"
#include "numerics/MathFunc.h"

#ifdef ZQ_HAVE_MUPARSER
#include <muParser.h>
#endif

using namespace zq::expr;

namespace {

struct TState {
  double x = 0.05, v = 0.3, t = 0;
  std::map<std::string, double> idents{{"c", 2.0e5}, {"l0", 0.1}, {"d", 350}, {"f0", 20}, {"omega", 12.5},
                                       {"k", 1.0e4}};
  double& Id(const char* n) { return idents[n]; }
};

// Compiles Formula the way the owners of formulas do.
void Compile(TEvaluatorList& List, TState& S, const std::string& Formula) {
  CreateGlobalParser();
  GlobalParser->Clear();
  GlobalParser->AddVariable("x", &S.x);
  GlobalParser->AddVariable("v", &S.v);
  GlobalParser->AddVariable("t", &S.t);
  GlobalParser->OnGetIdentifierReference = [&S](const std::string& Name, double*& Value) {
    auto it = S.idents.find(Name);
    if (it == S.idents.end()) return -1;
    Value = &it->second;
    return 0;
  };
  List.AddFormula(Formula);
  GlobalParser->Clear();
}

// The measured loops: the state moves on at every step as in a simulation,
// then Evaluate gives the force.
template <class F>
void ContactSteps(benchmark::State& st, TState& s, F Evaluate) {
  for (auto _ : st) {
    s.t += 1e-7;
    s.x = 0.05 + 1e-3 * std::sin(s.t);
    benchmark::DoNotOptimize(Evaluate());
  }
}
template <class F>
void LinearSteps(benchmark::State& st, TState& s, F Evaluate) {
  for (auto _ : st) {
    s.x += 1e-9;
    benchmark::DoNotOptimize(Evaluate());
  }
}

// A contact spring with a Hertz exponent, damping and a harmonic excitation.
const char* const kContactLaw = "c*(l0-x)^1.5*heavi(l0-x) - d*v + f0*sin(omega*t)";
// A linear spring-damper: arithmetic only, where the tree walk weighs most.
const char* const kLinearLaw = "k*(x-l0) + d*v";

void BM_ContactLawCalculator(benchmark::State& st) {
  TState s;
  TEvaluatorList list;
  Compile(list, s, kContactLaw);
  ContactSteps(st, s, [&] { return list.GetEvaluate(0); });
}

void BM_ContactLawCompiled(benchmark::State& st) {
  TState s;
  double *c = &s.Id("c"), *l0 = &s.Id("l0"), *d = &s.Id("d"), *f0 = &s.Id("f0"), *omega = &s.Id("omega");
  double *x = &s.x, *v = &s.v, *t = &s.t;
  benchmark::DoNotOptimize(c);
  benchmark::DoNotOptimize(x);
  ContactSteps(st, s, [&] {
    return *c * zq::numerics::PowerReal(*l0 - *x, 1.5) * (*l0 - *x > 0 ? 1 : 0) - *d * *v + *f0 * std::sin(*omega * *t);
  });
}

// The same formula through the tree walk (one virtual call per node).
void BM_ContactLawTree(benchmark::State& st) {
  TState s;
  TEvaluatorList list;
  Compile(list, s, kContactLaw);
  TUnit* tree = list.Tree(0);
  ContactSteps(st, s, [&] { return tree->Calc(); });
}

void BM_LinearLawTree(benchmark::State& st) {
  TState s;
  TEvaluatorList list;
  Compile(list, s, kLinearLaw);
  TUnit* tree = list.Tree(0);
  LinearSteps(st, s, [&] { return tree->Calc(); });
}

#ifdef ZQ_HAVE_MUPARSER
double Heavi(double x) { return x > 0 ? 1 : 0; }

// muparser with the same variables; its '^' is std::pow.
void Define(mu::Parser& P, TState& S, const char* Formula) {
  P.DefineVar("x", &S.x);
  P.DefineVar("v", &S.v);
  P.DefineVar("t", &S.t);
  for (auto& [name, value] : S.idents) P.DefineVar(name, &value);
  P.DefineFun("heavi", Heavi);
  P.SetExpr(Formula);
}

void BM_ContactLawMuparser(benchmark::State& st) {
  TState s;
  mu::Parser p;
  Define(p, s, kContactLaw);
  ContactSteps(st, s, [&] { return p.Eval(); });
}

void BM_LinearLawMuparser(benchmark::State& st) {
  TState s;
  mu::Parser p;
  Define(p, s, kLinearLaw);
  LinearSteps(st, s, [&] { return p.Eval(); });
}
#endif

void BM_LinearLawCalculator(benchmark::State& st) {
  TState s;
  TEvaluatorList list;
  Compile(list, s, kLinearLaw);
  LinearSteps(st, s, [&] { return list.GetEvaluate(0); });
}

void BM_LinearLawCompiled(benchmark::State& st) {
  TState s;
  double *k = &s.Id("k"), *l0 = &s.Id("l0"), *d = &s.Id("d");
  double *x = &s.x, *v = &s.v;
  benchmark::DoNotOptimize(k);
  benchmark::DoNotOptimize(x);
  LinearSteps(st, s, [&] { return *k * (*x - *l0) + *d * *v; });
}

void BM_CompileContactLaw(benchmark::State& st) {
  TState s;
  for (auto _ : st) {
    TEvaluatorList list;
    Compile(list, s, kContactLaw);
    benchmark::DoNotOptimize(list.Tree(0));
  }
}

// A formula with n local variables, each defined from the one before:
// compilation grows linearly with n.
void BM_CompileLocals(benchmark::State& st) {
  TState s;
  const int n = int(st.range(0));
  std::string text;
  for (int i = 0; i < n; ++i) text += "_v" + std::to_string(i) + "=" + (i ? "_v" + std::to_string(i - 1) : "x") + "+1;";
  text += "_v" + std::to_string(n - 1);
  for (auto _ : st) {
    TEvaluatorList list;
    Compile(list, s, text);
    benchmark::DoNotOptimize(list.Tree(0));
  }
  st.SetComplexityN(n);
}

// The check of a constant expression n^k: the same time for any whole
// exponent k (k = 2 is the reference).
void BM_ConstantCheckPower(benchmark::State& st) {
  const std::string text = "2*n^" + std::to_string(st.range(0)) + "+m";
  for (auto _ : st) {
    CheckIdentifierExpression(nullptr, text);
    benchmark::DoNotOptimize(IdentifierCheckResult.Code);
  }
}

}  // namespace

BENCHMARK(BM_CompileLocals)->RangeMultiplier(4)->Range(500, 32000)->Complexity(benchmark::oN);
BENCHMARK(BM_ContactLawCalculator)->Iterations(10000000);
BENCHMARK(BM_ContactLawCompiled)->Iterations(10000000);
BENCHMARK(BM_LinearLawCalculator)->Iterations(10000000);
BENCHMARK(BM_LinearLawCompiled)->Iterations(10000000);
BENCHMARK(BM_ContactLawTree)->Iterations(10000000);
BENCHMARK(BM_LinearLawTree)->Iterations(10000000);
#ifdef ZQ_HAVE_MUPARSER
BENCHMARK(BM_ContactLawMuparser)->Iterations(10000000);
BENCHMARK(BM_LinearLawMuparser)->Iterations(10000000);
#endif
BENCHMARK(BM_CompileContactLaw);
BENCHMARK(BM_ConstantCheckPower)->Arg(2)->Arg(583)->Arg(99999);

BENCHMARK_MAIN();
