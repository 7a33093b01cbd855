/*
 * Finds the eigenpairs of K x = lambda M x nearest a shift and turns them into signed frequencies
 * and scaled mode shapes. ArpackEigenFrequencies checks its input, flattens the two profiled
 * matrices into one shared list of upper-triangle triples and hands it to ArpackDriver. The driver
 * shifts the stiffness values, factorises them once, then answers ARPACK's requests for mass
 * products and solves until the iteration ends, and has dseupd extract the results. TArpackRun
 * holds the libraries, solver state and work arrays of one run, so an error exit after its
 * construction can go through its Release. The library paths and the iteration limit are globals
 * read during each run.
 */
#include "linan/ArpackEigen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <numeric>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "numerics/LinAlgSLAE.h"
#include "numerics/LinMatr.h"
#include "platform/DynLib.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"

namespace zq::linan {

using numerics::TMatrixProfiled;

namespace {

#if defined(__x86_64__)
constexpr const char* kLibFolder = "/usr/lib/x86_64-linux-gnu/";
#elif defined(__aarch64__)
constexpr const char* kLibFolder = "/usr/lib/aarch64-linux-gnu/";
#else
constexpr const char* kLibFolder = "";
#endif

// A variable that is set but empty counts as unset, so the fallback applies.
std::string FromEnvironment(const char* Name, const std::string& Fallback) {
  if (const char* e = std::getenv(Name); e && *e) return e;
  return Fallback;
}

// The Fortran entries as gfortran compiles them: every argument by
// reference, LOGICAL as a 32-bit integer (1 for true), and the lengths of
// the CHARACTER arguments appended in their order.
using TDsaupd = void (*)(int32_t* ido, const char* bmat, const int32_t* n, const char* which, const int32_t* nev,
                         const double* tol, double* resid, const int32_t* ncv, double* v, const int32_t* ldv,
                         int32_t* iparam, int32_t* ipntr, double* workd, double* workl, const int32_t* lworkl,
                         int32_t* info, size_t bmat_len, size_t which_len);
using TDseupd = void (*)(const int32_t* rvec, const char* howmny, int32_t* select, double* d, double* z,
                         const int32_t* ldz, const double* sigma, const char* bmat, const int32_t* n,
                         const char* which, const int32_t* nev, const double* tol, double* resid, const int32_t* ncv,
                         double* v, const int32_t* ldv, int32_t* iparam, int32_t* ipntr, double* workd, double* workl,
                         const int32_t* lworkl, int32_t* info, size_t howmny_len, size_t bmat_len, size_t which_len);
using TDcopy = void (*)(const int32_t* n, const double* x, const int32_t* incx, double* y, const int32_t* incy);

void Message(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtCustom, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

// Text 3015 also answers null or undersized matrices and invalid triples, so seeing it does not
// prove that an allocation failed.
void OutOfMemory() { Message(base::LocalisedStrings(3015)); }

// nev must lie in 1 .. n - 1.
bool BadEigenCount(int n, int nev) {
  // True means the count was rejected and the user has been told, so the caller only has to leave.
  // With n = 1 no count passes, since nev would have to be both at least 1 and below 1.
  if (nev >= 1 && nev < n) return false;
  Message(base::LocalisedStrings(3021) + " " + IntToStr(n) + "!");
  return true;
}

// This check and the two after it return true on failure, with the message already shown. Callers
// chain them with ||, which stops at the first failure and so shows a single message.
bool MissingFile(const std::string& Path) {
  if (FileExists(Path)) return false;
  Message(base::LocalisedStrings(3006) + " " + Path + " " + base::LocalisedStrings(3007));
  return true;
}

bool LoadFailed(platform::TDynLib& Lib, const std::string& Path) {
  if (Lib.Load(Path)) return false;
  Message(Path + " " + base::LocalisedStrings(3008));
  return true;
}

// Entry is the symbol to look up, while Shown is the name as it appears in the message and brings
// its own surrounding spaces. Proc is null after a failure.
template <class F>
bool MissingEntry(const platform::TDynLib& Lib, const char* Entry, const char* Shown, const std::string& Path, F& Proc) {
  Proc = Lib.Proc<F>(Entry);
  if (Proc) return false;
  Message(base::LocalisedStrings(3009) + Shown + base::LocalisedStrings(3010) + " " +
          ExtractFileName(Path));
  return true;
}

void DriverFailure(const std::string& What, int32_t Value) {
  Message(base::LocalisedStrings(3013) + What + " = " + IntToStr(Value));
}

// The mirrored element of a full-row or profiled matrix exists.
bool Holds(const TMatrixProfiled& A, int i, int j) {
  // Indices are 1-based. A row without storage holds nothing, and in profiled storage only the
  // columns from IndHorL[i] to IndHorR[i] may be read, so this test has to come before any access
  // to Matrix[i][j].
  if (i < 1 || j < 1 || i > A.Size || j > A.Size || !A.Matrix || !A.Matrix[i]) return false;
  return !A.ProfiledMemory || (j >= A.IndHorL[i] && j <= A.IndHorR[i]);
}

// Positions outside the stored profile read as 0, which lets the callers scan past a row's bounds.
double Element(const TMatrixProfiled& A, int i, int j) { return Holds(A, i, j) ? A.Matrix[i][j] : 0.0; }

// K := (K + K^T) / 2 over the lower profile. Full rows then get profiles
// rebuilt from the values, with each row's right bound reaching the last
// row whose lower profile holds it; profiled storage keeps its ranges.
void Symmetrise(TMatrixProfiled& K, int n) {
  // Only pairs below the diagonal are visited, as averaging leaves a diagonal element unchanged.
  // With K[2][1] = 4 and K[1][2] = 6 both become 5.
  for (int i = 1; i <= n; ++i) {
    if (!K.Matrix[i]) continue;
    for (int j = std::max(K.IndHorL[i], 1); j < i; ++j) {
      if (!Holds(K, i, j)) continue;
      const double v = (Element(K, j, i) + K.Matrix[i][j]) / 2;
      K.Matrix[i][j] = v;
      if (Holds(K, j, i)) K.Matrix[j][i] = v;
    }
  }
  if (K.ProfiledMemory) return;
  K.CreateProfiles();
  // Rows are taken in ascending order, so the last write to IndHorR[j] comes from the largest row
  // whose lower profile reaches column j. With left bounds 1, 2, 1 for three rows, row 3 spans
  // columns 1 to 3 and all three right bounds end as 3.
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(K.IndHorL[i], 1); j <= i; ++j) K.IndHorR[j] = i;
}

}  // namespace

std::string DefaultArpackLibraryPath() {
  return FromEnvironment("ZQ_ARPACK_LIBRARY", std::string(kLibFolder) + "libarpack.so.2");
}

std::string DefaultBlasLibraryPath() {
  return FromEnvironment("ZQ_BLAS_LIBRARY", std::string(kLibFolder) + "libblas.so.3");
}

// The environment is read once, when the globals are initialised. A later change of the variables
// has no effect unless the path is assigned again.
std::string ArpackLibraryPath = DefaultArpackLibraryPath();
std::string BlasLibraryPath = DefaultBlasLibraryPath();
int ArpackMaxIterations = 3000;

// A silent probe: unlike the driver it shows no message of its own, and it stops at the first file
// or entry that is absent. MUMPS is required too, because the driver loads it even for runs that
// the banded solver handles.
bool LanczosLibrariesPresent() {
  platform::TDynLib arpack, blas, mumps;
  return FileExists(ArpackLibraryPath) && FileExists(BlasLibraryPath) && FileExists(numerics::MumpsLibraryPath) &&
         arpack.Load(ArpackLibraryPath) && arpack.Symbol("dsaupd_") && arpack.Symbol("dseupd_") &&
         blas.Load(BlasLibraryPath) && blas.Symbol("dcopy_") && mumps.Load(numerics::MumpsLibraryPath) &&
         mumps.Symbol("dmumps_c") && mumps.Symbol("MPI_Init");
}

void CoordinateMulVector(int n, int nz, const int32_t* Rows, const int32_t* Cols, const double* Values,
                         double* Work, int XOffset, int YOffset) {
  const double* x = Work + XOffset;
  double* y = Work + YOffset;
  // The result is cleared before the input is read, which is why the two ranges must not overlap.
  std::fill_n(y, std::max(n, 0), 0.0);
  for (int k = 0; k < nz; ++k) {
    const int i = Rows[k] - 1, j = Cols[k] - 1;
    const double a = Values[k];
    y[i] += a * x[j];
    // An off-diagonal triple stands for two elements, a diagonal one for a single element, hence
    // the test. For the triples (1,1) = 2, (1,2) = 3, (2,2) = 4 and x = (1, 10), y becomes (2 +
    // 30, 3 + 40) = (32, 43).
    if (i != j) y[j] += a * x[i];
  }
}

bool GrowCoordinateArrays(int nz, std::vector<int32_t>& Rows, std::vector<int32_t>& Cols,
                          std::vector<double>& StiffnessValues, std::vector<double>& MassValues) {
  // nz is the 0-based index of the next entry, so each array must be strictly longer than nz.
  // Empty arrays grow to 100 at nz = 0, and the next growth, to 200, comes at nz = 100.
  if (size_t(nz) < Rows.size() && size_t(nz) < Cols.size() && size_t(nz) < StiffnessValues.size() &&
      size_t(nz) < MassValues.size())
    return true;
  try {
    const size_t len = size_t(nz) + 100;
    Rows.resize(len);
    Cols.resize(len);
    StiffnessValues.resize(len);
    MassValues.resize(len);
  } catch (const std::bad_alloc&) {
    // Some of the arrays may already have been lengthened when a later one fails, so their lengths
    // can differ here. ProfilesToCoordinates empties all four in that case.
    return false;
  }
  return true;
}

bool ProfilesToCoordinates(TMatrixProfiled* Stiffness, TMatrixProfiled* Mass, int n, int& nz,
                           std::vector<int32_t>& Rows, std::vector<int32_t>& Cols,
                           std::vector<double>& StiffnessValues, std::vector<double>& MassValues) {
  nz = 0;
  Rows.clear();
  Cols.clear();
  StiffnessValues.clear();
  MassValues.clear();
  // Assigning empty vectors releases the memory, which clear() would not do. The constant false
  // lets callers return the call itself.
  auto fail = [&] {
    OutOfMemory();
    nz = 0;
    Rows = {};
    Cols = {};
    StiffnessValues = {};
    MassValues = {};
    return false;
  };
  if (!Stiffness || !Mass || n < 1 || Stiffness->Size < n || Mass->Size < n || !Stiffness->Matrix || !Mass->Matrix)
    return fail();
  const TMatrixProfiled& S = *Stiffness;
  const TMatrixProfiled& B = *Mass;
  auto append = [&](int i, int j, double s, double m) {
    if (!GrowCoordinateArrays(nz, Rows, Cols, StiffnessValues, MassValues)) return false;
    Rows[size_t(nz)] = i;
    Cols[size_t(nz)] = j;
    StiffnessValues[size_t(nz)] = s;
    MassValues[size_t(nz)] = m;
    ++nz;
    return true;
  };
  for (int i = 1; i <= n; ++i) {
    // The right bounds limit the scan for full-row matrices as well, so both matrices need valid
    // IndHorR values whatever their storage. Only columns from the diagonal on are read: the lower
    // triangle is taken to mirror them.
    const int sRight = std::min(S.IndHorR[i], n), bRight = std::min(B.IndHorR[i], n);
    for (int j = i; j <= sRight; ++j) {
      const double s = Element(S, i, j);
      if (std::fabs(s) > 0) {
        // Both values go into one entry because the pair shares its positions. The shift can then
        // be applied in place, without inserting new entries.
        if (!append(i, j, s, j <= bRight ? Element(B, i, j) : 0.0)) return fail();
      } else if (j <= bRight) {
        const double m = Element(B, i, j);
        if (std::fabs(m) > 0 && !append(i, j, 0.0, m)) return fail();
      }
    }
    // Covers the mass elements to the right of the stiffness profile. With row 2 ending at column
    // 4 in the stiffness and at 6 in the mass, the loop above handles columns 2 to 4 and this one
    // 5 and 6. Starting no lower than i keeps the entries in the upper triangle.
    if (sRight < bRight && i < bRight)
      for (int j = std::max(sRight + 1, i); j <= bRight; ++j) {
        const double m = Element(B, i, j);
        if (std::fabs(m) > 0 && !append(i, j, 0.0, m)) return fail();
      }
  }
  Rows.resize(size_t(nz));
  Cols.resize(size_t(nz));
  StiffnessValues.resize(size_t(nz));
  MassValues.resize(size_t(nz));
  return true;
}

namespace {

// One run of the driver: the libraries and the work arrays it holds, given
// back by its destructor whatever way the run ends.
struct TArpackRun {
  // The two outputs are held by reference, so the caller's vectors must outlive the run and
  // Release can zero them.
  TArpackRun(std::vector<double>& Values, std::vector<double>& Vectors) : Eigenvalues(Values), Eigenvectors(Vectors) {}
  std::vector<double>& Eigenvalues;
  std::vector<double>& Eigenvectors;
  platform::TDynLib Arpack, Blas;
  numerics::TSTRUC_SLAU Slau;
  std::vector<double> resid, V, workd, workl;
  std::vector<int32_t> iparam, ipntr, select;

  // The failure clean-up: the work arrays and libraries go, the caller's
  // outputs are all zeros.
  bool Release() {
    resid = {};
    V = {};
    workd = {};
    workl = {};
    iparam = {};
    ipntr = {};
    select = {};
    int32_t err = 0;
    // The solver is ended through the same Slau that its earlier jobs used, so that state must
    // stay in the run from the load job to this one.
    numerics::MumpsDriver(numerics::mjTerminate, numerics::TCoordinateTriples{}, numerics::VectRPtr(), 0, Slau, err);
    Blas.Unload();
    Arpack.Unload();
    std::fill(Eigenvalues.begin(), Eigenvalues.end(), 0.0);
    std::fill(Eigenvectors.begin(), Eigenvectors.end(), 0.0);
    // Returned so that an error exit can be written as one statement, return run.Release().
    return false;
  }
};

extern "C" {
// These two LAPACK routines are linked into the program, unlike the ARPACK and BLAS entries, which
// are looked up at run time. The trailing size_t of dgbtrs_ is the length of its CHARACTER
// argument.
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab, const int* ldab, int* ipiv,
             int* info);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs, const double* ab,
             const int* ldab, const int* ipiv, double* b, const int* ldb, int* info, size_t);
}

// K - sigma M in LAPACK's band storage for the LU factorisation with
// partial pivoting (kl = ku = the half-bandwidth kd, 2 kd + kd + 1 rows).
struct TShiftedBand {
  int n = 0, kd = 0, ldab = 0;
  std::vector<double> ab;
  std::vector<int> ipiv;

  // Whether the band is narrow enough to pay: its storage at most 16 values
  // per stored entry of the pair (both triangles counted).
  bool Fits(int N, int nz, const std::vector<int32_t>& Rows, const std::vector<int32_t>& Cols) {
    // Must run before Factorise, which relies on the kd and ldab set here. A tridiagonal pair with
    // n = 1000 has nz = 1999, kd = 1 and ldab = 4: 4000 values against a limit of 63968, so it
    // fits. A diagonal plus the single corner entry (1, 1000) gives kd = 999 and ldab = 2998,
    // about 3 million values against 32032, and goes to MUMPS. The products are formed in double,
    // so they cannot overflow an int.
    n = N;
    kd = 0;
    for (int k = 0; k < nz; ++k) kd = std::max(kd, Cols[size_t(k)] - Rows[size_t(k)]);
    ldab = 3 * kd + 1;
    return double(ldab) * double(n) <= 16.0 * 2.0 * double(std::max(nz, 1));
  }

  bool Factorise(int N, int nz, const std::vector<int32_t>& Rows, const std::vector<int32_t>& Cols,
                 const std::vector<double>& Values) {
    n = N;
    try {
      ab.assign(size_t(ldab) * size_t(n), 0.0);
      ipiv.assign(size_t(n), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    // A(i, j) sits in row kl + ku + i - j (0-based) of column j.
    auto put = [&](int i, int j, double v) { ab[size_t(j) * size_t(ldab) + size_t(2 * kd + i - j)] = v; };
    for (int k = 0; k < nz; ++k) {
      const int i = Rows[size_t(k)] - 1, j = Cols[size_t(k)] - 1;
      put(i, j, Values[size_t(k)]);
      // The general band LU needs both triangles, so the mirrored element is written too.
      if (i != j) put(j, i, Values[size_t(k)]);
    }
    int info = 0;
    // Replaces ab by its LU factors and fills ipiv; Solve needs both. A positive info reports an
    // exactly zero pivot, as happens when sigma is itself an eigenvalue and the shifted matrix is
    // singular.
    dgbtrf_(&n, &n, &kd, &kd, ab.data(), &ldab, ipiv.data(), &info);
    return info == 0;
  }

  // Rhs holds n values and is overwritten with the solution. The factors are only read, so one
  // factorisation serves any number of solves.
  bool Solve(double* Rhs) const {
    const char trans = 'N';
    const int nrhs = 1;
    int info = 0;
    dgbtrs_(&trans, &n, &kd, &kd, &nrhs, ab.data(), &ldab, ipiv.data(), Rhs, &n, &info, 1);
    return info == 0;
  }
};

bool ValidTriples(int n, int nz, const std::vector<int32_t>& Rows, const std::vector<int32_t>& Cols,
                  const std::vector<double>& StiffnessValues, const std::vector<double>& MassValues) {
  // The lengths are compared first, since the loop below indexes the arrays up to nz - 1. The loop
  // then ensures 1 <= row <= column <= n, which the product and the band storage use as indices
  // without checking again.
  if (nz < 0 || size_t(nz) > Rows.size() || size_t(nz) > Cols.size() || size_t(nz) > StiffnessValues.size() ||
      size_t(nz) > MassValues.size())
    return false;
  for (int k = 0; k < nz; ++k)
    if (Rows[size_t(k)] < 1 || Cols[size_t(k)] < Rows[size_t(k)] || Cols[size_t(k)] > n) return false;
  return true;
}

}  // namespace

bool ArpackDriver(int n, int nz, const std::vector<int32_t>& Rows, const std::vector<int32_t>& Cols,
                  std::vector<double>& StiffnessValues, const std::vector<double>& MassValues, double Sigma, int nev,
                  std::vector<double>& Eigenvalues, std::vector<double>& Eigenvectors) {
  // A rejected count leaves both outputs empty, whereas failures inside the run leave them at full
  // size and filled with zeros.
  if (BadEigenCount(n, nev)) {
    Eigenvalues.clear();
    Eigenvectors.clear();
    return false;
  }
  try {
    Eigenvalues.assign(size_t(nev), 0.0);
    Eigenvectors.assign(size_t(n) * size_t(nev), 0.0);
  } catch (const std::bad_alloc&) {
    Eigenvalues = {};
    Eigenvectors = {};
    OutOfMemory();
    return false;
  }
  TArpackRun run{Eigenvalues, Eigenvectors};
  if (!ValidTriples(n, nz, Rows, Cols, StiffnessValues, MassValues)) {
    OutOfMemory();
    return run.Release();
  }

  // The libraries: both files are checked before either is loaded.
  if (MissingFile(ArpackLibraryPath) || MissingFile(BlasLibraryPath)) return run.Release();
  if (LoadFailed(run.Arpack, ArpackLibraryPath) || LoadFailed(run.Blas, BlasLibraryPath)) return run.Release();
  TDsaupd dsaupd = nullptr;
  TDseupd dseupd = nullptr;
  TDcopy dcopy = nullptr;
  if (MissingEntry(run.Arpack, "dsaupd_", " dsaupd ", ArpackLibraryPath, dsaupd) ||
      MissingEntry(run.Arpack, "dseupd_", " dseupd ", ArpackLibraryPath, dseupd) ||
      MissingEntry(run.Blas, "dcopy_", " dcopy ", BlasLibraryPath, dcopy))
    return run.Release();

  // The iteration's arguments: the nev eigenvalues of largest magnitude of
  // (K - sigma M)^-1 M, i.e. those of the pair nearest sigma.
  int32_t ido = 0, info = 0;
  const char bmat = 'G';
  // Not null-terminated: Fortran takes the length from the trailing argument, which is 2 in the
  // calls below.
  const char which[2] = {'L', 'M'};
  // ncv is the number of Lanczos vectors, and ARPACK needs nev < ncv <= n. For n = 10, nev = 3
  // gives 7, and nev = 6 would give 13 and is cut to 10. As nev < n was checked above, the cut
  // value still exceeds nev.
  const int32_t nn = n, nev32 = nev, ncv = std::min(2 * nev + 1, n), ldv = n, one = 1;
  // The least workspace ARPACK accepts for this ncv: 7 vectors need 7 * 15 = 105 values.
  const int32_t lworkl = ncv * (ncv + 8);
  // A tolerance of 0 makes ARPACK use machine precision.
  const double tol = 0;
  try {
    run.resid.assign(size_t(n), 0.0);
    run.V.assign(size_t(n) * size_t(ncv), 0.0);
    run.iparam.assign(11, 0);
    run.ipntr.assign(14, 0);
    run.workd.assign(3 * size_t(n), 0.0);
    run.workl.assign(size_t(lworkl), 0.0);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
    return run.Release();
  }
  run.iparam[0] = 1;     // exact shifts
  run.iparam[2] = ArpackMaxIterations;
  run.iparam[3] = 1;     // block size
  run.iparam[6] = 3;     // shift-invert mode

  // K - sigma M, factorised once. It is indefinite whenever K has
  // eigenvalues below sigma, so the factorisation pivots.
  int32_t err = 0;
  // The triples are built anew at each call from pointers to the caller's arrays, so jobs issued
  // after the shift below see K - sigma M. A job that leaves err non-zero shows its message here,
  // and the caller only has to release.
  auto mumps = [&](uint8_t Job, numerics::VectRPtr Rhs) {
    const numerics::TCoordinateTriples triples{nz, Rows.data(), Cols.data(), StiffnessValues.data()};
    numerics::MumpsDriver(Job, triples, Rhs, n, run.Slau, err);
    if (err == 0) return true;
    Message(base::LocalisedStrings(3012));
    return false;
  };
  if (!mumps(numerics::mjLoad, {})) return run.Release();
  // With Sigma = -100 an entry with stiffness 5 and mass 2 becomes 205, and one present only in
  // the mass matrix becomes 0 + 200. Such mass-only positions therefore have to be in the list.
  for (int k = 0; k < nz; ++k) StiffnessValues[size_t(k)] -= Sigma * MassValues[size_t(k)];
  // A narrow band (the chains of tree models) is factorised by LAPACK's
  // banded LU with partial pivoting: its solves cost a fraction of the
  // sparse solver's fixed cost per solve. Other profiles go to MUMPS.
  TShiftedBand band;
  const bool banded = band.Fits(n, nz, Rows, Cols);
  if (banded) {
    if (!band.Factorise(n, nz, Rows, Cols, StiffnessValues)) {
      Message(base::LocalisedStrings(3012));
      return run.Release();
    }
  } else {
    run.Slau.Symmetry = 2;
    if (!mumps(numerics::mjGather, {}) || !mumps(numerics::mjAnalyse, {}) || !mumps(numerics::mjFactorise, {}))
      return run.Release();
  }
  // Solves in place with whichever factorisation was made, so the iteration below need not know
  // which one it is.
  auto solve = [&](double* Rhs) {
    if (!banded) return mumps(numerics::mjSolve, numerics::VectRPtr(Rhs));
    if (band.Solve(Rhs)) return true;
    Message(base::LocalisedStrings(3012));
    return false;
  };

  double* workd = run.workd.data();
  auto at = [&](int Pointer) { return run.ipntr[size_t(Pointer - 1)]; };  // 1-based into workd
  // ARPACK never sees the matrices: it returns with a request in ido, finds the answer in workd
  // and is called again. All its arguments must keep their contents between the calls, apart from
  // the part of workd that a request asks to be filled.
  for (;;) {
    dsaupd(&ido, &bmat, &nn, which, &nev32, &tol, run.resid.data(), &ncv, run.V.data(), &ldv, run.iparam.data(),
           run.ipntr.data(), workd, run.workl.data(), &lworkl, &info, 1, 2);
    if (ido == 99) break;
    switch (ido) {
      case -1:
        // Request -1 wants (K - sigma M)^-1 M x with no product at hand, so M x is formed in the
        // output range and solved there. The pointers are 1-based: with n = 10, pointers 1 and 11
        // become offsets 0 and 10.
        CoordinateMulVector(n, nz, Rows.data(), Cols.data(), MassValues.data(), workd, at(1) - 1, at(2) - 1);
        if (!solve(workd + at(2) - 1)) return run.Release();
        break;
      case 1:
        // For request 1 ARPACK already holds M x at the third pointer. Copying it saves a matrix
        // product, and the solve then works on the copy.
        dcopy(&nn, workd + at(3) - 1, &one, workd + at(2) - 1, &one);
        if (!solve(workd + at(2) - 1)) return run.Release();
        break;
      case 2:
        // Request 2 wants only the product M x, which ARPACK uses for its inner products.
        CoordinateMulVector(n, nz, Rows.data(), Cols.data(), MassValues.data(), workd, at(1) - 1, at(2) - 1);
        break;
      // Request 3 would ask for shifts supplied by the caller, which cannot occur with iparam[0] =
      // 1. Any other value ends the run.
      default:
        DriverFailure(" dsaupd ido", ido);
        return run.Release();
    }
  }
  numerics::MumpsDriver(numerics::mjTerminate, numerics::TCoordinateTriples{}, numerics::VectRPtr(), n, run.Slau, err);

  // An error, and also fewer converged eigenvalues than asked for (the
  // iteration limit or no applicable shifts): the rest would be
  // unconverged Ritz values.
  if (info < 0 || run.iparam[4] < nev) {
    DriverFailure(" dsaupd info", info);
    return run.Release();
  }

  try {
    run.select.assign(size_t(ncv), 0);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
    return run.Release();
  }
  const int32_t rvec = 1;
  const char howmny = 'A';
  // The arrays must reach this call just as dsaupd left them. In this mode dseupd also undoes the
  // transformation: with sigma = -100 a computed 0.008 stands for 1 / 0.008 - 100 = 25, so the
  // values need no correction afterwards.
  dseupd(&rvec, &howmny, run.select.data(), Eigenvalues.data(), Eigenvectors.data(), &ldv, &Sigma, &bmat, &nn, which,
         &nev32, &tol, run.resid.data(), &ncv, run.V.data(), &ldv, run.iparam.data(), run.ipntr.data(), workd,
         run.workl.data(), &lworkl, &info, 1, 1, 2);
  if (info != 0) {
    DriverFailure(" dseupd info", info);
    return run.Release();
  }
  run.resid = {};
  run.V = {};
  run.workd = {};
  run.workl = {};
  run.Blas.Unload();
  run.Arpack.Unload();

  // Ascending eigenvalues, the vectors following them.
  std::vector<int> order(static_cast<size_t>(nev));
  std::iota(order.begin(), order.end(), 0);
  if (!std::is_sorted(Eigenvalues.begin(), Eigenvalues.end())) {
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return Eigenvalues[size_t(a)] < Eigenvalues[size_t(b)]; });
    // Copies are needed because the reordering reads entries that it may already have overwritten.
    // For the values 9, 4 the order is 1, 0, and each vector's n numbers move along with its
    // value.
    const std::vector<double> d = Eigenvalues, z = Eigenvectors;
    for (int k = 0; k < nev; ++k) {
      const size_t from = size_t(order[size_t(k)]);
      Eigenvalues[size_t(k)] = d[from];
      std::copy_n(z.begin() + std::ptrdiff_t(from * size_t(n)), n, Eigenvectors.begin() + std::ptrdiff_t(k) * n);
    }
  }
  return true;
}

bool ArpackEigenFrequencies(TMatrixProfiled* MassMatrix, TMatrixProfiled* StiffnessMatrix, int Size,
                            int NumFrequencies, std::vector<double>& Frequencies,
                            std::vector<std::vector<double>>& Modes, bool CalcVectors, bool Symmetrize,
                            double Shift) {
  Frequencies.clear();
  Modes.clear();
  const int n = Size, nev = NumFrequencies;
  if (!MassMatrix || !StiffnessMatrix || n < 1 || MassMatrix->Size < n || StiffnessMatrix->Size < n) {
    OutOfMemory();
    return false;
  }
  // Comes before the symmetrisation, so a rejected count leaves the caller's stiffness matrix
  // untouched.
  if (BadEigenCount(n, nev)) return false;
  // Has to precede the conversion, which reads only the upper triangle and the right bounds, both
  // of which this step changes.
  if (Symmetrize) Symmetrise(*StiffnessMatrix, n);

  int nz = 0;
  std::vector<int32_t> rows, cols;
  std::vector<double> stiffness, mass;
  if (!ProfilesToCoordinates(StiffnessMatrix, MassMatrix, n, nz, rows, cols, stiffness, mass)) return false;

  std::vector<double> lambda, z;
  // Eigenvalues are selected by their distance from sigma. With sigma = -100 and eigenvalues 4, 25
  // and 900 the distances are 104, 125 and 1000, so two requested values are 4 and 25. A shift of
  // 0 would leave K itself to be factorised, which is singular when the system has a zero
  // eigenvalue.
  const double sigma = Shift >= 0 ? -100.0 : Shift;
  if (!ArpackDriver(n, nz, rows, cols, stiffness, mass, sigma, nev, lambda, z)) return false;
  // The triples are no longer needed, and their memory is given back before the modes are
  // allocated.
  rows = {};
  cols = {};
  stiffness = {};
  mass = {};

  try {
    Frequencies.resize(size_t(nev));
    for (int k = 0; k < nev; ++k) {
      const double l = lambda[size_t(k)];
      // The sign carries the sign of lambda: 25 gives 5 and -4 gives -2. The value is the plain
      // root, with no division by 2 pi.
      Frequencies[size_t(k)] = l >= 0 ? std::sqrt(l) : -std::sqrt(std::fabs(l));
    }
    if (CalcVectors) {
      Modes.resize(size_t(nev));
      for (int k = 0; k < nev; ++k) {
        const double* col = z.data() + size_t(k) * size_t(n);
        std::vector<double>& mode = Modes[size_t(k)];
        mode.assign(col, col + n);
        // Dividing by the largest magnitude keeps the signs: (0.5, -2, 1) has m = 2 and becomes
        // (0.25, -1, 0.5).
        double m = -std::numeric_limits<double>::max();
        for (double x : mode) m = std::max(m, std::fabs(x));
        // Avoids dividing by zero or by a vanishing number; such a vector is left as it is.
        if (std::fabs(m) < 1e-100) m = 1;
        for (double& x : mode) x /= m;
      }
    }
  } catch (const std::bad_alloc&) {
    Frequencies = {};
    Modes = {};
    OutOfMemory();
    return false;
  }
  return true;
}

}  // namespace zq::linan
