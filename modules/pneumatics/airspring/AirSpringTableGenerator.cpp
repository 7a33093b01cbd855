/*
 * Fills a spring's force and volume tables from an area and a volume curve, and samples filled
 * tables into curves for plotting. Both functions rely on one layout: row 0 holds the pressures,
 * column 0 the heights, and values start at [1][1]. The force table is written first because the
 * volume table takes its single pressure from it.
 */
#include "modules/pneumatics/airspring/AirSpringTableGenerator.h"

#include "curves/Continuum.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "platform/rtl/FloatFormat.h"

namespace zq::modules::pneumatics {

int GenerateAirSpringTables(TAirSpringSimTable& Set, curves::TCustomContinuum& EffArea,
                            curves::TCustomContinuum& Volume, const std::vector<double>& PressuresMPa) {
  // These checks must stay ahead of the resizing below, since a refused call promises unchanged
  // tables.
  if (PressuresMPa.size() < 2) return 2276;
  if (EffArea.Count() < 2) return 2277;
  if (Volume.Count() < 2) return 2278;
  const int N = AirSpringGeneratedHeights;
  const int m = int(PressuresMPa.size());

  model::TTableData& F = Set.ForceTable();
  F.SetDataColCount(m + 1);
  F.SetDataRowCount(N + 1);
  // The force loop reads these cells back as its pressures: 0.5 MPa is stored as 500000.
  for (int j = 1; j <= m; ++j) F.Table[0][size_t(j)] = PressuresMPa[size_t(j - 1)] * 1000000;
  {
    const double first = EffArea.GetItem(0)->X(), last = EffArea.GetItem(EffArea.Count() - 1)->X();
    // N heights leave N - 1 steps: a curve from 0.1 to 0.3 m gives 0.01.
    const double dh = (last - first) / (N - 1);
    double h = first;
    for (int i = 1; i <= N; ++i) {
      // Order 0 asks for the curve's own value, not its slope.
      const double a = EffArea.Derivation_dYdX(0, h);
      F.Table[size_t(i)][0] = h;
      for (int j = 1; j <= m; ++j) F.Table[size_t(i)][size_t(j)] = a * F.Table[0][size_t(j)];
      h += dh;
    }
  }

  model::TTableData& V = Set.VolumeTable();
  V.SetDataColCount(2);
  V.SetDataRowCount(N + 1);
  V.Table[0][1] = F.Table[0][size_t(m)];
  {
    // The volume curve has its own span, so row i may be another height than in the force table.
    const double first = Volume.GetItem(0)->X(), last = Volume.GetItem(Volume.Count() - 1)->X();
    const double dh = (last - first) / (N - 1);
    double h = first;
    for (int i = 1; i <= N; ++i) {
      V.Table[size_t(i)][0] = h;
      V.Table[size_t(i)][1] = Volume.Derivation_dYdX(0, h);
      h += dh;
    }
  }
  return 0;
}

std::vector<TAirSpringEvalCurve> AirSpringEvaluationCurves(TAirSpringSimTable& Set, TAirSpringEvaluation Kind) {
  std::vector<TAirSpringEvalCurve> out;
  model::TTableData& F = Set.ForceTable();
  model::TTableData& V = Set.VolumeTable();
  model::TTableData& T = Kind == aseEquivalentCylinder ? V : F;
  if (T.DataRowCount() < 2 || T.DataColCount() < 2) return out;
  const double hMin = T.MinRowValue(), hMax = T.MaxRowValue();
  const double dh = (hMax - hMin) / 100;
  const int last = T.DataColCount() - 1;
  const double pLast = T.Table[0][size_t(last)];
  // The last pressure is the reference of the difference, so its own column would divide by zero.
  const int columns = Kind == aseDFdPh ? last - 1 : last;
  for (int j = 1; j <= columns; ++j) {
    const double p = T.Table[0][size_t(j)];
    TAirSpringEvalCurve c;
    c.Name = T.ColName + " = " + FloatToStrF(p, ffGeneral, 5, 2);
    double sum = 0;
    for (int i = 0; i <= 100; ++i) {
      const double h = hMin + i * dh;
      switch (Kind) {
        case aseEffectiveArea:
          if (p != 0) c.Points.emplace_back(h, T.Value(h, p) / p);
          break;
        case aseEquivalentCylinder:
          if (h != 0) c.Points.emplace_back(h, T.Value(h, p) / h);
          break;
        case aseDFdPh:
          if (pLast != p) c.Points.emplace_back(h, (V.Value(h, pLast) - V.Value(h, p)) / (pLast - p) * pLast);
          break;
        case aseVEvaluation:
          if (p != 0) {
            // Rectangle sum that includes this height's slice: an area of 0.05 with dh 0.002 gives
            // 0.0001 at the first point.
            sum += T.Value(h, p) / p * dh;
            c.Points.emplace_back(h, sum);
          }
          break;
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace zq::modules::pneumatics
