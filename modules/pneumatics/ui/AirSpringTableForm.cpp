/*
 * Edits the force and volume tables of one air spring in a grid, and builds both from two drawn
 * curves and a pressure list. The table window owns the data set: its handlers write into it, and
 * SetData and ShowTableData carry it back to the controls while InitProcess mutes the radio
 * groups. Edits raise fModified, which loading and a successful save clear, and closing asks about
 * it. The generator is a modal child that checks its own input and then hands itself to the window
 * through OnGenerate, which refills the same data set. One window is shared through gTableWindow,
 * made on demand and forgotten by its destructor.
 */
#include "modules/pneumatics/ui/AirSpringTableForm.h"

#include <cmath>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "curves/Continuum.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "base/FileDialogs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/NewControl.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "simshell/ui/SimulationForm.h"

namespace zq::modules::pneumatics {

namespace {

std::string Str(int N) { return base::LocalisedStrings(N); }

// Does not own the window: the form frees itself on closing and its destructor sets this back to
// null, so the next request makes a new one.
TAirSpringTableForm* gTableWindow = nullptr;

// Eight digits in the cells; the set keeps its full values until a cell is typed.
std::string Number(double Value) { return FloatToStrF(Value, ffGeneral, 8, 0); }

// Three dots on a transparent ground: the sign of a button that opens an
// editor.
ui::TBitmap EllipsisGlyph() {
  // Dots 3 wide starting at 0, 4 and 8 end at 11, the bitmap's width, with gaps of one pixel. The
  // ground is filled first with the colour later named transparent, so the button shows through
  // the gaps and the rows above and below.
  ui::TBitmap b(11, 4);
  ui::TCanvas& c = b.Canvas();
  c.Brush.Color = ui::clFuchsia;
  c.FillRect({0, 0, 11, 4});
  c.Brush.Color = ui::clBlack;
  for (int x : {0, 4, 8}) c.FillRect({x, 1, x + 3, 3});
  b.TransparentColor = ui::clFuchsia;
  return b;
}

}  // namespace

// ---------------------------------------------------------------- table form

TAirSpringTableForm::TAirSpringTableForm(ui::TComponent* Owner)
    : ui::TForm(Owner), fData(std::make_unique<TAirSpringSimTable>()) {
  SetName("AirSpringTableForm");
  // Kept as the bare title. Opening one file after another builds each caption from it, so file
  // names do not pile up.
  aCaption = "Таблица пневморессоры";
  SetCaption(aCaption);
  SetWidth(660);
  SetHeight(520);
  Path = (std::filesystem::path(base::GetWorkingDirectory()) / "AirSpring").string();

  ToolBar = ui::NewControl<ui::TToolBar>(this, this, "ToolBar");
  ToolBar->SetAlign(ui::alTop);
  btnOpen = ToolBar->AddToolButton("btnOpen", "Прочитать из файла");
  btnOpen->SetCaption("Открыть");
  btnOpen->OnClick = [this](TObject*) { btnOpenClick(); };
  btnSave = ToolBar->AddToolButton("btnSave", "Записать в файл");
  btnSave->SetCaption("Записать");
  btnSave->OnClick = [this](TObject*) { btnSaveClick(); };
  btnGenerateModel = ToolBar->AddToolButton("btnGenerateModel", "Генератор модели по эффективной площади");
  btnGenerateModel->SetCaption("Генератор");
  btnGenerateModel->OnClick = [this](TObject*) { btnGenerateModelClick(); };
  btnDrawData = ToolBar->AddToolButton("btnDrawData", "Графики");
  btnDrawData->SetCaption("Графики");

  auto* top = ui::NewControl<ui::TPanel>(this, this, "PanelTop");
  top->SetAlign(ui::alTop);
  top->SetHeight(150);
  top->SetBevelOuter(ui::bvNone);
  rgUnitSystem = ui::NewControl<ui::TRadioGroup>(this, top, "rgUnitSystem", 4, 2, 324, 44);
  rgUnitSystem->SetCaption("Система единиц");
  // The order of the items is a rule: index 0 is read as SI and index 1 as imperial by SetData and
  // rgUnitSystemClick.
  rgUnitSystem->Items().Add("СИ");
  rgUnitSystem->Items().Add("Имперская");
  rgUnitSystem->SetColumns(2);
  rgUnitSystem->SetItemIndex(0);
  rgPressureType = ui::NewControl<ui::TRadioGroup>(this, top, "rgPressureType", 332, 2, 320, 44);
  rgPressureType->SetCaption("Тип давления");
  // Index 1 stands for gauge pressure in SetData and rgPressureTypeClick, so these two items must
  // keep their order as well.
  rgPressureType->Items().Add("Абсолютное");
  rgPressureType->Items().Add("Избыточное (манометрическое)");
  rgPressureType->SetColumns(2);
  rgPressureType->SetItemIndex(0);
  gbSmothing = ui::NewControl<ui::TGroupBox>(this, top, "gbSmothing", 4, 48, 324, 48);
  gbSmothing->SetCaption("Сглаживание");
  auto* l = ui::NewControl<ui::TLabel>(this, gbSmothing, "lbDeltaN", 8, 20, 170, 16);
  l->SetCaption("Число пропускаемых точек");
  edDeltaN = ui::NewControl<ui::TEdit>(this, gbSmothing, "edDeltaN", 180, 16, 40, 22);
  edDeltaN->SetText("0");
  bntSmooth = ui::NewControl<ui::TButton>(this, gbSmothing, "bntSmooth", 226, 14, 90, 26);
  bntSmooth->SetCaption("Выполнить");
  bntSmooth->OnClick = [this](TObject*) { bntSmoothClick(); };
  gbVolumeExtrapolation = ui::NewControl<ui::TGroupBox>(this, top, "gbVolumeExtrapolation", 4, 98, 324, 48);
  gbVolumeExtrapolation->SetCaption("Эктраполяция");
  auto* l2 = ui::NewControl<ui::TLabel>(this, gbVolumeExtrapolation, "lbDV", 8, 20, 170, 16);
  l2->SetCaption("Приращение объема");
  edDV = ui::NewControl<ui::TEdit>(this, gbVolumeExtrapolation, "edDV", 180, 16, 110, 22);
  edDV->SetText("0");
  // Leaving the field and pressing Enter both go through edDVExit, so the increment is checked and
  // stored in one place.
  edDV->OnExit = [this](TObject*) { edDVExit(); };
  edDV->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) edDVExit();
  };
  // Hidden until ShowTableData finds the volume table selected with a data count of one.
  gbVolumeExtrapolation->SetVisible(false);
  cbTableName = ui::NewControl<ui::TComboBox>(this, top, "cbTableName", 332, 60, 200, 22);
  cbTableName->SetStyle(ui::csDropDownList);
  cbTableName->OnChange = [this](TObject*) { ShowTableData(); };

  sgTable = ui::NewControl<ui::TStringGrid>(this, this, "sgTable");
  sgTable->SetAlign(ui::alClient);
  {
    // The present options are read, extended and set again, so switching editing on leaves the
    // grid's other options as they were.
    ui::TGridOptions o = sgTable->Options();
    sgTable->SetOptions(o.Include(ui::goEditing));
  }
  sgTable->OnEditDone = [this](TObject*, int c, int r, const std::string& t) { CellEdited(c, r, t); };

  puTablePlot = new ui::TPopupMenu(this);
  miEffArea = puTablePlot->Items()->AddItem("Эффективная площадь...",
                                             [this](TObject*) { EvaluationPlot(aseEffectiveArea); });
  miEffArea->Tag = 0;
  N1 = puTablePlot->Items()->AddItem("Площадь эквивалентного цилиндра...",
                                      [this](TObject*) { EvaluationPlot(aseEquivalentCylinder); });
  N1->Tag = 1;
  miDF2DPH = puTablePlot->Items()->AddItem("dF/dP*h...", [this](TObject*) { EvaluationPlot(aseDFdPh); });
  miDF2DPH->SetVisible(false);
  miVEnaluation = puTablePlot->Items()->AddItem("V evaluation...", [this](TObject*) { EvaluationPlot(aseVEvaluation); });
  miVEnaluation->SetVisible(false);
  // The factors are set just before the menu opens because the unit system may have changed since
  // the last plot. EvaluationPlot does not set them itself.
  btnDrawData->OnClick = [this](TObject*) {
    SetPlotFactors();
    puTablePlot->Popup(Left() + 40, Top() + 60);
  };

  // Connected after the first indexes were set above, so building the form does not run these
  // handlers. Later changes made by SetData are muted by InitProcess instead.
  rgUnitSystem->OnClick = [this](TObject*) { rgUnitSystemClick(); };
  rgPressureType->OnClick = [this](TObject*) { rgPressureTypeClick(); };
  // With No, CanClose stays as it came and the edits are dropped. With Yes, success is judged by
  // fModified, which SaveTo clears after the file is written; a failed write therefore keeps the
  // window too.
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    if (!fModified) return;
    const int answer = base::ShowProgramMessage(Str(343), base::mtConfirmation, {base::mbYes, base::mbNo, base::mbCancel}, 0, false);
    if (answer == ui::mrCancel) {
      CanClose = false;
    } else if (answer == ui::mrYes) {
      btnSaveClick();
      CanClose = !fModified;  // a cancelled save keeps the window
    }
  };
  // Closing destroys the form instead of hiding it, so a pointer got from AirSpringTableWindow
  // must not be used after the window closes.
  OnClose = [](TObject*, ui::TCloseAction& Action) { Action = ui::caFree; };
  // Comes last because it fills the radio groups, the table list and the grid, which must all
  // exist by then.
  SetData();
}

TAirSpringTableForm::~TAirSpringTableForm() {
  // Called while the form's own members still exist. The shared pointer is cleared just when it
  // names this form, so destroying a separately made form does not lose the program's window.
  if (OnDestroyWindow) OnDestroyWindow(this);
  if (gTableWindow == this) gTableWindow = nullptr;
}

void TAirSpringTableForm::SetData() {
  // Setting an index in code can run the same handler as a click. Without this flag a reload could
  // ask about conversion or mark the set as edited.
  InitProcess = true;
  rgUnitSystem->SetEnabled(false);
  rgUnitSystem->SetItemIndex(fData->SI ? 0 : 1);
  rgPressureType->SetItemIndex(fData->PressureType == ptGauge ? 1 : 0);
  rgUnitSystem->SetEnabled(true);
  InitProcess = false;
  // The list is rebuilt below, so the choice is remembered first: 1 brings the volume table back,
  // while -1 on the first fill becomes 0, the force table.
  const int selected = cbTableName->ItemIndex();
  cbTableName->Items().Clear();
  // Position decides which table is meant: 0 is force, 1 is volume. The names are for display, so
  // a data set may name its tables freely.
  cbTableName->Items().Add(fData->ForceTable().DataName.empty() ? "f_vs_p" : fData->ForceTable().DataName);
  cbTableName->Items().Add(fData->VolumeTable().DataName.empty() ? "v_vs_p" : fData->VolumeTable().DataName);
  cbTableName->SetItemIndex(selected >= 0 && selected < 2 ? selected : 0);
  ShowTableData();
}

void TAirSpringTableForm::ShowTableData() {
  // With nothing selected the force table is shown; CellEdited and bntSmoothClick use the same
  // fallback, so display and edits agree on the table.
  const int index = cbTableName->ItemIndex() < 0 ? 0 : cbTableName->ItemIndex();
  model::TTableData& t = index == 1 ? fData->VolumeTable() : fData->ForceTable();
  const int R = t.DataRowCount(), C = t.DataColCount();
  // The grid has at least 2 columns and 2 rows and can be larger than the table: a 1 by 1 table
  // still gets 2 by 2. CellEdited therefore checks against the table's own counts, not the grid's.
  sgTable->SetColCount(std::max(C, 2));
  sgTable->SetRowCount(std::max(R, 2));
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) sgTable->SetCells(c, r, r == 0 && c == 0 ? std::string() : Number(t.Table[size_t(r)][size_t(c)]));
  FitColumns();
  // The increment belongs to a volume table with one data column. With the force table, or with
  // more volume columns, its group is hidden.
  if (index == 1) {
    edDV->SetText(FloatToStrF(fData->dVolume(), ffGeneral, 6, 4));
    gbVolumeExtrapolation->SetVisible(fData->VolumeDataCount() == 1);
  } else {
    gbVolumeExtrapolation->SetVisible(false);
  }
}

void TAirSpringTableForm::FitColumns() {
  // The numbers change with the units (and with every table shown): each
  // column is as wide as its widest text, its head among them, and never
  // narrower than the grid's default.
  ui::TCanvas& canvas = sgTable->Canvas();
  // Texts are measured as displayed, so this must run after the cells are set. A widest text of 90
  // pixels asks for 106, unless the default width is larger.
  for (int c = 0; c < sgTable->ColCount(); ++c) {
    int w = 0;
    for (int r = 0; r < sgTable->RowCount(); ++r) w = std::max(w, canvas.TextWidth(sgTable->Cells(c, r)));
    sgTable->SetColWidths(c, std::max(sgTable->DefaultColWidth(), w + 16));
  }
}

void TAirSpringTableForm::CellEdited(int Col, int Row, const std::string& Text) {
  const int index = cbTableName->ItemIndex() < 0 ? 0 : cbTableName->ItemIndex();
  model::TTableData& t = index == 1 ? fData->VolumeTable() : fData->ForceTable();
  // Grid and table share the same indexes, without an offset. Cells beyond the table have no value
  // to store, and the corner, shown blank, is not editable data.
  if (Row < 0 || Col < 0 || Row >= t.DataRowCount() || Col >= t.DataColCount() || (Row == 0 && Col == 0)) return;
  double v = 0;
  if (!TryTextToFloat(Text, v)) {
    // Every column is numeric: a text that does not read shows the value again.
    sgTable->SetCells(Col, Row, Number(t.Table[size_t(Row)][size_t(Col)]));
    return;
  }
  // The comparison is with the full stored value, not with the eight digits shown: entering
  // 0.12345679 over a stored 0.123456789 counts as an edit and stores the shorter number.
  if (v != t.Table[size_t(Row)][size_t(Col)]) fModified = true;
  t.Table[size_t(Row)][size_t(Col)] = v;
  FitColumns();
}

void TAirSpringTableForm::SetFromFile(const std::string& Name) {
  fData->ReadFromFile(Name);
  // Stays false through SetData, because the radio handlers return at once while InitProcess is
  // set.
  fModified = false;
  SetData();
}

void TAirSpringTableForm::btnOpenClick() {
  std::string file;
  // A cancelled dialog returns before the set, the flag or the caption is touched.
  if (!base::SelectFileToOpen(Path, file, "*.ast", std::string(), true, 0)) return;
  fData->ReadFromFile((std::filesystem::path(Path) / file).string());
  fModified = false;
  SetData();
  SetCaption(aCaption + " " + file);
}

// Cancelling leaves fModified as it was, and the close query relies on this to keep the window
// open.
void TAirSpringTableForm::btnSaveClick() {
  std::string file;
  if (!base::SelectFileToSave(Path, file, "*.ast", 0)) return;
  SaveTo(file);
}

void TAirSpringTableForm::SaveTo(const std::string& File) {
  fData->DataFile.clear();
  // The flag and the caption change after a successful write. A failure leaves the set marked as
  // edited, so closing will ask again.
  if (!fData->SaveToFile((std::filesystem::path(Path) / File).string())) return;
  fModified = false;
  SetCaption(aCaption + " " + File);
}

void TAirSpringTableForm::rgUnitSystemClick() {
  const bool si = rgUnitSystem->ItemIndex() == 0;
  // Returns for changes made by SetData and for a click on the item already in force, so the
  // question is asked just for a real change of system.
  if (InitProcess || si == fData->SI) return;
  bool convert = false;
  try {
    // Yes recalculates the numbers, while No keeps them and changes the system they are said to be
    // in. From SI with No, a cell of 100 stays 100 and is then read as imperial. A message that
    // throws counts as Yes.
    convert = base::ShowProgramMessage(Str(2242), base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) == ui::mrYes;
  } catch (...) {
    convert = true;
  }
  if (convert) fData->ConvertUnits();  // flips SI as well
  // After a conversion this repeats the value ConvertUnits has set; after No it is the step that
  // changes the system.
  fData->SI = si;
  fModified = true;
  SetData();
}

void TAirSpringTableForm::rgPressureTypeClick() {
  if (InitProcess) return;
  const TPressureType t = rgPressureType->ItemIndex() == 1 ? ptGauge : ptAbsolute;
  // Compared before the assignment, since the old type is gone afterwards. The numbers in the
  // tables are not changed by this choice.
  if (t != fData->PressureType) fModified = true;
  fData->PressureType = t;
}

void TAirSpringTableForm::bntSmoothClick() {
  int32_t n = 0;
  // Text that is not a whole number does nothing, without a message. The sign is dropped below, so
  // -2 smooths like 2, and the selected table alone is changed.
  if (!TryStrToInt(edDeltaN->Text(), n)) return;
  const int selected = cbTableName->ItemIndex() < 0 ? 0 : cbTableName->ItemIndex();
  model::TTableData& t = selected == 1 ? fData->VolumeTable() : fData->ForceTable();
  t.SmoothByCols(std::abs(n));
  fModified = true;
  SetData();
  cbTableName->SetItemIndex(selected);
  ShowTableData();
}

bool TAirSpringTableForm::edDVExit() {
  double v = 0;
  if (!TryTextToFloat(edDV->Text(), v)) {
    base::ShowProgramMessage(Str(682), base::mtError, {base::mbOK}, 0, false);
    // The edit sits in a group that can be hidden, and a hidden control cannot take the focus,
    // hence the test.
    if (edDV->CanFocus()) edDV->SetFocus();
    return false;
  }
  // Both the comparison and the stored value use the magnitude: -0.5 is kept as 0.5, and entering
  // it over a stored 0.5 is no edit.
  if (std::fabs(v) != fData->dVolume()) fModified = true;
  fData->SetdVolume(std::fabs(v));
  return true;
}

void TAirSpringTableForm::SetPlotFactors() {
  // Plot scales for SI: a force of 2500 becomes 2.5 and a volume of 0.012 becomes 12. Imperial
  // tables are plotted with a factor of 1.
  fData->ForceTable().PlotFactor = fData->SI ? 0.001 : 1;
  fData->VolumeTable().PlotFactor = fData->SI ? 1000 : 1;
}

void TAirSpringTableForm::Generate(TASTGeneratorForm& Generator) {
  // The result is 0 on success, otherwise the number of the message to show. On failure the flag
  // and the grid are left alone, and the generator is still open for another try.
  const int m = GenerateAirSpringTables(*fData, *Generator.EffArea, *Generator.Volume, Generator.PressureList);
  if (m != 0) {
    base::ShowProgramMessage(Str(m), base::mtError, {base::mbOK}, 0, false);
    return;
  }
  fModified = true;
  SetData();
}

void TAirSpringTableForm::btnGenerateModelClick() {
  // Deleted here by hand once the modal run ends, so the curves drawn in it are lost and the next
  // opening starts afresh. The handler's captured window outlives the generator for the same
  // reason.
  auto* g = new TASTGeneratorForm(this);
  g->OnGenerate = [this](TASTGeneratorForm& G) { Generate(G); };
  g->Position = ui::poDesktopCenter;
  g->ShowModal();
  delete g;
}

graphs::TZQFilterGraphs* TAirSpringTableForm::EvaluationPlot(TAirSpringEvaluation Kind) {
  // The plot is a snapshot: the points are worked out here and copied to the graph variables, so
  // later edits of the tables do not reach a plot already open.
  const auto curves = AirSpringEvaluationCurves(*fData, Kind);
  graphs::TZQFilterGraphs* w = simshell::CreateFilterGraphWindow(nullptr, true);
  w->NotToSaveCfg = true;
  w->BeginUpdate();
  switch (Kind) {
    case aseEffectiveArea:
      w->SetCaption(Str(2243));
      w->SetDimMarkAbscissa(Str(2252));
      break;
    case aseEquivalentCylinder:
      w->SetCaption(Str(2290));
      w->SetDimMarkAbscissa(Str(2252));
      break;
    case aseDFdPh:
      w->SetCaption("dF/dP*h");
      w->SetDimMarkAbscissa(Str(2252));
      break;
    case aseVEvaluation:
      w->SetCaption("V evaluation");
      w->SetDimMarkAbscissa(Str(2253));
      break;
  }
  for (const auto& c : curves) {
    auto* v = new graphs::TCustomGraphVar;
    v->SetName(c.Name);
    v->SetCaption(c.Name);
    v->SetStatic(true);
    // The graph variables take single precision, so the double values are narrowed to about seven
    // significant digits.
    results::TSingleArray x, y;
    for (auto [h, value] : c.Points) {
      x.push_back(float(h));
      y.push_back(float(value));
    }
    v->AddValuesFromArray(x, y);
    w->AddGraphVar(v, true);
  }
  w->Refresh();
  w->SetFullView(false);
  w->EndUpDate();
  // The plot asked for from the menu opens in front (in the simulation
  // window when there is one, else as a window of its own).
  w->Show();
  return w;
}

// ---------------------------------------------------------------- generator

TASTGeneratorForm::TASTGeneratorForm(ui::TComponent* Owner)
    : ui::TForm(Owner),
      EffArea(std::make_unique<curves::TCustomContinuum>()),
      Volume(std::make_unique<curves::TCustomContinuum>()) {
  SetName("ASTGeneratorForm");
  SetCaption("Генератор таблицы пневморессоры");
  SetBorderStyle(ui::bsSingle);
  SetWidth(400);
  SetHeight(170);
  // The area is in m² so that the force A p with p in Pa comes out in N.
  Label1 = ui::NewControl<ui::TLabel>(this, this, "Label1", 8, 10, 200, 16);
  Label1->SetCaption("Эффективная площадь A(h), м²");
  ceEffArea = ui::NewControl<ui::TComboEdit>(this, this, "ceEffArea", 210, 6, 176, 22);
  // Read-only because the edit shows a node count, not the curve. The curve changes through the
  // button.
  ceEffArea->SetReadOnly(true);
  ceEffArea->HelpContext = 4060;
  ceEffArea->OnButtonClick = [this](TObject*) { ceEffAreaButtonClick(ceEffArea); };
  Label2 = ui::NewControl<ui::TLabel>(this, this, "Label2", 8, 40, 200, 16);
  Label2->SetCaption("Объем V(h), м³ ");
  ceVolume = ui::NewControl<ui::TComboEdit>(this, this, "ceVolume", 210, 36, 176, 22);
  ceVolume->SetReadOnly(true);
  ceVolume->HelpContext = 4060;
  // Marks this edit as the volume for ceEffAreaButtonClick; the area edit keeps the default tag of
  // 0.
  ceVolume->Tag = 1;
  ceVolume->OnButtonClick = [this](TObject*) { ceEffAreaButtonClick(ceVolume); };
  for (ui::TComboEdit* e : {ceEffArea, ceVolume}) e->Button()->SetGlyph(EllipsisGlyph());
  Label3 = ui::NewControl<ui::TLabel>(this, this, "Label3", 8, 70, 200, 16);
  Label3->SetCaption("Список давлений, МПа");
  edPressureList = ui::NewControl<ui::TEdit>(this, this, "edPressureList", 210, 66, 176, 22);
  // A starting list of four pressures, enough to pass the minimum of two in Button1Click.
  edPressureList->SetText("0.1,0.2,0.3,0.4");
  Button1 = ui::NewControl<ui::TButton>(this, this, "Button1", 150, 104, 100, 28);
  Button1->SetCaption("Генерировать");
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  ShowCurveCounts();
}

// Defined here and not in the header, where TCustomContinuum is just declared: the unique_ptr
// members need the full type to delete it.
TASTGeneratorForm::~TASTGeneratorForm() = default;

void TASTGeneratorForm::ShowCurveCounts() {
  auto show = [](ui::TEdit* e, const curves::TCustomContinuum& c) {
    e->SetText(c.Count() == 0 ? Str(722) : Format(Str(667), {IntToStr(c.Count())}));
  };
  show(ceEffArea, *EffArea);
  show(ceVolume, *Volume);
}

void TASTGeneratorForm::ceEffAreaButtonClick(ui::TCustomComboEdit* Edit) {
  // A null Edit or a tag other than 1 means the area curve.
  curves::TCustomContinuum* curve = Edit && Edit->Tag == 1 ? Volume.get() : EffArea.get();
  auto* editor = new graphs::TCurveEditorFrm(this);
  editor->SetCaption(editor->Caption() + " - " + Caption());
  editor->fGrWin->SetFunctionOnly(true);
  editor->SetMultiCurves(false);
  editor->fGrWin->SetSquare(false);
  editor->SetCurveSet({curves::ctLine, curves::ctSpline, curves::ctBSpline});
  editor->CurveTypeComboBox->SetItemIndex(0);
  editor->EditContinuum(*curve);
  // The editor releases itself once closed; the result is read first.
  if (editor->ShowModal() == ui::mrOk && editor->Continuum()) curve->Assign(*editor->Continuum());
  // Also runs after a cancel, when the curve and its count are unchanged.
  ShowCurveCounts();
}

void TASTGeneratorForm::Button1Click() {
  numerics::TDoubleArray values;
  base::ParseRealList(edPressureList->Text(), values, ',');
  // The list is replaced before the checks, so after a failed check PressureList still holds what
  // was last typed.
  PressureList.assign(values.begin(), values.end());
  int m = 0;
  // One message at a time: with a single pressure and two empty curves, just 2276 is shown, and
  // the curve messages appear on later tries.
  if (PressureList.size() < 2) m = 2276;
  else if (EffArea->Count() < 2) m = 2277;
  else if (Volume->Count() < 2) m = 2278;
  if (m != 0) {
    base::ShowProgramMessage(Str(m), base::mtError, {base::mbOK}, 0, false);
    return;
  }
  // The form stays open afterwards, so the pressures or curves can be changed and the tables
  // generated again.
  if (OnGenerate) OnGenerate(*this);
}

// ---------------------------------------------------------------- the window

TAirSpringTableForm* AirSpringTableWindow() {
  // Made without an owner: its life ends through its own closing.
  if (!gTableWindow) gTableWindow = new TAirSpringTableForm(nullptr);
  return gTableWindow;
}

TAirSpringTableForm* ShowAirSpringTable(const std::string& File) {
  TAirSpringTableForm* w = AirSpringTableWindow();
  // An open window is reused and its tables are replaced by those of File. Reading comes before
  // Show, so a new window first appears with its data.
  w->SetFromFile(File);
  w->Show();
  w->BringToFront();
  return w;
}

}  // namespace zq::modules::pneumatics
