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
