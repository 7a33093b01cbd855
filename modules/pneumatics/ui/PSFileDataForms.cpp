/*
 * Gives two editors, for a height control valve and for a compressor's output, the same handling
 * of files, units and closing. The base form reaches the data through five virtual hooks (OwnSet,
 * SetSI, AssignSI, ReadSet and WriteSet), which each derived form forwards to the set it owns. A
 * derived constructor makes its radio items and its set, then calls Finish; its destructor takes
 * the set off the form before deleting it. Filling the controls is muted by fShowing, while user
 * edits raise the modified flags that reading and saving clear.
 */
#include "modules/pneumatics/ui/PSFileDataForms.h"

#include <filesystem>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/data/DataItems.h"
#include "model/data/DataSets.h"
#include "modules/pneumatics/network/PSValves.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "simshell/ui/FormControls.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::modules::pneumatics {

namespace {

std::string Msg(int N) { return base::LocalisedStrings(N); }

int Ask(const std::string& Text, base::TMsgDlgButtons Buttons) {
  return base::ShowProgramMessage(Text, base::mtConfirmation, Buttons, 0, false);
}

// An absolute Name replaces Dir altogether, as the path operator defines it.
std::string Join(const std::string& Dir, const std::string& Name) {
  if (Dir.empty()) return Name;
  return (std::filesystem::path(Dir) / Name).string();
}

// For comparing names only: " Valve1 " and "valve1" give the same key. Captions and paths keep the
// spelling they came with.
std::string Key(const std::string& Name) { return LowerCase(Trim(Name)); }

}  // namespace

using simshell::Make;

// ------------------------------------------------------------ TPSFileDataForm

TPSFileDataForm::TPSFileDataForm(ui::TComponent* Owner, const std::string& Mask, const std::string& Ext)
    : TCustomDataForm(Owner), fMask(Mask), fExt(Ext) {
  ToolBar = Make<ui::TPanel>(this, this, "ToolBar");
  ToolBar->SetAlign(ui::alTop);
  ToolBar->SetHeight(30);
  ToolBar->SetBevelOuter(ui::bvNone);
  ToolBar->SetCaption("");
  btnOpen = Make<ui::TSpeedButton>(this, ToolBar, "btnOpen");
  btnOpen->SetBounds(4, 3, 24, 24);
  btnOpen->SetIconName("document-open");
  btnOpen->SetHint("Прочитать из файла");
  btnOpen->ShowHint = true;
  btnOpen->SetFlat(true);
  btnOpen->OnClick = [this](TObject*) { btnOpenClick(); };
  btnSave = Make<ui::TSpeedButton>(this, ToolBar, "btnSave");
  btnSave->SetBounds(30, 3, 24, 24);
  btnSave->SetIconName("document-save");
  btnSave->SetHint("Записать в файл");
  btnSave->ShowHint = true;
  btnSave->SetFlat(true);
  btnSave->OnClick = [this](TObject*) { btnSaveClick(); };
  rgUnitSystem = Make<ui::TRadioGroup>(this, this, "rgUnitSystem");
  rgUnitSystem->SetAlign(ui::alTop);
  rgUnitSystem->SetHeight(44);
  rgUnitSystem->SetColumns(2);
  rgUnitSystem->OnClick = [this](TObject*) { rgUnitSystemClick(); };
  // Both kinds of notice from the data form lead to the same flag, which stays up until a read or
  // a save succeeds.
  OnRealModified = [this](int) { ValuesModified = true; };
  OnValueModified = [this](TObject*) { ValuesModified = true; };
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
  Path = Join(base::DataDirectory, "AirSpring");
}

TPSFileDataForm::~TPSFileDataForm() {
  // Does nothing after a normal close, since FormClose has already emptied the function. It serves
  // a form deleted directly; the derived part is gone by now, so the receiver must not ask for the
  // set.
  if (OnDestroyWindow) OnDestroyWindow(this);
}

void TPSFileDataForm::Finish() {
  // Has to be called from the derived constructor, after the title, the radio items and the set
  // are made: in the base constructor the virtual OwnSet would not reach the derived form. The
  // title is then kept as the stem of later captions.
  SetData(OwnSet());
  aCaption = Caption();
}

void TPSFileDataForm::SetData(model::TCustomDataSet* Value) {
  TCustomDataForm::SetData(Value);
  // No messages while the data are taken away (the destructors do so): a
  // release of the form still pending would free it a second time.
  if (!Value) return;
  ui::Application().ProcessMessages();
  // Setting the index can run rgUnitSystemClick, which must not take it for a choice by the user.
  fShowing = true;
  rgUnitSystem->SetItemIndex(SetSI() ? 0 : 1);
  fShowing = false;
}

void TPSFileDataForm::ReadFromFile(const std::string& aFileName) {
  // The name comes without its extension: "valve1" in the valve form reads valve1.hcv from Path. A
  // missing file returns quietly, before the set is touched.
  const std::string file = Join(Path, aFileName + fExt);
  if (!std::filesystem::is_regular_file(file)) return;
  if (!ReadSet(file)) return;
  SetData(OwnSet());
  SetCaption(aCaption + " " + FileName);
  // Cleared after SetData, so notices raised while the controls are filled do not count as edits.
  CurveDataModified = false;
  ValuesModified = false;
}

void TPSFileDataForm::btnOpenClick() {
  if (Modified()) {
    const int answer = Ask(Msg(343), {base::mbYes, base::mbNo, base::mbCancel});
    if (answer == ui::mrCancel) return;
    if (answer == ui::mrYes) {
      btnSaveClick();
      return;
    }
  }
  // The dialog works on copies, so cancelling it leaves the current folder and name alone.
  std::string dir = Path, name = FileName;
  if (!base::SelectFileToOpen(dir, name, fMask, std::string(), true, 0)) return;
  Path = dir;
  FileName = name;
  if (!ReadSet(Join(Path, FileName))) {
    base::ShowProgramMessage(Format(Msg(19), {Join(Path, FileName)}), base::mtError, {base::mbOK}, 0, false);
    return;
  }
  SetData(OwnSet());
  SetCaption(aCaption + " " + FileName);
  CurveDataModified = false;
  ValuesModified = false;
}

// False means cancelled or not written. FormClose depends on this to keep the form, and Path,
// FileName and the flags change just after a successful write.
bool TPSFileDataForm::btnSaveClick() {
  std::string dir = Path, name = FileName;
  if (!base::SelectFileToSave(dir, name, fMask, 0)) return false;
  if (!WriteSet(Join(dir, name))) {
    base::ShowProgramMessage(Format(Msg(19), {Join(dir, name)}), base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  Path = dir;
  FileName = name;
  SetCaption(aCaption + " " + FileName);
  // Tells that the file named by ModelStart itself was rewritten. The comparison ignores case and
  // outer spaces, and an empty ModelStart never matches, not even a set without a name.
  if (!Key(ModelStart).empty() && Key(ModelStart) == Key(OwnSet()->DataFileName())) ModifiedFile = true;
  CurveDataModified = false;
  ValuesModified = false;
  return true;
}

void TPSFileDataForm::rgUnitSystemClick() {
  if (fShowing) return;
  const bool si = rgUnitSystem->ItemIndex() == 0;
  if (si == SetSI()) return;
  // The set changes first and is then shown anew, so the controls follow the new unit system. Here
  // no question is asked.
  AssignSI(si);
  ValuesModified = true;
  SetData(OwnSet());
}

void TPSFileDataForm::FormClose(ui::TCloseAction& Action) {
  // Unsaved edits first: a cancelled question or save keeps the form.
  if (Modified()) {
    const int answer = Ask(Msg(343), {base::mbYes, base::mbNo, base::mbCancel});
    // The save runs only after Yes, as part of the condition: a cancelled or failed one has the
    // same effect as Cancel.
    if (answer == ui::mrCancel || (answer == ui::mrYes && !btnSaveClick())) {
      Action = ui::caNone;
      return;
    }
  }
  // Read after the save question, so it is the name the set has now. With ModelStart "a" and a
  // loaded "b", message 2392 asks and the modal result carries the answer; with equal names or
  // either one empty, the result is left alone.
  const std::string loaded = Key(OwnSet()->DataFileName());
  if (!Key(ModelStart).empty() && !loaded.empty() && loaded != Key(ModelStart)) {
    const int answer = Ask(Format(Msg(2392), {OwnSet()->DataFileName()}), {base::mbYes, base::mbNo});
    SetModalResult(answer == ui::mrYes ? ui::mrYes : ui::mrNo);
  }
  Action = ui::caFree;
  if (OnDestroyWindow) {
    // Moved to a local and emptied before the call, so the destructor finds nothing to call and
    // the receiver is told once. The local also keeps the function alive if the receiver changes
    // OnDestroyWindow.
    auto call = OnDestroyWindow;
    OnDestroyWindow = {};
    call(this);
  }
}

// ------------------------------------------------------------------- THCVForm

THCVForm::THCVForm(ui::TComponent* Owner) : TPSFileDataForm(Owner, "*.hcv", ".hcv") {
  SetName("HCVForm");
  SetCaption("Клапан контроля высоты");
  rgUnitSystem->SetCaption("Система единиц");
  // Index 0 must stay SI, since the base form reads the choice by position.
  rgUnitSystem->Items().Add("СИ");
  rgUnitSystem->Items().Add("Имперская");
  rgUnitSystem->SetItemIndex(0);
  rgAbscissPositiveType = Make<ui::TRadioGroup>(this, this, "rgAbscissPositiveType");
  // Below the groups made before it.
  rgAbscissPositiveType->SetTop(2000);
  rgAbscissPositiveType->SetAlign(ui::alTop);
  rgAbscissPositiveType->SetHeight(44);
  rgAbscissPositiveType->SetColumns(2);
  rgAbscissPositiveType->SetCaption("Подвод воздуха: абсцисса (угол поворота рычага)");
  rgAbscissPositiveType->Items().Add("положительна");
  rgAbscissPositiveType->Items().Add("отрицательна");
  rgAbscissPositiveType->SetItemIndex(0);
  rgAbscissPositiveType->OnClick = [this](TObject*) { rgAbscissPositiveTypeClick(); };
  rgFlowRateUnit = Make<ui::TRadioGroup>(this, this, "rgFlowRateUnit");
  // Below the groups made before it.
  rgFlowRateUnit->SetTop(2000);
  rgFlowRateUnit->SetAlign(ui::alTop);
  rgFlowRateUnit->SetHeight(44);
  rgFlowRateUnit->SetColumns(2);
  rgFlowRateUnit->SetCaption("Единица измерения расхода потока");
  rgFlowRateUnit->Items().Add("л/мин");
  rgFlowRateUnit->Items().Add("кг/с");
  rgFlowRateUnit->SetItemIndex(0);
  rgFlowRateUnit->SetVisible(false);
  rgFlowRateUnit->OnClick = [this](TObject*) { rgAbscissPositiveTypeClick(); };
  // Owned by the form through a plain pointer. The legends are set before Finish, so the curve has
  // them when first shown.
  HCValve = new THCValve();
  HCValve->FlowCurve()->fLegendX = Msg(2461);
  HCValve->FlowCurve()->fLegendY = Msg(2460);
  Finish();
  SetClientSize(520, 420);
}

THCVForm::~THCVForm() {
  // The base form still refers to the valve, so it is taken off before the delete; otherwise the
  // base destructors would run with a pointer to a freed set.
  SetData(nullptr);
  delete HCValve;
}

void THCVForm::SetData(model::TCustomDataSet* Value) {
  TPSFileDataForm::SetData(Value);
  // The radio shows a field of the valve itself, not of Value, so it needs the valve to exist.
  // With a null Value from the destructor, the valve is still alive here.
  if (!HCValve) return;
  fShowing = true;
  rgAbscissPositiveType->SetItemIndex(HCValve->AirSupplyPositive ? 0 : 1);
  fShowing = false;
}

void THCVForm::rgAbscissPositiveTypeClick() {
  if (fShowing) return;
  const bool positive = rgAbscissPositiveType->ItemIndex() == 0;
  if (positive == HCValve->AirSupplyPositive) return;
  // Just the sign convention of the lever angle changes; the curve's points are not touched here.
  HCValve->AirSupplyPositive = positive;
  ValuesModified = true;
}

model::TCustomDataSet* THCVForm::OwnSet() const { return HCValve; }
bool THCVForm::SetSI() const { return HCValve->SI(); }
void THCVForm::AssignSI(bool Value) { HCValve->SetSI(Value); }
bool THCVForm::ReadSet(const std::string& File) { return HCValve->ReadFile(File); }
bool THCVForm::WriteSet(const std::string& File) { return HCValve->SaveToFile(File); }

// ------------------------------------------------------------ TCompressorForm

TCompressorForm::TCompressorForm(ui::TComponent* Owner) : TPSFileDataForm(Owner, "*.cmpr", ".cmpr") {
  SetName("CompressorForm");
  SetCaption("Производительность компрессора");
  rgUnitSystem->SetCaption("Единица измерения давления");
  rgUnitSystem->Items().Add("МПа");
  rgUnitSystem->Items().Add("psi");
  rgUnitSystem->SetItemIndex(0);
  // Replaces the curve button's handler, so that the pressure legend is put right before the
  // editor opens.
  ceCurveData->OnButtonClick = [this](TObject*) { CompressorCurveButtonClick(); };
  Compressor = new TCompressorData();
  Compressor->CompressorCurve()->fLegendY = Msg(2460);
  Finish();
  SetClientSize(Width(), 250);
  Splitter2->SetVisible(false);
}

TCompressorForm::~TCompressorForm() {
  // Same order as for the valve: off the form first, then deleted.
  SetData(nullptr);
  delete Compressor;
}

void TCompressorForm::CompressorCurveButtonClick() {
  // Set at each opening because the unit may have been switched since: message 2342 for SI, psi
  // otherwise.
  Compressor->CompressorCurve()->fLegendX = Compressor->SI() ? Msg(2342) : std::string("psi");
  // Remembered so that ValuesModified is raised when this very call changed the curve, not for an
  // earlier change still unsaved.
  const bool before = CurveDataModified;
  ceCurveDataButtonClick();
  if (CurveDataModified && !before) ValuesModified = true;
}

void TCompressorForm::ShowCenter() {
  SetHeight(200);
  Position = ui::poMainFormCenter;
  SetFormStyle(ui::fsMDIChild);
  // Set before the registration, so a registered window is also unregistered, whether it ends
  // through FormClose or is deleted directly.
  OnDestroyWindow = [](TObject* Sender) { simshell::UnregisterSimulationWindow(Sender); };
  simshell::RegisterSimulationWindow(this);
  Show();
}

model::TCustomDataSet* TCompressorForm::OwnSet() const { return Compressor; }
bool TCompressorForm::SetSI() const { return Compressor->SI(); }
void TCompressorForm::AssignSI(bool Value) { Compressor->SetSI(Value); }
bool TCompressorForm::ReadSet(const std::string& File) { return Compressor->ReadFile(File); }
bool TCompressorForm::WriteSet(const std::string& File) { return Compressor->SaveToFile(File); }

}  // namespace zq::modules::pneumatics
