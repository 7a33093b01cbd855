#pragma once
// The lowest eigenfrequencies and mode shapes of the undamped linearised
// system K x = lambda M x by the implicitly restarted Lanczos iteration of
// ARPACK in shift-invert mode. The shifted matrix K - sigma M is factorised
// once, every Lanczos step solves with it: by LAPACK's banded LU with partial
// pivoting when the pair's band is narrow (the chains of tree models), else
// by MUMPS as a general symmetric matrix (it is indefinite whenever the
// stiffness has eigenvalues below sigma).
//
// ARPACK (dsaupd_, dseupd_) and BLAS (dcopy_) are loaded on every call from
// the files named by ArpackLibraryPath and BlasLibraryPath and unloaded
// before the call returns; MUMPS comes through numerics::MumpsDriver. The
// current folder is never changed. Every failure shows its message and is
// answered by false; nothing is thrown.

#include <cstdint>
#include <string>
#include <vector>

namespace zq::numerics {
class TMatrixProfiled;
}

namespace zq::linan {

// The library files. They start as the environment variables
// ZQ_ARPACK_LIBRARY and ZQ_BLAS_LIBRARY when set, else Debian's ARPACK 3.8
// (libarpack.so.2) and reference BLAS (libblas.so.3).
extern std::string ArpackLibraryPath;
extern std::string BlasLibraryPath;
std::string DefaultArpackLibraryPath();
std::string DefaultBlasLibraryPath();

// The update iterations ARPACK may take (3000).
extern int ArpackMaxIterations;

// Whether ARPACK, BLAS and MUMPS load with the entries the driver needs.
bool LanczosLibrariesPresent();

// The lowest NumFrequencies eigenpairs of K x = lambda M x (M = MassMatrix,
// K = StiffnessMatrix, both of order Size). Symmetrize replaces K by
// (K + K^T) / 2 in place and rebuilds its profiles. A Shift of 0 or more
// becomes -100; a negative one is used as it is. Frequencies gets one value
// per eigenvalue in ascending order of lambda: +sqrt(lambda) for lambda >= 0,
// -sqrt(|lambda|) otherwise. With CalcVectors, Modes gets one vector of Size
// values per frequency, scaled so that its component of largest magnitude is
// 1 (a zero vector stays zero). False when the pair cannot be converted
// (text 3015), on bad input (text 3021) or when the driver fails: both
// outputs are then empty.
bool ArpackEigenFrequencies(numerics::TMatrixProfiled* MassMatrix, numerics::TMatrixProfiled* StiffnessMatrix,
                            int Size, int NumFrequencies, std::vector<double>& Frequencies,
                            std::vector<std::vector<double>>& Modes, bool CalcVectors, bool Symmetrize,
                            double Shift);

// The driver. The nz triples (Rows[k], Cols[k], 1-based, Cols >= Rows) hold
// the upper triangles of K (StiffnessValues) and M (MassValues) on the same
// positions; StiffnessValues is overwritten by K - Sigma M. Eigenvalues gets
// nev values in ascending order, Eigenvectors the matching vectors column
// after column (n x nev, leading dimension n). On failure both are all
// zeros and the message has been shown. True only when ARPACK converged all
// nev eigenvalues and dseupd reported info = 0.
bool ArpackDriver(int n, int nz, const std::vector<int32_t>& Rows, const std::vector<int32_t>& Cols,
                  std::vector<double>& StiffnessValues, const std::vector<double>& MassValues, double Sigma, int nev,
                  std::vector<double>& Eigenvalues, std::vector<double>& Eigenvectors);

// The upper triangles (with the diagonal) of the pair as coordinate triples,
// row after row: an entry for every position where either matrix holds a
// non-zero value, the other contributing its value there or 0. The arrays
// grow by 100 entries at a time (GrowCoordinateArrays) and are cut to nz at
// the end. False (text 3015, arrays emptied) when they cannot grow.
bool ProfilesToCoordinates(numerics::TMatrixProfiled* Stiffness, numerics::TMatrixProfiled* Mass, int n, int& nz,
                           std::vector<int32_t>& Rows, std::vector<int32_t>& Cols,
                           std::vector<double>& StiffnessValues, std::vector<double>& MassValues);
// Makes room for entry nz: the four arrays grow by 100 entries when nz has
// reached their length. False when they cannot.
bool GrowCoordinateArrays(int nz, std::vector<int32_t>& Rows, std::vector<int32_t>& Cols,
                          std::vector<double>& StiffnessValues, std::vector<double>& MassValues);

// Work[YOffset .. YOffset + n - 1] := A Work[XOffset .. XOffset + n - 1]
// (0-based offsets, the ranges must not overlap), A the symmetric matrix
// whose upper triangle the nz triples hold.
void CoordinateMulVector(int n, int nz, const int32_t* Rows, const int32_t* Cols, const double* Values,
                         double* Work, int XOffset, int YOffset);

}  // namespace zq::linan
