/*
 * Keeps each line and its object pointer in one item, so that inserting, moving and sorting carry
 * the pointer along with its line. Indexes count from 0, and a bad one raises EListError before
 * the vector is touched. Name=Value lines are stored as plain text and split at their first '=' on
 * each call. Text and SetText convert between the items and a single string, and the file methods
 * put decoding and encoding around them.
 */
#include "platform/rtl/StringList.h"

#include <algorithm>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq {

TStringList::TStringList(std::initializer_list<std::string> Lines) {
  for (const auto& s : Lines) Add(s);
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

std::string& TStringList::operator[](int Index) {
  CheckIndex(Index);
  return fItems[size_t(Index)].S;
}

const std::string& TStringList::operator[](int Index) const {
  CheckIndex(Index);
  return fItems[size_t(Index)].S;
}

TObject* TStringList::Objects(int Index) const {
  CheckIndex(Index);
  return fItems[size_t(Index)].Object;
}

void TStringList::SetObject(int Index, TObject* Object) {
  CheckIndex(Index);
  fItems[size_t(Index)].Object = Object;
}

int TStringList::Add(std::string s) { return AddObject(std::move(s), nullptr); }

int TStringList::AddObject(std::string s, TObject* Object) {
  fItems.push_back(Item{std::move(s), Object});
  return Count() - 1;
}

void TStringList::Insert(int Index, std::string s) { InsertObject(Index, std::move(s), nullptr); }

void TStringList::InsertObject(int Index, std::string s, TObject* Object) {
  // Unlike CheckIndex, this accepts Index equal to Count(), which appends.
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  fItems.insert(fItems.begin() + Index, Item{std::move(s), Object});
}

// Drops the object pointer with the line; the object itself is not destroyed.
void TStringList::Delete(int Index) {
  CheckIndex(Index);
  fItems.erase(fItems.begin() + Index);
}

void TStringList::Exchange(int A, int B) {
  CheckIndex(A);
  CheckIndex(B);
  std::swap(fItems[size_t(A)], fItems[size_t(B)]);
}

void TStringList::Move(int From, int To) {
  CheckIndex(From);
  CheckIndex(To);
  Item it = std::move(fItems[size_t(From)]);
  fItems.erase(fItems.begin() + From);
  // To is the final index, counted after the removal: moving 0 to 2 in A, B, C gives B, C, A.
  fItems.insert(fItems.begin() + To, std::move(it));
}

void TStringList::AddStrings(const TStringList& Other) {
  for (const auto& it : Other.fItems) fItems.push_back(it);
}

void TStringList::Sort() {
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const Item& a, const Item& b) { return LowerCase(a.S) < LowerCase(b.S); });
}

int TStringList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& t = fItems[size_t(i)].S;
    if (CaseSensitive ? t == s : SameText(t, s)) return i;
  }
  return -1;
}

int TStringList::IndexOfObject(const TObject* Object) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[size_t(i)].Object == Object) return i;
  return -1;
}

std::string TStringList::Names(int Index) const {
  const std::string& s = (*this)[Index];
  size_t p = s.find('=');
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int Index) const {
  const std::string& s = (*this)[Index];
  size_t p = s.find('=');
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(std::string_view Name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = fItems[size_t(i)].S;
    size_t p = s.find('=');
    // A line without '=' has no name and is passed over, even if its whole text equals Name.
    if (p != std::string::npos && SameText(std::string_view(s).substr(0, p), Name)) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view Name) const {
  int i = IndexOfName(Name);
  // A missing name and an empty value both give an empty string; IndexOfName tells them apart.
  return i < 0 ? std::string() : ValueFromIndex(i);
}

// Changes only the first line with this name. An empty Value deletes that line, so this method
// never stores "Name=" with nothing after it. Replacing keeps the line's place and object but
// takes the spelling of Name given here.
void TStringList::SetValue(std::string_view Name, std::string_view Value) {
  int i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(Name) + "=" + std::string(Value);
  if (i < 0)
    Add(line);
  else
    fItems[size_t(i)].S = line;
}

std::string TStringList::Text() const {
  size_t n = 0;
  for (const auto& it : fItems) n += it.S.size() + LineBreak.size();
  std::string r;
  r.reserve(n);
  for (const auto& it : fItems) {
    r += it.S;
    r += LineBreak;
  }
  return r;
}

void TStringList::SetText(std::string_view Text) {
  // Destroys the old lines before Text is read, so Text must not be a view into one of them.
  // Object pointers are dropped too.
  fItems.clear();
  size_t i = 0, n = Text.size();
  while (i < n) {
    size_t j = i;
    while (j < n && Text[j] != '\r' && Text[j] != '\n') ++j;
    fItems.push_back(Item{std::string(Text.substr(i, j - i)), nullptr});
    // CR LF is stepped over as one break: "a", CR LF, CR LF, "b" gives the three lines "a", "" and
    // "b".
    if (j < n) j += (Text[j] == '\r' && j + 1 < n && Text[j + 1] == '\n') ? 2 : 1;
    i = j;
  }
}

void TStringList::LoadFromFile(const std::string& FileName) {
  size_t skip = 0;
  std::string text = ReadTextFile(FileName, skip, &fEncoding);
  SetText(std::string_view(text).substr(skip));
}

void TStringList::SaveToFile(const std::string& FileName, TTextEncoding Encoding) const {
  WriteFileAtomic(FileName, EncodeText(Text(), Encoding));
}

}  // namespace zq
