#pragma once
// The number of an expression text for a model, and the plane-curve nodes
// whose coordinates are such texts (symbolic continua).

#include <string>

#include "curves/Continuum.h"
#include "platform/rtl/StringList.h"

namespace zq::model {

class TIdentifierList;

// A number text directly (its leading numeric part when the whole text is
// no number and there is no list or the text is blank); any other text
// compiled with the global parser over the list's identifiers, the model's
// variables and t = 0. 0 when it cannot be evaluated; never raises.
double GetExpressionValue(TIdentifierList* IdentList, const std::string& Text, bool Unused = false);
// The same with t = T; a text that cannot be compiled raises.
double GetExpressionValueAt(TIdentifierList* IdentList, const std::string& Text, double T);

// The value of Text as GetExpressionValueAt(IdentList, Text, 0) gives it,
// but false where that would stand in a number for one it cannot give: the
// text cannot be compiled or its evaluation raises, divides by 0 or takes
// the square root of a negative number or the logarithm of one not above 0.
bool TryExpressionValue(TIdentifierList* IdentList, const std::string& Text, double& Value);

// Recomputes the numbers of every text-valued node coordinate.
void ComputeSymbolicContinuum(TIdentifierList* IdentList, curves::TCustomContinuum& Continuum);
// Renames an identifier in the node texts; the number of replacements.
int ReplaceIdentifierInContinuum(curves::TCustomContinuum& Continuum, const std::string& OldName,
                                 const std::string& NewName);
// Adds each non-blank node text with the address of its number.
void AddContinuumToRefreshList(TStringList& RefreshList, curves::TCustomContinuum& Continuum);

}  // namespace zq::model
