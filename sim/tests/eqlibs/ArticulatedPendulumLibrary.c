/* An equations library for the articulated-body method, written by hand
 * for the pendulum of data/samples/PendulumModel: one link on a revolute
 * joint about the global y axis at the origin, angle q (0 hanging), mass 2,
 * centre of mass at (0, 0, -0.5) in the link's axes, principal inertias
 * 0.2, 0.2, 0.01 about the centre of mass, gravity 9.81 along -z.
 *
 * The link's axes are turned by Ry(q) = [[c, 0, s], [0, 1, 0], [-s, 0, c]]
 * from the global ones; its reference point (origin) is the pivot. It gives
 * what the articulated method reads: the joint's partial-velocity column
 * (global: the pivot does not move, the angular velocity is the y axis), the
 * joint vector (zero), the bias accelerations (zero: the pivot is fixed and
 * the axis does not turn), the inertia tensor about the centre of mass in
 * global axes and the applied loads (the weight at the centre of mass; its
 * moment about the pivot in the link's axes). AllCalc forms no mass matrix.
 * Vectors are the addresses of their element 1 (x[0] is q). */
#include <math.h>
#include <stddef.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

#define ART_M 2.0
#define ART_D 0.5
#define ART_IXX 0.2
#define ART_IYY 0.2
#define ART_IZZ 0.01
#define ART_G 9.81

static const unsigned char* conn;

static const void* read_pointer(const unsigned char* base, size_t offset) {
  const void* p;
  memcpy(&p, base + offset, sizeof p);
  return p;
}

/* The acceleration of q from the predictor vector of the shared data
 * (offset 8 of the record at offset 56); zero without one. */
static double acceleration(void) {
  if (!conn) return 0;
  const unsigned char* common = read_pointer(conn, 56);
  if (!common) return 0;
  const double* acc = read_pointer(common, 8);
  return acc ? acc[0] : 0;
}

#include "PendulumSampleLink.h"

/* The weight (global) and its moment about the pivot in the link's axes:
 * the centre of mass (0, 0, -d) crossed with the weight in the link's axes
 * (-s, 0, c)(-m g) gives (0, -m g d s, 0). */
EXPORT void JForceCalc(double* f, double* t, double* x, double* v, int n, int isubs) {
  (void)v, (void)n, (void)isubs;
  set3(f, 0, 0, -ART_M * ART_G);
  set3(t, 0, -ART_M * ART_G * ART_D * sin(x[0]), 0);
}
EXPORT void UserCalc(double* x, double* v, double* a, int isubs, int event, int* whatdo) {
  (void)x, (void)v, (void)a, (void)isubs, (void)event, (void)whatdo;
}

/* The inertia tensor about the centre of mass in global axes:
 * Ry diag(Ixx, Iyy, Izz) Ry^T. */
EXPORT void MassMCalc(int n, int isubs, double* x, double* m) {
  (void)n, (void)isubs;
  const double c = cos(x[0]), s = sin(x[0]);
  const double xx = c * c * ART_IXX + s * s * ART_IZZ, zz = s * s * ART_IXX + c * c * ART_IZZ;
  const double xz = c * s * (ART_IZZ - ART_IXX);
  const double j[9] = {xx, 0, xz, 0, ART_IYY, 0, xz, 0, zz};
  memcpy(m, j, sizeof j);
}
EXPORT void RijCalc(int n, int isubs, double* x, double* r) {
  (void)n, (void)isubs, (void)x;
  set3(r, 0, 0, 0);
}
