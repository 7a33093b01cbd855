/*
 * Edits the settings of the equilibrium and linear analysis directly: a control's handler writes
 * its value to the shared setting at once, so there is no step that applies or cancels the
 * changes. The constructor builds the pages, binds the handlers and then loads the controls, and
 * InitOptions can reload part of them later. While values are loaded fInitProcess is true, which
 * keeps the setting handlers from writing half-loaded controls back. The two force lists work
 * differently: their check marks go straight to the force objects, matched by position.
 */
#include "linan/ui/LAOptionsForm.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "forms/joints/FormControls.h"
#include "linan/LASolverState.h"
#include "linan/ui/LinFormPanels.h"
#include "numerics/DyxLin.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"

namespace zq::linan {

// Shared by the whole program and not owned by the form, so what is set here outlives the window
// and shows again when the form is next created.
TMatrixFileSettings MatrixFileSettings;
bool NewLinearAnalysis = true;
bool SaveModalResultsToFile = false, FrequencyInRPM = false;

namespace {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

// Index into the localised strings of the message shown when a zero threshold is not a number.
constexpr int txtNotANumber = 682;

}  // namespace

// Keeps the factor within 0.01 to 1: 0 becomes 0.01, 1.5 becomes 1 and 0.5 stays. The lower bound
// rules out a factor of zero, with which an iteration step would have no effect.
double ClampRelaxation(double Value) { return std::clamp(Value, 0.01, 1.0); }

// Keeps the step of the numerical derivatives away from zero, since a difference quotient divides
// by it. The sign survives for usable steps, so -0.001 stays, but a tiny one such as -1e-25
// becomes +1e-20.
double ClampCoordinateStep(double Value) { return std::fabs(Value) < 1e-20 ? 1e-20 : Value; }

// The order matters: controls first, then handlers, then the values under fInitProcess, and
// InitOptions last, because it uses controls of several pages without testing them for null.
TLAOptionsForm::TLAOptionsForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("LAOptionsForm");
  SetCaption("LAOptionsForm");
  SetClientSize(480, 460);
  PageControl = Make<ui::TPageControl>(this, this, "PageControl");
  PageControl->SetAlign(ui::alClient);
  tsGeneral = AddNamedPage(PageControl, "tsGeneral", " Общие настройки");
  tsParameters = AddNamedPage(PageControl, "tsParameters", "Параметры");
  tsForces = AddNamedPage(PageControl, "tsForces", "Силы");
  tsSaveParam = AddNamedPage(PageControl, "tsSaveParam", "Запись в файл");

  // General settings, one check box a line.
  int y = 4;
  // Setting is kept as a pointer by the click handler, so it must point to a variable that
  // outlives the form. Boxes are stacked by y in the order of the calls: the first lies at 4, the
  // second at 26, and after twelve boxes y is 268, where the radio group begins.
  auto box = [&](const std::string& Name, const std::string& Caption, bool* Setting) {
    auto* c = MakeCaptioned<ui::TCheckBox>(this, tsGeneral, Name, Caption, "", 6, y, 440, 20);
    y += 22;
    c->OnClick = [this, c, Setting](TObject*) {
      if (!fInitProcess) *Setting = c->Checked();
    };
    return c;
  };
  chkComputeEquilibrium = box("chkComputeEquilibrium", "Автоматически рассчитывать равновесие", &AutoEquilibrium);
  chkMakeZeroVelocities = box("chkMakeZeroVelocities", "Обнулять скорости", &ZeroVelocities);
  chkUseAlg4Equation =
      box("chkUseAlg4Equation", "Использовать уравнение 4-го порядка в QR-алгоритме", &UseAlg4Equation);
  chkNewLA = box("chkNewLA", "Новый расчет ЛА", &NewLinearAnalysis);
  chkBreakBySingularJacobian =
      box("chkBreakBySingularJacobian", "Прерывать при вырожденнии матрицы Якоби", &BreakBySingularJacobian);
  chkSkipEqilibriumAnimation =
      box("chkSkipEqilibriumAnimation", "Отключить анимацию при расчете равновесия", &SkipEquilibriumAnimation);
  chkLAContactRWLocking = box("chkLAContactRWLocking", "Блокировать контакт колеса с рельсом", &LAContactRWLocking);
  chkLARollRWLocking = box("chkLARollRWLocking", "Блокировать вращение КП", &LARollRWLocking);
  chkPP = box("chkPP", "Использовать PP для линеаризации уравнений", &UsePPLinearization);
  chkSaveZQDModalResultstoFile =
      box("chkSaveZQDModalResultstoFile", "Записывать частоты и формы в файл", &SaveModalResultsToFile);
  chkLAUseThreads = box("chkLAUseThreads", "Использовать потоки", &numerics::LAUseThreads);
  chkUseLUDecomposition = box("chkUseLUDecomposition", "Использовать LU-разложение", &UseLUDecomposition);
  // The hidden boxes are still created and bound, so InitOptions can load the first three of them
  // like the visible ones.
  chkLAContactRWLocking->Hide();
  chkLARollRWLocking->Hide();
  chkPP->Hide();
  chkSaveZQDModalResultstoFile->Hide();
  chkEquilibriumType = Make<ui::TRadioGroup>(this, tsGeneral, "chkEquilibriumType");
  chkEquilibriumType->SetCaption("Расчет равновесия");
  chkEquilibriumType->Items().Add("Уравнения равновесия");
  chkEquilibriumType->Items().Add("Интегрирование");
  chkEquilibriumType->SetBounds(6, y, 300, 66);
  chkEquilibriumType->OnClick = [this](TObject*) {
    // A radio group without a selection has the index -1, which is stored as 0, the first choice.
    if (!fInitProcess) EquilibriumType = std::max(chkEquilibriumType->ItemIndex(), 0);
  };
  rgZQD_FrequencyUnits = Make<ui::TRadioGroup>(this, tsGeneral, "rgZQD_FrequencyUnits");
  rgZQD_FrequencyUnits->SetCaption("Размерность частоты");
  rgZQD_FrequencyUnits->Items().Add("Герц (Гц)");
  rgZQD_FrequencyUnits->Items().Add("Обороты в минуту (об/мин)");
  rgZQD_FrequencyUnits->OnClick = [this](TObject*) {
    if (!fInitProcess) FrequencyInRPM = rgZQD_FrequencyUnits->ItemIndex() == 1;
  };
  rgZQD_FrequencyUnits->Hide();
  lbThreadCount = MakeLabel(this, tsGeneral, "lbThreadCount",
                            "Число потоков (max " + std::to_string(sim::MaxWorkerCount) + ")", 6, y + 74, 160);
  seLAThreadCount = Make<ui::TRxSpinEdit>(this, tsGeneral, "seLAThreadCount");
  seLAThreadCount->SetBounds(170, y + 70, 80, 22);
  seLAThreadCount->SetMinValue(1);
  // The maximum is at least 1, so the range stays valid even if the processor count is 0.
  seLAThreadCount->SetMaxValue(std::max(sim::ProcessorCount, 1));
  // Set before OnChange is bound, so loading the box does not write to the thread count.
  seLAThreadCount->SetValue(numerics::LAThreadCount);
  seLAThreadCount->OnChange = [this](TObject*) { seLAThreadCountChange(); };

  // Parameters of the Newton iteration.
  auto calc = [this](const std::string& Name, const std::string& Caption, const std::string& Hint, int Top) {
    MakeLabel(this, tsParameters, "lb" + Name, Caption, 6, Top + 4, 200);
    auto* e = Make<ui::TRxCalcEdit>(this, tsParameters, Name);
    e->SetBounds(210, Top, 140, 22);
    // The accuracy and the coordinate step may go down to 1e-20, which takes 20 decimals when
    // written out; 24 leaves room for a few more digits.
    e->DecimalPlaces = 24;
    e->SetHint(Hint);
    e->ShowHint = true;
    return e;
  };
  edRelaxation = calc("edRelaxation", "Коэффициент релаксации", "Коэффициент релаксации метода Ньютона-Рафсона", 6);
  MakeLabel(this, tsParameters, "lbNMaxIteration", "Число итераций ", 6, 36, 200);
  seNMaxIteration = Make<ui::TRxSpinEdit>(this, tsParameters, "seNMaxIteration");
  seNMaxIteration->SetBounds(210, 32, 100, 22);
  seNMaxIteration->SetHint("Число итераций до предупреждения от расходимости итераций");
  ceError = calc("ceError", "Точность", "Критерий прерывания расчета", 58);
  ceDXStep = calc("ceDXStep", "Шаг приращения координаты",
                  "Шаг приращения координаты при численном расчете матриц Якоби", 84);
  edRelaxation->OnChange = [this](TObject*) { edRelaxationChange(); };
  seNMaxIteration->OnChange = [this](TObject*) { seNMaxIterationChange(); };
  ceError->OnChange = [this](TObject*) { ceErrorChange(); };
  ceDXStep->OnChange = [this](TObject*) { ceDXStepChange(); };
  // The step is taken over once more when the box is left, through the same handler as for a
  // change.
  ceDXStep->OnExit = [this](TObject*) { ceDXStepChange(); };

  // Forces on and off, and the sticking friction contacts.
  PageControl2 = Make<ui::TPageControl>(this, tsForces, "PageControl2");
  PageControl2->SetAlign(ui::alClient);
  tsCFrcOnOff = AddNamedPage(PageControl2, "tsCFrcOnOff", "Вкл./Выкл.");
  tsSticking = AddNamedPage(PageControl2, "tsSticking", "Сцепление");
  chklbActiveForces = Make<ui::TCheckListBox>(this, tsCFrcOnOff, "chklbActiveForces");
  chklbActiveForces->SetAlign(ui::alClient);
  chklbActiveForces->OnClickCheck = [this](TObject*) { chklbActiveForcesClickCheck(); };
  chklbSticking = Make<ui::TCheckListBox>(this, tsSticking, "chklbSticking");
  chklbSticking->SetAlign(ui::alClient);
  chklbSticking->OnClickCheck = [this](TObject*) { StickingChanged(); };
  chklbSticking->OnExit = [this](TObject*) { StickingChanged(); };
  // The list is taken once, when the form is created. Without a simulation object it stays empty
  // and the sticking page is hidden below.
  if (sim::MainObject) sim::MainObject->GetForceList(fFrictionList, true);
  for (auto& [name, force] : fFrictionList) {
    chklbSticking->Items().Add(name);
    // Just applied forces have a steady sticking state. Another kind of force still gets a row,
    // unchecked, so that row i and fFrictionList[i] keep matching; StickingChanged passes over it.
    auto* applied = dynamic_cast<sim::TSimAppliedForce*>(force);
    chklbSticking->SetChecked(chklbSticking->Items().Count() - 1, applied && applied->SteadySticking());
  }
  tsSticking->SetTabVisible(!fFrictionList.empty());

  // Matrix files.
  rgFileType = Make<ui::TRadioGroup>(this, tsSaveParam, "rgFileType");
  rgFileType->SetCaption("Тип файла");
  rgFileType->Items().Add("Текстовый");
  rgFileType->Items().Add("Бинарный");
  rgFileType->SetBounds(6, 4, 300, 60);
  rgFileType->OnClick = [this](TObject*) {
    if (!fInitProcess) MatrixFileSettings.Type = rgFileType->ItemIndex();
  };
  auto spin = [this](const std::string& Name, const std::string& Caption, int Left, int Top, int Tag) {
    MakeLabel(this, tsSaveParam, "lb" + Name, Caption, Left, Top + 4, 120);
    auto* e = Make<ui::TRxSpinEdit>(this, tsSaveParam, Name);
    e->SetBounds(Left + 124, Top, 70, 22);
    // The tag tells the shared handler which setting the box belongs to: 0 precision, 1 digits, 2
    // field length. The row and column boxes made with this helper have another handler, which
    // ignores the tag.
    e->Tag = Tag;
    return e;
  };
  sePrecision = spin("sePrecision", "Значащих цифр", 6, 70, 0);
  seDigits = spin("seDigits", "Цифр", 6, 96, 1);
  seStrLength = spin("seStrLength", "Длина поля", 6, 122, 2);
  for (ui::TRxSpinEdit* e : {sePrecision, seDigits, seStrLength})
    e->OnChange = [this, e](TObject*) { sePrecisionChange(e->Tag); };
  auto zero = [this](const std::string& Name, const std::string& Caption, int Top, int Tag) {
    MakeLabel(this, tsSaveParam, "lb" + Name, Caption, 6, Top + 4, 200);
    auto* e = Make<ui::TEdit>(this, tsSaveParam, Name);
    e->SetBounds(210, Top, 120, 22);
    e->Tag = Tag;
    // Bound to leaving the box and not to each change, so an unfinished entry such as "1e-" does
    // not raise the error message while it is being typed.
    e->OnExit = [this, e](TObject*) { edZeroForStiffnessExit(e->Tag); };
    return e;
  };
  edZeroForStiffness = zero("edZeroForStiffness", "Ноль для жесткости", 150, 0);
  edZeroForDamping = zero("edZeroForDamping", "Ноль для демпфирования", 176, 1);
  edZeroForMass = zero("edZeroForMass", "Ноль для масс", 202, 2);
  chkBlockSave =
      MakeCaptioned<ui::TCheckBox>(this, tsSaveParam, "chkBlockSave", "Сохранение отдельного блока матриц", "", 6, 230,
                                   300, 20);
  seRow1 = spin("seRow1", "Строки с", 6, 254, 0);
  seRow2 = spin("seRow2", "по", 210, 254, 0);
  seCol1 = spin("seCol1", "Столбцы с", 6, 280, 0);
  seCol2 = spin("seCol2", "по", 210, 280, 0);
  for (ui::TRxSpinEdit* e : {seRow1, seRow2, seCol1, seCol2}) e->OnChange = [this](TObject*) { seRow2Change(); };
  chkBlockSave->OnClick = [this](TObject*) {
    if (fInitProcess) return;
    MatrixFileSettings.BlockSaving = chkBlockSave->Checked();
    // The bounds can be edited only while block saving is on; their stored values are kept when it
    // is switched off.
    for (ui::TRxSpinEdit* e : {seRow1, seRow2, seCol1, seCol2}) e->SetEnabled(MatrixFileSettings.BlockSaving);
  };
  MakeLabel(this, tsSaveParam, "lbMatrixFileMask", "Маска файла", 6, 310, 120);
  edMatrixFileMask = Make<ui::TEdit>(this, tsSaveParam, "edMatrixFileMask");
  edMatrixFileMask->SetBounds(130, 306, 120, 22);
  edMatrixFileMask->OnChange = [this](TObject*) { edMatrixFileMaskChange(); };
  // Just the tab is hidden. The controls of the page exist, and both the code below and
  // InitOptions fill them.
  tsSaveParam->SetTabVisible(false);

  // The values.
  fInitProcess = true;
  // From here to the reset of fInitProcess the handlers are already bound. Without the flag,
  // setting seRow1 could run seRow2Change, which would store the still unloaded values of the
  // other three boxes over their settings.
  edRelaxation->SetValue(WorkRelaxationFactor);
  seNMaxIteration->SetValue(WorkNIter);
  ceError->SetValue(WorkAccuracy);
  ceDXStep->SetValue(WorkCoordinateStep);
  chkEquilibriumType->SetItemIndex(EquilibriumType);
  chkNewLA->SetChecked(NewLinearAnalysis);
  chkUseLUDecomposition->SetChecked(UseLUDecomposition);
  chkLAUseThreads->SetChecked(numerics::LAUseThreads);
  chkBlockSave->SetChecked(MatrixFileSettings.BlockSaving);
  seRow1->SetValue(MatrixFileSettings.Row1);
  seRow2->SetValue(MatrixFileSettings.Row2);
  seCol1->SetValue(MatrixFileSettings.Col1);
  seCol2->SetValue(MatrixFileSettings.Col2);
  for (ui::TRxSpinEdit* e : {seRow1, seRow2, seCol1, seCol2}) e->SetEnabled(MatrixFileSettings.BlockSaving);
  // Cleared before InitOptions, which raises and clears the flag itself. The flag is a plain bool
  // and does not nest: a call inside a guarded stretch would end the guard early.
  fInitProcess = false;
  InitOptions();
  PageControl->SetActivePage(tsGeneral);
}

// Reloads the controls from the settings after these were changed elsewhere. It covers a part of
// them: the Newton parameters, the new-analysis, LU and thread boxes, the equilibrium type and the
// block bounds are loaded in the constructor alone.
void TLAOptionsForm::InitOptions() {
  fInitProcess = true;
  chkComputeEquilibrium->SetChecked(AutoEquilibrium);
  chkMakeZeroVelocities->SetChecked(ZeroVelocities);
  chkUseAlg4Equation->SetChecked(UseAlg4Equation);
  chkBreakBySingularJacobian->SetChecked(BreakBySingularJacobian);
  chkLAContactRWLocking->SetChecked(LAContactRWLocking);
  chkLARollRWLocking->SetChecked(LARollRWLocking);
  chkSkipEqilibriumAnimation->SetChecked(SkipEquilibriumAnimation);
  chkPP->SetChecked(UsePPLinearization);
  rgZQD_FrequencyUnits->SetItemIndex(FrequencyInRPM ? 1 : 0);
  edMatrixFileMask->SetText(MatrixFileSettings.Mask);
  sePrecision->SetValue(MatrixFileSettings.Precision);
  seDigits->SetValue(MatrixFileSettings.Digits);
  seStrLength->SetValue(MatrixFileSettings.Length);
  // The thresholds are shown with six significant digits, so 0.123456789 appears rounded to
  // 0.123457.
  edZeroForStiffness->SetText(FloatToStrF(MatrixFileSettings.StiffnessZero, ffGeneral, 6, 0));
  edZeroForDamping->SetText(FloatToStrF(MatrixFileSettings.DampingZero, ffGeneral, 6, 0));
  edZeroForMass->SetText(FloatToStrF(MatrixFileSettings.MassZero, ffGeneral, 6, 0));
  rgFileType->SetItemIndex(MatrixFileSettings.Type);
  fInitProcess = false;
}

// Besides storing the flag it reloads the automatic equilibrium box, under the guard so that the
// click handler does not write the setting back.
void TLAOptionsForm::SetLAParametric(bool Value) {
  fLAParametric = Value;
  fInitProcess = true;
  chkComputeEquilibrium->SetChecked(AutoEquilibrium);
  fInitProcess = false;
}

// Replaces the list and rebuilds the rows so that row i stands for fForceList[i]; the click
// handler relies on that match. A null force keeps its row, unchecked. The forces are used again
// at later clicks, so they must live as long as the list is in use here.
void TLAOptionsForm::SetForceList(const TNamedForces& Value) {
  fForceList = Value;
  chklbActiveForces->Items().Clear();
  for (size_t i = 0; i < fForceList.size(); ++i) {
    chklbActiveForces->Items().Add(fForceList[i].first);
    chklbActiveForces->SetChecked(int(i), fForceList[i].second && fForceList[i].second->Enabled());
  }
}

// ---------------------------------------------------------------- handlers

void TLAOptionsForm::edRelaxationChange() {
  // The stored value is clamped but the box is not rewritten, so typing can go on: "0" on the way
  // to "0.5" stores 0.01 for a moment and then 0.5.
  if (!fInitProcess) WorkRelaxationFactor = ClampRelaxation(edRelaxation->Value());
}

void TLAOptionsForm::seNMaxIterationChange() {
  // Rounded to the nearest whole number and kept at 1 or more: 12.6 gives 13 and 0 gives 1.
  if (!fInitProcess) WorkNIter = std::max(1, int(std::lround(seNMaxIteration->Value())));
}

void TLAOptionsForm::ceErrorChange() {
  // Zero and negative entries become 1e-20, so the stopping criterion stays positive.
  if (!fInitProcess) WorkAccuracy = std::max(ceError->Value(), 1e-20);
}

void TLAOptionsForm::ceDXStepChange() {
  if (!fInitProcess) WorkCoordinateStep = ClampCoordinateStep(ceDXStep->Value());
}

void TLAOptionsForm::seLAThreadCountChange() {
  // No bound is applied here; the range is the one given to the spin box in the constructor.
  if (!fInitProcess) numerics::LAThreadCount = int(std::lround(seLAThreadCount->Value()));
}

// Stores just the setting named by the tag, with its own lower limit: an entry of 3 is kept as
// precision but becomes 5 as digits and 10 as field length. An unknown tag changes nothing.
void TLAOptionsForm::sePrecisionChange(int Tag) {
  if (fInitProcess) return;
  TMatrixFileSettings& s = MatrixFileSettings;
  switch (Tag) {
    case 0: s.Precision = std::max(1, int(std::lround(sePrecision->Value()))); break;
    case 1: s.Digits = std::max(5, int(std::lround(seDigits->Value()))); break;
    case 2: s.Length = std::max(10, int(std::lround(seStrLength->Value()))); break;
    default: break;
  }
}

void TLAOptionsForm::edZeroForStiffnessExit(int Tag) {
  ui::TEdit* e = Tag == 0 ? edZeroForStiffness : Tag == 1 ? edZeroForDamping : edZeroForMass;
  double v = 0;
  // On text that is not a number the stored threshold stays as it was and the box keeps the entry,
  // so it can be corrected.
  if (!TryTextToFloat(Trim(e->Text()), v)) {
    base::ShowProgramMessage(base::LocalisedStrings(txtNotANumber), base::mtError, {base::mbOK}, 0, false);
    return;
  }
  // The threshold is a magnitude, so the sign is dropped: -1e-5 is stored as 1e-5. A tag other
  // than 0 or 1 means the mass, here as in the choice of the box above.
  TMatrixFileSettings& s = MatrixFileSettings;
  (Tag == 0 ? s.StiffnessZero : Tag == 1 ? s.DampingZero : s.MassZero) = std::fabs(v);
}

// One handler serves the four boxes and copies them together, so they must be loaded completely
// before it may run. The bounds are rounded but not compared with each other.
void TLAOptionsForm::seRow2Change() {
  if (fInitProcess) return;
  MatrixFileSettings.Row1 = int(std::lround(seRow1->Value()));
  MatrixFileSettings.Row2 = int(std::lround(seRow2->Value()));
  MatrixFileSettings.Col1 = int(std::lround(seCol1->Value()));
  MatrixFileSettings.Col2 = int(std::lround(seCol2->Value()));
}

void TLAOptionsForm::edMatrixFileMaskChange() {
  // Blanks around the mask are dropped in the setting, while the box keeps them as typed.
  if (!fInitProcess) MatrixFileSettings.Mask = Trim(edMatrixFileMask->Text());
}

// Writes the marks of the whole list, not just the clicked one, so a force switched elsewhere
// since the list was filled gets the state shown here. Null entries are skipped.
void TLAOptionsForm::chklbActiveForcesClickCheck() {
  for (size_t i = 0; i < fForceList.size(); ++i)
    if (fForceList[i].second) fForceList[i].second->SetEnabled(chklbActiveForces->Checked(int(i)));
}

void TLAOptionsForm::CheckAll(bool Value) {
  for (size_t i = 0; i < fForceList.size(); ++i) chklbActiveForces->SetChecked(int(i), Value);
  // Called directly so that the marks set in the loop reach the forces without depending on an
  // event from the check list.
  chklbActiveForcesClickCheck();
}

// Runs after a click and again when the list is left. Repeating it does no harm, as it sets the
// same states from the same marks.
void TLAOptionsForm::StickingChanged() {
  for (size_t i = 0; i < fFrictionList.size(); ++i)
    if (auto* applied = dynamic_cast<sim::TSimAppliedForce*>(fFrictionList[i].second))
      applied->SetSteadySticking(chklbSticking->Checked(int(i)));
}

}  // namespace zq::linan
