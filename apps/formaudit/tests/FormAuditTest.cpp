// The layout audit over every form the program builds, each shown alone at
// its default size with every page of its page controls in turn: no child
// past its parent's visible area, no caption, text, combo item or tab cut by
// the font's metrics. Offences still known are listed in known_offences.txt;
// a new one fails.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/formaudit/tests/KnownOffences.h"
#include "base/tests/BaseTestSupport.h"
#include "base/ui/BaseWindows.h"
#include "model/bodies/Body.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/OffscreenTestEnvironment.h"
#include "platform/ui/testing/UiTesting.h"
#include "base/ui/CheckListForm.h"
#include "base/ui/ProcessForms.h"
#include "base/ui/StrEdit.h"
#include "base/ui/WindowListForm.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadGraphWindows.h"
#include "cad/windows/CadPages.h"
#include "cad/windows/ElemPlotForm.h"
#include "cad/windows/GraphConverterForm.h"
#include "cad/windows/InpAutoCoordForm.h"
#include "modules/adams/ui/AdamsForm.h"
#include "forms/BodyDropDown.h"
#include "forms/ConnectionForm.h"
#include "forms/CoordForm.h"
#include "forms/ElemListFrm.h"
#include "forms/ExpressionDialog.h"
#include "forms/JointResidulaForm.h"
#include "forms/TwoBodyForm.h"
#include "forms/TwoPointForm.h"
#include "forms/bodies/AddedMassForm.h"
#include "forms/bodies/BodyForm.h"
#include "forms/bodies/PointSetForms.h"
#include "forms/bodies/RigidBodyForm.h"
#include "forms/contacts/ContactForms.h"
#include "forms/contacts/ContactKindForms.h"
#include "forms/contacts/ParametricContactForms.h"
#include "forms/forces/AFrcForm.h"
#include "forms/forces/BFrcForm.h"
#include "forms/forces/LFrcForm.h"
#include "forms/forces/SFrcForm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/graphics/ASCForm.h"
#include "forms/graphics/GOForm.h"
#include "forms/graphics/GORefForms.h"
#include "forms/graphics/GrEForm.h"
#include "forms/graphics/ParametricForms.h"
#include "forms/graphics/PolyForm.h"
#include "forms/graphics/PositionForm.h"
#include "forms/graphics/PrimitiveForms.h"
#include "forms/graphics/ProfileForm.h"
#include "forms/joints/CadGenJointForm.h"
#include "forms/joints/ETForms.h"
#include "forms/joints/GeneralJointForm.h"
#include "forms/joints/JointDataForms.h"
#include "forms/joints/JointForm.h"
#include "forms/joints/TimeForm.h"
#include "forms/subsystems/ANCFSSForm.h"
#include "forms/subsystems/SingleSSForm.h"
#include "forms/subsystems/SubsCustomForms.h"
#include "forms/subsystems/SubsystemsForm.h"
#include "graphs/animation/AnimCopyFrm.h"
#include "graphs/curveeditor/RotationForm.h"
#include "graphs/base/CusGrWin.h"
#include "graphs/curves/CurvesGraphs.h"
#include "graphs/filter/FilterGrParamFrm.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/FilterParForm.h"
#include "graphs/gradient/GradientGrParamFrm.h"
#include "graphs/gradient/GradientGraphs.h"
#include "graphs/histogram/HistParamForms.h"
#include "graphs/histogram/HistogramForm.h"
#include "graphs/office/ExelLimitForm.h"
#include "graphs/plot2d/GraphWindow.h"
#include "graphs/plot2d/PlotWindow.h"
#include "graphs/plot2d/PltPntInspector.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GeneralGrParamFrm.h"
#include "graphs/variables/VarGraphs.h"
#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/EndForm.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/FrequencyFrm.h"
#include "linan/ui/LAOptionsForm.h"
#include "linan/ui/LinForm.h"
#include "linan/ui/ParLimitsFrm.h"
#include "linan/ui/RootForm.h"
#include "model/ui/IdenEditForm.h"
#include "model/ui/IdentifierForm.h"
#include "model/ui/NewSymbols.h"
#include "results/ui/FinishConditionForm.h"
#include "results/ui/ListForm.h"
#include "results/ui/PlayVarForm.h"
#include "results/ui/VarCorrect.h"
#include "results/ui/VarEditForm.h"
#include "results/ui/VarListForm.h"
#include "results/ui/VarWizard.h"
#include "shell/editor/CurveForm.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ProtocolForm.h"
#include "shell/editor/ToolWindows.h"
#include "shell/editor/VarForm.h"
#include "shell/files/CompListForm.h"
#include "shell/files/ComponentWizard.h"
#include "shell/files/InpOptionsForm.h"
#include "shell/files/OpenForm.h"
#include "shell/main/CloseSubsystemForm.h"
#include "shell/main/MainForm.h"
#include "shell/tools/AboutForm.h"
#include "shell/tools/AngCalculatorForm.h"
#include "shell/tools/CoordTransfForm.h"
#include "shell/tools/CurveSymEditor.h"
#include "shell/tools/PlotAnimationWindow.h"
#include "shell/tools/ProcessInfoTable.h"
#include "shell/tools/TextEditor.h"
#include "simshell/ui/AnimationVector.h"
#include "simshell/ui/BodyInfoForm.h"
#include "simshell/ui/CompliantJointForm.h"
#include "simshell/ui/CurveConstrForm.h"
#include "simshell/ui/CustomDataForm.h"
#include "simshell/ui/DisableFrcListForm.h"
#include "simshell/ui/IdentControlForm.h"
#include "simshell/ui/IdentServiceForm.h"
#include "simshell/ui/IntAminWindParForm.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/NonLinSolverForm.h"
#include "simshell/ui/Param3DContactForm.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/VarListToolForms.h"
#include "simshell/ui/VectorScaleForm.h"
#include "simshell/ui/XVAPauseForm.h"
#include "views/AWndParmForm.h"
#include "views/AnimationWindow.h"
#include "views/CopyAnimationWindow.h"
#include "views/ExactOrientationForm.h"
#include "views/IAnimationWindow.h"
#include "views/InpAnimationWindow.h"
#include "views/SaveAnimationWindow.h"

using namespace zq;

namespace {

// One row of the table of forms. Name does three jobs in the test below: it ends the test's name,
// it names the picture, and it is the place under which the form's offences are compared with the
// known ones. Changing it therefore changes all three together.
struct TFormCase {
  // GoogleTest takes this as part of a test name, so it must be unique in the table and hold just
  // letters, digits and underscores: TZQGraphConverterForm_v2 is accepted, a name with a space or
  // a colon is not. It points to a string literal, so copies of a row share the same text and
  // nothing has to free it.
  const char* Name;
  // Makes the form when called, not when the row is written. The concrete pointer is converted to
  // TCustomForm* on return, and the test deletes the form through that base, which needs a virtual
  // destructor there. Called with a null owner, it leaves the new form to the caller.
  std::function<ui::TCustomForm*(ui::TComponent* Owner)> Make;
};

// The table behind the tests: a row is all that a further form needs. Building it creates no form,
// since a row stores just a function; the constructors run in the test body, when SetUp has put
// the strings, the base windows and the base body in place. The rows follow the byte order of the
// names, with capitals before small letters: TBFrcRetchetForm, then TBallastSSForm, then
// TBfrcFancherForm. Keeping to that order makes a duplicate easy to see.
const std::vector<TFormCase>& FormCases() {
  // Built on the first call and kept until the program ends. Being local to the function, it is
  // ready whenever GoogleTest asks for the parameters, whatever the order in which other static
  // objects are initialized.
  static const std::vector<TFormCase> cases = {
    {"TAFrcForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TAFrcForm(O); }},
    {"TANCFSSForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TANCFSSForm(O); }},
    {"TASCForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TASCForm(O); }},
    {"TAdamsForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::modules::adams::TAdamsForm(O); }},
    {"TAddedMassForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TAddedMassForm(O); }},
    {"TAirSpringForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TAirSpringForm(O); }},
    {"TAminWindParForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::views::TAminWindParForm(O); }},
    {"TAngCalculatorForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TAngCalculatorForm(O); }},
    {"TAnimCopyFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TAnimCopyFrm(O); }},
    {"TAnimationWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::views::TAnimationWindow(O); }},
    {"TAssemblyForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::cad::TAssemblyForm(O); }},
    {"TAutoCoordForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::linan::TAutoCoordForm(O); }},
    {"TBFrcCurveForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcCurveForm(O); }},
    {"TBFrcEPlastNonLForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcEPlastNonLForm(O); }},
    {"TBFrcElastFriction2Form", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcElastFriction2Form(O); }},
    {"TBFrcElastFrictionForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcElastFrictionForm(O); }},
    {"TBFrcElastPlastForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcElastPlastForm(O); }},
    {"TBFrcExprForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcExprForm(O); }},
    {"TBFrcForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcForm(O); }},
    {"TBFrcFrictionForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcFrictionForm(O); }},
    {"TBFrcHysterForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcHysterForm(O); }},
    {"TBFrcImpactForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcImpactForm(O); }},
    {"TBFrcLibraryForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcLibraryForm(O); }},
    {"TBFrcLinForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcLinForm(O); }},
    {"TBFrcLinesForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcLinesForm(O); }},
    {"TBFrcListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcListForm(O); }},
    {"TBFrcPointsSymbForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcPointsSymbForm(O); }},
    {"TBFrcRetchetForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBFrcRetchetForm(O); }},
    {"TBallastSSForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBallastSSForm(O); }},
    {"TBfrcFancherForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBfrcFancherForm(O); }},
    {"TBodyDropDown", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBodyDropDown(O); }},
    {"TBodyForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBodyForm(O); }},
    {"TBodyInfoForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TBodyInfoForm(O); }},
    {"TBoxForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBoxForm(O); }},
    {"TBushingForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TBushingForm(O); }},
    {"TButtonAnumationWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::views::TButtonAnumationWindow(O); }},
    {"TCFrcForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TCFrcForm(O); }},
    {"TCFrcPointCurveForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TCFrcPointCurveForm(O); }},
    {"TCadAnimationWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::cad::TCadAnimationWindow(O); }},
    {"TCadGenJointForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TCadGenJointForm(O); }},
    {"TCadIntegrationForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::cad::TCadIntegrationForm(O); }},
    {"TCamForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TCamForm(O); }},
    {"TChainGearForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TChainGearForm(O); }},
    {"TCheckListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::base::TCheckListForm(O); }},
    {"TCloseSubsystemForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TCloseSubsystemForm(O); }},
    {"TComboFrictionForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TComboFrictionForm(O); }},
    {"TCompListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TCompListForm(O); }},
    {"TCompliantJointForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TCompliantJointForm(O); }},
    {"TComponentDragInfoForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TComponentDragInfoForm(O); }},
    {"TComponentWizard", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TComponentWizard(O); }},
    {"TConnectionForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TConnectionForm(O); }},
    {"TContBasicForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TContBasicForm(O); }},
    {"TContPlaneForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TContPlaneForm(O); }},
    {"TContPointForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TContPointForm(O); }},
    {"TContSphereSphereForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TContSphereSphereForm(O); }},
    {"TCoordForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TCoordForm(O); }},
    {"TCoordTransfForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TCoordTransfForm(O); }},
    {"TCopyAnimationWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::views::TCopyAnimationWindow(O); }},
    {"TCurve2DPointsForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TCurve2DPointsForm(O); }},
    {"TCurveConstrForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TCurveConstrForm(O); }},
    {"TCurveProperties", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TCurveProperties(O); }},
    {"TCurveSymEditorFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TCurveSymEditorFrm(O); }},
    {"TCustomDataForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TCustomDataForm(O); }},
    {"TCylForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TCylForm(O); }},
    {"TDisableFrcListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TDisableFrcListForm(O); }},
    {"TDualListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::model::TDualListForm(O); }},
    {"TETForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TETForm(O); }},
    {"TETRcForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TETRcForm(O); }},
    {"TETTcForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TETTcForm(O); }},
    {"TETTtRtForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TETTtRtForm(O); }},
    {"TEdit_Main", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TEdit_Main(O); }},
    {"TEldForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TEldForm(O); }},
    {"TElemListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TElemListForm(O); }},
    {"TElemListFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TElemListFrm(O); }},
    {"TElemPlotForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::cad::TElemPlotForm(O); }},
    {"TEllForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TEllForm(O); }},
    {"TEndForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::linan::TEndForm(O); }},
    {"TExactOrientationForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::views::TExactOrientationForm(O); }},
    {"TExelLimitForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TExelLimitForm(O); }},
    {"TExplorerForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TExplorerForm(O); }},
    {"TFEMInputPointsOnCircleForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TFEMInputPointsOnCircleForm(O); }},
    {"TFictJointForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TFictJointForm(O); }},
    {"TFilterGrParamFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TFilterGrParamFrm(O); }},
    {"TFilterParForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TFilterParForm(O); }},
    {"TFormAbout", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TFormAbout(O); }},
    {"TFormFinishCondition", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TFormFinishCondition(O); }},
    {"TFormVarListFilter", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TFormVarListFilter(O); }},
    {"TFreqRootForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::linan::TFreqRootForm(O); }},
    {"TFrequencyFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::linan::TFrequencyFrm(O); }},
    {"TFunctionsGridForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TFunctionsGridForm(O); }},
    {"TGEPlateForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TGEPlateForm(O); }},
    {"TGESubForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TGESubForm(O); }},
    {"TGOForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TGOForm(O); }},
    {"TGeGoForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TGeGoForm(O); }},
    {"TGeLinkForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TGeLinkForm(O); }},
    {"TGearForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TGearForm(O); }},
    {"TGeneralGrParamFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TGeneralGrParamFrm(O); }},
    {"TGeneralHistParamFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TGeneralHistParamFrm(O); }},
    {"TGeneralJointForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TGeneralJointForm(O); }},
    {"TGrEForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TGrEForm(O); }},
    {"TGrWinParamFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TGrWinParamFrm(O); }},
    {"TGradientGrParamFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TGradientGrParamFrm(O); }},
    {"TGraphWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TGraphWindow(O); }},
    {"TGroupParamForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TGroupParamForm(O); }},
    {"THistPropertyForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::THistPropertyForm(O); }},
    {"THistogramForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::THistogramForm(O); }},
    {"TIAnimationWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::views::TIAnimationWindow(O); }},
    {"TIdenEditForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::model::TIdenEditForm(O); }},
    {"TIdentControlForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TIdentControlForm(O); }},
    {"TIdentNotFoundForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::model::TIdentNotFoundForm(O); }},
    {"TIdentServiceForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TIdentServiceForm(O); }},
    {"TIdentStayOnTopForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::model::TIdentStayOnTopForm(O); }},
    {"TIdentStyleForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TIdentStyleForm(O); }},
    {"TIdentifierForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::model::TIdentifierForm(O); }},
    {"TIndexListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TIndexListForm(O); }},
    {"TInpAnimationWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::views::TInpAnimationWindow(O); }},
    {"TInpAutoCoordForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::cad::TInpAutoCoordForm(O); }},
    {"TInpOptionsForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TInpOptionsForm(O); }},
    {"TInspectorForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TInspectorForm(O); }},
    {"TIntAminWindParForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TIntAminWindParForm(O); }},
    {"TIntAnimationWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TIntAnimationWindow(O); }},
    {"TIntTrajectoryWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TIntTrajectoryWindow(O); }},
    {"TIntegrationForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TIntegrationForm(O); }},
    {"TJoint2VectorsForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TJoint2VectorsForm(O); }},
    {"TJointForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TJointForm(O); }},
    {"TJointResidulaForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TJointResidulaForm(O); }},
    {"TJointSimpleForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TJointSimpleForm(O); }},
    {"TLAOptionsForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::linan::TLAOptionsForm(O); }},
    {"TLFrcForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TLFrcForm(O); }},
    {"TLinForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::linan::TLinForm(O); }},
    {"TListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TListForm(O); }},
    {"TMBSObjParamForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TMBSObjParamForm(O); }},
    {"TMainForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TMainForm(O); }},
    {"TMateForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TMateForm(O); }},
    {"TMatrixForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TMatrixForm(O); }},
    {"TNewSymbolsFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::model::TNewSymbolsFrm(O); }},
    {"TNewVarWizFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TNewVarWizFrm(O); }},
    {"TNonLinSolverForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TNonLinSolverForm(O); }},
    {"TObjParamForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TObjParamForm(O); }},
    {"TOpenForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TOpenForm(O); }},
    {"TOrientedPointsForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TOrientedPointsForm(O); }},
    {"TPairParam3DContactForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TPairParam3DContactForm(O); }},
    {"TParContForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TParContForm(O); }},
    {"TParContMapForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TParContMapForm(O); }},
    {"TParContMapMainForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TParContMapMainForm(O); }},
    {"TParContMapPlusForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TParContMapPlusForm(O); }},
    {"TParContSFForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TParContSFForm(O); }},
    {"TParGEForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TParGEForm(O); }},
    {"TParLimitsFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::linan::TParLimitsFrm(O); }},
    {"TParam3DContactForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TParam3DContactForm(O); }},
    {"TParamListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TParamListForm(O); }},
    {"TPicSizeForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::views::TPicSizeForm(O); }},
    {"TPlayVarForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TPlayVarForm(O); }},
    {"TPlotAnimationWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TPlotAnimationWindow(O); }},
    {"TPlotWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TPlotWindow(O); }},
    {"TPltPntInspector", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TPltPntInspector(O); }},
    {"TPointProp", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TPointProp(O); }},
    {"TPolyForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TPolyForm(O); }},
    {"TPositionForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TPositionForm(O); }},
    {"TProcessForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::base::TProcessForm(O); }},
    {"TProcessInfoTable", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TProcessInfoTable(O); }},
    {"TProfileForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TProfileForm(O); }},
    {"TProgressWaitForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::base::TProgressWaitForm(O); }},
    {"TProtocolForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TProtocolForm(O); }},
    {"TRecordPageForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TRecordPageForm(O); }},
    {"TRigidBodyForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TRigidBodyForm(O); }},
    {"TRodForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TRodForm(O); }},
    {"TRootForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::linan::TRootForm(O); }},
    {"TRotationForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TRotationForm(O); }},
    {"TSaveAnimationWindow", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::views::TSaveAnimationWindow(O); }},
    {"TScalarForceForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TScalarForceForm(O); }},
    {"TSimpleEditForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TSimpleEditForm(O); }},
    {"TSimulationForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TSimulationForm(O); }},
    {"TSingleSSForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TSingleSSForm(O); }},
    {"TSizeTestForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::cad::TSizeTestForm(O); }},
    {"TSprForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TSprForm(O); }},
    {"TSpringForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TSpringForm(O); }},
    {"TSpringGEForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TSpringGEForm(O); }},
    {"TStringEditForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::base::TStringEditForm(O); }},
    {"TSubsCustomForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TSubsCustomForm(O); }},
    {"TSubsystemsForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TSubsystemsForm(O); }},
    {"TSymbolicPointInspector", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TSymbolicPointInspector(O); }},
    {"TTimeForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TTimeForm(O); }},
    {"TTvRvForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TTvRvForm(O); }},
    {"TTwoBodyForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TTwoBodyForm(O); }},
    {"TVarCorrectForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TVarCorrectForm(O); }},
    {"TVarEditForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TVarEditForm(O); }},
    {"TVarForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TVarForm(O); }},
    {"TVarListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::results::TVarListForm(O); }},
    {"TVectorParamForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TVectorParamForm(O); }},
    {"TVectorScaleFrm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TVectorScaleFrm(O); }},
    {"TVectorsForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TVectorsForm(O); }},
    {"TWindowListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::base::TWindowListForm(O); }},
    {"TXVAPauseForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TXVAPauseForm(O); }},
    {"TZContactCircleForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TZContactCircleForm(O); }},
    {"TZContactForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TZContactForm(O); }},
    {"TZContactSphereForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TZContactSphereForm(O); }},
    {"TZGoParForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TZGoParForm(O); }},
    {"TZQCadGraphs", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::cad::TZQCadGraphs(O); }},
    {"TZQComponentListForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::shell::TZQComponentListForm(O); }},
    {"TZQCurvesGraphs", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TZQCurvesGraphs(O); }},
    {"TZQCustomGraphs", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TZQCustomGraphs(O); }},
    {"TZQDragDropGraphs", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TZQDragDropGraphs(O); }},
    {"TZQFilterGraphs", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TZQFilterGraphs(O); }},
    {"TZQGradientGraphs", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TZQGradientGraphs(O); }},
    {"TZQGraphConverterForm_v2", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::cad::TZQGraphConverterForm_v2(O); }},
    {"TZQInfoForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::simshell::TZQInfoForm(O); }},
    {"TZQVarGraphs", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::graphs::TZQVarGraphs(O); }},
    {"TbFrcExtForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TbFrcExtForm(O); }},
    {"TbiBdbiPtForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TbiBdbiPtForm(O); }},
    {"TcCylinderCircleForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TcCylinderCircleForm(O); }},
    {"TcFrcPointsCylinderForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TcFrcPointsCylinderForm(O); }},
    {"TcPlaneCircleForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TcPlaneCircleForm(O); }},
    {"TcPlanePointForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TcPlanePointForm(O); }},
    {"TcPlaneSphereForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TcPlaneSphereForm(O); }},
    {"TcZPointForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TcZPointForm(O); }},
    {"TsFrcForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TsFrcForm(O); }},
    {"TsTrqForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TsTrqForm(O); }},
    {"TsfrcRackForm", [](ui::TComponent* O) -> ui::TCustomForm* { return new zq::forms::TsfrcRackForm(O); }},
  };
  // The caller gets a reference to the one table. ValuesIn copies the rows from it, so a row must
  // stay copyable, which a literal pointer and a captureless lambda in a std::function are.
  return cases;
}

// Surroundings for one row of the table. GoogleTest makes a new fixture object for each row, so
// each form meets a base body of its own and changes made to that body do not reach the next form.
// TFormCase has no PrintTo, so GoogleTest prints the parameter of a failed test as raw bytes; the
// row is recognized by the test's name instead.
class FormLayout : public zq::testing::BaseTest, public ::testing::WithParamInterface<TFormCase> {
 protected:
  // Whatever a form's constructor may need has to be ready when this returns, because the test
  // body calls Make as its first real step. Something further that forms come to depend on belongs
  // here, with its undoing in TearDown.
  void SetUp() override {
    // GoogleTest calls just the overriding method, so the base class's part has to be called by
    // hand, and first, as the rest builds on it.
    BaseTest::SetUp();
    // Loaded before a form exists, because a constructor may already take captions from the
    // strings. The audit compares texts with the room they have, so its result holds for the texts
    // that are loaded at this moment; other texts have other widths.
    LoadShippedStrings();
    // Runs again for each row in the same process and has no counterpart in TearDown, so the
    // installation has to bear being repeated.
    base::InstallBaseWindows();
    // Named before the global pointer is set to it, so that code which reaches the body through
    // that pointer does not meet it unnamed.
    Base0.SetName("Base0");
    // Kept just as it is, null included, so TearDown can put it back without having to ask whether
    // there was a body before.
    OldBase = model::Base0Body;
    // Make passes a form nothing but an owner, so a form that wants the base body has to find it
    // through this global. From here until TearDown the global points into the fixture object.
    model::Base0Body = &Base0;
  }
  // Runs after the test body has returned, also when an assertion ended the body early. By then
  // the body's unique_ptr has destroyed the form, so a form's destructor can still use the base
  // body. The steps undo SetUp from its end to its start.
  void TearDown() override {
    // Base0 goes away with the fixture object. Were the global left pointing at it, the next SetUp
    // would save that dead address in OldBase and its TearDown would put it back, so the mistake
    // would travel from test to test.
    model::Base0Body = OldBase;
    // Last, as the base class was set up first: the global is already restored when its
    // surroundings are taken down.
    BaseTest::TearDown();
  }
  // Made together with the fixture object, which is before SetUp runs, so its constructor cannot
  // count on anything SetUp prepares. It is destroyed after TearDown, when the global no longer
  // refers to it.
  model::TBody Base0;
  // Not owned, just remembered between SetUp and TearDown; deleting it here would take the body
  // away from whoever set it.
  model::TBody* OldBase = nullptr;
};

// Runs once for each row: makes the form, shows it, audits its pages and compares what was found
// with the known list. The row for TBoxForm, for example, runs as
// EveryForm/FormLayout.ShowsEveryControlWholeAtItsDefaultSize/TBoxForm, renders its picture as
// audit_TBoxForm and looks up its offences under TBoxForm. A filter that ends in the form's name
// therefore runs that form alone.
TEST_P(FormLayout, ShowsEveryControlWholeAtItsDefaultSize) {
  // A reference is enough, as GoogleTest keeps the parameter for as long as the test runs.
  const TFormCase& c = GetParam();
  // With a null owner the unique_ptr is the form's one owner. Passing a component here as well
  // would give the form two, each of which expects to free it. It is destroyed at the end of the
  // body, on an early return too, and so ahead of TearDown.
  std::unique_ptr<ui::TCustomForm> form(c.Make(nullptr));
  // The rows here use new, which throws rather than return null, but the type of Make also admits
  // a function that finds no form to give. Such a row then fails here instead of crashing on Show.
  ASSERT_NE(form, nullptr);
  // No size is set before this, so the form appears at the size it chooses for itself, which is
  // the size the table's tests are about. Show does not wait for the window to be closed, as a
  // modal call would.
  form->Show();
  // Showing a window can leave layout work pending. It has to be finished before positions and
  // sizes are read, or the audit would measure places the controls are about to leave.
  ui::testing::Settle();
  // AuditEveryPage rather than AuditLayout, because a form may carry page controls and just one
  // page of each is in front at a time. The list is kept, so the picture and the comparison below
  // rest on the same run.
  const auto offences = ui::testing::AuditEveryPage(*form);
  // Drawn for known offences as well as new ones, so a picture alone does not mean that the test
  // failed. It comes ahead of the comparison and is therefore there to look at when that fails.
  // The first part is made a std::string because two character pointers cannot be added.
  if (!offences.empty()) ui::testing::RenderToPng(*form, std::string("audit_") + c.Name);
  // Called for an empty list too, so the decision about what passes stays in one place. The form's
  // name goes along as the place, which keeps apart the same problem in two different forms.
  zq::testing::ExpectOnlyKnownOffences(c.Name, offences);
  // Taken off the screen before the unique_ptr destroys it, so the destructor works on a window
  // that is no longer shown.
  form->Hide();
}

// For a test that is no row of the table: TEST_F supplies no parameter, and GetParam may be called
// in parameterized tests alone. Unlike FormLayout it leaves model::Base0Body as it finds it, so a
// form made here meets whatever the global holds outside the table's tests.
class FormLayout_Designed : public zq::testing::BaseTest {
 protected:
  // The same preparation as for the table's forms, in the same order, without the base body. As
  // nothing is replaced here there is nothing to put back, and the inherited TearDown is enough.
  void SetUp() override {
    BaseTest::SetUp();
    // Needed here as much as for the table: this test judges the same form at another size, and
    // the two results can be compared just when both were measured with the same texts.
    LoadShippedStrings();
    base::InstallBaseWindows();
  }
};

// Without this the TEST_P above would have no parameters to run with. The function at the end
// supplies each row's own name; by default GoogleTest numbers the rows, and one inserted near the
// top would then rename all the tests after it.
INSTANTIATE_TEST_SUITE_P(EveryForm, FormLayout, ::testing::ValuesIn(FormCases()),
                         [](const ::testing::TestParamInfo<TFormCase>& Info) { return std::string(Info.param.Name); });

}  // namespace

// The simulation inspector as the simulation window shows it: an MDI child
// at its designed client size, which is narrower than the size the form
// takes alone (there it grows to what its controls ask for).
TEST_F(FormLayout_Designed, TheSimulationInspectorAtItsDesignedSize) {
  // Typed as the concrete class, not as TCustomForm, because the second half reaches into its
  // NonLinSolverForm. The table has a row for the same class, which covers the size it takes
  // alone.
  std::unique_ptr<simshell::TIntegrationForm> form(new simshell::TIntegrationForm(nullptr));
  // Read before Show, while the form still has its designed size. Read afterwards they could be
  // the grown measures, and the test would merely repeat the table's row.
  const int width = form->ClientWidth(), height = form->ClientHeight();
  form->Show();
  ui::testing::Settle();
  // Set after the form has been shown and has settled, so that the growth is over and does not
  // undo it. These are the client measures, as read above; the frame and the title come on top and
  // play no part.
  form->SetClientSize(width, height);
  // The controls have to be laid out anew for the smaller area before anything is measured.
  ui::testing::Settle();
  // Stops the test when the form does not take the width, for instance because a minimum holds it
  // wider. With a designed width of 400 and an actual one of 460, the audit would pass or fail for
  // a size that nobody asked about.
  ASSERT_EQ(form->ClientWidth(), width);
  // The first of two passes, with the panels shown or hidden as the form itself has them. Keeping
  // the passes apart shows whether an offence is there from the start or comes with the optional
  // panels.
  const auto offences = ui::testing::AuditEveryPage(*form);
  // Has a name of its own, so it does not replace audit_TIntegrationForm, the picture that the
  // table's row draws of the same class.
  if (!offences.empty()) ui::testing::RenderToPng(*form, "audit_simulation_inspector_designed");
  // The place names the size too, so an offence known for the form alone is not taken as known for
  // the narrower one, and the other way round.
  zq::testing::ExpectOnlyKnownOffences("TIntegrationForm at its designed size", offences);
  // Every optional panel of the integrator's first page at once: the page
  // scrolls to the last of them and keeps the finish condition in view.
  simshell::TNonLinSolverForm& solver = *form->NonLinSolverForm;
  // The braces form a list of TPanel pointers, so a panel added here has to have that same type.
  // PanelBasic is left as it is and is not switched on here, though its height counts in the sum
  // at the end. A further optional panel belongs both in this list and in that sum.
  for (ui::TPanel* p : {solver.PanelJacobian, solver.PanelCompliant, solver.PanelANCFThreads, solver.PanelCGM})
    p->SetVisible(true);
  // The test has shown the panels itself, not through a choice on the form, so it also asks for
  // the page to be fitted to them. The comparison of heights at the end rests on this call, and it
  // has to come after the last panel is shown.
  solver.FitMainPage();
  // The fit moves and resizes controls, so the layout has to come to rest once more before the
  // second audit and before the heights are read.
  ui::testing::Settle();
  // Audits the whole inspector and not just the solver's page, so a control elsewhere that the
  // taller stack pushes out of its parent is found as well.
  const auto all = ui::testing::AuditEveryPage(*form);
  // A second file name, so that when both passes find something the two pictures can be laid side
  // by side.
  if (!all.empty()) ui::testing::RenderToPng(*form, "audit_simulation_inspector_all_panels");
  // A third place, apart from the table's row and from the first pass: an offence that appears
  // with all panels shown has to be listed as known under this text, even if the same control is
  // already listed under another.
  zq::testing::ExpectOnlyKnownOffences("TIntegrationForm at its designed size, every panel", all);
  // The stack must be exactly as high as its five panels together. With heights of 120, 40, 30, 30
  // and 50 it has to be 270: at 260 the last panel would lose 10, and at 280 an empty strip would
  // remain. Equality also leaves no room for gaps or a border between the panels, so adding either
  // means changing this sum.
  EXPECT_EQ(solver.PanelStack->Height(), solver.PanelBasic->Height() + solver.PanelJacobian->Height() +
                                             solver.PanelCompliant->Height() + solver.PanelANCFThreads->Height() +
                                             solver.PanelCGM->Height());
  form->Hide();
}
