#pragma once
// What the filter window's tests share: the fixture (shipped texts, the
// graph windows' texts, a clean program state), recorded signals,
// functionals registered for one test, and the plotted variables' events
// bound to their descriptors.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Startup.h"
#include "base/tests/BaseTestSupport.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/variables/GraphWindowLists.h"
#include "results/Functionals.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "sim/core/model/FilterParam.h"

namespace zq::graphs::testing {

class TFilterWindowTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    ASSERT_TRUE(LoadGraphResFile(std::string(ZQ_SOURCE_DIR) + "/data/GraphRes.rsc"));
    base::ScreenScaleX = base::ScreenScaleY = 1;
  }
  void TearDown() override {
    sim::RailVehicleMode = false;
    base::ScreenScaleX = base::ScreenScaleY = 1;
    GraphWindowList().clear();
    FreeGraphResStrings();
    BaseTest::TearDown();
  }
};

// A static variable of N points x = X0 + i Step, y = F(x), added to the
// window with its default colour.
inline TCustomGraphVar* AddSignal(TZQVarGraphs& W, const std::string& Name, double X0, double Step, int N,
                                  const std::function<double(double)>& F = [](double t) { return std::sin(t); }) {
  auto* v = new TCustomGraphVar;
  v->SetName(Name);
  v->SetStatic(true);
  for (int i = 0; i < N; ++i) {
    const float x = float(X0 + i * Step);
    v->XValues.push_back(x);
    v->YValues.push_back(float(F(x)));
  }
  W.AddGraphVar(v, true);
  return v;
}

// The events of a plotted variable that these tests need, answered by its
// descriptor: name, comment, abscissa name, file mode and its record.
inline void BindDescriptorEvents(results::TCustomVariable& V) {
  using results::TVariableInfo;
  const auto info = [](TObject* d) { return dynamic_cast<TVariableInfo*>(d); };
  V.fOnGetName = [info](TObject* d) { return info(d) ? info(d)->v_ident : std::string(); };
  V.fOnGetComment = [info](TObject* d) { return info(d) ? info(d)->v_comment : std::string(); };
  V.fOnGetAbscissaName = [info](TObject* d) { return info(d) ? info(d)->v_AbscissaName : std::string(); };
  V.fOnFileMode = [info](TObject* d) { return info(d) && info(d)->v_FileMode; };
  V.fOnSaveData = [info](TObject* d, TStringList& Lines, int SpaceCount) {
    if (TVariableInfo* i = info(d)) {
      i->SpaceCount = SpaceCount;
      i->Save(Lines);
    }
  };
}

// Makes BindDescriptorEvents the program's standard events for its
// lifetime.
class TStandardEventsForTests {
 public:
  TStandardEventsForTests() : fOld(results::SetStandardVarEvents) {
    results::SetStandardVarEvents = BindDescriptorEvents;
  }
  ~TStandardEventsForTests() { results::SetStandardVarEvents = fOld; }
  TStandardEventsForTests(const TStandardEventsForTests&) = delete;
  TStandardEventsForTests& operator=(const TStandardEventsForTests&) = delete;

 private:
  std::function<void(results::TCustomVariable&)> fOld;
};

// A dynamic variable with a descriptor (identifier Name, the abscissa and
// reference speed given) and the points x = X0 + i Step, y = sin x.
inline TCustomGraphVar* AddDescribedSignal(TZQVarGraphs& W, const std::string& Name, const std::string& Abscissa,
                                           double V0, double X0, double Step, int N) {
  auto info = std::make_unique<results::TVariableInfo>(nullptr);
  info->v_ident = Name;
  info->v_AbscissaName = Abscissa;
  info->v_v0 = V0;
  auto* v = new TCustomGraphVar;
  v->SetData(std::move(info));
  BindDescriptorEvents(*v);
  for (int i = 0; i < N; ++i) {
    const float x = float(X0 + i * Step);
    v->XValues.push_back(x);
    v->YValues.push_back(float(std::sin(x)));
  }
  W.AddGraphVar(v, true);
  return v;
}

// The largest |y|; fails without points.
inline void MaxAbs(const double*, const double* Y, int32_t N, double* Value, uint8_t* Success) {
  double m = 0;
  for (int32_t i = 0; i < N; ++i) m = std::max(m, std::fabs(Y[i]));
  *Value = m;
  *Success = N > 0;
}
// The root mean square of the values.
inline void Rms(const double*, const double* Y, int32_t N, double* Value, uint8_t* Success) {
  double s = 0;
  for (int32_t i = 0; i < N; ++i) s += Y[i] * Y[i];
  *Value = N > 0 ? std::sqrt(s / N) : 0;
  *Success = N > 0;
}
// MaxAbs, but no value for an interval that holds x = 2.5.
inline void FailAtTwoAndAHalf(const double* X, const double* Y, int32_t N, double* Value, uint8_t* Success) {
  for (int32_t i = 0; i < N; ++i)
    if (X[i] == 2.5) {
      *Success = 0;
      return;
    }
  MaxAbs(X, Y, N, Value, Success);
}
// Never a value.
inline void Never(const double*, const double*, int32_t, double*, uint8_t* Success) { *Success = 0; }

// Functionals in the program's list for the lifetime of the object, in
// the order given.
class TFunctionals {
 public:
  explicit TFunctionals(const std::vector<std::pair<std::string, results::TFunctional>>& List) {
    for (const auto& [name, proc] : List) {
      results::FunctionalList().RegisterFunctional(name, proc, "");
      fNames.push_back(name);
    }
  }
  ~TFunctionals() {
    for (const std::string& n : fNames) results::FunctionalList().RemoveFunctional(results::FunctionalList().FindByName(n));
  }
  TFunctionals(const TFunctionals&) = delete;
  TFunctionals& operator=(const TFunctionals&) = delete;

 private:
  std::vector<std::string> fNames;
};

}  // namespace zq::graphs::testing
