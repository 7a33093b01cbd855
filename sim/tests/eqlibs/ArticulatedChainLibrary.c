/* An equations library for the articulated-body method, written by hand
 * for the chain of ChainParameters.h: six links on revolute joints about
 * alternating axes, with centre-of-mass offsets, under gravity.
 *
 * Each link's reference point is its origin, the point of the joint that
 * carries it. The kinematics run from the base out in global axes: R_k turns
 * link k's axes into global ones (R_k = R_{k-1} Rot(axis_k, q_k)), p_k is its
 * origin, w_k its angular velocity. The routines give what the articulated
 * method reads, all in global axes unless said otherwise:
 *   SMatrCalc  the joint's partial-velocity column: (0, e_k), e_k the axis;
 *   RijCalc    p_k - p_{k-1}, from the parent's reference point;
 *   AccCalc    the reference point's acceleration beyond the rigid transfer
 *              of the parent's: w_{k-1} x (w_{k-1} x (p_k - p_{k-1}));
 *   AccaCalc   the angular acceleration beyond the parent's and e_k q_k'':
 *              w_{k-1} x w_k;
 *   MassMCalc  the inertia tensor about the centre of mass;
 *   JForceCalc the weight and its moment about the origin, in link axes;
 *   Ai0Calc    R_k transposed, row by row; VelaCalc w_k in link axes.
 * AllCalc forms no mass matrix. Vectors are the addresses of their element
 * 1 (x[0] is q_1); a missing velocity vector reads as zero. */
#include <math.h>
#include <stddef.h>
#include <string.h>

#include "ChainParameters.h"

#define EXPORT __attribute__((visibility("default")))

typedef struct {
  double R[3][3]; /* link axes into global */
  double p[3];    /* origin */
  double w[3];    /* angular velocity */
  double v[3];    /* origin velocity */
  double e[3];    /* joint axis */
} Link;

static void cross(const double* a, const double* b, double* r) {
  const double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  r[0] = x;
  r[1] = y;
  r[2] = z;
}

static void mul(const double M[3][3], const double* a, double* r) {
  for (int i = 0; i < 3; ++i) r[i] = M[i][0] * a[0] + M[i][1] * a[1] + M[i][2] * a[2];
}

static void mul_t(const double M[3][3], const double* a, double* r) {
  for (int i = 0; i < 3; ++i) r[i] = M[0][i] * a[0] + M[1][i] * a[1] + M[2][i] * a[2];
}

/* Rot(axis, q): link k's axes in its parent's. */
static void rotation(int axis, double q, double C[3][3]) {
  const double c = cos(q), s = sin(q);
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  memset(C, 0, 9 * sizeof(double));
  C[axis][axis] = 1;
  C[i][i] = c;
  C[j][j] = c;
  C[i][j] = -s;
  C[j][i] = s;
}

/* Links 0 (the base) .. CHAIN_N for the state x, v. */
static void kinematics(const double* x, const double* v, Link L[CHAIN_N + 1]) {
  memset(L, 0, sizeof(Link) * (CHAIN_N + 1));
  for (int i = 0; i < 3; ++i) L[0].R[i][i] = 1;
  for (int k = 1; k <= CHAIN_N; ++k) {
    const Link* P = &L[k - 1];
    Link* B = &L[k];
    double C[3][3], arm[3] = {0, 0, 0};
    rotation(ChainAxis[k - 1], x[k - 1], C);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) B->R[i][j] = P->R[i][0] * C[0][j] + P->R[i][1] * C[1][j] + P->R[i][2] * C[2][j];
    if (k > 1) mul(P->R, ChainHinge[k - 2], arm);
    double wxarm[3];
    cross(P->w, arm, wxarm);
    for (int i = 0; i < 3; ++i) {
      B->p[i] = P->p[i] + arm[i];
      B->v[i] = P->v[i] + wxarm[i];
      B->e[i] = P->R[i][ChainAxis[k - 1]];
      B->w[i] = P->w[i] + B->e[i] * (v ? v[k - 1] : 0);
    }
  }
}

static int valid(int n) { return n >= 1 && n <= CHAIN_N; }

EXPORT int ZQVer(void) { return 90; }
EXPORT void InPzMem(int nsubs) { (void)nsubs; }
EXPORT void FreePzMem(int nsubs) { (void)nsubs; }
EXPORT void ParCalc(double t, int isubs, void* p) { (void)t, (void)isubs, (void)p; }
EXPORT void AllCalc(double* x, double* v, int* isubs, double alpha, double alpha2) {
  (void)x, (void)v, (void)isubs, (void)alpha, (void)alpha2;
}

EXPORT void Ai0Calc(double* ai0, double* x, double* v, int n_body, int isubs) {
  (void)isubs;
  if (!valid(n_body)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, v, L);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ai0[3 * i + j] = L[n_body].R[j][i];
}

EXPORT void CoorCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  if (!valid(index)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, v, L);
  memcpy(r, L[index].p, 3 * sizeof(double));
}
EXPORT void VelCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  if (!valid(index)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, v, L);
  memcpy(r, L[index].v, 3 * sizeof(double));
}
EXPORT void VelaCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  if (!valid(index)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, v, L);
  mul_t(L[index].R, L[index].w, r);
}
EXPORT void AccCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  if (!valid(index)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, v, L);
  const Link* P = &L[index - 1];
  double arm[3], t[3];
  for (int i = 0; i < 3; ++i) arm[i] = L[index].p[i] - P->p[i];
  cross(P->w, arm, t);
  cross(P->w, t, r);
}
EXPORT void AccaCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  if (!valid(index)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, v, L);
  cross(L[index - 1].w, L[index].w, r);
}
EXPORT void JointPtCalc(double* r, double* x, double* v, int index, int isubs) {
  CoorCalc(r, x, v, index, isubs);
}
EXPORT void ConstrCalc(void* joint, double* x, double* v, int hinge, int isubs) {
  (void)joint, (void)x, (void)v, (void)hinge, (void)isubs;
}

/* The weight m g (global) and its moment about the origin in link axes:
 * c x (R^T m g), c the centre of mass in link axes. */
EXPORT void JForceCalc(double* f, double* t, double* x, double* v, int n, int isubs) {
  (void)isubs;
  if (!valid(n)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, v, L);
  const double w[3] = {0, 0, -ChainMass[n - 1] * CHAIN_G};
  double wl[3];
  memcpy(f, w, sizeof w);
  mul_t(L[n].R, w, wl);
  cross(ChainCentre[n - 1], wl, t);
}
EXPORT void ExtFrcCalc(double* f, double* t, double* x, double* v, int n, int isubs) {
  (void)x, (void)v, (void)n, (void)isubs;
  memset(f, 0, 3 * sizeof(double));
  memset(t, 0, 3 * sizeof(double));
}
EXPORT double CalcBiFrc(int nr, int isubs, double x, double v, double t) {
  (void)nr, (void)isubs, (void)x, (void)v, (void)t;
  return 0;
}
EXPORT void UserCalc(double* x, double* v, double* a, int isubs, int event, int* whatdo) {
  (void)x, (void)v, (void)a, (void)isubs, (void)event, (void)whatdo;
}
EXPORT void DllInitData(const unsigned char* rec) { (void)rec; }
EXPORT void UserConCalc(double* x, double* v, double** deriv, double** constrain, int isubs, int n_c,
                        unsigned char predict, int n_right) {
  (void)x, (void)v, (void)deriv, (void)constrain, (void)isubs, (void)n_c, (void)predict, (void)n_right;
}

/* R diag(I) R^T, row by row. */
EXPORT void MassMCalc(int n, int isubs, double* x, double* m) {
  (void)isubs;
  if (!valid(n)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, NULL, L);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += L[n].R[i][k] * ChainInertia[n - 1][k] * L[n].R[j][k];
      m[3 * i + j] = s;
    }
}
EXPORT void RijCalc(int n, int isubs, double* x, double* r) {
  (void)isubs;
  if (!valid(n)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, NULL, L);
  for (int i = 0; i < 3; ++i) r[i] = L[n].p[i] - L[n - 1].p[i];
}
/* Seven columns of six doubles (translational part, then rotational):
 * column 1 at doubles 0..5. */
EXPORT void SMatrCalc(double* s, double* x, double* v, int n, int isubs) {
  (void)isubs;
  memset(s, 0, 42 * sizeof(double));
  if (!valid(n)) return;
  Link L[CHAIN_N + 1];
  kinematics(x, v, L);
  memcpy(s + 3, L[n].e, 3 * sizeof(double));
}
