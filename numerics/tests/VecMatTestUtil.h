/*
 * Prints the 3D records in gtest failure messages, converts them to and from Eigen, measures how
 * far two results lie apart and draws random operands. The records count their elements from 1 and
 * Eigen from 0, so the conversions hold the index shift: M._[1][3] becomes e(0, 2). The MaxDiff
 * overloads convert their record arguments and compare in Eigen, so a test can check a record
 * against either kind of value.
 */
#pragma once
// Shared helpers of the vector-record tests: printing, random values and the
// bridge to Eigen, which serves as the independent reference.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <ostream>
#include <random>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Numbers.h"

namespace zq::numerics {

// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of the
// printed type.
inline void PrintTo(const TVector3& v, std::ostream* os) {
  *os << "(" << FloatToStr(v._[1]) << ", " << FloatToStr(v._[2]) << ", " << FloatToStr(v._[3]) << ")";
}
inline void PrintTo(const TMatrix3& M, std::ostream* os) {
  *os << "[";
  for (int i = 1; i <= 3; ++i) {
    *os << (i > 1 ? "; " : "");
    for (int j = 1; j <= 3; ++j) *os << (j > 1 ? ", " : "") << FloatToStr(M._[i][j]);
  }
  *os << "]";
}

}  // namespace zq::numerics

namespace vecmat_test {

using zq::numerics::TMatrix3;
using zq::numerics::TVector3;

inline Eigen::Vector3d ToEigen(const TVector3& v) { return {v._[1], v._[2], v._[3]}; }
inline Eigen::Matrix3d ToEigen(const TMatrix3& M) {
  Eigen::Matrix3d e;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) e(i - 1, j - 1) = M._[i][j];
  return e;
}
inline TVector3 FromEigen(const Eigen::Vector3d& v) { return TVector3(v(0), v(1), v(2)); }
inline TMatrix3 FromEigen(const Eigen::Matrix3d& e) {
  TMatrix3 M;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M._[i][j] = e(i - 1, j - 1);
  return M;
}

// The largest absolute difference of any single element, not a norm, so a tolerance applies to
// each element separately.
inline double MaxDiff(const TMatrix3& A, const Eigen::Matrix3d& B) { return (ToEigen(A) - B).cwiseAbs().maxCoeff(); }
inline double MaxDiff(const TMatrix3& A, const TMatrix3& B) { return MaxDiff(A, ToEigen(B)); }
inline double MaxDiff(const TVector3& a, const Eigen::Vector3d& b) { return (ToEigen(a) - b).cwiseAbs().maxCoeff(); }
inline double MaxDiff(const TVector3& a, const TVector3& b) { return MaxDiff(a, ToEigen(b)); }

// The seed is fixed, so each new TRandom repeats the same sequence, and adding a draw shifts the
// values of those after it.
struct TRandom {
  std::mt19937_64 gen{20240611};
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); }
  TVector3 Vector(double r = 10) { return TVector3(Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)); }
  TMatrix3 Matrix(double r = 10) {
    TMatrix3 M;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) M._[i][j] = Uniform(-r, r);
    return M;
  }
};

}  // namespace vecmat_test
