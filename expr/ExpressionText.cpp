/*
 * Works on expression texts without building a tree. Small scanners find the ends of numbers,
 * names, quoted parts and brackets, and WalkTopLevel uses them to show a visitor just the
 * characters outside all of these. The splitters for signs, terms, factors and powers are such
 * visitors, and ExpandProducts multiplies brackets out by splitting and rejoining until none is
 * left to open or its budget runs out. Separate passes convert between power(a,b) and a^b, rename
 * or collect identifiers, and strip blanks.
 */
#include "expr/ExpressionText.h"

#include <cmath>

#include "expr/ZQFunctions.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Stack.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

// One switch for the whole program, read on each call of ProcessIdentifiers, so renaming through
// ReplaceIdentifier follows it too.
bool AdamsSyntaxMode = false;

namespace {

constexpr size_t npos = std::string_view::npos;

// Only ASCII letters count, so a byte of any other script ends a name.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
// Characters that belong to a name only where the caller asks for the wider set.
bool IsExtraNameChar(char c) { return c == '#' || c == '$' || c == '%' || c == '&' || c == '\'' || c == '@'; }
bool IsNameChar(char c, bool Extra = false) {
  // The dot is no name character here; routines that accept dotted names join the parts
  // themselves.
  return IsLetter(c) || IsDigit(c) || c == '_' || (Extra && IsExtraNameChar(c));
}
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsOpenBracket(char c) { return c == '(' || c == '[' || c == '{'; }
bool IsCloseBracket(char c) { return c == ')' || c == ']' || c == '}'; }

// The index after the quoted part that starts at P (the end when unclosed).
size_t SkipQuoted(std::string_view S, size_t P) {
  size_t e = S.find('"', P + 1);
  return e == npos ? S.size() : e + 1;
}

size_t SkipBlanksTabs(std::string_view S, size_t P) {
  while (P < S.size() && IsBlankOrTab(S[P])) ++P;
  return P;
}

size_t RunEnd(std::string_view S, size_t P, bool Extra) {
  while (P < S.size() && IsNameChar(S[P], Extra)) ++P;
  return P;
}

// The end of an unsigned number that starts at P with a digit or '.':
// digits, an optional fraction and an exponent when digits follow its sign.
size_t NumberEnd(std::string_view S, size_t P) {
  size_t n = S.size();
  while (P < n && IsDigit(S[P])) ++P;
  if (P < n && S[P] == '.') {
    ++P;
    while (P < n && IsDigit(S[P])) ++P;
  }
  if (P < n && (S[P] == 'e' || S[P] == 'E')) {
    // A second index looks ahead, and P moves only once a digit is found. In 2e+x the number
    // therefore ends behind the 2, while 2e+5 is taken whole.
    size_t q = P + 1;
    if (q < n && (S[q] == '+' || S[q] == '-')) ++q;
    if (q < n && IsDigit(S[q])) {
      while (q < n && IsDigit(S[q])) ++q;
      P = q;
    }
  }
  return P;
}

// The end of a plain name that starts at P, dotted parts included.
size_t DottedNameEnd(std::string_view S, size_t P) {
  P = RunEnd(S, P, false);
  while (P + 1 < S.size() && S[P] == '.' && IsNameChar(S[P + 1])) P = RunEnd(S, P + 1, false);
  return P;
}

// The index of the ')' that closes the '(' at P (npos when none).
size_t MatchingParenthesis(std::string_view S, size_t P) {
  int depth = 0;
  for (size_t i = P; i < S.size(); ++i) {
    char c = S[i];
    if (c == '"') {
      // One less than the end of the quoted part, because the loop adds 1 again.
      i = SkipQuoted(S, i) - 1;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return npos;
}

// Visits the top-level characters of S that are not inside brackets, quoted
// names, numbers or names. Visit(index, char) returns false to stop; the
// result is the index where the walk stopped (the size when it did not).
template <class F>
size_t WalkTopLevel(std::string_view S, const char* Brackets, F Visit) {
  // Brackets lists the kinds that hide their contents. A kind left out is passed to Visit like any
  // other character.
  auto isOpen = [&](char c) { return std::string_view(Brackets).find(c) != npos && IsOpenBracket(c); };
  auto isClose = [&](char c) {
    return (c == ')' && std::string_view(Brackets).find('(') != npos) ||
           (c == ']' && std::string_view(Brackets).find('[') != npos) ||
           (c == '}' && std::string_view(Brackets).find('{') != npos);
  };
  int depth = 0;
  size_t i = 0, n = S.size();
  while (i < n) {
    char c = S[i];
    if (c == '"') {
      i = SkipQuoted(S, i);
    } else if (isOpen(c)) {
      ++depth;
      ++i;
    } else if (isClose(c)) {
      // A surplus closing bracket is ignored, so the text behind it still counts as top level.
      if (depth > 0) --depth;
      ++i;
    } else if (depth == 0 && (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(S[i + 1])))) {
      // Numbers are skipped whole so that the minus in 2.5e-3 never reaches a visitor as a sign.
      i = NumberEnd(S, i);
    } else if (depth == 0 && IsNameStart(c)) {
      // Skipping names whole keeps x1e-3 apart from a number: x1e is passed over and the minus is
      // visited.
      i = DottedNameEnd(S, i);
    } else {
      if (depth == 0 && !Visit(i, c)) return i;
      ++i;
    }
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------- normalisation

void RemoveWhiteSpace(std::string& S) {
  std::string r;
  r.reserve(S.size());
  for (char c : S)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') r += c;
  S = std::move(r);
}

void RemoveBlanksOutsideQuotes(std::string& S) {
  std::string r;
  r.reserve(S.size());
  size_t quotes = 0;
  for (char c : S) {
    // Tabs and line ends go even inside quotes; only blanks are protected by them.
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '"') ++quotes;
    r += c;
  }
  // With no quotes, or an odd number of them, no inside can be told from an outside, so all blanks
  // go. With pairs, "my x" + 1 becomes "my x"+1.
  if (quotes == 0 || quotes % 2 != 0) {
    std::string t;
    t.reserve(r.size());
    for (char c : r)
      if (c != ' ') t += c;
    S = std::move(t);
    return;
  }
  std::string t;
  t.reserve(r.size());
  bool inside = false;
  for (char c : r) {
    if (c == '"') inside = !inside;
    if (c == ' ' && !inside) continue;
    t += c;
  }
  S = std::move(t);
}

std::string NormalizedLower(std::string_view S) {
  std::string r(S);
  // This pass knows no quotes, so blanks inside a quoted name disappear as well.
  RemoveWhiteSpace(r);
  return AnsiLowerCase(r);
}

char CharAt(std::string_view S, int Index) {
  // Index counts from 1. Any index outside the text gives the zero character, so callers may look
  // past either end.
  if (Index < 1 || size_t(Index) > S.size()) return '\0';
  return S[size_t(Index) - 1];
}

char LastChar(std::string_view S) { return S.empty() ? '\0' : S.back(); }

bool IsZeroText(std::string_view S) {
  std::string t = Trim(S);
  // A blank text counts as zero, and so does any spelling of the number, such as 0.0; a name does
  // not.
  if (t.empty()) return true;
  double v;
  return TryTextToFloat(t, v) && v == 0;
}

std::string EmptyIfZero(std::string_view S) { return IsZeroText(S) ? std::string() : std::string(S); }

// ---------------------------------------------------------------- power notation

namespace {

// Rewrites the calls of power in S (already lower-cased without blanks).
std::string RewritePowerCalls(std::string_view S) {
  std::string out;
  out.reserve(S.size() + 16);
  size_t i = 0, n = S.size();
  while (i < n) {
    char c = S[i];
    if (c == '"') {
      size_t e = SkipQuoted(S, i);
      out.append(S.substr(i, e - i));
      i = e;
      continue;
    }
    if (!IsNameChar(c) && c != '.') {
      out += c;
      ++i;
      continue;
    }
    // A whole name (dotted parts and numbers included).
    size_t e = i;
    while (e < n && (IsNameChar(S[e]) || S[e] == '.')) ++e;
    // The whole run is compared, dots included, so neither mypower( nor a.power( is taken for the
    // call.
    std::string_view name = S.substr(i, e - i);
    if (name == "power" && e < n && S[e] == '(') {
      // Argument text up to the matching ')', split at the comma of depth 1.
      int depth = 0;
      size_t comma = npos, close = npos;
      for (size_t k = e; k < n; ++k) {
        char d = S[k];
        if (d == '"') {
          k = SkipQuoted(S, k) - 1;
          continue;
        }
        if (IsOpenBracket(d)) {
          ++depth;
        } else if (IsCloseBracket(d)) {
          if (--depth == 0) {
            // All bracket kinds share one count. If the outermost bracket is closed by another
            // kind, close stays unset and the call is left as it is.
            if (d == ')') close = k;
            break;
          }
        } else if (d == ',' && depth == 1 && comma == npos) {
          comma = k;
        }
      }
      if (close != npos && comma != npos) {
        std::string a = RewritePowerCalls(S.substr(e + 1, comma - e - 1));
        std::string b = RewritePowerCalls(S.substr(comma + 1, close - comma - 1));
        // Base, exponent and the whole power each get brackets, so neither a sum inside nor an
        // operator next to the call can change the meaning: power(a+b,2) gives ((a+b)^(2)).
        out += "((" + a + ")^(" + b + "))";
        i = close + 1;
        continue;
      }
    }
    // Also reached by a power call without a comma or a closing bracket: just the name is copied,
    // and the scan goes on inside the bracket.
    out.append(name);
    i = e;
  }
  return out;
}

}  // namespace

std::string PowerToCaret(std::string_view S) {
  std::string t;
  t.reserve(S.size());
  for (char c : S)
    if (c != ' ' && c != '\t') t += c;
  // Lower-casing comes first because RewritePowerCalls compares with the lower-case name.
  return RewritePowerCalls(LowerCase(t));
}

std::string CaretToFunction(std::string_view Source, std::string_view FunctionName) {
  if (FunctionName.find('^') != npos) return std::string(Source);  // would never end
  // A stop mark in front keeps the backward scans inside the text.
  std::string s;
  s.reserve(Source.size() + 1);
  s += '\0';
  s.append(Source);
  const std::string fn = std::string(FunctionName) + "(";
  for (;;) {
    // The leftmost '^' goes first, which groups from the left: a^b^c becomes power(a,b)^c and then
    // power(power(a,b),c). Each round removes one '^' and adds none, so the loop ends.
    size_t p = s.find('^', 1);
    if (p == npos) break;
    size_t n = s.size();
    // The exponent: an optional sign, then a number, a name (with its call
    // brackets when it is a function) or a bracket group.
    size_t q = SkipBlanksTabs(s, p + 1);
    if (q < n && (s[q] == '+' || s[q] == '-')) q = SkipBlanksTabs(s, q + 1);
    if (q < n && (IsDigit(s[q]) || s[q] == '.')) {
      q = NumberEnd(s, q);
    } else if (q < n && IsLetter(s[q])) {
      q = RunEnd(s, q, false);
      size_t b = SkipBlanksTabs(s, q);
      // For a function the exponent reaches to the end of its argument bracket, so x^sin(y) takes
      // the whole call.
      if (b < n && s[b] == '(') q = SkipBracket(s, b);
    } else if (q < n && IsOpenBracket(s[q])) {
      q = SkipBracket(s, q);
    }
    q = SkipBlanksTabs(s, q);
    // The base.
    size_t b = p;
    while (b > 1 && IsBlankOrTab(s[b - 1])) --b;
    size_t start;
    if (b > 1 && s[b - 1] == ')') {
      size_t open = BackBracket(s, b - 1);
      // With no matching '(' the base is taken from the start of the text, just behind the stop
      // mark.
      if (open == npos || open == 0) open = 1;
      // The base also takes the name in front of its bracket, so sin(x)^2 becomes power(sin(x),2).
      start = open;
      while (start > 1 && IsNameChar(s[start - 1])) --start;
    } else {
      size_t k = b;
      // These flags let the backward scan read either a name or a number with one dot and one
      // exponent sign. 2.5e-3^2 takes 2.5e-3 as the base, but in a-b^2 the minus follows a letter
      // and ends the scan at b.
      bool dot = false, letter = false, sign = false;
      while (k > 1) {
        char c = s[k - 1];
        if (IsDigit(c)) {
          --k;
        } else if ((c == '+' || c == '-') && !sign && !letter && k > 2 && (s[k - 2] == 'e' || s[k - 2] == 'E') &&
                   k > 3 && (IsDigit(s[k - 3]) || s[k - 3] == '.')) {
          sign = true;
          k -= 2;  // the sign and its 'e' belong to the number
        } else if ((c == 'e' || c == 'E') && !letter && k > 2 && (IsDigit(s[k - 2]) || s[k - 2] == '.') &&
                   k < b && IsDigit(s[k])) {
          --k;  // exponent letter of a number such as 2e3
        } else if (IsLetter(c) || c == '_') {
          letter = true;
          --k;
        } else if (c == '.' && !dot && !letter) {
          dot = true;
          --k;
        } else {
          break;
        }
      }
      start = k;
    }
    // The edits run from right to left, since each insertion shifts what lies behind it: the comma
    // at p, the bracket at q, and the function name at start last.
    s[p] = ',';
    s.insert(q, ")");
    s.insert(start, fn);
  }
  return s.substr(1);
}

// ---------------------------------------------------------------- names

void ProcessIdentifiers(std::string& Text, const TIdentProc& IdentProc, const TFunctionProc& FunctionProc,
                        bool ExtraChars) {
  // Without IdentProc nothing happens at all, so FunctionProc is not called either.
  if (!IdentProc) return;
  if (AdamsSyntaxMode) SimplifySigns(Text);
  // In the Adams notation a comma between the arguments of a call that is no
  // registered function stays (its arguments are scanned as text): one bracket
  // per level, true when it opens such a call.
  std::vector<bool> callBrackets;
  size_t i = 0;
  while (i < Text.size()) {
    char c = Text[i];
    if (c == '"') {
      // Quoted parts are passed over unchanged; ReplaceIdentifier handles them in a pass of its
      // own.
      i = SkipQuoted(Text, i);
      continue;
    }
    if (AdamsSyntaxMode && c == ',' && (callBrackets.empty() || !callBrackets.back())) {
      Text.erase(i, 1);
      continue;
    }
    // Plain brackets push false, so in the Adams notation a comma directly inside them is removed.
    if (c == '(') callBrackets.push_back(false);
    if (c == ')' && !callBrackets.empty()) callBrackets.pop_back();
    if (!IsNameChar(c, ExtraChars)) {
      ++i;
      continue;
    }
    size_t start = i;
    size_t end = RunEnd(Text, i, ExtraChars);
    bool number = IsDigit(Text[start]);
    bool handled = false;
    for (;;) {
      // Blanks may stand between a name and its bracket.
      size_t after = SkipBlanksTabs(Text, end);
      if (after < Text.size() && Text[after] == '(') {
        std::string name = Text.substr(start, end - start);
        if (FunctionProc && IsBuiltinFunctionName(name)) {
          size_t close = MatchingParenthesis(Text, after);
          size_t callEnd = close == npos ? Text.size() : close + 1;
          std::string args = Text.substr(after + 1, (close == npos ? Text.size() : close) - after - 1);
          // FunctionProc may change both the argument text and the name, and the call is rebuilt
          // from what it leaves. If it changes nothing, sin(a) becomes _sin(a) outside the Adams
          // notation.
          FunctionProc(args, name);
          std::string call;
          if (!AdamsSyntaxMode) call = "_" + name + "(" + args + ")";
          else if (name.empty()) call = args;
          else call = name + "(" + args + ")";
          Text.replace(start, callEnd - start, call);
          // The scan resumes behind the rebuilt call, so names among its arguments do not reach
          // IdentProc from here; they are left to FunctionProc.
          i = start + call.size();
        } else {
          i = after + 1;  // the arguments are scanned like the rest
          // Jumping over the '(' keeps it from being pushed a second time as a plain bracket.
          callBrackets.push_back(true);
        }
        handled = true;
        break;
      }
      // Dotted names (a model variable's full name) are one name.
      if (!number && after < Text.size() && Text[after] == '.' && after + 1 < Text.size() &&
          IsNameChar(Text[after + 1], ExtraChars)) {
        // The loop then looks again behind the longer name, so a dotted name followed by a bracket
        // is still seen as a call.
        end = RunEnd(Text, after + 1, ExtraChars);
        continue;
      }
      break;
    }
    if (handled) continue;
    // The exponent of a number such as 2.e5 is no name.
    if (start > 0 && (Text[start] == 'e' || Text[start] == 'E') &&
        (IsDigit(Text[start - 1]) || Text[start - 1] == '.')) {
      i = end;
      continue;
    }
    std::string name = Text.substr(start, end - start);
    // Runs of digits arrive here as well: 1.5 is handed over as 1 and then 5. A callback must
    // leave texts it does not know unchanged.
    IdentProc(name);
    Text.replace(start, end - start, name);
    // The scan continues behind the new text, so a replacement that contains the old name is not
    // replaced again.
    i = start + name.size();
  }
}

int ReplaceIdentifier(std::string_view OldName, std::string_view NewName, std::string& Text, bool ExtraChars) {
  if (OldName.empty()) return 0;
  TReplaceSymbolRec r;
  r.OldS = LowerCase(OldName);
  r.NewS = std::string(NewName);
  // When the names differ at most in letter case, uses are counted but not rewritten.
  r.Differs = !SameText(OldName, NewName);
  // No FunctionProc is passed, so built-in calls are scanned like the rest: their arguments are
  // renamed, the function names are not.
  ProcessIdentifiers(
      Text,
      [&r](std::string& Name) {
        if (LowerCase(Name) == r.OldS) {
          ++r.Count;
          if (r.Differs) Name = r.NewS;
        }
      },
      nullptr, ExtraChars);
  // A quoted name is a use of the name as well (the evaluators resolve "a"
  // as a): it keeps its quotes around a new name; a text that is no name
  // (the value of a deleted identifier) takes the place of the quoted part.
  bool plainName = !r.NewS.empty() && IsNameStart(r.NewS[0]);
  // Each character must fit a name, with dots allowed. Renaming a to b turns "a"+a into "b"+b and
  // counts 2, while the value 5 replaces the quotes too and gives 5+5.
  for (char c : r.NewS) plainName = plainName && (IsNameChar(c, ExtraChars) || c == '.');
  const std::string quotedNew = plainName ? "\"" + r.NewS + "\"" : r.NewS;
  for (size_t i = Text.find('"'); i != npos; i = Text.find('"', i)) {
    const size_t close = Text.find('"', i + 1);
    // A quote without a partner ends the search and its text stays as it is.
    if (close == npos) break;
    if (LowerCase(std::string_view(Text).substr(i + 1, close - i - 1)) != r.OldS) {
      i = close + 1;
      continue;
    }
    ++r.Count;
    if (!r.Differs) {
      i = close + 1;
      continue;
    }
    Text.replace(i, close + 1 - i, quotedNew);
    i += quotedNew.size();
  }
  return r.Count;
}

namespace {

// The names of Text that are neither functions nor exponents, in order.
// Visit returns false to stop.
template <class F>
void ScanNames(std::string_view S, F Visit) {
  size_t i = 0, n = S.size();
  while (i < n) {
    char c = S[i];
    size_t start = i, end;
    std::string_view name;
    if (c == '"') {
      size_t e = S.find('"', i + 1);
      end = e == npos ? n : e + 1;
      // The name is handed over without its quotes; an unclosed quote runs to the end of the text.
      name = S.substr(i + 1, (e == npos ? n : e) - i - 1);
    } else if (IsNameStart(c)) {
      // Dots end a run here, so the parts of a dotted name are visited one by one, unlike in
      // ProcessIdentifiers.
      end = RunEnd(S, i, false);
      name = S.substr(start, end - start);
    } else {
      ++i;
      continue;
    }
    i = end;
    size_t after = SkipBlanksTabs(S, end);
    if (after < n && S[after] == '(') continue;  // a function
    // In 2e5 the digit is stepped over and the run e5 starts behind it, which this test recognises
    // as an exponent.
    if (start > 0 && (c == 'e' || c == 'E') && (IsDigit(S[start - 1]) || S[start - 1] == '.')) continue;
    if (!Visit(name)) return;
  }
}

}  // namespace

bool ExpressionUsesIdentifier(std::string_view Text, std::string_view Name) {
  std::string wanted = AnsiLowerCase(Trim(Name));
  bool found = false;
  ScanNames(Text, [&](std::string_view name) {
    if (AnsiLowerCase(name) == wanted) found = true;
    // Returning false at the first hit ends the scan early.
    return !found;
  });
  return found;
}

bool CollectIdentifiers(std::string_view Text, TStringList& List) {
  bool added = false;
  ScanNames(Text, [&](std::string_view name) {
    // Both lookups must fail before a name is added, so repeated names go in once and the result
    // is true only when the list grew.
    if (List.IndexOf(name) < 0 && List.IndexOfName(name) < 0) {
      List.Add(std::string(name));
      added = true;
    }
    return true;
  });
  return added;
}

// ---------------------------------------------------------------- signs

int SignPositions(std::string_view Text, TArrayOfInteger& Positions) {
  Positions.clear();
  size_t first = 0;
  while (first < Text.size() && static_cast<unsigned char>(Text[first]) <= ' ') ++first;
  if (first >= Text.size()) return 0;
  // Positions count from 1, and 0 stands for the unwritten plus of the first term: a-b gives 0 and
  // 2, -a+b gives 1 and 3.
  if (Text[first] != '+' && Text[first] != '-') Positions.push_back(0);
  WalkTopLevel(Text, "([{", [&](size_t i, char c) {
    if (c == '+' || c == '-') Positions.push_back(int(i) + 1);
    return true;
  });
  return int(Positions.size());
}

std::string NegateExpression(std::string_view S) {
  std::string r(S);
  TArrayOfInteger pos;
  SignPositions(S, pos);
  for (size_t k = 0; k < pos.size(); ++k) {
    int p = pos[k];
    if (p <= 0) continue;
    char& c = r[size_t(p) - 1];
    if (c == '+') c = '-';
    else if (c == '-') c = k == 0 ? ' ' : '+';
  }
  // Inserted last, because it shifts every character. The text a-b first becomes a+b and then
  // -a+b.
  if (!pos.empty() && pos[0] == 0) r.insert(0, "-");
  return r;
}

void SimplifySigns(std::string& S) {
  // Each pair is replaced by two characters, so the length stays the same: a--b becomes a +b and
  // a**2 becomes a^ 2.
  S = StringReplaceAll(S, "--", " +");
  S = StringReplaceAll(S, "**", "^ ");
  S = StringReplaceAll(S, "++", " +");
  S = StringReplaceAll(S, "+-", " -");
  S = StringReplaceAll(S, "-+", "- ");
  // A second round, because three plus signs in a row still leave a pair after the first.
  S = StringReplaceAll(S, "++", " +");
}

// ---------------------------------------------------------------- scanning

size_t SkipTextBlanks(std::string_view S, size_t P) {
  while (P < S.size() && (S[P] == ' ' || S[P] == '\t' || S[P] == '\n' || S[P] == '\r')) ++P;
  return P;
}

size_t ReadNameAt(std::string_view S, size_t P, std::string& Name, bool ExtraChars) {
  Name.clear();
  if (P >= S.size()) return P;
  char c = S[P];
  // A digit cannot start a name. When none starts at P, Name is empty and P comes back unchanged,
  // which tells the caller that nothing was read.
  if (!(IsNameStart(c) || (ExtraChars && IsExtraNameChar(c)))) return P;
  size_t e = RunEnd(S, P, ExtraChars);
  Name = Trim(S.substr(P, e - P));
  return e;
}

size_t SkipBracket(std::string_view S, size_t P, TArrayOfString* Args) {
  if (Args) Args->clear();
  if (P >= S.size() || !IsOpenBracket(S[P])) return P;
  const char open = S[P];
  const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
  // Two counts run side by side: same follows only the opening kind and finds the end, while depth
  // follows all kinds and finds the commas that separate arguments. (a,f(b,c),d) gives a, f(b,c)
  // and d.
  int same = 0, depth = 0;
  size_t partStart = P + 1, i = P, n = S.size();
  std::vector<std::string> parts;
  size_t end = n;
  for (; i < n; ++i) {
    char c = S[i];
    if (c == '"') {
      i = SkipQuoted(S, i) - 1;
      continue;
    }
    if (c == open) ++same;
    if (IsOpenBracket(c)) ++depth;
    if (IsCloseBracket(c)) --depth;
    if (c == close && --same == 0) {
      // If this is never reached, end keeps the length of the text and the unclosed bracket takes
      // everything up to there.
      end = i;
      break;
    }
    if (c == ',' && depth == 1) {
      parts.emplace_back(S.substr(partStart, i - partStart));
      partStart = i + 1;
    }
  }
  parts.emplace_back(S.substr(partStart, (end < n ? end : n) - partStart));
  if (Args) {
    // An empty bracket would otherwise yield one blank part; Args stays empty, so f() has no
    // arguments.
    if (!(parts.size() == 1 && Trim(parts[0]).empty())) *Args = std::move(parts);
  }
  size_t after = end < n ? end + 1 : n;
  return SkipTextBlanks(S, after);
}

size_t BackBracket(std::string_view S, size_t P) {
  if (P >= S.size() || S[P] != ')') return npos;
  int depth = 0;
  // The decrement sits in the test, so the loop also handles index 0 and stops before the unsigned
  // index wraps.
  for (size_t i = P + 1; i-- > 0;) {
    if (S[i] == ')') ++depth;
    else if (S[i] == '(' && --depth == 0) return i;
  }
  return npos;
}

size_t ScanNumber(std::string_view S, size_t P, double* Value) {
  size_t start = P, n = S.size();
  if (P < n && (S[P] == '+' || S[P] == '-')) ++P;
  P = NumberEnd(S, P);
  if (Value) {
    double v = 0;
    // A text that does not convert leaves 0, so Value alone does not tell a failed scan from a
    // real zero.
    if (!TryTextToFloat(S.substr(start, P - start), v)) v = 0;
    *Value = v;
  }
  return SkipTextBlanks(S, P);
}

// ---------------------------------------------------------------- sums and products

int SplitTerms(std::string_view Text, TArrayOfString& Plus, TArrayOfString& Minus) {
  Plus.clear();
  Minus.clear();
  size_t first = 0;
  while (first < Text.size() && static_cast<unsigned char>(Text[first]) <= ' ') ++first;
  if (first >= Text.size()) return 0;
  bool negative = false;
  size_t start = 0;
  bool leading = true;
  WalkTopLevel(Text, "([{", [&](size_t i, char c) {
    if (c != '+' && c != '-') return true;
    // A leading sign only sets the sign of the first term instead of cutting off an empty one.
    // -a+b-c gives b in Plus and a and c in Minus; the order between the two lists is lost.
    if (leading && i == first) {
      negative = c == '-';
      start = i + 1;
    } else {
      (negative ? Minus : Plus).emplace_back(Text.substr(start, i - start));
      negative = c == '-';
      start = i + 1;
    }
    leading = false;
    return true;
  });
  (negative ? Minus : Plus).emplace_back(Text.substr(start));
  return int(Plus.size() + Minus.size());
}

int SplitFactors(std::string_view Text, TArrayOfString& Numerator, TArrayOfString& Denominator) {
  Numerator.clear();
  Denominator.clear();
  bool den = false;
  size_t start = 0;
  size_t stop = WalkTopLevel(Text, "([{", [&](size_t i, char c) {
    // A top-level sign ends the product, and whatever follows it is ignored. Callers pass one term
    // at a time.
    if (c == '+' || c == '-') return false;
    if (c == '*' || c == '/') {
      (den ? Denominator : Numerator).emplace_back(Text.substr(start, i - start));
      // Each operator rules only the factor behind it: a*b/c*d puts a, b and d in the numerator
      // and c in the denominator.
      den = c == '/';
      start = i + 1;
    }
    return true;
  });
  (den ? Denominator : Numerator).emplace_back(Text.substr(start, stop - start));
  return int(Numerator.size() + Denominator.size());
}

bool SplitPower(std::string_view Text, std::string& Base, std::string& Exponent) {
  size_t at = npos;
  WalkTopLevel(Text, "([", [&](size_t i, char c) {
    if (c != '^') return true;
    at = i;
    // Stops at the first '^', so a^b^c splits into a and b^c. Without one, Base and Exponent stay
    // untouched.
    return false;
  });
  if (at == npos) return false;
  Base = Trim(Text.substr(0, at));
  Exponent = Trim(Text.substr(at + 1));
  return true;
}

namespace {

// Multiplying out can grow a text exponentially ((a+b)^40, or malformed
// texts whose brackets never close); past these limits on the texts built
// the expansion gives up and the text stays as it was.
struct TExpandBudget {
  // Thrown from any depth of the expansion and caught in ExpandProducts, so the levels between
  // need no error handling.
  struct Exceeded {};
  static constexpr int MaxCalls = 20000;
  static constexpr size_t MaxWork = 2000000;  // characters of all texts built
  // Bounds the copies of a base that one power may add to the factors of a term.
  static constexpr size_t MaxFactors = 1000;
  explicit TExpandBudget(TPowerExpansion P) : Powers(P) {}
  TPowerExpansion Powers;
  int Calls = 0;
  size_t Work = 0;
  void Check(size_t Length) {
    // The sum covers all intermediate texts, not just the current one, so many short steps use up
    // the budget as well.
    Work += Length;
    if (Work > MaxWork) throw Exceeded{};
  }
  // Each call recurses: one that would leave the stack less than its
  // reserve gives up as well.
  void Call(size_t Length) {
    if (++Calls > MaxCalls || StackRemaining() < StackReserve) throw Exceeded{};
    Check(Length);
  }
};

std::string ExpandSum(std::string_view Text, TExpandBudget& Budget);

// Replaces the whole power num[i] as the expansion takes it; false when
// num[i] is no power with a whole exponent of at least 0.
bool ExpandPower(TArrayOfString& num, size_t i, TExpandBudget& Budget) {
  std::string base, exponent;
  double n;
  // Written as !(n >= 0) so that a value that is not a number is turned away too.
  if (!SplitPower(num[i], base, exponent) || !TryTextToFloat(exponent, n) || !(n >= 0) || n != std::floor(n))
    return false;
  if (n == 0) {
    num[i] = "(1)";
    return true;
  }
  if (Budget.Powers == TPowerExpansion::Once) {
    // The base once, whatever the exponent: no copies are made.
    if (!std::isfinite(n)) return false;
    num[i] = "(" + base + ")";
    return true;
  }
  // Compared as double before the exponent is converted to int, which a huge value would overflow.
  if (double(num.size()) + n > double(TExpandBudget::MaxFactors)) throw TExpandBudget::Exceeded{};
  num[i] = "(" + base + ")";
  // The factor itself already counts as one, so (a+b)^3 adds two copies.
  for (int k = 1; k < int(n); ++k) num.push_back(num[i]);
  return true;
}

std::string ExpandTerm(std::string_view Term, bool Negate, TExpandBudget& Budget) {
  Budget.Call(Term.size());
  TArrayOfString num, den;
  SplitFactors(Term, num, den);
  bool again = true;
  while (again) {
    again = false;
    for (size_t i = 0; i < num.size(); ++i) {
      if (ExpandPower(num, i, Budget)) {
        // A replaced power may have added factors, so the search starts again from the first one.
        again = true;
        break;
      }
      if (!num[i].empty() && num[i][0] == '(') {
        std::string_view f = num[i];
        std::string_view inner = f.substr(1);
        if (!inner.empty() && inner.back() == ')') inner.remove_suffix(1);
        TArrayOfString plus, minus;
        SplitTerms(inner, plus, minus);
        std::string rest;
        for (size_t k = 0; k < num.size(); ++k) {
          if (k == i) continue;
          if (!rest.empty()) rest += '*';
          rest += num[k];
        }
        // With only divisors left, a numerator is still needed: (a+b)/c has the rest 1/c and gives
        // a*1/c+b*1/c.
        if (rest.empty()) rest = "1";
        for (const std::string& d : den) rest += "/" + d;
        const std::string tail = rest == "1" ? std::string() : "*" + rest;
        // Negation just swaps the two lists: (a-b)*c with a minus in front becomes b*c-a*c.
        const TArrayOfString& pos = Negate ? minus : plus;
        const TArrayOfString& neg = Negate ? plus : minus;
        std::string result;
        for (size_t k = 0; k < pos.size(); ++k) {
          if (k > 0) result += '+';
          result += pos[k] + tail;
        }
        for (const std::string& t : neg) result += "-" + t + tail;
        Budget.Check(result.size());
        // One bracket is opened per call. The other factors may hold more, so the new sum goes
        // through the whole process again, which is where the text can grow quickly.
        return ExpandSum(result, Budget);
      }
    }
  }
  return Negate ? "-" + std::string(Term) : std::string(Term);
}

std::string ExpandSum(std::string_view Text, TExpandBudget& Budget) {
  TArrayOfString plus, minus;
  SplitTerms(Text, plus, minus);
  std::vector<std::string> parts;
  // Plus terms are written before minus terms, so a-b+c comes back as a+c-b: the same value in
  // another order.
  for (const std::string& t : plus) parts.push_back(ExpandTerm(t, false, Budget));
  for (const std::string& t : minus) parts.push_back(ExpandTerm(t, true, Budget));
  std::string r;
  for (size_t k = 0; k < parts.size(); ++k) {
    // Negated and expanded parts can bring their own sign, and a plus is added only where there is
    // none.
    if (k > 0 && !(parts[k].size() > 0 && (parts[k][0] == '+' || parts[k][0] == '-'))) r += '+';
    r += parts[k];
    Budget.Check(parts[k].size());
  }
  return r;
}

}  // namespace

std::string ExpandProducts(std::string_view Text, TPowerExpansion Powers, size_t* Work) {
  TExpandBudget budget(Powers);
  std::string r;
  try {
    r = ExpandSum(Text, budget);
  } catch (const TExpandBudget::Exceeded&) {
    // A partly expanded text is thrown away, so the caller gets either the full expansion or the
    // input unchanged.
    r = std::string(Text);
  }
  // Reported after a failed expansion too, so a caller can see how much was spent in either case.
  if (Work) *Work = budget.Work;
  return r;
}

}  // namespace zq::expr
