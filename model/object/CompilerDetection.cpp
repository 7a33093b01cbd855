#include "model/object/CompilerDetection.h"

namespace zq::model {

bool IsBdsInstalled() { return false; }
std::string LatestDelphiVersion() { return {}; }
bool IsCppBuilderInstalled() { return false; }
std::string LatestCppBuilderVersion() { return {}; }
int32_t DelphiVersionCount() { return 0; }
int32_t CppBuilderVersionCount() { return 0; }
int32_t VisualCVersionCount() { return 0; }

}  // namespace zq::model
