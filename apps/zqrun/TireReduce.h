#pragma once
// zqrun --tire-reduce: the tire condensation command run unattended on the
// first tire of every model.

#include <iosfwd>

namespace zq::sim {
struct TBatchOptions;
}

namespace zq::apps {

// For every model of Options: opened with its configuration, the command's
// steps run on its first tire; the static mode count, the reduced region's
// mass and the velocities done are printed to Out ("  static modes: 84",
// "  reduced mass: 2.18 kg"), the program's messages to Err. 0 when every
// model was condensed; 1 when a model has no tire, its tire is refused or a
// step fails.
int RunTireReductions(const sim::TBatchOptions& Options, std::ostream& Out, std::ostream& Err);
// zqrun --tire-reduce --tire-reduced: every model's batch run condenses its
// first tire once its configuration is read and runs it in reduced
// simulation ("  reduced simulation: 138 tire coordinates of 1446" on Out);
// a tire that cannot be condensed refuses the run.
void InstallReducedTireRuns(std::ostream& Out);
// zqrun --tire-spin=W: every model's run starts with its first tire (rim and
// nodes) turning rigidly at W rad/s about the rim's wheel axis (its body y
// axis) through the rim's centre; installed after InstallReducedTireRuns,
// a reduced tire starts so too.
void InstallTireSpin(double W);

}  // namespace zq::apps
