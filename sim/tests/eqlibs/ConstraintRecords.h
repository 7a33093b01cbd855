/* The constraint records of a subsystem's constraint routine ("ConstrCalc")
 * as a library compiled elsewhere declares them: the record of a rod joint
 * and the record of a generalized joint. Doubles, row by row, no padding. */
#ifndef ZQ_EQLIB_CONSTRAINT_RECORDS_H
#define ZQ_EQLIB_CONSTRAINT_RECORDS_H

#include <stddef.h>

typedef double Coordin[3];
typedef double Trans_Matr[3][3];
typedef double matr_3x6[3][6];

/* A rod: its two attachment points, its length and the length's first and
 * second time derivatives. */
typedef struct BeamRec {
  Coordin ro[2];
  double leng, dleng, ddleng;
} BeamRec;
typedef BeamRec* BeamPtr;

/* A generalized joint: the transpose of its relative rotation, the relative
 * position, velocity, angular velocity, acceleration and angular
 * acceleration, and two blocks of the routine's own. */
typedef struct NormRec {
  Trans_Matr aij;
  Coordin rij, vij, omij, accij, accaij;
  matr_3x6 bij, dij;
} NormRec;
typedef NormRec* NormPtr;

_Static_assert(sizeof(matr_3x6) == 144, "matr_3x6 is 144 bytes");
_Static_assert(sizeof(BeamRec) == 72, "BeamRec is 72 bytes");
_Static_assert(offsetof(BeamRec, ro) == 0 && offsetof(BeamRec, leng) == 48 && offsetof(BeamRec, dleng) == 56 &&
                   offsetof(BeamRec, ddleng) == 64,
               "BeamRec field offsets");
_Static_assert(sizeof(NormRec) == 480, "NormRec is 480 bytes");
_Static_assert(offsetof(NormRec, aij) == 0 && offsetof(NormRec, rij) == 72 && offsetof(NormRec, vij) == 96 &&
                   offsetof(NormRec, omij) == 120 && offsetof(NormRec, accij) == 144 &&
                   offsetof(NormRec, accaij) == 168 && offsetof(NormRec, bij) == 192 &&
                   offsetof(NormRec, dij) == 336,
               "NormRec field offsets");

#endif
