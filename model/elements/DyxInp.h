#pragma once
// Start-up of the model element framework.

#include <string>

#include "base/ReadUtil.h"

namespace zq::model {

// Makes Handler the routine that reports model text read errors (the
// program's message routine for error codes) and looks up the PDF readers
// that open the manuals: the registered ones, else a viewer on the search
// path.
void InitDyxInp(base::TReadErrorProc Handler);
void DoneDyxInp();

// The PDF readers found at start-up (empty when none).
extern std::string AcrobatReaderPath;
extern std::string FoxitReaderPath;
// The viewer found on the search path when the registry names no reader.
extern std::string PathPdfReaderPath;

}  // namespace zq::model
