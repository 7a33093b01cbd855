#pragma once
// A list of text lines, each with an optional object reference.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Object.h"

namespace zq {

class TStringList : public TObject {
  ZQ_CLASS(TStringList, TObject)
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> Lines);

  int Count() const { return int(fItems.size()); }
  bool Empty() const { return fItems.empty(); }

  std::string& operator[](int Index);
  const std::string& operator[](int Index) const;
  const std::string& Strings(int Index) const { return (*this)[Index]; }
  TObject* Objects(int Index) const;
  void SetObject(int Index, TObject* Object);

  int Add(std::string s);
  int AddObject(std::string s, TObject* Object);
  void Insert(int Index, std::string s);
  void InsertObject(int Index, std::string s, TObject* Object);
  void Delete(int Index);
  void Clear() { fItems.clear(); }
  void Exchange(int A, int B);
  void Move(int From, int To);
  void Assign(const TStringList& Other) { fItems = Other.fItems; }
  void AddStrings(const TStringList& Other);
  void Sort();  // ASCII case-insensitive, stable

  // First line equal to s; ASCII case ignored unless CaseSensitive.
  int IndexOf(std::string_view s) const;
  int IndexOfObject(const TObject* Object) const;
  bool CaseSensitive = false;

  // "Name=Value" lines.
  std::string Names(int Index) const;
  std::string ValueFromIndex(int Index) const;
  int IndexOfName(std::string_view Name) const;
  std::string Values(std::string_view Name) const;
  void SetValue(std::string_view Name, std::string_view Value);

  // The lines, each followed by LineBreak (CR LF unless changed).
  std::string Text() const;
  // Splits at CR LF, LF or CR; a final line break adds no empty line.
  void SetText(std::string_view Text);
  std::string LineBreak = "\r\n";

  // Decodes the file (byte-order mark, else the ANSI code page); raises
  // EInOutError when it cannot be read or its UTF-16 text is damaged.
  void LoadFromFile(const std::string& FileName);
  // The encoding of the last LoadFromFile (Ansi when none).
  TTextEncoding Encoding() const { return fEncoding; }
  // Writes Text() in the encoding given; Ansi raises EEncodingError when a
  // character does not fit the code page. The file is replaced atomically.
  void SaveToFile(const std::string& FileName, TTextEncoding Encoding = TTextEncoding::Ansi) const;

  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

  struct Item {
    std::string S;
    TObject* Object = nullptr;
    bool operator==(const std::string& s) const { return S == s; }
  };

 private:
  void CheckIndex(int Index) const;
  std::vector<Item> fItems;
  TTextEncoding fEncoding = TTextEncoding::Ansi;
};

}  // namespace zq
