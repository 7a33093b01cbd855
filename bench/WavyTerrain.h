#pragma once
// The wavy terrain of the polyhedral Z-surface benchmarks (TerrainMesh.h).

#include "bench/TerrainMesh.h"
