/* A constraint routine that fills whole records, for two test models:
 *   joint 2, a rod of constant length 1 (the bob on its rod): a whole
 *     BeamRec, its points set to 101..106;
 *   joint 4, a revolute joint about y whose angle is coordinate 4, its
 *     point 0.3 along x on body 1 and at the origin of body 2 (the wrist
 *     pin of the crank-slider sample): a whole NormRec from the angle and
 *     its rate, the joint at rest otherwise, bij set to 1000 + 10 i + j and
 *     dij to 2000 + 10 i + j (i, j from 1).
 * Other joints are left alone. Vectors are the addresses of their element 1. */
#include <math.h>

#include "ConstraintRecords.h"

#define EXPORT __attribute__((visibility("default")))

static void set3(double* r, double x, double y, double z) {
  r[0] = x;
  r[1] = y;
  r[2] = z;
}

EXPORT void ConstrCalc(void* Joint, const double* x, const double* v, int hinge, int isubs) {
  (void)isubs;
  if (hinge == 2) {
    BeamPtr rec = (BeamPtr)Joint;
    set3(rec->ro[0], 101, 102, 103);
    set3(rec->ro[1], 104, 105, 106);
    rec->leng = 1;
    rec->dleng = 0;
    rec->ddleng = 0;
  } else if (hinge == 4 && x && v) {
    NormPtr rec = (NormPtr)Joint;
    const double c = cos(x[3]), s = sin(x[3]);
    /* The rotation of body 2 against body 1 is Ry = (c 0 s; 0 1 0; -s 0 c);
     * the record holds its transpose. */
    set3(rec->aij[0], c, 0, -s);
    set3(rec->aij[1], 0, 1, 0);
    set3(rec->aij[2], s, 0, c);
    /* The joint's point on body 1, 0.3 along its x axis. */
    set3(rec->rij, 0.3, 0, 0);
    set3(rec->vij, 0, 0, 0);
    set3(rec->omij, 0, v[3], 0);
    set3(rec->accij, 0, 0, 0);
    set3(rec->accaij, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 6; ++j) {
        rec->bij[i][j] = 1000 + 10 * (i + 1) + (j + 1);
        rec->dij[i][j] = 2000 + 10 * (i + 1) + (j + 1);
      }
  }
}
