/*
 * Builds and runs the panel that edits the excitations in a vibration solver's ForceList, together
 * with the solver's frequency list. Each excitation has one tab, and the tab index doubles as the
 * index in ForceList, so tabs and list have to change together. Data reaches the controls through
 * SetVibrationSolver, RefreshForceList, tcForcesChange and SetForce; edits go back through the
 * control handlers, which write straight into CurrentForce. InitProcess keeps the two directions
 * apart: while it is set, those handlers store nothing. The preview shows either a computed sine
 * or the samples held by a file excitation.
 */
#include "linan/ui/ExcitationFrcFrame.h"

#include <cmath>
#include <filesystem>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/TextUtils.h"
#include "forms/ElemListFrm.h"
#include "forms/joints/FormControls.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"
#include "linan/VibrationSolver.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/SimBody.h"
#include "simshell/IdentChanges.h"

namespace zq::linan {

namespace {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;
using numerics::TVector3;

// Numbers of texts in the localised string table, resolved by Str; they have to agree with that
// table.
enum : int {
  txtBadNumber = 682, txtFrequencyCount = 88, txtDeleteElement = 651, txtNoBody = 162, txtFrequencyHint = 1945,
  txtForceAmplitude = 1940, txtKinematicAmplitude = 1941, txtInertialAmplitude = 1942, txtFrequencyFactor = 1943,
  txtPhase = 1997
};
constexpr int KeyReturn = 13;
// Indexed both by the TForceComponent value and by the item index of cbForceType, so the order
// must match the enum. The first four entries are the ones offered for an inertial excitation,
// which is why they must stay in front.
const char* const ComponentItems[8] = {"fcFX", "fcFY", "fcFZ", "fcF", "fcTX", "fcTY", "fcTZ", "fcT"};

std::string Str(int N) { return base::LocalisedStrings(N); }

}  // namespace

// May be left empty: the generator button tests it first and does nothing without it.
std::function<void(ui::TComponent* Owner)> OpenTimeHistoryGenerator;

// Samples Amplitude * sin(2*pi*f*t + phase) from t = 0 to about 1 with a step of 1/(10*w), that is
// about 63 points per period. For f = 1, w is 6.283, dt is 0.0159 and n = ceil(62.8) = 63, giving
// 64 points, the last at about t = 1.003.
void HarmonicPreview(double FrequencyFactor, double Amplitude, double Phase, std::vector<float>& T,
                     std::vector<float>& Y) {
  T.clear();
  Y.clear();
  // Written as a negation so that NaN is turned away along with zero and negative factors; the
  // caller then gets two empty arrays.
  if (!(FrequencyFactor > 0)) return;
  const float w = float(FrequencyFactor * 2 * M_PI);
  float dt = float(1 / (10 * double(w)));
  double n = std::ceil(1 / double(dt));
  // For high frequencies the step is widened so that MaxPreviewPoints samples still span 0 to 1,
  // with fewer of them per period. The negated test also catches an infinite n, which arises when
  // dt has rounded down to zero.
  if (!(n + 1 <= MaxPreviewPoints)) {
    n = MaxPreviewPoints - 1;
    dt = float(1 / n);
  }
  // Phase is in degrees: with 90 the curve starts at its full amplitude.
  const double phi = Phase * M_PI / 180;
  T.reserve(size_t(n) + 1);
  Y.reserve(size_t(n) + 1);
  for (int i = 0; i <= int(n); ++i) {
    T.push_back(dt * float(i));
    // The angle is computed in double from the index, so the rounding of the float stored in T
    // does not enter it.
    Y.push_back(float(Amplitude * std::sin(double(w) * double(dt) * i + phi)));
  }
}

// ---------------------------------------------------------------- creation

TExcitationFrcFrame::TExcitationFrcFrame(ui::TComponent* Owner) : ui::TPanel(Owner) {
  SetName("ExcitationFrcFrame");
  SetAlign(ui::alClient);
  SetBevelOuter(ui::bvNone);
  SetCaption("");
  // A class set before construction is kept; otherwise the add button creates plain
  // TExcitationForce objects.
  if (!ExcitationForceRef) ExcitationForceRef = TExcitationForce::StaticClass();
  FrcOwner = simshell::CurrentSimulationModel();
  // Path becomes the folder of the model's data and FileName the name of that folder, not of the
  // data file. For "/models/car/input.dat" they are "/models/car" and "car". They serve as the
  // starting values of the file dialogs, and Path also as the folder of ReadList and SaveList.
  if (model::TZQMBSObject* m = simshell::CurrentSimulationModel(); m && !m->DataPath().empty()) {
    const std::filesystem::path p(m->DataPath());
    Path = p.parent_path().string();
    FileName = p.parent_path().filename().string();
  }

  ToolBar1 = Make<ui::TToolBar>(this, this, "ToolBar1");
  ToolBar1->SetAlign(ui::alTop);
  ToolBar1->SetButtonSize(31, 30);
  tbtnOpen = ToolBar1->AddToolButton("tbtnOpen", "Загрузить из файла", ui::tbsButton, 0);
  tbtnSave = ToolBar1->AddToolButton("tbtnSave", "Сохранить в файл", ui::tbsButton, 1);
  tbtnAddForce = ToolBar1->AddToolButton("tbtnAddForce", "Добавить возмущение", ui::tbsButton, 2);
  tbtnDeleteForce = ToolBar1->AddToolButton("tbtnDeleteForce", "Удалить выделенное возмущение", ui::tbsButton, 3);
  tbtnOpen->SetCaption("O");
  tbtnSave->SetCaption("S");
  tbtnAddForce->SetCaption("+");
  tbtnDeleteForce->SetCaption("-");
  tbtnOpen->OnClick = [this](TObject*) { sbOpenTVParClick(); };
  tbtnSave->OnClick = [this](TObject*) { cbSaveTVParClick(); };
  tbtnAddForce->OnClick = [this](TObject*) { btnAddForceClick(); };
  tbtnDeleteForce->OnClick = [this](TObject*) { btnDelForceClick(); };

  PanelFrequencies = Make<ui::TPanel>(this, this, "PanelFrequencies");
  PanelFrequencies->SetAlign(ui::alTop);
  // Controls aligned to the top stack in order of their Top, so a large value places this panel
  // below the toolbar.
  PanelFrequencies->SetTop(100);
  PanelFrequencies->SetHeight(30);
  PanelFrequencies->SetBevelOuter(ui::bvNone);
  PanelFrequencies->SetCaption("");
  Label3 = MakeLabel(this, PanelFrequencies, "Label3", "Частоты (Гц):", 4, 7, 90);
  edFrequencies = Make<ui::TEdit>(this, PanelFrequencies, "edFrequencies");
  edFrequencies->SetBounds(96, 4, 200, 22);
  edFrequencies->SetHint(Str(txtFrequencyHint));
  edFrequencies->ShowHint = true;
  edFrequencies->OnExit = [this](TObject*) { edFrequenciesExit(); };
  // Enter commits the text just as leaving the field does.
  edFrequencies->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == KeyReturn) edFrequenciesExit();
  };
  btnResultViewer = MakeCaptioned<ui::TSpeedButton>(this, PanelFrequencies, "btnResultViewer", "...",
                                                    "Показать список частот", 300, 4, 24, 22);
  btnResultViewer->SetFlat(true);
  btnResultViewer->OnClick = [this](TObject*) { btnResultViewerClick(); };

  tcForces = Make<ui::TTabControl>(this, this, "tcForces");
  tcForces->SetAlign(ui::alClient);
  tcForces->OnChange = [this](TObject*) { tcForcesChange(); };
  // Makes one strip of the tab page. The Top of 10000 puts a new strip below those already there,
  // so the order of creation is the order on screen. A resize of a strip refits the edit widths
  // through PanelBodyResize.
  auto topPanel = [this](const std::string& Name, int Height) {
    auto* p = Make<ui::TPanel>(this, tcForces, Name);
    p->SetAlign(ui::alTop);
    p->SetTop(10000);
    p->SetHeight(Height);
    p->SetBevelOuter(ui::bvNone);
    p->SetCaption("");
    p->OnResize = [this](TObject*) { PanelBodyResize(); };
    return p;
  };
  PanelImage = topPanel("PanelImage", 28);
  btnExcitationIamge = MakeCaptioned<ui::TButton>(this, PanelImage, "btnExcitationIamge", "Изображение...", "", 4, 2,
                                                  120, 24);
  PanelName = topPanel("PanelName", 26);
  lbName = MakeLabel(this, PanelName, "lbName", "Имя:", 4, 5, 80);
  edForceName = Make<ui::TEdit>(this, PanelName, "edForceName");
  edForceName->SetBounds(90, 2, 200, 22);
  edForceName->OnExit = [this](TObject*) { edForceNameExit(); };
  edForceName->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == KeyReturn) edForceNameExit();
  };
  lbName->Hide();
  edForceName->Hide();
  gbExcitationType = forms::controls::MakeTopGroup(this, tcForces, "gbExcitationType", "Тип возмущения", 44);
  rbForced = MakeCaptioned<ui::TRadioButton>(this, gbExcitationType, "rbForced", "Силовое", "", 8, 18, 100, 20);
  rbKinematic =
      MakeCaptioned<ui::TRadioButton>(this, gbExcitationType, "rbKinematic", "Кинематическое", "", 110, 18, 130, 20);
  rbInertial =
      MakeCaptioned<ui::TRadioButton>(this, gbExcitationType, "rbInertial", "Инерционное", "", 245, 18, 120, 20);
  // The tags are cast to TExcitationType in rbExcitationTypeClick, so they must equal the enum's
  // values.
  rbForced->Tag = 0;
  rbKinematic->Tag = 1;
  rbInertial->Tag = 2;
  rbForced->SetChecked(true);
  // The button is captured by value because the handler outlives the loop variable.
  for (ui::TRadioButton* b : {rbForced, rbKinematic, rbInertial})
    b->OnClick = [this, b](TObject*) { rbExcitationTypeClick(int(b->Tag)); };
  Panel2 = topPanel("Panel2", 24);
  chkEnabled = MakeCaptioned<ui::TCheckBox>(this, Panel2, "chkEnabled", "Возмущение включено", "", 4, 2, 200, 20);
  chkEnabled->OnClick = [this](TObject*) { chkEnabledClick(); };
  rgFunctionType = Make<ui::TRadioGroup>(this, tcForces, "rgFunctionType");
  rgFunctionType->SetAlign(ui::alTop);
  rgFunctionType->SetTop(10000);
  rgFunctionType->SetHeight(44);
  rgFunctionType->SetCaption("Тип функции");
  rgFunctionType->SetColumns(2);
  // The item index is cast to TExcitationFunctionType and set from it, so the order of these two
  // items must follow the enum.
  rgFunctionType->Items().Add("Гармоническая");
  rgFunctionType->Items().Add("Реализация во времени");
  rgFunctionType->SetItemIndex(0);
  rgFunctionType->OnClick = [this](TObject*) { rgFunctionTypeClick(); };
  rgFunctionType->Hide();
  pDSPart = topPanel("pDSPart", 26);
  lDSPart = MakeLabel(this, pDSPart, "lDSPart", "Деталь/элемент:", 4, 5, 100);
  seDSPartPipe = Make<ui::TComboEdit>(this, pDSPart, "seDSPartPipe");
  seDSPartPipe->SetBounds(110, 2, 180, 22);
  pDSPart->Hide();
  rgBodySelectionType = Make<ui::TRadioGroup>(this, tcForces, "rgBodySelectionType");
  rgBodySelectionType->SetAlign(ui::alTop);
  rgBodySelectionType->SetTop(10000);
  rgBodySelectionType->SetCaption("Выбор тела");
  rgBodySelectionType->Items().Add("Секция балки");
  rgBodySelectionType->Items().Add("Элемент БК");
  rgBodySelectionType->Hide();
  pBeamSection = topPanel("pBeamSection", 26);
  lbSection = MakeLabel(this, pBeamSection, "lbSection", "Секция:", 4, 5, 80);
  seObservedSection = Make<ui::TComboEdit>(this, pBeamSection, "seObservedSection");
  seObservedSection->SetBounds(90, 2, 180, 22);
  pBeamSection->Hide();
  PanelBody = topPanel("PanelBody", 26);
  Label2 = MakeLabel(this, PanelBody, "Label2", "Тело:", 4, 5, 80);
  seObservedBody = Make<ui::TComboEdit>(this, PanelBody, "seObservedBody");
  seObservedBody->SetBounds(90, 2, 200, 22);
  seObservedBody->SetReadOnly(true);
  seObservedBody->OnButtonClick = [this](TObject*) { seObservedBodyButtonClick(); };
  PanelExcitationComponent = topPanel("PanelExcitationComponent", 26);
  lbComponent = MakeLabel(this, PanelExcitationComponent, "lbComponent", "Компонента:", 4, 5, 80);
  cbForceType = Make<ui::TComboBox>(this, PanelExcitationComponent, "cbForceType");
  cbForceType->SetStyle(ui::csDropDownList);
  cbForceType->SetBounds(90, 2, 200, 22);
  cbForceType->OnChange = [this](TObject*) { cbForceTypeChange(); };
  FillForceTypes(false);

  sgParams = Make<base::TZQStringGrid>(this, tcForces, "sgParams");
  sgParams->SetAlign(ui::alTop);
  sgParams->SetTop(10000);
  sgParams->SetColCount(2);
  // The row layout is shared with FillParams and sgParamsSetNumericData: row 0 amplitude, 1
  // frequency factor, 2 phase, 3 to 5 the point, 6 to 8 the vector. A change here has to be made
  // in both of them too.
  sgParams->SetRowCount(9);
  sgParams->SetFixedCols(0);
  sgParams->SetFixedRows(0);
  sgParams->SetDefaultRowHeight(20);
  sgParams->SetHeight(9 * 21 + 4);
  sgParams->SetColWidths(0, 150);
  sgParams->SetColWidths(1, 120);
  sgParams->SetStringCols("0");
  sgParams->SetNumericCols("1");
  ui::TGridOptions options = sgParams->Options();
  options.Include(ui::goEditing);
  sgParams->SetOptions(options);
  sgParams->OnSetNumericData = [this](int ARow, int ACol, double Value) { sgParamsSetNumericData(ARow, ACol, Value); };
  // The first three labels are blank here: rows 1 and 2 get localised texts below, and row 0 is
  // filled by FillParams because its wording depends on the excitation type.
  const char* labels[] = {"", "", "", "X (m)", "Y (m)", "Z (m)", "eX", "eY", "eZ"};
  for (int r = 3; r < 9; ++r) sgParams->SetCells(0, r, labels[r]);
  sgParams->SetCells(0, 1, Str(txtFrequencyFactor));
  sgParams->SetCells(0, 2, Str(txtPhase));

  pParameters_File = Make<ui::TPanel>(this, tcForces, "pParameters_File");
  pParameters_File->SetBevelOuter(ui::bvNone);
  pParameters_File->SetCaption("");
  lbFileName = MakeLabel(this, pParameters_File, "lbFileName", "Файл:", 4, 5, 60);
  feFileName = Make<ui::TComboEdit>(this, pParameters_File, "feFileName");
  feFileName->Tag = 4;
  feFileName->SetBounds(70, 2, 220, 22);
  feFileName->SetReadOnly(true);
  feFileName->OnButtonClick = [this](TObject*) {
    // The dialog works on a copy of Path, so browsing to another folder does not move the folder
    // used by ReadList and SaveList. The chosen name is stored in the excitation by
    // feFileNameChange, not here.
    std::string dir = Path, name;
    if (base::SelectFileToOpen(dir, name, "*.*", "", true, 0)) feFileName->SetText((std::filesystem::path(dir) / name).string());
  };
  feFileName->OnChange = [this](TObject*) { feFileNameChange(); };
  btnGenerator = MakeCaptioned<ui::TSpeedButton>(this, pParameters_File, "btnGenerator", "G",
                                                 "Time History Generator", 294, 2, 24, 22);
  // The time-history generator: a window of its own in the shell's list.
  btnGenerator->OnClick = [](TObject*) {
    if (OpenTimeHistoryGenerator) OpenTimeHistoryGenerator(nullptr);
  };
  btnDisplayPlot = MakeCaptioned<ui::TSpeedButton>(this, pParameters_File, "btnDisplayPlot", "~", "", 320, 2, 24, 22);
  // A speed button stays pressed only if it belongs to a group, and AllowAllUp lets the sole
  // button of a group be released again; together they make this one a toggle.
  btnDisplayPlot->GroupIndex = 1;
  btnDisplayPlot->AllowAllUp = true;
  btnDisplayPlot->OnClick = [this](TObject*) { btnDisplayPlotClick(); };
  lbFile_ScaleFactor = MakeLabel(this, pParameters_File, "lbFile_ScaleFactor", "Множитель:", 4, 31, 60);
  edFile_ScaleFactor = Make<ui::TRxCalcEdit>(this, pParameters_File, "edFile_ScaleFactor");
  edFile_ScaleFactor->Tag = 5;
  edFile_ScaleFactor->SetBounds(70, 28, 120, 22);
  edFile_ScaleFactor->OnChange = [this](TObject*) { edFile_ScaleFactorChange(); };
  pFile_UnitIndex = Make<ui::TPanel>(this, pParameters_File, "pFile_UnitIndex");
  pFile_UnitIndex->SetBounds(200, 28, 150, 24);
  lbFile_Units = MakeLabel(this, pFile_UnitIndex, "lbFile_Units", "Размерность:", 0, 4, 70);
  cbFile_Units = Make<ui::TComboBox>(this, pFile_UnitIndex, "cbFile_Units");
  cbFile_Units->SetBounds(72, 0, 76, 22);
  for (const char* u : {"X", "Y", "Z", "Составная"}) cbFile_Units->Items().Add(u);
  pFile_UnitIndex->Hide();
  // The preview below the parameters of either function.
  gbFunctionPlot = Make<ui::TGroupBox>(this, tcForces, "gbFunctionPlot");
  gbFunctionPlot->SetCaption("Time function plot");
  gbFunctionPlot->SetAlign(ui::alBottom);
  gbFunctionPlot->SetHeight(130);

  // The preview plot: the graph area of a window of our own.
  fFunctionPlot = new graphs::TZQVarGraphs(this);
  fFunctionPlot->ExportGraphField(gbFunctionPlot);
  fFunctionPlot->PanelList->Hide();
  fFunctionPlot->SplitterBasic->Hide();
  fFunctionPlot->SetGraphsWidth(2);
  fFunctionPlot->SetSelectedWidth(2);
  fFunctionPlot->SetDrillingMode(true);
  fFunctionVar = new graphs::TCustomGraphVar;
  fFunctionVar->SetColor(ui::clRed);
  fFunctionVar->SetStatic(true);
  fFunctionPlot->AddGraphVar(fFunctionVar, false);
  pParameters_File->SetAlign(ui::alClient);
  pParameters_File->Hide();
  // Both setters touch controls made above, including the plot and its variable, so they have to
  // come after them.
  SetFormMode(exfmLinear);
  SetDisplayPlot(true);
  // The tabs stay hidden until RefreshForceList or the add button has an excitation to show.
  tcForces->Hide();
  // From here on the handlers pass user input to the current excitation.
  InitProcess = false;
}

TExcitationFrcFrame::~TExcitationFrcFrame() {
  // The list window's handlers capture this frame, so the window must not outlive it. If the
  // window has already gone, OnListFormDestroy has cleared the pointer and the delete does
  // nothing.
  delete ElemListForm;
  ElemListForm = nullptr;
}

// ---------------------------------------------------------------- properties

void TExcitationFrcFrame::SetVibrationSolver(TVibrationSolver* Value) {
  // The frame keeps the pointer but does not delete the solver, which therefore has to live as
  // long as it is set here. Null is accepted: the frequency field becomes empty and the tabs are
  // hidden.
  fVibrationSolver = Value;
  edFrequencies->SetText(GetFrequencyList());
  RefreshForceList();
}

// Zero without a solver, so the range check in Force also covers that case.
int TExcitationFrcFrame::ForceCount() const {
  return fVibrationSolver ? int(fVibrationSolver->ForceList.size()) : 0;
}

// Returns null for an index out of range, such as -1 when no tab is selected. The pointer is
// borrowed from ForceList and becomes invalid once that entry is erased.
TExcitationForce* TExcitationFrcFrame::Force(int Index) const {
  return Index >= 0 && Index < ForceCount() ? fVibrationSolver->ForceList[size_t(Index)].get() : nullptr;
}

TExcitationForce* TExcitationFrcFrame::CurrentForce() const { return Force(tcForces->TabIndex()); }

// Goes through the direct children only; controls nested deeper keep their own enabled flag.
void TExcitationFrcFrame::SetControlsEnabled(ui::TWinControl* Parent, bool Value) {
  for (int i = 0; i < Parent->ControlCount(); ++i) Parent->Controls(i)->SetEnabled(Value);
}

// Editing is open in vamPrepare alone; in other modes the controls are disabled and the grid text
// turns silver.
void TExcitationFrcFrame::SetVibrationAMode(TVibrationAMode Value) {
  fVibrationAMode = Value;
  const bool on = Value == vamPrepare;
  ToolBar1->SetEnabled(on);
  for (ui::TToolButton* b : {tbtnOpen, tbtnSave, tbtnAddForce}) b->SetEnabled(on);
  // Deleting needs a second excitation as well as the right mode.
  tbtnDeleteForce->SetEnabled(on && ForceCount() > 1);
  SetControlsEnabled(PanelFrequencies, on);
  SetControlsEnabled(tcForces, on);
  // Has to follow the pass over tcForces, which may just have disabled this panel: the image
  // button stays usable in every mode.
  PanelImage->SetEnabled(true);
  btnExcitationIamge->SetEnabled(true);
  sgParams->Font().SetColor(on ? ui::clBlack : ui::clSilver);
}

// Switches visibility only and leaves the excitations as they are. The linear mode offers the
// kinematic type and the frequency list, the other mode the choice of function type.
void TExcitationFrcFrame::SetFormMode(TExcitationFormMode Value) {
  fFormMode = Value;
  const bool linear = Value == exfmLinear;
  rbKinematic->SetVisible(linear);
  PanelFrequencies->SetVisible(linear);
  rgFunctionType->SetVisible(!linear);
}

// Grid edits and SetForce skip drawing while the plot is hidden, so it may be out of date and is
// redrawn when it is shown again.
void TExcitationFrcFrame::SetDisplayPlot(bool Value) {
  fDisplayPlot = Value;
  btnDisplayPlot->SetDown(Value);
  gbFunctionPlot->SetVisible(Value);
  if (Value) PlotTimeFunction(CurrentForce());
}

void TExcitationFrcFrame::btnDisplayPlotClick() { SetDisplayPlot(!fDisplayPlot); }

std::string TExcitationFrcFrame::GetFrequencyList() const {
  return fVibrationSolver ? fVibrationSolver->FrequencyList : std::string();
}

void TExcitationFrcFrame::SetFrequencyList(const std::string& Value) {
  if (!fVibrationSolver) return;
  // The text is parsed into a local array first. On a bad number the solver keeps its former
  // string and array, which are replaced together on success, and the field keeps the typed text
  // for correction.
  numerics::TDoubleArray values;
  if (!base::ParseRealSeries(Value, values)) {
    base::ShowProgramMessage(Str(txtBadNumber), base::mtError, {base::mbOK});
    return;
  }
  fVibrationSolver->FrequencyList = Value;
  fVibrationSolver->excFrequencyArray = std::move(values);
}

void TExcitationFrcFrame::edFrequenciesExit() { SetFrequencyList(edFrequencies->Text()); }

void TExcitationFrcFrame::btnResultViewerClick() {
  if (!fVibrationSolver) return;
  // Commits the text still in the field first, so that the list shown matches it. If the text is
  // rejected, the message below lists the frequencies stored before.
  edFrequenciesExit();
  const numerics::TDoubleArray& f = fVibrationSolver->excFrequencyArray;
  std::string list;
  // Five significant digits, separated by spaces: 0.5, 1 and 2.25 give "0.5 1 2.25".
  for (double v : f) list += (list.empty() ? "" : " ") + FloatToStrF(v, ffGeneral, 5, 0);
  base::ShowProgramMessage(Format(Str(txtFrequencyCount), {std::to_string(f.size())}) + ":\n\r" + list,
                           base::mtInformation, {base::mbOK});
}

// ---------------------------------------------------------------- the tabs

void TExcitationFrcFrame::FillForceTypes(bool InertialOnly) {
  // Clearing drops the selection, so a caller that shows an excitation has to set the item index
  // afterwards, as SetForce does.
  cbForceType->Items().Clear();
  for (int i = 0; i < (InertialOnly ? 4 : 8); ++i) cbForceType->Items().Add(ComponentItems[i]);
}

// Rebuilds the tabs from ForceList and goes back to the first one; the previous selection is not
// kept.
void TExcitationFrcFrame::RefreshForceList() {
  const int n = ForceCount();
  tcForces->SetVisible(n > 0);
  tbtnDeleteForce->SetEnabled(n > 1);
  tcForces->Tabs().Clear();
  for (int i = 0; i < n; ++i) tcForces->Tabs().Add(ComponentItems[Force(i)->ForceComponent()]);
  if (n > 0) {
    tcForces->SetTabIndex(0);
    // Lets pending messages run before the fields are filled. Handlers may run at this point, and
    // tcForcesChange looks the excitation up afresh afterwards.
    platform::ProcessMessages();
    tcForcesChange();
  }
}

// With no tab selected Force gives null, which SetForce ignores, so the controls keep what they
// showed.
void TExcitationFrcFrame::tcForcesChange() {
  const int i = tcForces->TabIndex();
  SetForce(i, Force(i));
}

// Writes the excitation's numbers into column 1. The cells hold rounded text, while the excitation
// keeps its full values until a cell is edited.
void TExcitationFrcFrame::FillParams(TExcitationForce& e) {
  const int amplitudeText[] = {txtForceAmplitude, txtKinematicAmplitude, txtInertialAmplitude};
  // The excitation type is used as an index, so the three texts must stand in the order of
  // TExcitationType.
  sgParams->SetCells(0, 0, Str(amplitudeText[e.ExcitationType()]));
  auto cell = [&](int Row, double v, int Precision, int Digits) {
    sgParams->SetCells(1, Row, FloatToStrF(v, ffFixed, Precision, Digits));
  };
  cell(0, e.Amplitude, 6, 5);
  cell(1, e.FrequencyFactor, 4, 2);
  cell(2, e.Phase, 6, 3);
  // Point and EVector count from 1: i = 2 puts Point[2] in row 4 (Y) and EVector[2] in row 7 (eY).
  for (int i = 1; i <= 3; ++i) {
    cell(2 + i, e.Point[i], 8, 5);
    cell(5 + i, e.EVector[i], 8, 5);
  }
}

void TExcitationFrcFrame::SetForce(int Index, TExcitationForce* Value) {
  if (!Value) return;
  TExcitationForce& e = *Value;
  // Guards the assignments below, whose change handlers would otherwise write half-loaded control
  // values back into the excitation. The flag is cleared at the end whatever it was before, so
  // this method should not be called inside another guarded stretch.
  InitProcess = true;
  chkEnabled->SetChecked(e.Enabled());
  // The list comes before the item index, since its length depends on the type: four items for
  // inertial, eight otherwise.
  FillForceTypes(e.ExcitationType() == exctInertia);
  const TForceComponent c = e.ForceComponent();
  cbForceType->SetItemIndex(c);
  // The tab caption is the component's name, which may have changed since the tab was made.
  if (Index >= 0 && Index < tcForces->Tabs().Count()) tcForces->Tabs().Put(Index, ComponentItems[c]);
  model::TBody* body = InputBodyOf(e.SimBody());
  model::TZQMBSObject* m = simshell::CurrentSimulationModel();
  // The "no body" text stands in both when the excitation has no input body and when there is no
  // current model.
  const std::string bodyName = body && m ? m->GetBodyFullName(body) : Str(txtNoBody);
  seObservedBody->SetText(bodyName);
  seObservedBody->SetHint(bodyName);
  rbForced->SetChecked(e.ExcitationType() == exctForce);
  rbKinematic->SetChecked(e.ExcitationType() == exctKinematic);
  rbInertial->SetChecked(e.ExcitationType() == exctInertia);
  edForceName->SetText(e.GetName());
  rgFunctionType->SetItemIndex(e.FunctionType());
  // The grid and the file panel exclude each other: a harmonic excitation shows the first, a file
  // excitation the second.
  const bool harmonic = e.FunctionType() == exftHarmonic;
  sgParams->SetVisible(harmonic);
  FillParams(e);
  pParameters_File->SetVisible(!harmonic);
  feFileName->SetText(e.Filename());
  edFile_ScaleFactor->SetValue(e.File_ScaleFactor);
  // The preview follows the excitation shown, whichever its function.
  if (fDisplayPlot) PlotTimeFunction(&e);
  InitProcess = false;
}

void TExcitationFrcFrame::FollowComponent(TExcitationForce& e) {
  // Brings the combo box and tab caption into line when the excitation reports another component
  // after a grid edit. Restoring the former InitProcess, rather than clearing it, lets this run
  // inside a guarded stretch.
  const TForceComponent c = e.ForceComponent();
  if (c == cbForceType->ItemIndex()) return;
  const bool was = InitProcess;
  InitProcess = true;
  cbForceType->SetItemIndex(c);
  InitProcess = was;
  const int i = tcForces->TabIndex();
  if (i >= 0 && i < tcForces->Tabs().Count()) tcForces->Tabs().Put(i, ComponentItems[c]);
}

void TExcitationFrcFrame::sgParamsSetNumericData(int ARow, int ACol, double Value) {
  TExcitationForce* e = CurrentForce();
  // Column 0 holds labels, so numbers are taken from column 1 only.
  if (!e || InitProcess || ACol != 1) return;
  switch (ARow) {
    case 0:
      e->Amplitude = Value;
      break;
    case 1:
      e->FrequencyFactor = Value;
      break;
    case 2:
      e->Phase = Value;
      break;
    case 3:
    case 4:
    case 5: {
      // Maps the row to the 1-based coordinate: row 4 gives 2, which is Y.
      const int k = ARow - 2;
      // Changes of up to 1e-4 are ignored. With 0.12345 stored, typing 0.1235 differs by 0.00005,
      // so the handler is not called and the old value is written back to the cell.
      if (OnInputValueInStringGrid && std::fabs(Value - e->Point[k]) > 1e-4) {
        TVector3 point = e->Point, corrected(0.0);
        point[k] = Value;
        // Preset to the typed point, so a handler that leaves it alone accepts the input as it
        // stands.
        corrected = point;
        OnInputValueInStringGrid(e->SimBody(), point, corrected);
        e->Point = corrected;
      }
      // Without the event the typed value is not kept.
      for (int i = 1; i <= 3; ++i) sgParams->SetCells(1, 2 + i, FloatToStrF(e->Point[i], ffFixed, 8, 5));
      break;
    }
    case 6:
    case 7:
    case 8:
      // Row 7 sets component 2. The vector is stored as typed and is not normalised here.
      e->EVector[ARow - 5] = Value;
      break;
    default:
      return;
  }
  // Only amplitude, frequency factor and phase shape the curve; the point and vector rows need no
  // redraw.
  if (ARow <= 2 && fDisplayPlot) PlotTimeFunction(e);
  FollowComponent(*e);
}

void TExcitationFrcFrame::cbForceTypeChange() {
  TExcitationForce* e = CurrentForce();
  if (!e || InitProcess || cbForceType->ItemIndex() < 0) return;
  // The cast also holds for the short inertial list, because its four items are the first four
  // components. The reload that follows shows whatever the new component did to the other fields.
  e->SetForceComponent(TForceComponent(cbForceType->ItemIndex()));
  tcForcesChange();
}

void TExcitationFrcFrame::rbExcitationTypeClick(int Tag) {
  TExcitationForce* e = CurrentForce();
  // Comparing with the stored type makes a click on the button already chosen a no-op.
  if (!e || InitProcess || Tag == e->ExcitationType()) return;
  e->SetExcitationType(TExcitationType(Tag));
  // An inertial excitation is harmonic only, so a file function is dropped when this type is
  // chosen. SetForce then refreshes the component list, the amplitude label and the visible
  // parameter panel.
  if (Tag == exctInertia) e->SetFunctionType(exftHarmonic);
  SetForce(tcForces->TabIndex(), e);
}

void TExcitationFrcFrame::rgFunctionTypeClick() {
  TExcitationForce* e = CurrentForce();
  if (!e || InitProcess || rgFunctionType->ItemIndex() == e->FunctionType()) return;
  e->SetFunctionType(TExcitationFunctionType(rgFunctionType->ItemIndex()));
  SetForce(tcForces->TabIndex(), e);
  if (e->FunctionType() == exftFile && fDisplayPlot) PlotTimeFunction(e);
}

void TExcitationFrcFrame::chkEnabledClick() {
  if (TExcitationForce* e = CurrentForce(); e && !InitProcess) e->SetEnabled(chkEnabled->Checked());
}

void TExcitationFrcFrame::edForceNameExit() {
  if (TExcitationForce* e = CurrentForce(); e && !InitProcess) e->SetName(edForceName->Text());
}

void TExcitationFrcFrame::feFileNameChange() {
  TExcitationForce* e = CurrentForce();
  // An unchanged name is skipped, so SetFilename runs only for a real change.
  if (!e || InitProcess || feFileName->Text() == e->Filename()) return;
  e->SetFilename(feFileName->Text());
  PlotTimeFunction(e);
}

void TExcitationFrcFrame::edFile_ScaleFactorChange() {
  TExcitationForce* e = CurrentForce();
  if (!e || InitProcess || edFile_ScaleFactor->Value() == e->File_ScaleFactor) return;
  e->File_ScaleFactor = edFile_ScaleFactor->Value();
  PlotTimeFunction(e);
}

void TExcitationFrcFrame::PanelBodyResize() {
  // Stretches each edit to 5 pixels from the panel's right edge: in a panel 300 wide an edit at 90
  // becomes 205 wide. The name field and component list start at the same left position as the
  // body field and can take over its width.
  for (ui::TComboEdit* c : {seObservedBody, seObservedSection})
    c->SetWidth(c->Parent()->ClientWidth() - c->Left() - 5);
  edForceName->SetWidth(seObservedBody->Width());
  cbForceType->SetWidth(seObservedBody->Width());
}

// ---------------------------------------------------------------- the plot

void TExcitationFrcFrame::PlotTimeFunction(TExcitationForce* Excitation) {
  if (!Excitation || !fFunctionVar) return;
  // Must be paired with EndUpDate below; an early return added in between would leave the plot in
  // its update state.
  fFunctionPlot->BeginUpdate();
  // Cleared before the data is looked at, so an excitation without samples gives an empty plot and
  // not the previous curve.
  fFunctionVar->ClearArrays();
  std::vector<float> t, y;
  if (Excitation->FunctionType() == exftFile) {
    if (!Excitation->File_XValues.empty()) {
      t = Excitation->File_XValues;
      y = Excitation->File_YValues;
      // The factor is applied to a copy. File_YValues stays unscaled, so repeated changes of the
      // factor do not add up.
      for (float& v : y) v = float(v * Excitation->File_ScaleFactor);
    }
  } else {
    HarmonicPreview(Excitation->FrequencyFactor, Excitation->Amplitude, Excitation->Phase, t, y);
  }
  if (!t.empty()) fFunctionVar->AddValuesFromArray(t, y);
  fFunctionPlot->SetFullView(false);
  fFunctionPlot->EndUpDate();
}

// ---------------------------------------------------------------- adding, deleting, the body

void TExcitationFrcFrame::btnAddForceClick() {
  if (!fVibrationSolver) return;
  base::TReadWriteElement* made = ExcitationForceRef->Create(FrcOwner);
  // The class reference yields a base type; an object that is not an excitation is deleted and
  // nothing is added.
  auto* e = dynamic_cast<TExcitationForce*>(made);
  if (!e) {
    delete made;
    return;
  }
  // ForceList takes over ownership. The tab appended next gets the same index as this entry, which
  // CurrentForce depends on.
  fVibrationSolver->ForceList.emplace_back(e);
  tcForces->Tabs().Add(ComponentItems[e->ForceComponent()]);
  tcForces->SetTabIndex(tcForces->Tabs().Count() - 1);
  tcForces->Show();
  tcForcesChange();
  tbtnDeleteForce->SetEnabled(ForceCount() > 1);
  if (OnVATypeChanged) OnVATypeChanged(this);
}

void TExcitationFrcFrame::btnDelForceClick() {
  const int i = tcForces->TabIndex();
  if (!fVibrationSolver || !Force(i)) return;
  if (base::ShowProgramMessage(Format(Str(txtDeleteElement), {std::string()}), base::mtConfirmation,
                               {base::mbYes, base::mbNo}) != platform::mrYes)
    return;
  // Erasing destroys the excitation, so pointers to it must not be used from here on. The tab is
  // removed before the next excitation is looked up, which brings both indices into step again.
  fVibrationSolver->ForceList.erase(fVibrationSolver->ForceList.begin() + i);
  const int n = ForceCount();
  tcForces->SetVisible(n > 0);
  tbtnDeleteForce->SetEnabled(n > 1);
  tcForces->Tabs().Delete(i);
  if (n > 0) {
    // Keeps the position, or steps back when the last tab went: deleting index 2 of three leaves n
    // = 2 and selects 1, while deleting index 0 selects the former second one.
    tcForces->SetTabIndex(std::min(i, n - 1));
    tcForcesChange();
  }
  if (OnVATypeChanged) OnVATypeChanged(this);
}

void TExcitationFrcFrame::seObservedBodyButtonClick() {
  model::TZQMBSObject* m = simshell::CurrentSimulationModel();
  if (!m || !CurrentForce()) return;
  // At most one list window exists per frame; an earlier one is destroyed before the new one is
  // made.
  delete ElemListForm;
  ElemListForm = new forms::TElemListFrm(this);
  // release() gives up ownership of the list, which passes to the form.
  ElemListForm->SetElemList(m->GetElementNameList(numerics::etBody, false, true, true).release(), true);
  ElemListForm->SetSelected(InputBodyOf(CurrentForce()->SimBody()));
  ElemListForm->SetComboOwner(seObservedBody);
  ElemListForm->OnSelectElement = [this](TObject* Sender, bool& ShouldClose) {
    auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
    ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
    auto* body = node ? dynamic_cast<model::TBody*>(static_cast<TObject*>(node->Data)) : nullptr;
    // The window is not modal, so the user may switch tabs while it is open. The excitation is
    // looked up at the moment of selection, and the body goes to the tab current then.
    TExcitationForce* e = CurrentForce();
    // A node that is not a body leaves ShouldClose as it came and changes nothing.
    if (!body || !e) return;
    e->SetSimBody(SimBodyOf(body));
    model::TZQMBSObject* mo = simshell::CurrentSimulationModel();
    const std::string name = mo ? mo->GetBodyFullName(body) : body->Name();
    seObservedBody->SetText(name);
    seObservedBody->SetHint(name);
    ShouldClose = true;
  };
  ElemListForm->OnListFormDestroy = [this](TObject* s) {
    // Compares first, so that only the destruction of the current window clears the pointer.
    if (ElemListForm == s) ElemListForm = nullptr;
  };
  ElemListForm->Show();
}

// ---------------------------------------------------------------- files

void TExcitationFrcFrame::ReadList(const std::string& aName) {
  const std::string file = (std::filesystem::path(Path) / (aName + ".exc")).string();
  // A missing file is passed over silently, and the excitations and frequencies stay as they are.
  if (!fVibrationSolver || !std::filesystem::exists(file)) return;
  fVibrationSolver->ReadFromFile(file);
  edFrequencies->SetText(fVibrationSolver->FrequencyList);
  // Parses the text just read, so that excFrequencyArray matches FrequencyList; a bad number is
  // reported here.
  SetFrequencyList(fVibrationSolver->FrequencyList);
  RefreshForceList();
}

void TExcitationFrcFrame::SaveList(const std::string& aName) {
  // Writes to the name ReadList looks for: "run1" becomes run1.exc in Path. Without a solver
  // nothing is written.
  if (fVibrationSolver) fVibrationSolver->SaveToFile((std::filesystem::path(Path) / (aName + ".exc")).string());
}

void TExcitationFrcFrame::cbSaveTVParClick() {
  if (!fVibrationSolver) return;
  // The dialog proposes the model folder's name, for example "car.exc" for a model in a folder
  // "car". Path and FileName themselves are not changed by the choice.
  std::string dir = Path, name = FileName + ".exc";
  if (base::SelectFileToSave(dir, name, "*.exc", 0))
    fVibrationSolver->SaveToFile((std::filesystem::path(dir) / name).string());
}

void TExcitationFrcFrame::sbOpenTVParClick() {
  if (!fVibrationSolver) return;
  std::string dir = Path, name = FileName + ".exc";
  // Cancelling returns before the solver is touched, so the present excitations remain.
  if (!base::SelectFileToOpen(dir, name, "*.exc", "", true, 0)) return;
  fVibrationSolver->ReadFromFile((std::filesystem::path(dir) / name).string());
  RefreshForceList();
}

}  // namespace zq::linan
