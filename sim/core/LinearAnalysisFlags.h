#pragma once
// Run-wide values that the linear-analysis window raises for plotted
// variables and other windows while it computes equilibria, once or over
// the points of a range of one identifier.

namespace zq::sim {

// The value of the identifier that a parametric equilibrium run varies, at
// the point being computed (0 outside such a run).
extern double LAParameterValue;
// Joint reactions are wanted at the equilibrium point just found.
extern bool CutForcesRequested;
// Raised while the varied identifier takes the value of the next point.
extern bool IdentifierChanging;
// A linear-analysis window is open.
extern bool LAWindowOpen;
// The model shows the state a static analysis left (an equilibrium process
// that kept its last point); cleared when that state is given up.
extern bool StaticAnalysis;

}  // namespace zq::sim
