/*
 * Checks the MUMPS sparse solver driver on symmetric systems small enough to follow by hand, plus
 * one of 100 000 unknowns. A test picks a solution x, forms b = A x, runs the driver on b and
 * compares the overwritten b with x. A TSTRUC_SLAU carries the library handle, the coordinate
 * lists and the state flags from one job to the next, so the jobs depend on order: load, gather,
 * analyse, factorise, solve, terminate, with mjFullSolution covering the whole chain. Tests that
 * need the real library skip themselves when it is absent; the layout, missing-library and gather
 * tests run without it.
 */
#include <gtest/gtest.h>

#include <dmumps_c.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/DoHolets.h"
#include "numerics/IndMatr.h"
#include "numerics/LinAlgSLAE.h"
#include "numerics/RowMatrices.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::numerics;

namespace {

// Collects the messages the driver shows.
struct MessageCapture {
  // The handler holds a pointer to this object, so a capture must stay where it was built and must
  // not be copied while it is installed.
  std::vector<std::string> Texts;
  platform::TMessageHandler Old;
  MessageCapture() {
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      // Answering mrOk at once lets the driver carry on after a message without anyone at a
      // dialog.
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  // The old handler goes back before Texts is destroyed, because a destructor body runs ahead of
  // the member destructors. Nested captures must end in reverse order.
  ~MessageCapture() { platform::SetMessageHandler(Old); }
};

// Sets the library path for one test.
struct LibraryPath {
  // The member initialiser reads the global before the constructor body overwrites it, so Old
  // holds the path to put back.
  std::string Old = MumpsLibraryPath;
  explicit LibraryPath(std::string Path) { MumpsLibraryPath = std::move(Path); }
  ~LibraryPath() { MumpsLibraryPath = Old; }
};

// Looks only for the file at the default path. A file that exists but does not load makes the
// tests fail rather than skip.
bool MumpsInstalled() { return FileExists(DefaultMumpsLibraryPath()); }

// Lower-triangle rows of a dense symmetric matrix given row by row.
struct LowerRows {
  // Owns the numbers. ptrs points into these buffers, so a value changed here is seen by the
  // driver at once, but a row must not be resized after construction.
  std::vector<std::vector<double>> rows;
  std::vector<VectRPtr> ptrs;
  std::vector<int32_t> first;
  explicit LowerRows(const std::vector<std::vector<double>>& full) {
    const size_t n = full.size();
    rows.resize(n);
    for (size_t i = 0; i < n; ++i) {
      rows[i].assign(full[i].begin(), full[i].begin() + long(i) + 1);
      // An all-zero row keeps its diagonal as first column, so each row has at least one entry in
      // its profile. For kSpd the result is 1, 1, 2, 1.
      int f = int(i) + 1;
      for (size_t j = 0; j <= i; ++j)
        if (full[i][j] != 0) {
          f = int(j) + 1;
          break;
        }
      first.push_back(f);
    }
    // Row pointers are taken only after all rows are filled. The handles count from 1, so
    // M()[1][1] is rows[0][0].
    for (auto& r : rows) ptrs.push_back(VectRPtr(r.data()));
  }
  MatrRPtr M() { return MatrRPtr(ptrs.data()); }
  VectIPtr First() { return VectIPtr(first.data()); }
};

// Plain full product that reads both triangles, so the caller must pass the complete matrix and
// not just its lower half.
std::vector<double> MulSym(const std::vector<std::vector<double>>& a, const std::vector<double>& x) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = 0; j < x.size(); ++j) y[i] += a[i][j] * x[j];
  return y;
}

// Each diagonal entry exceeds the sum of the other moduli in its row (4 > 1.5, 5 > 3, 6 > 3, 3 >
// 1.5), which makes this symmetric matrix positive definite. The lower triangle has 8 nonzeros.
const std::vector<std::vector<double>> kSpd = {
    {4, 1, 0, 0.5}, {1, 5, 2, 0}, {0, 2, 6, 1}, {0.5, 0, 1, 3}};

}  // namespace

TEST(MumpsLayout, StructureMatchesThePackagedHeader) {
// The driver passes its own declaration of the structure to the library, so a field at another
// offset would be read as something else. EXPECT rather than ASSERT lists all differing fields in
// one run, each by name.
#define ZQ_SAME_OFFSET(f) EXPECT_EQ(offsetof(TDMUMPS_STRUC_C, f), offsetof(DMUMPS_STRUC_C, f)) << #f
  // The total size also catches a difference behind the last field compared below.
  EXPECT_EQ(sizeof(TDMUMPS_STRUC_C), sizeof(DMUMPS_STRUC_C));
  ZQ_SAME_OFFSET(sym);
  ZQ_SAME_OFFSET(par);
  ZQ_SAME_OFFSET(job);
  ZQ_SAME_OFFSET(comm_fortran);
  ZQ_SAME_OFFSET(icntl);
  ZQ_SAME_OFFSET(keep);
  ZQ_SAME_OFFSET(cntl);
  ZQ_SAME_OFFSET(dkeep);
  ZQ_SAME_OFFSET(keep8);
  ZQ_SAME_OFFSET(n);
  ZQ_SAME_OFFSET(nblk);
  ZQ_SAME_OFFSET(nz);
  ZQ_SAME_OFFSET(nnz);
  ZQ_SAME_OFFSET(irn);
  ZQ_SAME_OFFSET(jcn);
  ZQ_SAME_OFFSET(a);
  ZQ_SAME_OFFSET(nnz_loc);
  ZQ_SAME_OFFSET(a_elt);
  ZQ_SAME_OFFSET(blkptr);
  ZQ_SAME_OFFSET(blkvar);
  ZQ_SAME_OFFSET(rowsca_from_mumps);
  ZQ_SAME_OFFSET(rhs);
  ZQ_SAME_OFFSET(rhs_loc);
  ZQ_SAME_OFFSET(irhs_loc);
  ZQ_SAME_OFFSET(nrhs);
  ZQ_SAME_OFFSET(lrhs);
  ZQ_SAME_OFFSET(nloc_rhs);
  ZQ_SAME_OFFSET(lrhs_loc);
  ZQ_SAME_OFFSET(npcol);
  ZQ_SAME_OFFSET(info);
  ZQ_SAME_OFFSET(infog);
  ZQ_SAME_OFFSET(rinfog);
  ZQ_SAME_OFFSET(deficiency);
  ZQ_SAME_OFFSET(schur);
  ZQ_SAME_OFFSET(instance_number);
  ZQ_SAME_OFFSET(wk_user);
  ZQ_SAME_OFFSET(version_number);
  ZQ_SAME_OFFSET(ooc_tmpdir);
  ZQ_SAME_OFFSET(write_problem);
  ZQ_SAME_OFFSET(lwk_user);
  ZQ_SAME_OFFSET(save_dir);
  ZQ_SAME_OFFSET(save_prefix);
  ZQ_SAME_OFFSET(metis_options);
#undef ZQ_SAME_OFFSET
}

TEST(MumpsDriver, MissingOrUnusableLibraryGivesError1) {
  MessageCapture msgs;
  // Loading may involve the working directory; the last check of this test demands that it is
  // unchanged after the failed attempts.
  const std::string cwd = GetCurrentDir();
  std::vector<double> b(4, 1.0);
  LowerRows a(kSpd);
  // The cases fail at different stages: no file, a file that is no shared library, and a real
  // library without the solver's functions. The last one names an x86-64 path and is compiled only
  // there.
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing file", TempDirectory() + "no_such_mumps_library.so"},
      {"not a library", std::string(ZQ_SOURCE_DIR) + "/numerics/tests/LinAlgSLAETest.cpp"},
#if defined(__x86_64__)
      {"no solver entries", "/lib/x86_64-linux-gnu/libm.so.6"},
#endif
  };
  for (const auto& c : cases) {
    LibraryPath lp(c.path);
    TSTRUC_SLAU s;
    int32_t err = -1;
    msgs.Texts.clear();
    MumpsDriver(mjFullSolution, a.M(), VectRPtr(b.data()), 4, a.First(), s, err);
    EXPECT_EQ(err, 1) << c.what;
    // ASSERT is needed here because the next check reads Texts[0].
    ASSERT_EQ(msgs.Texts.size(), 1u) << c.what;
    // When loading itself fails the message must name the path. libm loads, so there the message
    // names the first function not found, MPI_Init. Comparing with a std::string compares the text
    // and not the pointers.
    EXPECT_NE(msgs.Texts[0].find(c.what == std::string("no solver entries") ? "MPI_Init" : c.path), std::string::npos)
        << msgs.Texts[0];
    EXPECT_FALSE(s.fFullSolution);
    // The right-hand side must stay as it was, so a caller cannot take a half-written b for a
    // result.
    EXPECT_EQ(b, std::vector<double>(4, 1.0));
    // The later jobs refuse cleanly without a library.
    for (uint8_t job : {mjAnalyse, mjFactorise, mjSolve}) {
      MumpsDriver(job, a.M(), VectRPtr(b.data()), 4, a.First(), s, err);
      EXPECT_EQ(err, 1) << c.what << " job " << int(job);
    }
    // Terminating is allowed with nothing loaded: it reports 0 and still sets its flag.
    MumpsDriver(mjTerminate, a.M(), VectRPtr(), 4, a.First(), s, err);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(s.fTerminate);
  }
  EXPECT_EQ(GetCurrentDir(), cwd);
}

TEST(MumpsDriver, GatherTakesTheLowerProfileInRowOrder) {
  LowerRows a({{1, 0, 0}, {0, 2, 5}, {0, 5, 3}});
  a.first = {1, 1, 2};  // row 2 starts at column 1 although A(2, 1) = 0
  TSTRUC_SLAU s;
  int32_t err = -1;
  MumpsDriver(mjGather, a.M(), VectRPtr(), 3, a.First(), s, err);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(s.fTransformate);
  // The profile spans five positions, (1,1), (2,1), (2,2), (3,2), (3,3), and the zero at (2,1) is
  // dropped, which leaves 4. The arrays are longer than nnz, hence the comparisons of the first
  // four elements only.
  ASSERT_EQ(s.nnz, 4);
  EXPECT_EQ(std::vector<int32_t>(s.irn.begin(), s.irn.begin() + 4), (std::vector<int32_t>{1, 2, 3, 3}));
  EXPECT_EQ(std::vector<int32_t>(s.jcn.begin(), s.jcn.begin() + 4), (std::vector<int32_t>{1, 2, 2, 3}));
  EXPECT_EQ(std::vector<double>(s.MatrA.begin(), s.MatrA.begin() + 4), (std::vector<double>{1, 2, 5, 3}));

  // The arrays grow in steps of 100.
  std::vector<std::vector<double>> full(101, std::vector<double>(101, 0.0));
  for (int i = 0; i < 101; ++i) full[size_t(i)][size_t(i)] = 2.0;
  LowerRows big(full);
  TSTRUC_SLAU s2;
  MumpsDriver(mjGather, big.M(), VectRPtr(), 101, big.First(), s2, err);
  // The 101st entry forces a second step, so the arrays hold 200 elements of which 101 count. The
  // length in use is nnz and not size().
  EXPECT_EQ(s2.nnz, 101);
  EXPECT_EQ(s2.MatrA.size(), 200u);
  EXPECT_EQ(s2.irn.size(), 200u);
}

TEST(MumpsDriver, FullSolutionAndRepeatedSolves) {
  if (!MumpsInstalled()) GTEST_SKIP() << "MUMPS is not installed";
  MessageCapture msgs;
  LowerRows a(kSpd);
  const std::vector<double> x = {1, -2, 0.5, 3};
  std::vector<double> b = MulSym(kSpd, x);
  TSTRUC_SLAU s;
  int32_t err = -1;
  // The solution replaces the right-hand side in b.
  MumpsDriver(mjFullSolution, a.M(), VectRPtr(b.data()), 4, a.First(), s, err);
  ASSERT_EQ(err, 0);
  EXPECT_TRUE(s.fFullSolution);
  EXPECT_EQ(s.MumpsHandle, nullptr);  // unloaded at the end
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(b[i], x[i], 1e-13);

  // Analyse and factorise once, then solve two right-hand sides.
  for (uint8_t job : {mjLoad, mjGather, mjAnalyse, mjFactorise}) {
    // The order matters: analysis needs the gathered pattern and factorisation needs the analysis.
    // None of these four jobs needs a right-hand side, so a null one is passed.
    MumpsDriver(job, a.M(), VectRPtr(), 4, a.First(), s, err);
    ASSERT_EQ(err, 0) << int(job);
  }
  for (int k = 0; k < 2; ++k) {
    std::vector<double> xk = {double(k), 1, -1, 2.0 * k};
    std::vector<double> bk = MulSym(kSpd, xk);
    MumpsDriver(mjSolve, a.M(), VectRPtr(bk.data()), 4, a.First(), s, err);
    ASSERT_EQ(err, 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(bk[i], xk[i], 1e-13);
  }
  // New values of the same pattern: refresh, factorise, solve.
  a.rows[3][3] = 10;  // A(4, 4)
  // kSpd is const, so a copy gets the same new A(4, 4) and supplies a right-hand side that fits
  // the changed matrix.
  auto changed = kSpd;
  changed[3][3] = 10;
  // Refreshes the values only. The earlier analysis stays in use because the pattern is the same,
  // but the old factor does not fit any more, so factorisation must follow before the next solve.
  MumpsDriver(mjReplaceMatrix, a.M(), VectRPtr(), 4, a.First(), s, err);
  EXPECT_TRUE(s.fReplaceMatrixAfterAnalysis);
  MumpsDriver(mjFactorise, a.M(), VectRPtr(), 4, a.First(), s, err);
  ASSERT_EQ(err, 0);
  std::vector<double> b2 = MulSym(changed, x);
  MumpsDriver(mjSolve, a.M(), VectRPtr(b2.data()), 4, a.First(), s, err);
  ASSERT_EQ(err, 0);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(b2[i], x[i], 1e-13);
  MumpsDriver(mjTerminate, a.M(), VectRPtr(), 4, a.First(), s, err);
  EXPECT_EQ(s.MumpsHandle, nullptr);
  EXPECT_TRUE(msgs.Texts.empty());
}

TEST(MumpsDriver, IndexMatrixSendsOneTriangle) {
  if (!MumpsInstalled()) GTEST_SKIP() << "MUMPS is not installed";
  const std::vector<double> x = {1, -2, 0.5, 3};
  // Part 0 stores both triangles and part 1 only j <= i. Both must give the same x, which holds
  // only if the driver sends each off-diagonal pair once.
  for (int part : {0, 1}) {
    TIndexMatrix m(4, 4, part, 4, 4);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j)
        if (kSpd[size_t(i - 1)][size_t(j - 1)] != 0 && (part == 0 || j <= i))
          m.SetMij(i, j, kSpd[size_t(i - 1)][size_t(j - 1)]);
    std::vector<double> b = MulSym(kSpd, x);
    TSTRUC_SLAU s;
    int32_t err = -1;
    MumpsDriver(mjFullSolution, &m, VectRPtr(b.data()), 4, s, err);
    ASSERT_EQ(err, 0) << part;
    EXPECT_EQ(s.fTransformate, false);  // the mark belongs to profile input
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(b[i], x[i], 1e-13) << "part " << part;
  }
}

TEST(MumpsDriver, SymmetricInstanceSumsBothTriangles) {
  // What makes one triangle necessary: given (i, j) and (j, i), the
  // symmetric solver adds them, so the system solved has doubled
  // off-diagonal entries.
  if (!MumpsInstalled()) GTEST_SKIP() << "MUMPS is not installed";
  TSTRUC_SLAU s;
  int32_t err = -1;
  // Only the library is loaded here; mjGather is left out because the test fills the lists itself
  // with both triangles.
  MumpsDriver(mjLoad, MatrRPtr(), VectRPtr(), 4, VectIPtr(), s, err);
  ASSERT_EQ(err, 0);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      if (kSpd[size_t(i - 1)][size_t(j - 1)] != 0) {
        s.irn.push_back(i);
        s.jcn.push_back(j);
        s.MatrA.push_back(kSpd[size_t(i - 1)][size_t(j - 1)]);
      }
  // Normally mjGather sets the count. With hand-filled lists it must be set here: 4 diagonal
  // entries and 8 off-diagonal ones make 12.
  s.nnz = int64_t(s.irn.size());
  auto doubled = kSpd;
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = 0; j < 4; ++j)
      if (i != j) doubled[i][j] *= 2;
  const std::vector<double> x = {1, -2, 0.5, 3};
  // With b built from the doubled matrix, getting x back proves the summing. For instance A(1, 2)
  // is given twice as 1 and acts as 2.
  std::vector<double> b = MulSym(doubled, x);
  for (uint8_t job : {mjAnalyse, mjFactorise}) {
    MumpsDriver(job, MatrRPtr(), VectRPtr(), 4, VectIPtr(), s, err);
    ASSERT_EQ(err, 0);
  }
  MumpsDriver(mjSolve, MatrRPtr(), VectRPtr(b.data()), 4, VectIPtr(), s, err);
  ASSERT_EQ(err, 0);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(b[i], x[i], 1e-12);
  MumpsDriver(mjTerminate, MatrRPtr(), VectRPtr(), 4, VectIPtr(), s, err);
}

// Coordinate triples of an indefinite matrix, declared general symmetric:
// solved with pivoting. Refreshing the values (job 7) refactorises the new
// matrix on the same pattern.
TEST(MumpsDriver, TriplesOfAnIndefiniteMatrixAsGeneralSymmetric) {
  if (!MumpsInstalled()) GTEST_SKIP() << "MUMPS is not installed";
  // Upper triangle of A = [[0, 2, 0, 1], [2, -3, 1, 0], [0, 1, 0, 4], [1, 0, 4, -1]]:
  // zero pivots on the diagonal and eigenvalues of both signs.
  const std::vector<std::vector<double>> a = {{0, 2, 0, 1}, {2, -3, 1, 0}, {0, 1, 0, 4}, {1, 0, 4, -1}};
  std::vector<int32_t> rows, cols;
  std::vector<double> values;
  // Taking j from i gives the upper triangle. Diagonal entries go in even when zero, as at (1, 1)
  // and (3, 3), so the list has 4 diagonal and 4 off-diagonal triples.
  for (int i = 1; i <= 4; ++i)
    for (int j = i; j <= 4; ++j)
      if (a[size_t(i - 1)][size_t(j - 1)] != 0 || i == j) {
        rows.push_back(i);
        cols.push_back(j);
        values.push_back(a[size_t(i - 1)][size_t(j - 1)]);
      }
  // Holds pointers into the three vectors, so they must outlive t and must not grow from here on.
  // Changing values in place is how new numbers reach the driver.
  TCoordinateTriples t{int64_t(values.size()), rows.data(), cols.data(), values.data()};
  const std::vector<double> x = {1, -2, 0.5, 3};
  TSTRUC_SLAU s;
  // Must be set before the first job, since MUMPS takes the symmetry kind when an instance is
  // initialised.
  s.Symmetry = 2;
  int32_t err = -1;
  std::vector<double> b = MulSym(a, x);
  MumpsDriver(mjFullSolution, t, VectRPtr(b.data()), 4, s, err);
  ASSERT_EQ(err, 0);
  EXPECT_TRUE(s.fTransformate);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(b[i], x[i], 1e-12);

  // The same pattern with the values doubled.
  for (double& v : values) v *= 2;
  MumpsDriver(mjLoad, t, VectRPtr(), 4, s, err);
  MumpsDriver(mjGather, t, VectRPtr(), 4, s, err);
  MumpsDriver(mjAnalyse, t, VectRPtr(), 4, s, err);
  ASSERT_EQ(err, 0);
  // The values are now 4 times the original, while the gathered copy still has 2 times. Only
  // mjReplaceMatrix brings the new ones in.
  for (double& v : values) v *= 2;
  MumpsDriver(mjReplaceMatrix, t, VectRPtr(), 4, s, err);
  MumpsDriver(mjFactorise, t, VectRPtr(), 4, s, err);
  ASSERT_EQ(err, 0);
  b = MulSym(a, x);
  MumpsDriver(mjSolve, t, VectRPtr(b.data()), 4, s, err);
  ASSERT_EQ(err, 0);
  // b belongs to A but the solved matrix is 4 A, so the answer is x / 4. A stale refresh would
  // give x / 2 instead.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(b[i], x[i] / 4, 1e-12);
  MumpsDriver(mjTerminate, t, VectRPtr(), 4, s, err);
  EXPECT_EQ(err, 0);
}

TEST(MumpsDriver, FailedFactorisationIsReportedAndEndsCleanly) {
  if (!MumpsInstalled()) GTEST_SKIP() << "MUMPS is not installed";
  MessageCapture msgs;
  // Row 2 is all zero (an explicit zero diagonal keeps it in the pattern):
  // numerically singular. The caller fills the coordinate lists itself.
  LowerRows a({{2, 0, 1}, {0, 0, 0}, {1, 0, 3}});
  TSTRUC_SLAU s;
  int32_t err = -1;
  std::vector<double> b = {1, 1, 1};
  MumpsDriver(mjLoad, a.M(), VectRPtr(), 3, a.First(), s, err);
  ASSERT_EQ(err, 0);
  // The second triple is the explicit zero at (2, 2). Without it row 2 would have no entry in the
  // pattern.
  s.irn = {1, 2, 3, 3};
  s.jcn = {1, 2, 1, 3};
  s.MatrA = {2, 0, 1, 3};
  s.nnz = 4;
  MumpsDriver(mjAnalyse, a.M(), VectRPtr(), 3, a.First(), s, err);
  ASSERT_EQ(err, 0);
  MumpsDriver(mjFactorise, a.M(), VectRPtr(), 3, a.First(), s, err);
  // Error 5 marks a failed factorisation. MUMPS reports errors as a negative infog(1), which the
  // message must show.
  EXPECT_EQ(err, 5);
  ASSERT_EQ(msgs.Texts.size(), 1u);
  EXPECT_NE(msgs.Texts[0].find("Error mumps - myid = 0 infog(1) = -"), std::string::npos) << msgs.Texts[0];
  EXPECT_NE(msgs.Texts[0].find(" infog(2) = "), std::string::npos) << msgs.Texts[0];
  EXPECT_FALSE(s.InstanceActive());
  // Solving now reports failure instead of leaving b as a "solution".
  MumpsDriver(mjSolve, a.M(), VectRPtr(b.data()), 3, a.First(), s, err);
  EXPECT_EQ(err, 6);
  // Ending after the failure neither ends the instance twice nor crashes.
  MumpsDriver(mjTerminate, a.M(), VectRPtr(), 3, a.First(), s, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(s.MumpsHandle, nullptr);
}

TEST(MumpsDriver, LargeLaplacianAgreesWithProfileCholesky) {
  // The 7-point Laplacian on a 10 x 10 x 1000 grid: 100 000 unknowns, the
  // profile of natural ordering 100 wide.
  if (!MumpsInstalled()) GTEST_SKIP() << "MUMPS is not installed";
  const int nx = 10, ny = 10, nz = 1000, n = nx * ny * nz;
  VectIPtr first;
  AllocIntVec(first, n);
  // Numbers the unknowns from 1 with x running fastest: (0, 0, 0) is 1, (0, 1, 0) is 11, (0, 0, 1)
  // is 101 and (9, 9, 999) is 100 000.
  auto index = [&](int x, int y, int z) { return 1 + x + nx * (y + ny * z); };
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const int i = index(x, y, z);
        // The farthest neighbour with a lower number starts the row: 100 back in z, else 10 back
        // in y, else 1 back in x, else the diagonal itself.
        first[i] = z > 0 ? i - nx * ny : y > 0 ? i - nx : x > 0 ? i - 1 : i;
      }
  MatrRPtr a;
  // The loop below writes only the diagonal and up to three neighbours per row, so the later count
  // of nonzeros relies on the rest of the profile being zero.
  AllocProfileMatrix(a, n, n, -1, first, first);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const int i = index(x, y, z);
        a[i][i] = 6;
        if (x > 0) a[i][i - 1] = -1;
        if (y > 0) a[i][i - nx] = -1;
        if (z > 0) a[i][i - nx * ny] = -1;
      }
  std::vector<double> b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[size_t(i)] = std::sin(0.001 * i) + 1;
  // Both solvers overwrite their right-hand side, so each gets its own copy.
  std::vector<double> xm = b, xc = b;

  TSTRUC_SLAU s;
  int32_t err = -1;
  for (uint8_t job : {mjLoad, mjGather}) {
    MumpsDriver(job, a, VectRPtr(), n, first, s, err);
    ASSERT_EQ(err, 0);
  }
  // One diagonal entry per unknown and one per neighbouring pair: 100 000 + 90 000 + 90 000 + 99
  // 900 = 379 900.
  EXPECT_EQ(s.nnz, int64_t(n) + (nx - 1) * ny * nz + nx * (ny - 1) * nz + nx * ny * (nz - 1));
  for (uint8_t job : {mjAnalyse, mjFactorise, mjSolve}) {
    MumpsDriver(job, a, VectRPtr(xm.data()), n, first, s, err);
    ASSERT_EQ(err, 0) << int(job);
  }
  MumpsDriver(mjTerminate, a, VectRPtr(), n, first, s, err);

  std::vector<int32_t> last(static_cast<size_t>(n));
  ProfileColumnEnds(n, first, VectIPtr(last.data()));
  int status = -1;
  // The last argument is false because a holds the plain matrix and not a factor.
  ProfileCholeskySolve(a, VectRPtr(xc.data()), n, status, first, VectIPtr(last.data()), false);
  ASSERT_EQ(status, 0);
  double worst = 0, scale = 0;
  for (int i = 0; i < n; ++i) {
    worst = std::max(worst, std::fabs(xm[size_t(i)] - xc[size_t(i)]));
    scale = std::max(scale, std::fabs(xc[size_t(i)]));
  }
  EXPECT_LT(worst / scale, 1e-10);
  FreeProfileMatrix(a, n, first, first, false);
}
