#pragma once
// Small numeric, text and system helpers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/DyxSt.h"
#include "platform/rtl/StringList.h"

namespace zq::numerics {

double PowerReal(double x, double y);

// A running minimum and maximum.
struct TMiniMaxer {
  double Min;
  double Max;
  bool HasValue;
  void Init();
  // 3 for the first value, 1 for a new minimum, 2 for a new maximum, else 0.
  int Add(double x);
};

double RelativeDifference(double a, double b);
double NormalizePair(double& x, double& y);
double NormalizePairExt(double& x, double& y);
void SwapReals(double& a, double& b);
void SwapIntegers(int& a, int& b);
double Sinc(double x);
double ArcCosRatio(double a, double b);
bool IsBetween(double a, double b, double c);
void ReverseReals(VectRPtr P, int n);
void OtherTwoAxes(int Axis, int& A1, int& A2);
// Element Index (0-based) of a raw buffer as a Double; +infinity for an
// unknown type code.
double ReadTypedValue(int TypeCode, const void* Buffer, int Index, int Stride);
std::string RealToStr14(double x);
int IndexOfNameOrNumber(std::string_view Text, const std::vector<std::string>& Names);
std::string StringAtIndex(int Index, const std::vector<std::string>& Names);
// A new, empty, uniquely named file in the temporary folder.
std::string MakeTempFileName(std::string_view Prefix);
// The exported names of a shared library that resolve, in table order (read
// from the file the loader mapped, so a name found on the search path works
// too). When
// Module is given the library stays loaded, its handle goes there and each
// name carries its address (as the line's object); otherwise it is unloaded.
// A library that cannot be loaded gives an empty list. With FunctionsOnly
// the exported data (variables, tables) is left out.
TStringList ListDllExports(const std::string& FileName, void** Module = nullptr, bool FunctionsOnly = false);

}  // namespace zq::numerics
