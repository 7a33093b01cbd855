#pragma once
// Eigenvalues and eigenvectors of a real non-symmetric dense matrix.
//
// QREigenvalues reduces the matrix in place to upper Hessenberg form by plane
// rotations (recorded on request) and finds the eigenvalues by a deflating QR
// iteration on a copy: unshifted explicit steps, Francis's implicit
// double-shift step, closed forms for blocks of order 1 and 2 and, on
// request or when a block of order 4 converges slowly, its characteristic
// polynomial. ComputeEigenvector then finds the eigenvectors of one root
// group by complex inverse iteration on the Hessenberg matrix and turns them
// back into eigenvectors of the input matrix.

#include <memory>

#include "linan/EigenRecords.h"
#include "numerics/DyxLin.h"

namespace zq::base {
class TProcessIndicator;
}
namespace zq::numerics {
class TMatrixProfiledComplex;
}

namespace zq::linan {

using numerics::TQRTransformArray;

// A is overwritten by its Hessenberg form; Roots (two vectors of n entries)
// receive the eigenvalues by the position of the block that yields them, a
// complex pair with the positive imaginary part first. Returns false with
// NaN roots when A (or a block during the iteration) holds a non-finite
// entry, false after an interrupt (the roots of unsolved blocks are left as
// they were), true otherwise. n < 1 writes nothing and returns true.
bool QREigenvalues(int n, MatrRPtr A, Vect2RPtr& Roots, TQRTransformArray* Transforms,
                   base::TProcessIndicator* Progress);

// The eigenvectors of Root's main root and of the roots grouped with it, into
// their storage, back-transformed through Transforms (when given) and
// normalised. A is the Hessenberg matrix QREigenvalues left.
void ComputeEigenvector(MatrRPtr A, int n, TEVData* Root, TQRTransformArray* Transforms);

// The inverse iteration of ComputeEigenvector with its shifted complex
// matrix kept for the next root group, so that groups after the first do not
// allocate it again.
class TEigenvectorSolver {
 public:
  explicit TEigenvectorSolver(int n);
  ~TEigenvectorSolver();
  TEigenvectorSolver(const TEigenvectorSolver&) = delete;
  TEigenvectorSolver& operator=(const TEigenvectorSolver&) = delete;
  // ComputeEigenvector for a matrix of the solver's order.
  void Compute(MatrRPtr A, TEVData* Root, TQRTransformArray* Transforms);

 private:
  int fN;
  std::unique_ptr<numerics::TMatrixProfiledComplex> fM;  // made by the first Compute
};

// Fills List from Roots and the rows of Vectors, then computes the
// eigenvectors of every main root. False when the computation of some group
// failed (its records keep EVComputed false); the others are computed.
bool ComputeEigenvectors(int n, MatrRPtr A, Vect2RPtr& Roots, TQRTransformArray* Transforms, MatrRPtr Vectors,
                         TEVDataList& List, bool ClearBelowSubdiagonal, ToevType Order,
                         base::TProcessIndicator* Progress);

// Divides every entry by the first entry of largest modulus and returns its
// index (0, and nothing changed, for a zero vector).
int NormalizeToLargest(VectRPtr xr, VectRPtr xi, int n);
// The largest |a[i] - b[i]|; 0 when a is null.
double MaxAbsDifference(VectRPtr a, VectRPtr b, int n);

// The roots of a x^4 + b x^3 + c x^2 + d x + e as (re, im) pairs; Method
// true solves quartics by Ferrari's procedure, false by Euler's.
bool SolvePolynomialDeg4(double a, double b, double c, double d, double e, double Re[4], double Im[4], bool Method);

}  // namespace zq::linan
