/*
 * Keeps the value texts of a library force law in step with a library that may be loaded before or
 * after the law is read. SetBfrcLibraryType resets the entries, MakeEntries sizes them from the
 * library's parameters, and FillValues overwrites them with the saved texts. Where no library is
 * found, the text waits in fKeptValues until ApplyKeptValues, which Save also calls, can move it
 * into the entries. The library name must therefore be set before the values.
 */
#include "model/forces/LibraryForce.h"

#include "base/TextUtils.h"
#include "base/WriteUtil.h"
#include "model/forces/LawRecordHelpers.h"
#include "platform/rtl/Numbers.h"

namespace zq::model {

using namespace lawrec;

TBFrcLibrary::TBFrcLibrary(TObject* Owner) : TBasicElement(Owner) {}

TZQExternalInterface* TBFrcLibrary::BFrcInterface() const { return FindExternalLibraryByFileName(fBfrcLibraryType); }

void TBFrcLibrary::MakeEntries(TZQExternalInterface* Library) {
  ParameterValues.Clear();
  for (int i = 0; i < Library->NParameters; ++i) ParameterValues.Add(FloatToStrGeneral(Library->GetParameter(i), 8));
}

void TBFrcLibrary::SetBfrcLibraryType(const std::string& Value) {
  std::string name = LowerCase(Trim(Value));
  if (name == fBfrcLibraryType) return;
  fBfrcLibraryType = name;
  ParameterValues.Clear();
  fKeptValues.clear();
  fHasKeptValues = false;
  if (TZQExternalInterface* library = BFrcInterface()) MakeEntries(library);
}

void TBFrcLibrary::FillValues(const std::string& Text) {
  // With a single entry and no '#', a text such as "max(a,b)" stays one value instead of being cut
  // at its comma.
  if (ParameterValues.Count() == 1 && Text.find('#') == std::string::npos) {
    // One entry: the whole text, commas and all.
    ParameterValues[0] = Text;
    return;
  }
  auto items = base::SplitToStringList(Text, Text.find('#') != std::string::npos ? '#' : ',');
  // Surplus items are ignored and entries without an item keep their value: "5#7" read into three
  // entries leaves the third as it was.
  for (int i = 0; i < items->Count() && i < ParameterValues.Count(); ++i) ParameterValues[i] = (*items)[i];
}

bool TBFrcLibrary::ApplyKeptValues() {
  if (ParameterValues.Count() == 0) {
    TZQExternalInterface* library = BFrcInterface();
    if (!library) return false;
    MakeEntries(library);
  }
  if (fHasKeptValues) FillValues(fKeptValues);
  fKeptValues.clear();
  fHasKeptValues = false;
  return true;
}

bool TBFrcLibrary::ReadParameter(const std::string& Key, const std::string& Value, int32_t&) {
  if (Key == "libtype") {
    SetBfrcLibraryType(Value);
    return true;
  }
  if (Key == "pvalues") {
    if (ParameterValues.Count() > 0 || BFrcInterface()) {
      // Called for the entries, which FillValues needs to exist; any text kept earlier goes in
      // first, so the items of Value win.
      ApplyKeptValues();
      FillValues(Value);
    } else {
      // The library is not loaded: the text waits for it.
      fKeptValues = Value;
      fHasKeptValues = true;
    }
    return true;
  }
  return false;
}

void TBFrcLibrary::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  if (fHasKeptValues) ApplyKeptValues();
  Lines.Add("  libtype=" + fBfrcLibraryType + ";");
  std::string values = fHasKeptValues ? fKeptValues : base::JoinStrings(ParameterValues, "#");
  Lines.Add("  pvalues=" + values + ";");
}

void TBFrcLibrary::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcLibrary*>(Source);
  if (!src) return;
  // The name comes first, since a changed name clears the entries and the kept text that the next
  // steps copy.
  SetBfrcLibraryType(src->fBfrcLibraryType);
  for (int i = 0; i < ParameterValues.Count() && i < src->ParameterValues.Count(); ++i)
    ParameterValues[i] = src->ParameterValues[i];
  if (src->fHasKeptValues) {
    fKeptValues = src->fKeptValues;
    fHasKeptValues = true;
  }
}

int32_t TBFrcLibrary::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (int i = 0; i < ParameterValues.Count(); ++i) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, ParameterValues[i]);
  if (fHasKeptValues) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, fKeptValues);
  return n;
}

void TBFrcLibrary::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicElement::Verify(Lists, elName, Element);
  if (!BFrcInterface()) AddCheck(Lists, true, elName, 1372, Element);
}

}  // namespace zq::model
