/*
 * Builds two data editors, one for a parameter set with a list of ready-made terrains and one for
 * a list of curves. In the first, SetData fills the name box and reads the terrain file again; a
 * choice in the list writes its row into the set and passes the same set through SetData once
 * more. DataArray and the entries of the combo box share one index, so they must be cleared and
 * extended together. In the second, SetToolData copies the data into the controls, and the click
 * handlers write changes back.
 */
#include "simshell/ui/TerrainDataForm.h"

#include <cmath>
#include <fstream>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "curves/ContinuumList.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "sim/contact/pointsets/BekkerSoil.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/FormControls.h"

namespace zq::simshell {

namespace {
std::string Msg(int N) { return base::LocalisedStrings(N); }
}  // namespace

std::string TTerrainDataForm::TerrainFile;

TTerrainDataForm::TTerrainDataForm(ui::TComponent* Owner) : TCustomDataForm(Owner) {
  SetName("TerrainDataForm");
  SetCaption(Msg(70091));
  Panel1 = Make<ui::TPanel>(this, this, "Panel1");
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(32);
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetCaption("");
  lbDataName = Make<ui::TLabel>(this, Panel1, "lbDataName");
  lbDataName->SetCaption("Имя");
  lbDataName->SetBounds(6, 9, 30, 16);
  btnShowPlot = Make<ui::TSpeedButton>(this, Panel1, "btnShowPlot");
  btnShowPlot->SetBounds(40, 4, 24, 24);
  btnShowPlot->SetIconName("kinemorph/graph");
  btnShowPlot->SetHint("Построить график");
  btnShowPlot->ShowHint = true;
  btnShowPlot->SetFlat(true);
  btnShowPlot->OnClick = [this](TObject*) { btnShowPlotClick(); };
  cbTerrainList = Make<ui::TComboBox>(this, Panel1, "cbTerrainList");
  cbTerrainList->SetStyle(ui::csDropDownList);
  cbTerrainList->SetBounds(68, 5, 220, 22);
  cbTerrainList->SetHint("Выбрать из списка параметров");
  cbTerrainList->ShowHint = true;
  cbTerrainList->OnSelect = [this](TObject*) { cbTerrainListClick(); };
  edDataName = Make<ui::TEdit>(this, Panel1, "edDataName");
  edDataName->SetBounds(292, 5, 200, 22);
  Panel1->OnResize = [this](TObject*) { Panel1Resize(); };
  // The parameter panel starts below the name panel, which would otherwise cover its top 32 units.
  PanelForTTData->SetTop(Panel1->Height());
  SetClientSize(560, 360);
}

TTerrainDataForm::~TTerrainDataForm() {
  // Drops the handler that captures this form: a plot window destroyed after this point would
  // otherwise write to PlotWindow of a dying form.
  if (PlotWindow) PlotWindow->OnDestroyWindow = {};
}

// The name box takes the rest of the panel with a margin of 3 but stays at least 20 wide: a panel
// of 560 gives 560 - 3 - 292 = 265.
void TTerrainDataForm::Panel1Resize() { edDataName->SetWidth(std::max(20, Panel1->Width() - 3 - edDataName->Left())); }

void TTerrainDataForm::SetData(model::TCustomDataSet* Value) {
  TCustomDataForm::SetData(Value);
  // Null for a set of another class; the list still works for such a set, while the name and the
  // plot are skipped.
  fBekkerData = dynamic_cast<sim::TBekkerData*>(Value);
  // Without a set there is no parameter count to read the file by, so the list stays as it was.
  if (!Value) return;
  cbTerrainList->Items().Clear();
  DataArray.clear();
  if (fBekkerData) edDataName->SetText(fBekkerData->DataName);
  ReadTerrainList();
}

void TTerrainDataForm::ReadTerrainList() {
  // The path is worked out at each read, so a change of TerrainFile takes effect at the next
  // SetData.
  const std::string file = TerrainFile.empty() ? base::LibraryDirectory + "/TerrainValues.txt" : TerrainFile;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // The message stands in the box, which offers nothing to choose.
    cbTerrainList->SetStyle(ui::csDropDown);
    cbTerrainList->SetCaption(Msg(722));
    cbTerrainList->SetEnabled(false);
    return;
  }
  cbTerrainList->SetStyle(ui::csDropDownList);
  cbTerrainList->SetEnabled(true);
  const int nReal = fData->NReal();
  std::string line;
  bool heading = true;
  while (std::getline(in, line)) {
    // The first line is dropped whatever it holds, even when it is blank.
    if (heading) {
      heading = false;
      continue;
    }
    // The file is opened in binary mode, so the carriage return of a CRLF line end arrives with
    // the text and is cut here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty()) continue;
    std::string name = line, numbers = line;
    const size_t q = line.find('"');
    // The line splits at its first quote: 25 1.5 2 "Clay" gives the numbers 25, 1.5 and 2 and the
    // name "Clay". Without a quote the whole line serves as both.
    if (q != std::string::npos) {
      name = line.substr(q);
      numbers = line.substr(0, q);
    }
    base::TSingleArray values;
    base::ParseSingleList(numbers, values, ' ');
    // A row needs the leading number and one value per parameter, so with 6 parameters at least 7
    // numbers. Shorter rows are skipped before either list grows, which keeps the indices equal;
    // surplus numbers are ignored.
    if (int(values.size()) < nReal + 1) continue;
    std::string entry = base::UnquoteValue(name);
    // A leading 25 adds ": 25" to the entry, while 0.5 adds nothing.
    if (std::fabs(values[0]) > 1) entry += ": " + FloatToStrF(values[0], ffFixed, 4, 0);
    cbTerrainList->Items().Add(entry);
    std::vector<double> row;
    // Starts at 1 because values[0] is the leading number and no parameter, so row[0] belongs to
    // parameter 0.
    for (int i = 1; i <= nReal; ++i) row.push_back(values[size_t(i)]);
    DataArray.push_back(row);
  }
  cbTerrainList->SetItemIndex(-1);
}

void TTerrainDataForm::cbTerrainListClick() {
  const int k = cbTerrainList->ItemIndex();
  // The bound is that of DataArray, which is empty when the file could not be opened.
  if (!fData || k < 0 || k >= int(DataArray.size())) return;
  // Takes the text of the entry as shown, with the leading number if one was added.
  if (fBekkerData) fBekkerData->DataName = cbTerrainList->Items()[k];
  for (int i = 0; i < fData->NReal(); ++i) fData->SetRealValues(i, DataArray[size_t(k)][size_t(i)]);
  // Shows the new values, but also rebuilds the list and DataArray and clears the selection, so k
  // means nothing after this call.
  SetData(fData);
}

void TTerrainDataForm::btnShowPlotClick() {
  if (!fBekkerData) return;
  if (!PlotWindow) {
    PlotWindow = new graphs::TZQDragDropGraphs(this);
    PlotWindow->Static = true;
    // Once the window is destroyed the pointer is cleared, and the next click makes a new one
    // instead of using a dead one.
    PlotWindow->OnDestroyWindow = [this](TObject*) { PlotWindow = nullptr; };
    PlotWindow->SetCaption(Msg(70093));
    PlotWindow->SetOfsTop(5);
    PlotWindow->SetOfsBottom(5);
    PlotWindow->SetOfsLeft(25);
    PlotWindow->SetOfsRight(5);
    PlotWindow->AutoScaleX = false;
    PlotWindow->AutoScaleY = false;
    PlotWindow->ManualScaleX = 0;
    PlotWindow->ManualScaleY = 0;
    PlotWindow->SetDimMarkAbscissa(Msg(70094) + ", " + Msg(70102));
    PlotWindow->SetDimMarkOrdinate(Msg(70095) + ", " + Msg(70096));
  }
  // Stays paired with EndUpDate below; nothing returns between the two.
  PlotWindow->BeginUpdate();
  PlotWindow->Refresh();
  auto* v = new graphs::TCustomGraphVar;
  v->fOnGetAvailDropTargets = [](TObject* D, results::TAvailDropTarget& T) { VarAvailDropTargets(D, T); };
  v->SetStatic(true);
  v->SetCaption(edDataName->Text());
  v->SetName(edDataName->Text());
  results::TSingleArray xs, ys;
  for (int i = 0; i <= 500; ++i) {
    // The abscissa is 1000 times the sinkage given to Pressure: i = 250 plots x = 50 for a sinkage
    // of 0.05, and the curve ends at x = 100 for 0.1.
    xs.push_back(float(i / 5.0));
    ys.push_back(float(fBekkerData->Pressure(0.1, i / 5000.0)));
  }
  v->AddValuesFromArray(xs, ys);
  PlotWindow->AddGraphVar(v, true);
  PlotWindow->SetFullView(false);
  PlotWindow->EndUpDate();
  PlotWindow->Show();
}

// ------------------------------------------------------------------ curve lists

TCurveListDataForm::TCurveListDataForm(ui::TComponent* Owner) : TCustomToolDataForm(Owner) {
  SetName("CurveListDataForm");
  SetCaption(Msg(747));
  rgAbscissaType = Make<ui::TRadioGroup>(this, PanelData, "rgAbscissaType");
  rgAbscissaType->SetAlign(ui::alTop);
  rgAbscissaType->SetHeight(48);
  rgAbscissaType->SetCaption("Тип зависимости");
  rgAbscissaType->SetColumns(2);
  rgAbscissaType->Items().Add("Время");
  rgAbscissaType->Items().Add("Путь");
  rgAbscissaType->OnClick = [this](TObject*) { rgAbscissaTypeClick(); };
  Panel1 = Make<ui::TPanel>(this, PanelData, "Panel1");
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(56);
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetCaption("");
  Label3 = Make<ui::TLabel>(this, Panel1, "Label3");
  Label3->SetCaption("Ввод/редактирование данных");
  Label3->SetBounds(6, 6, 300, 16);
  ceNumericData = Make<ui::TComboEdit>(this, Panel1, "ceNumericData");
  ceNumericData->SetBounds(6, 26, 300, 22);
  ceNumericData->SetReadOnly(true);
  ceNumericData->OnButtonClick = [this](TObject*) { ceNumericDataButtonClick(); };
  PanelData->OnResize = [this](TObject*) { rgAbscissaType->SetWidth(rgAbscissaType->Width() + 1); };
}

void TCurveListDataForm::SetToolData(model::TCustomToolData* Value) {
  TCustomToolDataForm::SetToolData(Value);
  CurveListData = dynamic_cast<model::TCurveListData*>(Value);
  if (!CurveListData) return;
  rgAbscissaType->SetEnabled(CurveListData->UseAbscissaType);
  // The enum value is used as the item index, so the order in which the constructor adds the items
  // must match the order of TAbscissaType.
  rgAbscissaType->SetItemIndex(int(CurveListData->AbscissaType));
  ceNumericData->SetText(Msg(747) + std::to_string(CurveListData->CurveList.Count()));
}

void TCurveListDataForm::RefreshData() { SetToolData(fToolData); }

void TCurveListDataForm::rgAbscissaTypeClick() {
  // An index of -1 means no item is chosen and must not be cast to an abscissa type.
  if (!CurveListData || rgAbscissaType->ItemIndex() < 0) return;
  const auto kind = model::TAbscissaType(rgAbscissaType->ItemIndex());
  if (kind != CurveListData->AbscissaType) CurveListData->AbscissaType = kind;
}

void TCurveListDataForm::ceNumericDataButtonClick() {
  if (!CurveListData) return;
  auto* editor = new graphs::TCurveEditorFrm(this);
  if (!CurveListData->Comment.empty()) editor->SetCaption(editor->Caption() + " - " + CurveListData->Comment);
  editor->fGrWin->SetFunctionOnly(true);
  editor->SetMultiCurves(true);
  editor->SetCurveSet({curves::ctLine, curves::ctSpline1});
  editor->EditContinuumList(CurveListData->CurveList);
  // CurveList is written here only after OK and only if the editor has a list; the count in the
  // box is then renewed to match.
  if (editor->ShowModal() == ui::mrOk && editor->ContinuumList()) {
    CurveListData->CurveList.Assign(*editor->ContinuumList());
    ceNumericData->SetText(Msg(747) + std::to_string(CurveListData->CurveList.Count()));
  }
}

void RegisterTerrainAndCurveListForms() {
  // The captureless lambdas act as factories: the registry gets the class name as a key and makes
  // the form when it is needed.
  RegisterDataForm("TTerrainDataForm", [](ui::TComponent* O) -> TCustomDataForm* { return new TTerrainDataForm(O); });
  RegisterToolDataForm("TCurveListDataForm",
                       [](ui::TComponent* O) -> TCustomToolDataForm* { return new TCurveListDataForm(O); });
}

}  // namespace zq::simshell
