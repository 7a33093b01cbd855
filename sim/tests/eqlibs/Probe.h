/* What the equations libraries of the tests saw and were asked: a record in
 * a library of its own, so that it outlives the loading and unloading of the
 * libraries that write it. */
#ifndef ZQ_EQLIB_PROBE_H
#define ZQ_EQLIB_PROBE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZqEqlibProbe {
  int loads, unloads;              /* library constructors and destructors run */
  int inpz_calls, inpz_last;       /* InPzMem */
  int freepz_calls, freepz_last;   /* FreePzMem */
  int inpz_values[8], freepz_values[8];  /* their arguments, in call order (the first eight) */
  int initdata_calls;              /* DllInitData */
  const void* conn_address;        /* the record it was handed */
  unsigned char conn_bytes[144];   /* its bytes when handed over */
  /* fields read at their offsets */
  const int* conn_sindx;
  int conn_nsubsys;
  const void* conn_parr, *conn_uvars, *conn_rwdllpar, *conn_frictset;
  int conn_nfrictset;
  const void* conn_common, *conn_getvars;
  unsigned char conn_frcjcalc;
  const void* conn_bforce, *conn_bmoment, *conn_bquaternion, *conn_equaternion, *conn_mass, *conn_rcenter,
      *conn_tinertia, *conn_nav;
  int simb_calls, simb_isubs;
  int coor_calls, coor_with_velocity;  /* CoorCalc, and how often with a velocity vector */
  int jointpt_calls, jointpt_index, jointpt_with_velocity;
  int singlefrc_index;
  int constr_calls, constr_hinge;
  const void* constr_joint;
  int param_calls, param_isubs;
  double param_t;
  const void* param_p;
  int user_calls;
  int usercon_calls;
  const void* usercon_address;     /* the address of the vector triple it got */
  const void* usercon_vectors[3];
  int bifrc_calls;
} ZqEqlibProbe;

extern ZqEqlibProbe zq_eqlib_probe;
void zq_eqlib_probe_reset(void);

#ifdef __cplusplus
}
#endif

#endif
