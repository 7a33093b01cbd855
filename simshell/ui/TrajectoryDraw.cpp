// The trajectory window's layer of each frame: its animation vectors
// (arrows, trajectories, sets of vectors), drawn while a run, a replay or a
// parameter sweep goes on; trajectories take one point per frame drawn
// while no pause is asked for.
//
// Tire and forced-vibration arrows, 3D-contact shells and the arrows and
// patches of parametric-surface contacts come before and after the
// vectors once those subsystems are part of the simulation model; this
// system builds none of them yet, so their steps draw nothing.

#include "simshell/ui/TrajectoryWindow.h"

#include "graphics/GraphicObject.h"
#include "model/elements/VectorPictures.h"
#include "model/object/ZQMBSObject.h"
#include "results/VarValues.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/XVAReplay.h"

namespace zq::simshell {

std::function<bool()> TrajectoryLayerActive = [] { return sim::IntegrationRunning || sim::ResultReplay; };
std::function<bool()> TrajectoryPauseRequested = [] { return XVAPauseRequested; };

namespace {

TVector3 V3(const results::Coordin& C) { return TVector3(C[0], C[1], C[2]); }

// The arrow picture of a kind: the ring arrow for rotations and moments.
graphics::TGraphicObject* ArrowOf(results::TVectorType Type) {
  const bool ring = Type == results::vtRotation || Type == results::vtAngularVelocity ||
                    Type == results::vtAngularAcceleration || Type == results::vtMoment;
  return model::StandardArrowPicture(ring);
}

// The kind of a set element in the terms of the variables (no kind is a
// force).
results::TVectorType KindOf(sim::TVectorType Type) {
  switch (Type) {
    case sim::vtMoment: return results::vtMoment;
    case sim::vtVelocity: return results::vtVelocity;
    case sim::vtAcceleration: return results::vtAcceleration;
    default: return results::vtForce;
  }
}

// The placement of simulation body Body of subsystem ISubs; false without
// one.
bool BodyPlacement(int Body, int ISubs, TMatrix3& A, TVector3& R) {
  sim::TSimSubsystem* ss = ISubs >= 1 && ISubs <= sim::SimSubsystemCount() ? sim::GetSimSubsystem(ISubs) : nullptr;
  if (!ss || Body < 1 || Body >= ss->ArrayOfBody.Count()) return false;
  auto* b = dynamic_cast<sim::TSimCustomBody*>(ss->ArrayOfBody.Get(Body));
  if (!b) return false;
  A = b->GetAi0Body().T();
  R = b->GetRi0Body();
  return true;
}

}  // namespace

void DrawAnimationVector(views::TAnimationWindow& W, TAnimationVector& V, double ObjectSize, bool Pause, bool Draw) {
  if (!(ObjectSize > 0)) ObjectSize = 1.0;
  results::TVariableInfo* info = V.Info();
  switch (V.vType()) {
    case vtVector: {
      if (!Draw) return;
      results::Coordin value{0, 0, 0}, point{0, 0, 0};
      results::SafeGetVectValue(info, value, point);
      V.Vector->Vector = V3(value);
      V.Vector->Position = V3(point);
      if (V.Visible()) {
        V.Vector->GO = ArrowOf(info ? info->GetVectorType() : results::vtNoType);
        W.DrawVector(V.Vector.get(), nullptr, true);
      }
      return;
    }
    case vtTrajectory: {
      if (!Pause) {
        results::Coordin value{0, 0, 0}, point{0, 0, 0};
        results::SafeGetVectValue(info, value, point);
        V.AppendTrajectoryPoint(V3(value).mul_r(1 / ObjectSize));
      }
      if (!Draw || V.TrajectoryPointCount() <= 1 || !V.Visible()) return;
      TMatrix3 A = TMatrix3::_1();
      TVector3 R(0.0);
      if (info && info->v_bdref > 0) BodyPlacement(info->v_bdref, info->v_isubsref, A, R);
      // The points are kept in object sizes; the picture's vertices are
      // taken in model units.
      W.DrawGO(V.TrajectoryPicture(), A.mul_r(ObjectSize), R, false, false, &V, 1);
      return;
    }
    case vtSetOfVectors: {
      if (!Draw) return;
      V.ListOfVectors = results::SafeGetSetOfVectorValue(info);
      if (!V.ListOfVectors) return;
      graphics::TAVector& drawn = *V.Vector;
      for (int j = 0; j < V.ListOfVectors->Count(); ++j) {
        sim::TFixedVector* e = V.ListOfVectors->Get(j);
        drawn.Vector = e->Vector;
        drawn.Position = e->Point;
        e->Parent = &drawn;
        e->GLHandle = drawn.GLHandle * 1000 - j - 1;
        const results::TVectorType kind = KindOf(e->VectorType);
        double scale = 0;
        if (ScaleOfVectorType(W.VectorScales, kind, scale)) drawn.SetcScale(scale);
        drawn.GO = ArrowOf(kind);
        W.DrawVector(&drawn, e, true);
      }
      return;
    }
    default:
      return;
  }
}

TObject* AnimationVectorByGLHandle(const ui::TListView& List, int64_t Handle) {
  if (Handle >= 0 || Handle < -1000000) return nullptr;
  if (Handle >= -999) {
    for (int i = 0; i < List.ItemCount(); ++i)
      if (auto* v = static_cast<TAnimationVector*>(List.Items(i)->Data); v && v->Vector && v->Vector->GLHandle == Handle)
        return v->Vector.get();
    return nullptr;
  }
  if (Handle > -1000) return nullptr;
  const int64_t owner = Handle / 1000;  // toward zero
  for (int i = 0; i < List.ItemCount(); ++i) {
    auto* v = static_cast<TAnimationVector*>(List.Items(i)->Data);
    if (!v || !v->Vector || v->Vector->GLHandle != owner || !v->ListOfVectors) continue;
    for (sim::TFixedVector* e : *v->ListOfVectors)
      if (e->GLHandle == Handle) return e;
  }
  return nullptr;
}

void TIntTrajectoryWindow::AdditionalDraw() {
  TIntAnimationWindow::AdditionalDraw();
  const bool minimised = Minimised();
  if (!TrajectoryLayerActive || !TrajectoryLayerActive()) return;
  const bool pause = TrajectoryPauseRequested && TrajectoryPauseRequested();
  const double objectSize = ZQSObject() ? ZQSObject()->ObjectSize() : 1.0;
  // While minimised the pass ends at the first entry, a trajectory there
  // still taking its point.
  for (int i = 0; i < VectorCount(); ++i) {
    TAnimationVector* v = Vectors(i);
    if (minimised && (v->vType() == vtVector || v->vType() == vtSetOfVectors)) return;
    DrawAnimationVector(*this, *v, objectSize, pause, !minimised);
    if (minimised && v->vType() == vtTrajectory) return;
  }
}

}  // namespace zq::simshell
