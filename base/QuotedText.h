#pragma once
// Texts written bare as a statement's value ("key=text;") that could cut
// their statement: quoted on writing, the quotes taken off on reading.

#include <string>
#include <string_view>

namespace zq::base {

// The text in double quotes when it holds ';' or '"' (either would cut the
// statement), an inner '"' written as '\''. A text holding '\'' is quoted
// too, so that a text whose '"' became '\'' is written the same way again
// after a reading. Any other text unchanged.
std::string QuoteIfCutting(std::string_view Text);

// The value without its outer double quotes only when no other '"' is
// inside (what QuoteIfCutting writes); any other text unchanged, so that a
// bare text of an older file reads as before.
std::string UnquoteWhole(std::string_view Text);

}  // namespace zq::base
