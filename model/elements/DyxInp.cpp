#include "model/elements/DyxInp.h"

namespace zq::model {

void InitDyxInp(base::TReadErrorProc Handler) { base::ReadErrorHook = std::move(Handler); }

void DoneDyxInp() { base::ReadErrorHook = nullptr; }

}  // namespace zq::model
