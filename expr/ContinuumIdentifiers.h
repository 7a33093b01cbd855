#pragma once
// Identifier renaming inside the expression texts of continuum nodes: the
// continua (a lower layer) rename through a hook that this unit installs at
// start-up.

namespace zq::expr {

// Makes ReplaceIdentifier the routine the continua rename identifiers with,
// and takes it back.
void InitContinuumIdentifiers();
void DoneContinuumIdentifiers();

}  // namespace zq::expr
