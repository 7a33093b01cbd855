#pragma once
// Hook tables: structs of std::function members through which a lower layer
// reaches work that a higher layer's start-up installs (an empty member does
// nothing). A table lists its members, by name, in a member template
//
//   template <class F> void VisitHooks(F&& Visit) {
//     Visit("RefreshExpressions", RefreshExpressions);
//     ...
//   }
//
// so that the program's start-up can be checked: after the installers ran,
// every member is filled except those the table's owner leaves empty on
// purpose (and says why where the member is declared).

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zq {

// Every std::function has the same size, whatever it wraps: a table made of
// nothing else holds sizeof(Table) / HookSize members.
inline constexpr std::size_t HookSize = sizeof(std::function<void()>);

template <class Table>
std::vector<std::string> HookNames(Table& T) {
  std::vector<std::string> names;
  T.VisitHooks([&](const char* Name, const auto&) { names.emplace_back(Name); });
  return names;
}

// What is wrong with the start-up's filling of table T, as one line per
// finding ("" when nothing is): a member left empty that LeftEmpty does not
// name, a member LeftEmpty names that is filled or unknown, and, for a table
// made only of hooks, members that VisitHooks does not list.
template <class Table>
std::string HookTableFindings(Table& T, std::initializer_list<const char*> LeftEmpty, bool OnlyHooks = true) {
  std::string findings;
  std::vector<std::string> leftEmpty(LeftEmpty.begin(), LeftEmpty.end());
  std::vector<bool> seen(leftEmpty.size(), false);
  std::size_t count = 0;
  T.VisitHooks([&](const char* Name, const auto& Hook) {
    ++count;
    bool expectedEmpty = false;
    for (std::size_t i = 0; i < leftEmpty.size(); ++i)
      if (leftEmpty[i] == Name) {
        expectedEmpty = true;
        seen[i] = true;
      }
    const bool filled = static_cast<bool>(Hook);
    if (!filled && !expectedEmpty) findings += std::string(Name) + ": no installer fills it\n";
    if (filled && expectedEmpty) findings += std::string(Name) + ": filled, though listed as left empty\n";
  });
  for (std::size_t i = 0; i < leftEmpty.size(); ++i)
    if (!seen[i]) findings += leftEmpty[i] + ": listed as left empty, but the table has no such member\n";
  if (OnlyHooks && count * HookSize != sizeof(Table))
    findings += "the table holds " + std::to_string(sizeof(Table) / HookSize) + " members, VisitHooks lists " +
                std::to_string(count) + "\n";
  return findings;
}

}  // namespace zq
