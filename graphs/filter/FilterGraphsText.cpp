// The window-parameter text of the filter window: the "with graphwindow;"
// record it writes, its short form, the parameter file and its reader, and
// the reader object of the model text.
//
// Positions and sizes are kept in units of a 1024 x 768 screen (divided by
// the screen's scale factors on writing, multiplied on reading). Texts keep
// their bytes, except that a '"' is written as '\'' and a legend holding
// ';' is written in double quotes, so that the model text reads it whole.

#include <cmath>
#include <filesystem>

#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/WriteUtil.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/Filters.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/VariableList.h"

namespace zq::graphs {

using namespace ui;

namespace {

// A scale factor that is zero, negative or NaN counts as 1, which keeps Unscaled from dividing by
// zero.
double Factor(double F) { return F > 0 ? F : 1.0; }
int Scaled(double V, double F) { return int(std::lround(V * Factor(F))); }
// Inverse of Scaled up to rounding: at a factor of 1.25 a width of 125 pixels is written as 100
// and read back as 125.
int Unscaled(double V, double F) { return int(std::lround(V / Factor(F))); }

std::string Bool(bool B) { return B ? "true" : "false"; }

// A text of the record: '"' written as '\''.
std::string Text(const std::string& S) { return StringReplaceAll(S, "\"", "'"); }
// Replacing the inner quotes first leaves the outer pair as the only ones: 5" wide is written as
// "5' wide".
std::string Quoted(const std::string& S) { return "\"" + Text(S) + "\""; }

// The window's rows 1 to 19 (and the legend-on-plot row of the short
// form), then 20 to 39.
void SaveHead(TZQFilterGraphs& W, TStringList& L, bool Short) {
  const double fx = base::ScreenScaleX, fy = base::ScreenScaleY;
  L.Add("with graphwindow; ");
  L.Add("  left=" + std::to_string(Unscaled(W.Left(), fx)) + "; top=" + std::to_string(Unscaled(W.Top(), fy)) + "; ");
  L.Add("  width=" + std::to_string(Unscaled(W.Width(), fx)) + "; height=" + std::to_string(Unscaled(W.Height(), fy)) +
        "; ");
  L.Add("  minx=" + FloatToStr(W.XAxis->Min()) + "; ");
  L.Add("  maxx=" + FloatToStr(W.XAxis->Max()) + "; ");
  L.Add("  miny=" + FloatToStr(W.YAxis->Min()) + "; ");
  L.Add("  maxy=" + FloatToStr(W.YAxis->Max()) + "; ");
  // The filter and pass types are stored as ordinals, so renumbering either enumeration changes
  // what saved records mean.
  L.Add("  filtertype=" + std::to_string(int(W.FilterType)) + "; ");
  L.Add("  passtype=" + std::to_string(int(W.PassType)) + "; ");
  L.Add("  filterorder=" + std::to_string(W.FilterOrder) + "; ");
  L.Add("  lowfreq=" + FloatToStr(W.LowFreq) + "; ");
  L.Add("  highfreq=" + FloatToStr(W.HighFreq) + "; ");
  if (!W.GraphCaption().empty()) L.Add("  graphcaption=" + Quoted(W.GraphCaption()) + "; ");
  // align must come before dpsize: the reader picks the scale factor for dpsize by the alignment
  // in force at that moment. Only the four docked sides have a size; top and bottom are measured
  // vertically, left and right horizontally.
  const int align = int(W.Align());
  L.Add("  align=" + std::to_string(align) + "; ");
  if (align == alTop || align == alBottom)
    L.Add("dpsize=" + std::to_string(Unscaled(W.ContainerSize(), fy)) + "; ");
  else if (align == alLeft || align == alRight)
    L.Add("dpsize=" + std::to_string(Unscaled(W.ContainerSize(), fx)) + "; ");
  L.Add("  abscissa=" + std::to_string(W.AbscissaIndex()) + ";");
  if (!W.NetVisible) L.Add(" net=false; ");
  const std::string legendY = W.DimMarkOrdinate(), legendX = W.LegendX();
  // Text runs before QuoteIfSemicolon; the other way round it would turn the enclosing quotes into
  // apostrophes.
  if (!legendY.empty()) L.Add("  legendy=" + base::QuoteIfSemicolon(Text(legendY)) + ";");
  if (!legendX.empty()) L.Add("  legendx=" + base::QuoteIfSemicolon(Text(legendX)) + ";");
  if (Short) L.Add("  axislegendonplot=" + Bool(W.AxisLegendOnPlot()) + ";");
  L.Add("  addlines=" + Bool(W.AdditionalGrid) + ";");
  L.Add("  showscales=" + Bool(W.ScaleFactors) + ";");
  L.Add("  autostepx=" + Bool(W.AutoStepX) + ";");
  L.Add("  manualstepx=" + FloatToStr(W.ManualStepX) + ";");
  L.Add("  autostepy=" + Bool(W.AutoStepY) + ";");
  L.Add("  manualstepy=" + FloatToStr(W.ManualStepY) + ";");
  L.Add("  autoscalex=" + Bool(W.AutoScaleX) + ";");
  L.Add("  manualscalex=" + FloatToStr(W.ManualScaleX) + ";");
  L.Add("  autoscaley=" + Bool(W.AutoScaleY) + ";");
  L.Add("  manualscaley=" + FloatToStr(W.ManualScaleY) + ";");
  L.Add("  backcolor=" + std::to_string(W.BackColor()) + ";");
  L.Add("  fontcolor=" + std::to_string(W.FontColor()) + ";");
  L.Add("  fontsize=" + std::to_string(W.FontSize()) + ";");
  L.Add("  gridstylesolid=" + Bool(W.GridStyleSolid()) + ";");
  L.Add("  ofsleft=" + std::to_string(W.OfsLeft()) + ";");
  L.Add("  ofstop=" + std::to_string(W.OfsTop()) + ";");
  L.Add("  ofsright=" + std::to_string(W.OfsRight()) + ";");
  L.Add("  ofsbottom=" + std::to_string(W.OfsBottom()) + ";");
  L.Add("  graphswidth=" + std::to_string(W.GraphsWidth()) + ";");
  L.Add("  selectedwidth=" + std::to_string(W.SelectedWidth()) + ";");
}

// One entry per variable that writes a record: its lines, each ended by a
// line break.
void SaveVariables(TZQFilterGraphs& W, TStringList& L, int Level) {
  for (int i = 0; i < W.Count(); ++i) {
    // A fresh list per variable lets one that writes nothing be recognised by its count of 0 and
    // skipped. The lines of the others become a single list entry each.
    TStringList lines;
    W.Vars(i)->Save(lines, Level);
    if (lines.Count() == 0) continue;
    std::string entry;
    for (int k = 0; k < lines.Count(); ++k) entry += lines[k] + L.LineBreak;
    L.Add(entry);
  }
}

}  // namespace

void TZQFilterGraphs::Save(TStringList& Lines) {
  if (Static) return;
  SaveHead(*this, Lines, false);
  // SaveHead has already written the legends, quoted there only when they hold a semicolon. The
  // reader assigns them, so these later, quoted statements decide.
  if (!LegendX().empty()) Lines.Add("  legendx=" + Quoted(LegendX()) + ";");
  if (const std::string y = DimMarkOrdinate(); !y.empty()) Lines.Add("  legendy=" + Quoted(y) + ";");
  Lines.Add("  legendsize=" + std::to_string(LegendFontSize()) + ";");
  Lines.Add(std::string("  fixedvisibleregion=") + (FixedVisibleRegion() ? "true;" : "false;"));
  SaveVariables(*this, Lines, 6);
}

void TZQFilterGraphs::SaveParameters(TStringList& List) {
  SaveHead(*this, List, true);
  SaveVariables(*this, List, 4);
}

void TZQFilterGraphs::SaveWindowParameters(const std::string& FileName) {
  if (Trim(FileName).empty()) return;
  TStringList lines;
  Save(lines);
  // Only an encoding failure leads to the second attempt; other errors of SaveToFile pass on to
  // the caller, as do those of the second call.
  try {
    lines.SaveToFile(FileName);
  } catch (const EEncodingError&) {
    // A text the code page cannot hold is written in UTF-8 with its mark.
    lines.SaveToFile(FileName, TTextEncoding::Utf8);
  }
}

// Tries the key against the known names; keys must arrive in lower case without blanks, as
// ReadWindowParameters prepares them. The conversion lambdas share e, which is reported once at
// the end.
bool TZQFilterGraphs::ReadWindowParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  const double fx = base::ScreenScaleX, fy = base::ScreenScaleY;
  int32_t e = 0;
  // The value as an integer, a real or a Boolean: applied only when it
  // converts (else Err is 1 and the setting stays).
  const auto integer = [&](auto Apply) {
    const int32_t v = base::ReadIntegerValue(Value, e);
    if (e == 0) Apply(v);
  };
  const auto real = [&](auto Apply) {
    const double v = base::ReadRealValue(Value, e);
    if (e == 0) Apply(v);
  };
  // An ordinal of the range First..Last; any other number is error 1.
  const auto ranged = [&](int First, int Last, auto Apply) {
    // A filterorder of 0 converts but lies below 1, so e becomes 1 and FilterOrder stays.
    const int32_t v = base::ReadIntegerValue(Value, e);
    if (e == 0 && (v < First || v > Last)) e = 1;
    if (e == 0) Apply(v);
  };
  // An exact comparison: other text, "True" included, reads as false and gives no error. Only net
  // goes through ReadBooleanValue.
  const bool isTrue = Value == "true";
  if (Key == "left") {
    integer([&](int v) { SetLeft(Scaled(v, fx)); });
  } else if (Key == "width") {
    integer([&](int v) { SetWidth(Scaled(v, fx)); });
  } else if (Key == "top") {
    integer([&](int v) { SetTop(Scaled(v, fy)); });
  } else if (Key == "height") {
    integer([&](int v) { SetHeight(Scaled(v, fy)); });
  } else if (Key == "minx" || Key == "maxx" || Key == "miny" || Key == "maxy") {
    // One end at a time: an end beyond the other one moves the range
    // with its span, so that the second end read sets the range read.
    real([&](double v) {
      // The fourth letter of the key names the axis; the second tells "min" from "max".
      TGraphAxis* axis = Key[3] == 'x' ? XAxis : YAxis;
      // Going from 0..10 to 20..30: minx=20 is not below 10, so the range moves to 20..30 with its
      // span of 10; maxx=30 is then above 20 and sets the end. Without the move the minimum would
      // pass the maximum.
      const double span = axis->Delta();
      if (Key[1] == 'i')
        v < axis->Max() ? axis->SetMin(v) : axis->SetRanges(v, v + span, true);
      else
        v > axis->Min() ? axis->SetMax(v) : axis->SetRanges(v - span, v, true);
    });
  } else if (Key == "align") {
    integer([&](int v) { SetAlign(TAlign(v)); });
  } else if (Key == "dpsize") {
    integer([&](int v) { SetContainerSize(Scaled(v, Align() == alTop || Align() == alBottom ? fy : fx)); });
  } else if (Key == "net") {
    const bool v = base::ReadBooleanValue(Value, e);
    if (e == 0) NetVisible = v;
  } else if (Key == "graphcaption") {
    SetGraphCaption(base::UnquoteValue(Value));
  } else if (Key == "filtertype") {
    ranged(0, sim::FilterTypeCount - 1, [&](int v) { FilterType = sim::TFilterType(v); });
  } else if (Key == "passtype") {
    ranged(0, 1, [&](int v) { PassType = sim::TPassType(v); });
  } else if (Key == "filterorder") {
    ranged(1, MaxButterworthOrder, [&](int v) { FilterOrder = v; });
  } else if (Key == "lowfreq") {
    real([&](double v) { LowFreq = v; });
  } else if (Key == "highfreq") {
    real([&](double v) { HighFreq = v; });
  } else if (Key == "addlines") {
    AdditionalGrid = isTrue;
  } else if (Key == "showscales") {
    ScaleFactors = isTrue;
  } else if (Key == "autostepx") {
    AutoStepX = isTrue;
  } else if (Key == "autostepy") {
    AutoStepY = isTrue;
  } else if (Key == "autoscalex") {
    AutoScaleX = isTrue;
  } else if (Key == "autoscaley") {
    AutoScaleY = isTrue;
  } else if (Key == "gridstylesolid") {
    SetGridStyleSolid(isTrue);
  } else if (Key == "manualstepx") {
    real([&](double v) { ManualStepX = v; });
  } else if (Key == "manualstepy") {
    real([&](double v) { ManualStepY = v; });
  } else if (Key == "manualscalex") {
    integer([&](int v) { ManualScaleX = v; });
  } else if (Key == "manualscaley") {
    integer([&](int v) { ManualScaleY = v; });
  } else if (Key == "autoleftfield" || Key == "manualleftfield" || Key == "autobottomfield" ||
             Key == "manualbottomfield" || Key == "state") {
  } else if (Key == "legendx") {
    SetDimMarkAbscissa(base::UnquoteValue(Value));
  } else if (Key == "legendy") {
    SetDimMarkOrdinate(base::UnquoteValue(Value));
  } else if (Key == "markx") {
    // markx and marky append to the text, so a legend can be built from several statements, while
    // legendx and legendy replace it.
    SetDimMarkAbscissa(DimMarkAbscissa() + Value);
  } else if (Key == "marky") {
    SetDimMarkOrdinate(DimMarkOrdinate() + Value);
  } else if (Key == "backcolor") {
    integer([&](int v) { SetBackColor(v); });
  } else if (Key == "fontcolor") {
    integer([&](int v) { SetFontColor(v); });
  } else if (Key == "fontsize") {
    integer([&](int v) { SetFontSize(v); });
  } else if (Key == "ofsleft") {
    integer([&](int v) { SetOfsLeft(v); });
  } else if (Key == "ofstop") {
    integer([&](int v) { SetOfsTop(v); });
  } else if (Key == "ofsright") {
    integer([&](int v) { SetOfsRight(v); });
  } else if (Key == "ofsbottom") {
    integer([&](int v) { SetOfsBottom(v); });
  } else if (Key == "graphswidth") {
    integer([&](int v) { SetGraphsWidth(v); });
  } else if (Key == "selectedwidth") {
    integer([&](int v) { SetSelectedWidth(v); });
  } else if (Key == "legendsize") {
    integer([&](int v) { SetLegendFontSize(v); });
  } else if (Key == "abscissa") {
    integer([&](int v) {
      // The index is also kept in AbscissaInd, because TGrWindowReadDriver sets it again after the
      // whole record has been read.
      AbscissaInd = v;
      SetAbscissaIndex(v);
    });
  } else if (Key == "fixedvisibleregion") {
    SetFixedVisibleRegion(isTrue);
  } else {
    return false;
  }
  // A successful statement does not reset Err, so an earlier error is not lost.
  if (e != 0) Err = e;
  return true;
}

void TZQFilterGraphs::ReadWindowParameters(const std::string& FileName) {
  std::error_code ec;
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, ec)) return;
  TStringList lines;
  try {
    lines.LoadFromFile(FileName);
  } catch (const Exception&) {
    // A file that cannot be loaded leaves the window unchanged, and the update level has not been
    // opened yet.
    return;
  }
  BeginUpdate();
  int32_t err = 0;
  // Becomes true at the heading and stays so until the end; text before the heading is passed over
  // statement by statement.
  bool inside = false;
  for (int i = 0; i < lines.Count() && err == 0; ++i) {
    std::string rest = Trim(lines[i]);
    // A line may hold several statements: "left=10; top=20; " gives left=10, then top=20, and then
    // an empty rest ends the loop.
    while (!rest.empty() && err == 0) {
      const size_t semi = rest.find(';');
      if (!inside) {
        // Outside the record a line without ';' is skipped.
        if (semi == std::string::npos) break;
        if (base::RemoveBlanks(rest.substr(0, semi)) == "withgraphwindow") inside = true;
        rest = Trim(rest.substr(semi + 1));
        continue;
      }
      // Inside the record the rest of a line without ';' is the last
      // statement of that line.
      const std::string statement = Trim(rest.substr(0, semi));
      rest = semi == std::string::npos ? std::string() : Trim(rest.substr(semi + 1));
      const size_t eq = statement.find('=');
      if (eq == std::string::npos) {
        // A heading such as "with grwindowvar" has no '=', which ends the reading here; the
        // settings applied before it stay.
        err = base::rcBadStatement;
        break;
      }
      const std::string key = LowerCase(base::RemoveBlanks(statement.substr(0, eq)));
      // The result is ignored, so unknown keys are passed over; a value that fails to convert sets
      // err and stops both loops.
      ReadWindowParameter(key, Trim(statement.substr(eq + 1)), err);
    }
  }
  EndUpDate();
}

// ---- the reader object ------------------------------------------------------------------------

TGrWindowReadDriver::TGrWindowReadDriver(TObject* Owner)
    : base::TReadWriteElement(Owner), Parent(dynamic_cast<TZQFilterGraphs*>(Owner)) {
  // The list tells the reader which class belongs to a nested "grwindowvar" record.
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("grwindowvar", TCustomGraphVar::StaticClass());
}

bool TGrWindowReadDriver::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  return Parent && Parent->ReadWindowParameter(Key, Value, Err);
}

void TGrWindowReadDriver::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* v = dynamic_cast<results::TCustomVariable*>(Element);
  if (!v) return;
  // A variable may already have the "grvar" keyword in its own class list; adding it only when
  // absent avoids a double entry.
  bool known = false;
  if (v->ClassList)
    for (int i = 0; i < v->ClassList->Count(); ++i) known = known || (*v->ClassList)[i].Keyword == "grvar";
  if (!v->ClassList) v->ClassList = std::make_unique<base::TClassList>();
  if (!known) v->ClassList->Add("grvar", results::TVariableInfo::StaticClass());
  // ReadClassParameters later hands the variable to the window or deletes it; the list itself
  // frees nothing.
  TempList.push_back(v);
  if (results::SetStandardVarEvents) results::SetStandardVarEvents(*v);
}

int TGrWindowReadDriver::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // Leftovers of a reading broken off by an exception are dropped, so that they are not handed
  // over now.
  TempList.clear();
  // A record without an abscissa statement thus ends up with index 0, not with the index of the
  // previous record.
  if (Parent) Parent->AbscissaInd = 0;
  // The base class reads the statements and nested records; the overrides above fill AbscissaInd
  // and TempList on the way. The variables are settled below whatever the result is.
  const int result = base::TReadWriteElement::ReadClassParameters(Reader, S);
  for (results::TCustomVariable* v : TempList) {
    // Each variable ends up either in the window or deleted, so nothing in the list is left
    // without an owner.
    auto* gv = dynamic_cast<TCustomGraphVar*>(v);
    if (Parent && gv && gv->Data())
      Parent->AddGraphVar(gv, false);
    else
      delete v;
  }
  TempList.clear();
  // Save writes the abscissa statement ahead of the variables, so the index can point to one that
  // did not exist when it was read; it is set again now that they have joined.
  if (Parent) Parent->SetAbscissaIndex(Parent->AbscissaInd);
  return result;
}

}  // namespace zq::graphs
