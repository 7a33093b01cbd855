/* The subsystem of two spring-held sliders of the element-wise tests and the
 * record its library keeps of what it was asked. Branch 1: mass M1 on
 * stiffness K1 (circular frequency 5); branch 2: M2 on K2 (frequency 4). */
#ifndef ZQ_TWO_BRANCH_PARAMETERS_H
#define ZQ_TWO_BRANCH_PARAMETERS_H

#include <stdint.h>

#define TWO_BRANCH_M1 2.0
#define TWO_BRANCH_K1 50.0
#define TWO_BRANCH_M2 0.5
#define TWO_BRANCH_K2 8.0
#define TWO_BRANCH_THREADS 4

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TwoBranchRecordData {
  int calls[3][3];       /* GetParallel calls by branch (1, 2) and mode (0..2) */
  int mass_calls[3];     /* mode 1 calls by branch */
  int bad_calls;         /* calls with a branch or mode the library does not have */
  uintptr_t threads[3][TWO_BRANCH_THREADS]; /* distinct threads that ran each branch */
  int in_flight, most_at_once;
  int rendezvous_calls;  /* mass-matrix calls that wait for the other branch */
  int branch_isubs[3];   /* the subsystem number of each branch's last call */
  int isubs;             /* that of the last parameter or joint-force pass */
  int param_calls;
  double param_t;
  int time_calls, time_isubs, time_status;
  int joint_force_calls;
} TwoBranchRecordData;

#ifdef __cplusplus
}
#endif

#endif
