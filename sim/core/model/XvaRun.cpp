/*
 * Turns the open model's state into one frame of the result file and back, and manages the one
 * file that a run or replay keeps open. Layout, writing and reading walk the same subsystems and
 * elements through the same helpers and in the same order, so a change to one walk has to be made
 * in the other two. The file is owned here through gRunFile, while XvaFile is the borrowed pointer
 * that the frame routines use.
 */
#include "sim/core/model/XvaRun.h"

#include <memory>
#include <vector>

#include "base/Messages.h"
#include "platform/rtl/Files.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

TSaveParFileHook SaveParFileHook;

namespace {

// The result file of the run or replay in progress.
std::unique_ptr<TXvaFile> gRunFile;

// The subsystems of the state block in file order.
std::vector<TSimSubsystem*> StateSubsystems() {
  std::vector<TSimSubsystem*> list;
  if (!TreeList) return list;
  for (TTreeInfo* tree : *TreeList)
    for (int32_t s : tree->ISubsTree)
      if (TSimSubsystem* ss = GetSimSubsystem(s); ss && ss->VarCount() > 0) list.push_back(ss);
  return list;
}

// The reaction of a cut-joint list element: the force on body 2 and the
// moment on body 2; null for an element that has none.
struct TReactionFields {
  numerics::TVector3* Force = nullptr;
  numerics::TVector3* Moment2 = nullptr;
};
// Hands out pointers into the element itself, so the same lookup serves GetFrame for reading the
// fields and SetFrame for overwriting them.
TReactionFields ReactionOf(TObject* Element) {
  if (auto* c = dynamic_cast<TSimConstraint*>(Element)) return {&c->Force, &c->Moments[2]};
  if (auto* f = dynamic_cast<TSimForce*>(Element)) return {&f->Force, &f->Moments[2]};
  return {};
}

template <class F>
void ForEachCutJointElement(F&& Visit) {
  // Subsystem numbers start at 1. Elements without a reaction are visited too, because they still
  // take up six values in the frame.
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s))
      for (TObject* e : ss->CutJointList) Visit(e);
}

template <class F>
void ForEachContact(F&& Visit) {
  for (int s = 1; s <= SimSubsystemCount(); ++s) {
    TSimSubsystem* ss = GetSimSubsystem(s);
    if (!ss || IsBallastSubsystem(*ss)) continue;
    for (TObject* e : ss->PointsPlaneList) {
      // Elements without an input element (the point forces of the 3D
      // contact) come and go from step to step; a frame's length must not
      // change within a file, so they are not recorded.
      if (auto* b = dynamic_cast<TSimBasicElement*>(e); b && !b->Parent) continue;
      if (auto* c = dynamic_cast<IXvaContactPoints*>(e)) Visit(*c);
    }
  }
}

void Copy(double* To, const double* From, int n) {
  for (int i = 0; i < n; ++i) To[i] = From[i];
}

}  // namespace

bool XvaConstraintsPresent() {
  if (!TreeList) return false;
  for (TTreeInfo* tree : *TreeList)
    if (tree->ConstrainedObject()) return true;
  return false;
}

// Walks up the class chain, so classes derived from the ballast class count as ballast as well.
bool IsBallastSubsystem(const TSimSubsystem& Subsystem) {
  // The ballast class lives with the ballast layer; it is known by name.
  for (const TClass* c = Subsystem.ClassType(); c; c = c->Parent)
    if (std::string(c->Name) == "TSimBallast") return true;
  return false;
}

// ------------------------------------------------------------ TModelXvaFrame

TXvaFrameLayout TModelXvaFrame::FrameLayout() const {
  // Example: one subsystem with n = 2, one cut-joint element with reactions and 3 contact points
  // give 1 + 3*2 + 6*1 + 4*3 = 25 values.
  TXvaFrameLayout layout;
  for (TSimSubsystem* ss : StateSubsystems()) layout.StateCounts.push_back(ss->VarCount());
  layout.Reactions = XVAReactions && XvaConstraintsPresent();
  ForEachCutJointElement([&](TObject*) { ++layout.CutJointElements; });
  ForEachContact([&](IXvaContactPoints& c) { layout.ContactPoints += c.XvaPointCount(); });
  return layout;
}

void TModelXvaFrame::GetFrame(double* Values) const {
  double* p = Values;
  *p++ = MainObject ? MainObject->GetMOTime() : ModelTime;
  for (TSimSubsystem* ss : StateSubsystems()) {
    const int n = ss->VarCount();
    const numerics::VectRPtr v[3] = {ss->xss[1], ss->xss[2], ss->IntegrSet.dx[3]};
    for (const numerics::VectRPtr& src : v) {
      // The model's vectors are 1-based. A vector that is not there is written as zeros, so the
      // frame keeps the length that FrameLayout announced.
      for (int i = 1; i <= n; ++i) *p++ = src ? src[i] : 0.0;
    }
  }
  if (XVAReactions && XvaConstraintsPresent())
    ForEachCutJointElement([&](TObject* e) {
      const TReactionFields r = ReactionOf(e);
      for (int k = 1; k <= 3; ++k) *p++ = r.Force ? (*r.Force)[k] : 0.0;
      for (int k = 1; k <= 3; ++k) *p++ = r.Moment2 ? (*r.Moment2)[k] : 0.0;
    });
  ForEachContact([&](IXvaContactPoints& c) {
    c.SaveXVA(p, fSingle);
    // The element does not move p itself; the step must match the four values per point counted in
    // FrameLayout.
    p += 4 * c.XvaPointCount();
  });
}

void TModelXvaFrame::SetFrame(const double* Values) {
  const double* p = Values;
  if (MainObject)
    MainObject->SetMOTime(*p);
  else
    ModelTime = *p;
  ++p;
  for (TSimSubsystem* ss : StateSubsystems()) {
    const int n = ss->VarCount();
    for (int k = 1; k <= 2; ++k) {
      if (ss->xss[k]) Copy(&ss->xss[k][1], p, n);
      // The predicted vector gets the same values, so that accepted and predicted state agree
      // after a frame is loaded.
      if (ss->IntegrSet.pred_[k]) Copy(&ss->IntegrSet.pred_[k][1], p, n);
      // Advances even when neither vector exists, otherwise every later value would land in the
      // wrong field.
      p += n;
    }
    if (ss->IntegrSet.dx[3]) Copy(&ss->IntegrSet.dx[3][1], p, n);
    p += n;
  }
  if (XVAReactions && XvaConstraintsPresent())
    ForEachCutJointElement([&](TObject* e) {
      const TReactionFields r = ReactionOf(e);
      // The loop itself steps p, so the values of an element without a reaction are skipped rather
      // than left for the next element.
      for (int k = 1; k <= 3; ++k, ++p)
        if (r.Force) (*r.Force)[k] = *p;
      for (int k = 1; k <= 3; ++k, ++p)
        if (r.Moment2) (*r.Moment2)[k] = *p;
    });
  ForEachContact([&](IXvaContactPoints& c) {
    c.ReadXVA(p);
    p += 4 * c.XvaPointCount();
  });
}

// ------------------------------------------------------- the model's frames

void TMainObject::SaveObjectXVA() {
  if (!XvaFile || !XvaFile->IsOpen()) throw EInOutError("No result file is open");
  // The file's precision decides how contact elements write points that are out of contact.
  SaveXvaFrame(*XvaFile, TModelXvaFrame(!XvaFile->IsDouble()));
}

int TMainObject::ReadObjectXVA(int& Count, const std::string& FName) {
  TModelXvaFrame frame(XvaFile && !XvaFile->IsDouble());
  const TXvaFrameLayout layout = frame.FrameLayout();
  if (!XvaFile) {
    // Nothing to close: the refusal as for a closed file.
    TXvaFile none;
    return ReadXvaFrame(none, frame, FName);
  }
  const int answer = ReadXvaFrame(*XvaFile, frame, FName);
  // Adds to the caller's running total and counts only reaction and contact values: 2 elements
  // with reactions and 3 points add 12 + 12 = 24.
  if (answer == 0) Count += int((layout.Reactions ? 6 * layout.CutJointElements : 0) + 4 * layout.ContactPoints);
  return answer;
}

// ------------------------------------------------------ creating and closing

std::string RunResultFilePath(const std::string& WorkingFolder, const std::string& ModelName) {
  return IncludeTrailingPathDelimiter(WorkingFolder) + ModelName + PathDelim + XVAFileName + ".xva";
}

bool CreateRunResultFile(const std::string& Path) {
  // Set before the WriteXVA test, so that a run without a result file sets it too.
  XVAReactions = true;
  // The previous file is closed before the new one is created, since both may have the same path.
  CloseRunResultFile();
  if (!WriteXVA) return false;
  auto file = std::make_unique<TXvaFile>();
  if (!file->Create(Path, XVADouble)) {
    WriteXVA = false;
    return false;
  }
  gRunFile = std::move(file);
  XvaFile = gRunFile.get();
  if (SaveParFileHook) SaveParFileHook(ChangeFileExt(Path, ".xvp"));
  return true;
}

int OpenResultFileForReading(const std::string& Path) {
  CloseRunResultFile();
  auto file = std::make_unique<TXvaFile>();
  if (!file->Open(Path)) {
    ResultReplay = false;
    base::ShowSimulationError(XvaReadError, Path, 1);
    return XvaReadError;
  }
  XVAReadDouble = file->IsDouble();
  gRunFile = std::move(file);
  XvaFile = gRunFile.get();
  return 0;
}

void CloseRunResultFile() {
  // Compared before the reset, while gRunFile still knows its address. An XvaFile that points to
  // some other file is left alone.
  if (XvaFile == gRunFile.get()) XvaFile = nullptr;
  gRunFile.reset();
}

}  // namespace zq::sim
