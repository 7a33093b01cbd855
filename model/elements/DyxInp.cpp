#include "model/elements/DyxInp.h"

#include "base/LocalisedStrings.h"

namespace zq::model {

std::string AcrobatReaderPath;
std::string FoxitReaderPath;
std::string PathPdfReaderPath;

void InitDyxInp(base::TReadErrorProc Handler) {
  base::ReadErrorHook = std::move(Handler);
  AcrobatReaderPath = base::FindAcrobatReader();
  FoxitReaderPath = base::FindFoxitReader();
  // Without a registered reader the desktop's viewer on the search path
  // opens the manuals.
  PathPdfReaderPath.clear();
  if (AcrobatReaderPath.empty() && FoxitReaderPath.empty()) PathPdfReaderPath = base::FindPdfReaderOnPath();
}

void DoneDyxInp() {
  base::ReadErrorHook = nullptr;
  AcrobatReaderPath.clear();
  FoxitReaderPath.clear();
  PathPdfReaderPath.clear();
}

}  // namespace zq::model
