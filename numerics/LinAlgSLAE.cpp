/*
 * Solves a sparse symmetric linear system through a MUMPS library loaded at run time. A
 * MumpsDriver call wraps the caller's record in a short-lived TMumpsSession and hands a job code
 * to Run, so whatever lasts between jobs lives in the record. The jobs build on one another: load,
 * gather, analyse, factorise, solve, terminate; the full-solution job runs them in that order and
 * stops at the first error. The matrix travels as 1-based coordinate triples in irn, jcn and
 * MatrA, and the solver receives raw pointers into those vectors. Replacing values after the
 * analysis keeps the gathered positions and needs a new factorisation to take effect.
 */
#include "numerics/LinAlgSLAE.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "numerics/IndMatr.h"
#include "platform/DynLib.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"

namespace zq::numerics {

// An environment variable that is set but empty counts as not set, and the choice falls to the
// processor-specific path below.
std::string DefaultMumpsLibraryPath() {
  if (const char* e = std::getenv("ZQ_MUMPS_LIBRARY"); e && *e) return e;
#if defined(__x86_64__)
  return "/usr/lib/x86_64-linux-gnu/libdmumps_seq-5.5.so";
#elif defined(__aarch64__)
  return "/usr/lib/aarch64-linux-gnu/libdmumps_seq-5.5.so";
#else
  return "libdmumps_seq-5.5.so";
#endif
}

// Evaluated once at program start, so a later change of the environment has no effect. Load reads
// the string when it really loads, so a new path must be assigned before that job.
std::string MumpsLibraryPath = DefaultMumpsLibraryPath();

TSTRUC_SLAU::TSTRUC_SLAU() = default;

// The steps of the driver that touch the record's private state.
struct TMumpsSession {
  TSTRUC_SLAU& S;

  static void Message(const std::string& Text) {
    base::ShowProgramMessage(Text, base::mtCustom, base::TMsgDlgButtons{base::mbOK}, 0, false);
  }

  // nnz keeps its old value here; Analyse compares its count with the array sizes before handing
  // over pointers.
  void ReleaseArrays() {
    S.irn = TIntegerOpenArray();
    S.jcn = TIntegerOpenArray();
    S.MatrA = TDoubleOpenArray();
  }

  // Ends a running instance and stops MPI; the library stays loaded.
  void EndInstance() {
    ReleaseArrays();
    // Job -2 makes MUMPS free the instance. It has to come before MPI_Finalize, because the
    // instance still uses the MPI layer.
    if (S.fInstance && S.dmumps_c_) {
      S.id.job = -2;
      S.dmumps_c_(&S.id);
    }
    // Clearing the flags makes a repeated call harmless: the destructor may run after a terminate
    // job without ending the instance twice.
    S.fInstance = false;
    if (S.fMPIStarted && S.MPI_Finalize_) S.MPI_Finalize_();
    S.fMPIStarted = false;
  }

  // The entry pointers lead into the library, so they go together with the handle. A running
  // instance must be ended first, since job -2 is called through dmumps_c_.
  void Unload() {
    S.MPI_Init_ = nullptr;
    S.MPI_Comm_rank_ = nullptr;
    S.MPI_Finalize_ = nullptr;
    S.dmumps_c_ = nullptr;
    S.MumpsHandle.reset();
  }

  void ShowMumpsError() {
    Message("Error mumps - myid = " + IntToStr(S.myid) + " infog(1) = " + IntToStr(S.id.INFOG(1)) +
            " infog(2) = " + IntToStr(S.id.INFOG(2)));
  }

  // A failed job: reported, the instance ended, Err set to Code.
  void Fail(int32_t& Err, int32_t Code) {
    // The message reads INFOG from the record, so it is shown before EndInstance passes the same
    // record to the solver again.
    ShowMumpsError();
    EndInstance();
    Err = Code;
  }

  // MPI_Finalize_ needs no test: Load looks up dmumps_c only after finding the other three
  // entries, so a non-null dmumps_c_ implies it.
  bool Ready() const { return S.MumpsHandle && S.dmumps_c_ && S.MPI_Init_ && S.MPI_Comm_rank_; }

  void Load(int32_t& Err) {
    S.fInitialize = true;
    // The progress flags are reset even if the library is already loaded. fInitialize only tells
    // that the job was started, not that it succeeded.
    S.fTransformate = S.fAnalys = S.fFactorize = S.fSolution = S.fTerminate = S.fFullSolution =
        S.fReplaceMatrixAfterAnalysis = false;
    if (S.MumpsHandle && S.dmumps_c_) return;  // already loaded
    const std::string path = MumpsLibraryPath;
    if (!FileExists(path)) {
      Message(base::LocalisedStrings(3006) + " " + path + " " + base::LocalisedStrings(3007));
      Err = 1;
      return;
    }
    // The library is held locally until it has loaded, so a failed attempt leaves the record's
    // handle as it was.
    auto lib = std::make_unique<platform::TDynLib>();
    if (!lib->Load(path)) {
      Message(path + " " + base::LocalisedStrings(3008));
      Err = 1;
      return;
    }
    S.MumpsHandle = std::move(lib);
    // Each lookup depends on the one before, so the first miss leaves the later pointers null.
    // Without MPI_Finalize, for example, both fin and solver are null and the message names
    // MPI_Finalize.
    void* init = S.MumpsHandle->Symbol("MPI_Init");
    void* rank = init ? S.MumpsHandle->Symbol("MPI_Comm_rank") : nullptr;
    void* fin = rank ? S.MumpsHandle->Symbol("MPI_Finalize") : nullptr;
    void* solver = fin ? S.MumpsHandle->Symbol("dmumps_c") : nullptr;
    S.MPI_Init_ = reinterpret_cast<TMumps_MPI_Init>(init);
    S.MPI_Comm_rank_ = reinterpret_cast<TMumps_MPI_Comm_rank>(rank);
    S.MPI_Finalize_ = reinterpret_cast<TMumps_MPI_Finalize>(fin);
    S.dmumps_c_ = reinterpret_cast<Tdmumps_c>(solver);
    const char* missing = !init ? "MPI_Init" : !rank ? "MPI_Comm_rank" : !fin ? "MPI_Finalize" : !solver ? "dmumps_c" : nullptr;
    if (missing) {
      Message(base::LocalisedStrings(3009) + " " + missing + " " + base::LocalisedStrings(3010) + " " +
              ExtractFileName(path));
      Err = 1;
    }
  }

  // Appends one coordinate entry; the arrays grow by 100 entries at a time.
  bool Append(int64_t& Count, int32_t Row, int32_t Col, double Value) {
    // With 100 slots filled, Count is 100 and the next entry grows the arrays to 200. The arrays
    // are therefore often longer than the data, and Count gives the real number of entries.
    if (size_t(Count) >= S.MatrA.size()) {
      try {
        const size_t len = S.MatrA.size() + 100;
        S.MatrA.resize(len);
        S.irn.resize(len);
        S.jcn.resize(len);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    S.MatrA[size_t(Count)] = Value;
    S.irn[size_t(Count)] = Row;
    S.jcn[size_t(Count)] = Col;
    ++Count;
    return true;
  }

  void GatherTriples(const TCoordinateTriples& T, int32_t& Err) {
    // A negative count is treated as an empty matrix.
    const size_t count = T.Count > 0 ? size_t(T.Count) : 0;
    try {
      S.irn.assign(T.Rows, T.Rows + count);
      S.jcn.assign(T.Cols, T.Cols + count);
      S.MatrA.assign(T.Values, T.Values + count);
    } catch (const std::bad_alloc&) {
      Message(base::LocalisedStrings(3012));
      ReleaseArrays();
      Err = 2;
      return;
    }
    S.nnz = int64_t(count);
    S.fTransformate = true;
  }

  // Profile rows are used when both A and First are given, otherwise the sparse matrix. Positions
  // gathered here stay fixed for a later Refresh.
  void Gather(MatrRPtr A, int n, VectIPtr First, TIndexMatrix* IM, int32_t& Err) {
    if (First && A) {
      int64_t count = 0;
      for (int i = 1; i <= n; ++i) {
        // A start column below 1 is raised to 1, and the row ends at the diagonal: First[3] = 0
        // reads columns 1 to 3.
        for (int j = std::max(First[i], 1); j <= i; ++j) {
          const double v = A[i][j];
          // Exact zeros are dropped, so such a position cannot receive a value in a later Refresh.
          if (std::fabs(v) > 0 && !Append(count, i, j, v)) {
            Message(base::LocalisedStrings(3012));
            ReleaseArrays();
            Err = 2;
            return;
          }
        }
      }
      S.nnz = count;
      S.fTransformate = true;
      return;
    }
    if (!IM) return;
    // One triangle only: the symmetric solver sums an entry given as both
    // (i, j) and (j, i). Lower-half storage holds just that triangle; whole
    // storage gives its lower triangle.
    int64_t count = 0;
    // This pass only counts, so that the arrays get their exact length. Its condition must match
    // the filling pass below, or k would run past the arrays. Stored zeros are counted too, unlike
    // in the profile branch.
    for (int i = 1; i <= IM->Size; ++i)
      if (const TIndexMatrStr* r = IM->Row(i))
        for (int p = 1; p <= r->CurrentViSize; ++p)
          if (IM->Part == 1 || r->Col(p) <= i) ++count;
    try {
      S.irn.assign(size_t(count), 0);
      S.jcn.assign(size_t(count), 0);
      S.MatrA.assign(size_t(count), 0.0);
    } catch (const std::bad_alloc&) {
      Message(base::LocalisedStrings(3012));
      ReleaseArrays();
      Err = 2;
      return;
    }
    size_t k = 0;
    for (int i = 1; i <= IM->Size; ++i)
      if (const TIndexMatrStr* r = IM->Row(i))
        for (int p = 1; p <= r->CurrentViSize; ++p)
          if (IM->Part == 1 || r->Col(p) <= i) {
            S.irn[k] = i;
            S.jcn[k] = r->Col(p);
            S.MatrA[k] = r->Val(p);
            ++k;
          }
    S.nnz = count;
  }

  void Analyse(int n, int32_t& Err) {
    if (!Ready()) {
      Err = 1;
      return;
    }
    // The old instance must go before job -1 starts another in the same record, but the gathered
    // arrays are still needed below.
    if (S.fInstance) EndInstanceKeepArrays();
    int32_t argc = 1;
    static char argv0[] = "zq";
    static char* argvData[] = {argv0, nullptr};
    char** argv = argvData;
    S.MPI_Init_(&argc, &argv);
    S.fMPIStarted = true;
    S.myid = 0;
    S.MPI_Comm_rank_(0, &S.myid);
    // Job -1 creates the instance and reads par, sym and comm_fortran, so these are set before the
    // call. A Symmetry other than 2 is treated as 1.
    S.id.job = -1;
    S.id.par = 1;
    S.id.sym = S.Symmetry == 2 ? 2 : 1;
    S.id.comm_fortran = -987654;
    S.dmumps_c_(&S.id);
    S.fInstance = true;
    if (S.myid != 0) {
      EndInstance();
      Err = 3;
      return;
    }
    S.id.n = n;
    if (S.nnz > 0) S.id.nnz = S.nnz;
    // With nz at 0 the solver takes the entry count from the 64-bit nnz.
    S.id.nz = 0;
    if (S.id.nnz < 0 || size_t(S.id.nnz) > S.irn.size() || size_t(S.id.nnz) > S.jcn.size() ||
        size_t(S.id.nnz) > S.MatrA.size()) {
      // The counts do not match the arrays the solver would read.
      S.id.infog[0] = -999;
      // INFOG(1) and INFOG(2) are filled by hand so that the message from Fail shows the
      // mismatched count; the analysis itself was not called.
      S.id.infog[1] = int32_t(S.id.nnz);
      Fail(Err, 4);
      return;
    }
    // These pointers go stale if the vectors are reallocated, which is why Factorise sets the
    // value pointer again.
    S.id.irn = S.irn.data();
    S.id.jcn = S.jcn.data();
    S.id.a = S.MatrA.data();
    // Negative stream numbers and print level 0 silence the solver's own output; errors reach the
    // user through ShowMumpsError instead.
    S.id.ICNTL(1) = -1;
    S.id.ICNTL(2) = -1;
    S.id.ICNTL(3) = -1;
    S.id.ICNTL(4) = 0;
    S.id.ICNTL(7) = 0;
    S.id.job = 1;
    S.dmumps_c_(&S.id);
    // Only a negative INFOG(1) is an error; MUMPS uses positive values for warnings, which pass.
    if (S.id.INFOG(1) < 0) {
      Fail(Err, 4);
      return;
    }
    S.fAnalys = true;
  }

  // A second analysis on a running instance ends the old one first; the
  // caller's coordinate arrays stay.
  void EndInstanceKeepArrays() {
    if (S.fInstance && S.dmumps_c_) {
      S.id.job = -2;
      S.dmumps_c_(&S.id);
    }
    S.fInstance = false;
    if (S.fMPIStarted && S.MPI_Finalize_) S.MPI_Finalize_();
    S.fMPIStarted = false;
  }

  void Factorise(int32_t& Err) {
    if (!Ready()) {
      Err = 1;
      return;
    }
    if (!S.fInstance) {
      Err = 5;
      return;
    }
    // Values replaced since the analysis are picked up here, while the analysed positions stay in
    // force.
    S.id.a = S.MatrA.data();
    S.id.job = 2;
    S.dmumps_c_(&S.id);
    if (S.id.INFOG(1) < 0) {
      Fail(Err, 5);
      return;
    }
    S.fFactorize = true;
  }

  void Solve(VectRPtr Rhs, int n, int32_t& Err) {
    if (!Ready()) {
      Err = 1;
      return;
    }
    if (!S.fInstance || !Rhs) {
      Err = 6;
      return;
    }
    // The solver writes the solution over the caller's vector. The pointer is dropped right after
    // the call, so the record does not keep a reference to memory it does not own.
    S.id.rhs = Rhs.data();
    S.id.nrhs = 1;
    S.id.lrhs = n;
    S.id.job = 3;
    S.dmumps_c_(&S.id);
    S.id.rhs = nullptr;
    if (S.myid != 0) {
      EndInstance();
      Err = 6;
      return;
    }
    if (S.id.INFOG(1) < 0) {
      // A failed solve leaves no solution: it is reported, never passed on
      // as one.
      Fail(Err, 6);
      return;
    }
    S.fSolution = true;
  }

  void Terminate() {
    // EndInstance calls through the library's entries, so it must run before Unload. A further
    // analysis then needs a new load job.
    EndInstance();
    Unload();
    S.fTerminate = true;
  }

  void RefreshTriples(const TCoordinateTriples& T) {
    // Values are matched by index, not by row and column, so the caller must keep the order used
    // at gathering. With nnz = 5 and Count = 3, entries 3 and 4 keep their old values.
    for (int64_t k = 0; k < S.nnz && k < T.Count && size_t(k) < S.MatrA.size(); ++k) S.MatrA[size_t(k)] = T.Values[k];
    S.id.a = S.MatrA.data();
    S.fReplaceMatrixAfterAnalysis = true;
  }

  // Walks the gathered positions and looks up a new value for each. A position now outside the
  // profile becomes 0: if First[4] moves from 2 to 3, the entry (4, 2) is set to 0.
  void Refresh(MatrRPtr A, VectIPtr First, TIndexMatrix* IM) {
    for (int64_t k = 0; k < S.nnz && size_t(k) < S.MatrA.size(); ++k) {
      const int i = S.irn[size_t(k)], j = S.jcn[size_t(k)];
      double v = 0;
      if (A && First) {
        if (i >= 1 && j <= i && j >= First[i] && j >= 1) v = A[i][j];
      } else if (IM) {
        v = IM->GetMij(i, j);
      }
      S.MatrA[size_t(k)] = v;
    }
    S.id.a = S.MatrA.data();
    S.fReplaceMatrixAfterAnalysis = true;
  }

  void Run(uint8_t Job, MatrRPtr A, VectRPtr Rhs, int n, VectIPtr First, TIndexMatrix* IM, int32_t& Err,
           const TCoordinateTriples* T = nullptr) {
    Err = 0;
    switch (Job) {
      case mjLoad: Load(Err); break;
      case mjGather:
        if (T)
          GatherTriples(*T, Err);
        else
          Gather(A, n, First, IM, Err);
        break;
      case mjAnalyse: Analyse(n, Err); break;
      case mjFactorise: Factorise(Err); break;
      case mjSolve: Solve(Rhs, n, Err); break;
      case mjTerminate: Terminate(); break;
      case mjFullSolution:
        // Each step runs through a nested Run that clears Err first, so the loop must test it
        // before going on. After an error the terminate step is not reached, and the library stays
        // loaded until a terminate job or the destructor.
        for (uint8_t step = mjLoad; step <= mjTerminate && Err == 0; ++step)
          Run(step, A, Rhs, n, First, IM, Err, T);
        if (Err == 0) S.fFullSolution = true;
        break;
      case mjReplaceMatrix:
        if (T)
          RefreshTriples(*T);
        else
          Refresh(A, First, IM);
        break;
      default: break;
    }
  }
};

TSTRUC_SLAU::~TSTRUC_SLAU() {
  TMumpsSession s{*this};
  s.EndInstance();
  s.Unload();
}

void MumpsDriver(uint8_t Job, MatrRPtr A, VectRPtr Rhs, int n, VectIPtr First, TSTRUC_SLAU& Slau, int32_t& Err) {
  TMumpsSession{Slau}.Run(Job, A, Rhs, n, First, nullptr, Err);
}

void MumpsDriver(uint8_t Job, TIndexMatrix* A, VectRPtr Rhs, int n, TSTRUC_SLAU& Slau, int32_t& Err) {
  TMumpsSession{Slau}.Run(Job, MatrRPtr(), Rhs, n, VectIPtr(), A, Err);
}

void MumpsDriver(uint8_t Job, const TCoordinateTriples& A, VectRPtr Rhs, int n, TSTRUC_SLAU& Slau, int32_t& Err) {
  TMumpsSession{Slau}.Run(Job, MatrRPtr(), Rhs, n, VectIPtr(), nullptr, Err, &A);
}

}  // namespace zq::numerics
