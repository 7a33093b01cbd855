/* The element-wise equations of a subsystem of two branches, written by
 * hand: two sliders on prismatic joints from the base, each held by a linear
 * spring to its rest point, coordinates x1 (branch 1) and x2 (branch 2):
 *
 *   m1 x1'' + k1 x1 = 0,   m2 x2'' + k2 x2 = 0.
 *
 * GetParallel answers for one branch at a time (index 1 or 2): mode 0 its
 * kinematics (nothing to place: the test bodies carry no geometry), mode 1
 * its mass matrix (lower triangle of the branch's block), mode 2 its
 * generalized forces f of the residual M a + f = Q, here the spring force
 * k x. Vectors are the addresses of their element 1 (x[0] is coordinate 1 of
 * the subsystem); the block and the force vector are the branch's own.
 *
 * The library records what it was asked (calls per branch and mode, the
 * threads that ran each branch, how many branch calls ran at once, the time
 * of the last parameter pass) so that the tests can read it through
 * TwoBranchRecord. With rendezvous calls set, the first that many mass
 * matrix calls of each branch wait (at most a second) until the other
 * branch has reached the same call, which shows two branches running at
 * once when they run on different workers. */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include "TwoBranchParameters.h"

#define EXPORT __attribute__((visibility("default")))

static TwoBranchRecordData record;

EXPORT TwoBranchRecordData* TwoBranchRecord(void) { return &record; }

EXPORT void TwoBranchReset(int rendezvous_calls, int time_status) {
  memset(&record, 0, sizeof record);
  record.rendezvous_calls = rendezvous_calls;
  record.time_status = time_status;
}

static double now_seconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

/* Waits until the other branch made as many mass-matrix calls as this one. */
static void meet_other_branch(int self) {
  const int other = 3 - self;
  const int mine = __atomic_load_n(&record.mass_calls[self], __ATOMIC_SEQ_CST);
  const double start = now_seconds();
  while (__atomic_load_n(&record.mass_calls[other], __ATOMIC_SEQ_CST) < mine && now_seconds() - start < 1.0) {
  }
}

static void enter(void) {
  const int n = __atomic_add_fetch(&record.in_flight, 1, __ATOMIC_SEQ_CST);
  int seen = __atomic_load_n(&record.most_at_once, __ATOMIC_SEQ_CST);
  while (n > seen &&
         !__atomic_compare_exchange_n(&record.most_at_once, &seen, n, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
  }
}

static void leave(void) { __atomic_sub_fetch(&record.in_flight, 1, __ATOMIC_SEQ_CST); }

/* The threads that ran branch index, the first TWO_BRANCH_THREADS distinct
 * ones; only the branch's own worker writes its row. */
static void note_thread(int index) {
  const uintptr_t self = (uintptr_t)pthread_self();
  for (int k = 0; k < TWO_BRANCH_THREADS; ++k) {
    if (record.threads[index][k] == self) return;
    if (record.threads[index][k] == 0) {
      record.threads[index][k] = self;
      return;
    }
  }
}

EXPORT void GetParallel(double* x, double* v, double* frc, double** m, int index, int mode, int isubs) {
  (void)v;
  if (index < 1 || index > 2 || mode < 0 || mode > 2) {
    __atomic_add_fetch(&record.bad_calls, 1, __ATOMIC_SEQ_CST);
    return;
  }
  enter();
  note_thread(index);
  record.calls[index][mode] += 1;
  record.branch_isubs[index] = isubs;
  const double mass = index == 1 ? TWO_BRANCH_M1 : TWO_BRANCH_M2;
  const double k = index == 1 ? TWO_BRANCH_K1 : TWO_BRANCH_K2;
  if (mode == 1) {
    m[0][0] = mass;
    const int n = __atomic_add_fetch(&record.mass_calls[index], 1, __ATOMIC_SEQ_CST);
    if (n <= record.rendezvous_calls) meet_other_branch(index);
  } else if (mode == 2) {
    frc[0] = k * x[index - 1];
  }
  leave();
}

/* The parameter pass of every iteration: its time. */
EXPORT void ParCalc(double t, int isubs, void* p) {
  (void)p;
  record.param_calls += 1;
  record.param_t = t;
  record.isubs = isubs;
}

/* The time functions: answers the status the test chose (0 or -2). */
EXPORT void GetTimeFunctionsP(double* x, double* v, int* isubs) {
  (void)x, (void)v;
  record.time_calls += 1;
  record.time_isubs = *isubs;
  *isubs = record.time_status;
}

/* The joint forces after the force pass: the sliders have none. */
EXPORT void GetJointForcesP(int isubs) {
  record.joint_force_calls += 1;
  record.isubs = isubs;
}

/* The rest of the entries a model folder's library must have, so that a
 * batch run opens the subsystem with this library: both sliders move along
 * the global x axis from the origin without turning, body i at x_i; the
 * tree equations are those of GetParallel in one system. */
static void set3(double* r, double x, double y, double z) {
  r[0] = x;
  r[1] = y;
  r[2] = z;
}
static double branch_x(const double* x, int index) { return index == 1 || index == 2 ? x[index - 1] : 0; }

EXPORT int ZQVer(void) { return 90; }
EXPORT void InPzMem(int nsubs) { (void)nsubs; }
EXPORT void FreePzMem(int nsubs) { (void)nsubs; }
EXPORT void AllCalc(double* x, double* v, int* isubs, double alpha, double alpha2) {
  (void)x, (void)v, (void)isubs, (void)alpha, (void)alpha2;
}
EXPORT void Ai0Calc(double* ai0, double* x, double* v, int n_body, int isubs) {
  (void)x, (void)v, (void)n_body, (void)isubs;
  const double e[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  memcpy(ai0, e, sizeof e);
}
EXPORT void CoorCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)v, (void)isubs;
  set3(r, branch_x(x, index), 0, 0);
}
EXPORT void VelCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)isubs;
  set3(r, branch_x(v, index), 0, 0);
}
EXPORT void VelaCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)v, (void)index, (void)isubs;
  set3(r, 0, 0, 0);
}
/* The accelerations of the free oscillations: -k x / m. */
EXPORT void AccCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)v, (void)isubs;
  const double w2 = index == 1 ? TWO_BRANCH_K1 / TWO_BRANCH_M1 : TWO_BRANCH_K2 / TWO_BRANCH_M2;
  set3(r, -w2 * branch_x(x, index), 0, 0);
}
EXPORT void AccaCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)v, (void)index, (void)isubs;
  set3(r, 0, 0, 0);
}
EXPORT void JointPtCalc(double* r, double* x, double* v, int index, int isubs) {
  (void)x, (void)v, (void)index, (void)isubs;
  set3(r, 0, 0, 0);
}
EXPORT void ConstrCalc(void* joint, double* x, double* v, int hinge, int isubs) {
  (void)joint, (void)x, (void)v, (void)hinge, (void)isubs;
}
/* M q'' = Q with M = diag(m1, m2) and Q = -K x. */
EXPORT void EqCalc(double*** a, double* x, double* v, double** B, double** frcj, int isubs) {
  (void)v, (void)frcj, (void)isubs;
  double** m = *a;
  m[0][0] = TWO_BRANCH_M1;
  m[0][1] = m[1][0] = 0;
  m[1][1] = TWO_BRANCH_M2;
  double* q = *B;
  q[0] = -TWO_BRANCH_K1 * x[0];
  q[1] = -TWO_BRANCH_K2 * x[1];
}
EXPORT void JForceCalc(double* f, double* t, double* x, double* v, int n, int isubs) {
  (void)x, (void)v, (void)n, (void)isubs;
  set3(f, 0, 0, 0);
  set3(t, 0, 0, 0);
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
EXPORT void UserCalc(double* x, double* v, double* a, int isubs, int event, int* whatdo) {
  (void)x, (void)v, (void)a, (void)isubs, (void)event, (void)whatdo;
}
EXPORT void DllInitData(const unsigned char* rec) { (void)rec; }
EXPORT void UserConCalc(double* x, double* v, double** deriv, double** constrain, int isubs, int n_c,
                        unsigned char predict, int n_right) {
  (void)x, (void)v, (void)deriv, (void)constrain, (void)isubs, (void)n_c, (void)predict, (void)n_right;
}
EXPORT void DBCalc(double** b, double* x, double* v, int n, int isubs) { (void)b, (void)x, (void)v, (void)n, (void)isubs; }
EXPORT void SMatrCalc(double* s, double* x, double* v, int n, int isubs) {
  (void)s, (void)x, (void)v, (void)n, (void)isubs;
}
