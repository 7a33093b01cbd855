// Adams datasets: cutting into statements, the passes with handlers that
// read ids and number lists, and the translation of expressions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "expr/ZQFunctions.h"
#include "modules/adams/AdamsConversion.h"
#include "modules/adams/AdamsText.h"
#include "modules/adams/AdamsTranslate.h"

using namespace zq::modules::adams;

// The input is used twice: as a dataset whose statements reach the handlers below, then whole as a
// single expression.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static bool registered = (zq::expr::FunctionRegistry(), true);
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  TAdamsConversion c;
  c.SetLines(text);
  // Everything up to the first slash is the prefix handed to ReadId, so "part/2, mass = 1" gives
  // "part/". Without a slash, npos + 1 wraps to 0 and the prefix is empty.
  auto numbers = [](TAdamsConversion&, const std::string& S) {
    int id = 0;
    std::string rest = TAdamsConversion::ReadId(S, S.substr(0, S.find('/') + 1), id);
    TAdamsConversion::ReadArguments(rest, [](const std::string&, const std::string& V, std::string_view& Rest) {
      std::vector<double> v;
      // Storing the result in Rest tells ReadArguments where to go on after the number list.
      Rest = ReadNumberList(Rest, v, V, true);
    });
  };
  for (const char* n : {"part/", "marker/", "joint/"}) c.ElementHandlers.push_back({n, numbers});
  c.ForceHandlers.push_back({"sforce/", [](TAdamsConversion& C, const std::string& S) {
                               std::string t = S;
                               TranslateExpression(t, C.Lookups);
                             }});
  c.Start();
  try {
    c.ReadDataset();
  } catch (const EAdamsConversionError&) {
  }
  // This call is outside the try, so an exception from it ends the run. The lookups give fixed
  // names whatever the number.
  std::string t = text;
  TTranslationLookups lookups;
  lookups.VariablesRead = true;
  lookups.MarkerName = [](int) { return std::string("\"b.m\""); };
  lookups.VariableName = [](int) { return std::string("v"); };
  TranslateExpression(t, lookups);
  return 0;
}
