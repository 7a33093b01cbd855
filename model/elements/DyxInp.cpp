#include "model/elements/DyxInp.h"

#include "base/LocalisedStrings.h"

namespace zq::model {

std::string AcrobatReaderPath;
std::string FoxitReaderPath;

void InitDyxInp(base::TReadErrorProc Handler) {
  base::ReadErrorHook = std::move(Handler);
  AcrobatReaderPath = base::FindAcrobatReader();
  FoxitReaderPath = base::FindFoxitReader();
}

void DoneDyxInp() {
  base::ReadErrorHook = nullptr;
  AcrobatReaderPath.clear();
  FoxitReaderPath.clear();
}

}  // namespace zq::model
