/*
 * Saves variables as text, as raw binary values, as a pair of description and data files, or as a
 * DXF drawing. The text and binary savers assemble the whole content in memory and pass it to one
 * writing helper, which throws when the file cannot be written. The DXF saver turns the variables
 * into polylines and leaves the file to the DXF writer, which asks through a callback whether to
 * retry.
 */
#include "graphs/office/GraphVarSavers.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "base/Messages.h"
#include "graphs/curves/CurvesGraphs.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/variables/GraphVar.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "results/ui/UiText.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::graphs {

namespace fs = std::filesystem;
using results::FormatText;
using results::LocalText;
using results::TCustomVariable;

namespace {

// Falls back to the built-in text when the resource string is empty.
std::string GraphText(int N, const char* Fallback) {
  const std::string t = GraphResString(N);
  return t.empty() ? Fallback : t;
}

// Writes the bytes (created or replaced); EInOutError when that fails.
void WriteBytes(const std::string& FileName, const char* Data, size_t Size) {
  std::ofstream f(FileName, std::ios::binary | std::ios::trunc);
  if (f) f.write(Data, std::streamsize(Size));
  // Closing flushes the buffer, so the stream is tested afterwards; a full disk may show up only
  // at this point. A failed open is caught by the same test.
  f.close();
  if (!f) throw EInOutError(FormatText(LocalText(398, "Cannot write the file %s."), FileName));
}

// Lines in the ANSI code page (characters it lacks become '?'), each ended
// by CR LF.
void WriteAnsiLines(const std::string& FileName, const TStringList& Lines) {
  std::string text;
  for (int i = 0; i < Lines.Count(); ++i) text += Lines[i] + "\r\n";
  std::string ansi;
  TryUtf8ToAnsi(text, ansi);
  WriteBytes(FileName, ansi.data(), ansi.size());
}

// Appends the first N values as raw 4-byte floats without a count or header, so 3 values add 12
// bytes. N must not exceed the size of A.
void WriteFloats(std::string& Out, const TSingleArray& A, size_t N) {
  static_assert(sizeof(float) == 4);
  Out.append(reinterpret_cast<const char*>(A.data()), N * 4);  // little-endian host
}

}  // namespace

// Writes one table with a shared abscissa column when the X arrays are all equal and two-column
// export is off; otherwise each variable gets its own block of x y lines. SkipBlockHeads affects
// just the blocks. An empty Vars gives an empty file.
void SaveVarsToTextFile(const std::string& FileName, const std::vector<TCustomVariable*>& Vars,
                        const std::string& CommentPrefix, TFloatFormat Format, int Precision, int Digits, int,
                        bool SkipBlockHeads) {
  const std::string P = CommentPrefix.empty() ? "%" : CommentPrefix;
  // The points of each variable: fetched from its file in file mode.
  struct TPoints {
    TSingleArray X, Y;
  };
  std::vector<TPoints> pts;
  for (TCustomVariable* v : Vars) {
    TPoints p;
    v->GetValues(p.X, p.Y);  // the file's values in file mode, else the stored points
    pts.push_back(std::move(p));
  }
  bool common = true;
  // Each array is compared with the first, which is enough to prove them all equal. A single
  // differing value switches to blocks.
  for (size_t i = 1; i < pts.size() && common; ++i)
    if (pts[i].X != pts[0].X) common = false;
  if (sim::TwoColumnExport) common = false;
  const auto num = [&](float v) { return FloatToStrF(double(v), Format, Precision, Digits); };
  TStringList L;
  if (common && !Vars.empty()) {
    std::string absName = Vars[0]->GetAbscissaName();
    if (absName.empty() || absName == "t") absName = LocalText(7, "Time");
    const std::string column = LocalText(541, "Column");
    L.Add(P + LocalText(540, "Values of the variables"));
    L.Add(P + column + " 1 - " + absName);
    // Column 1 is the abscissa, so the first variable, with i = 0, is listed as column 2.
    for (size_t i = 0; i < Vars.size(); ++i)
      L.Add(P + column + " " + std::to_string(i + 2) + " - " + Vars[i]->GetName() + " [" + Vars[i]->GetComment() +
            "]");
    L.Add(P);
    for (size_t k = 0; k < pts[0].X.size(); ++k) {
      std::string row = num(pts[0].X[k]);
      for (const TPoints& p : pts) row += " " + (k < p.Y.size() ? num(p.Y[k]) : std::string());
      L.Add(row);
    }
  } else {
    for (size_t i = 0; i < Vars.size(); ++i) {
      if (!SkipBlockHeads) {
        L.Add(P);
        L.Add(P + " name=" + Vars[i]->GetName());
        L.Add(P + " comment=" + Vars[i]->GetComment());
        L.Add(P);
      }
      for (size_t k = 0; k < pts[i].X.size(); ++k)
        L.Add(num(pts[i].X[k]) + " " + (k < pts[i].Y.size() ? num(pts[i].Y[k]) : std::string()));
    }
  }
  WriteAnsiLines(FileName, L);
}

// Saves just the Y values of the first variable, 4 bytes per point. With no variables an existing
// file is left alone.
void SaveFirstVarValuesBinary(const std::string& FileName, const std::vector<TCustomVariable*>& Vars) {
  if (Vars.empty()) return;
  std::string out;
  WriteFloats(out, Vars[0]->YValues, size_t(Vars[0]->PointCount()));
  WriteBytes(FileName, out.data(), out.size());
}

// Gives the text name and the data name. The extension .sgr is kept for the data, so a.sgr gives
// a.tgr and a.sgr, while a.txt gives a.txt and a.sgr. Without the change to .tgr both files would
// have the same name.
std::pair<std::string, std::string> SgrFileNames(const std::string& FileName) {
  fs::path text(FileName);
  if (LowerCase(text.extension().string()) == ".sgr") text.replace_extension(".tgr");
  fs::path data = text;
  data.replace_extension(".sgr");
  return {text.string(), data.string()};
}

void SaveGraphVarsToSgr(const std::string& FileName, const std::vector<TObject*>& Vars, TZQCustomGraphs*) {
  for (TObject* o : Vars)
    if (!dynamic_cast<TCustomVariable*>(o)) return;
  if (Vars.empty()) return;
  // Owns the converted variables; work and sel hold plain pointers into it, so it must live until
  // the report is shown.
  std::vector<std::unique_ptr<TCustomGraphVar>> copies;
  std::vector<TCustomVariable*> work;
  if (dynamic_cast<TCustomGraphVar*>(Vars[0])) {
    for (TObject* o : Vars) work.push_back(static_cast<TCustomVariable*>(o));
  } else {
    for (TObject* o : Vars) {
      auto c = std::make_unique<TCustomGraphVar>();
      c->Assign(*static_cast<TCustomVariable*>(o), -1);
      work.push_back(c.get());
      copies.push_back(std::move(c));
    }
  }
  std::vector<TCustomVariable*> sel;
  // A single variable is saved whatever its curve style; of several, just the graph variables with
  // style csDynamic are.
  if (work.size() == 1)
    sel = work;
  else
    for (TCustomVariable* v : work)
      if (auto* g = dynamic_cast<TCustomGraphVar*>(v); g && g->GetCurveStyle() == csDynamic) sel.push_back(v);
  if (sel.empty()) {
    base::ShowProgramMessage(GraphText(30018, "No variable is selected"), base::mtInformation, {base::mbOK});
    return;
  }
  // The first variable's abscissae serve the whole file, so each variable needs at least n values
  // and extra ones are dropped. The check comes before any writing, so a refusal leaves no files
  // behind.
  const size_t n = sel[0]->XValues.size();
  for (TCustomVariable* v : sel)
    if (v->YValues.size() < n) {
      base::ShowProgramMessage(
          FormatText(LocalText(1795, "The variable %s has fewer values than the first one's abscissae: nothing is saved."),
                     v->GetName()),
          base::mtError, {base::mbOK}, 0, false);
      return;
    }
  const auto [textFile, dataFile] = SgrFileNames(FileName);
  TStringList L;
  L.Add("var");
  for (TCustomVariable* v : sel) v->SaveDataInfo(L, 0);
  L.Add("with end;");
  WriteAnsiLines(textFile, L);
  std::string data;
  data.reserve((1 + sel.size()) * n * 4);
  // The data file holds n abscissae, then n values per variable in the order of the descriptions:
  // 2 variables with 100 points make 3 * 100 * 4 = 1200 bytes.
  WriteFloats(data, sel[0]->XValues, n);
  for (TCustomVariable* v : sel) WriteFloats(data, v->YValues, n);
  WriteBytes(dataFile, data.data(), data.size());
  std::string report = GraphText(30017, "The variables were saved:");
  for (TCustomVariable* v : sel) report += "\r\n" + v->GetName() + " - " + v->GetComment();
  base::ShowProgramMessage(report, base::mtInformation, {base::mbOK});
}

// The caption serves as both title and layer, so differently captioned curves are put on different
// layers.
void AddVariablePolyline(const TCustomVariable& Variable, TPolyLineCommonList& List, const std::string& Caption,
                         TDxfColor Color) {
  TPolyLineRecord r;
  r.XArray = Variable.XValues;
  r.YArray = Variable.YValues;
  r.Title = Caption;
  r.Color = Color;
  r.Thickness = 1;
  r.Layer = Caption;
  List.push_back(std::move(r));
}

bool AskRetryDxfSave(const std::exception& E) {
  platform::TMessageRequest r;
  r.Kind = platform::TDialogKind::MessageBox;
  r.Text = FormatText(LocalText(1794, "The file cannot be saved: %s. Try again?"), E.what());
  // The message is filled with an empty text and trimmed, which leaves the bare word for the
  // window title.
  r.Caption = Trim(FormatText(LocalText(272, "Error %s"), ""));
  r.Type = base::mtError;
  r.Buttons = {base::mbRetry, base::mbCancel};
  return platform::ShowMessageRequest(r).ModalResult == platform::mrRetry;
}

void SaveVarsToDxf(const std::string& FileName, const std::vector<TCustomVariable*>& Vars) {
  TDxfParameters par;
  DefaultDxfParameters(par);
  TDfxWriter w("", "", par);
  // Has to be set before SaveAsDxf, which consults it when a save fails.
  w.OnException = AskRetryDxfSave;
  TPolyLineCommonList list;
  for (TCustomVariable* v : Vars) {
    if (auto* g = dynamic_cast<TCustomGraphVar*>(v))
      AddVariablePolyline(*v, list, g->Caption(), g->Color());
    else
      AddVariablePolyline(*v, list, v->GetName(), 0);
  }
  w.AddPolylines(list);
  w.SaveAsDxf(FileName);
  if (!w.GetLastErrorMessage().empty())
    base::ShowProgramMessage(w.GetLastErrorMessage(), base::mtError, {base::mbOK});
}

}  // namespace zq::graphs
