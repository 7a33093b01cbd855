/* The chain of six links of the articulated-method chain tests.
 *
 * Link k hangs from link k - 1 (link 1 from the base) on a revolute joint
 * at the origin of link k, which lies at the point ChainHinge[k - 2] of
 * link k - 1 (the base's origin for link 1). The joint turns link k about
 * the axis ChainAxis[k - 1] (0 x, 1 y, 2 z), common to both links' axes, by
 * its coordinate (right-handed, 0 with the two links' axes aligned).
 * ChainCentre[k - 1] is the centre of mass of link k in its axes,
 * ChainInertia[k - 1] its principal inertias about the centre of mass along
 * its axes. Gravity acts along -z. ChainStart holds the start angles in
 * degrees; the chain is released from rest. */
#ifndef ZQ_CHAIN_PARAMETERS_H
#define ZQ_CHAIN_PARAMETERS_H

#define CHAIN_N 6
#define CHAIN_G 9.81

static const int ChainAxis[CHAIN_N] = {1, 0, 2, 1, 0, 2};
static const double ChainMass[CHAIN_N] = {1.2, 0.9, 1.1, 0.8, 1.0, 0.7};
static const double ChainCentre[CHAIN_N][3] = {{0.25, 0.02, -0.03}, {0.2, -0.03, 0.02},  {0.22, 0.01, 0.04},
                                               {0.18, 0.03, -0.02}, {0.24, -0.02, -0.01}, {0.15, 0.02, 0.03}};
static const double ChainInertia[CHAIN_N][3] = {{0.01, 0.05, 0.055},  {0.012, 0.04, 0.045}, {0.015, 0.045, 0.05},
                                                {0.008, 0.03, 0.032}, {0.011, 0.042, 0.047}, {0.006, 0.02, 0.022}};
static const double ChainHinge[CHAIN_N - 1][3] = {
    {0.5, 0.03, -0.02}, {0.4, -0.02, 0.03}, {0.45, 0.02, 0.01}, {0.35, 0.01, -0.03}, {0.48, -0.03, 0.02}};
static const double ChainStart[CHAIN_N] = {40, -25, 30, 20, -35, 15};

#endif
