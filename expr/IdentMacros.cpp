// Identifier macros and their file.

#include "expr/IdentMacros.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "expr/ParameterReaders.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

namespace {

// Section numbers of the records of a macros file.
constexpr int SectionEnd = 17;
constexpr int SectionMacros = 70;

// A reader without an error code of its own still gets a report, as a bad statement: that is the
// case of a line that is simply not the header expected. Without a hook installed the error passes
// silently.
void ReportReadError(base::TReadUtil& Reader, const std::string& Statement) {
  const int code = Reader.Err_Code != 0 ? Reader.Err_Code : base::rcBadStatement;
  if (base::ReadErrorHook) base::ReadErrorHook(code, Statement, true);
}

// The number an item stands for: its leading numeric part, 0 for none.
double ItemValue(const std::string& Item) {
  double v = 0;
  // The whole text is tried first and its leading part only when that fails. When the prefix
  // reader answers 0, v is set back to 0, so nothing from a failed attempt gets out.
  if (!TryTextToFloat(Item, v) && ParseFloatPrefix(Item, v) == 0) v = 0;
  return v;
}

}  // namespace

TIdentMacros::TIdentMacros() {
  Name = base::LocalisedStrings(821) + "1";
  ValueNames.Add(base::LocalisedStrings(335) + "1");
  ValueNames.Add(base::LocalisedStrings(335) + "2");
  Values.assign(2, {});
}

// The value-set names decide the number of rows and the identifiers their length: surplus places
// are cut and new ones hold 0. With three names, two identifiers and the single row {4,5} the
// result is {4,5}, {0,0}, {0,0}.
void TIdentMacros::FitValues() {
  Values.resize(size_t(Count()));
  for (std::vector<double>& row : Values) row.resize(Identifiers.size(), 0.0);
}

int TIdentMacros::Read(base::TReadUtil& Reader, std::string& S) {
  // Whatever order the statements came in, every value set ends with one
  // value per identifier.
  struct TFit {
    TIdentMacros& M;
    // The destructor runs on each way out of Read, the error returns included, so a macro cut
    // short still has rows that fit its names.
    ~TFit() { M.FitValues(); }
  } fit{*this};
  bool valuesStarted = false;
  // Counts the "value" statements, also those beyond the last row; statement k fills row k, which
  // ties it to value-set name k.
  size_t k = 0;
  for (;;) {
    const int header = base::ReadSectionHeader(Reader, S);
    if (header != 0) return header;
    if (S.find('=') == std::string::npos) {
      // No key/value statement (an unknown header among them): the file
      // ends here.
      Reader.FlagEnd = true;
      return 0;
    }
    std::string key, value;
    base::SplitParameter(S, key, value, Reader);
    if (key == "name") {
      Name = value;
    } else if (key == "ident") {
      auto items = SplitBracedList(value);
      if (items->Count() > 0) {
        TIdent ident;
        // The first item is the identifier's full name, the rest are carried along for Save. An
        // empty list adds no identifier.
        ident.Name = (*items)[0];
        for (int i = 1; i < items->Count(); ++i) ident.Extra.push_back((*items)[i]);
        Identifiers.push_back(std::move(ident));
      }
    } else if (key == "valuename") {
      auto items = SplitBracedList(value);
      // The names replace those present before, such as the two the constructor put there.
      ValueNames.Clear();
      for (int i = 0; i < items->Count(); ++i) ValueNames.Add((*items)[i]);
    } else if (key == "value") {
      // Only the first "value" statement lays out the rows, for the names and identifiers known by
      // then; doing it again would wipe the rows already read.
      if (!valuesStarted) {
        Values.assign(size_t(ValueNames.Count()), std::vector<double>(Identifiers.size(), 0.0));
        valuesStarted = true;
      }
      if (k < Values.size()) {
        auto items = SplitBracedList(value);
        // Surplus items are ignored and missing ones leave their places at 0: with three
        // identifiers, the items 1.5 and 2 give 1.5, 2, 0.
        const size_t n = std::min(size_t(items->Count()), Identifiers.size());
        // An identifier may have come after the row was made.
        if (Values[k].size() < Identifiers.size()) Values[k].resize(Identifiers.size(), 0.0);
        for (size_t j = 0; j < n; ++j) Values[k][j] = ItemValue((*items)[int(j)]);
      }
      ++k;
    } else {
      Reader.Err_Code = base::rcBadStatement;
    }
    // One test serves all the branches above. Returning 0 with the error code still set lets
    // LoadIdentMacrosFile tell this end from the quiet one.
    if (Reader.Err_Code != 0) {
      ReportReadError(Reader, S);
      Reader.FlagEnd = true;
      return 0;
    }
  }
}

// Identifiers and value-set names go out before the values because Read lays out its rows at the
// first "value" statement. Values are written with 12 significant digits, so one with more digits
// comes back rounded.
void TIdentMacros::Save(TStringList& Lines) const {
  Lines.Add("  name=" + Name + ";");
  for (const TIdent& ident : Identifiers) {
    Lines.Add("  ident={");
    Lines.Add("    " + ident.Name + ",");
    for (const std::string& extra : ident.Extra) Lines.Add("    " + extra + ",");
    Lines.Add("  };");
  }
  Lines.Add("  valuename={");
  for (int i = 0; i < ValueNames.Count(); ++i) Lines.Add("    " + ValueNames[i] + ",");
  Lines.Add("  };");
  for (int k = 0; k < Count(); ++k) {
    Lines.Add("  value={");
    std::string line = "    ";
    // A value set without a row still gets its "value" statement, with no items, so that the
    // statements keep step with the names.
    if (size_t(k) < Values.size())
      for (double v : Values[size_t(k)]) line += FloatToStrF(v, ffGeneral, 12, 12) + ",";
    Lines.Add(line);
    Lines.Add("  };");
  }
}

void TIdentMacros::Assign(const TIdentMacros& Macros) {
  Name = Macros.Name;
  ValueNames.Assign(Macros.ValueNames);
  Identifiers = Macros.Identifiers;
  Values = Macros.Values;
}

// Name and row go together, since Values[k] belongs to ValueNames[k] by position alone. An index
// out of range is ignored.
void TIdentMacros::DeleteValueSet(int AIndex) {
  if (AIndex < 0 || AIndex >= Count() || Count() <= 1) return;
  ValueNames.Delete(AIndex);
  if (size_t(AIndex) < Values.size()) Values.erase(Values.begin() + AIndex);
}

// With identifiers a and b, a row {1,2} and the new list b, c, where LookUp gives 5 for c, the row
// becomes {2,5}. Identifiers missing from NewList are dropped with their values. The number of
// rows does not change.
void TIdentMacros::ReInitIdents(const TStringList& NewList, const TIdentifierValueLookUp& LookUp) {
  std::vector<std::vector<double>> rows(Values.size());
  std::vector<TIdent> idents;
  for (int i = 0; i < NewList.Count(); ++i) {
    const std::string& name = NewList[i];
    // The size of Identifiers stands for "not found" until a match sets a real position.
    size_t old = Identifiers.size();
    for (size_t j = 0; j < Identifiers.size(); ++j)
      if (AnsiSameText(Identifiers[j].Name, name)) {
        old = j;
        break;
      }
    double current = 0;
    // LookUp is asked only for names the macro lacks, and an empty function counts as knowing
    // none.
    const bool known = old == Identifiers.size() && LookUp && LookUp(name, current);
    for (size_t k = 0; k < Values.size(); ++k) {
      if (old < Identifiers.size())
        rows[k].push_back(old < Values[k].size() ? Values[k][old] : 0.0);
      else
        rows[k].push_back(known ? current : 0.0);
    }
    TIdent ident;
    ident.Name = name;
    if (old < Identifiers.size()) ident.Extra = Identifiers[old].Extra;
    idents.push_back(std::move(ident));
  }
  // The new tables replace the old ones only here, because the loop above still reads old values
  // and further names.
  Values = std::move(rows);
  Identifiers = std::move(idents);
}

// A text ending in '.' gives an empty name.
std::string NameAfterLastDot(const std::string& S) {
  const size_t dot = S.rfind('.');
  return dot == std::string::npos ? S : S.substr(dot + 1);
}

bool TIdentMacros::Verify(const std::vector<std::string>& ObjectIdentifiers) {
  // Positions of the absent identifiers in rising order; the removal below relies on that order.
  std::vector<size_t> absent;
  for (size_t j = 0; j < Identifiers.size(); ++j) {
    const std::string& name = Identifiers[j].Name;
    const bool present = std::any_of(ObjectIdentifiers.begin(), ObjectIdentifiers.end(),
                                     [&](const std::string& o) { return AnsiSameText(o, name); });
    if (!present) absent.push_back(j);
  }
  if (absent.empty()) return false;
  std::string list;
  for (size_t j : absent) list += "  " + Identifiers[j].Name + "\n\r";
  const int answer = base::ShowProgramMessage(Format(base::LocalisedStrings(824), {Name, list}),
                                              base::mtConfirmation, base::TMsgDlgButtons{base::mbYes, base::mbIgnore});
  // Any answer but Yes, closing the question included, leaves the macro as it is.
  if (answer != platform::mrYes) return false;
  // From the last one, so that the earlier positions stay valid.
  for (auto it = absent.rbegin(); it != absent.rend(); ++it) {
    for (std::vector<double>& row : Values)
      if (*it < row.size()) row.erase(row.begin() + std::ptrdiff_t(*it));
    Identifiers.erase(Identifiers.begin() + std::ptrdiff_t(*it));
  }
  for (std::vector<double>& row : Values)
    if (row.size() > Identifiers.size()) row.resize(Identifiers.size());
  return true;
}

void LoadIdentMacrosFile(const std::string& FileName, numerics::TOOList& List) {
  List.Clear();
  if (FileName.empty() || !FileExists(FileName)) return;
  base::TReadUtil reader(FileName);
  if (reader.Lines->Empty()) return;
  std::string S;
  // The first header is read ahead of the loop because Read hands back the header that follows its
  // record; each pass thus starts with a header in hand.
  int header = base::ReadSectionHeader(reader, S);
  while (!reader.FlagEnd && header != SectionEnd) {
    // A header of 0, for a line that is no header, ends up here too.
    if (header != SectionMacros) {
      ReportReadError(reader, S);
      break;
    }
    auto* macros = new TIdentMacros();
    // The macro enters List before it is read, so one whose reading fails stays there with what it
    // had got.
    List.Add(macros);
    header = macros->Read(reader, S);
    if (reader.Err_Code != 0 && header == 0) break;
  }
}

bool SaveIdentMacrosFile(const std::string& FileName, const numerics::TOOList& List) {
  TStringList lines;
  // Objects of other classes in List are passed over.
  for (TObject* o : List)
    if (auto* macros = dynamic_cast<TIdentMacros*>(o)) {
      lines.Add("with macros; ");
      macros->Save(lines);
    }
  lines.Add("with end;");
  // The text is complete in memory before the file is touched. Only EInOutError becomes a message
  // and false; other exceptions reach the caller.
  try {
    lines.SaveToFile(FileName);
  } catch (const EInOutError&) {
    base::ShowProgramMessage("File write error -> \"" + FileName + "\"", base::mtError, base::TMsgDlgButtons{base::mbOK});
    return false;
  }
  return true;
}

}  // namespace zq::expr
