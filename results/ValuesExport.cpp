/*
 * Turns a graph window's variables into text for the clipboard or a CSV file. The two clipboard
 * functions take the selected variables and build a list of lines, either one table over a common
 * abscissa or a block per variable through AddBlock, and return null in place of an empty list.
 * The CSV writer chooses its variables by its own rule, keeps the separator out of the titles and
 * writes straight to a stream, raising EInOutError on failure. Values follow the caller's
 * TValuesFormat, while the table's abscissa has a fixed format.
 */
#include "results/ValuesExport.h"

#include <algorithm>
#include <fstream>

#include "base/LocalisedStrings.h"
#include "platform/rtl/Exception.h"

namespace zq::results {

namespace {

std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// The window's own text wins; the English fallbacks serve when GraphText is unset or returns
// nothing. A number without a fallback gives an empty text.
std::string G(const TValuesFormat& F, int N) {
  std::string t = F.GraphText ? F.GraphText(N) : std::string();
  if (!t.empty()) return t;
  switch (N) {
    case 540:
      return "Values of variables";
    case 541:
      return "Column";
    case 542:
      return "argument";
    default:
      return {};
  }
}

std::string Num(const TValuesFormat& F, float v) { return FloatToStrF(double(v), F.ExportFormat, F.Precision, F.Digits); }

// Exact comparison of lengths and values, without a tolerance: one differing abscissa is enough
// for false. A single variable gives true.
bool SameAbscissae(const std::vector<const TListedVariable*>& V) {
  for (const TListedVariable* v : V)
    if (v->X != V.front()->X) return false;
  return true;
}

// A block of one variable, after two lines P unless it begins the text.
void AddBlock(TStringList& L, const TListedVariable& V, const TValuesFormat& F, bool Headers,
              const std::vector<size_t>* Points = nullptr) {
  const std::string& P = F.CommentPrefix;
  if (L.Count() > 0) {
    L.Add(P);
    L.Add(P);
  }
  if (Headers) {
    L.Add(P + G(F, 540));
    L.Add(P + G(F, 541) + " 1 - " + G(F, 542));
    L.Add(P + G(F, 541) + " 2 - " + V.Name + " [" + V.Comment + "]");
    L.Add(P);
  }
  // The shorter array sets the length, so neither is read past its end. Indices in Points are used
  // as they come and must already lie below this length.
  const size_t n = std::min(V.X.size(), V.Y.size());
  if (Points) {
    for (size_t i : *Points) L.Add(Num(F, V.X[i]) + " " + Num(F, V.Y[i]));
  } else {
    for (size_t i = 0; i < n; ++i) L.Add(Num(F, V.X[i]) + " " + Num(F, V.Y[i]));
  }
}

// A list can stay empty although variables are selected: with the header lines left out and no
// points, nothing is added.
std::unique_ptr<TStringList> NullWhenEmpty(std::unique_ptr<TStringList> L) {
  if (L->Count() == 0) return nullptr;
  return L;
}

}  // namespace

std::unique_ptr<TStringList> GetVariablesValuesAsText(const std::vector<TListedVariable>& Variables,
                                                      const TValuesFormat& F, bool AlwaysSplitColumns,
                                                      bool CoordinatesOnly) {
  auto L = std::make_unique<TStringList>();
  std::vector<const TListedVariable*> selected;
  // The pointers refer into Variables, which stays unchanged during the call.
  for (const auto& v : Variables)
    if (v.Selected) selected.push_back(&v);
  if (selected.empty()) return nullptr;
  if (AlwaysSplitColumns) {
    for (const TListedVariable* v : selected) AddBlock(*L, *v, F, !CoordinatesOnly);
    return NullWhenEmpty(std::move(L));
  }
  // Tested over all selected variables, those kept in files included, since the answer decides
  // whether these may join the table.
  const bool shared = SameAbscissae(selected);
  std::vector<const TListedVariable*> table;
  for (const TListedVariable* v : selected)
    if (shared || !v->FileMode) table.push_back(v);
  const std::string& P = F.CommentPrefix;
  if (!table.empty()) {
    if (!CoordinatesOnly) {
      L->Add(P + G(F, 540));
      const std::string& a = selected.front()->AbscissaName;
      // The abscissa's own name appears only when it holds for all columns; an empty name or "t"
      // is shown as the time.
      L->Add(P + G(F, 541) + " 1 - " + (shared && !a.empty() && a != "t" ? a : Text(7, "Time")));
      // Column 1 is the abscissa, so table[0] is announced as column 2.
      for (size_t k = 0; k < table.size(); ++k)
        L->Add(P + G(F, 541) + " " + std::to_string(k + 2) + " - " + table[k]->Name + " [" + table[k]->Comment + "]");
      L->Add(P);
    }
    const TSingleArray& x = table.front()->X;
    for (size_t i = 0; i < x.size(); ++i) {
      // Fifteen significant digits whatever the caller's precision, so neighbouring abscissae do
      // not round to the same text.
      std::string row = FloatToStrF(double(x[i]), ffExponent, 15, 4);
      // A variable with fewer values leaves its cell empty.
      for (const TListedVariable* v : table) row += "\t" + (i < v->Y.size() ? Num(F, v->Y[i]) : std::string());
      L->Add(row);
    }
    // With shared abscissae the table already holds the variables kept in files; going on would
    // write them a second time as blocks.
    if (shared) return NullWhenEmpty(std::move(L));
  }
  for (const TListedVariable* v : selected)
    if (v->FileMode) AddBlock(*L, *v, F, !CoordinatesOnly);
  return NullWhenEmpty(std::move(L));
}

std::unique_ptr<TStringList> GetExtVariablesValuesAsText(const std::vector<TListedVariable>& Variables,
                                                         const TValuesFormat& F, bool) {
  auto L = std::make_unique<TStringList>();
  for (const auto& v : Variables) {
    if (!v.Selected) continue;
    const size_t n = std::min(v.X.size(), v.Y.size());
    std::vector<size_t> points;
    if (n > 0) {
      points.push_back(0);
      // Both comparisons are strict, so a flat top or bottom gives no point. For Y = 0, 2, 1, 1, 3
      // the indices written are 0, 1 and 4.
      for (size_t i = 1; i + 1 < n; ++i) {
        const float y = v.Y[i], a = v.Y[i - 1], b = v.Y[i + 1];
        if ((y > a && y > b) || (y < a && y < b)) points.push_back(i);
      }
      points.push_back(n - 1);
    }
    AddBlock(*L, v, F, true, &points);
  }
  return NullWhenEmpty(std::move(L));
}

void SaveVariablesValuesAsCSVText(const std::vector<TListedVariable>& Variables, const TValuesFormat& F,
                                  const std::string& aFilePath, const std::string& S) {
  // An empty S is returned early because find would match it at every position. The search resumes
  // behind the blank just written, so a separator that is itself a blank does not loop forever.
  const auto fix = [&](std::string t) {
    if (S.empty()) return t;
    for (size_t p = t.find(S); p != std::string::npos; p = t.find(S, p + 1)) t.replace(p, S.size(), " ");
    return t;
  };
  // The variables written.
  std::vector<const TListedVariable*> list;
  // A variable with sub-variables is written itself only if it has points, followed by its
  // sub-variables. The contact-force layout keeps the parent alone, because it reads the
  // sub-variables as rows later.
  const auto collect = [&](bool BySelection) {
    for (const auto& v : Variables) {
      if (!(BySelection ? v.Selected : v.Visible) || !v.CanSaveToCSV) continue;
      if (F.ContactForcePlot || v.SubVars.empty()) {
        list.push_back(&v);
        continue;
      }
      if (v.PointCount() > 0) list.push_back(&v);
      for (const auto& s : v.SubVars)
        if (BySelection ? s.CanSaveToCSV : s.Visible) list.push_back(&s);
    }
  };
  collect(true);
  if (list.empty()) collect(false);

  // Binary mode keeps the "\r\n" written below unchanged on every platform.
  std::ofstream out(aFilePath, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Cannot create the file " + aFilePath);
  const auto line = [&](std::string l, bool DropLast) {
    // Takes off one character, which is the whole trailing separator when S has a single
    // character.
    if (DropLast && !l.empty()) l.pop_back();
    out << l << "\r\n";
  };
  const auto num = [&](float v) { return FloatToStrF(double(v), F.ExportFormat, F.Precision, F.Digits); };
  if (F.ContactForcePlot) {
    std::string h;
    const std::string lx = fix(F.LegendX), ly = fix(F.DimMarkOrdinate);
    size_t rows = 0;
    for (const TListedVariable* v : list) {
      h += (lx.empty() ? std::string("X") : lx) + " (" + lx + ")" + S + ly + " " + fix(v->Caption) + " (" + ly + ")" + S;
      rows = std::max(rows, v->SubVars.size());
    }
    line(h, true);
    // Row r holds sub-variable r of each variable as two cells, X[0] and Y[1]. Variables with
    // fewer bars, or bars without exactly two points, fill their cells with "0" so that later
    // columns stay in place.
    for (size_t r = 0; r < rows; ++r) {
      std::string l;
      for (const TListedVariable* v : list) {
        const TListedVariable* s = r < v->SubVars.size() ? &v->SubVars[r] : nullptr;
        if (s && s->X.size() == 2 && s->Y.size() == 2)
          l += num(s->X[0]) + S + num(s->Y[1]) + S;
        else
          l += "0" + S + "0" + S;
      }
      line(l, true);
    }
  } else if (!list.empty()) {
    // Turns a unit set off by the separator into brackets: with S = ";" the title "Force; N"
    // becomes "Force (N)".
    const auto bracket = [&](std::string t) {
      if (S.empty()) return t;
      const size_t p = t.find(S + " ");
      if (p != std::string::npos) {
        t.replace(p, S.size() + 1, " (");
        t += ")";
      }
      return t;
    };
    const std::string LX = bracket(F.LegendX), LY = bracket(F.DimMarkOrdinate);
    // The header's fields: "X", the abscissa's title, then the ordinates'
    // titles, each ended by S, so that a title stands over its column. A
    // title holding S, or the ';' that readers look for first, has it as a
    // blank, else it would split its field.
    const auto field = [&](std::string t) {
      t = fix(std::move(t));
      std::replace(t.begin(), t.end(), ';', ' ');
      return t;
    };
    const auto abscissa = [&](const TListedVariable& v) {
      if (!v.CSVAbscissaString.empty()) return field(v.CSVAbscissaString);
      return field(LX + (fix(F.LegendX).empty() ? std::string() : " (" + fix(F.LegendX) + ")"));
    };
    const auto ordinate = [&](const TListedVariable& v) {
      if (!v.CSVOrdinateString.empty()) return field(v.CSVOrdinateString);
      return field(LY + " " + fix(v.Caption) +
                   (fix(F.DimMarkOrdinate).empty() ? std::string() : " (" + fix(F.DimMarkOrdinate) + ")"));
    };
    bool shared = true;
    for (const TListedVariable* v : list) shared = shared && v->X == list.front()->X;
    if (shared) {
      // The CSV readers recognise a header by its leading "X", and take the third field onwards as
      // the ordinates' titles.
      std::string h = "X" + S + abscissa(*list.front()) + S;
      for (const TListedVariable* v : list) h += ordinate(*v) + S;
      line(h, false);
      const TSingleArray& x = list.front()->X;
      for (size_t i = 0; i < x.size(); ++i) {
        std::string l = num(x[i]) + S;
        // A missing value is written as "0" here, not as an empty cell as in the clipboard table.
        for (const TListedVariable* v : list) l += (i < v->Y.size() ? num(v->Y[i]) : std::string("0")) + S;
        line(l, true);
      }
    } else {
      // Each block under its own header.
      for (const TListedVariable* v : list) {
        line("X" + S + abscissa(*v) + S + ordinate(*v) + S, false);
        const size_t n = std::min(v->X.size(), v->Y.size());
        for (size_t i = 0; i < n; ++i) line(num(v->X[i]) + S + num(v->Y[i]), false);
        line("", false);
      }
    }
  }
  // Buffered data may fail only when it is written out, so the flush has to come before the test.
  out.flush();
  if (!out) throw EInOutError("Cannot write the file " + aFilePath);
}

}  // namespace zq::results
