/*
 * Shows a data set in grids of identifiers, numbers, tables and curves, writes typed values back
 * to it and plots its tables. CreateDataForm finds a factory by the set's DataFormRef, falls back
 * to the general form, and hands the set to SetData, which fills and lays out the page. Edits come
 * back through the grids' numeric events; these compare the cell with fWritten, the record of
 * texts the form itself put there, so that a rounded display is not stored as input. Table plots
 * run from NewPlotWindow through AddTableCurve to FinishPlot, which have to be called in that
 * order. A second registry serves tool data forms, which have no general fallback.
 */
#include "simshell/ui/CustomDataForm.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "forms/ElemListFrm.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "model/data/DataSets.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "base/Messages.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"
#include "results/VarValues.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "simshell/ui/FormControls.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TerrainDataForm.h"

namespace zq::simshell {

namespace {

std::string Msg(int N) { return base::LocalisedStrings(N); }

// Argument values in curve names.
std::string ArgText(double v) { return FloatToStrF(v, ffGeneral, 5, 2); }

// The map lives inside a function so that it exists at the first registration, even when that
// comes from the static initialisation of another unit.
std::map<std::string, TDataFormFactory>& DataForms() {
  static std::map<std::string, TDataFormFactory> m;
  return m;
}
// Kept apart from DataForms, so one name may stand for a data form and a tool form at the same
// time.
std::map<std::string, TToolDataFormFactory>& ToolDataForms() {
  static std::map<std::string, TToolDataFormFactory> m;
  return m;
}

// 101 abscissae from Lo to Hi, both ends included.
double Abscissa(double Lo, double Hi, int i) { return Lo + (Hi - Lo) * i / 100.0; }

}  // namespace

namespace {
// The grid fills the group box below its title (and Above pixels more),
// following the box's size.
void InsideGroup(ui::TGroupBox* Box, ui::TControl* Grid, int Above) {
  // 18 pixels are left for the box title. For the table grid, Above = 30 makes room for the tool
  // panel: in a box of 540 by 220 the grid starts at 48 and measures 528 by 166.
  const int top = 18 + Above;
  Grid->SetBounds(6, top, Box->Width() - 12, Box->Height() - top - 6);
  // The anchors hold the margins that exist when the box is resized, so the bounds have to be set
  // first, against the box's current size.
  Grid->SetAnchors({ui::akLeft, ui::akTop, ui::akRight, ui::akBottom});
}
}  // namespace

// Eight significant digits, so a cell can show less than the table holds: 0.123456789 appears as
// 0.12345679. WrittenByForm exists because of this difference.
std::string TCustomDataForm::NumberText(double Value) { return FloatToStrF(Value, ffGeneral, 8, 8); }

TCustomDataForm::TCustomDataForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("CustomDataForm");
  SetCaption(Msg(335));
  SetClientSize(560, 600);
  PanelForTTData = Make<ui::TPanel>(this, this, "PanelForTTData");
  PanelForTTData->SetAlign(ui::alClient);
  PanelForTTData->SetBevelOuter(ui::bvNone);
  PanelForTTData->SetCaption("");
  pcTestDescription = Make<ui::TPageControl>(this, PanelForTTData, "pcTestDescription");
  pcTestDescription->SetAlign(ui::alClient);
  tsTestParameters = pcTestDescription->AddPage("Параметры");
  tsTestParameters->SetName("tsTestParameters");
  PanelForData = Make<ui::TPanel>(this, tsTestParameters, "PanelForData");
  PanelForData->SetAlign(ui::alClient);
  PanelForData->SetBevelOuter(ui::bvNone);
  PanelForData->SetCaption("");

  PanelForCurveData = Make<ui::TPanel>(this, PanelForData, "PanelForCurveData");
  PanelForCurveData->SetAlign(ui::alTop);
  PanelForCurveData->SetHeight(30);
  PanelForCurveData->SetBevelOuter(ui::bvNone);
  PanelForCurveData->SetCaption("");
  cbCurveNames = Make<ui::TComboBox>(this, PanelForCurveData, "cbCurveNames");
  cbCurveNames->SetStyle(ui::csDropDownList);
  cbCurveNames->SetBounds(4, 4, 200, 22);
  cbCurveNames->OnChange = [this](TObject*) { cbCurveNamesChange(); };
  ceCurveData = Make<ui::TComboEdit>(this, PanelForCurveData, "ceCurveData");
  ceCurveData->SetBounds(210, 4, 200, 22);
  // The curve's field reaches the panel's right edge ("Curve of 12 points"
  // shows whole): its width follows the panel's, which is laid out only
  // once the form is.
  PanelForCurveData->OnResize = [this](TObject*) {
    // With a client width of 560 and the field at 210 the result is 346, which leaves 4 pixels at
    // the right. The lower limit of 0 covers a panel narrower than the field's left edge.
    ceCurveData->SetWidth(std::max(0, PanelForCurveData->ClientWidth() - ceCurveData->Left() - 4));
  };
  // The text is a summary made by ComboEditText, not data; the curve itself is changed through the
  // button.
  ceCurveData->SetReadOnly(true);
  ceCurveData->SetText("");
  ceCurveData->OnButtonClick = [this](TObject*) { ceCurveDataButtonClick(); };

  gbIdentData = Make<ui::TGroupBox>(this, PanelForData, "gbIdentData");
  gbIdentData->SetCaption("Идентификаторы");
  gbIdentData->SetBounds(0, 0, 540, 200);
  gbIdentData->SetAlign(ui::alClient);
  sgIdentData = Make<base::TZQStringGrid>(this, gbIdentData, "sgIdentData");
  InsideGroup(gbIdentData, sgIdentData, 0);
  sgIdentData->SetColCount(3);
  sgIdentData->SetRowCount(2);
  sgIdentData->SetFixedCols(1);
  sgIdentData->SetFixedRows(1);
  // These widths are starting values; FitColumns replaces them once SetData has identifiers to
  // show.
  sgIdentData->SetColWidths(0, 150);
  sgIdentData->SetColWidths(1, 125);
  sgIdentData->SetColWidths(2, 99);
  sgIdentData->SetStringCols("1");
  sgIdentData->SetNumericCols("2");
  // Typing is limited to the number in column 2. The assignment in column 1 changes by double
  // click or through the popup menu, because it has to name an existing identifier.
  sgIdentData->OnCanEdit = [](TObject*, int ACol, int, bool& Allowed) { Allowed = ACol == 2; };
  // The numeric event passes the row first and the column second, while Cells, SetCellByForm and
  // OnCanEdit take the column first. Keep the two orders apart when adding handlers.
  sgIdentData->OnSetNumericData = [this](int r, int c, double v) { sgIdentDataSetNumericData(r, c, v); };
  sgIdentData->OnDblClick = [this](TObject*) { sgIdentDataDblClick(); };

  Splitter1 = Make<ui::TSplitter>(this, PanelForData, "Splitter1");
  Splitter1->SetAlign(ui::alBottom);
  Splitter1->SetVisible(false);

  gbRealData = Make<ui::TGroupBox>(this, PanelForData, "gbRealData");
  gbRealData->SetCaption("Числовые параметры");
  gbRealData->SetBounds(0, 0, 540, 160);
  gbRealData->SetAlign(ui::alBottom);
  sgRealData = Make<base::TZQStringGrid>(this, gbRealData, "sgRealData");
  InsideGroup(gbRealData, sgRealData, 0);
  sgRealData->SetColCount(2);
  sgRealData->SetRowCount(2);
  sgRealData->SetFixedCols(1);
  sgRealData->SetFixedRows(1);
  sgRealData->SetColWidths(0, 220);
  sgRealData->SetColWidths(1, 110);
  sgRealData->SetNumericCols("1");
  sgRealData->OnSetNumericData = [this](int r, int c, double v) { sgRealDataSetNumericData(r, c, v); };
  // A number still waiting in the current cell when the focus leaves the grid is stored by this
  // handler.
  sgRealData->OnExitEx = [this](TObject*) { sgRealDataExit(); };

  PanelForData->OnResize = [this](TObject*) { PanelForData->Realign(); };
  Splitter2 = Make<ui::TSplitter>(this, PanelForData, "Splitter2");
  Splitter2->SetAlign(ui::alBottom);

  gbTableData = Make<ui::TGroupBox>(this, PanelForData, "gbTableData");
  gbTableData->SetCaption("Табличные данные");
  gbTableData->SetBounds(0, 0, 540, 220);
  gbTableData->SetAlign(ui::alBottom);
  gbTableData->SetVisible(false);
  PanelTools = Make<ui::TPanel>(this, gbTableData, "PanelTools");
  PanelTools->SetBounds(6, 18, 528, 30);
  PanelTools->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  PanelTools->SetBevelOuter(ui::bvNone);
  PanelTools->SetCaption("");
  int x = 2;
  // Each button moves x on by 30, so the controls after the three buttons start from x = 92. The
  // row count then stands at 108, the column count at 178 and the table list at 234.
  auto button = [&](const char* Name, const char* Icon, const char* Hint) {
    auto* b = Make<ui::TSpeedButton>(this, PanelTools, Name);
    b->SetBounds(x, 3, 24, 24);
    b->SetIconName(Icon);
    b->SetHint(Hint);
    b->ShowHint = true;
    x += 30;
    return b;
  };
  sbOpenData = button("sbOpenData", "document-open", "Прочитать конфигурацию из файла");
  sbSaveData = button("sbSaveData", "document-save", "Записать конфигурацию в файл");
  btnDrawData = button("btnDrawData", "kinemorph/graph", "Графики данных");
  btnDrawData->OnClick = [this](TObject*) { btnDrawDataClick(); };
  lbRowCount = Make<ui::TLabel>(this, PanelTools, "lbRowCount");
  lbRowCount->SetCaption("n");
  lbRowCount->SetBounds(x + 4, 8, 10, 16);
  seRowCount = Make<ui::TRxSpinEdit>(this, PanelTools, "seRowCount");
  seRowCount->SetBounds(x + 16, 4, 50, 22);
  seRowCount->SetHint("Число строк");
  seRowCount->ShowHint = true;
  // The two counters report the table size that ShowTableData puts into them; this form does not
  // read a size back from them.
  seRowCount->SetEnabled(false);
  x += 70;
  lbColCount = Make<ui::TLabel>(this, PanelTools, "lbColCount");
  lbColCount->SetCaption("m");
  lbColCount->SetBounds(x + 4, 8, 10, 16);
  seColCount = Make<ui::TRxSpinEdit>(this, PanelTools, "seColCount");
  seColCount->SetBounds(x + 16, 4, 50, 22);
  seColCount->SetHint("Число столбцов");
  seColCount->ShowHint = true;
  seColCount->SetEnabled(false);
  x += 72;
  cbTableName = Make<ui::TComboBox>(this, PanelTools, "cbTableName");
  cbTableName->SetStyle(ui::csDropDownList);
  cbTableName->SetBounds(x, 4, 180, 22);
  cbTableName->OnChange = [this](TObject*) {
    // Choosing the table already shown does not load it again, and an index of -1, no choice, is
    // ignored.
    if (cbTableName->ItemIndex() >= 0 && cbTableName->ItemIndex() != fITableData) SetITableData(cbTableName->ItemIndex());
  };
  sgVariables = Make<base::TZQStringGrid>(this, gbTableData, "sgVariables");
  InsideGroup(gbTableData, sgVariables, 30);
  sgVariables->SetFixedCols(0);
  sgVariables->SetFixedRows(0);
  sgVariables->OnCanEdit = [this](TObject*, int ACol, int ARow, bool& Allowed) {
    // This is the one rule for editable table cells; ShowTableData and sgVariablesSetNumericData
    // ask it through the same event. The corner cell holds a name, and a tdt3 table has a second
    // name below it, so there cells (0,0) and (0,1) are closed.
    model::TTableData* t = CurrentTable();
    Allowed = !(ACol == 0 && (ARow == 0 || (ARow == 1 && t && t->TableType() == model::tdt3)));
  };
  sgVariables->OnSetNumericData = [this](int r, int c, double v) { sgVariablesSetNumericData(r, c, v); };
  sgVariables->OnKeyDownEx = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) {
    const bool shiftIns = Key == ui::VK_INSERT && Shift.Contains(ui::ssShift);
    const bool ctrlV = Key == 'V' && Shift.Contains(ui::ssCtrl);
    if (shiftIns || ctrlV) {
      PasteTable();
      // Clearing the key keeps the grid from handling the same keystroke after the whole table has
      // been pasted.
      Key = 0;
    }
  };

  // The two commands plot directly for a 2D table. For a tdt3 table BuildSliceMenus turns them
  // into submenus with one entry for each slice.
  puTablePlot = new ui::TPopupMenu(this);
  puTablePlot->SetName("puTablePlot");
  miRowPlot = ui::AddMenuItem(puTablePlot->Items(), "miRowPlot", "По строкам...", "",
                              [this](TObject*) { miRowPlotClick(); });
  miColPlot = ui::AddMenuItem(puTablePlot->Items(), "miColPlot", "По столбцам...", "",
                              [this](TObject*) { miColPlotClick(); });

  puIdents = new ui::TPopupMenu(this);
  puIdents->SetName("puIdents");
  miAssigneIdentifier = ui::AddMenuItem(puIdents->Items(), "miAssigneIdentifier", "Назначить идентификатор", "",
                                        [this](TObject*) { sgIdentDataDblClick(); });
  miDeleteIdentAssignmemt = ui::AddMenuItem(puIdents->Items(), "miDeleteIdentAssignmemt", Msg(2047), "",
                                            [this](TObject*) { miDeleteIdentAssignmemtClick(); });
  // The delete command's visibility depends on the selected row, so it is worked out each time the
  // menu opens.
  puIdents->OnPopup = [this](TObject*) { puIdentsPopup(); };
  sgIdentData->SetPopupMenu(puIdents);

  // FormCreate: headers and the identifier command.
  sgIdentData->SetCells(0, 0, Msg(261));
  sgIdentData->SetCells(1, 0, Msg(736));
  sgIdentData->SetCells(2, 0, Msg(335));
  sgRealData->SetCells(0, 0, Msg(261));
  sgRealData->SetCells(1, 0, Msg(335));
  // The form can be built without a model, or with a model object of another type; the command
  // then keeps its default state. Otherwise it is enabled when the model has at least one
  // identifier to offer.
  if (model::SimulationDataServices.ModelObject &&
      dynamic_cast<model::TZQMBSObject*>(model::SimulationDataServices.ModelObject()))
    miAssigneIdentifier->SetEnabled(IdentNameList()->Count() > 0);
}

// The name tree's lists own their branches: freeing the outer list frees
// the whole tree.
TCustomDataForm::~TCustomDataForm() = default;

// The model is asked once, on the first call, and the list is kept by the form. A flag of its own
// records the attempt, so a null answer is not asked for again. Callers get an empty list instead
// of null when there is no model.
TStringList* TCustomDataForm::IdentNameList() {
  if (!fIdentNameListBuilt) {
    fIdentNameListBuilt = true;
    auto* m = model::SimulationDataServices.ModelObject
                  ? dynamic_cast<model::TZQMBSObject*>(model::SimulationDataServices.ModelObject())
                  : nullptr;
    if (m) fIdentNameList = m->GetIdentNameList(false, false);
  }
  if (!fIdentNameList) fIdentNameList = std::make_unique<TStringList>();
  return fIdentNameList.get();
}

// ------------------------------------------------------------------ cells

void TCustomDataForm::SetCellByForm(ui::TStringGrid* Grid, int Col, int Row, const std::string& Text) {
  Grid->SetCells(Col, Row, Text);
  // Recording the text next to the write is what lets WrittenByForm tell the form's own output
  // from typing. A cell filled with plain SetCells counts as typed.
  fWritten[Grid][{Col, Row}] = Text;
}

// True while the cell still shows the text the form last recorded for it. Without this test,
// merely leaving a cell that shows 0.12345679 would replace a stored 0.123456789 by the rounded
// number.
bool TCustomDataForm::WrittenByForm(ui::TStringGrid* Grid, int Col, int Row) const {
  auto g = fWritten.find(Grid);
  if (g == fWritten.end()) return false;
  auto c = g->second.find({Col, Row});
  // The comparison is by text, so typing exactly what was shown counts as no edit, while 2.0 typed
  // over 2 goes on to the value checks.
  return c != g->second.end() && c->second == Grid->Cells(Col, Row);
}

// Sets each column to its widest text plus Extra pixels: texts of 40 and 75 pixels with Extra = 20
// give 95. A column of empty cells becomes Extra wide.
void TCustomDataForm::FitColumns(ui::TStringGrid* Grid, int Extra) {
  ui::TCanvas& c = Grid->Canvas();
  for (int col = 0; col < Grid->ColCount(); ++col) {
    int w = 0;
    for (int row = 0; row < Grid->RowCount(); ++row) w = std::max(w, c.TextWidth(Grid->Cells(col, row)));
    Grid->SetColWidths(col, w + Extra);
  }
}

// ------------------------------------------------------------------ SetData

void TCustomDataForm::SetData(model::TCustomDataSet* Value) {
  fData = Value;
  // The old record describes cells of the previous set or unit system; left in place, it could
  // make a new input look like the form's own text.
  fWritten.clear();
  if (!fData) return;
  const int ni = fData->NIdents();
  gbIdentData->SetVisible(ni > 0);
  Splitter1->SetVisible(ni > 0);
  // When the set does not let identifier values be changed, the numeric column goes. The ColCount
  // tests here and in AssignIdentifier then skip writing to it.
  if (!fData->ChangeIdentValues) sgIdentData->SetColCount(2);
  // Row 0 is the header, so item i stands in row i + 1. The event handlers take 1 off the row to
  // get back to the index.
  sgIdentData->SetRowCount(ni + 1);
  for (int i = 0; i < ni; ++i) {
    model::TIdentifierData* d = fData->GetIdentifierData(i);
    sgIdentData->SetCells(0, i + 1, d->GetDisplayNameLabel(FUnitSystem));
    sgIdentData->SetCells(1, i + 1, d->GetValueAsString());
    if (sgIdentData->ColCount() > 2)
      SetCellByForm(sgIdentData, 2, i + 1, d->GetIdentValueAsString(FUnitSystem, ffGeneral, 8, 8));
  }
  if (ni > 0) FitColumns(sgIdentData, 60);

  gbRealData->SetVisible(fData->NReal() > 0);
  if (fShouldSetRealData) SetRealData();

  gbTableData->SetVisible(fData->NTableData() > 0);
  if (fData->ArrayDataOnly()) {
    Splitter1->SetVisible(false);
    Splitter2->SetVisible(false);
    gbTableData->SetAlign(ui::alClient);
  }
  cbTableName->Items().Clear();
  for (int i = 0; i < fData->NTableData(); ++i) cbTableName->Items().Add(fData->TableDataList.Get(i)->DisplayName);
  if (fData->NTableData() > 0) {
    // The table is loaded before the list's index is set. If setting the index raises OnChange,
    // fITableData already equals 0 and the handler does not load the table a second time. A reload
    // after a unit or identifier change therefore also returns to the first table.
    SetITableData(0);
    cbTableName->SetItemIndex(0);
  }

  // Layout by content, the first rule that applies.
  if (fData->RealDataOnly()) {
    // A single kind of data takes the whole panel, and with nothing to divide both splitters are
    // hidden.
    Splitter1->SetVisible(false);
    Splitter2->SetVisible(false);
    gbRealData->SetAlign(ui::alClient);
  } else if (fData->IdentDataOnly()) {
    Splitter1->SetVisible(false);
    gbIdentData->SetAlign(ui::alClient);
  } else if (fData->ArrayDataOnly()) {
    Splitter1->SetVisible(false);
    Splitter2->SetVisible(false);
    gbTableData->SetAlign(ui::alClient);
  } else if (ni == 0 && fData->NReal() > 0 && fData->NTableData() > 0) {
    // Without identifiers the numbers take over the client area and the table stays below them, so
    // a client-aligned group is still there to fill the rest of the panel.
    Splitter1->SetVisible(false);
    gbTableData->SetAlign(ui::alBottom);
    gbRealData->SetAlign(ui::alClient);
  } else {
    gbRealData->SetAlign(ui::alBottom);
    if (ni > 0) gbIdentData->SetAlign(ui::alClient);
  }
  // The second splitter sets the height of the table group, so it has no use when that group is
  // hidden or fills the panel.
  Splitter2->SetVisible(Splitter2->Visible() && gbTableData->Visible() && gbTableData->Align() != ui::alClient);
  // ArrangeGroups reads the alignments chosen above, so it has to come after them.
  ArrangeGroups();

  PanelForCurveData->SetVisible(fData->NCurves() > 0);
  cbCurveNames->Items().Clear();
  for (int i = 0; i < fData->NCurves(); ++i) cbCurveNames->Items().Add(fData->CurveDataList.Get(i)->DisplayName);
  if (cbCurveNames->Items().Count() > 0) {
    cbCurveNames->SetItemIndex(0);
    // The handler is called directly, so the curve field is filled whether or not setting the
    // index raises OnChange.
    cbCurveNamesChange();
  }
}

void TCustomDataForm::ArrangeGroups() {
  // Bottom-aligned controls stack by their tops. Each one is aligned again,
  // lowest first, from a top above everything placed: the table group
  // lowest, then the second splitter, the real group and the first
  // splitter.
  const ui::TAlign tableAlign = gbTableData->Align(), realAlign = gbRealData->Align();
  // A splitter aligned to the bottom is as thick as its height, so the thickness is fixed before
  // the alignment is applied again.
  Splitter1->SetHeight(4);
  Splitter2->SetHeight(4);
  // All four controls leave the alignment first. Otherwise aligning one of them would place it
  // against the old positions of the others.
  for (ui::TControl* c : {(ui::TControl*)Splitter1, (ui::TControl*)gbRealData, (ui::TControl*)Splitter2,
                          (ui::TControl*)gbTableData})
    c->SetAlign(ui::alNone);
  // Just the order of these tops matters: the first splitter above the real group, and that above
  // the second splitter. The table group needs no top, as it is aligned first and takes the lowest
  // place.
  Splitter1->SetTop(-40000);
  gbRealData->SetTop(-30000);
  Splitter2->SetTop(-20000);
  gbTableData->SetAlign(tableAlign);
  Splitter2->SetAlign(ui::alBottom);
  gbRealData->SetAlign(realAlign);
  Splitter1->SetAlign(ui::alBottom);
  PanelForData->Realign();
}

void TCustomDataForm::SetRealData() {
  if (!fData) return;
  const int n = fData->NReal();
  // At least one row stays below the fixed header, since a grid needs a row that is not fixed.
  // Three numbers give 4 rows, none gives 2.
  sgRealData->SetRowCount(std::max(n, 1) + 1);
  for (int i = 0; i < n; ++i) {
    auto* d = static_cast<model::TRealData*>(fData->RealDataList.Get(i));
    sgRealData->SetCells(0, i + 1, d->GetDisplayNameLabel(FUnitSystem));
    SetCellByForm(sgRealData, 1, i + 1, d->GetRealValueAsString(FUnitSystem, ffGeneral, 8, 8));
  }
  FitColumns(sgRealData, 60);
}

void TCustomDataForm::SetUnitSystem(int Value) {
  // Labels and numbers both depend on the units, so the whole set is read into the form again. The
  // stored values stay nominal; conversion happens when a cell is written or read.
  FUnitSystem = Value;
  InitCurrentUnits();
}

void TCustomDataForm::InitCurrentUnits() { SetData(fData); }

// ------------------------------------------------------------------ tables

model::TTableData* TCustomDataForm::CurrentTable() const {
  // The one place where the table index is checked. Callers have to test for null, which means no
  // set, no tables or an index outside the list.
  if (!fData || fITableData < 0 || fITableData >= fData->NTableData()) return nullptr;
  return static_cast<model::TTableData*>(fData->TableDataList.Get(fITableData));
}

void TCustomDataForm::SetITableData(int Index) {
  // The index is taken unchecked; if it is out of range, CurrentTable returns null and
  // ShowTableData leaves the grid as it is.
  fITableData = Index;
  ShowTableData();
}

void TCustomDataForm::ShowTableData() {
  model::TTableData* t = CurrentTable();
  if (!t) return;
  auto& written = fWritten[sgVariables];
  // Just this grid's record is dropped; the identifier and number grids are still showing texts
  // the form wrote.
  written.clear();
  const int R = t->DataRowCount(), C = t->DataColCount();
  // The grid keeps one cell even for an empty table; sgVariablesSetNumericData rejects input there
  // by checking against the table's own size.
  sgVariables->SetRowCount(std::max(R, 1));
  sgVariables->SetColCount(std::max(C, 1));
  std::string cols;
  // Builds the list of numeric columns, for three columns "0,1,2,".
  for (int c = 0; c < C; ++c) cols += std::to_string(c) + ",";
  sgVariables->SetNumericCols(cols);
  const bool t3 = t->TableType() == model::tdt3;
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      // Cells the edit rule closes hold names, so no number is written or recorded for them; the
      // names follow after the loop.
      bool editable = true;
      if (sgVariables->OnCanEdit) sgVariables->OnCanEdit(sgVariables, c, r, editable);
      if (editable) SetCellByForm(sgVariables, c, r, NumberText(t->Table[size_t(r)][size_t(c)]));
    }
  sgVariables->SetCells(0, 0, t->ZeroCellName);
  // The second name needs a row 1, which a table of one row does not have.
  if (t3 && R > 1) sgVariables->SetCells(0, 1, t->ZeroCellName2);
  seRowCount->SetValue(R);
  seColCount->SetValue(C);
  t->Refresh();
  if (t3)
    BuildSliceMenus();
  else
    RestoreDirectPlotMenus();
  FitColumns(sgVariables, 20);
  InitTableGrid();
}

void TCustomDataForm::sgVariablesSetNumericData(int ARow, int ACol, double Value) {
  model::TTableData* t = CurrentTable();
  // The grid can be larger than the table, as with the single cell shown for an empty one, so the
  // position is checked against the table.
  if (!t || ARow >= t->DataRowCount() || ACol >= t->DataColCount()) return;
  bool editable = true;
  if (sgVariables->OnCanEdit) sgVariables->OnCanEdit(sgVariables, ACol, ARow, editable);
  if (!editable || WrittenByForm(sgVariables, ACol, ARow)) return;
  // A typed number goes into the table; the cell shows it as the form
  // writes numbers from then on.
  t->Table[size_t(ARow)][size_t(ACol)] = Value;
  SetCellByForm(sgVariables, ACol, ARow, NumberText(Value));
  t->Refresh();
}

void TCustomDataForm::PasteTable() {
  model::TTableData* t = CurrentTable();
  ui::TClipboard& cb = ui::Clipboard();
  // The tests run from left to right, so the text is handed to the table only when there is both a
  // table and some text. A text the table refuses ends in the same message as an empty clipboard.
  if (!t || !cb.HasText() || !t->GetArrayDataFromString(cb.AsText())) {
    base::ShowProgramMessage("No Valid Data In Clipboard", base::mtInformation, {base::mbOK}, 0, false);
    return;
  }
  // The pasted data can have another size, so grid, counters and plot menus are all built again.
  ShowTableData();
  // The selection can lie outside the new table: row 7 selected with 4 rows left is taken as row
  // 3.
  const int r = std::clamp(sgVariables->Row(), 0, t->DataRowCount() - 1);
  const int c = std::clamp(sgVariables->Col(), 0, t->DataColCount() - 1);
  // From here on the clipboard holds a single number, that of the selected cell with six
  // significant digits, and no longer the table's text.
  cb.SetAsText(FloatToStrF(t->Table[size_t(r)][size_t(c)], ffGeneral, 6, 6));
}

// ------------------------------------------------------------------ value events

void TCustomDataForm::sgIdentDataSetNumericData(int ARow, int ACol, double Value) {
  if (!fData || ARow < 1 || ARow > fData->NIdents()) return;
  // A cell still showing what the form wrote is not stored again.
  if (WrittenByForm(sgIdentData, ACol, ARow)) return;
  model::TIdentifierData* I = fData->GetIdentifierData(ARow - 1);
  model::TIdentifier* id = I->Identifier();
  // The value of an identifier that is not numerical cannot be typed over. It is taken from the
  // identifier again and the cell goes back to showing it.
  if (id && !id->Numerical()) {
    I->SetValue(id->Value());
    SetCellByForm(sgIdentData, 2, ARow, I->GetIdentValueAsString(FUnitSystem, ffGeneral, 8, 8));
    return;
  }
  const double old = I->Value();
  // The typed number is in the shown units and is turned into the nominal value before it is
  // stored.
  I->SetValue(I->GetNominalValue(FUnitSystem, Value));
  // The typed text is recorded as it stands, so the user's spelling stays in the cell and a second
  // event for the same text ends at the WrittenByForm test.
  fWritten[sgIdentData][{ACol, ARow}] = sgIdentData->Cells(ACol, ARow);
  // Listeners hear of a change above 1e-10 in nominal units. Typing 5.0 over 5 is stored but
  // raises no event.
  if (std::fabs(I->Value() - old) > 1e-10) {
    // OnIdentModified is raised when an identifier is assigned to the row; OnValueModified follows
    // in either case.
    if (id && OnIdentModified) OnIdentModified(id);
    if (OnValueModified) OnValueModified(this);
  }
}

void TCustomDataForm::sgRealDataSetNumericData(int ARow, int ACol, double Value) {
  if (!fData || ARow < 1 || ARow > fData->NReal()) return;
  if (WrittenByForm(sgRealData, ACol, ARow)) return;
  model::TCustomData* R = fData->RealDataList.Get(ARow - 1);
  const double nominal = R->GetNominalValue(FUnitSystem, Value);
  const double old = R->Value();
  // The same value in another spelling, such as 2.0 for 2, is recorded but neither stored nor
  // reported.
  if (nominal == old) {
    fWritten[sgRealData][{ACol, ARow}] = sgRealData->Cells(ACol, ARow);
    return;
  }
  // Through the set's own reading, so that the set refuses here what it
  // would refuse in its file.
  int32_t err = 0;
  fData->ReadParameter(R->SaveName, model::DataNumberText(nominal), err);
  // A value that did not move although a different one was offered means that the set refused it,
  // so the cell returns to the stored number and no event is raised.
  if (R->Value() == old && !std::isnan(old)) {
    SetCellByForm(sgRealData, ACol, ARow,
                  static_cast<model::TRealData*>(R)->GetRealValueAsString(FUnitSystem, ffGeneral, 8, 8));
    return;
  }
  // Recorded before the events, so that if a handler makes the grid report this cell again, the
  // call ends at the WrittenByForm test.
  fWritten[sgRealData][{ACol, ARow}] = sgRealData->Cells(ACol, ARow);
  if (OnRealModified) OnRealModified(ARow - 1);
  // A handler returning false asks for the cell to be written again from the data, which it may
  // have adjusted. Without a handler the typed text stays.
  if (OnDataModified && !OnDataModified(ARow - 1, R))
    SetCellByForm(sgRealData, ACol, ARow, FloatToStr(R->GetUserValue(FUnitSystem, R->Value())));
}

void TCustomDataForm::sgRealDataExit() {
  const std::string text = Trim(sgRealData->Cells(sgRealData->Col(), sgRealData->Row()));
  // An empty or unreadable cell is left alone. If the grid has already reported the number,
  // sgRealDataSetNumericData finds its recorded text and does nothing more.
  if (text.empty() || !sgRealData->VerifyNumeric(text)) return;
  double v = 0;
  model::ReadDataNumber(text, v);
  sgRealDataSetNumericData(sgRealData->Row(), sgRealData->Col(), v);
}

// ------------------------------------------------------------------ identifiers

void TCustomDataForm::sgIdentDataDblClick() {
  // One list can be open at a time: IdentList stays set until the list is destroyed, and the
  // message loop at the end lets further double clicks arrive meanwhile.
  if (IdentList || !fData) return;
  // The event carries no position, so the cell is found from the mouse cursor.
  const ui::TPoint p = sgIdentData->ScreenToClient(ui::Screen().CursorPos());
  int col = -1, row = -1;
  sgIdentData->MouseToCell(p.X, p.Y, col, row);
  if (col != 1 || row < 1 || row > fData->NIdents()) return;
  sgIdentData->SetRow(row);
  auto* list = new forms::TElemListFrm(this);
  IdentList = list;
  // The list frees itself on closing, so the local pointer must not be used after the message
  // loop; OnListFormDestroy clears IdentList for the same reason.
  list->FreeOnClose = true;
  list->SetElemList(IdentNameList(), false);
  const ui::TRect cell = sgIdentData->CellRect(col, row);
  const ui::TPoint at = sgIdentData->ClientToScreen({cell.Left, cell.Bottom});
  list->SetPosition(at.X, at.Y);
  int width = 0;
  ui::TCanvas& canvas = sgIdentData->Canvas();
  // Estimates the width the tree needs, 20 pixels for each level plus the text. A text of 100
  // pixels at level 2 needs 160, to which 25 are added below.
  std::function<void(ui::TTreeNode*, int)> measure = [&](ui::TTreeNode* n, int level) {
    width = std::max(width, 20 * (level + 1) + canvas.TextWidth(n->Text()));
    for (int i = 0; i < n->Count(); ++i) measure(n->Item(i), level + 1);
  };
  for (int i = 0; i < list->TreeView1->Count(); ++i) measure(list->TreeView1->Roots(i), 0);
  width += 25;
  const int screenW = ui::Screen().Width();
  // The list is cut at the screen edge with 5 pixels to spare: at 1700 on a screen 1920 wide, a
  // width of 300 becomes 215.
  if (at.X + width > screenW - 5) width = screenW - at.X - 5;
  list->SetWidth(width);
  // The row is captured by value, so the choice goes to the row that was clicked even if the
  // selection moves while the list is open.
  list->OnSelectElement = [this, row](TObject* Sender, bool& ShouldClose) {
    auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
    ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
    auto* id = node ? dynamic_cast<model::TIdentifier*>(static_cast<TObject*>(node->Data)) : nullptr;
    // Nodes that stand for no identifier, such as branches, leave the list open.
    if (!id) return;
    std::string full;
    // Puts the names of the branches in front but leaves out the root, which has no parent. For
    // root > Wheel > Left and an identifier k the result is "Wheel.Left.k".
    for (ui::TTreeNode* a = node->Parent(); a && a->Parent(); a = a->Parent()) full = a->Text() + "." + full;
    full += id->Name();
    ShouldClose = true;
    AssignIdentifier(row, id, full);
  };
  list->OnListFormDestroy = [this](TObject*) { IdentList = nullptr; };
  list->SetSelected(fData->GetIdentifierData(row - 1)->Identifier());
  // Show returns at once; the loop after it handles messages until the list is gone, so this
  // method returns only when IdentList has been cleared.
  list->Show();
  while (IdentList) ui::Application().ProcessMessages();
}

void TCustomDataForm::AssignIdentifier(int Row, model::TIdentifier* Ident, const std::string& FullName) {
  if (!fData || Row < 1 || Row > fData->NIdents() || !Ident) return;
  model::TIdentifierData* I = fData->GetIdentifierData(Row - 1);
  // An identifier that is not numerical is accepted just where the data allows an expression;
  // otherwise the old assignment stays.
  if (!I->CanExpression && !Ident->Numerical()) {
    base::ShowProgramMessage(Msg(984), base::mtError, {base::mbOK}, 0, false);
    return;
  }
  I->SetIdentifier(Ident);
  sgIdentData->SetCells(1, Row, FullName);
  if (sgIdentData->ColCount() > 2) sgIdentData->SetCells(2, Row, NumberText(Ident->Value()));
  // The value has to be in place before SetData, which fills the whole row again from the data and
  // so replaces the texts written above.
  I->fValue = Ident->Value();
  SetData(fData);
}

void TCustomDataForm::miDeleteIdentAssignmemtClick() {
  const int r = sgIdentData->Row();
  if (!fData || r < 1 || r > fData->NIdents()) return;
  model::TIdentifierData* I = fData->GetIdentifierData(r - 1);
  if (!I->Identifier()) return;
  I->SetIdentifier(nullptr);
  SetData(fData);
}

// Shows the command only for a data row that has an identifier to remove. The click handler
// repeats these tests, so it does not depend on the menu having been opened.
void TCustomDataForm::puIdentsPopup() {
  const int r = sgIdentData->Row();
  miDeleteIdentAssignmemt->SetVisible(fData && r >= 1 && r <= fData->NIdents() &&
                                      fData->GetIdentifierData(r - 1)->Identifier());
}

// ------------------------------------------------------------------ plots

void TCustomDataForm::btnDrawDataClick() {
  const ui::TPoint p = btnDrawData->ClientToScreen({0, btnDrawData->Height()});
  puTablePlot->Popup(p.X, p.Y);
}

graphs::TZQFilterGraphs* TCustomDataForm::NewPlotWindow(const std::string& XCaption, const std::string& YCaption) {
  graphs::TZQFilterGraphs* w = CreateFilterGraphWindow(nullptr, true);
  w->SetCaption(cbTableName->Caption());
  // Automatic scaling is off because FinishPlot fits the view once, when all curves are in.
  w->AutoScaleX = false;
  w->AutoScaleY = false;
  w->NotToSaveCfg = true;
  w->SetDimMarkAbscissa(XCaption);
  w->SetDimMarkOrdinate(YCaption);
  // Drawing is held back from here until FinishPlot calls EndUpDate, so whoever opens a window
  // here must finish it there.
  w->BeginUpdate();
  return w;
}

graphs::TCustomGraphVar* TCustomDataForm::NewGraphVar(const std::string& Name) {
  auto* v = new graphs::TCustomGraphVar;
  v->fOnGetAvailDropTargets = [](TObject* D, results::TAvailDropTarget& T) {
    VarAvailDropTargets(D, T);
  };
  // The style callback runs first, so the name and caption set below hold even if it sets its own.
  if (OnSetVariableStyle) OnSetVariableStyle(v);
  v->SetStatic(true);
  v->SetName(Name);
  v->SetCaption(Name);
  return v;
}

// The view is fitted after the curves have been added and before updates are released, so the
// window first appears at its final scale.
void TCustomDataForm::FinishPlot(graphs::TZQFilterGraphs* Window) {
  Window->Refresh();
  Window->SetFullView(false);
  Window->EndUpDate();
  Window->Show();
}

void TCustomDataForm::AddTableCurve(graphs::TZQFilterGraphs* Window, model::TTableData* T, bool AlongRow,
                                    double Arg, const std::string& Name, double Factor) {
  graphs::TCustomGraphVar* v = NewGraphVar(Name);
  results::TSingleArray xs, ys;
  for (int k = 0; k <= 100; ++k) {
    if (AlongRow) {
      // Here Arg is the fixed row argument and the column argument runs over the table's range in
      // 101 points: from 0 to 50, k = 10 gives 5. cx keeps the abscissa apart from the variable
      // passed to the callback.
      double x = Arg, c = Abscissa(T->MinColValue(), T->MaxColValue(), k);
      const double cx = c;
      // A callback replaces the table's own lookup completely, and Factor is not applied to its
      // result.
      const double y = OnGetTableValue ? OnGetTableValue(true, x, c) : T->Value(Arg, cx) * Factor;
      xs.push_back(float(cx));
      ys.push_back(float(y));
    } else {
      // The roles are swapped: the row argument runs and Arg is the fixed column argument. The
      // flag passed to the callback tells it which case it has.
      double r = Abscissa(T->MinRowValue(), T->MaxRowValue(), k), y = Arg;
      const double rx = r;
      const double val = OnGetTableValue ? OnGetTableValue(false, r, y) : T->Value(rx, Arg) * Factor;
      xs.push_back(float(rx));
      ys.push_back(float(val));
    }
  }
  v->AddValuesFromArray(xs, ys);
  Window->AddGraphVar(v, true);
}

graphs::TZQFilterGraphs* TCustomDataForm::miRowPlotClick() {
  model::TTableData* t = CurrentTable();
  if (!t) return nullptr;
  graphs::TZQFilterGraphs* w = NewPlotWindow(t->ColName, cbTableName->Caption());
  // Row 0 holds the column arguments and column 0 the row arguments, so the curves start at row 1:
  // a table of 4 rows gives 3 curves, each named after its row argument.
  for (int i = 1; i < t->DataRowCount(); ++i) {
    const double ra = t->Table[size_t(i)][0];
    AddTableCurve(w, t, true, ra, t->RowName + " = " + ArgText(ra), t->PlotFactor);
  }
  FinishPlot(w);
  return w;
}

graphs::TZQFilterGraphs* TCustomDataForm::miColPlotClick() {
  model::TTableData* t = CurrentTable();
  if (!t) return nullptr;
  graphs::TZQFilterGraphs* w = NewPlotWindow(t->RowName, cbTableName->Caption());
  for (int j = 1; j < t->DataColCount(); ++j) {
    // The column arguments stand in row 0, and the corner cell is skipped by starting at column 1.
    const double ca = t->Table[0][size_t(j)];
    AddTableCurve(w, t, false, ca, t->ColName + " = " + ArgText(ca), t->PlotFactor);
  }
  FinishPlot(w);
  return w;
}

// The curves of every slice of a 3D table (or of slice Slice alone): the
// rows' curves unscaled, the columns' scaled by the slice's plot factor.
graphs::TZQFilterGraphs* TCustomDataForm::PlotSlices(bool Rows, int Slice) {
  model::TTableData* t = CurrentTable();
  if (!t || t->TableType() != model::tdt3 || !t->Table3D) return nullptr;
  graphs::TZQFilterGraphs* w = NewPlotWindow(t->ColName, cbTableName->Caption());
  for (int s = 1; s <= t->Table3D->Count(); ++s) {
    // Slices are numbered from 1 and 0 means all of them. The list itself counts from 0, so slice
    // 3 is Get(2).
    if (Slice != 0 && s != Slice) continue;
    model::TTableData* st = t->Table3D->Get(s - 1);
    // With the row name T, slice 2 and the column name V, the curves are called "T2: V = "
    // followed by the argument.
    const std::string prefix = t->RowName + std::to_string(s) + ": " + st->ColName + " = ";
    if (Rows) {
      for (int i = 1; i < st->DataRowCount(); ++i) {
        const double ra = st->Table[size_t(i)][0];
        AddTableCurve(w, st, true, ra, prefix + ArgText(ra), 1.0);
      }
    } else {
      for (int j = 1; j < st->DataColCount(); ++j) {
        const double ca = st->Table[0][size_t(j)];
        AddTableCurve(w, st, false, ca, prefix + ArgText(ca), st->PlotFactor);
      }
    }
  }
  FinishPlot(w);
  return w;
}

void TCustomDataForm::BuildSliceMenus() {
  model::TTableData* t = CurrentTable();
  for (ui::TMenuItem* m : {miRowPlot, miColPlot}) {
    const bool rows = m == miRowPlot;
    m->Clear();
    // The command now opens a submenu, so its direct plot handler is removed;
    // RestoreDirectPlotMenus puts it back for a 2D table.
    m->OnClick = {};
    auto add = [&](const std::string& Caption, int Tag) {
      ui::TMenuItem* e = m->AddItem(Caption, [this, rows, Tag](TObject*) { PlotSlices(rows, Tag); });
      e->Tag = Tag;
    };
    add("All...", 0);
    // The first two rows of the table do not stand for slices, so 5 rows give the entries 1 to 3.
    // The number is passed to PlotSlices as the slice.
    for (int k = 1; k <= t->DataRowCount() - 2; ++k) add(t->RowName + " " + std::to_string(k) + "...", k);
  }
}

void TCustomDataForm::RestoreDirectPlotMenus() {
  // A 2D table shown after a 3D one gets the direct commands back.
  miRowPlot->Clear();
  miColPlot->Clear();
  miRowPlot->OnClick = [this](TObject*) { miRowPlotClick(); };
  miColPlot->OnClick = [this](TObject*) { miColPlotClick(); };
}

// ------------------------------------------------------------------ curves

void TCustomDataForm::ComboEditText(ui::TCustomComboEdit* ComboEdit, curves::TCustomContinuum* Curve) {
  if (!ComboEdit) return;
  const int n = Curve ? Curve->Count() : 0;
  // A missing curve and one without points read the same, message 722; otherwise the count goes
  // into message 667.
  ComboEdit->SetText(n != 0 ? Format(Msg(667), {std::to_string(n)}) : Msg(722));
}

void TCustomDataForm::cbCurveNamesChange() {
  const int i = cbCurveNames->ItemIndex();
  if (!fData || i < 0 || i >= fData->NCurves()) return;
  ComboEditText(ceCurveData, fData->GetCurve(i)->Curve.get());
}

void TCustomDataForm::ceCurveDataButtonClick() {
  const int i = cbCurveNames->ItemIndex();
  if (!fData || i < 0 || i >= fData->NCurves()) return;
  model::TCurveData* C = fData->GetCurve(i);
  auto* editor = new graphs::TCurveEditorFrm(this);
  editor->SetCaption(editor->Caption() + " - " + Caption());
  editor->fGrWin->SetFunctionOnly(true);
  editor->SetMultiCurves(false);
  // An empty legend leaves the editor's own axis text in place.
  if (!C->fLegendX.empty()) editor->fGrWin->SetDimMarkAbscissa(C->fLegendX);
  if (!C->fLegendY.empty()) editor->fGrWin->SetDimMarkOrdinate(C->fLegendY);
  editor->fGrWin->SetOfsLeft(20);
  editor->fGrWin->SetOfsRight(20);
  editor->fGrWin->SetOfsTop(20);
  editor->fGrWin->SetOfsBottom(20);
  editor->EditContinuum(*C->Curve);
  if (editor->ShowModal() == ui::mrOk && editor->Continuum()) {
    // The result is copied into the set's existing curve object, so pointers to that object stay
    // valid. Cancelling skips the copy and leaves CurveDataModified as it was.
    C->Curve->Assign(*editor->Continuum());
    CurveDataModified = editor->fGrWin->Modified();
    ComboEditText(ceCurveData, C->Curve.get());
  }
}

void TCustomDataForm::ComboEditButtonClick(ui::TCustomComboEdit* ComboEdit, curves::TCustomContinuum* Curve) {
  if (!Curve) return;
  auto* editor = new graphs::TCurveEditorFrm(this);
  editor->SetCaption(editor->Caption() + " - " + Caption());
  editor->fGrWin->SetFunctionOnly(true);
  editor->SetMultiCurves(false);
  editor->fGrWin->SetSquare(false);
  // Works on any curve and combo edit handed in, not just those of the set, and offers lines and
  // the two kinds of spline.
  editor->SetCurveSet({curves::ctLine, curves::ctSpline, curves::ctBSpline});
  editor->CurveTypeComboBox->SetItemIndex(0);
  editor->EditContinuum(*Curve);
  if (editor->ShowModal() == ui::mrOk && editor->Continuum()) Curve->Assign(*editor->Continuum());
  // The text is written after cancelling too, so a field that had none yet still shows the number
  // of points.
  ComboEditText(ComboEdit, Curve);
}

// ------------------------------------------------------------------ data lists and time plots

graphs::TZQFilterGraphs* TCustomDataForm::ShowDataList(model::TCurveListData* cData, const std::string& PlotName,
                                                       const std::string& XName, const std::string& YName,
                                                       const std::vector<std::string>& PlotNameList,
                                                       const std::vector<int>* MarkerIndex) {
  if (!cData) return nullptr;
  if (!cData->Verify()) {
    base::ShowProgramMessage(Msg(70101), base::mtError, {base::mbOK}, 0, false);
    return nullptr;
  }
  graphs::TZQFilterGraphs* w = CreateFilterGraphWindow(nullptr, true);
  w->BeginUpdate();
  w->SetCaption(PlotName);
  w->SetDimMarkAbscissa(XName);
  w->SetDimMarkOrdinate(YName);
  w->AutoScaleX = false;
  w->AutoScaleY = false;
  w->Static = true;
  const int n = cData->CurveList.Count();
  // Markers are used when there is exactly one for each curve; a list of another length is ignored
  // as a whole.
  const bool markers = MarkerIndex && int(MarkerIndex->size()) == n;
  for (int i = 0; i < n; ++i) {
    const std::string name = i < int(PlotNameList.size()) ? PlotNameList[size_t(i)] : std::string();
    graphs::TCustomGraphVar* v = NewGraphVar(name);
    if (markers) v->SetMarkerIndex((*MarkerIndex)[size_t(i)]);
    curves::TCustomContinuum* c = cData->CurveList.GetItem(i);
    // The curve is sampled by its length and not by x, so one that turns back or runs vertically
    // is followed as well. A length of 10 gives 2001 points 0.005 apart, both ends included.
    const double L = c->GetTotalLength();
    results::TSingleArray xs, ys;
    for (int k = 0; k <= 2000; ++k) {
      double x = 0, y = 0, tx, ty, nx, ny;
      int ci = 0;
      c->GetPointNP(L * k / 2000.0, x, y, tx, ty, nx, ny, ci);
      xs.push_back(float(x));
      ys.push_back(float(y));
    }
    v->AddValuesFromArray(xs, ys);
    w->AddGraphVar(v, true);
  }
  FinishPlot(w);
  return w;
}

graphs::TZQFilterGraphs* TCustomDataForm::ShowTimeVariable(results::TVariableInfo* info) {
  if (!info) return nullptr;
  // The clock belongs to the first tree in the list. Without a tree the samples are still taken,
  // but no time is set for them.
  sim::TTreeInfo* tree = sim::TreeList && sim::TreeList->Count() > 0 ? sim::TreeList->Get(0) : nullptr;
  graphs::TZQFilterGraphs* w = CreateFilterGraphWindow(nullptr, true);
  w->BeginUpdate();
  w->SetCaption(Msg(60037));
  graphs::TCustomGraphVar* v = NewGraphVar(info->v_ident);
  const double found = tree ? tree->Time() : 0;
  results::TSingleArray xs, ys;
  results::Coordin vec{}, point{};
  for (int k = 0; k <= 20000; ++k) {
    // 20001 samples cover 0 to 100 in steps of 0.005. Multiplying by k instead of adding up steps
    // keeps rounding errors from growing along the axis.
    const double t = 0.005 * k;
    // The time has to be set before the variable is read, since the value is taken at the tree's
    // current time.
    if (tree) tree->SetTime(t);
    xs.push_back(float(t));
    ys.push_back(float(results::SafeGetVarValue(info, vec, point)));
  }
  // The run's clock stays where it was.
  if (tree) tree->SetTime(found);
  v->AddValuesFromArray(xs, ys);
  w->AddGraphVar(v, true);
  FinishPlot(w);
  return w;
}

// ------------------------------------------------------------------ tool data form

TCustomToolDataForm::TCustomToolDataForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("CustomToolDataForm");
  SetClientSize(420, 160);
  PanelData = Make<ui::TPanel>(this, this, "PanelData");
  PanelData->SetAlign(ui::alClient);
  PanelData->SetBevelOuter(ui::bvNone);
  PanelData->SetCaption("");
}

// ------------------------------------------------------------------ registry

void RegisterDataForm(const std::string& Name, TDataFormFactory Factory) { DataForms()[Name] = std::move(Factory); }

// A second registration under the same name replaces the first.
void RegisterToolDataForm(const std::string& Name, TToolDataFormFactory Factory) {
  ToolDataForms()[Name] = std::move(Factory);
}

namespace {
void RegisterOwnForms() {
  // The initialiser of a local static runs once, so the form module's own registrations are made
  // at the first creation call; the comma expression just supplies a value for it. Both creation
  // functions call this before they search.
  static const bool done = (RegisterTerrainAndCurveListForms(), true);
  (void)done;
}
}  // namespace

TCustomDataForm* CreateDataForm(model::TCustomDataSet* Data, ui::TComponent* Owner) {
  RegisterOwnForms();
  TCustomDataForm* f = nullptr;
  if (Data) {
    auto i = DataForms().find(Data->DataFormRef);
    // An unknown name, an empty factory or a factory returning null all lead to the general form
    // below, so the caller gets a form in each case.
    if (i != DataForms().end() && i->second) f = i->second(Owner);
  }
  if (!f) f = new TCustomDataForm(Owner);
  f->SetData(Data);
  return f;
}

TCustomToolDataForm* CreateToolDataForm(model::TCustomToolData* Data, ui::TComponent* Owner) {
  RegisterOwnForms();
  if (!Data) return nullptr;
  auto i = ToolDataForms().find(Data->FormRef);
  // There is no general tool form, so the caller has to expect null for missing data or a name
  // without a factory.
  if (i == ToolDataForms().end() || !i->second) return nullptr;
  TCustomToolDataForm* f = i->second(Owner);
  f->SetToolData(Data);
  return f;
}

}  // namespace zq::simshell
