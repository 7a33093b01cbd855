#pragma once
// The cut joints of the simulation live with the other constraint elements.

#include "sim/core/joints/SimConstraint.h"
