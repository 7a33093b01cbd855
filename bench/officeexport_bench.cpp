// The spreadsheet export of 10 curves of 100 000 points each (the values
// table and the chart over it) beside libxlsxwriter writing the same heading
// and value cells in a bare loop into a workbook of its own. The export
// should cost at most about 1.5 times the bare loop ("ratio").

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/PairTiming.h"
#include "graphs/office/OfficeExport.h"

using namespace zq;
using namespace zq::graphs;

namespace {

TZQChartArray Curves(int Series, int Points) {
  TZQChartArray c(static_cast<size_t>(Series));
  for (int i = 0; i < Series; ++i) {
    c[size_t(i)].TitleX = "t";
    c[size_t(i)].TitleY = "v" + std::to_string(i);
    c[size_t(i)].SeriesName = "curve " + std::to_string(i);
    c[size_t(i)].x.resize(size_t(Points));
    c[size_t(i)].y.resize(size_t(Points));
    for (int k = 0; k < Points; ++k) {
      c[size_t(i)].x[size_t(k)] = float(k) * 1e-3f;
      // Each curve is a sawtooth from 0 to about 9.99 whose step grows with i: for i = 2 and k =
      // 250, 1250 % 1000 = 250 gives 2.5. The product is taken in int, so it must stay in range;
      // 99999 * 12 does.
      c[size_t(i)].y[size_t(k)] = float((k * (i + 3)) % 1000) * 0.01f;
    }
  }
  return c;
}

// The process id in the name keeps benchmark processes running at the same time from writing to
// each other's files.
std::string TempFile(const char* Name) {
  return (std::filesystem::temp_directory_path() / ("zq-bench-" + std::to_string(::getpid()) + Name)).string();
}

void BM_ExportCurvesToXlsx(benchmark::State& state) {
  const int n = int(state.range(0));
  const TZQChartArray curves = Curves(10, n);
  const sim::TXLSOptions options;
  const std::string ours = TempFile("-ours.xlsx"), ref = TempFile("-ref.xlsx");
  bench::TimePair(
      state,
      [&](bench::TLap& Lap) {
        Lap.Start();
        benchmark::DoNotOptimize(WriteChartArrayToFile(ours, curves, "T", "X", "Y", options, 0, 0, false));
      },
      [&](bench::TLap& Lap) {
        // Started before workbook_new, so that creating the workbook, writing the cells and saving
        // all count.
        Lap.Start();
        lxw_workbook* wb = workbook_new(ref.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
        for (size_t i = 0; i < curves.size(); ++i) {
          worksheet_write_string(ws, 0, lxw_col_t(2 * i), curves[i].TitleX.c_str(), nullptr);
          worksheet_write_string(ws, 0, lxw_col_t(2 * i + 1), curves[i].TitleY.c_str(), nullptr);
        }
        for (size_t i = 0; i < curves.size(); ++i)
          for (size_t k = 0; k < curves[i].x.size(); ++k) {
            // Curve i takes columns 2i and 2i + 1, so curve 3 fills 6 and 7; k + 1 skips the
            // heading row.
            worksheet_write_number(ws, lxw_row_t(k + 1), lxw_col_t(2 * i), double(curves[i].x[k]), nullptr);
            worksheet_write_number(ws, lxw_row_t(k + 1), lxw_col_t(2 * i + 1), double(curves[i].y[k]), nullptr);
          }
        // The close assembles and writes the file and frees the workbook, so it belongs inside the
        // lap and wb is invalid afterwards.
        benchmark::DoNotOptimize(workbook_close(wb));
      });
  std::remove(ours.c_str());
  std::remove(ref.c_str());
  // Items are points; the 10 must match the curve count passed to Curves.
  state.SetItemsProcessed(int64_t(state.iterations()) * 10 * n);
}
BENCHMARK(BM_ExportCurvesToXlsx)->Arg(10000)->Arg(100000)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
