#pragma once
// The scalar force law computed by a user force library (sftLibrary): the
// library's file name and one value text per library parameter. The law
// never owns a library; it finds a loaded one in ExternalLibraryList by file
// name whenever asked (ExternalInterface.h).
//
// Record lines: "  libtype=<file name>;" and "  pvalues=<values joined with
// '#'>;". The entries come from the library when "libtype" is read, and
// "pvalues" fills them. While the library is not loaded the "pvalues" text
// is kept as read and written back unchanged; it fills the entries once the
// library is found.

#include <string>

#include "model/elements/BasicElement.h"
#include "model/forces/ExternalInterface.h"

namespace zq::model {

class TBFrcLibrary : public TBasicElement {
  ZQ_RW_CLASS(TBFrcLibrary, TBasicElement)
 public:
  explicit TBFrcLibrary(TObject* Owner);

  // The library's file name without folder, trimmed and lower-cased.
  const std::string& BfrcLibraryType() const { return fBfrcLibraryType; }
  // A name that differs (compared trimmed and lower-cased) becomes the law's
  // library: the entries are cleared and, when the library is loaded, one
  // entry per parameter is made from its current value (8 significant
  // digits); the values kept for another library are dropped. The same name
  // changes nothing.
  void SetBfrcLibraryType(const std::string& Value);
  // The loaded library of that file name, or null.
  TZQExternalInterface* BFrcInterface() const;
  // When the library has been loaded since the law was read: makes the
  // entries and fills them from the kept "pvalues" text. True when the law
  // has its entries.
  bool ApplyKeptValues();
  // The "pvalues" text kept while the library was not loaded; empty when
  // none is kept.
  const std::string& KeptValues() const { return fKeptValues; }

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // An error when the library is not loaded.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  TStringList ParameterValues;

 private:
  // Replaces the first entries by the items of a "pvalues" text.
  void FillValues(const std::string& Text);
  // One entry per library parameter from its current value.
  void MakeEntries(TZQExternalInterface* Library);

  std::string fBfrcLibraryType;
  std::string fKeptValues;
  bool fHasKeptValues = false;
};

}  // namespace zq::model
