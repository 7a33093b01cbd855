#include "numerics/ScalarRootFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>

namespace zq::numerics {

double NextDouble(double x, int k) {
  int e = 0;
  double m = std::frexp(x, &e);
  return std::ldexp(m + double(k) * 0x1p-50, e);
}

double NumericDerivative(TRealFunction F, double x, int Order, int Scheme, double& h, void* Data) {
  if (Order < 0) Order = 0;
  if (Scheme < 1) Scheme = 2;
  auto estimate = [&](double step) -> double {
    switch (Order) {
      case 0:
        return F(x, Data);
      case 1:
        if (Scheme == 1) return (F(x + step, Data) - F(x, Data)) / step;
        if (Scheme == 2) return (F(x + step, Data) - F(x - step, Data)) / (2 * step);
        return 0;
      case 2:
        if (Scheme == 1 || Scheme == 2) return (F(x - step, Data) - 2 * F(x, Data) + F(x + step, Data)) / (step * step);
        return 0;
      default:
        return 0;
    }
  };
  if (h != 0) return estimate(h);

  // Grow the step from one unit in the last place until the estimates stop
  // drifting in one direction.
  h = NextDouble(x, 1) - x;
  double previous = estimate(h);
  h *= 2;
  double result = previous;
  int patience = 100;
  int lastSign = 2;  // no change seen yet
  for (int i = 0; i < 1000; ++i) {
    double current = estimate(h);
    int sign = current > previous ? 1 : (current < previous ? -1 : 0);
    if (sign == lastSign) {
      if (--patience <= 1) return result;
    } else {
      patience = 100;
      result = previous;
    }
    lastSign = sign;
    previous = current;
    h *= 2;
  }
  return previous;
}

double NewtonSolve(TRealFunction F, TRealFunction DF, double x0, void* Data, double Eps, TNewtonCheck Check,
                   void* CheckData) {
  const double tol = Eps != 0 ? std::fabs(Eps) : 1e-8;
  int patience = 10;
  double best = std::numeric_limits<double>::infinity();
  double result = x0;
  double x = x0;
  for (int iteration = 0; iteration < 10000; ++iteration) {
    double f = F(x, Data);
    double d;
    if (DF) {
      d = DF(x, Data);
    } else {
      double h = tol;
      d = NumericDerivative(F, x, 1, 2, h, Data);
    }
    if (Check && !Check(x, f, d, CheckData)) break;
    if (std::fabs(f) < best) {
      best = std::fabs(f);
      result = x;
      patience = 10;
    } else {
      if (patience == 1) break;
      --patience;
    }
    double step = f / d;
    if (std::fabs(step) < tol) break;
    x -= step;
  }
  return result;
}

namespace {

struct TRootInterval {
  double a, b, fa, fb;
};

// The pending sub-intervals: those with a sign change first, then the others,
// each first in, first out.
class TRootQueues {
 public:
  void Push(double a, double b, double fa, double fb) {
    if (fa * fb < 0) {
      fSignChange.push_back({a, b, fa, fb});
      return;
    }
    // Neighbouring intervals without a sign change are merged.
    for (auto it = fOther.rbegin(); it != fOther.rend(); ++it) {
      if (it->b == a) {
        it->b = b;
        it->fb = fb;
        return;
      }
      if (it->a == b) {
        it->a = a;
        it->fa = fa;
        return;
      }
    }
    fOther.push_back({a, b, fa, fb});
  }
  bool Pop(TRootInterval& I) {
    std::deque<TRootInterval>& q = !fSignChange.empty() ? fSignChange : fOther;
    if (q.empty()) return false;
    I = q.front();
    q.pop_front();
    return true;
  }

 private:
  std::deque<TRootInterval> fSignChange, fOther;
};

struct TNewtonRange {
  double A, B, fA, fB;
  const TRootProgress* Progress;
  bool Rejected;
};

bool NewtonRangeCheck(double x, double f, double, void* CheckData) {
  auto* r = static_cast<TNewtonRange*>(CheckData);
  bool ok = x >= r->A && x <= r->B;
  if (ok && *r->Progress) ok = (*r->Progress)(r->A, x, r->B, r->fA, f, r->fB);
  if (!ok) r->Rejected = true;
  return ok;
}

// The run of exact zeros around m, searched towards Bound in steps of Step:
// Last is the last zero point, Out the first point past it with its value
// Fout (Out = Bound with a zero value when the zeros reach the bound).
// Doubling the step count and then halving it finds the end of a long run
// with few evaluations.
void ExpandZeroRun(TRealFunction F, void* Data, double m, double Step, double Bound, double& Last, double& Out,
                   double& FOut) {
  const double dir = Bound < m ? -1.0 : 1.0;
  auto at = [&](double k) {
    double x = m + dir * k * Step;
    return (dir < 0 ? x <= Bound : x >= Bound) || !std::isfinite(x) ? Bound : x;
  };
  double zeroK = 0, k = 1;
  double x = at(k), fx = F(x, Data);
  while (fx == 0 && x != Bound && k < 0x1p62) {
    zeroK = k;
    k *= 2;
    x = at(k);
    fx = F(x, Data);
  }
  if (fx == 0) {
    Last = Out = x;
    FOut = 0;
    return;
  }
  double nonzeroK = k;
  while (nonzeroK - zeroK > 1) {
    double mid = std::floor((zeroK + nonzeroK) / 2);
    double xm = at(mid), fm = F(xm, Data);
    if (fm == 0) {
      zeroK = mid;
    } else {
      nonzeroK = mid;
      fx = fm;
    }
  }
  Last = at(zeroK);
  Out = at(nonzeroK);
  FOut = fx;
}

}  // namespace

int FindRootsInInterval(TRealFunction F, TRealFunction DF, bool UseNewton, double A, double B, double Eps, int Tries,
                        double* Roots, int RootsCapacity, int MaxRoots, void* Data, const TRootProgress& Progress) {
  const int limit = std::min(MaxRoots, RootsCapacity);
  if (limit <= 0 || !Roots || !F) return 0;
  if (Tries < 1) Tries = 10;
  std::mt19937_64 random(0x5EED);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  TRootQueues queues;
  int count = 0;
  if (A > B) std::swap(A, B);
  Eps = std::fabs(Eps);
  double fA = F(A, Data), fB = F(B, Data);

  auto store = [&](double x) {
    Roots[count++] = x;
    return count >= limit;
  };

  enum TPassResult { prNextPass, prDone, prStop };
  // One pass over the current interval [A, B]: it ends with the interval
  // done, with a narrower current interval, or with the roots complete.
  auto pass = [&]() -> TPassResult {
    if (fA == 0) {
      if (store(A)) return prStop;
      if (A >= B) return prDone;
    }
    if (fB == 0) {
      if (store(B)) return prStop;
      if (A >= B) return prDone;
    }
    double m = (A + B) / 2;
    double fm = F(m, Data);
    if (Progress) Progress(A, m, B, fA, fm, fB);
    if (m == A || m == B) {
      // The interval cannot be halved: a sign change here is a root unless
      // the values are those of a pole.
      if (fA * fB < 0 && std::fabs(fA) + std::fabs(fB) <= 1e10)
        if (store(std::fabs(fA) < std::fabs(fB) ? A : B)) return prStop;
      return prDone;
    }
    if (Eps > 0 && B - A < Eps) {
      if (fA * fB < 0) {
        double x = m, fx = std::fabs(fm);
        if (std::fabs(fA) < fx) x = A, fx = std::fabs(fA);
        if (std::fabs(fB) < fx) x = B;
        if (store(x)) return prStop;
      }
      return prDone;
    }
    int probes = Tries;
    for (;;) {
      if (fm == 0) {
        // A run of zeros: its middle is the root, and the search goes on on
        // both sides of it.
        double step = std::fabs(Eps > 0 ? Eps / 2 : m - NextDouble(m, -1));
        double lo, xl, fxl, hi, xr, fxr;
        ExpandZeroRun(F, Data, m, step, A, lo, xl, fxl);
        ExpandZeroRun(F, Data, m, step, B, hi, xr, fxr);
        if (store((lo + hi) / 2)) return prStop;
        if (B > xr) queues.Push(xr, B, fxr, fB);
        B = xl;
        fB = fxl;
        return xl <= A ? prDone : prNextPass;
      }
      if (UseNewton && fA * fB < 0) {
        TNewtonRange range{A, B, fA, fB, &Progress, false};
        double x = NewtonSolve(F, DF, m, Data, Eps, NewtonRangeCheck, &range);
        if (!range.Rejected) {
          double h1 = (A + x) / 2, h2 = (x + B) / 2;
          double f1 = F(h1, Data), f2 = F(h2, Data);
          if (f1 == 0 || f2 == 0) {
            m = f1 == 0 ? h1 : h2;
            fm = 0;
            continue;
          }
          queues.Push(A, h1, fA, f1);
          queues.Push(h2, B, f2, fB);
          return store(x) ? prStop : prDone;
        }
        // The iterate left the interval: plain bisection.
      }
      if (fA * fm < 0) {
        queues.Push(m, B, fm, fB);
        B = m;
        fB = fm;
        return prNextPass;
      }
      if (fm * fB < 0) {
        queues.Push(A, m, fA, fm);
        A = m;
        fA = fm;
        return prNextPass;
      }
      // No sign change on either side: probe at random.
      if (probes == 0) return prDone;
      --probes;
      m = A + (B - A) * uniform(random);
      fm = F(m, Data);
    }
  };

  for (;;) {
    TPassResult r = pass();
    if (r == prStop) return count;
    if (r == prDone) {
      TRootInterval next;
      if (!queues.Pop(next)) return count;
      A = next.a;
      B = next.b;
      fA = next.fa;
      fB = next.fb;
    }
  }
}

}  // namespace zq::numerics
