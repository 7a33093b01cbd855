/* The entries that every equations library of the pendulum of
 * data/samples/PendulumModel shares: one link on a revolute joint about the
 * global y axis at the origin, angle q (0 hanging). The link's axes are
 * turned by Ry(q) = [[c, 0, s], [0, 1, 0], [-s, 0, c]] from the global
 * ones; its reference point (origin) is the pivot, which does not move.
 *
 * The including file defines EXPORT, keeps the connection record's address
 * in conn (set by DllInitData here) and defines, before including this,
 * "static double acceleration(void)", the acceleration of q that the
 * angular acceleration reports. Vectors are the addresses of their element
 * 1 (x[0] is q). */
#ifndef ZQ_PENDULUM_SAMPLE_LINK_H
#define ZQ_PENDULUM_SAMPLE_LINK_H

#include <math.h>
#include <string.h>

static void set3(double* r, double x, double y, double z) {
  r[0] = x;
  r[1] = y;
  r[2] = z;
}

EXPORT int ZQVer(void) { return 90; }
EXPORT void InPzMem(int nsubs) { (void)nsubs; }
EXPORT void FreePzMem(int nsubs) { (void)nsubs; }
EXPORT void ParCalc(double t, int isubs, void* p) { (void)t, (void)isubs, (void)p; }
EXPORT void AllCalc(double* x, double* v, int* isubs, double alpha, double alpha2) {
  (void)x, (void)v, (void)isubs, (void)alpha, (void)alpha2;
}

/* Global components into the link's: Ry(q) transposed, row by row. */
EXPORT void Ai0Calc(double* ai0, double* x, double* v, int n_body, int isubs) {
  (void)v, (void)isubs;
  if (n_body != 1) return;
  const double c = cos(x[0]), s = sin(x[0]);
  const double a[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  memcpy(ai0, a, sizeof a);
}

EXPORT void CoorCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)v, (void)index, (void)isubs;
  set3(r, 0, 0, 0);
}
EXPORT void VelCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)v, (void)index, (void)isubs;
  set3(r, 0, 0, 0);
}
/* Angular velocity and acceleration in the link's axes (the y axis is
 * common to both frames). */
EXPORT void VelaCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)index, (void)isubs;
  set3(r, 0, v[0], 0);
}
EXPORT void AccCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)v, (void)index, (void)isubs;
  set3(r, 0, 0, 0);
}
EXPORT void AccaCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)v, (void)index, (void)isubs;
  set3(r, 0, acceleration(), 0);
}
EXPORT void JointPtCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)v, (void)index, (void)isubs;
  set3(r, 0, 0, 0);
}
EXPORT void ConstrCalc(void* joint, double* x, double* v, int hinge, int isubs) {
  (void)joint, (void)x, (void)v, (void)hinge, (void)isubs;
}
EXPORT void ExtFrcCalc(double* f, double* t, double* x, double* v, int n, int isubs) {
  (void)x, (void)v, (void)n, (void)isubs;
  set3(f, 0, 0, 0);
  set3(t, 0, 0, 0);
}
EXPORT double CalcBiFrc(int nr, int isubs, double x, double v, double t) {
  (void)nr, (void)isubs, (void)x, (void)v, (void)t;
  return 0;
}
EXPORT void DllInitData(const unsigned char* rec) { conn = rec; }
EXPORT void UserConCalc(double* x, double* v, double** deriv, double** constrain, int isubs, int n_c,
                        unsigned char predict, int n_right) {
  (void)x, (void)v, (void)deriv, (void)constrain, (void)isubs, (void)n_c, (void)predict, (void)n_right;
}
/* Column 1 (doubles 0..5): the pivot's velocity and the angular velocity
 * per unit rate of q. */
EXPORT void SMatrCalc(double* s, double* x, double* v, int n, int isubs) {
  (void)x, (void)v, (void)n, (void)isubs;
  memset(s, 0, 42 * sizeof(double));
  s[4] = 1;
}

#endif
