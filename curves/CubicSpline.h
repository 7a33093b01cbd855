#pragma once
// TCubicSpline: the interpolating cubic spline y(x) through N points, built
// from the second derivatives at the nodes (the moments) under two general
// boundary conditions, evaluated with its first three derivatives or handed
// out as the polynomial coefficients of every piece in the absolute abscissa.
// TCubicSpline3D: a space curve of three natural splines over the cumulative
// chord length.
//
// The nodes must ascend strictly. Two equal neighbouring nodes, fewer than
// two nodes or a boundary system that cannot be solved leave Correct()
// false, and the pieces are then the straight lines through neighbouring
// points (a constant for one point).

#include <functional>
#include <memory>
#include <vector>

#include "numerics/DyxOArr.h"
#include "numerics/DyxSt.h"
#include "platform/rtl/Object.h"

namespace zq::curves {

using numerics::MatrRPtr;
using numerics::VectIPtr;
using numerics::VectRPtr;

enum TCubSplExtrapolation : int {
  exExtrapolation = 0,  // outside the nodes the end piece's cubic is continued
  exZero = 1            // outside the nodes every result is 0
};

class TCubicSpline;
// Sets the two boundary rows through SetBoundaryCondition in place of the
// constructor's two conditions.
using TCubSplCallBackProc = std::function<void(TCubicSpline& CubicSpline)>;

class TCubicSpline : public TObject {
  ZQ_CLASS(TCubicSpline, TObject)
 public:
  // A boundary abscissa of exactly these values stands for the first or
  // last node.
  static constexpr double FirstNode = -5.686e38;
  static constexpr double LastNode = 5.686e38;

  // The spline through N points: abscissas XarrayPtr_ (or, when null, a
  // uniform grid from X1_ to Xn_) and ordinates YarrayPtr_, with the
  // conditions S^(bcDer1)(bcX1) = bcY1 and S^(bcDer2)(bcX2) = bcY2, or those
  // that CallBackProc_ sets.
  TCubicSpline(int Npoints_, VectRPtr XarrayPtr_, VectRPtr YarrayPtr_, double X1_, double Xn_, int bcDer1,
               double bcX1, double bcY1, int bcDer2, double bcX2, double bcY2,
               const TCubSplCallBackProc& CallBackProc_ = nullptr);
  // The natural spline through min(length of X, length of Y) points.
  TCubicSpline(const numerics::TSingleArray& Xarray, const numerics::TSingleArray& Yarray);
  ~TCubicSpline() override;
  TCubicSpline(const TCubicSpline&) = delete;
  TCubicSpline& operator=(const TCubicSpline&) = delete;

  // Adds the condition S^(n_deriv)(x) = r_term on the piece that holds x
  // (the end pieces continued beyond the nodes) to boundary row 1
  // (n_cond <= 1) or N (n_cond >= 2); several calls on one row add up.
  void SetBoundaryCondition(int n_cond, int n_deriv, double x, double r_term);
  // The value (Order 0) or the derivative of order 1, 2 or 3 at X; 0 for any
  // other order. Remembers the piece, so one spline serves one thread.
  double _(double X, int Order);
  // The spline's own coefficient arrays: piece i is
  // C0[i] + C1[i]*X + C2[i]*X^2 + C3[i]*X^3 (i = 1..N-1; one piece for N < 2).
  void GetCoeffs(VectRPtr& C0_, VectRPtr& C1_, VectRPtr& C2_, VectRPtr& C3_) const;

  bool Correct() const { return fCorrect; }
  bool OK() const { return fOK; }
  int Count() const { return NPoints; }
  // The moment (second derivative) at node i, 1..N.
  double Moment(int i) const { return F[i]; }

  TCubSplExtrapolation ExtrapolationMode = exExtrapolation;

 protected:
  // The piece of x and the distances a from its left node and b to its
  // right node, h its length.
  void LocatePiece(double x, int& Piece, double& a, double& b, double& hp) const;
  double IntervalLength(int i) const { return Harray ? Harray[i] : h; }
  double LeftNode(int i) const;
  void ComputeCoefficients();

  int NPoints = 0;
  VectRPtr Harray;  // h_1 .. h_{N-1}, then x_N; none on a uniform grid
  double X_1 = 0;
  double X_n = 0;
  double h = 0;
  VectRPtr Y;
  VectRPtr C0, C1, C2, C3;
  MatrRPtr D3;
  VectIPtr D3ProfBeg;
  VectIPtr D3ProfEnd;
  VectRPtr F;
  double Xcurr = 0;
  int Icurr = 1;
  bool fCorrect = false;
  bool fOK = false;

 private:
  void Build(int Npoints_, VectRPtr XarrayPtr_, VectRPtr YarrayPtr_, double X1_, double Xn_, int bcDer1, double bcX1,
             double bcY1, int bcDer2, double bcX2, double bcY2, const TCubSplCallBackProc& CallBackProc_);
  std::vector<double> fHStore, fYStore, fC0, fC1, fC2, fC3, fFStore;
};

// The periodic cubic spline through the N points (X[i], Y[i]), i = 0..N-1,
// with X ascending strictly and Y[N-1] = Y[0]: value, slope and second
// derivative are continuous across the closing point as well. Piece i
// (between points i and i+1) is C0[i] + C1[i]*x + C2[i]*x^2 + C3[i]*x^3 in
// the absolute abscissa, as TCubicSpline::GetCoeffs gives them. False, the
// arrays untouched, for fewer than 4 points (three pieces) or abscissae that
// do not ascend.
bool PeriodicCubicCoefficients(const std::vector<double>& X, const std::vector<double>& Y, std::vector<double>& C0,
                               std::vector<double>& C1, std::vector<double>& C2, std::vector<double>& C3);

class TCubicSpline3D : public TObject {
  ZQ_CLASS(TCubicSpline3D, TObject)
 public:
  TCubicSpline3D(int Npoints_, VectRPtr XarrayPtr_, VectRPtr YarrayPtr_, VectRPtr ZarrayPtr_);
  ~TCubicSpline3D() override;
  TCubicSpline3D(const TCubicSpline3D&) = delete;
  TCubicSpline3D& operator=(const TCubicSpline3D&) = delete;

  // The point (degree 0) or the derivatives of order degree at parameter t.
  void _(double t, double& x, double& y, double& z, int degree);
  VectRPtr Params() const { return Tarr; }
  int Count() const { return NPoints; }

 private:
  std::vector<double> fT;
  VectRPtr Tarr;
  int NPoints = 0;
  std::unique_ptr<TCubicSpline> SplX;
  std::unique_ptr<TCubicSpline> SplY;
  std::unique_ptr<TCubicSpline> SplZ;
};

}  // namespace zq::curves
