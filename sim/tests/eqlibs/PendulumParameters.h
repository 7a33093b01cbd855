/* The spatial double pendulum of the equations-library tests.
 *
 * Body 1 turns by q1 about the global z axis at the origin; its centre of
 * mass lies at (A, 0, 0) in its axes. Body 2 is hinged at the point (L, 0, 0)
 * of body 1 and turns by q2 about body 1's x axis; its centre of mass lies at
 * (0, 0, -B) in its axes. Both bodies' axes are their principal axes.
 * Gravity acts along -z. The origin of each body is its hinge. */
#ifndef ZQ_PENDULUM_PARAMETERS_H
#define ZQ_PENDULUM_PARAMETERS_H

#define PENDULUM_L 0.7
#define PENDULUM_A 0.3
#define PENDULUM_B 0.4
#define PENDULUM_M1 2.0
#define PENDULUM_M2 1.5
#define PENDULUM_I1X 0.01
#define PENDULUM_I1Y 0.05
#define PENDULUM_I1Z 0.06
#define PENDULUM_I2X 0.04
#define PENDULUM_I2Y 0.035
#define PENDULUM_I2Z 0.008
#define PENDULUM_G 9.81

#endif
