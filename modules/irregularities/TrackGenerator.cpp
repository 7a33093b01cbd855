/*
 * Builds irregularity profiles on separate pages and collects chosen ones into a weighted sum.
 * Pages are computed from a formula, a point profile or spectral densities; a successful
 * computation replaces the page's samples, makes the page current and sets AddEnabled, which tells
 * whether there is something to add. AddToResult copies a page into a new component of
 * ResultProfile, and ResultValue sums the visible components at a position.
 */
#include "modules/irregularities/TrackGenerator.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/Interpreter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::irregularities {

// The modulus halves the period, so the entry with 12.5 repeats every 6.25. The last entry's
// range, 10 to 20, is as long as its period and holds one hump that is zero at both ends.
const TStandardFormula StandardFormulas[3] = {
    {"Модуль синуса (12.5)", "abs(sin(2*pi*x/12.5))", 0, 500},
    {"Модуль синуса (25)", "abs(sin(2*pi*x/25))", 0, 500},
    {"Единичный горб", "0.5*(1-cos(2*pi*x/10))", 10, 20},
};

// Changes Target in place over the shorter of the two lengths; samples beyond it stay as they are.
// The Multiplier of either realization is not taken into account.
void AddScaledRealization(TTrackRealization& Target, const TTrackRealization& Source, double Factor) {
  const size_t n = std::min(Target.Track.size(), Source.Track.size());
  for (size_t i = 0; i < n; ++i) Target.Track[i] = float(Target.Track[i] + Source.Track[i] * Factor);
}

TTrackGenerator::TTrackGenerator(TVehicleTypeIrr AVehicleType) : VehicleType(AVehicleType) {
  for (auto& page : Pages) page.ParentForm = this;
  Pages[tpBump].Start = 20;
  Pages[tpBump].Finish = 40;
  Settings.VehicleType = AVehicleType;
}

bool TTrackGenerator::ComputeFromFormula(int Index, const std::string& Text) {
  if (Index < 0 || Index >= TrackPageCount) return false;
  TTrackRealization& r = Pages[Index];
  // The end point is left out: 20 to 40 with a step of 0.1 gives 200 samples, the last at 39.9. A
  // reversed range gives none.
  const int n = std::max(0, RoundHalfEven((r.Finish - r.Start) / r.Step));
  r.Track.assign(size_t(n), 0.0f);
  AddEnabled = n > 0;
  bool ok = true;
  if (!Trim(Text).empty()) {
    expr::TNamedValues values;
    expr::AddNamedValue(values, "x", 0);
    // x is counted from the page's start, not from the track's origin, so the formula's 0 lies at
    // Start.
    double x = 0;
    for (int i = 0; i < n; ++i) {
      values[0].Value = x;
      expr::TErrorRecord rec;
      std::string text = Text;
      double v = 0;
      try {
        v = expr::InterpretExpression(nullptr, text, &values, rec, false);
      } catch (const Exception&) {
        // An exception may leave no error code; without one the failed step would pass as a value
        // of 0.
        if (rec.error <= 0) rec.error = expr::ieSyntax;
      }
      if (rec.error > 0) {
        base::ShowProgramMessage(expr::ExpressionErrorText(rec.error, rec.ErrorString), base::mtError, {base::mbOK});
        r.Track.clear();
        ok = false;
        break;
      }
      r.Track[size_t(i)] = float(v / 1000);
      x += r.Step;
    }
  }
  CurrentPage = Index;
  return ok;
}

std::string TTrackGenerator::ApplyStandardFormula(int Item) {
  if (Item < 0 || Item >= 3) return {};
  const TStandardFormula& f = StandardFormulas[Item];
  Pages[tpFormula].Start = f.Start;
  Pages[tpFormula].Finish = f.Finish;
  ComputeFromFormula(tpFormula, f.Formula);
  return f.Formula;
}

bool TTrackGenerator::BuildSingleBump() {
  const TTrackRealization& r = Pages[tpBump];
  const double L = r.Finish - r.Start;
  if (!(L > 0)) {
    base::ShowProgramMessage(base::LocalisedStrings(10143), base::mtError, {base::mbOK});
    return false;
  }
  // For the initial range 20 to 40 the length is 20: the formula gives 0 at x = 0, 1 at x = 10 and
  // falls back towards 0 at x = 20. ComputeFromFormula divides by 1000, so the peak is stored as
  // 0.001.
  return ComputeFromFormula(tpBump, "0.5*(1-cos(2*pi*x/(" + FloatToStrGeneral(L, 5) + ")))");
}

void TTrackGenerator::SamplePointProfile() {
  TTrackRealization& r = Pages[tpPoints];
  const int n = std::max(0, RoundHalfEven((r.Finish - r.Start) / r.Step));
  r.Track.assign(size_t(n), 0.0f);
  if (PointProfile.Count() > 0) {
    const double first = PointProfile.GetItem(0)->X();
    const double last = PointProfile.GetItem(PointProfile.Count() - 1)->X();
    for (int i = 0; i < n; ++i) {
      const double a = r.Start + i * r.Step;
      // Positions outside the first and last node keep 0 instead of being extrapolated. The test
      // relies on nodes in ascending X.
      if (first <= a && a <= last) r.Track[size_t(i)] = float(PointProfile.Derivation_dYdX(0, a) / 1000);
    }
  }
  AddEnabled = n > 0;
  CurrentPage = tpPoints;
}

bool TTrackGenerator::ComputeFromPlusMinusSpectrum(TWaitIndicator* Wait) {
  if (SpectrumPlusProfile.Count() <= 1 || SpectrumMinusProfile.Count() <= 1) return false;
  if (NHarmonics2 < 2) {
    base::ShowProgramMessage(expr::LocalisedText(115103, IntToStr(NHarmonics2)), base::mtError, {base::mbOK});
    return false;
  }
  // Closes the indicator on each way out from here on, early returns and exceptions included.
  struct TCloser {
    TWaitIndicator* W;
    ~TCloser() {
      if (W) W->Close();
    }
  } closer{Wait};
  if (Wait) Wait->Show(base::LocalisedStrings(915), base::LocalisedStrings(10506));
  TTrackRealization& left = Pages[tpTrack];
  TTrackRealization& right = Pages[tpTrack2];
  TSingleArray P, D;
  SynthesizeFromCurve(SpectrumPlusProfile, NHarmonics2, CircularFrequency2, left.Start, left.Finish, left.Step, P,
                      nullptr, 0, DivideBy2Pi);
  SynthesizeFromCurve(SpectrumMinusProfile, NHarmonics2, CircularFrequency2, right.Start, right.Finish, right.Step,
                      D, nullptr, 0, DivideBy2Pi);
  if (P.empty() || D.empty()) return false;
  // P is the half-sum and D the half-difference of the two rails. Both tracks take P's length, and
  // missing samples of D count as 0. With 0.004 in P and 0.001 in D, left is 0.005 and right
  // 0.003.
  left.Track.assign(P.size(), 0.0f);
  right.Track.assign(P.size(), 0.0f);
  for (size_t i = 0; i < P.size(); ++i) {
    const float d = i < D.size() ? D[i] : 0.0f;
    left.Track[i] = P[i] + d;
    right.Track[i] = P[i] - d;
  }
  AddEnabled = true;
  CurrentPage = OutputRail == 1 ? tpTrack2 : tpTrack;
  return true;
}

bool TTrackGenerator::ComputeSpectrumPage(TWaitIndicator* Wait) {
  Settings.VehicleType = VehicleType;
  const bool done = ComputeFromSpectrum(Settings, SpectrumProfile, SpectrumExprProfile, Pages[tpSpectrum], Wait);
  AddEnabled = !Pages[tpSpectrum].Track.empty();
  CurrentPage = tpSpectrum;
  return done;
}

TSpectrumExprResult TTrackGenerator::ApplySpectrumExpression(const std::string& Text, const std::string& LminText,
                                                             const std::string& LmaxText, TWaitIndicator* Wait) {
  const TSpectrumExprResult r =
      ComputeSpectrumFromExpression(Text, LminText, LmaxText, Settings.CircularFrequencyExpr, SpectrumExprProfile);
  // Both outcomes have emptied the expression curve, so adding is disabled; rejected limits leave
  // the flag as it was.
  if (r == serFormulaError || r == serNegativeDensity) AddEnabled = false;
  if (r != serDone) return r;
  SpectrumExpression = Text;
  ComputeSpectrumPage(Wait);
  return r;
}

bool TTrackGenerator::BuildZYIrregularities(TWaitIndicator* Wait) {
  const bool fra = Settings.SpectrumType == scFRA;
  if (!fra && Settings.SpectrumType != scERRI) return false;
  TTrackRealization& page = Pages[tpSpectrum];
  page.Multiplier = 1.0f;
  const std::string savedCaption = SpectrumCaption;
  // Generates the spectrum page for one type; every generation has its own
  // phases.
  auto generate = [&](int Type, TTrackRealization& Into) {
    (fra ? Settings.FRAType : Settings.ERRIType) = Type;
    if (!ComputeSpectrumPage(Wait)) return false;
    Into.Assign(page);
    return true;
  };
  // All four are generated before any is added, so a refused generation
  // adds nothing.
  TTrackRealization sumZ, diffZ, sumY, diffY;
  if (!generate(0, sumZ) || !generate(1, diffZ) || !generate(2, sumY)) return false;
  if (fra && !generate(3, diffY)) return false;
  std::string prefix;
  // Class index 2 names a component "FRA_Class_3 Z_Left"; good ERRI track of length 1000 gives
  // "UIC_good_1000m_Z_Left". The prefix is built once, before AddToResult can raise ProfileLength,
  // so the names of one run agree.
  if (fra) {
    prefix = "FRA_Class_" + IntToStr(Settings.FRAClass + 1) + " ";
  } else {
    const std::string cond = Settings.ERRICondition == 1 ? "good" : "bad";
    prefix = "UIC_" + cond + "_" + IntToStr(RoundHalfEven(ProfileLength)) + "m_";
  }
  auto add = [&](const TTrackRealization& R, const std::string& Name) {
    page.Assign(R);
    page.Multiplier = 1.0f;
    AddToResult(tpSpectrum, prefix + Name, false, 1.0f);
  };
  // left = semi-sum + semi-difference, right = semi-sum - semi-difference
  TTrackRealization r1;
  r1.Assign(sumZ);
  AddScaledRealization(r1, diffZ, 1);
  add(r1, "Z_Left");
  // r1 already holds sum plus difference, so taking the difference away twice leaves sum minus
  // difference: with 3 and 1, the 4 becomes 2.
  AddScaledRealization(r1, diffZ, -2);
  add(r1, "Z_Right");
  if (fra) {
    r1.Assign(sumY);
    AddScaledRealization(r1, diffY, 1);
    add(r1, "Y_Left");
    AddScaledRealization(r1, diffY, -2);
    add(r1, "Y_Right");
  } else {
    // ERRI has one lateral spectrum: both rails get the same profile.
    add(sumY, "Y_Left");
    add(sumY, "Y_Right");
  }
  // The page still holds the last component; clearing it together with the flag keeps it from
  // being added again.
  page.Track.clear();
  SpectrumCaption = savedCaption;
  CurrentPage = tpSpectrum;
  AddEnabled = false;
  return true;
}

TResultComponent& TTrackGenerator::AddToResult(int Page, const std::string& Caption, bool Checked, float Multiplier) {
  TTrackRealization& page = Pages[Page];
  page.Multiplier = Multiplier;
  // The length only grows here: a page ending at 500 raises 300 to 500 but leaves 800 alone.
  if (AutoCorrectLength && page.Finish > ProfileLength) ProfileLength = page.Finish;
  auto item = std::make_unique<TResultComponent>();
  item->Caption = Caption;
  if (std::fabs(double(Multiplier) - 1) > 1e-10) item->Caption = FloatToStrGeneral(Multiplier, 5) + "*" + Caption;
  // The two rail pages are treated as a pair: OutputRail decides which one is copied, whichever of
  // them the call named.
  const TTrackRealization& source =
      (Page == tpTrack || Page == tpTrack2) ? Pages[OutputRail == 1 ? tpTrack2 : tpTrack] : page;
  item->Realization.ParentForm = this;
  item->Realization.Visible = Checked;
  item->Realization.Assign(source);
  // Set after Assign so that the requested factor holds whatever was copied. The samples stay
  // unscaled, and ResultValue applies the factor.
  item->Realization.Multiplier = Multiplier;
  ResultProfile.push_back(std::move(item));
  return *ResultProfile.back();
}

int TTrackGenerator::SelectedCount() const {
  int n = 0;
  for (const auto& c : ResultProfile) n += c->Selected ? 1 : 0;
  return n;
}

// Selected plays no part here, only Visible does; with no visible component the sum is 0.
float TTrackGenerator::ResultValue(double x) const {
  float sum = 0;
  for (const auto& c : ResultProfile)
    if (c->Realization.Visible) sum += c->Realization.GetPoint(x) * c->Realization.Multiplier;
  return sum;
}

}  // namespace zq::modules::irregularities
