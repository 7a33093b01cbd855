/* An equations library of the double pendulum of PendulumParameters.h, in
 * closed form, with the exports a subsystem binds. Built in variants:
 *   NO_ZQVER            no "ZQVer" export
 *   ZQ_VERSION=n        "ZQVer" answers n (90 otherwise)
 *   OMIT_<ENTRY>        the entry is not exported (EQCALC, MASSMCALC,
 *                       DBCALC, ALLCALC, TRACKPROFILE)
 *   UNDERSCORE_NAMES    every export carries a leading "_"
 * Vectors are the addresses of their element 1 (x[0] is q1); a matrix is the
 * address of its row addresses. Everything it is asked goes to the probe. */
#include <math.h>
#include <stddef.h>
#include <string.h>

#include "PendulumParameters.h"
#include "Probe.h"

#define EXPORT __attribute__((visibility("default")))
#ifdef UNDERSCORE_NAMES
#define ENTRY(name) _##name
#else
#define ENTRY(name) name
#endif
#ifndef ZQ_VERSION
#define ZQ_VERSION 90
#endif

/* The connection record as the library keeps it: its address. */
static const unsigned char* conn;

__attribute__((constructor)) static void library_loaded(void) { ++zq_eqlib_probe.loads; }
__attribute__((destructor)) static void library_unloaded(void) { ++zq_eqlib_probe.unloads; }

static const void* read_pointer(const unsigned char* base, size_t offset) {
  const void* p;
  memcpy(&p, base + offset, sizeof p);
  return p;
}

static int read_int(const unsigned char* base, size_t offset) {
  int v;
  memcpy(&v, base + offset, sizeof v);
  return v;
}

/* The accelerations of the coordinates: the predictor vector of the shared
 * data (offset 8 of the record at offset 56), zero without one. */
static void accelerations(double* a1, double* a2) {
  *a1 = *a2 = 0;
  if (!conn) return;
  const unsigned char* common = read_pointer(conn, 56);
  if (!common) return;
  const double* acc = read_pointer(common, 8);
  if (!acc) return;
  *a1 = acc[0];
  *a2 = acc[1];
}

static void set3(double* r, double x, double y, double z) {
  r[0] = x;
  r[1] = y;
  r[2] = z;
}

#ifndef NO_ZQVER
EXPORT int ENTRY(ZQVer)(void) { return ZQ_VERSION; }
#endif

EXPORT void ENTRY(InPzMem)(int nsubs) {
  if (zq_eqlib_probe.inpz_calls < 8) zq_eqlib_probe.inpz_values[zq_eqlib_probe.inpz_calls] = nsubs;
  ++zq_eqlib_probe.inpz_calls;
  zq_eqlib_probe.inpz_last = nsubs;
}

EXPORT void ENTRY(FreePzMem)(int nsubs) {
  if (zq_eqlib_probe.freepz_calls < 8) zq_eqlib_probe.freepz_values[zq_eqlib_probe.freepz_calls] = nsubs;
  ++zq_eqlib_probe.freepz_calls;
  zq_eqlib_probe.freepz_last = nsubs;
}

EXPORT void ENTRY(ParCalc)(double t, int isubs, void* p) {
  ++zq_eqlib_probe.param_calls;
  zq_eqlib_probe.param_t = t;
  zq_eqlib_probe.param_isubs = isubs;
  zq_eqlib_probe.param_p = p;
}

EXPORT void ENTRY(GetIdentifiers)(int isubs, void* p) { (void)isubs, (void)p; }
EXPORT void* ENTRY(GetParamStructure)(int isubs) {
  (void)isubs;
  return NULL;
}

#ifndef OMIT_ALLCALC
EXPORT void ENTRY(AllCalc)(double* x, double* v, int* isubs, double alpha, double alpha2) {
  (void)x, (void)v, (void)alpha, (void)alpha2;
  ++zq_eqlib_probe.simb_calls;
  zq_eqlib_probe.simb_isubs = *isubs;
}
#endif

/* Ai0 turns global components into body components: the transpose of the
 * body's rotation, Rz(q1) for body 1 and Rz(q1) Rx(q2) for body 2. */
EXPORT void ENTRY(Ai0Calc)(double* ai0, double* x, double* v, int n_body, int isubs) {
  (void)v, (void)isubs;
  const double c1 = cos(x[0]), s1 = sin(x[0]), c2 = cos(x[1]), s2 = sin(x[1]);
  if (n_body == 1) {
    const double a[9] = {c1, s1, 0, -s1, c1, 0, 0, 0, 1};
    memcpy(ai0, a, sizeof a);
  } else if (n_body == 2) {
    const double a[9] = {c1, s1, 0, -s1 * c2, c1 * c2, s2, s1 * s2, -c1 * s2, c2};
    memcpy(ai0, a, sizeof a);
  }
}

/* The origin of each body is its hinge. */
EXPORT void ENTRY(CoorCalc)(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  ++zq_eqlib_probe.coor_calls;
  if (v) ++zq_eqlib_probe.coor_with_velocity;
  if (index == 1) set3(r, 0, 0, 0);
  if (index == 2) set3(r, PENDULUM_L * cos(x[0]), PENDULUM_L * sin(x[0]), 0);
}

EXPORT void ENTRY(VelCalc)(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  if (index == 1) set3(r, 0, 0, 0);
  if (index == 2) set3(r, -PENDULUM_L * sin(x[0]) * v[0], PENDULUM_L * cos(x[0]) * v[0], 0);
}

/* Angular velocities in body axes. */
EXPORT void ENTRY(VelaCalc)(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  if (index == 1) set3(r, 0, 0, v[0]);
  if (index == 2) set3(r, v[1], v[0] * sin(x[1]), v[0] * cos(x[1]));
}

EXPORT void ENTRY(AccCalc)(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  double a1, a2;
  accelerations(&a1, &a2);
  const double c1 = cos(x[0]), s1 = sin(x[0]);
  if (index == 1) set3(r, 0, 0, 0);
  if (index == 2)
    set3(r, PENDULUM_L * (-c1 * v[0] * v[0] - s1 * a1), PENDULUM_L * (-s1 * v[0] * v[0] + c1 * a1), 0);
}

/* Angular accelerations in body axes. */
EXPORT void ENTRY(AccaCalc)(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  double a1, a2;
  accelerations(&a1, &a2);
  const double c2 = cos(x[1]), s2 = sin(x[1]);
  if (index == 1) set3(r, 0, 0, a1);
  if (index == 2) set3(r, a2, c2 * v[0] * v[1] + s2 * a1, -s2 * v[0] * v[1] + c2 * a1);
}

/* Joint 1 sits at the origin, joint 2 at the hinge of body 2; joints the
 * pendulum does not have answer their number on the x axis. */
EXPORT void ENTRY(JointPtCalc)(double* r, double* x, double* v, int index, int isubs) {
  (void)isubs;
  ++zq_eqlib_probe.jointpt_calls;
  zq_eqlib_probe.jointpt_index = index;
  if (v) ++zq_eqlib_probe.jointpt_with_velocity;
  if (index == 1)
    set3(r, 0, 0, 0);
  else if (index == 2)
    set3(r, PENDULUM_L * cos(x[0]), PENDULUM_L * sin(x[0]), 0);
  else
    set3(r, index, 0, 0);
}

EXPORT void ENTRY(ConstrCalc)(void* joint, double* x, double* v, int hinge, int isubs) {
  (void)x, (void)v, (void)isubs;
  ++zq_eqlib_probe.constr_calls;
  zq_eqlib_probe.constr_joint = joint;
  zq_eqlib_probe.constr_hinge = hinge;
}

/* The mass matrix and the generalized forces (gravity, centrifugal and
 * Coriolis terms) of the Lagrange equations M q'' = Q. */
#ifndef OMIT_EQCALC
EXPORT void ENTRY(EqCalc)(double*** a, double* x, double* v, double** B, double** frcj, int isubs) {
  (void)frcj, (void)isubs;
  const double s2 = sin(x[1]), c2 = cos(x[1]);
  const double m2 = PENDULUM_M2, l = PENDULUM_L, b = PENDULUM_B;
  const double k = m2 * b * b + PENDULUM_I2Y - PENDULUM_I2Z;
  double** m = *a;
  m[0][0] = PENDULUM_M1 * PENDULUM_A * PENDULUM_A + PENDULUM_I1Z + m2 * (l * l + b * b * s2 * s2) +
            PENDULUM_I2Y * s2 * s2 + PENDULUM_I2Z * c2 * c2;
  m[0][1] = m[1][0] = m2 * l * b * c2;
  m[1][1] = m2 * b * b + PENDULUM_I2X;
  double* q = *B;
  q[0] = -2 * k * s2 * c2 * v[0] * v[1] + m2 * l * b * s2 * v[1] * v[1];
  q[1] = k * s2 * c2 * v[0] * v[0] - m2 * PENDULUM_G * b * s2;
}
#endif

EXPORT void ENTRY(SingleJointFrc)(double* f, double* t, double* x, double* v, int n, int isubs) {
  (void)x, (void)v, (void)isubs;
  zq_eqlib_probe.singlefrc_index = n;
  set3(f, n, 0, 0);
  set3(t, 0, n, 0);
}

EXPORT void ENTRY(JForceCalc)(double* f, double* t, double* x, double* v, int n, int isubs) {
  (void)x, (void)v, (void)isubs;
  set3(f, 1, n, 0);
  set3(t, 0, 1, n);
}

EXPORT void ENTRY(ExtFrcCalc)(double* f, double* t, double* x, double* v, int n, int isubs) {
  (void)x, (void)v, (void)isubs;
  set3(f, 2, n, 0);
  set3(t, 0, 2, n);
}

/* A linear spring with damper over time: the law nr gives nr x + 10 v + t. */
EXPORT double ENTRY(CalcBiFrc)(int nr, int isubs, double x, double v, double t) {
  (void)isubs;
  ++zq_eqlib_probe.bifrc_calls;
  return nr * x + 10 * v + t;
}

EXPORT void ENTRY(UserCalc)(double* x, double* v, double* a, int isubs, int event, int* whatdo) {
  (void)x, (void)v, (void)a, (void)isubs;
  ++zq_eqlib_probe.user_calls;
  *whatdo = 10 * event;
}

/* Keeps the address of the record and reads it back at its offsets. */
EXPORT void ENTRY(DllInitData)(const unsigned char* rec) {
  ++zq_eqlib_probe.initdata_calls;
  conn = rec;
  zq_eqlib_probe.conn_address = rec;
  memcpy(zq_eqlib_probe.conn_bytes, rec, 144);
  zq_eqlib_probe.conn_sindx = read_pointer(rec, 0);
  zq_eqlib_probe.conn_nsubsys = read_int(rec, 8);
  zq_eqlib_probe.conn_parr = read_pointer(rec, 16);
  zq_eqlib_probe.conn_uvars = read_pointer(rec, 24);
  zq_eqlib_probe.conn_rwdllpar = read_pointer(rec, 32);
  zq_eqlib_probe.conn_frictset = read_pointer(rec, 40);
  zq_eqlib_probe.conn_nfrictset = read_int(rec, 48);
  zq_eqlib_probe.conn_common = read_pointer(rec, 56);
  zq_eqlib_probe.conn_getvars = read_pointer(rec, 64);
  zq_eqlib_probe.conn_frcjcalc = rec[72];
  zq_eqlib_probe.conn_bforce = read_pointer(rec, 80);
  zq_eqlib_probe.conn_bmoment = read_pointer(rec, 88);
  zq_eqlib_probe.conn_bquaternion = read_pointer(rec, 96);
  zq_eqlib_probe.conn_equaternion = read_pointer(rec, 104);
  zq_eqlib_probe.conn_mass = read_pointer(rec, 112);
  zq_eqlib_probe.conn_rcenter = read_pointer(rec, 120);
  zq_eqlib_probe.conn_tinertia = read_pointer(rec, 128);
  zq_eqlib_probe.conn_nav = read_pointer(rec, 136);
}

EXPORT void ENTRY(UserConCalc)(double* x, double* v, double** deriv, double** constrain, int isubs, int n_c,
                               unsigned char predict, int n_right) {
  (void)x, (void)v, (void)deriv, (void)isubs, (void)n_c, (void)predict, (void)n_right;
  ++zq_eqlib_probe.usercon_calls;
  zq_eqlib_probe.usercon_address = constrain;
  for (int i = 0; i < 3; ++i) zq_eqlib_probe.usercon_vectors[i] = constrain[i];
  constrain[0] = 0; /* the library may change its copy */
}

#ifndef OMIT_MASSMCALC
EXPORT void ENTRY(MassMCalc)(int n, int isubs, double* x, double* m) { (void)n, (void)isubs, (void)x, (void)m; }
#endif
EXPORT void ENTRY(RijCalc)(int n, int isubs, double* x, double* r) { (void)n, (void)isubs, (void)x, (void)r; }
#ifndef OMIT_DBCALC
EXPORT void ENTRY(DBCalc)(double** b, double* x, double* v, int n, int isubs) {
  (void)b, (void)x, (void)v, (void)n, (void)isubs;
}
#endif
EXPORT void ENTRY(SMatrCalc)(double* s, double* x, double* v, int n, int isubs) {
  (void)s, (void)x, (void)v, (void)n, (void)isubs;
}

EXPORT int ENTRY(TrackStiffness)(double p, double* a, double* b, double* c, double* d, double* e, double* f, double* g,
                                 double* h) {
  *a = *b = *c = *d = *e = *f = *g = *h = p;
  return 1;
}
#ifndef OMIT_TRACKPROFILE
EXPORT int ENTRY(TrackProfile)(double p, double* a, double* b, double* c, double* d, double* e, double* f, double* g,
                               double* h) {
  *a = *b = *c = *d = *e = *f = *g = *h = -p;
  return 2;
}
#endif

EXPORT void ENTRY(GetParallel)(double* x, double* v, double* frc, double** m, int index, int mode, int isubs) {
  (void)x, (void)v, (void)frc, (void)m, (void)index, (void)mode, (void)isubs;
}

/* A named function the model's expressions may take from the library. */
EXPORT double ENTRY(PendulumLength)(void) { return PENDULUM_L; }
