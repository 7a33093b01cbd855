#pragma once
// Symbolic differentiation of expression texts. The derivative is a new
// expression text for the calculator: correct but not simplified (it keeps
// factors such as 1 and repeated parentheses). Calls of the step function
// become calls of "_dstep" and "_ddstep"; powers are written power(a,b).

#include <memory>
#include <string>
#include <string_view>

#include "expr/Parser.h"

namespace zq::expr {

// Raised for a text that cannot be differentiated: a call of a function
// without a known derivative (the built-in model functions among them).
// The message names the function.
ZQ_EXCEPTION(EDifferentiationError, EExpressionError);

// One level of a sum (its terms) or of a product (its factors).
struct TChain {
  double sign = 1;      // sum: the term's sign; product: +1 multiplies, -1 divides
  std::string info;     // the text without sign, operator and enclosing parentheses
  std::string deriv;    // the derivative of a factor; empty means 0
  std::unique_ptr<TChain> next;
  std::unique_ptr<TChain> mChain;  // for a term: its factors

  TChain() = default;
  TChain(const TChain&) = delete;
  TChain& operator=(const TChain&) = delete;
  // Frees the rest of the list one entry at a time.
  ~TChain();
};
using PChain = std::unique_ptr<TChain>;

// The derivative of Text by the name Variable. Unless Lowered, Text is
// lower-cased first (Variable must then be lower case). Data is handed to
// the nested calls. A text that does not depend on Variable gives "0".
std::string DifferentiateExpression(std::string_view Text, std::string_view Variable, void* Data = nullptr,
                                    bool Lowered = false);
// The derivative of one call (a name and its bracketed arguments) by the
// chain rule; empty for 0.
std::string DifferentiateFunction(std::string_view Term, std::string_view Variable, void* Data = nullptr);
// "1" when Text is not a number and equals Variable, else empty (0).
std::string DifferentiateOperand(std::string_view Text, std::string_view Variable);

// Splits Text into terms (SumMode, at top-level '+' and '-') or factors (at
// top-level '*' and '/'). Null for an empty text.
PChain ParseChain(std::string_view Text, bool SumMode);
// Appends one entry (in sum mode a bracketed sum as its terms).
void AddChainItem(PChain& List, std::string_view Text, double Sign, bool SumMode);
// True when Text contains neither '+' nor '-'.
bool IsSimpleOperand(std::string_view Text);
// 1 for a compound text (an operator outside parentheses), 2 for a function
// call, 0 for a name or a number.
int FactorKind(std::string_view Text);
// The parentheses never close more than they opened and end balanced.
bool BracketsBalanced(std::string_view Text);

}  // namespace zq::expr
