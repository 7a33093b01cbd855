#include "simshell/ui/IcfWindowRecords.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "base/ErrorMessages.h"
#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "base/Startup.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/gradient/GradientGraphs.h"
#include "graphs/histogram/HistogramForm.h"
#include "graphs/histogram/HistogramVar.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/GraphWindowLists.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "results/SymbolVarInfo.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"

namespace zq::simshell {

using base::TReadUtil;

namespace {

double ScaleX() { return base::ScreenScaleX > 0 ? base::ScreenScaleX : 1; }
double ScaleY() { return base::ScreenScaleY > 0 ? base::ScreenScaleY : 1; }
std::string Int(long v) { return std::to_string(v); }
std::string Unscaled(int Pixels, double Scale) { return Int(std::lround(Pixels / Scale)); }
int Scaled(int32_t Units, double Scale) { return int(std::lround(Units * Scale)); }

// A real value; one that does not convert, or is not finite, is 0 with
// its error code.
double FiniteReal(const std::string& Value, int32_t& Err) {
  const double v = base::ReadRealValue(Value, Err);
  return std::isfinite(v) ? v : (Err = base::rcBadValue, 0.0);
}

// A set error code of the reader: reported with its statement, then
// cleared.
void ReportError(TReadUtil& R, const std::string& Statement) {
  if (R.Err_Code == 0 || R.FlagEnd) return;
  const int32_t code = R.Err_Code;
  R.Err_Code = 0;
  base::ShowErrorByCode(code, Statement, 1);
}

// The indices whose key entry is 0, each followed by a blank.
std::string ZeroEntries(const std::vector<int>& Key) {
  std::string s;
  for (size_t i = 0; i < Key.size(); ++i)
    if (Key[i] == 0) s += Int(long(i)) + " ";
  return s;
}

void SetZeroEntries(const std::string& Value, std::vector<int>& Key) {
  numerics::TIntArray indices;
  base::ParseIntegerList(Value, indices, ' ');
  for (int32_t i : indices)
    if (i >= 0 && size_t(i) < Key.size()) Key[size_t(i)] = 0;
}

bool IsListAlign(ui::TAlign A) { return A == ui::alTop || A == ui::alBottom || A == ui::alLeft || A == ui::alRight; }

// A variable's "grvar" record: its information, null when the open model
// cannot give it (marked ignored when it is to be kept unchecked). Header
// gets the header that ended the record, read again.
std::unique_ptr<results::TVariableInfo> ReadVariableRecord(TReadUtil& R, std::string& S, int& Header) {
  std::unique_ptr<results::TVariableInfo> info = results::ReadVariableAfterHeader(false, R, 1);
  const results::TVarWhatDo what = info->CompatibleWithCurrentObject(false);
  if (what == results::vwdRemove) info.reset();
  else if (what == results::vwdIgnore) info->Ignored = true;
  Header = R.FlagEnd ? 0 : base::ReadSectionHeader(R, S);
  return info;
}

// The statements of a record up to the next header, which it returns: each
// goes to Statement, which answers false for a key it does not know (code
// 3); a code set is reported with its statement and cleared.
template <class F>
int ReadRecordStatements(TReadUtil& R, std::string& S, F&& Statement) {
  int header = 0;
  std::string key, value;
  while (IcfNextStatement(R, S, header, key, value)) {
    int32_t err = 0;
    if (!Statement(key, value, err)) err = base::rcBadStatement;
    if (err) R.Err_Code = err;
    ReportError(R, S);
  }
  return header;
}

// The "grvar" record that may follow a variable's statements (Header the
// header that ended them; it gets the one after the record): its
// information, null without.
std::unique_ptr<results::TVariableInfo> ReadNestedVariable(TReadUtil& R, std::string& S, int& Header) {
  if (R.FlagEnd || Header != base::SectionKeywordIndex("grvar")) return nullptr;
  return ReadVariableRecord(R, S, Header);
}

// One animation vector ("grwindowvar") of window W: added with variable
// information, freed without. Returns the header that ends it.
int ReadAnimationVector(TIntTrajectoryWindow& W, TReadUtil& R, std::string& S) {
  auto v = std::make_unique<TAnimationVector>(nullptr);
  SetStandardVarEvents(*v);
  int header = ReadRecordStatements(R, S, [&](const std::string& key, const std::string& value, int32_t& err) {
    if (key == "color") {
      v->SetColor(uint32_t(base::ReadHexValue(value, err)));
    } else if (key == "maxtrgpointcount") {
      v->SetMaxTrgPointCount(base::ReadIntegerValue(value, err));
    } else if (key == "waydraw") {
      if (v->Vector && value == "originpoint") v->Vector->WayDraw = 0;
      if (v->Vector && value == "endpoint") v->Vector->WayDraw = 1;
    } else if (key == "visible") {
      v->SetVisible(value == "true");
    } else {
      return false;
    }
    return true;
  });
  if (std::unique_ptr<results::TVariableInfo> info = ReadNestedVariable(R, S, header)) v->SetData(std::move(info));
  if (v->Info()) W.AddVector(v.release(), false);
  return header;
}

// One statement of an animation window's record. Width and Height are
// remembered for the end of the statements.
void ReadAnimationStatement(TIntTrajectoryWindow& W, const std::string& Key, const std::string& Value,
                            int32_t& Err, int& Width, int& Height) {
  const auto integer = [&] { return base::ReadIntegerValue(Value, Err); };
  const auto real = [&] { return FiniteReal(Value, Err); };
  views::TObjectView* view = W.GLView;
  if (Key == "graphicstype") {
    const int32_t v = integer();
    // A value outside the kinds of pictures is refused.
    if (v < views::gtWireFrame || v > views::gtShaded) Err = base::rcBadValue;
    else W.SetGraphicsType(views::TGraphicsType(v));
  } else if (Key == "left") {
    W.SetLeft(Scaled(integer(), ScaleX()));
  } else if (Key == "top") {
    W.SetTop(Scaled(integer(), ScaleY()));
  } else if (Key == "width") {
    Width = Scaled(integer(), ScaleX());
  } else if (Key == "height") {
    Height = Scaled(integer(), ScaleY());
  } else if (Key == "scale" || Key == "xc" || Key == "yc" || Key == "glgraphics" || Key == "contact3dspherebody" ||
             Key == "contact3dspherege" || Key == "contact3dobbge") {
    // accepted and ignored
  } else if (Key == "align") {
    W.SetListAlign(ui::TAlign(integer()));
  } else if (Key == "dpsize") {
    W.SetContainerSize(Scaled(integer(), ScaleX()));
  } else if (Key == "vectorsvisible") {
    W.SetVectorsVisible(base::ReadBooleanValue(Value, Err));
  } else if (Key == "scalev") {
    W.VectorScales.ScaleV = real();
  } else if (Key == "scalea") {
    W.VectorScales.ScaleA = real();
  } else if (Key == "scaleang") {
    W.VectorScales.ScaleAng = real();
  } else if (Key == "scaleom") {
    W.VectorScales.ScaleOM = real();
  } else if (Key == "scalee") {
    W.VectorScales.ScaleE = real();
  } else if (Key == "scalef") {
    W.VectorScales.ScaleF = real();
  } else if (Key == "scalem") {
    W.VectorScales.ScaleM = real();
  } else if (Key == "arrowl") {
    W.VectorScales.ArrowLength = real();
  } else if (Key == "arrowr") {
    W.VectorScales.ArrowRad = real();
  } else if (Key == "vectorr") {
    W.VectorScales.VectorRad = real();
  } else if (Key.size() == 3 && Key[0] == 'a' && Key[1] >= '1' && Key[1] <= '3' && Key[2] >= '1' && Key[2] <= '3') {
    W.AViewR[Key[1] - '0'][Key[2] - '0'] = real();
  } else if (Key == "tpx" || Key == "tpy" || Key == "tpz") {
    const double v = real();
    if (view) view->TargetPnt[Key[2] - 'x' + 1] = v;
  } else if (Key == "drawcontactlimits") {
    W.DrawContactLimits = Value == "true";
    W.miDrawContactLimits->SetChecked(W.DrawContactLimits);
  } else if (Key == "perspective" || Key == "persvective") {
    if (view) view->SetProjectionType(views::ptOrtho);
  } else if (Key == "clipleft") {
    const double v = std::fabs(real());
    if (view) view->clipLeft = v;
  } else if (Key == "axesvisible") {
    W.SetAxesVisible(Value != "false");
  } else if (Key == "camerabody") {
    W.SetCameraBodyIndex(integer());
  } else if (Key == "camerasubs") {
    W.SetCameraSubsIndex(integer());
  } else if (Key == "bgcolor") {
    const int32_t v = integer();
    if (view) view->SetBackgroundColor(views::TColor(v));
  } else if (Key == "viewfield") {
    const double v = real();
    if (view) view->SetViewField(v);
  } else if (Key == "rotation_style") {
    static const char* const styles[] = {"x", "y", "z", "s"};
    for (int i = 0; i < 4; ++i)
      if (Value == styles[i]) W.SetMouseRotationStyle(views::TMouseRotationStyle(i));
  } else if (Key == "smoothing") {
    W.SetSmoothing(Value == "true");
  } else if (Key == "unvisbodies") {
    SetZeroEntries(Value, W.BodyVisibleKey);
  } else if (Key == "wiredbodies") {
    SetZeroEntries(Value, W.BodyWiredKey);
  } else if (Key == "gridtype") {
    const int32_t v = integer();
    // No grid, or the grid of one of the three planes.
    if (v < 0 || v > 3) Err = base::rcBadValue;
    else W.SetGridType(v);
  } else {
    Err = base::rcBadStatement;
  }
}

// ---- graph and gradient windows

// A caption of the record: '"' written as '\'', the whole in double quotes
// when it holds ';' or '"', so that the reader takes it whole.
std::string CaptionText(const std::string& Caption) {
  const std::string text = StringReplaceAll(Caption, "\"", "'");
  return Caption.find_first_of(";\"") == std::string::npos ? text : "\"" + text + "\"";
}
std::string QuotedText(const std::string& S) { return "\"" + StringReplaceAll(S, "\"", "'") + "\""; }
std::string Bool(bool B) { return B ? "true" : "false"; }

// The axis limits of a record, applied together at its end.
struct TAxisLimits {
  bool HasMin = false, HasMax = false;
  double Min = 0, Max = 0;
  void Apply(graphs::TGraphAxis& Axis) const {
    Apply(Axis, [&](double A, double B) { Axis.SetRanges(A, B, true); });
  }
  void Apply(graphs::THistogramAxis& Axis) const {
    Apply(Axis, [&](double A, double B) { Axis.SetRanges(A, B); });
  }

 private:
  template <class TAxis, class TSetRanges>
  void Apply(TAxis& Axis, TSetRanges SetRanges) const {
    if (HasMin && HasMax && Min < Max) SetRanges(Min, Max);
    // One end alone, or a range the other way round: each end as the axis
    // accepts it.
    else {
      if (HasMin) Axis.SetMin(Min);
      if (HasMax) Axis.SetMax(Max);
    }
  }
};

// The axis limit statements of a graph or histogram record ("minx", "maxx",
// "miny", "maxy"), kept for the record's end; X null for a record with an
// ordinate only, whose "minx" and "maxx" are not its keys. False for a key
// that is not a limit of the record. A bad number keeps 0 as the end and
// sets Err.
bool ReadAxisLimit(const std::string& Key, const std::string& Value, TAxisLimits* X, TAxisLimits& Y, int32_t& Err) {
  if (Key != "minx" && Key != "maxx" && Key != "miny" && Key != "maxy") return false;
  TAxisLimits* a = Key[3] == 'x' ? X : &Y;
  if (!a) return false;
  const double v = FiniteReal(Value, Err);
  if (Key[1] == 'i') a->HasMin = true, a->Min = v;
  else a->HasMax = true, a->Max = v;
  return true;
}

struct TGraphRecordState {
  TAxisLimits X, Y;
  bool HasCaption = false;
  std::string Caption;
  int Abscissa = 0;
};

// One statement of a graph window's record; false for a key it does not
// know.
bool ReadGraphStatement(graphs::TZQFilterGraphs& W, TGraphRecordState& St, const std::string& Key,
                        const std::string& Value, int32_t& Err) {
  const bool isTrue = Value == "true";
  const auto integer = [&] { return base::ReadIntegerValue(Value, Err); };
  const auto real = [&] { return FiniteReal(Value, Err); };
  if (ReadAxisLimit(Key, Value, &St.X, St.Y, Err)) {
    // kept for the record's end
  } else if (Key == "caption") {
    St.HasCaption = true;
    St.Caption = base::UnquoteValue(Value);
  } else if (Key == "align") {
    const int32_t v = integer();
    // A value outside the placements is refused.
    if (Err == 0 && (v < ui::alNone || v > ui::alClient)) Err = base::rcBadValue;
    else if (Err == 0) W.SetAlign(ui::TAlign(v));
  } else if (Key == "dpsize") {
    W.SetContainerSize(int(std::lround(real() * ScaleX())));
  } else if (Key == "filter20hz") {
    W.Filter20Hz = isTrue;
  } else if (Key == "hidex_v") {
    W.HideXValues = isTrue;
  } else if (Key == "hidey_v") {
    W.HideYValues = isTrue;
  } else if (Key == "axislegendonplot") {
    W.SetAxisLegendOnPlot(isTrue);
  } else if (Key == "markselectedvars") {
    W.MarkSelectedVars = isTrue;
  } else if (Key == "showordinate") {
    W.SetShowOrdinateValue(isTrue);
  } else if (Key == "fixedhintformat") {
    W.HintExportFloatFormat = ffFixed;
  } else if (Key == "hinteffprecision") {
    W.HintEffPrecision = integer();
  } else if (Key == "hinteffdigits") {
    W.HintEffDigits = integer();
  } else if (Key == "usefilter") {
    W.SetUseFilter(isTrue);
  } else if (Key == "filter_min") {
    W.SetFilter_Min(float(real()));
  } else if (Key == "filter_max") {
    W.SetFilter_Max(float(real()));
  } else if (Key == "abscissa") {
    St.Abscissa = integer();
    W.SetAbscissaIndex(St.Abscissa);
  } else {
    // The window's own statements; "filtertype" and "passtype" outside
    // their kinds set error 1 and change nothing.
    return W.ReadWindowParameter(Key, Value, Err);
  }
  return true;
}

// One graph variable ("grwindowvar") of window W: added with variable
// information, freed without. Returns the header that ends it.
int ReadGraphVariable(graphs::TZQFilterGraphs& W, TReadUtil& R, std::string& S) {
  auto v = std::make_unique<graphs::TCustomGraphVar>(nullptr);
  SetStandardVarEvents(*v);
  int header = ReadRecordStatements(R, S, [&](const std::string& key, const std::string& value, int32_t& err) {
    return key == "plotdisplaymode" || v->ReadParameter(key, value, err);
  });
  if (std::unique_ptr<results::TVariableInfo> info = ReadNestedVariable(R, S, header)) {
    const bool plot2D = info->GetIs2DPlot();
    v->SetData(std::move(info));
    if (plot2D) v->AddXArrayYArray();
  }
  if (v->Data()) W.AddGraphVar(v.release(), false);
  return header;
}

// One limit ("graphwindowarea") of a gradient window; Limits null: read and
// dropped. Returns the header that ends it.
int ReadGradientLimit(graphs::TGradientLimits* Limits, TReadUtil& R, std::string& S) {
  graphs::TGradientLimit* l = Limits ? Limits->NewLimit() : nullptr;
  graphs::TGradientLimit dropped(nullptr);
  graphs::TGradientLimit& L = l ? *l : dropped;
  return ReadRecordStatements(R, S, [&](const std::string& key, const std::string& value, int32_t& err) {
    const auto integer = [&] { return base::ReadIntegerValue(value, err); };
    // An ordinal of 0..1; any other number is refused.
    const auto kind = [&](auto Apply) {
      const int32_t v = integer();
      if (err == 0 && (v < 0 || v > 1)) err = base::rcBadValue;
      else if (err == 0) Apply(v);
    };
    if (key == "visible") {
      L.Visible = integer() != 0;
    } else if (key == "color") {
      L.Color = ui::TColor(base::ReadHexValue(value, err));
    } else if (key == "transparency") {
      // A share of the background in percent; one outside 0..100 is
      // reported and clamped.
      const int32_t v = integer();
      if (err == 0 && (v < 0 || v > 100)) err = base::rcBadValue;
      L.SetTransparency(v);
    } else if (key == "arg_type") {
      kind([&](int v) { L.ArgumentType = graphs::TLimitArgumentType(v); });
    } else if (key == "dependency") {
      kind([&](int v) { L.Dependency = graphs::TLimitDependency(v); });
    } else if (key == "arg_value") {
      const double v = base::ReadRealValue(value, err);
      L.ArgumentValue = std::isfinite(v) ? v : (err = base::rcBadValue, 0.0);
    } else if (key == "draw_bound") {
      L.DrawBoundary = integer() != 0;
    } else if (key == "draw_area") {
      L.FillRegion = integer() != 0;
    } else {
      return false;
    }
    return true;
  });
}

// ---- histogram windows

// One statement of a histogram window's record; false for a key it does
// not know. A bad number applies the conversion's value (0).
bool ReadHistogramStatement(graphs::THistogramForm& W, TAxisLimits& Y, const std::string& Key,
                            const std::string& Value, int32_t& Err) {
  const bool isTrue = Value == "true";
  const auto integer = [&] { return base::ReadIntegerValue(Value, Err); };
  const auto real = [&] { return FiniteReal(Value, Err); };
  if (ReadAxisLimit(Key, Value, nullptr, Y, Err)) {
    // kept for the record's end
  } else if (Key == "state" || Key == "autoleftfield" || Key == "manualleftfield" || Key == "autobottomfield" ||
             Key == "manualbottomfield") {
    // accepted and ignored
  } else if (Key == "left") {
    W.SetLeft(Scaled(integer(), ScaleX()));
  } else if (Key == "top") {
    W.SetTop(Scaled(integer(), ScaleY()));
  } else if (Key == "width") {
    W.SetWidth(Scaled(integer(), ScaleX()));
  } else if (Key == "height") {
    W.SetHeight(Scaled(integer(), ScaleY()));
  } else if (Key == "net") {
    const bool v = base::ReadBooleanValue(Value, Err);
    if (Err == 0) W.NetVisible = v;
  } else if (Key == "graphcaption") {
    W.SetGraphCaption(base::UnquoteValue(Value));
  } else if (Key == "addlines") {
    W.AdditionalGrid = isTrue;
  } else if (Key == "showscales") {
    W.ScaleFactors = isTrue;
  } else if (Key == "autostepy") {
    W.AutoStepY = isTrue;
  } else if (Key == "autoscaley") {
    W.AutoScaleY = isTrue;
  } else if (Key == "manualstepy") {
    W.ManualStepY = real();
  } else if (Key == "manualscaley") {
    W.ManualScaleY = integer();
  } else if (Key == "marky") {
    W.SetDimMarkOrdinate(base::UnquoteValue(Value));
  } else if (Key == "backcolor") {
    W.SetBackColor(ui::TColor(integer()));
  } else if (Key == "fontcolor") {
    W.SetFontColor(ui::TColor(integer()));
  } else if (Key == "fontsize") {
    W.SetFontSize(integer());
  } else if (Key == "ofsleft") {
    W.SetOfsLeft(integer());
  } else if (Key == "ofstop") {
    W.SetOfsTop(integer());
  } else if (Key == "ofsright") {
    W.SetOfsRight(integer());
  } else if (Key == "ofsbottom") {
    W.SetOfsBottom(integer());
  } else if (Key == "showextreme") {
    W.SetExtremeChecked(isTrue);
  } else if (Key == "gridstylesolid") {
    W.SetGridStyleSolid(isTrue);
  } else {
    return false;
  }
  return true;
}

// One histogram variable ("grwindowvar") of window W: added with variable
// information, freed without. Returns the header that ends it.
int ReadHistogramVariable(graphs::THistogramForm& W, TReadUtil& R, std::string& S) {
  auto v = std::make_unique<graphs::THistogramVar>(nullptr);
  SetStandardVarEvents(*v);
  int header = ReadRecordStatements(R, S, [&](const std::string& key, const std::string& value, int32_t& err) {
    if (key == "color") v->SetColor(ui::TColor(base::ReadHexValue(value, err)));
    else if (key == "brush") v->SetBrushStyleIndex(base::ReadIntegerValue(value, err));
    else return false;
    return true;
  });
  if (std::unique_ptr<results::TVariableInfo> info = ReadNestedVariable(R, S, header)) v->SetData(std::move(info));
  if (v->Data()) W.AddHistogramVar(v.release(), false);
  return header;
}

// The graph windows of the record kinds: exactly filter or gradient
// windows.
bool IsRecordWindow(graphs::TZQVarGraphs* W) {
  return W && (typeid(*W) == typeid(graphs::TZQFilterGraphs) || typeid(*W) == typeid(graphs::TZQGradientGraphs));
}

TIcfShellWindows ShellWindows;

}  // namespace

void TIcfShellWindows::CloseWindows() {
  Restored.clear();
  RestoredGraphs.clear();
  // The graph windows the records stand for; a window leaves the list when
  // it is freed.
  const std::vector<graphs::TZQVarGraphs*> graphWindows = graphs::GraphWindowList();
  for (graphs::TZQVarGraphs* w : graphWindows)
    if (IsRecordWindow(w)) delete w;
  RestoredHistograms.clear();
  const std::vector<graphs::IHistogramRunWindow*> histograms = graphs::HistogramWindowList();
  for (graphs::IHistogramRunWindow* w : histograms)
    if (auto* h = dynamic_cast<graphs::THistogramForm*>(w)) delete h;
  // A copy: a window leaves the list when it is freed.
  const std::vector<views::TAnimationWindow*> windows = views::AnimationWindowList();
  for (views::TAnimationWindow* w : windows)
    if (dynamic_cast<TIntAnimationWindow*>(w)) delete w;
}

void TIcfShellWindows::WriteAnimationWindow(TIntTrajectoryWindow& W, TStringList& L) {
  const double sx = ScaleX(), sy = ScaleY();
  L.Add("with animwindow;");
  L.Add("  graphicstype=" + Int(W.GraphicsType()) + "; ");
  // A minimised window above the screen's top edge comes back at the top.
  const std::string top = W.Minimised() && W.Top() < 0 ? "0" : Unscaled(W.Top(), sy);
  L.Add("  left=" + Unscaled(W.Left(), sx) + "; top=" + top + "; ");
  L.Add("  width=" + Unscaled(W.OuterWidth(), sx) + "; height=" + Unscaled(W.OuterHeight(), sy) + "; ");
  views::TObjectView* view = W.GLView;
  L.Add("  bgcolor=" + Int(view ? long(view->BackgroundColor()) : long(W.BgColor())) + ";");
  L.Add("  viewfield=" + FloatToStr(view ? view->ViewField() : 0.0) + ";");
  static const char* const styles[] = {"x", "y", "z", "s"};
  L.Add("  rotation_style=" + std::string(styles[std::clamp(int(W.fMouseRotationStyle), 0, 3)]) + ";");
  // The display options run on one line, up to the body lists.
  std::string line;
  if (!W.AxesVisible()) line += "  axesvisible=false; ";
  line += "  camerasubs=" + Int(W.CameraSubsIndex()) + ";";
  line += "  camerabody=" + Int(W.CameraBodyIndex()) + ";";
  if (!W.GetSmoothing()) line += "  smoothing=false;";
  line += "  gridtype=" + Int(W.GridType()) + ";";
  if (const std::string hidden = ZeroEntries(W.BodyVisibleKey); !hidden.empty()) {
    L.Add(line + "  unvisbodies=" + hidden + ";");
    line.clear();
  }
  if (const std::string wired = ZeroEntries(W.BodyWiredKey); !wired.empty()) {
    L.Add(line + "  wiredbodies=" + wired + ";");
    line.clear();
  }
  const views::TVectorScales& s = W.VectorScales;
  L.Add(line + "  scalev=" + IcfShortReal(s.ScaleV) + "; " + "  scalea=" + IcfShortReal(s.ScaleA) + "; " +
        "  scaleang=" + IcfShortReal(s.ScaleAng) + "; ");
  L.Add("  scaleom=" + IcfShortReal(s.ScaleOM) + "; " + "  scalee=" + IcfShortReal(s.ScaleE) + "; " + "  scalef=" +
        IcfShortReal(s.ScaleF) + "; " + "  scalem=" + IcfShortReal(s.ScaleM) + "; ");
  L.Add("  arrowl=" + IcfShortReal(s.ArrowLength) + "; " + "  arrowr=" + IcfShortReal(s.ArrowRad) + "; " +
        "  vectorr=" + IcfShortReal(s.VectorRad) + "; ");
  for (int r = 1; r <= 3; ++r) {
    const std::string row = Int(r);
    L.Add("  a" + row + "1=" + IcfFixed(W.AViewR[r][1]) + "; a" + row + "2=" + IcfFixed(W.AViewR[r][2]) + "; a" +
          row + "3=" + IcfFixed(W.AViewR[r][3]) + "; ");
  }
  if (view && view->ProjectionType() == views::ptOrtho)
    L.Add("  perspective=ortho; clipleft=" + FloatToStr(view->clipLeft) + ";");
  const TVector3 t = view ? view->TargetPnt : TVector3(0.0);
  L.Add("  tpx=" + IcfReal23(t[1]) + "; " + "tpy=" + IcfReal23(t[2]) + "; " + "tpz=" + IcfReal23(t[3]) + "; ");
  if (!W.DrawContactLimits) L.Add("  drawcontactlimits=false;");
  std::string align = "  align=" + Int(int(W.ListAlign())) + "; ";
  if (IsListAlign(W.ListAlign())) align += "dpsize=" + Unscaled(W.GetContainerSize(), sx) + "; ";
  L.Add(align);
  if (W.VectorsVisible()) L.Add("  vectorsvisible=true;");
  for (TAnimationVector* v : W.VectorList) v->Save(L, 4);
}

void TIcfShellWindows::WriteAnimationWindows(TStringList& L) {
  for (views::TAnimationWindow* w : views::AnimationWindowList())
    if (auto* t = dynamic_cast<TIntTrajectoryWindow*>(w)) WriteAnimationWindow(*t, L);
}

TIcfBallastWindow IcfBallastWindow;

void TIcfShellWindows::WriteBallastWindow(TStringList& L) {
  ui::TForm* W = IcfBallastWindow.Open ? IcfBallastWindow.Open() : nullptr;
  if (!W) return;
  const double sx = ScaleX(), sy = ScaleY();
  L.Add("with ballastwindow;");
  L.Add("  left=" + Unscaled(W->Left(), sx) + "; top=" + Unscaled(W->Top(), sy) + "; ");
  L.Add("  width=" + Unscaled(W->Width() + W->NonClientWidth(), sx) +
        "; height=" + Unscaled(W->Height() + W->NonClientHeight(), sy) + "; ");
}

int TIcfShellWindows::ReadAnimationWindow(TReadUtil& R, std::string& S) {
  TIntTrajectoryWindow* w = CreateTrajectoryWindow(nullptr, true);
  // No model open: the record is read and dropped.
  if (!w) return DropWindowRecord(R, S, {"grwindowvar", "grvar"});
  w->Hide();
  Restored.push_back(w);
  int width = w->OuterWidth(), height = w->OuterHeight();
  w->BeginUpDate();
  // An unknown key sets its code itself.
  int header = ReadRecordStatements(R, S, [&](const std::string& key, const std::string& value, int32_t& err) {
    ReadAnimationStatement(*w, key, value, err, width, height);
    return true;
  });
  // A statement without "=" ended the reading: the window stays hidden at
  // its update level until the reading ends.
  if (R.FlagEnd) return header;
  w->SetOwnerForm(w);
  w->SetFormStyle(ui::fsMDIChild);
  w->Show();
  w->Hide();
  // The window system's answers to the showing come first.
  ui::Application().ProcessMessages();
  w->SetBounds(w->Left(), w->Top(), width, height);
  w->FormResize();
  ui::Application().ProcessMessages();
  const int vectorHeader = base::SectionKeywordIndex("grwindowvar");
  while (header == vectorHeader && !R.FlagEnd) header = ReadAnimationVector(*w, R, S);
  w->SetVectorScales();
  ui::Application().ProcessMessages();
  ui::Application().ProcessMessages();
  w->EndUpDate();
  w->FormPaint();
  if (model::TZQMBSObject* m = w->ZQSObject()) m->InitTextures();
  return header;
}

int TIcfShellWindows::ReadBallastWindow(TReadUtil& R, std::string& S) {
  // Without the ballast's windows the configuration keeps the record as it
  // stands.
  if (!IcfBallastWindow.Create) return -1;
  // A run without a ballast reads the record and drops it.
  const bool present = sim::MainObject && sim::MainObject->BallastPresent;
  ui::TForm* W = present ? IcfBallastWindow.Create() : nullptr;
  const int header = ReadRecordStatements(R, S, [&](const std::string& key, const std::string& value, int32_t& err) {
    if (!W) return true;
    if (key == "left") W->SetLeft(Scaled(base::ReadIntegerValue(value, err), ScaleX()));
    else if (key == "top") W->SetTop(Scaled(base::ReadIntegerValue(value, err), ScaleY()));
    else if (key == "width") W->SetWidth(Scaled(base::ReadIntegerValue(value, err), ScaleX()));
    else if (key == "height") W->SetHeight(Scaled(base::ReadIntegerValue(value, err), ScaleY()));
    return true;
  });
  if (W && !R.FlagEnd) {
    W->Show();
    ui::Application().ProcessMessages();
  }
  return header;
}

void TIcfShellWindows::WriteGraphWindow(graphs::TZQFilterGraphs& W, TStringList& L) {
  const double sx = ScaleX(), sy = ScaleY();
  auto* gradient = dynamic_cast<graphs::TZQGradientGraphs*>(&W);
  L.Add(gradient ? "with gradientwindow; " : "with graphwindow; ");
  L.Add("  caption=" + CaptionText(W.Caption()) + "; ");
  L.Add("  left=" + Unscaled(W.Left(), sx) + "; top=" + Unscaled(W.Top(), sy) + "; ");
  L.Add("  width=" + Unscaled(W.Width() + W.NonClientWidth(), sx) +
        "; height=" + Unscaled(W.Height() + W.NonClientHeight(), sy) + "; ");
  L.Add("  minx=" + IcfReal23(W.XAxis->Min()) + "; ");
  L.Add("  maxx=" + IcfReal23(W.XAxis->Max()) + "; ");
  L.Add("  miny=" + IcfReal23(W.YAxis->Min()) + "; ");
  L.Add("  maxy=" + IcfReal23(W.YAxis->Max()) + "; ");
  L.Add("  filtertype=" + Int(int(W.FilterType)) + "; ");
  L.Add("  passtype=" + Int(int(W.PassType)) + "; ");
  L.Add("  filterorder=" + Int(W.FilterOrder) + "; ");
  L.Add("  lowfreq=" + IcfReal23(W.LowFreq) + "; ");
  L.Add("  highfreq=" + IcfReal23(W.HighFreq) + "; ");
  if (!W.GraphCaption().empty()) L.Add("  graphcaption=" + QuotedText(W.GraphCaption()) + "; ");
  L.Add(std::string("  fixedvisibleregion=") + (W.FixedVisibleRegion() ? "true;" : "false;"));
  std::string align = "  align=" + Int(int(W.Align())) + "; ";
  if (IsListAlign(W.Align())) align += "dpsize=" + Unscaled(W.ContainerSize(), sx) + "; ";
  L.Add(align);
  L.Add("  abscissa=" + Int(W.AbscissaIndex()) + ";");
  if (!W.NetVisible) L.Add(" net=false; ");
  if (!W.LegendX().empty()) L.Add("  legendx=" + QuotedText(W.LegendX()) + ";");
  if (const std::string y = W.DimMarkOrdinate(); !y.empty()) L.Add("  legendy=" + QuotedText(y) + ";");
  L.Add("  legendsize=" + Int(W.LegendFontSize()) + ";");
  L.Add("  axislegendonplot=" + Bool(W.AxisLegendOnPlot()) + ";  addlines=" + Bool(W.AdditionalGrid) +
        ";  showscales=" + Bool(W.ScaleFactors) + ";");
  std::string stepX = "  autostepx=" + Bool(W.AutoStepX) + ";";
  if (W.HideXValues) stepX += "  hidex_v=true;";
  if (W.HideYValues) stepX += "  hidey_v=true;";
  L.Add(stepX + "  manualstepx=" + FloatToStr(W.ManualStepX) + ";");
  L.Add("  autostepy=" + Bool(W.AutoStepY) + ";  manualstepy=" + FloatToStr(W.ManualStepY) + ";");
  L.Add("  autoscalex=" + Bool(W.AutoScaleX) + ";  manualscalex=" + Int(long(W.ManualScaleX)) + ";");
  L.Add("  autoscaley=" + Bool(W.AutoScaleY) + ";  manualscaley=" + Int(long(W.ManualScaleY)) + ";");
  L.Add("  backcolor=" + Int(long(W.BackColor())) + ";  fontcolor=" + Int(long(W.FontColor())) +
        ";  fontsize=" + Int(W.FontSize()) + ";");
  L.Add("  gridstylesolid=" + Bool(W.GridStyleSolid()) + ";");
  L.Add("  ofsleft=" + Int(W.OfsLeft()) + ";");
  L.Add("  ofstop=" + Int(W.OfsTop()) + ";");
  L.Add("  ofsright=" + Int(W.OfsRight()) + ";");
  L.Add("  ofsbottom=" + Int(W.OfsBottom()) + ";");
  L.Add("  graphswidth=" + Int(W.GraphsWidth()) + ";");
  L.Add("  selectedwidth=" + Int(W.SelectedWidth()) + ";");
  L.Add("  markselectedvars=" + Bool(W.MarkSelectedVars) + ";");
  L.Add("  showordinate=" + Bool(W.ShowOrdinateValue()) + ";");
  if (W.HintExportFloatFormat == ffFixed) L.Add("  fixedhintformat=true;");
  L.Add("  hinteffprecision=" + Int(W.HintEffPrecision) + ";");
  L.Add("  hinteffdigits=" + Int(W.HintEffDigits) + ";");
  L.Add("  usefilter=" + Bool(W.UseFilter) + ";");
  L.Add("  filter_min=" + FloatToStr(W.Filter_Min) + ";");
  L.Add("  filter_max=" + FloatToStr(W.Filter_Max) + ";");
  for (int i = 0; i < W.Count(); ++i) W.Vars(i)->Save(L, 1);
  if (gradient && gradient->Limits)
    for (int i = 0; i < gradient->Limits->Count(); ++i) gradient->Limits->GetItem(i)->Save(L, 1);
}

void TIcfShellWindows::WriteGraphWindows(TStringList& L) {
  for (graphs::TZQVarGraphs* w : graphs::GraphWindowList())
    if (auto* f = dynamic_cast<graphs::TZQFilterGraphs*>(w); f && IsRecordWindow(w) && !f->Static && !f->NotToSaveCfg)
      WriteGraphWindow(*f, L);
}

int TIcfShellWindows::ReadGraphWindow(TReadUtil& R, std::string& S, bool Gradient) {
  graphs::TZQFilterGraphs* w = Gradient ? static_cast<graphs::TZQFilterGraphs*>(CreateGradientGraphWindow(nullptr, true))
                                        : CreateFilterGraphWindow(nullptr, true);
  if (!w) return -1;
  w->Hide();
  RestoredGraphs.push_back(w);
  auto* gradient = dynamic_cast<graphs::TZQGradientGraphs*>(w);
  TGraphRecordState state;
  const int varHeader = base::SectionKeywordIndex("grwindowvar"),
            limitHeader = base::SectionKeywordIndex("graphwindowarea");
  int header = ReadRecordStatements(R, S, [&](const std::string& key, const std::string& value, int32_t& err) {
    return ReadGraphStatement(*w, state, key, value, err);
  });
  while (!R.FlagEnd && (header == varHeader || header == limitHeader)) {
    if (header == varHeader) header = ReadGraphVariable(*w, R, S);
    else header = ReadGradientLimit(gradient ? gradient->Limits.get() : nullptr, R, S);
  }
  // The limits read are applied together: a saved range wholly beyond the
  // new window's one comes back whole.
  state.X.Apply(*w->XAxis);
  state.Y.Apply(*w->YAxis);
  w->SetAbscissaIndex(state.Abscissa);
  // Variables added name the window: the caption read comes last.
  if (state.HasCaption) w->SetCaption(state.Caption);
  w->Refresh();
  return header;
}

void TIcfShellWindows::WriteHistogramWindow(graphs::THistogramForm& W, TStringList& L) {
  const double sx = ScaleX(), sy = ScaleY();
  L.Add("with histogramwindow; ");
  L.Add("  left=" + Unscaled(W.Left(), sx) + "; top=" + Unscaled(W.Top(), sy) + "; ");
  L.Add("  width=" + Unscaled(W.Width() + W.NonClientWidth(), sx) +
        "; height=" + Unscaled(W.Height() + W.NonClientHeight(), sy) + "; ");
  L.Add("  miny=" + IcfReal23(W.YAxis->Min()) + "; ");
  L.Add("  maxy=" + IcfReal23(W.YAxis->Max()) + "; ");
  // The extremes' line goes on with the graph caption.
  std::string line = "  showextreme=" + Bool(W.ExtremeChecked()) + ";";
  if (!W.GraphCaption().empty()) line += "  graphcaption=" + QuotedText(W.GraphCaption()) + "; ";
  L.Add(line);
  if (!W.NetVisible) L.Add(" net=false; ");
  // The ordinate's mark goes on with the grid lines; quoted like a caption
  // when it holds ';' or '"'.
  line.clear();
  if (!W.DimMarkOrdinate().empty()) line = "  marky=" + CaptionText(W.DimMarkOrdinate()) + ";";
  L.Add(line + "  addlines=" + Bool(W.AdditionalGrid) + ";  showscales=" + Bool(W.ScaleFactors) + ";");
  L.Add("  autostepy=" + Bool(W.AutoStepY) + ";  manualstepy=" + FloatToStr(W.ManualStepY) + ";");
  L.Add("  autoscaley=" + Bool(W.AutoScaleY) + ";  manualscaley=" + Int(W.ManualScaleY) + ";");
  L.Add("  backcolor=" + Int(long(W.BackColor())) + ";  fontcolor=" + Int(long(W.FontColor())) +
        ";  fontsize=" + Int(W.FontSize()) + ";");
  L.Add("  gridstylesolid=" + Bool(W.GridStyleSolid()) + ";");
  L.Add("  ofsleft=" + Int(W.OfsLeft()) + ";");
  L.Add("  ofstop=" + Int(W.OfsTop()) + ";");
  L.Add("  ofsright=" + Int(W.OfsRight()) + ";");
  L.Add("  ofsbottom=" + Int(W.OfsBottom()) + ";");
  for (int i = 0; i < W.Count(); ++i) W.Vars(i)->Save(L, 2);
}

void TIcfShellWindows::WriteHistogramWindows(TStringList& L) {
  for (graphs::IHistogramRunWindow* w : graphs::HistogramWindowList())
    if (auto* h = dynamic_cast<graphs::THistogramForm*>(w)) WriteHistogramWindow(*h, L);
}

int TIcfShellWindows::ReadHistogramWindow(TReadUtil& R, std::string& S) {
  graphs::THistogramForm* w = CreateHistogramWindow(nullptr);
  if (!w) return -1;
  w->Hide();
  RestoredHistograms.push_back(w);
  w->lvVariables->BeginUpdate();
  TAxisLimits y;
  const int varHeader = base::SectionKeywordIndex("grwindowvar");
  int header = ReadRecordStatements(R, S, [&](const std::string& key, const std::string& value, int32_t& err) {
    return ReadHistogramStatement(*w, y, key, value, err);
  });
  while (!R.FlagEnd && header == varHeader) header = ReadHistogramVariable(*w, R, S);
  // The limits read are applied together, as for graph windows.
  y.Apply(*w->YAxis);
  w->Refresh();
  w->lvVariables->Checkboxes = false;
  w->lvVariables->Checkboxes = true;
  w->Refresh();
  w->lvVariables->EndUpdate();
  return header;
}

void TIcfShellWindows::EndWindowRestore() {
  const std::vector<views::TAnimationWindow*>& open = views::AnimationWindowList();
  // An animation window that is an MDI child is shown as it is; another
  // becomes one (and is shown in the simulation window's area).
  for (TIntTrajectoryWindow* w : Restored)
    if (std::find(open.begin(), open.end(), w) != open.end()) {
      if (w->FormStyle() != ui::fsMDIChild) w->SetFormStyle(ui::fsMDIChild);
      w->Show();
    }
  Restored.clear();
  const std::vector<graphs::TZQVarGraphs*>& graphsOpen = graphs::GraphWindowList();
  for (graphs::TZQFilterGraphs* w : RestoredGraphs)
    if (std::find(graphsOpen.begin(), graphsOpen.end(), w) != graphsOpen.end()) w->Show();
  RestoredGraphs.clear();
  const std::vector<graphs::IHistogramRunWindow*>& histogramsOpen = graphs::HistogramWindowList();
  for (graphs::THistogramForm* w : RestoredHistograms)
    if (std::find(histogramsOpen.begin(), histogramsOpen.end(), static_cast<graphs::IHistogramRunWindow*>(w)) !=
        histogramsOpen.end())
      w->Show();
  RestoredHistograms.clear();
}

void InstallIcfWindows() { IcfWindows = &ShellWindows; }

}  // namespace zq::simshell
