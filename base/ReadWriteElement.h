#pragma once
// The persistent element base: every object that is read from and written to
// the model text derives from TReadWriteElement.
//
// Reading protocol
// ----------------
// An element reads its own "key = value" statements through ReadParameter
// and its nested records through ClassList, the table of the section
// keywords it takes. A ClassList entry is either
//   - a keyword and an element class: "with <keyword>[digits];" opens a
//     nested record; the read creates an element of that class (its virtual
//     constructor, with this element as owner), hands it to AddClassVariable
//     and lets it read its own statements; or
//   - a keyword and a number 1..300 (by convention the keyword's number in
//     SectionKeywords): the header ends this element's read; it is consumed
//     and handed back to the caller in S, and ReadClassParameters returns the
//     entry's 1-based index.
// A record needs no terminator. It ends at the next section header that is
// not one of its own (the header is pushed back and read again by the owner),
// at "with localend;" (only the innermost record ends), at "with end;" or the
// end of the text (every level ends), and at the first key that ReadParameter
// does not accept (every level ends, and the read fails with code 3) unless
// IgnoreUnknownParameters is set (the key is reported and skipped).
//
// Ownership of nested elements
// ----------------------------
// An element that the read creates belongs to the read until
// AddClassVariable returns:
//   - an override that keeps it stores it where it will be freed (an owning
//     list such as TOOList, or a field the element frees), and leaves the
//     pointer as it is: the read then lets go of it;
//   - an override that refuses it sets the pointer to nullptr and does not
//     free it: the read frees what it created and stops with code 1000.
// An element that UpperClassCase returns is already owned elsewhere and is
// never freed by the read. ReadClassParametersEx may replace its element by
// another one made with new; the read then frees the replaced element when it
// had created it, and the replacement goes to AddClassVariable as above.
// Overrides never delete the element they are given.
//
// Class references
// ----------------
// A class reference is a const TReadWriteElementClass*: the class's name and
// parent, its virtual constructor Create(Owner) and its class function
// IsVariableOnRead. Every descendant declares its class with one macro at the
// top of its body:
//
//   class TBody : public TVisualElement {
//     ZQ_RW_CLASS(TBody, TVisualElement)
//    public:
//     explicit TBody(TObject* Owner);   // the virtual constructor
//     static bool IsVariableOnRead() { return true; }  // only to change it
//     ...
//   };
//
//   ClassList = std::make_unique<TClassList>();
//   ClassList->Add("marker", TMarker::StaticClass());
//   ClassList->Add("listend", 68);
//
// A class without a constructor taking the owner has no virtual constructor:
// a nested record of it is refused with code 1000 unless UpperClassCase
// supplies the element.
//
// Files
// -----
// ReadFromFile(DirPath) reads DirPath + DataFile + "." + DataExt (DirPath ends
// with '/'), or DirPath itself when DataFile is empty; SaveToFile(DirPath)
// writes DirPath + "/" + DataFile + "." + DataExt (a final '/' of DirPath is
// not doubled), or DirPath itself when DataFile is empty. Files are replaced
// atomically (a temporary file in the same folder, flushed, then renamed), so
// a failure or a killed process leaves the old file or the new one. When Save
// fails, the text produced so far goes to the ".err" file next to the target
// (DataFile + ".err", or the target's name with the extension ".err") and the
// message "Data stored in the file ..." is given; the target is left as it
// was. Text is written in the ANSI code page (no byte-order mark, CR LF) when
// every character fits, else in UTF-8 with a byte-order mark.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/ReadUtil.h"
#include "numerics/OOList.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::base {

class TReadWriteElement;

// Records nested deeper than this are refused (code 1000).
constexpr int MaxReadNesting = 1000;

// The metaclass of persistent elements.
struct TReadWriteElementClass : TClass {
  bool (*fIsVariableOnRead)();
  TReadWriteElement* (*fCreateElement)(TObject* Owner);

  // The virtual constructor: a new element of this class with the owner, or
  // nullptr when the class cannot be built from an owner.
  TReadWriteElement* Create(TObject* Owner) const { return fCreateElement ? fCreateElement(Owner) : nullptr; }
  // True when an element of this class may be replaced while it reads itself
  // (it reads through ReadClassParametersEx).
  bool IsVariableOnRead() const { return fIsVariableOnRead(); }
};

namespace detail {
template <class T>
constexpr TReadWriteElement* (*ElementFactoryOf())(TObject*) {
  if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TObject*>)
    return [](TObject* Owner) -> TReadWriteElement* { return new T(Owner); };
  else
    return nullptr;
}
}  // namespace detail

// One entry of ClassList: a section keyword with either the class of the
// nested element or the number of a header that ends the element.
struct TClassListEntry {
  std::string Keyword;
  const TReadWriteElementClass* Class = nullptr;
  int Number = 0;  // 1..300 when Class is null
};

// The nested sections an element reads, in the order they are matched.
class TClassList {
 public:
  // A nested record of the class; Class must not be null.
  int Add(std::string Keyword, const TReadWriteElementClass* Class);
  // A header that ends the element; Number must lie in 1..300.
  int Add(std::string Keyword, int Number);
  int Count() const { return int(fItems.size()); }
  // 0-based.
  const TClassListEntry& operator[](int Index) const;
  void Clear() { fItems.clear(); }

 private:
  std::vector<TClassListEntry> fItems;
};

class TReadWriteElement : public TObject {
 public:
  static bool IsVariableOnRead() { return false; }

  static const TReadWriteElementClass* StaticClass() {
    static const TReadWriteElementClass cls{{"TReadWriteElement", TObject::StaticClass(),
                                             ::zq::detail::FactoryOf<TReadWriteElement>()},
                                            &TReadWriteElement::IsVariableOnRead,
                                            detail::ElementFactoryOf<TReadWriteElement>()};
    return &cls;
  }
  const TClass* ClassType() const override { return StaticClass(); }
  virtual const TReadWriteElementClass* ElementClass() const { return StaticClass(); }

  // The virtual constructor: keeps the owner; IgnoreUnknownParameters false.
  explicit TReadWriteElement(TObject* Owner);
  ~TReadWriteElement() override;
  TReadWriteElement(const TReadWriteElement&) = delete;
  TReadWriteElement& operator=(const TReadWriteElement&) = delete;

  // Path of the last file read (full file name) or saved (folder).
  const std::string& DataPath() const { return fDataPath; }
  virtual void SetDataPath(const std::string& Value);

  // Takes a nested element the read created or UpperClassCase supplied:
  // overrides store it or set it to nullptr to refuse it (see Ownership
  // above). The base does nothing.
  virtual void AddClassVariable(TReadWriteElement*& Element);
  // Runs after each nested element was read.
  virtual void AfterReadElement(TReadWriteElement*& Element);
  // Runs just before SaveToFile replaces the file.
  virtual void BeforeRewrite(const std::string& FileName);
  // Writes the saved lines to Path for SaveToFile (WriteModelTextFile).
  // Descendants that keep other files beside the text replace them with it;
  // a failure raises, EFileGroupError naming the file that failed.
  virtual void WriteDataFile(const std::string& Path, const TStringList& Lines);
  // Hooks for descendants' binary side data; never called here.
  virtual void AddBinaryData();
  virtual void ReadBinaryData();
  // Runs first in ReadClassParameters.
  virtual void EventBeforeRead();
  // Runs at every section header the read meets and when a read stops on an
  // unaccepted key; the base calls RefreshNumeric.
  virtual void EventAfterRead();
  // Descendants recompute their derived numbers.
  virtual void RefreshNumeric();

  // Reads this element's statements; returns the last command code and
  // leaves in S the statement that ended the element (empty after
  // "with localend;").
  virtual int ReadClassParameters(TReadUtil& Reader, std::string& S);
  // The read of elements whose class IsVariableOnRead; it may replace
  // Element (see Ownership). The base does nothing and returns 0.
  virtual int ReadClassParametersEx(TReadWriteElement*& Element, TReadUtil& Reader, std::string& S);
  // Takes one key/value statement; true when the key is accepted. Converters
  // set Err on bad values. The base accepts no key.
  virtual bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err);
  // Appends the element's statements to Lines (see WriteUtil.h).
  virtual void Save(TStringList& Lines);

  // True when the read ended with error code 0. A missing file reads as an
  // empty text. Any exception shows message 19 with the path (raised again
  // in unattended runs) and gives false.
  virtual bool ReadFromFile(const std::string& DirPath);
  // Runs after the reader of ReadFromFile is created.
  virtual void OnStartRead(TReadUtil& Reader);
  // True when the file was written; see Files above.
  virtual bool SaveToFile(const std::string& DirPath);
  // True when the read ended with error code 0; an exception outside the
  // reading loop raises EZQExceptionWithMessage with message 1821.
  virtual bool ReadFromString(const std::string& sData);
  // An existing element to read a nested record of the class into, or
  // nullptr for a new one. The base returns nullptr.
  virtual TReadWriteElement* UpperClassCase(const TReadWriteElementClass* ClassRef);

  // Classifies the next statement: 0 for a key/value statement, the 1-based
  // ClassList index of a matching header, -1 (or 0 after a near miss) for a
  // header this element does not take. An unknown header is pushed back in
  // front of the reader's text unless it is "end" (FlagEnd), "localend"
  // (LocalEnd) or a near miss (a keyword followed by more than digits, which
  // gives 0 and is taken as a key/value statement).
  int GetCurrentCommand(TReadUtil& Reader, std::string& S);
  // The element's statements, each line followed by CR LF.
  std::string SaveAsString();

  TObject* OwnerPointer = nullptr;
  std::unique_ptr<TClassList> ClassList;
  std::string DataExt;   // without the dot
  std::string DataFile;  // without extension; empty: the path is the file
  bool IgnoreUnknownParameters = false;

 protected:
  std::string fDataPath;
};

// Declares the class reference of a persistent element class T (at the top of
// its body; the public section follows). ParentT must be TReadWriteElement
// or a class declared with this macro.
#define ZQ_RW_CLASS(T, ParentT)                                                                     \
 public:                                                                                            \
  static const ::zq::base::TReadWriteElementClass* StaticClass() {                                 \
    static const ::zq::base::TReadWriteElementClass cls{                                            \
        {#T, ParentT::StaticClass(), ::zq::detail::FactoryOf<T>()},                                 \
        &T::IsVariableOnRead,                                                                       \
        ::zq::base::detail::ElementFactoryOf<T>()};                                                 \
    return &cls;                                                                                    \
  }                                                                                                 \
  const ::zq::TClass* ClassType() const override { return StaticClass(); }                          \
  const ::zq::base::TReadWriteElementClass* ElementClass() const override { return StaticClass(); }

// A list of elements of one class, read and written under one section
// keyword: "with <keyword>;" before each element's statements.
class TListReader : public TReadWriteElement {
  ZQ_RW_CLASS(TListReader, TReadWriteElement)
 public:
  // A list reader has no owner (OwnerPointer is null); ClassRef is the class
  // of the listed elements.
  TListReader(const TReadWriteElementClass* aClassRef, const std::string& aSaveName);
  ~TListReader() override;

  // Adds the element to List when it is an instance of ClassRef (or of a
  // class derived from it); leaves any other element alone.
  void AddClassVariable(TReadWriteElement*& Element) override;
  void Save(TStringList& Lines) override;
  // Empties List first unless AppendByRead.
  bool ReadFromFile(const std::string& DirPath) override;

  const std::string& SaveName() const { return fSaveName; }

  const TReadWriteElementClass* ClassRef;
  bool AppendByRead = false;
  numerics::TOOList List;  // owns the elements

 private:
  std::string fSaveName;
};

// The bytes a model text is saved as: the ANSI code page without a
// byte-order mark when every character fits it, else UTF-8 with a byte-order
// mark.
std::string EncodeModelText(std::string_view Utf8Text);
// The lines, each followed by CR LF, in that encoding.
std::string ModelTextBytes(const TStringList& Lines);
// Writes the lines (each followed by CR LF) in that encoding, replacing the
// file atomically. Raises EInOutError when the file cannot be written.
void WriteModelTextFile(const std::string& Path, const TStringList& Lines);

}  // namespace zq::base
