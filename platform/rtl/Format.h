#pragma once
// Formatting of texts with arguments: "%" [index ":"] ["-"] [width] ["." prec]
// type, with the types d, u, e, f, g, n, m, p, s, x and "%%" for a percent
// sign; width and prec may be "*" (taken from the arguments). Numbers use '.'
// as the decimal separator and ',' between thousands (n, m). A specifier that
// does not fit its argument, or a missing argument, raises EConvertError.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace zq {

class TVarRec {
 public:
  TVarRec(int v) : fValue(int64_t(v)) {}
  TVarRec(unsigned v) : fValue(int64_t(v)) {}
  TVarRec(long v) : fValue(int64_t(v)) {}
  TVarRec(long long v) : fValue(int64_t(v)) {}
  TVarRec(unsigned long v) : fValue(int64_t(v)) {}
  TVarRec(double v) : fValue(v) {}
  TVarRec(float v) : fValue(double(v)) {}
  TVarRec(bool v) : fValue(int64_t(v)) {}
  TVarRec(const char* v) : fValue(std::string(v ? v : "")) {}
  TVarRec(std::string v) : fValue(std::move(v)) {}
  TVarRec(std::string_view v) : fValue(std::string(v)) {}
  TVarRec(const void* v) : fValue(v) {}

  const std::variant<int64_t, double, std::string, const void*>& Value() const { return fValue; }

 private:
  std::variant<int64_t, double, std::string, const void*> fValue;
};

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args);

}  // namespace zq
