#pragma once
// Start-up of the model element framework.

#include "base/ReadUtil.h"

namespace zq::model {

// Makes Handler the routine that reports model text read errors (the
// program's message routine for error codes).
void InitDyxInp(base::TReadErrorProc Handler);
void DoneDyxInp();

}  // namespace zq::model
