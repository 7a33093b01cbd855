/*
 * Draws the model in an animation window either as the plain input view or, in simulation mode,
 * with the simulated state. In simulation mode a redraw copies the simulated placement into the
 * input model's bodies, and the status readout and picking then work on those bodies. Popup clicks
 * turn the remembered body and point into vectors, which a companion vector form holds and draws.
 * Recording collects frame names in BMPNameList, and SaveAnimation either writes them out as one
 * file or leaves the pictures in place. Body visibility is held both in the body and in
 * BodyVisibleKey, which is indexed by position in the full body list.
 */
#include "cad/windows/CadAnimationWindow.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "cad/windows/CadVectorForm.h"
#include "extlib/RelativeKinematics.h"
#include "forms/ElemListFrm.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/forces/ForceElements.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/Application.h"
#include "platform/rtl/Format.h"
#include "results/PointVectorVariables.h"
#include "results/ui/ListForm.h"
#include "shell/main/MainForm.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/SimBasicElement.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/IntAminWindParForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "views/AWndParmForm.h"
#include "views/ScopeExit.h"

namespace zq::cad {

namespace fs = std::filesystem;
using simshell::TAnimationVector;

namespace {

// Numbers of localised strings, fetched through T() for captions, hints and the status readout.
enum : int {
  txtVector = 144,
  txtTrajectory = 113,
  txtGlobalPoint = 203,
  txtLocalPoint = 204,
  txtBodyDialogCaption = 404,
  txtBodyDialogHint = 405,
  txtAddVectorFor = 1428,
  txtVectorListCaption = 1593
};

// Cursor numbers for SetpbCursor. SimulationMouseMove picks one by the object under the mouse or,
// with nothing there, by the keys held.
enum : int {
  curBody = 1000, curVector = 1001, curAnimationVector = 1002, curLFrc = 1003, curBFrc = 1004, curMove = 1009,
  curRotate = 1010, curZoom = 1011, curZoomP = 1012
};

std::string T(int N) { return base::LocalisedStrings(N); }

std::string G3(double v) { return FloatToStrF(v, ffGeneral, 3, 0); }
// "(x : y : z)" + Separator + "m=" + the magnitude, three significant digits.
std::string Readout(const TVector3& v, const char* Separator) {
  // Components are indexed from 1. The vector (3, 4, 0) with the separator "; " reads "(3 : 4 :
  // 0); m=5".
  return "(" + G3(v[1]) + " : " + G3(v[2]) + " : " + G3(v[3]) + ")" + Separator + "m=" + G3(v.abs());
}

// The body's picture: its own, else the owner's graphic object at its
// index (null for a negative index).
graphics::TGraphicObject* PictureOf(const model::TBody* Body) {
  if (!Body) return nullptr;
  // A BodyGO that is set decides alone: if it is not a graphic object the result is null, with no
  // second try through the index.
  if (Body->BodyGO) return dynamic_cast<graphics::TGraphicObject*>(Body->BodyGO);
  if (Body->GOIndex() < 0 || !Body->ElOwner()) return nullptr;
  return dynamic_cast<graphics::TGraphicObject*>(Body->ElOwner()->GOList.GetItem(Body->GOIndex()));
}

// Checks the index at both ends, so a negative scene number or one past the list gives null and
// the caller simply draws no scene.
graphics::TGraphicObject* GraphicObjectAt(model::TZQCustomObject& M, int Index) {
  return Index >= 0 && Index < M.GOList.Count() ? dynamic_cast<graphics::TGraphicObject*>(M.GOList.GetItem(Index))
                                                : nullptr;
}

// Gives 0 while there is no simulation. SimulationMouseMove treats that like a run still at its
// start, so picking works then too.
double RunTime() { return sim::MainObject ? sim::MainObject->GetMOTime() : 0.0; }

}  // namespace

// Holds pointers without owning them: a window adds itself at the end of its constructor and takes
// itself out first thing in its destructor.
std::vector<TCadAnimationWindow*>& CadAnimationWindows() {
  static std::vector<TCadAnimationWindow*> list;
  return list;
}

model::TZQMBSObject* SimInputModel() { return sim::InputObject; }

// Optional hook, called once the body list has been shown and before the wait for its closing
// starts. Empty by default, hence the test before the call.
std::function<void(forms::TElemListFrm& List)> ObservedBodyListShown;

namespace {

// Shows the list as a non-modal form, yet returns only after that form is destroyed. The handlers
// below rely on this, because they capture a local flag and the Select argument by reference.
void ShowObservedBodyList(simshell::TIntAminWindParForm& Dialog, const simshell::TIntAminWindParForm::TSelect& Select) {
  model::TZQMBSObject* input = SimInputModel();
  if (!input) return;
  std::unique_ptr<TStringList> names = input->GetElementNameList(numerics::etBody, false, true, true);
  if (!names) return;
  bool gone = false;
  auto* list = new forms::TElemListFrm(&Dialog);
  list->OnListFormDestroy = [&gone](TObject*) { gone = true; };
  list->OnSelectElement = [&Select](TObject* Sender, bool& ShouldClose) {
    auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
    ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
    auto* element = node ? dynamic_cast<model::TBasicElement*>(static_cast<TObject*>(node->Data)) : nullptr;
    // A node that carries no model element is ignored, and ShouldClose stays as it was. For a real
    // element, Select also learns whether it is the base body.
    if (!element) return;
    Select(element, element == model::Base0Body);
    ShouldClose = true;
  };
  list->SetElemList(names.get(), false);
  list->SetComboOwner(Dialog.seObservedBody);
  list->Show();
  if (ObservedBodyListShown) ObservedBodyListShown(*list);
  // Waits by pumping messages, so the form stays alive and can set the flag. The flag is tested
  // again before the 5 ms sleep, so closing the list does not cost one more pause.
  while (!gone) {
    platform::ProcessMessages();
    if (!gone) ::usleep(5000);
  }
  // The unique_ptr gives the list up before FreeElementTreeList gets it, so it is not deleted a
  // second time on return. This happens after the wait, when the form showing the names is gone.
  TStringList* raw = names.release();
  forms::FreeElementTreeList(raw);
}

}  // namespace

// The hook is a static member of the dialog class, so one call serves whichever parameter dialog
// is opened until RemoveObservedBodyPicker clears it.
void InstallObservedBodyPicker() { simshell::TIntAminWindParForm::ShowElementList = ShowObservedBodyList; }
void RemoveObservedBodyPicker() { simshell::TIntAminWindParForm::ShowElementList = nullptr; }

// ---------------------------------------------------------------- creation

TCadAnimationWindow::TCadAnimationWindow(ui::TComponent* Owner) : views::TInpAnimationWindow(Owner) {
  SetName("CadAnimationWindow");
  SetCaption("Анимационное окно");
  OnDrawWindow = nullptr;
  AnimationMode = simshell::amGeneral;
  CameraBodyIndex = CameraSubsIndex = 0;
  BMPNameList.Clear();
  AnimType = graphs::atAVI;
  AnimEnabled = false;
  // SaveAnimation multiplies this step by TimeAVIFactor to get the frame time, so the defaults
  // give 0.1 * 1.0 = 0.1.
  AnimationCopyStep = 0.1;
  FileMask = base::ActiveModelName;
  StartAnimation = 0;
  TimeAVIFactor = 1.0;
  if (sim::SimulatorOptions) PathToTemp = sim::SimulatorOptions->DefaultTemporaryFilesPath;
  if (PathToTemp.empty()) {
    // The error_code overload does not throw: if the system has no usable temporary folder,
    // PathToTemp stays empty and construction goes on.
    std::error_code ec;
    PathToTemp = fs::temp_directory_path(ec).string();
  }
  CopyEveryStep = false;
  AviWriter1 = new views::TAviWriter(this);
  AviWriter1->FrameTime = 1000;
  AviWriter1->Stretch = true;

  // Creates a menu item owned by this window and appends it to Parent. The order of these calls is
  // therefore the order in the menu, and Tag tells a shared click handler which entry was chosen.
  auto item = [this](ui::TMenuItem* Parent, const char* Name, const std::string& Caption, int Tag,
                     ui::TNotifyEvent Click) {
    auto* m = new ui::TMenuItem(this);
    m->SetName(Name);
    m->SetCaption(Caption);
    m->Tag = Tag;
    m->OnClick = std::move(Click);
    Parent->Add(m);
    return m;
  };
  itAnimation = item(PopupCopy->Items(), "itAnimation", "Анимация", 0, [this](TObject* s) { itAnimationClick(s); });
  ui::TMenuItem* root = PopupMenu->Items();
  miVectorList = item(root, "miVectorList", "Список векторов", 0, [this](TObject* s) { miVectorListClick(s); });
  miAddVector = item(root, "miAddVector", "Добавить вектор для тела", 0, {});
  // One handler serves the entries with tags 0 to 7; miAddClick hands the tag on as the kind of
  // variable to create.
  auto add = [this](TObject* s) { miAddClick(s); };
  miForces = item(miAddVector, "miForces", "Силы", 0, {});
  // Has to stay the first child of miForces: PopupMenuPopup deletes the items after index 0 and
  // rebuilds them for the chosen body.
  miAllForces = item(miForces, "miAllForces", "Все силы", 0, add);
  item(miAddVector, "miAddTrajectory", "Траекторию", 1, add);
  item(miAddVector, "miAddVelocity", "Вектор скорости", 2, add);
  item(miAddVector, "miAddAcceleration", "Вектор ускорения", 3, add);
  item(miAddVector, "miAddAngularVelocity", "Угловую скорость", 4, add);
  item(miAddVector, "miAddAngularAcceleration", "Угловое ускорение", 5, add);
  item(miAddVector, "miAddAllLinear", "Все линейные", 6, add);
  item(miAddVector, "miAddAllAngular", "Все угловые", 7, add);
  // Tag 1 opens the body dialog for visibility, any other tag for solid or wire display.
  auto bodySet = [this](TObject* s) { itBodySetClick(s); };
  miBodyModes = item(root, "miBodyModes", "Режимы изображения тел", 0, {});
  miVisible = item(miBodyModes, "miVisible", "Видимые/Невидимые...", 1, bodySet);
  miWire = item(miBodyModes, "miWire", "Сплошные/Проволочные...", 0, bodySet);
  miBodyModes->SetVisible(false);
  // The window's own handlers in place of the view's.
  PopupMenu->OnPopup = [this](TObject* s) { PopupMenuPopup(s); };
  miBodyvisible->OnClick = [this](TObject* s) { miBodyvisibleClick(s); };
  PaintBox->OnMouseMove = [this](TObject* s, ui::TShiftState sh, int x, int y) { PaintBoxMouseMove(s, sh, x, y); };
  StatusBar->Font().SetSize(8);

  CadVectorForm = new TCadVectorForm(this);
  CadVectorForm->SetCaption(T(txtVectorListCaption));
  // Ties the record name to the vector class, so that vectors in a stored record can be built on
  // reading and arrive in AfterReadElement.
  if (ReadDriver && ReadDriver->ClassList) ReadDriver->ClassList->Add("grwindowvar", TAnimationVector::StaticClass());
  // Comes after the menu items are made, because SetSimulationMode uses them without a null check.
  SetSimulationMode(false);
  // The window draws in its own paint box, docked or not.
  SetOwnerForm(this);
  CadAnimationWindows().push_back(this);
}

TCadAnimationWindow::~TCadAnimationWindow() {
  auto& list = CadAnimationWindows();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The temporaries of a video still listed go; pictures in the model
  // folder stay.
  TStringList temporaries;
  for (int i = 0; i < BMPNameList.Count(); ++i)
    if (!FrameFolder().empty() && fs::path(BMPNameList[i]).parent_path() == fs::path(FrameFolder()))
      temporaries.Add(BMPNameList[i]);
  // The list is narrowed before DiscardFrames runs, so the clean-up concerns only names directly
  // inside the frame folder. With an empty FrameFolder() nothing remains in the list.
  BMPNameList.Assign(temporaries);
  DiscardFrames();
}

void TCadAnimationWindow::DoClose(ui::TCloseAction& Action) {
  views::TInpAnimationWindow::DoClose(Action);
  // The inherited close runs first and may refuse. In that case the action it chose stands, and
  // the visibility keys, force list and vector form are left as they were.
  if (!CanClose) return;
  // Closing destroys the window instead of hiding it, and the destructor then takes it out of
  // CadAnimationWindows.
  Action = ui::caFree;
  BodyVisibleKey.clear();
  ForceList.clear();
  if (CadVectorForm) CadVectorForm->Hide();
}

// ---------------------------------------------------------------- mode and model

void TCadAnimationWindow::SetSimulationMode(bool Value) {
  fSimulationMode = Value;
  itAnimation->SetVisible(Value);
  miVectorList->SetVisible(Value);
  miAddVector->SetVisible(Value);
  N12->SetVisible(!Value);
  N16->SetVisible(!Value);
  // Leaving simulation mode also ends picking a point from the image; otherwise the vector form
  // would still be waiting for a click that PaintBoxMouseDown forwards only in simulation mode.
  if (!Value && CadVectorForm) {
    CadVectorForm->SetFromImageMode(false);
    CadVectorForm->Hide();
  }
}

void TCadAnimationWindow::SetZQSObject(model::TZQMBSObject* Value) {
  // Must run before FZQSObject changes, since it reads the bodies of the outgoing model. Setting
  // the same object again leaves the keys untouched.
  if (FZQSObject && Value != FZQSObject) {
    model::TObjectList& bodies = FZQSObject->FullBodyList();
    BodyVisibleKey.assign(size_t(bodies.Count()), 1);
    for (int i = 0; i < bodies.Count(); ++i)
      if (auto* b = dynamic_cast<model::TBody*>(bodies.Get(i))) BodyVisibleKey[size_t(i)] = b->BodyVisible ? 1 : 0;
  }
  FZQSObject = Value;
  if (!Value) return;
  // The model's view settings are applied as one group between BeginUpDate and EndUpDate, and the
  // repaint follows once, provided the GL view already exists.
  BeginUpDate();
  SetAxeSaturation(Value->AxesSaturation());
  SetGridColor(Value->GridColor());
  SetBgColor(Value->BackGroundColor());
  SetColor(Value->BackGroundColor());
  SetGridStep(Value->GridStep());
  for (int a = 1; a <= 3; ++a) SetAxeLength(a, Value->GetAxeLength(a));
  SetSelectionStyle(views::TSelectionStyle(int(Value->SelectionStyle())));
  EndUpDate();
  if (GLView) FormPaint();
}

// Simulation mode without a model still uses the inherited size.
double TCadAnimationWindow::GetMaxGESize() const {
  if (fSimulationMode && FZQSObject) return FZQSObject->GetGabaritSizeBodies();
  return views::TInpAnimationWindow::GetMaxGESize();
}

bool TCadAnimationWindow::Minimised() const { return Widget()->isMinimized(); }

void TCadAnimationWindow::RefreshBodyVisibleKey() {
  model::TZQMBSObject* input = SimInputModel();
  if (!input) return;
  model::TObjectList& bodies = input->FullBodyList();
  // Starts with 1 for each list position, including entries that are not bodies, so key k always
  // belongs to entry k of the full body list.
  BodyVisibleKey.assign(size_t(bodies.Count()), 1);
  for (int i = 0; i < bodies.Count(); ++i)
    if (auto* b = dynamic_cast<model::TBody*>(bodies.Get(i))) BodyVisibleKey[size_t(i)] = b->BodyVisible ? 1 : 0;
}

// ---------------------------------------------------------------- drawing

void TCadAnimationWindow::UpdateCamera() {
  // Subsystems and bodies count from 1, and body 0 means that the camera follows nothing. Indices
  // that no longer fit the current simulation fall back to the origin instead of reaching
  // GetSimSubsystem or GetPoint.
  const int subsystems = sim::SimSubsystemCount();
  sim::TSimSubsystem* ss = CameraSubsIndex >= 1 && CameraSubsIndex <= subsystems ? sim::GetSimSubsystem(CameraSubsIndex)
                                                                                 : nullptr;
  if (CameraBodyIndex != 0 && ss && CameraBodyIndex >= 1 && CameraBodyIndex <= ss->BodyCount())
    CameraTranslation = sim::GetPoint(CameraBodyIndex, CameraSubsIndex, TVector3(0.0));
  else
    CameraTranslation = TVector3(0.0);
}

void TCadAnimationWindow::SingleAWindDraw() {
  if (!fSimulationMode) {
    views::TInpAnimationWindow::SingleAWindDraw();
    return;
  }
  // Without a model, a model name or a GL surface there is nothing to draw on or from, so the
  // frame is dropped before any state is touched.
  model::TZQMBSObject* input = SimInputModel();
  if (!input || base::ActiveModelName.empty() || !GLView || !GLView->DrawForm) return;
  const TMatrix3 orientation = GLView->Orientation();
  // Runs on every way out, also when a drawing step throws, so a failed frame cannot leave the
  // view with a changed orientation or with automatic mouse detection off.
  const views::TScopeExit restore([this, orientation] {
    SetAutoMouseDetection(true);
    if (GLView) GLView->SetOrientation(orientation);
  });
  try {
    // The order matters: the camera is set before anything is drawn, and the bodies come before
    // the other elements because drawing them also writes their simulated placement into the input
    // model. Vectors and the OnDrawWindow handler then find the bodies where the simulation has
    // them.
    UpdateCamera();
    ClearDrawing();
    DrawSimulationBodies(*input);
    DrawModelElements(*input, true);
    AdditionalDraw();
    if (OnDrawWindow) OnDrawWindow(this);
    DrawAxes();
    FinishDrawing();
  } catch (const std::exception& e) {
    // A failing frame is counted and must not escape into the paint code. Only the first message
    // is noted, since a lasting error would otherwise be reported at each redraw.
    ++FailedSimulationFrames;
    if (!fSimFailureLogged) NoteFrameFailure(e.what());
    fSimFailureLogged = true;
  } catch (...) {
    // Exceptions of other types carry no text to note, so they are only counted. The logged flag
    // stays clear, and a later std::exception is still reported.
    ++FailedSimulationFrames;
  }
}

void TCadAnimationWindow::DrawSimulationBodies(model::TZQMBSObject& Input) {
  model::TObjectList& full = Input.FullBodyList();
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    if (!ss) continue;
    // Index 0 is skipped, and the loop is bounded by both the body count and the real list length,
    // so a list shorter than the count is not overrun.
    for (int j = 1; j <= ss->BodyCount() && j < ss->ArrayOfBody.Count(); ++j) {
      auto* s = dynamic_cast<sim::TSimRigidBody*>(ss->ArrayOfBody.Get(j));
      model::TBody* b = s ? s->ParentBody : nullptr;
      // Bodies skipped here are not updated either: a hidden body keeps the placement it had when
      // it was last drawn.
      if (!b || !b->InTree || !b->BodyVisible) continue;
      // The input body takes the simulated placement: picking and the
      // readouts see it.
      b->Position = s->GetRi0Body();
      // Transposed because the input body's matrix turns body axes into global ones. The readout
      // depends on this when it uses mul_v for local to global and T_mul for the way back.
      b->Orientation = s->GetAi0Body().T();
      graphics::TGraphicObject* go = PictureOf(b);
      if (!go) continue;
      go->SetWired(b->Wired);
      const int k = full.IndexOf(b);
      const bool keyed = k >= 0 && size_t(k) < BodyVisibleKey.size();
      // A body hidden by its key is not drawn even if BodyVisible is set. A body without a key,
      // for example when the keys are still empty, is drawn.
      if (!keyed || BodyVisibleKey[size_t(k)] == 1) DrawGO(go, b->Orientation, b->Position, false, false, b, 1.0);
      // Outside the key test, so the points of a body whose picture the key suppresses are still
      // drawn while points are being selected.
      if (fMouseOperation == views::moGetSC || fMouseOperation == views::moSinglePoint)
        DrawBodyPoints(b, fMouseOperation == views::moSinglePoint);
    }
  }
}

void TCadAnimationWindow::DrawModelElements(model::TZQMBSObject& M, bool Top) {
  // A model without a simulated counterpart is left out together with the subsystems nested in it,
  // since the recursion starts below this test.
  if (!sim::GetSimSubsystem(M.SimGlobalIndex())) return;
  // Only the top model draws its own scene here, at the origin and unrotated. A subsystem's scene
  // is drawn by its parent's loop at the subsystem's base placement, which is why the recursion
  // passes false.
  if (Top)
    if (graphics::TGraphicObject* scene = GraphicObjectAt(M, M.SceneID()))
      DrawGO(scene, TMatrix3::_1(), TVector3(0.0), false, false, nullptr, 1.0);
  for (int i = 0; i < M.JointList.Count(); ++i)
    if (M.JointList[i]->ElementType() == model::jtRod) DrawRodJoint(M.JointList[i]);
  for (int i = 0; i < M.BFrcList.Count(); ++i) DrawBiLinkElement(M.BFrcList[i], false);
  for (int i = 0; i < M.LFrcList.Count(); ++i) DrawBiLinkElement(M.LFrcList[i], false);
  // Only springs among the special forces are drawn as links between two bodies; the other types
  // are passed over.
  for (int i = 0; i < M.SFrcList.Count(); ++i)
    if (M.SFrcList[i]->SFrcType() == model::sfrcSpring) DrawBiLinkElement(M.SFrcList[i], false);
  for (int i = 0; i < M.SubsList.Count(); ++i) {
    auto* sub = dynamic_cast<model::TMBSSubsystem*>(M.SubsList[i]->SubSystem());
    if (!sub) continue;
    if (sub->SceneVisible)
      if (graphics::TGraphicObject* scene = GraphicObjectAt(*sub, sub->SceneID()))
        DrawGO(scene, sub->baseOrientation, sub->basePosition, false, false, nullptr, 1.0);
    // Called even if the subsystem's scene is hidden: SceneVisible governs the scene picture, not
    // the joints and forces inside.
    DrawModelElements(*sub, false);
  }
}

void TCadAnimationWindow::AdditionalDraw() {
  if (CadVectorForm) CadVectorForm->DrawVectors();
}

TObject* TCadAnimationWindow::GetWindowObjectByGLHandle(int64_t Handle) {
  return CadVectorForm ? simshell::AnimationVectorByGLHandle(*CadVectorForm->lvVectors, Handle) : nullptr;
}

// ---------------------------------------------------------------- recording

double TCadAnimationWindow::CurrentModelTime() const { return RunTime(); }

void TCadAnimationWindow::CopyAFile() {
  // Frames are taken by model time, not once per call; a call at a time when no frame is due
  // changes nothing.
  if (!FrameDue(CurrentModelTime())) return;
  // The number of names already listed becomes the number of the new frame, so pictures with the
  // mask "run" are called run0.bmp, run1.bmp and so on.
  const int n = BMPNameList.Count();
  const std::string name = AnimType == graphs::atBMP
                               ? (fs::path(base::ActiveModelFolder) / FileMask).string() + std::to_string(n) + ".bmp"
                               : VideoFrameName(n);
  StoreFrame(name, [this](ui::TBitmap& Frame) {
    // The frame as this output point shows it.
    FormPaint();
    return CaptureView(Frame);
  });
}

void TCadAnimationWindow::WriteAnimationFile(const std::string& BaseName, TStringList& List, double FrameTime,
                                             graphs::TAnimationType Type) {
  // Only video types gain an extension: "run" becomes "run.avi" or "run.gif", while any other type
  // keeps the name as given.
  const std::string file = Type == graphs::atAVI ? BaseName + ".avi" : Type == graphs::atGIF ? BaseName + ".gif"
                                                                                              : BaseName;
  WriteAnimationTo(this, *AviWriter1, file, List, FrameTime, Type, true);
}

void TCadAnimationWindow::SaveAnimation() {
  // The vectors' collected data is cleared at the end of a run whether or not a recording was
  // made, so this stands before the AnimEnabled test.
  if (CadVectorForm) CadVectorForm->ClearVars();
  if (!AnimEnabled) return;
  const auto reset = [this] {
    StartAnimation = 0;
    AnimEnabled = false;
    CopyEveryStep = false;
  };
  if (AnimType == graphs::atBMP) {
    // The pictures stay in the model folder: they are the recording.
    BMPNameList.Clear();
    reset();
    return;
  }
  std::string dir = base::ActiveModelFolder, name = FileMask;
  // When the user cancels, the frames are discarded but AnimEnabled stays set, so the next run
  // records again with the same settings.
  if (!base::SelectFileToSave(dir, name, "*.avi", 0)) {
    DiscardFrames();
    // The next run starts its clock from its own beginning.
    StartAnimation = 0;
    return;
  }
  // Switches recording off after the writing attempt, whether it succeeded or failed with an error
  // shown to the user.
  const views::TScopeExit done(reset);
  fs::path base = fs::path(dir) / name;
  const std::string ext = base.extension().string();
  // Only the two video extensions are cut, because WriteAnimationFile appends the one for the
  // chosen type. "run.avi" saved as GIF becomes "run.gif", and "run.v2" keeps its dot and becomes
  // "run.v2.avi".
  if (ext == ".avi" || ext == ".gif") base.replace_extension();
  try {
    // The frame time is the recording step stretched by the factor: a step of 0.1 and a factor of
    // 2 give 0.2, so the film plays at half the speed.
    WriteAnimationFile(base.string(), BMPNameList, AnimationCopyStep * TimeAVIFactor, AnimType);
  } catch (const Exception& e) {
    // The run's end goes on; the frames are gone, the user is told.
    base::ShowProgramMessage(e.Message(), base::mtError, {base::mbOK}, 0, false);
  } catch (const std::exception& e) {
    base::ShowProgramMessage(e.what(), base::mtError, {base::mbOK}, 0, false);
  }
}

void TCadAnimationWindow::itAnimationClick(TObject*) {
  std::unique_ptr<graphs::TAnimCopyFrm> dialog(new graphs::TAnimCopyFrm(this));
  dialog->gbVideoCompression->SetVisible(false);
  if (FileMask.empty()) FileMask = base::ActiveModelName;
  dialog->SetAnimType(AnimType);
  dialog->SetFileMask(FileMask);
  dialog->SetAnimEnabled(AnimEnabled);
  dialog->SetAnimationCopyStep(AnimationCopyStep);
  dialog->SetTimeAVIFactor(TimeAVIFactor);
  dialog->SetDirectoryForSaving(base::ActiveModelFolder);
  // Until OK nothing but an empty FileMask has been changed, so cancelling keeps the previous
  // recording settings.
  if (dialog->ShowModal() != ui::mrOk) return;
  // Recording counts from the model time at which the dialog was accepted, so switching it on
  // during a paused run does not ask for frames of the time already passed.
  StartAnimation = CurrentModelTime();
  AnimationCopyStep = dialog->AnimationCopyStep();
  FileMask = dialog->FileMask();
  AnimType = dialog->AnimType();
  AnimEnabled = dialog->AnimEnabled();
  TimeAVIFactor = dialog->TimeAVIFactor();
}

// ---------------------------------------------------------------- the popup

void TCadAnimationWindow::itBodySetClick(TObject* Sender) {
  // Brings the keys up to date first, so that each index stored in keys below is valid in
  // BodyVisibleKey.
  RefreshBodyVisibleKey();
  model::TZQMBSObject* input = SimInputModel();
  if (!input) return;
  auto list = std::make_unique<TStringList>();
  std::vector<model::TBody*> bodies;
  std::vector<int> keys;
  model::TObjectList& full = input->FullBodyList();
  for (int i = 0; i < full.Count(); ++i) {
    auto* b = dynamic_cast<model::TBody*>(full.Get(i));
    // Bodies without a picture are not offered, so dialog rows and list positions differ. If only
    // entries 0 and 2 have pictures, keys is {0, 2} and row 1 stands for entry 2.
    if (!b || !(b->GOIndex() >= 0 || b->BodyGO)) continue;
    list->AddObject(input->GetElementFullName(b, true), b);
    bodies.push_back(b);
    keys.push_back(i);
  }
  auto* item = dynamic_cast<ui::TComponent*>(Sender);
  BodyVisibleMode = item && item->Tag == 1;
  if (bodies.empty()) return;
  auto form = std::make_unique<results::TListForm>(this);
  ListForm = form.get();
  // Declared after the form and therefore run before the form is destroyed, so ListForm does not
  // point to a deleted dialog on any way out.
  const views::TScopeExit forget([this] { ListForm = nullptr; });
  form->mode = results::_lmNone;
  form->SetList(std::move(list));
  // A tick means visible in one mode and solid in the other, so the Wired flag is inverted both
  // here and when the result is read back.
  for (size_t i = 0; i < bodies.size(); ++i)
    form->CheckListBox1->SetChecked(int(i), BodyVisibleMode ? BodyVisibleKey[size_t(keys[i])] == 1 : !bodies[i]->Wired);
  form->SetCaption(T(txtBodyDialogCaption));
  form->CheckListBox1->SetHint(T(txtBodyDialogHint));
  form->CheckListBox1->ShowHint = true;
  if (form->ShowModal() != ui::mrOk) return;
  for (size_t i = 0; i < bodies.size(); ++i) {
    const bool ticked = form->CheckListBox1->Checked(int(i));
    // The key and the body's own flag change together, because DrawSimulationBodies draws a
    // picture only if neither of them hides it.
    if (BodyVisibleMode) {
      BodyVisibleKey[size_t(keys[i])] = ticked ? 1 : 0;
      bodies[i]->BodyVisible = ticked;
    } else {
      bodies[i]->Wired = !ticked;
    }
  }
  FormPaint();
}

void TCadAnimationWindow::miBodyvisibleClick(TObject* Sender) {
  views::TInpAnimationWindow::miBodyvisibleClick(Sender);
  model::TZQMBSObject* input = SimInputModel();
  if (!fSimulationMode || !input) return;
  auto* body = dynamic_cast<model::TBody*>(LastObject);
  model::TObjectList& full = input->FullBodyList();
  // The keys are used only while their number matches the body list; after a change in the number
  // of bodies an index could refer to a different body.
  if (!body || int(BodyVisibleKey.size()) != full.Count()) return;
  const int k = full.IndexOf(body);
  if (k >= 0) BodyVisibleKey[size_t(k)] = 0;
}

void TCadAnimationWindow::PreparePopupMenu() {
  views::TInpAnimationWindow::PreparePopupMenu();
  auto* body = dynamic_cast<model::TBody*>(LastObject);
  miAddVector->SetEnabled(body != nullptr);
  if (body) {
    miAddVector->SetCaption(Format(T(txtAddVectorFor), {body->Name()}));
    // Remembers the body for the menu handlers. They read SelectedElement because LastObject is
    // replaced by later mouse moves.
    SelectedElement = body;
  }
}

void TCadAnimationWindow::miAddClick(TObject* Sender) {
  auto* body = dynamic_cast<model::TBody*>(SelectedElement);
  auto* item = dynamic_cast<ui::TComponent*>(Sender);
  if (!body || !item || !CadVectorForm) return;
  // Uses the point of the latest pick, stored with 1-based components.
  const results::Coordin p{SelectedPoint[1], SelectedPoint[2], SelectedPoint[3]};
  for (auto& v : results::CreatePointVectorVariables(body, p, item->Tag)) CadVectorForm->AddVectorFromDrop(*v, true);
  FormPaint();
}

void TCadAnimationWindow::AddForceVectorClick(TObject* Sender) {
  auto* body = dynamic_cast<model::TBody*>(SelectedElement);
  auto* item = dynamic_cast<ui::TComponent*>(Sender);
  // The tag is a position in ForceList, which each popup replaces and DoClose clears, so it is
  // checked against the present size before use.
  if (!body || !item || !CadVectorForm || item->Tag < 0 || size_t(item->Tag) >= ForceList.size()) return;
  const results::Coordin p{SelectedPoint[1], SelectedPoint[2], SelectedPoint[3]};
  for (auto& v : results::CreatePointVectorVariables(body, p, results::pvElementForce, ForceList[size_t(item->Tag)]))
    CadVectorForm->AddVectorFromDrop(*v, true);
  FormPaint();
}

void TCadAnimationWindow::PopupMenuPopup(TObject* Sender) {
  views::TInpAnimationWindow::PopupMenuPopup(Sender);
  auto* body = dynamic_cast<model::TBody*>(SelectedElement);
  if (!fSimulationMode || !body) return;
  // Fetched anew at each popup, since the forces depend on the body under the mouse. Without a
  // simulation the list is empty and only the entry for all forces remains.
  ForceList = sim::MainObject ? sim::MainObject->ForceListForBody(body) : std::vector<sim::TSimBasicElement*>{};
  // Removes from the end and stops at the first item. Each item is taken out of the menu before it
  // is deleted, so the menu holds no pointer to a freed item.
  while (miForces->Count() > 1) {
    ui::TMenuItem* old = miForces->Items(miForces->Count() - 1);
    miForces->Remove(old);
    delete old;
  }
  for (size_t i = 0; i < ForceList.size(); ++i) {
    auto* m = new ui::TMenuItem(this);
    m->SetCaption(ForceList[i]->Parent ? ForceList[i]->Parent->Name() : std::string());
    // Ties the item to its ForceList entry, so the items and the list have to be rebuilt together.
    m->Tag = int(i);
    m->OnClick = [this](TObject* s) { AddForceVectorClick(s); };
    miForces->Add(m);
  }
}

void TCadAnimationWindow::miVectorListClick(TObject*) {
  if (!CadVectorForm) return;
  if (shell::MainForm) shell::MainForm->dmInputForm->OnAddWindow(CadVectorForm);
  CadVectorForm->Show();
  CadVectorForm->BringToFront();
}

void TCadAnimationWindow::PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                            int Y) {
  // While the vector form waits for a point, a left click goes to it alone and starts no other
  // mouse operation. A click beside all objects is passed on too, with a null object.
  if (fSimulationMode && Button == ui::mbLeft && CadVectorForm && CadVectorForm->FromImageMode()) {
    TVector3 P(0.0), N(0.0);
    TObject* picked = GetNearestObject(X, Y, P, N, fGrid, false);
    SelectedPoint = P;
    CadVectorForm->FromImagePointPicked(P, picked);
    return;
  }
  views::TInpAnimationWindow::PaintBoxMouseDown(Sender, Button, Shift, X, Y);
}

// ---------------------------------------------------------------- the status readout

void TCadAnimationWindow::PaintBoxMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y) {
  // Moving, zooming and rotating the camera stay with the inherited handler even in simulation
  // mode; only plain hovering is handled by SimulationMouseMove.
  const bool camera = MouseOperation() == views::moShift || MouseOperation() == views::moZoomInOut ||
                      MouseOperation() == views::moRotate;
  if (!fSimulationMode || RotationMode() || camera || ZoomByRectangle()) {
    views::TInpAnimationWindow::PaintBoxMouseMove(Sender, Shift, X, Y);
    return;
  }
  SimulationMouseMove(Shift, X, Y);
}

void TCadAnimationWindow::SimulationMouseMove(ui::TShiftState Shift, int X, int Y) {
  const bool shift = Shift.Contains(ui::ssShift), ctrl = Shift.Contains(ui::ssCtrl), alt = Shift.Contains(ui::ssAlt);
  const double time = RunTime();
  // Nothing picked: the camera cursors.
  auto idleCursor = [&] {
    // Key pairs are tested before single keys; with Ctrl tested first, Ctrl+Shift would show the
    // move cursor instead of the rotate one.
    if (ZoomMode() || (alt && shift)) return curZoomP;
    if (ctrl && shift) return curRotate;
    if (ctrl) return curMove;
    if (shift) return curZoom;
    return curRotate;
  };
  // During a run in progress nothing is picked and only the cursor follows the keys. Picking
  // resumes at time 0 or once a pause is requested.
  if (!(time == 0 || sim::PauseRequested)) {
    SetpbCursor(idleCursor());
    return;
  }
  TVector3 P(0.0), N(0.0);
  TObject* picked = nullptr;
  // Ctrl+Shift stands for rotation, so the pick is skipped and the move is handled as if nothing
  // were under the mouse.
  if (!(ctrl && shift)) picked = GetNearestObject(X, Y, P, N, fGrid, false);
  SelectedPoint = P;
  if (!picked)
    for (int k = 0; k < StatusBar->PanelCount(); ++k) StatusBar->SetPanelText(k, "");
  DrawSelection(X, Y, dynamic_cast<model::TZQ3DPoint*>(picked) ? 1 : -1);
  auto setPanel = [this](int Index, const std::string& Text) {
    if (StatusBar->PanelCount() > Index) StatusBar->SetPanelText(Index, Text);
  };
  auto* drawn = dynamic_cast<graphics::TAVector*>(picked);
  auto* fixed = dynamic_cast<sim::TFixedVector*>(picked);
  auto* animation = dynamic_cast<TAnimationVector*>(picked);
  // The name panel is rewritten only when the object changes, while panel 0 is refreshed at each
  // move because the point and its values move with the mouse.
  if (picked && picked != LastObject) {
    std::string text;
    if (auto* element = dynamic_cast<model::TBasicElement*>(picked)) {
      model::TZQMBSObject* input = SimInputModel();
      text = input && element->ElOwner() ? input->GetElementFullName(element, true) : element->Name();
    } else if (drawn) {
      auto* owner = dynamic_cast<TAnimationVector*>(drawn->Owner);
      text = T(txtVector) + ": " + (owner ? owner->Caption() : std::string());
    } else if (animation) {
      text = T(txtTrajectory) + ": " + animation->Caption();
    } else if (fixed) {
      text = T(txtVector);
      // The static cast relies on a fixed vector's Parent being a drawn vector or null; the name
      // of the animation vector is then found through that vector's owner.
      auto* parent = static_cast<graphics::TAVector*>(fixed->Parent);
      if (auto* owner = parent ? dynamic_cast<TAnimationVector*>(parent->Owner) : nullptr)
        text += ": \"" + owner->Caption() + "\" ";
      text += fixed->Name;
    }
    setPanel(1, text);
  }
  if (auto* body = dynamic_cast<model::TBody*>(picked)) {
    SelectedElement = body;
    std::string text = T(shift ? txtLocalPoint : txtGlobalPoint);
    int index = 0, subs = 0;
    body->SimIndex(index, subs);
    // In body axes with Shift, in global axes otherwise.
    auto axes = [&](const TVector3& Global) { return shift ? body->Orientation.T_mul(Global) : Global; };
    // Acceleration needs Ctrl+Alt and a time past 0. At time 0 the same keys fall through to the
    // velocity, and without Ctrl the position is shown.
    if (ctrl && alt && time > 0) {
      TVector3 a(0.0);
      // The bodies' accelerations of the state shown (a paused run has not
      // computed them for it).
      if (sim::MainObject) sim::MainObject->ComputeAccelerations();
      extlib::GetRelAcc(0, 0, index, subs, 0, 0, P, a);
      text += " a= " + Readout(axes(a), "; ");
    } else if (!ctrl) {
      // The picked point is in body coordinates. For an unrotated body at (1, 0, 0) and P = (0, 2,
      // 0), Shift shows (0 : 2 : 0) with m=2, otherwise (1 : 2 : 0) with m=2.24.
      text += " r=" + Readout(shift ? P : body->Position.add(body->Orientation.mul_v(P)), "; ");
    } else {
      text += " v= " + Readout(axes(sim::GetVel(index, subs, P)), "; ");
    }
    setPanel(0, text);
  } else if (drawn) {
    setPanel(0, Readout(drawn->Vector, "; "));
  } else if (fixed) {
    setPanel(0, Readout(fixed->Vector, " "));
  }
  // Set only after the comparison above, which needs the previous object; the popup handlers then
  // read it to find the body.
  LastObject = picked;
  // Zooming takes precedence over whatever was picked. An object that matches no case, such as a
  // joint, keeps cursor 0, and the idle cursors are used only when nothing was hit.
  int cursor = 0;
  if (ZoomMode() || (alt && shift))
    cursor = curZoomP;
  else if (drawn || fixed)
    cursor = curVector;
  else if (animation)
    cursor = curAnimationVector;
  else if (dynamic_cast<model::TBody*>(picked))
    cursor = curBody;
  else if (dynamic_cast<model::TLFrc*>(picked))
    cursor = curLFrc;
  else if (dynamic_cast<model::TBFrc*>(picked))
    cursor = curBFrc;
  else if (!picked)
    cursor = idleCursor();
  SetpbCursor(cursor);
}

// ---------------------------------------------------------------- parameters and record

void TCadAnimationWindow::SetAWndParams(TObject*) {
  std::unique_ptr<views::TAminWindParForm> dialog;
  simshell::TIntAminWindParForm* sim = nullptr;
  if (fSimulationMode) {
    sim = new simshell::TIntAminWindParForm(this);
    dialog.reset(sim);
    // A negative index is reset to 0, meaning no followed body; otherwise the dialog opens with
    // the current one.
    if (CameraBodyIndex < 0)
      CameraBodyIndex = 0;
    else
      sim->SetBody(CameraBodyIndex, CameraSubsIndex);
  } else {
    dialog.reset(new views::TAminWindParForm(this));
  }
  // Creation stays set while the dialog is filled, and the slider gets its position before
  // perspChange is attached, so showing the current view angle does not itself call
  // PerspectiveChanged.
  dialog->Creation = true;
  if (GLView) dialog->SliderPerspect->SetPosition(int(std::lround(GLView->ViewField())));
  dialog->perspChange = [this](int Value) { PerspectiveChanged(Value); };
  dialog->SetAWindow(this);
  dialog->Creation = false;
  dialog->ShowModal();
  // Has to be read before dialog.reset(), because sim points into the object that dialog owns. A
  // negative ElemIndex means no choice, and the camera keeps its body.
  if (sim && sim->ElemIndex >= 0) {
    CameraBodyIndex = sim->ElemIndex;
    CameraSubsIndex = sim->SubsIndex;
  }
  dialog.reset();
  // The parameters may concern more than this window, so the listed animation windows are all
  // repainted.
  for (views::TAnimationWindow* w : views::AnimationWindowList()) w->FormPaint();
  FormPaint();
}

void TCadAnimationWindow::SaveParameters(TStringList& Lines) {
  views::TInpAnimationWindow::SaveParameters(Lines);
  if (CadVectorForm) CadVectorForm->Save(Lines);
}

void TCadAnimationWindow::AfterReadElement(base::TReadWriteElement*& Element) {
  auto* v = dynamic_cast<TAnimationVector*>(Element);
  // Anything other than a vector, or a vector with no form to hold it, is deleted here, and the
  // caller's pointer is nulled so that it does not refer to freed memory.
  if (!v || !CadVectorForm) {
    delete Element;
    Element = nullptr;
    return;
  }
  // The event handlers are attached before the vector joins the form, so it is complete when the
  // form first works with it.
  simshell::SetStandardVarEvents(*v);
  // A vector read hidden stays hidden.
  const bool visible = v->Visible();
  CadVectorForm->AddVector(v, false);
  v->SetVisible(visible);
}

void TCadAnimationWindow::Clear() {
  if (CadVectorForm) CadVectorForm->Clear();
}

void TCadAnimationWindow::RefreshScales() {
  if (CadVectorForm) CadVectorForm->Refresh();
}

}  // namespace zq::cad
