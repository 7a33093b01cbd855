/*
 * Lets the user enter the parameters of lines and orifices in grids and plots the curves the bench
 * computes from them. Each edit of a value cell goes straight into the bench's parameters, so
 * drawing reads those and not the grids. The static pages are computed in one call, while the
 * dynamic page runs a loop that feeds points to the graph through callbacks and processes window
 * messages in between. Button, tab and close handlers can therefore be entered during a run, and
 * they then ask it to stop instead of starting or freeing anything.
 */
#include "modules/pneumatics/ui/PSLinePlayerForm.h"

#include <charconv>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/ui/ControlUtils.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "platform/Dialogs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/NewControl.h"
#include "platform/ui/StdCtrls.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::modules::pneumatics {

// The one open player, or null. ShowPSLinePlayer sets it once the constructor has returned, and
// the destructor clears it, so a closed player can be opened anew.
TPSLinePlayerForm* PSLinePlayerForm = nullptr;

namespace {

std::string Str(int N) { return base::LocalisedStrings(N); }

// A number as typed: '.' decimals, blanks around allowed, nothing else.
bool ParseNumber(const std::string& Text, double& Value) {
  const size_t b = Text.find_first_not_of(" \t"), e = Text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const char* first = Text.data() + b;
  const char* last = Text.data() + e + 1;
  // from_chars takes a leading minus but no plus, so the plus is skipped by hand.
  if (*first == '+') ++first;
  double v = 0;
  const auto r = std::from_chars(first, last, v);
  // The number must use up the whole text: "2,5" stops at the comma and is refused. "inf" is read
  // by from_chars and falls to the finite test. Value stays untouched on refusal.
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

std::string General(double V) { return FloatToStrF(V, ffGeneral, 6, 2); }

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double V) { return int(std::nearbyint(V)); }

using ui::NewControl;

// Row 0 holds the headings and column 0 the labels, both fixed, so Rows is one more than the
// number of parameters and the first parameter sits in row 1.
ui::TStringGrid* Grid(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name, int Rows) {
  auto* g = NewControl<ui::TStringGrid>(Owner, Parent, Name);
  g->SetColCount(2);
  g->SetRowCount(Rows);
  g->SetFixedCols(1);
  g->SetFixedRows(1);
  auto o = g->Options();
  o.Include(ui::goEditing);
  o.Include(ui::goTabs);
  g->SetOptions(o);
  g->SetCells(0, 0, Str(664));
  g->SetCells(1, 0, Str(335));
  return g;
}

void Row(ui::TStringGrid* G, int R, const std::string& Label, const std::string& Text) {
  G->SetCells(0, R, Label);
  G->SetCells(1, R, Text);
}

}  // namespace

// The order matters: the graph area is moved into pLeft, so the controls come first, and
// RebuildTestTypeRows overwrites cells of the dynamic grid, so it follows FillGrids. The first
// static curves are drawn before the window is shown.
TPSLinePlayerForm::TPSLinePlayerForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("PSLinePlayerForm");
  SetCaption("Плейер моделей пневматических каналов");
  SetBounds(40, 40, 1000, 640);
  BuildControls();
  // The graph window stays hidden; its graph area lives in the left panel.
  GrWindow = new graphs::TZQDragDropGraphs(this);
  GrWindow->AutoScaleX = false;
  GrWindow->AutoScaleY = false;
  if (GrWindow->PanelList) GrWindow->PanelList->SetAlign(ui::alTop);
  GrWindow->ExportGraphField(pLeft);
  SetStaticAxisLabels();
  PageControl->SetActivePageIndex(0);
  simshell::RegisterSimulationWindow(this);
  FillGrids();
  sgDynamicLinePar->SetRowCount(10);
  sgSolver->SetRowCount(5);
  RebuildTestTypeRows();
  for (ui::TStringGrid* g : {sgLinePar, sgOrificePar, sgDynamicLinePar, sgSolver}) base::AutoSizeGridColumns(*g);
  DrawStaticCharacteristics();
  // The whole form gets the general topic first; the two calls after it replace that on their own
  // pages and would be undone in the reverse order.
  base::SetHelpContextRecursive(this, 17007);
  base::SetHelpContextRecursive(tsOrifices, 17008);
  base::SetHelpContextRecursive(tsDynamic, 17009);
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    if (IsProcess()) {
      // The run's loop is still on the stack: it stops, and the window
      // closes once the loop has ended.
      Bench.ShouldBreak = true;
      fCloseAfterRun = true;
      Action = ui::caNone;
      return;
    }
    Action = ui::caFree;
  };
  SetFormStyle(ui::fsMDIChild);
  Show();
}

TPSLinePlayerForm::~TPSLinePlayerForm() {
  simshell::UnregisterSimulationWindow(this);
  if (PSLinePlayerForm == this) PSLinePlayerForm = nullptr;
}

void TPSLinePlayerForm::BuildControls() {
  pRight = NewControl<ui::TPanel>(this, this, "pRight");
  pRight->SetCaption("");
  pRight->SetAlign(ui::alRight);
  pRight->SetWidth(340);
  Splitter = NewControl<ui::TSplitter>(this, this, "Splitter");
  Splitter->SetAlign(ui::alRight);
  Splitter->SetWidth(4);
  pLeft = NewControl<ui::TPanel>(this, this, "pLeft");
  pLeft->SetCaption("");
  pLeft->SetAlign(ui::alClient);

  btnDraw = NewControl<ui::TButton>(this, pRight, "btnDraw");
  btnDraw->SetCaption("Построить графики");
  btnDraw->SetAlign(ui::alBottom);
  btnDraw->SetHeight(28);
  btnDraw->OnClick = [this](TObject*) { btnDrawClick(); };

  PageControl = NewControl<ui::TPageControl>(this, pRight, "PageControl");
  PageControl->SetAlign(ui::alClient);
  // The order of the pages is fixed by their use elsewhere: index 1 selects the orifices in
  // DrawStaticCharacteristics and index 2 the dynamic run in btnDrawClick.
  tsLines = PageControl->AddPage("Каналы");
  tsOrifices = PageControl->AddPage("Отверстия");
  tsDynamic = PageControl->AddPage("Каналы p(t), w(t)");
  PageControl->OnChange = [this](TObject*) { TabChanged(); };

  sgLinePar = Grid(this, tsLines, "sgLinePar", 6);
  sgLinePar->SetAlign(ui::alClient);
  cbNikuradse = NewControl<ui::TCheckBox>(this, tsLines, "cbNikuradse");
  cbNikuradse->SetCaption("Уравнение НПК для гладких трубок");
  cbNikuradse->SetHint("Уравнение Никурадзе-Прандтля-Кармана для коэффициента сопротивления");
  cbNikuradse->ShowHint = true;
  cbNikuradse->SetAlign(ui::alBottom);
  cbNikuradse->SetHeight(24);

  sgOrificePar = Grid(this, tsOrifices, "sgOrificePar", 8);
  sgOrificePar->SetAlign(ui::alClient);

  gbDynamic = NewControl<ui::TGroupBox>(this, tsDynamic, "gbDynamic");
  gbDynamic->SetCaption("Параметры канала и возмущения");
  gbDynamic->SetAlign(ui::alTop);
  gbDynamic->SetHeight(330);
  // The aligned grids would cover the groups' titles: each group keeps a
  // strip of its own at the top for its title.
  auto titleRoom = [this](ui::TGroupBox* Group, const std::string& Name) {
    auto* p = NewControl<ui::TPanel>(this, Group, Name);
    p->SetBevelOuter(ui::bvNone);
    p->SetCaption("");
    p->SetAlign(ui::alTop);
    p->SetHeight(18);
    auto* l = NewControl<ui::TLabel>(this, p, Name + "Caption");
    l->SetCaption(Group->Caption());
    l->SetBounds(6, 1, 300, 16);
  };
  titleRoom(gbDynamic, "pDynamicTitle");
  auto* pType = NewControl<ui::TPanel>(this, gbDynamic, "pTestType");
  pType->SetCaption("");
  pType->SetBevelOuter(ui::bvNone);
  pType->SetAlign(ui::alTop);
  pType->SetTop(20);
  pType->SetHeight(36);
  lbTestType = NewControl<ui::TLabel>(this, pType, "lbTestType");
  lbTestType->SetCaption("Тип возмущения");
  lbTestType->SetBounds(8, 10, 110, 16);
  cbDLTestType = NewControl<ui::TComboBox>(this, pType, "cbDLTestType");
  cbDLTestType->SetStyle(ui::csDropDownList);
  // The items stand in the order of TLineTestType, because ItemIndex is compared with lttFrequency
  // directly.
  cbDLTestType->Items().Add("Ступенчатое");
  cbDLTestType->Items().Add("Частотное");
  cbDLTestType->SetItemIndex(0);
  cbDLTestType->SetBounds(124, 6, 180, 24);
  cbDLTestType->OnChange = [this](TObject*) { RebuildTestTypeRows(); };
  sgDynamicLinePar = Grid(this, gbDynamic, "sgDynamicLinePar", 9);
  sgDynamicLinePar->SetAlign(ui::alClient);
  gbSolver = NewControl<ui::TGroupBox>(this, tsDynamic, "gbSolver");
  gbSolver->SetCaption("Настройки интегратора");
  gbSolver->SetAlign(ui::alClient);
  titleRoom(gbSolver, "pSolverTitle");
  sgSolver = Grid(this, gbSolver, "sgSolver", 5);
  sgSolver->SetAlign(ui::alClient);

  // Each handler keeps its own copy of the grid pointer, by which GridEntry tells the four grids
  // apart.
  for (ui::TStringGrid* g : {sgLinePar, sgOrificePar, sgDynamicLinePar, sgSolver})
    g->OnSetEditText = [this, g](TObject*, int Col, int R, const std::string& Value) {
      if (Col == 1) GridEntry(g, R, Value);
    };
}

// The texts repeat the defaults of TLinePlayerParams by hand, in the units shown; dT is 1e-4 s
// there and "0.1" ms here. A changed default has to be changed in both places, and the row numbers
// must agree with the cases in GridEntry.
void TPSLinePlayerForm::FillGrids() {
  const std::string atm = Str(2324), m = Str(183101), mm = Str(183103), s = Str(1895), pa = Str(183104),
                    ms = Str(2320);
  Row(sgLinePar, 1, "p1max (" + atm + ")", "4");
  Row(sgLinePar, 2, "p2 (" + atm + ")", "0");
  Row(sgLinePar, 3, "L (" + m + ")", "10");
  Row(sgLinePar, 4, "D (" + mm + ")", "5");
  Row(sgLinePar, 5, "e/D", "0.01");
  Row(sgOrificePar, 1, "p1max (" + atm + ")", "4");
  Row(sgOrificePar, 2, "p2 (" + atm + ")", "0");
  Row(sgOrificePar, 3, "D (" + mm + ")", "5");
  Row(sgOrificePar, 4, "Cd", "1");
  Row(sgOrificePar, 5, "C (" + m + "³" + "/" + s + "/" + pa + ")", "3.2e-8");
  Row(sgOrificePar, 6, "C/d² (" + m + "³" + "/" + s + "/" + pa + "/" + mm + "²" + ")", "1.33e-9");
  Row(sgOrificePar, 7, "b", "0.528");
  sgDynamicLinePar->SetRowCount(9);
  Row(sgDynamicLinePar, 1, Str(2208), "1");
  Row(sgDynamicLinePar, 2, Str(2328) + " (" + s + ")", "0.2");
  Row(sgDynamicLinePar, 3, Str(2329) + " (" + ms + ")", "0.1");
  Row(sgDynamicLinePar, 4, Str(2330), "15");
  Row(sgDynamicLinePar, 5, Str(2311) + " P0" + " (" + atm + " )", "6");
  Row(sgDynamicLinePar, 6, "L (" + m + ")", "2");
  Row(sgDynamicLinePar, 7, "D (" + mm + ")", "2.5");
  Row(sgDynamicLinePar, 8, "e/D", "0.01");
  Row(sgSolver, 1, Str(103), "0.001");
  Row(sgSolver, 2, Str(2332) + " (" + ms + ")", "1");
  Row(sgSolver, 3, Str(2333), "1");
  Row(sgSolver, 4, Str(2334) + " (" + ms + ")", "1");
}

// Rows 2, 5 and 9 of the dynamic grid change meaning with the test type, and rows 10 and 11 exist
// for the frequency test alone. The values come from the bench, which keeps separate ones for each
// test, so switching there and back restores what was entered.
void TPSLinePlayerForm::RebuildTestTypeRows() {
  const TLinePlayerParams& p = Bench.P;
  const bool step = cbDLTestType->ItemIndex() != lttFrequency;
  sgDynamicLinePar->SetRowCount(step ? 10 : 12);
  sgDynamicLinePar->SetCells(1, 2, General(step ? p.TEndStep : p.TEndFreq));
  sgDynamicLinePar->SetCells(1, 5, General(step ? p.dlP0Step : p.dlP0Freq));
  if (step) {
    Row(sgDynamicLinePar, 9, Str(2389) + " Ts" + " (" + Str(2320) + ")", General(p.dlTs));
  } else {
    Row(sgDynamicLinePar, 9, Str(2317) + " (" + Str(10503) + "/" + Str(1895) + ")", General(p.FRate));
    Row(sgDynamicLinePar, 10, Str(2318) + " (" + Str(10503) + ")", General(p.F0));
    Row(sgDynamicLinePar, 11, Str(2319) + " (" + Str(2324) + ")", General(p.PAmpl));
  }
  base::AutoSizeGridColumns(*sgDynamicLinePar);
  base::AutoSizeGridColumns(*sgSolver);
  sgSolver->SetColWidths(0, sgDynamicLinePar->ColWidths(0));
}

// Text that is no number is ignored and the last good value stays in force. Quantities without a
// meaningful sign are stored as magnitudes, so "-5" for a diameter counts as 5. Limits act on the
// stored value, not on the cell: a static length of 0.01 is computed as 0.05 while the cell keeps
// its text.
void TPSLinePlayerForm::GridEntry(ui::TStringGrid* G, int R, const std::string& Text) {
  double v = 0;
  if (!ParseNumber(Text, v)) return;
  TLinePlayerParams& p = Bench.P;
  const double a = std::abs(v);
  if (G == sgLinePar) {
    switch (R) {
      case 1: p.p1max = v; break;
      case 2: p.p2 = v; break;
      case 3: p.L = std::max(v, 0.05); break;
      case 4: p.D = a; break;
      case 5: p.e_d = a; break;
    }
  } else if (G == sgOrificePar) {
    switch (R) {
      case 1: p.p1maxOri = v; break;
      case 2: p.p2Ori = v; break;
      case 3: p.DOri = a; break;
      case 4: p.Cd = a; break;
      case 5: p.C = a; break;
      case 6: p.Cdivd2 = a; break;
      case 7: p.b = a; break;
    }
  } else if (G == sgDynamicLinePar) {
    const bool step = cbDLTestType->ItemIndex() != lttFrequency;
    switch (R) {
      case 1: p.dlN = v; break;
      case 2: (step ? p.TEndStep : p.TEndFreq) = v; break;
      case 3: p.dT = a / 1000; break;
      // An entry of 0.4 rounds to 0 and is then raised to 1 by ClampDynamic.
      case 4: p.NSect = RoundHalfEven(v); break;
      case 5: (step ? p.dlP0Step : p.dlP0Freq) = v; break;
      case 6: p.dlL = a; break;
      case 7: p.dlD = a; break;
      case 8: p.dlE_D = a; break;
      case 9: (step ? p.dlTs : p.FRate) = a; break;
      case 10: if (!step) p.F0 = a; break;
      case 11: if (!step) p.PAmpl = a; break;
    }
    p.ClampDynamic();
  } else if (G == sgSolver) {
    switch (R) {
      case 1: p.SolverError = a; break;
      case 2: p.MaxStep = a; break;
      case 3: p.MaxIter = RoundHalfEven(v); break;
      case 4: p.DrawStep = a; break;
    }
    p.ClampSolver();
  }
}

void TPSLinePlayerForm::SetStaticAxisLabels() {
  GrWindow->SetDimMarkAbscissa(Str(2315) + ", " + Str(2324));
  GrWindow->SetDimMarkOrdinate(Str(2316) + ", " + Str(2353));
}

void TPSLinePlayerForm::SetTestAxisLabels() {
  if (cbDLTestType->ItemIndex() != lttFrequency) {
    GrWindow->SetDimMarkAbscissa(Str(662) + ", " + Str(1895));
    GrWindow->SetDimMarkOrdinate(Str(2311) + ", " + Str(2324));
  } else {
    // The condition must match the one in RunDynamic, which sends the present frequency as X when
    // FRate is above zero and the time otherwise.
    GrWindow->SetDimMarkAbscissa(Bench.P.FRate > 0 ? Str(86) + ", " + Str(10503) : Str(662) + ", " + Str(1895));
    GrWindow->SetDimMarkOrdinate(Str(2312));
  }
}

// Serves both the button and a page change. During a run it just requests the stop and returns, so
// the newly chosen page is drawn by the next click or page change.
void TPSLinePlayerForm::btnDrawClick() {
  if (IsProcess()) {
    Bench.ShouldBreak = true;
    return;
  }
  if (PageControl->ActivePageIndex() == 2) {
    DrawDynamic();
  } else {
    SetStaticAxisLabels();
    DrawStaticCharacteristics();
  }
}

// Choosing a page draws it at once; for the dynamic page this starts a run.
void TPSLinePlayerForm::TabChanged() { btnDrawClick(); }

// The axis labels are left to the caller. The check box has no handler of its own, so a change of
// the friction form shows at the next drawing.
void TPSLinePlayerForm::DrawStaticCharacteristics() {
  GrWindow->BeginUpdate();
  GrWindow->Clear();
  const bool orifices = PageControl->ActivePageIndex() == 1;
  for (const TPlayerCurve& c : Bench.StaticCharacteristics(orifices, cbNikuradse->Checked())) {
    auto* v = new graphs::TCustomGraphVar;
    v->SetCaption(c.Caption);
    v->SetStatic(true);
    results::TSingleArray x, y;
    for (size_t i = 0; i < c.X.size(); ++i) {
      x.push_back(float(c.X[i]));
      y.push_back(float(c.Y[i]));
    }
    v->AddValuesFromArray(x, y);
    GrWindow->AddGraphVar(v, true);
  }
  GrWindow->Refresh();
  GrWindow->SetFullView(false);
  GrWindow->EndUpDate();
}

void TPSLinePlayerForm::DrawDynamic() {
  // Messages are processed from here on: a click meanwhile asks the stop
  // and starts no second run.
  fDrawing = true;
  Bench.ShouldBreak = false;
  const std::string caption = btnDraw->Caption();
  btnDraw->SetCaption(Str(91));
  SetTestAxisLabels();
  const bool step = cbDLTestType->ItemIndex() != lttFrequency;
  GrWindow->BeginUpdate();
  GrWindow->Clear();
  GrWindow->EndUpDate();
  auto* a = new graphs::TCustomGraphVar;
  a->SetCaption(Str(2313));
  GrWindow->AddGraphVar(a, true);
  graphs::TCustomGraphVar* b = nullptr;
  if (step) {
    b = new graphs::TCustomGraphVar;
    b->SetCaption(Str(2314));
    GrWindow->AddGraphVar(b, true);
  }
  // The frequency test creates no second curve, so b is null there and the NaN passed as B is
  // never plotted.
  Bench.OnPoint = [this, a, b](double X, double A, double B) {
    if (b) b->AddXY(float(X), float(B));
    a->AddXY(float(X), float(A));
    GrWindow->RaiseAddPoints(false);
  };
  Bench.ProcessMessages = [] { ui::Application().ProcessMessages(); };
  Bench.OnError = [](int Code) {
    platform::TMessageRequest r;
    r.Kind = platform::TDialogKind::MessageBox;
    r.Text = "Internal error = " + std::to_string(Code);
    platform::ShowMessageRequest(r);
  };
  // Returns when the test has ended, failed or been stopped; until then the button carries the
  // text set above and a click on it stops the run.
  Bench.RunDynamic(step ? lttStep : lttFrequency);
  // The callback holds plain pointers to this run's two curves and must not outlive the run.
  Bench.OnPoint = nullptr;
  Bench.ProcessMessages = nullptr;
  GrWindow->Refresh();
  GrWindow->SetFullView(false);
  btnDraw->SetEnabled(true);
  btnDraw->SetCaption(caption);
  fDrawing = false;
  // A close during the run was put off by OnClose and is made up for here. It comes last, after
  // fDrawing is cleared, because the form is then due to be freed and its members should not be
  // touched again.
  if (fCloseAfterRun) {
    fCloseAfterRun = false;
    Close();
  }
}

// An open player is brought forward with its entries kept, and Owner is ignored then. A new one
// needs no Show here, since its constructor ends with that.
TPSLinePlayerForm* ShowPSLinePlayer(ui::TComponent* Owner) {
  if (PSLinePlayerForm) {
    PSLinePlayerForm->Show();
    PSLinePlayerForm->BringToFront();
    return PSLinePlayerForm;
  }
  PSLinePlayerForm = new TPSLinePlayerForm(Owner);
  return PSLinePlayerForm;
}

}  // namespace zq::modules::pneumatics
