#pragma once
// The development environments that can build a model's equations library
// from generated source. None of the Windows IDEs exist on this platform:
// every test answers "not installed" and every count is 0.

#include <cstdint>
#include <string>

namespace zq::model {

bool IsBdsInstalled();
std::string LatestDelphiVersion();
bool IsCppBuilderInstalled();
std::string LatestCppBuilderVersion();
int32_t DelphiVersionCount();
int32_t CppBuilderVersionCount();
int32_t VisualCVersionCount();

}  // namespace zq::model
