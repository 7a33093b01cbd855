/*
 * Builds the page of solver settings and ties its controls to the global settings of the
 * simulation, to the model's first tree and to the first finish condition. The constructor makes
 * the controls, attaches their handlers and then, for a loaded model, lets Init copy the stored
 * values into them. From there the handlers carry user input back, correcting it to the permitted
 * range, and many of them report it through DataChanged. SolverChanged is the centre of the page:
 * it accepts or refuses a method and decides which panels are seen. The flag fFilling is shared by
 * all of this: code that writes to a control sets it first, so that the control's handler does not
 * take the write for user input.
 */
#include "simshell/ui/NonLinSolverForm.h"

#include "simshell/ui/FormControls.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "model/elements/ElementCatalogues.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/FinishConditions.h"
#include "sim/core/ANCFThreads.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/parallel/ParallelSettings.h"
#include "simshell/ui/IntegrationForm.h"

namespace zq::simshell {

namespace {

// The label is parented before the edit, so right after the call it stands at ControlCount() - 2
// of the parent; the constructor relies on that to find two labels. Tag selects the setting in
// ExitStepEdit and stays 0 for edits that have an exit handler of their own.
ui::TEdit* Edit(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, const char* Caption, int Top,
                int Tag = 0) {
  auto* l = new ui::TLabel(Owner);
  l->SetParent(Parent);
  l->SetCaption(Caption);
  l->SetBounds(8, Top + 3, 190, 18);
  auto* e = Make<ui::TEdit>(Owner, Parent, Name);
  e->SetBounds(200, Top, 110, 22);
  e->Tag = Tag;
  return e;
}

// Tag selects the setting in SpinChanged. The handlers are attached later in the constructor, so
// setting Initial here does not write to any setting.
ui::TRxSpinEdit* Spin(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, const char* Caption, int Top,
                      int Tag, int Initial, int Min, int Max) {
  auto* l = new ui::TLabel(Owner);
  l->SetParent(Parent);
  l->SetCaption(Caption);
  l->SetBounds(8, Top + 3, 190, 18);
  auto* s = Make<ui::TRxSpinEdit>(Owner, Parent, Name);
  s->SetBounds(200, Top, 80, 22);
  s->Tag = Tag;
  // The designed range; the handler also replaces values outside the
  // setting's own range that reach it otherwise.
  s->SetMinValue(Min);
  s->SetMaxValue(Max);
  s->SetValue(Initial);
  return s;
}

ui::TCheckBox* Check(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, const char* Caption, int Left,
                     int Top) {
  auto* c = Make<ui::TCheckBox>(Owner, Parent, Name);
  c->SetCaption(Caption);
  c->SetBounds(Left, Top, 300, 20);
  return c;
}

// An absolute bound: a step or tolerance of 1e-12 or less counts as zero and is refused by the
// exit handlers.
bool Zero(double x) { return std::fabs(x) <= 1e-12; }
// The bound is relative for large values and has a floor of 1e-12. Around 1000 it is 1e-9, so 1000
// and 1000.0000000005 are the same setting; for values below 1 the floor applies.
bool Changed(double a, double b) {
  return std::fabs(a - b) > std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
}

// Reads a number; false (after run error 1 with the text) when it is none.
bool ReadNumber(ui::TEdit* E, double& x) {
  if (TryTextToFloat(Trim(E->Caption()), x)) return true;
  base::ShowSimulationError(1, E->Caption(), 1);
  if (E->CanFocus()) E->SetFocus();
  return false;
}

// Null when there is no tree list or it is empty, so callers must test the result. Settings kept
// in a tree are read from and written to this first tree.
sim::TTreeInfo* FirstTree() { return sim::TreeList && sim::TreeList->Count() > 0 ? sim::TreeList->Get(0) : nullptr; }
bool Loaded() { return sim::MainObject && sim::MainObject->ReadyForComputations; }
// An installed hook takes precedence over the object's own check. Report is true where the user
// picks the method in SolverChanged, and false for the quiet checks that decide what to show.
bool CanParallel(bool Report) {
  if (!sim::MainObject) return false;
  if (sim::MainObjectHooks.CanParallel) return sim::MainObjectHooks.CanParallel(Report);
  return sim::MainObject->CanParallel(Report);
}

// Matched by position with PPOpimizationSections: name i belongs to flag i. Inserting or
// reordering names changes which flag a tick sets, and the array's length is also the size the
// flag vector is given.
constexpr const char* OptSectionNames[] = {"Прогноз",           "Кинематика",          "Расчет сил",
                                           "Добавление сил",    "CGM: старт",          "CGM: направления (цикл)",
                                           "CGM: расчет (цикл)", "CGM: правка (цикл)", "CGM: завершение",
                                           "Коррекция"};

}  // namespace

// With the general format, Precision is the number of significant digits: 0.0123456 with precision
// 4 is shown as 0.01235.
std::string TNonLinSolverForm::GeneralText(double Value, int Precision, int Digits) {
  return FloatToStrF(Value, ffGeneral, Precision, Digits);
}

// The order matters: the controls come first, then the handlers that capture them, then the
// values. The form owns the controls, while the second argument of Make is the parent they are
// laid out in.
TNonLinSolverForm::TNonLinSolverForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("NonLinSolverForm");
  SetCaption("Параметры интегратора");
  SetClientSize(560, 520);
  PanelData = Make<ui::TPanel>(this, this, "PanelData");
  PanelData->SetAlign(ui::alClient);
  pcSolver = Make<ui::TPageControl>(this, PanelData, "pcSolver");
  pcSolver->SetAlign(ui::alClient);
  const auto page = [](ui::TPageControl* Pc, const char* Name, const char* Caption) {
    ui::TTabSheet* t = Pc->AddPage(Caption);
    t->SetName(Name);
    return t;
  };
  tsMain = page(pcSolver, "tsMain", "Параметры моделирования");
  tsMethods = page(pcSolver, "tsMethods", "Настройка методов");
  tsBodies = page(pcSolver, "tsBodies", "Типы координат для тел");
  tsPP = page(pcSolver, "tsPP", "PP: Настройки");
  pcPP = Make<ui::TPageControl>(this, tsPP, "pcPP");
  pcPP->SetAlign(ui::alClient);
  tsPPStiffness = page(pcPP, "tsPPStiffness", "Жесткость связей");
  tsPPOptimization = page(pcPP, "tsPPOptimization", "Оптимизация");
  tsPPCpu = page(pcPP, "tsPPCpu", "Протокол CPU");

  // ---- "Параметры моделирования": panels stacked from the top in a
  // scroll box, the finish condition below it.
  sbMain = Make<ui::TScrollBox>(this, tsMain, "sbMain");
  sbMain->SetAlign(ui::alClient);
  PanelStack = Make<ui::TPanel>(this, sbMain, "PanelStack");
  PanelStack->SetAlign(ui::alTop);
  PanelBasic = Make<ui::TPanel>(this, PanelStack, "PanelBasic");
  PanelBasic->SetAlign(ui::alTop);
  PanelBasic->SetHeight(190);
  rgSolver = Make<ui::TRadioGroup>(this, PanelBasic, "rgSolver");
  rgSolver->SetCaption("Метод");
  for (const char* n : {"BDF", "ABM", "Park", "Gear 2", "Park Parallel"}) rgSolver->Items().Add(n);
  rgSolver->SetBounds(8, 4, 170, 130);
  rgSolver->OnClick = [this](TObject*) { SolverChanged(); };
  rgSolverType = Make<ui::TRadioGroup>(this, PanelBasic, "rgSolverType");
  rgSolverType->SetCaption("Решение");
  rgSolverType->Items().Add("Метод нуль-пространства");
  rgSolverType->Items().Add("Метод пространства образов");
  rgSolverType->SetBounds(186, 4, 250, 70);
  // Clicking the item that is already in force stops here, so no change is reported for it.
  rgSolverType->OnClick = [this](TObject*) {
    const bool v = rgSolverType->ItemIndex() == 0;
    if (fFilling || v == sim::UseNullSpaceMethod) return;
    sim::UseNullSpaceMethod = v;
    DataChanged();
  };
  edAnimStep = Edit(this, PanelBasic, "edAnimStep", "Шаг вывода", 138);
  edErrTolerance = Edit(this, PanelBasic, "edErrTolerance", "Точность", 164);
  edAnimStep->SetLeft(300), edErrTolerance->SetLeft(300);

  PanelJacobian = Make<ui::TPanel>(this, PanelStack, "PanelJacobian");
  PanelJacobian->SetAlign(ui::alTop);
  PanelJacobian->SetHeight(78);
  // Panels aligned to the top are stacked by their Top. The rising values 200, 300, 350 and 400
  // put each panel below the one made before it; the real positions follow from the alignment.
  PanelJacobian->SetTop(200);
  chkJacobian = Check(this, PanelJacobian, "chkJacobian", "Матрица Якоби", 8, 4);
  chkBlockDiagonalJacobian = Check(this, PanelJacobian, "chkBlockDiagonalJacobian", "Блочно-диагональная", 220, 4);
  chkBlockDiagonalJacobian->SetWidth(220);
  chkKeepDecomposition = Check(this, PanelJacobian, "chkKeepDecomposition", "Сохранять разложение", 8, 28);
  seKeepDecompositionCount = Spin(this, PanelJacobian, "seKeepDecompositionCount", "", 26, 11, 2, 1, 1000000);
  seKeepDecompositionCount->SetLeft(220);
  chkDecreasePrediction = Check(this, PanelJacobian, "chkDecreasePrediction", "Понижать прогноз", 8, 52);
  rgJacobiansMethod = Make<ui::TRadioGroup>(this, PanelJacobian, "rgJacobiansMethod");
  rgJacobiansMethod->Items().Add("Приближенные");
  rgJacobiansMethod->Items().Add("Точные");
  rgJacobiansMethod->SetVisible(false);

  PanelCompliant = Make<ui::TPanel>(this, PanelStack, "PanelCompliant");
  PanelCompliant->SetAlign(ui::alTop);
  PanelCompliant->SetHeight(28);
  PanelCompliant->SetTop(300);
  chkCompliantJoints = Check(this, PanelCompliant, "chkCompliantJoints", "Податливые связи", 8, 4);

  PanelANCFThreads = Make<ui::TPanel>(this, PanelStack, "PanelANCFThreads");
  PanelANCFThreads->SetAlign(ui::alTop);
  PanelANCFThreads->SetHeight(54);
  PanelANCFThreads->SetTop(350);
  chkANCFUseThreads = Check(this, PanelANCFThreads, "chkANCFUseThreads", "Использовать потоки", 8, 4);
  // The upper bound is at least 1 even if the processor count is reported as 0. The tag is 0
  // because this control has its own handler, ancfCount, and does not go through SpinChanged.
  seANCFNThreads = Spin(this, PanelANCFThreads, "seANCFNThreads", "Число потоков", 28, 0, 1, 1,
                        std::max(1, sim::ProcessorCount));

  PanelCGM = Make<ui::TPanel>(this, PanelStack, "PanelCGM");
  PanelCGM->SetAlign(ui::alTop);
  PanelCGM->SetHeight(150);
  PanelCGM->SetTop(400);
  edErrorCGM = Edit(this, PanelCGM, "edErrorCGM", "Точность CGM", 4);
  edIterMultiplier = Edit(this, PanelCGM, "edIterMultiplier", "Множитель итераций", 30);
  RGPSolutionMethod = Make<ui::TRadioGroup>(this, PanelCGM, "RGPSolutionMethod");
  RGPSolutionMethod->Items().Add("BDJ");
  RGPSolutionMethod->Items().Add("CGM");
  RGPSolutionMethod->SetBounds(320, 4, 120, 60);
  RGPSolutionMethod->OnClick = [this](TObject*) {
    if (fFilling || RGPSolutionMethod->ItemIndex() == int(sim::ParallelSolutionMethod)) return;
    sim::ParallelSolutionMethod = RGPSolutionMethod->ItemIndex();
    DataChanged();
  };
  chkUseThreads = Check(this, PanelCGM, "chkUseThreads", "Потоки", 8, 58);
  edNThreads = Edit(this, PanelCGM, "edNThreads", "Число потоков", 80);
  // Edit has just added the label and then the edit, which makes the label the last but one. This
  // must run before another control is added to the panel. A failed cast gives null, which the
  // loop over the labels below allows for.
  lblNThreads = dynamic_cast<ui::TLabel*>(PanelCGM->Controls(PanelCGM->ControlCount() - 2));
  chkUseWaitHandler = Check(this, PanelCGM, "chkUseWaitHandler", "Обработчик ожидания", 8, 106);
  chkCGMUseEventHandler = Check(this, PanelCGM, "chkCGMUseEventHandler", "Ожидание в CGM", 220, 106);
  chkCGMUseEventHandler->SetWidth(220);
  chkParallelForces = Check(this, PanelCGM, "chkParallelForces", "Параллельный расчет сил", 8, 128);
  FitMainPage();

  PanelFinish = Make<ui::TPanel>(this, tsMain, "PanelFinish");
  PanelFinish->SetAlign(ui::alBottom);
  PanelFinish->SetHeight(60);
  chkRealTimeDelay = Check(this, PanelFinish, "chkRealTimeDelay", "Реальное время", 8, 34);
  auto* lf = new ui::TLabel(this);
  lf->SetParent(PanelFinish);
  lf->SetCaption("Условие окончания");
  lf->SetBounds(8, 7, 130, 18);
  ceFinishConditionVar0 = Make<ui::TEdit>(this, PanelFinish, "ceFinishConditionVar0");
  ceFinishConditionVar0->SetBounds(140, 4, 140, 22);
  // The variable's name is only displayed here; the button beside it drops the variable from the
  // condition.
  ceFinishConditionVar0->SetReadOnly(true);
  btnFinishConditionTime = Make<ui::TButton>(this, PanelFinish, "btnFinishConditionTime");
  btnFinishConditionTime->SetCaption("t");
  btnFinishConditionTime->SetHint("Время");
  btnFinishConditionTime->SetBounds(282, 4, 22, 22);
  btnFinishConditionTime->OnClick = [this](TObject*) { ClearFinishVariable(); };
  ceFinishConditionOperation0 = Make<ui::TComboBox>(this, PanelFinish, "ceFinishConditionOperation0");
  ceFinishConditionOperation0->SetStyle(ui::csDropDownList);
  // The index of an item is stored as LogicalOperation, so the order of these four texts is part
  // of the data: 0 is ">", 1 is ">=", 2 is "<" and 3 is "<=".
  for (const char* o : {">", ">=", "<", "<="}) ceFinishConditionOperation0->Items().Add(o);
  ceFinishConditionOperation0->SetBounds(308, 4, 50, 22);
  ceFinishConditionOperation0->OnChange = [this](TObject*) { FinishOperationChanged(); };
  ceFinishConditionValue0 = Make<ui::TEdit>(this, PanelFinish, "ceFinishConditionValue0");
  // The row fits the inspector's page at its designed width.
  ceFinishConditionValue0->SetBounds(362, 4, 100, 22);
  ceFinishConditionValue0->OnChange = [this](TObject*) { FinishValueChanged(); };

  // ---- "Настройка методов"
  gbRK = Make<ui::TGroupBox>(this, tsMethods, "gbRK");
  gbRK->SetCaption("RK4");
  gbRK->SetBounds(4, 4, 320, 50);
  gbRK->SetVisible(false);
  // The last argument of these edits is the case number in ExitStepEdit. Spin edits have a
  // separate numbering in SpinChanged: tag 1 on an edit means bdfminstep, while tag 1 on a spin
  // edit means bdfmaxorder.
  edRKStep = Edit(this, gbRK, "edRKStep", "Постоянный шаг", 20, 19);
  gbBDF = Make<ui::TGroupBox>(this, tsMethods, "gbBDF");
  gbBDF->SetCaption("BDF");
  gbBDF->SetBounds(4, 4, 320, 76);
  edBDFMinStep = Edit(this, gbBDF, "edBDFMinStep", "Минимальный шаг", 20, 1);
  // The last two numbers are the range, here 2 to 5. SpinChanged holds the same limits as
  // literals, so a change of range has to be made in both places.
  seBDFMaxOrder = Spin(this, gbBDF, "seBDFMaxOrder", "Максимальный порядок", 46, 1, 5, 2, 5);
  gbABM = Make<ui::TGroupBox>(this, tsMethods, "gbABM");
  gbABM->SetCaption("ABM");
  gbABM->SetBounds(4, 84, 320, 76);
  edABMMinStep = Edit(this, gbABM, "edABMMinStep", "Минимальный шаг", 20, 2);
  seABMMaxOrder = Spin(this, gbABM, "seABMMaxOrder", "Максимальный порядок", 46, 2, 11, 3, 11);
  gbPark = Make<ui::TGroupBox>(this, tsMethods, "gbPark");
  gbPark->SetCaption("Метод Парка");
  gbPark->SetBounds(4, 164, 320, 240);
  edParkMinStep = Edit(this, gbPark, "edParkMinStep", "Минимальный шаг", 20, 3);
  edParkMaxstep = Edit(this, gbPark, "edParkMaxstep", "Максимальный шаг", 46, 8);
  EdParkMinStepConst = Edit(this, gbPark, "EdParkMinStepConst", "Постоянный минимальный шаг", 72, 22);
  edErrorLimit = Edit(this, gbPark, "edErrorLimit", "Предел ошибки", 98, 23);
  seIStartDiscretization = Spin(this, gbPark, "seIStartDiscretization", "Начальное разбиение", 124, 3, 2, 1, 10);
  seParkVarMaxIter = Spin(this, gbPark, "seParkVarMaxIter", "Максимум итераций", 150, 4, 2, 1, 20);
  seParkVarMinIter = Spin(this, gbPark, "seParkVarMinIter", "Минимум итераций", 176, 5, 2, 1, 20);
  seNStepConst = Spin(this, gbPark, "seNStepConst", "Шагов с постоянным шагом", 202, 10, 2, 1, 100);
  chkASMMatrix = Check(this, tsMethods, "chkASMMatrix", "Ассемблерные матричные операции", 8, 412);

  // ---- bodies and PP
  sgBodies = Make<ui::TStringGrid>(this, tsBodies, "sgBodies");
  sgBodies->SetAlign(ui::alClient);
  sgBodies->SetColCount(2);
  sgBodies->SetFixedCols(0);
  rgPPStiffness = Make<ui::TRadioGroup>(this, tsPPStiffness, "rgPPStiffness");
  rgPPStiffness->SetCaption("Жесткость");
  for (const char* n : {"Большая масса", "Меньшая масса", "Пользователь"}) rgPPStiffness->Items().Add(n);
  rgPPStiffness->SetBounds(4, 4, 200, 90);
  rgPPStiffness->OnClick = [this](TObject*) { PPStiffnessChanged(); };
  edPPFrequency = Edit(this, tsPPStiffness, "edPPFrequency", "Частота", 100, 25);
  edPPDampingRatio = Edit(this, tsPPStiffness, "edPPDampingRatio", "Демпфирование", 126, 26);
  sgPPStiffness = Make<ui::TStringGrid>(this, tsPPStiffness, "sgPPStiffness");
  sgPPStiffness->SetBounds(4, 154, 450, 200);
  // Nine columns: the joint's name and the eight values of FillPPRow. Init writes the matching
  // headings.
  sgPPStiffness->SetColCount(9);
  sgPPStiffness->OnSetEditText = [this](TObject*, int c, int r, const std::string&) { PPGridCellEdited(c, r); };
  chkOptSections = Make<ui::TCheckListBox>(this, tsPPOptimization, "chkOptSections");
  chkOptSections->SetBounds(4, 4, 300, 220);
  for (const char* n : OptSectionNames) chkOptSections->Items().Add(n);
  // Copies the ticks of the whole list, not just the one clicked. The vector is resized first,
  // because it may be shorter than the list and is then written by index.
  chkOptSections->OnClickCheck = [this](TObject*) {
    if (fFilling || !sim::MainObject) return;
    auto& flags = sim::MainObject->PPOpimizationSections;
    flags.resize(std::size(OptSectionNames));
    for (int i = 0; i < int(std::size(OptSectionNames)); ++i) flags[size_t(i)] = chkOptSections->Checked(i);
    DataChanged();
  };
  chkUseThreadOptimization = Check(this, tsPPOptimization, "chkUseThreadOptimization", "Оптимизация потоков", 8, 230);
  chkComputeCPUExpenses = Check(this, tsPPCpu, "chkComputeCPUExpenses", "Затраты CPU", 8, 8);
  chkComputeCPUExpenses->SetVisible(false);
  edNThreads2 = Edit(this, tsPPCpu, "edNThreads2", "Число потоков", 34);
  // The label of edNThreads2, found in the same way as lblNThreads above and with the same need to
  // run right after Edit.
  lblNThreads2 = dynamic_cast<ui::TLabel*>(tsPPCpu->Controls(tsPPCpu->ControlCount() - 2));

  // ---- handlers
  const auto onExit = [](ui::TEdit* E, std::function<void()> F) {
    // The action runs on leaving the edit and on Enter (key 13). A value confirmed with Enter is
    // therefore handled again when the edit is left, so an action has to bear being run twice on
    // the same text. F is captured by value because the constructor's locals are gone by then.
    E->OnExit = [F](TObject*) { F(); };
    E->OnKeyPress = [F](TObject*, char32_t& Key) {
      if (Key == 13) F();
    };
  };
  onExit(edAnimStep, [this] { ExitAnimStep(); });
  onExit(edErrTolerance, [this] { ExitErrTolerance(); });
  onExit(edErrorCGM, [this] { ExitErrorCGM(); });
  onExit(edIterMultiplier, [this] { ExitIterMultiplier(); });
  // Both thread edits stand for the single setting NThreads; the handler gets the edit whose text
  // is to be read.
  onExit(edNThreads, [this] { ExitNThreads(edNThreads); });
  onExit(edNThreads2, [this] { ExitNThreads(edNThreads2); });
  for (ui::TEdit* e : {edBDFMinStep, edABMMinStep, edParkMinStep, edParkMaxstep, edRKStep, EdParkMinStepConst,
                       edErrorLimit, edPPFrequency, edPPDampingRatio})
    onExit(e, [this, e] { ExitStepEdit(e); });
  onExit(ceFinishConditionValue0, [this] { FinishValueChanged(); });
  for (ui::TRxSpinEdit* s : {seBDFMaxOrder, seABMMaxOrder, seIStartDiscretization, seParkVarMaxIter, seParkVarMinIter,
                             seNStepConst, seKeepDecompositionCount}) {
    // The same function serves change and exit, so a typed value is checked again when the control
    // is left.
    s->OnChange = [this, s](TObject*) { SpinChanged(s); };
    s->OnExit = [this, s](TObject*) { SpinChanged(s); };
  }
  chkJacobian->OnClick = [this](TObject*) {
    if (fFilling) return;
    sim::UseJacobians = chkJacobian->Checked();
    // Must follow the assignment above: the call reads sim::UseJacobians to set up the
    // block-diagonal box.
    SetJMatrixEnabled(sim::UseJacobians);
    DataChanged();
  };
  chkBlockDiagonalJacobian->OnClick = [this](TObject*) {
    // While Jacobians are off, this box is disabled and shown unticked whatever the stored setting
    // is, so its state must not be stored then.
    if (fFilling || !chkBlockDiagonalJacobian->Enabled()) return;
    sim::SimBodyLoads.BlockDiagonalJacobian = chkBlockDiagonalJacobian->Checked();
    DataChanged();
  };
  chkKeepDecomposition->OnClick = [this](TObject*) {
    if (fFilling) return;
    if (sim::TTreeInfo* t = FirstTree()) t->SetCanKeepDecomposition(chkKeepDecomposition->Checked());
    DataChanged();
  };
  chkANCFUseThreads->OnClick = [this](TObject*) {
    if (fFilling || !sim::ANCFThreadManager) return;
    sim::ANCFThreadManager->UseThreads = chkANCFUseThreads->Checked();
    seANCFNThreads->SetEnabled(chkANCFUseThreads->Checked() && !fReadOnly);
  };
  // Truncates to a whole number and keeps it between 1 and the processor count: with 8 processors
  // 12 gives 8, and 0 gives 1.
  auto ancfCount = [this](TObject*) {
    if (fFilling || !sim::ANCFThreadManager) return;
    const int n = std::clamp(int(seANCFNThreads->Value()), 1, std::max(1, sim::ProcessorCount));
    sim::ANCFThreadManager->NThreads = n;
  };
  seANCFNThreads->OnChange = ancfCount;
  seANCFNThreads->OnExit = ancfCount;
  chkCompliantJoints->OnClick = [this](TObject*) {
    if (!fFilling && sim::MainObject) sim::MainObject->GlobalCompliant = chkCompliantJoints->Checked();
  };
  chkUseThreads->OnClick = [this](TObject*) {
    if (fFilling) return;
    sim::PUseThreads = chkUseThreads->Checked();
    // The worker count need not be tested here, since the check box itself is enabled only when
    // there is more than one worker.
    edNThreads->SetEnabled(sim::PUseThreads);
    chkUseWaitHandler->SetEnabled(sim::PUseThreads);
    DataChanged();
  };
  // For settings that are stored without DataChanged. Setting is captured by reference, so the
  // variable must outlive the check box; the ones passed below are globals.
  const auto store = [this](ui::TCheckBox* C, bool& Setting) {
    C->OnClick = [this, C, &Setting](TObject*) {
      if (!fFilling) Setting = C->Checked();
    };
  };
  store(chkUseWaitHandler, sim::UseWaitHandler);
  store(chkParallelForces, sim::ParallelForces);
  store(chkUseThreadOptimization, sim::UseThreadOptimization);
  store(chkComputeCPUExpenses, sim::ComputeCPUExpenses);
  store(chkCGMUseEventHandler, sim::CGMUseEventHandler);
  chkRealTimeDelay->OnClick = [this](TObject*) {
    if (!fFilling && sim::MainObject) sim::MainObject->RealTimeDelay = chkRealTimeDelay->Checked();
  };
  // Like store, but a real change is also reported through DataChanged. The comparison keeps a
  // click that leaves the value as it was from being reported.
  const auto storeChanged = [this](ui::TCheckBox* C, bool& Setting) {
    C->OnClick = [this, C, &Setting](TObject*) {
      if (fFilling || C->Checked() == Setting) return;
      Setting = C->Checked();
      DataChanged();
    };
  };
  storeChanged(chkDecreasePrediction, sim::DecreasePrediction);
  storeChanged(chkASMMatrix, sim::AsmMatrix);
  rgJacobiansMethod->OnClick = [this](TObject*) {
    if (!fFilling && sim::MainObject) sim::MainObject->UseExactJM = rgJacobiansMethod->ItemIndex() == 1;
  };

  // ---- creation
  if (Loaded()) {
    // With method 9 the user cannot switch the Jacobian off. It is forced on as well when the
    // model allows the parallel solver, and SolverChanged applies the same rule when that method
    // is picked.
    chkJacobian->SetEnabled(sim::IntegrationMethod != 9);
    if (sim::IntegrationMethod == 9 && CanParallel(false)) sim::UseJacobians = true;
  }
  sgBodies->SetCells(0, 0, base::LocalisedStrings(262));
  sgBodies->SetCells(1, 0, base::LocalisedStrings(99));
  if (auto* model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject)) {
    const std::vector<TObject*> bodies = model->ElementsOf(numerics::etBody, true);
    // One row more than there are bodies, as row 0 holds the headings. The table is filled once,
    // here, and row moves on only for objects that really are bodies.
    sgBodies->SetRowCount(int(bodies.size()) + 1);
    int row = 1;
    for (TObject* o : bodies)
      if (auto* b = dynamic_cast<model::TBody*>(o)) {
        sgBodies->SetCells(0, row, model->GetBodyFullName(b));
        sgBodies->SetCells(1, row, model::RotationSequenceName(b->ParkPJointType()));
        ++row;
      }
  }
  // With a single worker there is no thread count to choose, so the thread controls are disabled
  // and their labels stay plain.
  const bool threads = sim::WorkerCount > 1;
  for (ui::TWinControl* c : std::initializer_list<ui::TWinControl*>{edNThreads, edNThreads2, chkUseThreads})
    c->SetEnabled(threads);
  // Adds the upper limit to the labels: with 8 workers "Число потоков" becomes "Число потоков (max
  // 8)".
  if (threads)
    for (ui::TLabel* l : {lblNThreads, lblNThreads2})
      if (l) l->SetCaption(l->Caption() + " (max " + std::to_string(sim::WorkerCount) + ")");
  pcSolver->SetActivePage(tsMain);
  PanelFinish->SetVisible(true);
  // Comes last because Init writes to nearly the whole page and calls SolverChanged. Without a
  // loaded model the controls keep the values they were made with until Init is called.
  if (Loaded()) Init();
}

// The listener is called while the form's members still exist. It is the last moment at which a
// holder of a pointer to this form can let go of it.
TNonLinSolverForm::~TNonLinSolverForm() {
  if (OnDestroyWindow) OnDestroyWindow(this);
}

// Closing destroys the form instead of hiding it, which leads to the destructor and its
// OnDestroyWindow call.
void TNonLinSolverForm::DoClose(ui::TCloseAction& Action) { Action = ui::caFree; }

// Callers store the new value first, so that the listener reads it from the settings. Having no
// listener is allowed.
void TNonLinSolverForm::DataChanged() {
  if (OnDataChanged) OnDataChanged(this);
}

// Translates a method number to the position of its radio button: 5 gives 2, "Park", and 9 gives
// 4, "Park Parallel". Methods 2 and 5 share a button, and numbers without a case fall to 1, "ABM".
// It must agree with the order of the items in rgSolver and with SolverItemMethods, which goes the
// other way.
int TNonLinSolverForm::SolverItemOfMethod(int Method) const {
  switch (Method) {
    case 0: return 0;
    case 2:
    case 5: return 2;
    case 8: return 3;
    case 9: return 4;
    default: return 1;
  }
}

// Shows the stored settings, with handlers held off by CreatePhase and fFilling, then lets
// SolverChanged arrange the panels. It is not a pure read: it can replace the integration method,
// change GlobalCompliant and resize the optimisation flags.
void TNonLinSolverForm::Init() {
  sim::TMainObject* mo = sim::MainObject.get();
  // A model restricted to the parallel solver gets method 9 before anything is shown, and the
  // choice of method is locked.
  if (mo && mo->PParkOnly) sim::IntegrationMethod = 9;
  rgSolver->SetEnabled(!(mo && mo->PParkOnly) && !fPauseMode);
  CreatePhase = true;
  fFilling = true;
  // Taken before method 2 is replaced below, because the compliant setting depends on the original
  // number. SolverChanged compares with it later, in pause mode.
  Meth_Old = sim::IntegrationMethod;
  rgSolver->SetItemIndex(SolverItemOfMethod(sim::IntegrationMethod));
  // Method 2 is carried on as method 5 plus the model's compliant flag. If the model can be
  // compliant, a stored 2 ends up as IntegrationMethod 5 with GlobalCompliant true, and the radio
  // button is "Park" in either case.
  if (sim::IntegrationMethod == 2) sim::IntegrationMethod = 5;
  const int m = sim::IntegrationMethod;
  chkJacobian->SetChecked(sim::UseJacobians);
  SetJMatrixEnabled(sim::UseJacobians);
  rgJacobiansMethod->SetItemIndex(mo && mo->UseExactJM ? 1 : 0);
  sim::TTreeInfo* tree = FirstTree();
  chkKeepDecomposition->SetChecked(tree && tree->CanKeepDecomposition());
  chkUseThreads->SetChecked(sim::PUseThreads);
  chkUseWaitHandler->SetChecked(sim::UseWaitHandler);
  chkCGMUseEventHandler->SetChecked(sim::CGMUseEventHandler);
  chkParallelForces->SetChecked(sim::ParallelForces);
  chkUseThreadOptimization->SetChecked(sim::UseThreadOptimization);
  PanelCGM->SetVisible(m == 9);
  tsBodies->SetTabVisible(m == 9 && !fLAMode && !fMVCMode);
  PanelJacobian->SetVisible(m == 5 || m == 8);
  const bool canCompliant = mo && mo->CanCompliant();
  PanelCompliant->SetVisible((m == 5 || m == 8) && canCompliant);
  // Compliant joints go with methods 5 and 8 only, so the flag is cleared for the others. The next
  // line then sets it for a method that came in as 2; the box is ticked after both.
  if (mo && m != 5 && m != 8) mo->GlobalCompliant = false;
  if (mo && Meth_Old == 2) mo->GlobalCompliant = canCompliant;
  chkCompliantJoints->SetChecked(mo && mo->GlobalCompliant);
  chkDecreasePrediction->SetChecked(sim::DecreasePrediction);
  FillANCFThreads();
  pcSolver->SetActivePage(tsMain);
  const sim::TSolverSettings& s = sim::SolverSettings;
  edAnimStep->SetCaption(GeneralText(sim::OutputStep, 6, 6));
  edErrTolerance->SetCaption(GeneralText(sim::ErrorTolerance, 6, 6));
  edPPFrequency->SetCaption(GeneralText(sim::PPFrequency, 10, 0));
  edPPDampingRatio->SetCaption(GeneralText(sim::PPDampingRatio, 10, 2));
  edBDFMinStep->SetCaption(GeneralText(s.bdfminstep, 4, 4));
  edABMMinStep->SetCaption(GeneralText(s.abmminstep, 4, 4));
  edRKStep->SetCaption(GeneralText(sim::ConstantStep, 4, 4));
  edErrorCGM->SetCaption(GeneralText(sim::ErrorCGM, 4, 4));
  edParkMinStep->SetCaption(GeneralText(s.parkminstep, 4, 4));
  edParkMaxstep->SetCaption(GeneralText(s.parkmaxstep, 4, 4));
  EdParkMinStepConst->SetCaption(GeneralText(s.parkminstepconst, 4, 4));
  edIterMultiplier->SetCaption(GeneralText(s.itermult, 6, 6));
  // Fixed format without decimals: a limit of 10 is shown as "10".
  edErrorLimit->SetCaption(FloatToStrF(s.error_limit, ffFixed, 4, 0));
  rgSolverType->SetItemIndex(sim::UseNullSpaceMethod ? 0 : 1);
  seBDFMaxOrder->SetValue(s.bdfmaxorder);
  seABMMaxOrder->SetValue(s.abmmaxorder);
  seIStartDiscretization->SetValue(s.parkstartdiscr);
  seParkVarMaxIter->SetValue(s.parkmaxiter);
  seParkVarMinIter->SetValue(s.parkminiter);
  seNStepConst->SetValue(s.n_step_min_const);
  // Without a tree the control shows 2, the value it was created with.
  seKeepDecompositionCount->SetValue(tree ? tree->KeepDecompositionCount : 2);
  RGPSolutionMethod->SetItemIndex(int(sim::ParallelSolutionMethod));
  edNThreads->SetCaption(std::to_string(sim::NThreads));
  edNThreads2->SetCaption(std::to_string(sim::NThreads));
  CreatePhase = false;
  chkRealTimeDelay->SetChecked(mo && mo->RealTimeDelay);
  results::TFinishConditions& fc = results::CurrentFinishConditions();
  // The page shows and edits the first finish condition. With an empty list the controls are left
  // alone, and their handlers do nothing either.
  if (fc.Count() > 0) {
    results::TFinishCondition& c = fc.GetItem(0);
    ceFinishConditionVar0->SetCaption(c.Name());
    ceFinishConditionVar0->SetHint(c.Name());
    ceFinishConditionOperation0->SetItemIndex(c.LogicalOperation);
    ceFinishConditionValue0->SetCaption(FloatToStr(c.NumericalConstant));
  }
  chkASMMatrix->SetChecked(sim::AsmMatrix);
  fFilling = false;
  // Both guards are down here, so the call takes effect. When the button maps back to the stored
  // method, nothing is asked or reported by the change branch; the call then just sets visibility,
  // enabling and layout for that method.
  if (Loaded()) SolverChanged();
  // The page of point-point joints needs both a model fit for the parallel solver and at least one
  // such joint.
  const bool pp = mo && CanParallel(false) && !mo->PPJointList.empty();
  tsPP->SetTabVisible(pp);
  tsPPStiffness->SetTabVisible(pp);
  tsPPOptimization->SetTabVisible(false);
  tsPPCpu->SetTabVisible(false);
  if (pp) {
    fFilling = true;
    rgPPStiffness->SetItemIndex(sim::PPStiffnessType);
    fFilling = false;
    sgPPStiffness->SetRowCount(int(mo->PPJointList.size()) + 1);
    const std::string kN = base::LocalisedStrings(983), s_ = base::LocalisedStrings(1895),
                      Hz = base::LocalisedStrings(55), m_ = "m";
    // The order must match the values in FillPPRow: stiffness and damping (L), the same pair (A),
    // then frequency and beta for each. The kN in the units is why that method divides by 1000.
    const std::string header[] = {base::LocalisedStrings(702), "K(L) " + kN + "/" + m_, "C(L) " + kN + "*" + s_ + "/" + m_,
                                  "K(A) " + kN + "*" + m_,    "C(A) " + kN + "*" + s_ + "*" + m_,
                                  "f(L) " + Hz,               "Beta(L)",
                                  "f(A) " + Hz,               "Beta(A)"};
    for (int c = 0; c < 9; ++c) sgPPStiffness->SetCells(c, 0, header[c]);
    FillPPGrid();
    // The chosen item already equals the stored type, so this call does no more than switch cell
    // editing on or off.
    PPStiffnessChanged();
  }
  fFilling = true;
  if (mo) {
    // Flags the vector did not have yet are added as false and so appear unticked; the loop can
    // then read by index.
    mo->PPOpimizationSections.resize(std::size(OptSectionNames));
    for (int i = 0; i < int(std::size(OptSectionNames)); ++i)
      chkOptSections->SetChecked(i, mo->PPOpimizationSections[size_t(i)]);
  }
  fFilling = false;
}

// Gives the stack the summed height of its visible panels, so the scroll box scrolls over exactly
// that. With method 9 the basic, Jacobian and CGM panels are seen: 190 + 78 + 150 = 418. It has to
// be called again after a panel is shown or hidden.
void TNonLinSolverForm::FitMainPage() {
  int h = 0;
  for (ui::TPanel* p : {PanelBasic, PanelJacobian, PanelCompliant, PanelANCFThreads, PanelCGM})
    if (p->Visible()) h += p->Height();
  PanelStack->SetHeight(h);
  sbMain->UpdateScrollRange();
}

// Puts the CGM panel back under the Jacobian panel, or under the basic one if that is hidden.
// SolverChanged must have set the visibility of the panels before this call, since it decides
// which one counts as the one above.
void TNonLinSolverForm::PlaceCGMPanel() {
  if (!PanelCGM->Visible()) return;
  ui::TPanel* above = PanelJacobian->Visible() ? PanelJacobian : PanelBasic;
  PanelCGM->SetTop(above->Top() + above->Height());
  PanelCGM->SetAlign(ui::alTop);
  // In pause mode SetPauseMode has disabled these two controls, and they must stay so.
  if (!fPauseMode) {
    chkUseWaitHandler->SetEnabled(sim::PUseThreads);
    edNThreads->SetEnabled(sim::PUseThreads && sim::WorkerCount > 1);
  }
}

// Takes the selected button through its checks, each of which can refuse it and restore the old
// button, then stores the method and fits the page to it. The page is refitted even when the
// method stays the same, which Init makes use of.
void TNonLinSolverForm::SolverChanged() {
  if (CreatePhase || fFilling) return;
  const int item = rgSolver->ItemIndex();
  if (item < 0 || item >= int(std::size(SolverItemMethods))) return;
  const int neu = SolverItemMethods[item];
  // Restores the button of the method still in force. The guard keeps this from entering
  // SolverChanged again.
  const auto back = [this] {
    fFilling = true;
    rgSolver->SetItemIndex(SolverItemOfMethod(sim::IntegrationMethod));
    fFilling = false;
  };
  // This is tested even if method 9 is already in force. On failure the user may open the report
  // PPark.txt from the model folder, provided a text editor hook is set, and the old button comes
  // back whatever the answer.
  if (neu == 9 && !CanParallel(true)) {
    const std::string report = sim::ModelFolder + "/PPark.txt";
    if (base::ShowProgramMessage(base::LocalisedStrings(1532), base::mtError, {base::mbYes, base::mbNo}, 0, false) ==
            platform::mrYes &&
        TIntegrationForm::OpenTextEditor)
      TIntegrationForm::OpenTextEditor(this, report);
    back();
    platform::ProcessMessages();
    return;
  }
  const bool changes = neu != sim::IntegrationMethod;
  if (changes) {
    sim::TTreeInfo* tree = FirstTree();
    // Method 2 is refused when the first tree contains quaternions; the user gets a message and
    // the old button.
    if (neu == 2 && tree && tree->QuaternPresented()) {
      base::ShowProgramMessage(base::LocalisedStrings(1370), base::mtError, {base::mbOK}, 0, false);
      back();
      return;
    }
    // Any answer other than Yes counts as a refusal. With the flag off the change goes through
    // without a question.
    if (ShowConfirmationMessageOnSolverChanged &&
        base::ShowProgramMessage(base::LocalisedStrings(366), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                                 false) != platform::mrYes) {
      back();
      return;
    }
  }
  // Moving from method 0 or 1 to one of the later buttons tightens the tolerance to 1e-6: 1e-4
  // becomes 1e-6, while 1e-8 stays. This has to come before the new method is stored, as it looks
  // at the old one.
  if ((sim::IntegrationMethod == 0 || sim::IntegrationMethod == 1) && item >= 2 && sim::ErrorTolerance > 1e-6) {
    sim::ErrorTolerance = 1e-6;
    edErrTolerance->SetCaption(GeneralText(sim::ErrorTolerance, 6, 6));
  }
  if (changes) {
    sim::IntegrationMethod = neu;
    if (item == 4) sim::UseJacobians = true;
  }
  const int m = sim::IntegrationMethod;
  fFilling = true;
  chkJacobian->SetChecked(sim::UseJacobians);
  fFilling = false;
  SetJMatrixEnabled(sim::UseJacobians);
  // The parallel method needs the Jacobian, so its box is locked there; read-only mode locks it
  // for the other methods too.
  chkJacobian->SetEnabled(m != 9 && !fReadOnly);
  PanelJacobian->SetVisible(m == 5 || m == 8 || m == 9);
  PanelCGM->SetVisible(m == 9);
  tsBodies->SetTabVisible(m == 9 && !fLAMode && !fMVCMode);
  sim::TMainObject* mo = sim::MainObject.get();
  PanelCompliant->SetVisible((m == 5 || m == 8) && mo && mo->CanCompliant());
  PanelANCFThreads->SetVisible(sim::ANCFThreadManager && m != 9);
  // The order is fixed: visibility is settled above, the CGM panel is placed by it, and only then
  // is the height of the stack summed.
  PlaceCGMPanel();
  FitMainPage();
  if (mo && m != 5 && m != 8) mo->GlobalCompliant = false;
  fFilling = true;
  chkCompliantJoints->SetChecked(mo && mo->GlobalCompliant);
  chkDecreasePrediction->SetChecked(sim::DecreasePrediction);
  fFilling = false;
  // The comparison is with the method Init found, not with the previous choice, so going back to
  // that method during a pause leaves the trees alone.
  if (fPauseMode && sim::IntegrationMethod != Meth_Old && sim::TreeList)
    for (int i = 0; i < sim::TreeList->Count(); ++i) sim::TreeList->Get(i)->SetMethod(1);
  // Raised once the method and what follows it are in place, so that a
  // listener reads the new method.
  if (changes) DataChanged();
}

// The box follows sim::UseJacobians, and Value is merely remembered, so callers store the setting
// first. With Jacobians off the box shows unticked while BlockDiagonalJacobian keeps its value,
// and the tick returns when they are switched on again.
void TNonLinSolverForm::SetJMatrixEnabled(bool Value) {
  fJMatrixEnabled = Value;
  // Init calls this with fFilling already set. Restoring the old value instead of clearing it
  // keeps the handlers held off for the rest of that fill.
  const bool old = fFilling;
  fFilling = true;
  chkBlockDiagonalJacobian->SetEnabled(sim::UseJacobians);
  chkBlockDiagonalJacobian->SetChecked(sim::UseJacobians && sim::SimBodyLoads.BlockDiagonalJacobian);
  fFilling = old;
}

// ---------------------------------------------------------------- edits

void TNonLinSolverForm::ExitAnimStep() {
  double x = 0;
  if (ReadNumber(edAnimStep, x)) {
    // The sign is dropped, so -0.01 is taken as 0.01. Zero is refused with error 100. Whatever
    // happens, the text is finally rewritten from the stored step, so refused input does not stay
    // in the edit.
    x = std::fabs(x);
    if (Zero(x)) {
      base::ShowSimulationError(100, edAnimStep->Caption(), 1);
      if (edAnimStep->CanFocus()) edAnimStep->SetFocus();
    } else if (Changed(x, sim::OutputStep)) {
      sim::OutputStep = x;
      DataChanged();
    }
  }
  edAnimStep->SetCaption(GeneralText(sim::OutputStep, 6, 6));
}

void TNonLinSolverForm::ExitErrTolerance() {
  double x = 0;
  if (ReadNumber(edErrTolerance, x)) {
    x = std::fabs(x);
    if (Zero(x)) {
      base::ShowSimulationError(102, edErrTolerance->Caption(), 1);
      if (edErrTolerance->CanFocus()) edErrTolerance->SetFocus();
    } else {
      const int m = sim::IntegrationMethod;
      // Methods 5, 8 and 9 accept no tolerance coarser than 1e-4: an entered 0.01 is stored as
      // 0.0001. For the other methods the entered value stands.
      if ((m == 5 || m == 8 || m == 9) && x > 1e-4) x = 1e-4;
      if (Changed(x, sim::ErrorTolerance)) {
        sim::ErrorTolerance = x;
        DataChanged();
      }
    }
  }
  edErrTolerance->SetCaption(GeneralText(sim::ErrorTolerance, 6, 6));
}

// Unlike the two edits above, this one has its own message for text that is no number, and it
// accepts zero. Values are cut at 0.5, so -0.7 is stored as 0.5.
void TNonLinSolverForm::ExitErrorCGM() {
  double x = 0;
  if (!TryTextToFloat(Trim(edErrorCGM->Caption()), x)) {
    base::ShowProgramMessage(base::LocalisedStrings(682), base::mtError, {base::mbOK}, 0, false);
    if (edErrorCGM->CanFocus()) edErrorCGM->SetFocus();
  } else {
    x = std::min(std::fabs(x), 0.5);
    if (Changed(x, sim::ErrorCGM)) {
      sim::ErrorCGM = x;
      DataChanged();
    }
  }
  edErrorCGM->SetCaption(GeneralText(sim::ErrorCGM, 4, 4));
}

void TNonLinSolverForm::ExitIterMultiplier() {
  double x = 0;
  if (!ReadNumber(edIterMultiplier, x)) {
    // The stored value is shown again (the setting keeps it).
    edIterMultiplier->SetCaption(GeneralText(sim::SolverSettings.itermult, 6, 6));
    return;
  }
  // Keeps the multiplier between 1e-6 and 1: 0 becomes 1e-6 and 5 becomes 1. The corrected value
  // is what the edit then shows.
  x = std::clamp(std::fabs(x), 1e-6, 1.0);
  sim::SolverSettings.itermult = x;
  edIterMultiplier->SetCaption(GeneralText(x, 6, 6));
  DataChanged();
}

// Accepts whole numbers from 1 to the worker count; text that is not an integer leaves the setting
// untouched. If the number is out of range and the edit can take the focus, the worker count is
// used: with 8 workers, 12 turns into 8.
void TNonLinSolverForm::ExitNThreads(ui::TEdit* E) {
  int32_t n = 0;
  if (!TryStrToInt(Trim(E->Caption()), n)) return;
  if (n >= 1 && n <= sim::WorkerCount) {
    if (n != sim::NThreads) {
      sim::NThreads = n;
      DataChanged();
    }
  } else if (E->CanFocus()) {
    sim::NThreads = sim::WorkerCount;
    E->SetCaption(std::to_string(sim::NThreads));
    if (E->CanFocus()) E->SetFocus();
  }
}

// One handler for nine edits; the tag given at creation picks the setting. The sign of the number
// is dropped before the limits are applied.
void TNonLinSolverForm::ExitStepEdit(ui::TEdit* E) {
  double x = 0;
  sim::TSolverSettings& s = sim::SolverSettings;
  if (ReadNumber(E, x)) {
    x = std::fabs(x);
    // The tiny lower bound keeps these values above zero. Tag 22, the constant minimal step, is
    // exempt and may be 0, and tag 23, the error limit, is raised to at least 1 on the next line.
    if (x < 1e-35 && E->Tag != 22) x = 1e-35;
    if (E->Tag == 23 && x < 1) x = 1;
    E->SetCaption(GeneralText(x, 4, 4));
    switch (E->Tag) {
      case 1: s.bdfminstep = x; break;
      case 2: s.abmminstep = x; break;
      case 3: s.parkminstep = x; break;
      case 8: s.parkmaxstep = x; break;
      case 19: sim::ConstantStep = x; break;
      case 22: s.parkminstepconst = x; break;
      case 23: s.error_limit = x; break;
      case 25:
      case 26: {
        double& setting = E->Tag == 25 ? sim::PPFrequency : sim::PPDampingRatio;
        // The joints are recomputed only for a real change. UpdatePPStiffness has to run before
        // FillPPGrid, because the grid displays the values held by the joints.
        if (std::fabs(x - setting) > 1e-10) {
          setting = x;
          if (sim::MainObject) sim::MainObject->UpdatePPStiffness();
          FillPPGrid();
        }
        break;
      }
      default: break;
    }
  }
  DataChanged();
}

// Init calls this while it is filling the page, so the previous state of fFilling is put back at
// the end.
void TNonLinSolverForm::FillANCFThreads() {
  sim::TCustomANCFThreadManager* m = sim::ANCFThreadManager.get();
  PanelANCFThreads->SetVisible(m && sim::IntegrationMethod != 9);
  // Done before the early return, since the panel may just have been hidden and the stack has to
  // shrink even without a thread manager.
  FitMainPage();
  if (!m) return;
  const bool was = fFilling;
  fFilling = true;
  // The maximum is brought up to date before the value is set, so that the value is not measured
  // against an old limit.
  seANCFNThreads->SetMaxValue(std::max(1, sim::ProcessorCount));
  chkANCFUseThreads->SetChecked(m->UseThreads);
  seANCFNThreads->SetValue(std::clamp(m->NThreads, 1, std::max(1, sim::ProcessorCount)));
  chkANCFUseThreads->SetEnabled(!fReadOnly);
  seANCFNThreads->SetEnabled(m->UseThreads && !fReadOnly);
  fFilling = was;
}

// Rounds to a whole number and drops the sign, so -3 counts as 3, then stores it in the setting
// named by the tag. Tags 1 to 5 replace a value out of range with a fixed default, not with the
// nearest limit: a BDF order of 1 gives 5, and a maximum of 25 iterations gives 3.
void TNonLinSolverForm::SpinChanged(ui::TRxSpinEdit* S) {
  if (fFilling) return;
  const int n = int(std::abs(std::lround(S->Value())));
  sim::TSolverSettings& s = sim::SolverSettings;
  // Writes a corrected number back into the control without starting this handler again.
  const auto show = [this, S](int v) {
    fFilling = true;
    S->SetValue(v);
    fFilling = false;
  };
  switch (S->Tag) {
    case 1: s.bdfmaxorder = n < 2 || n > 5 ? 5 : n; break;
    case 2: s.abmmaxorder = n < 3 || n > 11 ? 11 : n; break;
    case 3: s.parkstartdiscr = n < 1 || n > 10 ? 2 : n; break;
    case 4: s.parkmaxiter = n < 1 || n > 20 ? 3 : n; break;
    case 5: s.parkminiter = n < 1 || n > 20 ? 1 : n; break;
    case 10:
      s.n_step_min_const = std::max(n, 1);
      if (n < 1) show(1);
      break;
    case 11:
      // The count lives in the first tree; with no tree there is nowhere to keep it.
      if (sim::TTreeInfo* t = FirstTree()) t->KeepDecompositionCount = std::max(n, 1);
      if (n < 1) show(1);
      break;
    default: break;
  }
  // The maximum number of iterations must not be below the minimum, and it is always the maximum
  // that gives way. Raising the minimum to 6 while the maximum is 2 lifts the maximum to 6;
  // lowering the maximum to 1 with a minimum of 4 sets it back to 4.
  if ((S->Tag == 4 || S->Tag == 5) && s.parkmaxiter < s.parkminiter) {
    s.parkmaxiter = s.parkminiter;
    fFilling = true;
    seParkVarMaxIter->SetValue(s.parkmaxiter);
    fFilling = false;
  }
  DataChanged();
}

// ---------------------------------------------------------------- finish condition

namespace {

// The run in the windows ends at the end time: a first condition "time >
// constant" (or >=) typed here is that end time, as the configuration
// text's end time is that condition.
void EndTimeFromFirstCondition() {
  const double t = results::FirstConditionEndTime(results::CurrentFinishConditions());
  // A result that is not finite means the first condition gives no end time, and Tout then keeps
  // its value.
  if (std::isfinite(t)) sim::Tout = t;
}

}  // namespace

// Turns the first condition into one on time by dropping its variable. The list is marked as
// modified only if there was a variable to drop, and the name is read after the reset so that the
// edit shows the new state.
void TNonLinSolverForm::ClearFinishVariable() {
  results::TFinishConditions& fc = results::CurrentFinishConditions();
  if (fc.Count() == 0) return;
  results::TFinishCondition& c = fc.GetItem(0);
  if (c.VariableInfo) fc.Modified = true;
  c.VariableInfo.reset();
  ceFinishConditionVar0->SetCaption(c.Name());
  ceFinishConditionVar0->SetHint(c.Name());
  EndTimeFromFirstCondition();
}

void TNonLinSolverForm::FinishOperationChanged() {
  if (fFilling) return;
  results::TFinishConditions& fc = results::CurrentFinishConditions();
  const int i = ceFinishConditionOperation0->ItemIndex();
  // Stops for an empty list, for no selection and for the operation already stored, so that
  // Modified is set by real changes alone.
  if (fc.Count() == 0 || i < 0 || i == fc.GetItem(0).LogicalOperation) return;
  fc.Modified = true;
  fc.GetItem(0).LogicalOperation = i;
  EndTimeFromFirstCondition();
}

void TNonLinSolverForm::FinishValueChanged() {
  if (fFilling) return;
  results::TFinishConditions& fc = results::CurrentFinishConditions();
  double x = 0;
  // This runs at each change of the text, so unfinished input such as "-" is passed over without a
  // message and the last readable number stays in force.
  if (fc.Count() == 0 || !TryTextToFloat(Trim(ceFinishConditionValue0->Caption()), x)) return;
  if (x != fc.GetItem(0).NumericalConstant) {
    fc.Modified = true;
    fc.GetItem(0).NumericalConstant = x;
  }
  // Called for an unchanged constant too, which brings Tout in line with the condition again.
  EndTimeFromFirstCondition();
}

// ---------------------------------------------------------------- point-point stiffness

void TNonLinSolverForm::FillPPRow(int Row) {
  // Rows count from 1 because row 0 holds the headings: row 3 shows joint 2 of the list. Rows
  // outside the list are ignored.
  if (!sim::MainObject || Row < 1 || Row > int(sim::MainObject->PPJointList.size())) return;
  const sim::TSimJoint* j = sim::MainObject->PPJointList[size_t(Row - 1)];
  // Stiffness and damping are stored in units a thousand times smaller than those shown: 2500000
  // appears as 2500. PPGridCellEdited multiplies by the same factor, so the two must be changed
  // together.
  const double v[] = {j->ppStiffness / 1000, j->ppDamping / 1000, j->ppAStiffness / 1000, j->ppADamping / 1000,
                      j->ppFreqL,           j->ppBetaL,          j->ppFreqA,             j->ppBetaA};
  for (int c = 1; c <= 8; ++c) sgPPStiffness->SetCells(c, Row, GeneralText(v[c - 1], 6, c <= 4 ? 4 : 2));
}

// Writes names and values with fFilling set, so the grid's edit handler does not take them for
// input. The old flag is restored because the caller may be filling as well.
void TNonLinSolverForm::FillPPGrid() {
  if (!sim::MainObject) return;
  const bool old = fFilling;
  fFilling = true;
  auto* model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  for (int r = 1; r <= int(sim::MainObject->PPJointList.size()); ++r) {
    const sim::TSimJoint* j = sim::MainObject->PPJointList[size_t(r - 1)];
    if (model && j->Parent) sgPPStiffness->SetCells(0, r, model->GetElementFullName(j->Parent, false));
    FillPPRow(r);
  }
  fFilling = old;
}

// Cells can be edited for item 2, the user's own values, and for no other. A different item is
// stored, the joints are recomputed and the grid is refilled, in that order, as the grid shows
// what the recomputation leaves in the joints.
void TNonLinSolverForm::PPStiffnessChanged() {
  if (fFilling) return;
  const int item = rgPPStiffness->ItemIndex();
  ui::TGridOptions o = sgPPStiffness->Options();
  if (item == 2)
    o.Include(ui::goEditing);
  else
    o.Exclude(ui::goEditing);
  sgPPStiffness->SetOptions(o);
  if (item >= 0 && item != sim::PPStiffnessType) {
    sim::PPStiffnessType = uint8_t(item);
    if (sim::MainObject) sim::MainObject->UpdatePPStiffness();
    FillPPGrid();
    DataChanged();
  }
}

void TNonLinSolverForm::PPGridCellEdited(int Col, int Row) {
  // Columns 1 to 4 accept input, and only for stiffness type 2; frequency and beta in columns 5 to
  // 8 are for display.
  if (fFilling || sim::PPStiffnessType != 2 || Col < 1 || Col > 4 || !sim::MainObject ||
      Row < 1 || Row > int(sim::MainObject->PPJointList.size()))
    return;
  double x = 0;
  if (!TryTextToFloat(Trim(sgPPStiffness->Cells(Col, Row)), x)) return;
  sim::TSimJoint* j = sim::MainObject->PPJointList[size_t(Row - 1)];
  double* field[] = {&j->ppStiffness, &j->ppDamping, &j->ppAStiffness, &j->ppADamping};
  // The comparison is made in the displayed unit. With 2500000 stored, the text 2500 changes
  // nothing, while 3000 stores 3000000.
  if (std::fabs(x - *field[Col - 1] / 1000) <= 1e-5) return;
  *field[Col - 1] = x * 1000;
  // The joint must be updated before the row is written again, so that the whole row is read from
  // its new state.
  j->UpdatePPStiffness(2, sim::PPFrequency, sim::PPDampingRatio);
  fFilling = true;
  FillPPRow(Row);
  fFilling = false;
}

// ---------------------------------------------------------------- modes

void TNonLinSolverForm::SetPauseMode(bool Value) {
  fPauseMode = Value;
  // Leaving the pause does not simply enable the controls: each one is tested again against its
  // own condition, such as a model bound to the parallel solver, read-only mode or a single
  // worker.
  const bool restricted = sim::MainObject && sim::MainObject->PParkOnly;
  rgSolver->SetEnabled(!Value && !restricted && !fReadOnly);
  chkParallelForces->SetEnabled(!Value);
  chkRealTimeDelay->SetEnabled(!Value);
  edNThreads->SetEnabled(!Value && sim::PUseThreads && sim::WorkerCount > 1);
  chkUseThreads->SetEnabled(!Value && sim::WorkerCount > 1);
  chkUseWaitHandler->SetEnabled(!Value && sim::PUseThreads);
}

// The flag is kept because SolverChanged and FillANCFThreads consult it when they enable controls
// later. The choice of method is freed again only if neither the pause nor a parallel-only model
// forbids it.
void TNonLinSolverForm::SetReadOnly(bool Value) {
  fReadOnly = Value;
  const bool restricted = sim::MainObject && sim::MainObject->PParkOnly;
  rgSolver->SetEnabled(!Value && !fPauseMode && !restricted);
  for (ui::TWinControl* c : std::initializer_list<ui::TWinControl*>{
           rgSolverType, edAnimStep, edErrTolerance, edBDFMinStep, seBDFMaxOrder, edABMMinStep, seABMMaxOrder,
           edRKStep, edParkMinStep, edParkMaxstep, EdParkMinStepConst, edErrorLimit, seIStartDiscretization,
           seParkVarMaxIter, seParkVarMinIter, seNStepConst})
    c->SetEnabled(!Value);
  // Method 9 keeps the Jacobian box locked even when read-only mode ends.
  chkJacobian->SetEnabled(!Value && sim::IntegrationMethod != 9);
}

// Switching the mode on hides the tab of the bodies at once. Switching it off does not bring the
// tab back here; Init or SolverChanged does that, if the method is 9 and neither this mode nor
// fMVCMode is set.
void TNonLinSolverForm::SetLAMode(bool Value) {
  fLAMode = Value;
  if (Value) tsBodies->SetTabVisible(false);
}

// Follows the same pattern as SetLAMode: the tab is hidden at once, and its return is left to Init
// or SolverChanged.
void TNonLinSolverForm::SetMVCMode(bool Value) {
  fMVCMode = Value;
  if (Value) tsBodies->SetTabVisible(false);
}

void TNonLinSolverForm::SetTimeEnabled(bool Value) {
  fTimeEnabled = Value;
  ceFinishConditionVar0->SetEnabled(Value);
  ceFinishConditionOperation0->SetEnabled(Value);
  ceFinishConditionValue0->SetEnabled(Value);
}

void TNonLinSolverForm::SetTimeVisible(bool Value) {
  fTimeVisible = Value;
  PanelFinish->SetVisible(Value);
}

}  // namespace zq::simshell
