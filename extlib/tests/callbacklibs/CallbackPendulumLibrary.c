/* An equations library of the pendulum of data/samples/PendulumModel that
 * calls the program back during a run: one link on a revolute joint about
 * the global y axis at the origin, angle q (0 hanging), mass 2, centre of
 * mass at (0, 0, -0.5) in the link's axes, inertia 0.7 about the axis,
 * gravity 9.81 along -z.
 *
 * Its force routine (ForceFuncCalc) adds a torsion spring -k q about the
 * axis through AddForceToBodyAtPoint, k being the model identifier
 * "kspring" that the library itself sets to SPRING_K at the run's start
 * (PutSymbol) and reads back from the connection record's identifier
 * values. Its equations routine takes the loads from the record's bForce
 * and bMoment tables. At every output point it writes what the table's
 * kinematic routines (slots 1-6 and 8-15) answer into "callbacks.txt" in
 * the model folder, one line per point. At the run's start it sends an
 * information message.
 *
 * Built with BAD_INDICES, its force routine also asks for a body, a
 * subsystem, a coordinate and a joint that do not exist, at every call.
 *
 * Built with DAMPED, the joint has a viscous damper LINK_C; built with
 * CALL_STABILITY (which implies DAMPED), every output point also asks the
 * table's stability check (slot 57) and the stable velocity (slot 58) and
 * appends "t result max-real-part velocity" to "stability.txt".
 *
 * Built with REFRESH_GO, the inspector's message (event 80) turns the link
 * to REFRESH_ANGLE in the coordinate array it is given and refreshes the
 * model's graphic object 1 through the table (slot 64, kind 11), which has
 * the program recompute and redraw the model.
 *
 * Vectors are the addresses of their element 1 (x[0] is q). */
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

#define LINK_M 2.0
#define LINK_D 0.5
#define LINK_IO 0.7
#define GRAVITY 9.81
#ifdef CALL_STABILITY
#define DAMPED
#endif
#define LINK_C 0.7
#ifndef SPRING_K
#define SPRING_K 30.0
#endif

typedef double coordin[3];
typedef double trans_matr[9];

/* The slots of the callback table used here, by their 0-based position. */
typedef double (*get_coord_t)(int32_t, int32_t, int32_t);
typedef void (*get_body_point_t)(int32_t, int32_t, const coordin*, coordin*);
typedef void (*get_ai0_t)(int32_t, int32_t, trans_matr*);
typedef void (*get_body_vector_t)(int32_t, int32_t, coordin*);
typedef void (*put_symbol_t)(const char*, double, int32_t);
typedef void (*rel_coord_t)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const coordin*, const coordin*,
                            coordin*);
typedef void (*rel_points_t)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const coordin*, const coordin*,
                             coordin*, double*);
typedef void (*rel_vel_t)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const coordin*, coordin*);
typedef void (*rel_ang_t)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, coordin*, double*, uint8_t);
typedef void (*rel_vel_ang_t)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, coordin*);
typedef int32_t (*add_at_point_t)(int32_t, int32_t, int32_t, int32_t, const coordin*, const coordin*, const coordin*,
                                  int32_t);
typedef void (*joint_coord_index_t)(int32_t, int32_t, int32_t*, int32_t*);
typedef int32_t (*element_index_t)(int32_t, const char*, int32_t*, int32_t*);
typedef uint8_t (*message_t)(const uint16_t*, int32_t);
typedef void (*subs_name_t)(int32_t, uint16_t*);

static const unsigned char* conn;
static double last_t;
static int32_t kspring_index = 1;

static const void* read_pointer(const unsigned char* base, size_t offset) {
  const void* p;
  memcpy(&p, base + offset, sizeof p);
  return p;
}

static const void* slot(int pos) {
  if (!conn) return NULL;
  const unsigned char* table = read_pointer(conn, 64);
  return table ? read_pointer(table, (size_t)(pos - 1) * 8) : NULL;
}
#define SLOT(type, pos) ((type)slot(pos))

/* Entry s - 1 of a per-subsystem array of the record at Offset. */
static double* subsystem_array(size_t offset, int s) {
  if (!conn) return NULL;
  double* const* arrays = read_pointer(conn, offset);
  return arrays ? arrays[s - 1] : NULL;
}

/* The acceleration of q: the predictor vector of the shared data during an
 * evaluation, else the program's own. */
static double acceleration(void) {
  if (conn) {
    const unsigned char* common = read_pointer(conn, 56);
    const double* acc = common ? read_pointer(common, 8) : NULL;
    if (acc) return acc[0];
  }
  get_coord_t get_coord = SLOT(get_coord_t, 1);
  return get_coord ? get_coord(1, 1, 2) : 0;
}

static double spring_k(void) {
  const double* values = subsystem_array(16, 1);
  return values ? values[kspring_index - 1] : 0;
}

static void wide(uint16_t* out, const char* in) {
  while ((*out++ = (uint16_t)(unsigned char)*in++)) {
  }
}

#include "PendulumSampleLink.h"

EXPORT void JForceCalc(double* f, double* t, double* x, double* v, int n, int isubs) {
  (void)x, (void)v, (void)n, (void)isubs;
  set3(f, 0, 0, 0);
  set3(t, 0, 0, 0);
}

/* The mass matrix and the right-hand side B of I q'' + B = 0: the weight's
 * moment about the axis and the applied moment about the link's y axis
 * (bMoment holds body-axis moments; the link's y axis is the joint's). */
EXPORT void EqCalc(double*** a, double* x, double* v, double** B, double** frcj, int isubs) {
  (void)v, (void)frcj;
  if (a && *a) (*a)[0][0] = LINK_IO;
  const double* moment = subsystem_array(88, isubs);
  const double applied = moment ? moment[1] : 0;
  if (B && *B) (*B)[0] = LINK_M * GRAVITY * LINK_D * sin(x[0]) - applied;
#ifdef DAMPED
  if (B && *B) (*B)[0] += LINK_C * v[0];
#endif
}

/* The torsion spring, as a moment on the link given in global axes. */
EXPORT void ForceFuncCalc(double t, double* x, double* v, int isubs) {
  (void)v;
  last_t = t;
  add_at_point_t add = SLOT(add_at_point_t, 26);
  if (!add) return;
  const coordin zero = {0, 0, 0};
  const coordin moment = {0, -spring_k() * x[0], 0};
  add(0, 0, 1, isubs, &zero, &zero, &moment, 1);
#ifdef BAD_INDICES
  get_coord_t get_coord = SLOT(get_coord_t, 1);
  get_body_point_t get_point = SLOT(get_body_point_t, 2);
  joint_coord_index_t joint_coord = SLOT(joint_coord_index_t, 23);
  coordin r;
  int32_t first = -7, count = -7;
  get_point(5, 1, &zero, &r);
  get_coord(1, 7, 0);
  get_coord(9, 1, 0);
  joint_coord(9, 1, &first, &count);
#endif
}

static void record(void) {
  subs_name_t folder_of = SLOT(subs_name_t, 77);
  uint16_t folder[1024];
  char path[1100];
  if (!folder_of) return;
  folder_of(1, folder);
  size_t n = 0;
  while (folder[n] && n < 1000) {
    path[n] = (char)folder[n];
    ++n;
  }
  memcpy(path + n, "callbacks.txt", 14);
  FILE* out = fopen(path, "a");
  if (!out) return;
  get_coord_t get_coord = SLOT(get_coord_t, 1);
  get_body_point_t get_point = SLOT(get_body_point_t, 2), get_vel = SLOT(get_body_point_t, 3);
  get_ai0_t get_ai0 = SLOT(get_ai0_t, 4);
  get_body_vector_t lin_angle = SLOT(get_body_vector_t, 5), vel_ang = SLOT(get_body_vector_t, 6);
  rel_coord_t rel_coord = SLOT(rel_coord_t, 8);
  rel_points_t rel_vel_points = SLOT(rel_points_t, 9), rel_acc_points = SLOT(rel_points_t, 10);
  rel_vel_t rel_veloc = SLOT(rel_vel_t, 11), rel_acc = SLOT(rel_vel_t, 12);
  rel_ang_t rel_ang = SLOT(rel_ang_t, 13);
  rel_vel_ang_t rel_vel_ang = SLOT(rel_vel_ang_t, 14), rel_acc_ang = SLOT(rel_vel_ang_t, 15);
  const coordin centre = {0, 0, -LINK_D}, fixed = {1, 0, 0}, zero = {0, 0, 0};
  coordin p, w, ang, om, rc, vp, ap, rv, ra, ra12, rw, re;
  trans_matr A;
  double rate = 0, rate2 = 0, angle = 0;
  get_point(1, 1, &centre, &p);
  get_vel(1, 1, &centre, &w);
  get_ai0(1, 1, &A);
  lin_angle(1, 1, &ang);
  vel_ang(1, 1, &om);
  rel_coord(0, 0, 1, 1, 0, 0, &fixed, &centre, &rc);
  rel_vel_points(0, 0, 1, 1, 0, 0, &fixed, &centre, &vp, &rate);
  rel_acc_points(0, 0, 1, 1, 0, 0, &fixed, &centre, &ap, &rate2);
  rel_veloc(0, 0, 1, 1, 0, 0, &centre, &rv);
  rel_acc(0, 0, 1, 1, 0, 0, &centre, &ra);
  rel_ang(0, 0, 1, 1, 0, 0, &ra12, &angle, 0);
  rel_vel_ang(0, 0, 1, 1, 0, 0, &rw);
  rel_acc_ang(0, 0, 1, 1, 0, 0, &re);
  (void)zero;
  fprintf(out, "%.17g %.17g %.17g %.17g %.17g", last_t, get_coord(1, 1, 0), get_coord(1, 1, 1), get_coord(1, 1, 2),
          spring_k());
#define PUT3(v) fprintf(out, " %.17g %.17g %.17g", v[0], v[1], v[2])
  PUT3(p);
  PUT3(w);
  for (int k = 0; k < 9; ++k) fprintf(out, " %.17g", A[k]);
  PUT3(ang);
  PUT3(om);
  PUT3(rc);
  PUT3(vp);
  fprintf(out, " %.17g", rate);
  PUT3(ap);
  fprintf(out, " %.17g", rate2);
  PUT3(rv);
  PUT3(ra);
  PUT3(ra12);
  fprintf(out, " %.17g", angle);
  PUT3(rw);
  PUT3(re);
  fprintf(out, "\n");
  fclose(out);
}

#ifdef CALL_STABILITY
typedef uint8_t (*verify_stability_t)(double*);
typedef double (*stable_velocity_t)(void);
static void check_stability(void) {
  subs_name_t folder_of = SLOT(subs_name_t, 77);
  verify_stability_t verify = SLOT(verify_stability_t, 57);
  stable_velocity_t velocity = SLOT(stable_velocity_t, 58);
  uint16_t folder[1024];
  char path[1100];
  if (!folder_of || !verify || !velocity) return;
  folder_of(1, folder);
  size_t n = 0;
  while (folder[n] && n < 1000) {
    path[n] = (char)folder[n];
    ++n;
  }
  memcpy(path + n, "stability.txt", 14);
  double re = 0;
  const int stable = verify(&re);
  const double v = velocity();
  FILE* out = fopen(path, "a");
  if (!out) return;
  fprintf(out, "%.17g %d %.17g %.17g\n", last_t, stable, re, v);
  fclose(out);
}
#endif

#ifdef REFRESH_GO
#ifndef REFRESH_ANGLE
#define REFRESH_ANGLE 0.5
#endif
typedef int32_t (*refresh_element_t)(int32_t, int32_t, int32_t);
static void turn_and_refresh(double* x, int isubs) {
  refresh_element_t refresh = SLOT(refresh_element_t, 64);
  if (!x || !refresh) return;
  x[0] = REFRESH_ANGLE;
  refresh(11, 1, isubs);
}
#endif

/* 30: the run starts; 50: an output point; 80: the inspector's message. */
EXPORT void UserCalc(double* x, double* v, double* a, int isubs, int event, int* whatdo) {
  (void)x, (void)v, (void)a, (void)isubs, (void)whatdo;
#ifdef REFRESH_GO
  if (event == 80) turn_and_refresh(x, isubs);
#endif
  if (event == 30) {
    element_index_t find = SLOT(element_index_t, 48);
    int32_t index = -1, s = -1;
    if (find && find(12, "kspring", &index, &s) == 0 && s == 1) kspring_index = index;
    put_symbol_t put = SLOT(put_symbol_t, 7);
    if (put) put("kspring", SPRING_K, 1);
    message_t message = SLOT(message_t, 51);
    uint16_t text[64];
    wide(text, "the torsion spring library takes part");
    if (message) message(text, 1);
  }
  if (event == 50) record();
#ifdef CALL_STABILITY
  if (event == 50) check_stability();
#endif
}
