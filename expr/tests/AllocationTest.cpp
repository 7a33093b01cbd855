// Evaluation allocates nothing: the whole test program counts the calls of
// the global allocation function, and a compiled force law is evaluated
// many times in between two readings of the counter.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <span>

#include "expr/Parser.h"
#include "expr/ZQFunctions.h"

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The form that does not throw (std::stable_sort's buffer takes one) comes
// from the same heap, so that the deletes above may free it.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace zq;
using namespace zq::expr;

namespace {

class TStepFunction : public TZQCustomFunction {
  ZQ_CLASS(TStepFunction, TZQCustomFunction)
 public:
  TStepFunction() {
    NArgMax = 2;
    ArgTypes = {atAllTypeFunction, atConst};
    AngleVar = true;
  }
  double Compute(std::span<const double> R, std::span<TObject* const>) override { return R[0] > R[1] ? 1 : 0; }
};

class TSpeed : public TObject, public TComputedValue {
 public:
  double Compute() override { return 1.5; }
};

}  // namespace

TEST(Allocation, EvaluationAllocatesNothing) {
  CreateGlobalParser();
  BuiltinFunctionList = std::make_unique<TBuiltinFunctionList>();
  BuiltinFunctionList->AddObject("stepf", std::make_unique<TStepFunction>());
  double x = 0.1, v = 0.3, c = 1e4, d = 50, l0 = 0.2;
  TSpeed speed;
  GlobalParser->Clear();
  GlobalParser->AddVariable("x", &x);
  GlobalParser->AddVariable("v", &v);
  GlobalParser->OnGetIdentifierReference = [&](const std::string& Name, double*& Value) {
    Value = Name == "c" ? &c : Name == "d" ? &d : Name == "l0" ? &l0 : nullptr;
    return Value ? 0 : -1;
  };
  GlobalParser->OnGetVariableReference = [&](const std::string& Name, TObject*& Value, TObject*& Object) {
    if (Name != "body.speed") return -1;
    Value = &speed;
    return 0;
  };
  TEvaluatorList list;
  list.AddFormula("_dx=l0-x; c*_dx^1.5*heavi(_dx) - d*v*stepf(_dx, 0) + sin(body.speed)/2");
  list.AddFormula("_a=2; _b=_a*x; power(_b, 2) + abs(-v)");
  GlobalParser->Clear();

  double sum = 0;
  const long before = gAllocations.load();
  for (int i = 0; i < 10000; ++i) {
    x = 0.1 + 1e-5 * i;
    sum += list.GetEvaluate(0) + list.GetEvaluate(1);
  }
  const long after = gAllocations.load();
  EXPECT_EQ(after - before, 0);
  EXPECT_NE(sum, 0);
  BuiltinFunctionList.reset();
}
