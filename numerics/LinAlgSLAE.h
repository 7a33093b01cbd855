#pragma once
// Sparse direct solve of a symmetric system through the MUMPS solver (its
// double-precision C interface), positive definite or general symmetric. The solver is loaded at
// run time from the library file named by MumpsLibraryPath; the whole
// conversation runs through MumpsDriver, driven by a job code, on an instance
// record that the caller owns.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::platform {
class TDynLib;
}

namespace zq::numerics {

class TIndexMatrix;

// The control structure DMUMPS_STRUC_C of the MUMPS 5.5 C interface, field
// for field (32-bit MUMPS_INT), as the library in use lays it out.
struct TDMUMPS_STRUC_C {
  int32_t sym, par, job;
  int32_t comm_fortran;
  int32_t icntl[60];
  int32_t keep[500];
  double cntl[15];
  double dkeep[230];
  int64_t keep8[150];
  int32_t n;
  int32_t nblk;
  int32_t nz_alloc;
  int32_t nz;
  int64_t nnz;
  int32_t* irn;
  int32_t* jcn;
  double* a;
  int32_t nz_loc;
  int64_t nnz_loc;
  int32_t* irn_loc;
  int32_t* jcn_loc;
  double* a_loc;
  int32_t nelt;
  int32_t* eltptr;
  int32_t* eltvar;
  double* a_elt;
  int32_t* blkptr;
  int32_t* blkvar;
  int32_t* perm_in;
  int32_t* sym_perm;
  int32_t* uns_perm;
  double* colsca;
  double* rowsca;
  int32_t colsca_from_mumps;
  int32_t rowsca_from_mumps;
  double *rhs, *redrhs, *rhs_sparse, *sol_loc, *rhs_loc;
  int32_t *irhs_sparse, *irhs_ptr, *isol_loc, *irhs_loc;
  int32_t nrhs, lrhs, lredrhs, nz_rhs, lsol_loc, nloc_rhs, lrhs_loc;
  int32_t schur_mloc, schur_nloc, schur_lld;
  int32_t mblock, nblock, nprow, npcol;
  int32_t info[80], infog[80];
  double rinfo[40], rinfog[40];
  int32_t deficiency;
  int32_t* pivnul_list;
  int32_t* mapping;
  int32_t size_schur;
  int32_t* listvar_schur;
  double* schur;
  int32_t instance_number;
  double* wk_user;
  char version_number[32];
  char ooc_tmpdir[256];
  char ooc_prefix[64];
  char write_problem[256];
  int32_t lwk_user;
  char save_dir[256];
  char save_prefix[256];
  int32_t metis_options[40];

  // ICNTL(k) and INFOG(k), 1-based as the documentation counts them.
  int32_t& ICNTL(int k) { return icntl[k - 1]; }
  int32_t INFOG(int k) const { return infog[k - 1]; }
};
static_assert(sizeof(TDMUMPS_STRUC_C) == 8360);
static_assert(offsetof(TDMUMPS_STRUC_C, icntl) == 16);
static_assert(offsetof(TDMUMPS_STRUC_C, n) == 5416);
static_assert(offsetof(TDMUMPS_STRUC_C, nnz) == 5432);
static_assert(offsetof(TDMUMPS_STRUC_C, irn) == 5440);
static_assert(offsetof(TDMUMPS_STRUC_C, a) == 5456);
static_assert(offsetof(TDMUMPS_STRUC_C, rhs) == 5600);
static_assert(offsetof(TDMUMPS_STRUC_C, nrhs) == 5672);
static_assert(offsetof(TDMUMPS_STRUC_C, infog) == 6048);
static_assert(offsetof(TDMUMPS_STRUC_C, version_number) == 7072);
static_assert(offsetof(TDMUMPS_STRUC_C, metis_options) == 8196);

// The entries of the sequential library (its MPI stand-ins and the solver).
using TMumps_MPI_Init = int32_t (*)(int32_t* pargc, char*** pargv);
using TMumps_MPI_Comm_rank = int32_t (*)(int32_t comm, int32_t* rank);
using TMumps_MPI_Finalize = int32_t (*)();
using Tdmumps_c = void (*)(TDMUMPS_STRUC_C* dmumps_par);

using TIntegerOpenArray = std::vector<int32_t>;
using TDoubleOpenArray = std::vector<double>;

// One solver instance. The record owns the loaded library and the coordinate
// arrays; destroying it ends a running instance and unloads the library.
struct TSTRUC_SLAU {
  TSTRUC_SLAU();
  ~TSTRUC_SLAU();
  TSTRUC_SLAU(const TSTRUC_SLAU&) = delete;
  TSTRUC_SLAU& operator=(const TSTRUC_SLAU&) = delete;

  std::unique_ptr<platform::TDynLib> MumpsHandle;  // null when not loaded
  TMumps_MPI_Init MPI_Init_ = nullptr;
  TMumps_MPI_Comm_rank MPI_Comm_rank_ = nullptr;
  TMumps_MPI_Finalize MPI_Finalize_ = nullptr;
  Tdmumps_c dmumps_c_ = nullptr;
  TDMUMPS_STRUC_C id{};
  int32_t myid = 0;
  int64_t nnz = 0;
  TIntegerOpenArray irn;
  TIntegerOpenArray jcn;
  TDoubleOpenArray MatrA;
  // The kind of matrix the next analysis declares: 1 symmetric positive
  // definite (Cholesky), 2 general symmetric (LDL^T with pivoting, for
  // indefinite matrices).
  int32_t Symmetry = 1;
  bool fInitialize = false, fTransformate = false, fAnalys = false, fFactorize = false, fSolution = false,
       fTerminate = false, fFullSolution = false, fReplaceMatrixAfterAnalysis = false;

  // A solver instance was started (job -1) and not yet ended (job -2).
  bool InstanceActive() const { return fInstance; }

 private:
  friend struct TMumpsSession;
  bool fInstance = false;
  bool fMPIStarted = false;
};

// Job codes of MumpsDriver.
enum TMumpsJob : uint8_t {
  mjLoad = 0,
  mjGather = 1,
  mjAnalyse = 2,
  mjFactorise = 3,
  mjSolve = 4,
  mjTerminate = 5,
  mjFullSolution = 6,
  mjReplaceMatrix = 7
};

// Error codes: 0 success; 1 library or entry missing; 2 coordinate arrays
// cannot grow; 3 instance start gave a non-zero rank; 4 analysis failed;
// 5 factorisation failed; 6 solve failed.
//
// Profile input: the rows of a symmetric matrix, row i holding columns
// First[i]..i. Rhs (n values) is overwritten with the solution by job 4.
void MumpsDriver(uint8_t Job, MatrRPtr A, VectRPtr Rhs, int n, VectIPtr First, TSTRUC_SLAU& Slau, int32_t& Err);
// Sparse input: a TIndexMatrix. Only one triangle is handed to the symmetric
// solver, which would sum an entry given on both sides.
void MumpsDriver(uint8_t Job, TIndexMatrix* A, VectRPtr Rhs, int n, TSTRUC_SLAU& Slau, int32_t& Err);

// Coordinate input: Count entries (Rows[k], Cols[k], Values[k]), 1-based, of
// one triangle of a symmetric matrix. Job 1 copies them into the record, job 7
// copies the values again (same positions).
struct TCoordinateTriples {
  int64_t Count = 0;
  const int32_t* Rows = nullptr;
  const int32_t* Cols = nullptr;
  const double* Values = nullptr;
};
void MumpsDriver(uint8_t Job, const TCoordinateTriples& A, VectRPtr Rhs, int n, TSTRUC_SLAU& Slau, int32_t& Err);

// The solver library file. Starts as the environment variable
// ZQ_MUMPS_LIBRARY when set, else Debian's sequential MUMPS 5.5.
extern std::string MumpsLibraryPath;
std::string DefaultMumpsLibraryPath();

}  // namespace zq::numerics
