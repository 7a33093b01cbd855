/*
 * Checks the vector kernels and the handle-based vectors and matrices of MatrCalc. A handle must
 * be null before creation and is null again after deletion; between the two, its dimensions or its
 * visible window can change without moving the data as long as the allocation is large enough.
 * Misuse raises EFatalError, and FatalMessage turns that into text so that the exact wording can
 * be compared. Elements are addressed from 1, also inside a window.
 */
#include <gtest/gtest.h>

#include <string>

#include "numerics/MatrCalc.h"
#include "numerics/VecKernels.h"
#include "platform/rtl/Strings.h"

using namespace zq::numerics;

namespace {
// The message of the fatal error that Op raises ("" when none).
template <class Op>
std::string FatalMessage(Op op) {
  try {
    op();
  } catch (const zq::EFatalError& e) {
    // Only EFatalError is turned into text; another exception passes through and fails the test.
    return e.Message();
  }
  return "";
}
}  // namespace

TEST(VecKernels, Kernels) {
  double a[4] = {1, 2, 3, 4}, b[4] = {0, 0, 0, 0};
  VectRPtr A(a), B(b);
  // The order is source, target, count. With a count of 3 the fourth element must stay untouched.
  CopyVec(A, B, 3);
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(b[3], 0);
  ScaleVec(2, B, 10);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[2], 3);
  // B is 10, 20, 3, 0 at this point, so subtracting A gives 9, 18, 0, -4.
  AddScaledVec(4, B, A, -1);
  EXPECT_EQ(b[0], 9);
  EXPECT_EQ(b[3], -4);
  EXPECT_EQ(DotVec(4, A, A), 30);
  ZeroVec(B, 4);
  EXPECT_EQ(DotVec(4, A, B), 0);
  // Full-width counts: 65537 elements are 65537 elements.
  std::vector<double> big(65537, 1.0);
  // A count cut to 16 bits would turn 65537 into 1.
  EXPECT_EQ(DotVec(65537, VectRPtr(big.data()), VectRPtr(big.data())), 65537);
  EXPECT_EQ(DotVec(0, A, A), 0);

  double r0[2] = {1, 2}, r1[2] = {3, 4};
  VectRPtr rows[2] = {VectRPtr(r0), VectRPtr(r1)};
  EXPECT_EQ(DotVecColumn(2, A, MatrRPtr(rows), 2), 1 * 2 + 2 * 4);

  // (1 + 2i)*(3 + 4i) = -5 + 10i
  double re[1] = {1}, im[1] = {1}, xre[1] = {3}, xim[1] = {4};
  ComplexAddScaledVec(1, VectRPtr(re), VectRPtr(im), VectRPtr(xre), VectRPtr(xim), 1, 2);
  EXPECT_EQ(re[0], 1 - 5);
  EXPECT_EQ(im[0], 1 + 10);
}

TEST(MatrCalc, Vectors) {
  PMCVector v = nullptr;
  CreateVector(v, MatrCalcMaxVector);
  EXPECT_TRUE(VectorIsValid(v));
  EXPECT_EQ(VectorDim(v), 8190);
  DeleteVector(v);
  EXPECT_EQ(v, nullptr);
  DeleteVector(v);  // nothing for null

  // A refused creation leaves the handle null; otherwise the creation with 10 below would be
  // refused as well.
  EXPECT_EQ(FatalMessage([&] { CreateVector(v, 8191); }), "MatrCalc: CreateVector V, dim(V)=n: n is too large");
  EXPECT_EQ(FatalMessage([&] { CreateVector(v, 0); }), "MatrCalc: CreateVector V, dim(V)=n: n is illegal");
  CreateVector(v, 10);
  EXPECT_EQ(FatalMessage([&] { CreateVector(v, 3); }), "MatrCalc: CreateVector V, dim(V)=n: V is not nil");

  VectRPtr d = VectorData(v);
  for (int i = 1; i <= 10; ++i) d[i] = i;
  // Shrinking changes only the dimension. Elements 6 to 10 remain in memory, and growing back to
  // 10 shows them again.
  LetVectorBeThis(v, 5);
  EXPECT_EQ(VectorDim(v), 5);
  EXPECT_EQ(VectorData(v).data(), d.data());  // the allocation stays
  LetVectorBeThis(v, 10);
  EXPECT_EQ(VectorData(v)[10], 10);
  EXPECT_TRUE(TestVector(v, 10));
  EXPECT_FALSE(TestVector(nullptr, 10));

  // A window of 3 from element 5 is addressed from 1.
  SetRelVectorBlock(v, 4, 3);
  EXPECT_EQ(VectorDim(v), 3);
  EXPECT_EQ(VectorData(v)[1], 5);
  // Offsets are relative to the present window, which begins 4 elements in: 4 + 5 + 3 = 12 exceeds
  // the 10 allocated, and 4 - 5 lies before the start.
  EXPECT_EQ(FatalMessage([&] { SetRelVectorBlock(v, 5, 3); }), "MatrCalc: SetRelVectorBlock: block is illegal");
  EXPECT_EQ(FatalMessage([&] { SetRelVectorBlock(v, -5, 1); }), "MatrCalc: SetRelVectorBlock: block is illegal");
  // Growing beyond the window's end moves the window back to the start.
  LetVectorBeThis(v, 8);
  // Only 6 elements remain from the window's start, too few for 8, so element 1 is the original
  // first one again.
  EXPECT_EQ(VectorData(v)[1], 1);
  LetVectorBeThis(v, 20);  // beyond the allocation: a new one
  EXPECT_EQ(VectorDim(v), 20);
  EXPECT_EQ(FatalMessage([&] { LetVectorBeThis(v, 9000); }), "MatrCalc: LetVectorBeThis, dim(V)=n: m is too large");
  DeleteVector(v);
}

TEST(MatrCalc, Matrices) {
  PMCMatrix m = nullptr;
  CreateMatrix(m, 3, 8190);
  EXPECT_EQ(MatrixRows(m), 3);
  EXPECT_EQ(MatrixCols(m), 8190);
  DeleteMatrix(m);
  EXPECT_EQ(FatalMessage([&] { CreateMatrix(m, 16382, 1); }), "MatrCalc: CreateMatrix M, dim(M)={m,n}: m or n is too large");
  EXPECT_EQ(FatalMessage([&] { CreateMatrix(m, 0, 1); }), "MatrCalc: CreateMatrix M, dim(M)={m,n}: m or n is illegal");
  int rows = 0, cols = 0;
  EXPECT_EQ(FatalMessage([&] { GetDimensions(nullptr, rows, cols); }), "MatrCalc: GetDimensions: nil or bad matrix");

  PMCMatrix a = nullptr, b = nullptr;
  CreateMatrix(a, 3, 4);
  CreateMatrix(b, 4, 3);
  EXPECT_EQ(FatalMessage([&] { CopyMatrix(a, b); }), "MatrCalc: CopyMatrix, M1=M2: dim(M1)<>dim(M2)");
  EXPECT_EQ(FatalMessage([&] { SizeOfMatrix(a); }), "MatrCalc: SizeOfMatrix: matrix is not square");
  EXPECT_EQ(FatalMessage([&] { DoEmatrix(a); }), "MatrCalc: DoEmatrix, M=E: M is not square");
  EXPECT_TRUE(SameDimensions(a, 3, 4));
  EXPECT_FALSE(SameDimensions(nullptr, 3, 4));

  // Blocks: a 2 x 2 window at (1, 2) addressed from (1, 1).
  MatrRPtr t = MatrixRowTable(a);
  // Each value spells its own row and column, so a wrong offset shows in the number read.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) t[i][j] = 10 * i + j;
  SetRelMatrixBlock(a, 1, 2, 2, 2);
  // The row table is fetched again after each change of block, because its row pointers depend on
  // the window.
  t = MatrixRowTable(a);
  EXPECT_EQ(t[1][1], 23);
  EXPECT_EQ(t[2][2], 34);
  std::swap(t[1], t[2]);  // callers exchange rows through the table
  // Negative offsets undo the earlier shift and bring back the full 3 x 4 matrix.
  SetRelMatrixBlock(a, -1, -2, 3, 4);
  t = MatrixRowTable(a);
  // The swap inside the window exchanged full rows 2 and 3, so row 2 now reads 31 to 34.
  EXPECT_EQ(t[2][1], 31);  // the exchange stays when the block moves
  EXPECT_EQ(t[3][4], 24);
  EXPECT_EQ(FatalMessage([&] { SetRelMatrixBlock(a, 1, 0, 3, 4); }), "MatrCalc: SetRelMatrixBlock: block is illegal");
  LetMatrixBeThis(a, 2, 2);
  EXPECT_TRUE(SameDimensions(a, 2, 2));
  // Allowed now because the visible part is square, although the allocation is still 3 x 4.
  DoEmatrix(a);
  t = MatrixRowTable(a);
  EXPECT_EQ(t[1][1], 1);
  EXPECT_EQ(t[1][2], 0);
  LetMatrixBeThis(a, 5, 5);  // beyond the allocation: a new matrix
  EXPECT_TRUE(SameDimensions(a, 5, 5));
  EXPECT_EQ(FatalMessage([&] { LetMatrixBeThis(a, 0, 5); }),
            "MatrCalc: LetMatrixBeThis, dim(M)={m,n}: m or n is illegal or too huge");

  // Copies between full and triangular matrices.
  PMCMatrix tri = nullptr, full = nullptr;
  CreateMatrix(tri, 3, 3);
  CreateMatrix(full, 3, 3);
  SetMatrixType(tri, 1);
  EXPECT_EQ(TypeOfMatrix(tri), 1);
  t = MatrixRowTable(tri);
  // Only the lower triangle is written, since a matrix of type 1 holds nothing above the diagonal.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= i; ++j) t[i][j] = 10 * i + j;
  CopyMatrix(tri, full);
  MatrRPtr f = MatrixRowTable(full);
  // Copying to a full matrix mirrors the triangle: (1, 3) takes its value from (3, 1).
  EXPECT_EQ(f[1][3], 31);
  EXPECT_EQ(f[3][1], 31);
  EXPECT_EQ(f[2][2], 22);
  const std::string mismatch = FatalMessage([&] { CopyMatrix(full, tri); });
  // Takes what follows the last colon and blank and compares it by code point, so the check does
  // not depend on how the source file shows these characters.
  EXPECT_EQ(zq::Utf8ToUtf32(mismatch.substr(mismatch.rfind(": ") + 2)),
            (std::u32string{0x00AD, 0x0490, 0x0431, 0x0432, 0x043B, 0x0404, 0x00AE, 0x045E, 0x0404, 0x00A0, 0x0020,
                            0x0432, 0x0401, 0x0407, 0x00AE, 0x045E}));
  CopyMatrix(full, full);  // same handle: nothing
  DoZeroMatrix(full);
  // f was fetched before the zeroing and still reads the matrix, so the elements are cleared in
  // place.
  EXPECT_EQ(f[1][3], 0);
  DeleteMatrix(a);
  DeleteMatrix(b);
  DeleteMatrix(tri);
  DeleteMatrix(full);
  EXPECT_EQ(full, nullptr);
}
