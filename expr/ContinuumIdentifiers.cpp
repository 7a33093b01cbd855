/*
 * Connects the renaming hook of the continua to ReplaceIdentifier, passing the hook's integer
 * option on as the flag for extra name characters.
 */
#include "expr/ContinuumIdentifiers.h"

#include <string>

#include "curves/Continuum.h"
#include "expr/ExpressionText.h"

namespace zq::expr {

namespace {

int ReplaceInNodeText(const std::string& OldName, const std::string& NewName, std::string& Text, int Option) {
  return ReplaceIdentifier(OldName, NewName, Text, Option != 0);
}

}  // namespace

void InitContinuumIdentifiers() { curves::ReplaceIdentifierHook = ReplaceInNodeText; }

void DoneContinuumIdentifiers() {
  // A hook that has since been set to another routine stays in place.
  if (curves::ReplaceIdentifierHook == ReplaceInNodeText) curves::ReplaceIdentifierHook = nullptr;
}

}  // namespace zq::expr
