// The trajectory window's layer of each frame: the excitation arrows of
// the vibration animation; then, while a run, a replay or a parameter sweep
// goes on, the shells of the 3D contact, the window's animation vectors
// (arrows, trajectories, sets of vectors) and the normal forces and patches
// of the parametric contacts. Trajectories take one point per frame drawn
// while no pause is asked for.
//
// The force arrows of flexible tires are not drawn: the simulation model
// has no flexible tires.

#include "simshell/ui/TrajectoryWindow.h"

#include <chrono>

#include "graphics/GraphicObject.h"
#include "linan/ExcitationForce.h"
#include "linan/LASolver.h"
#include "linan/VibrationSolver.h"
#include "model/elements/VectorPictures.h"
#include "model/object/ZQMBSObject.h"
#include "results/VarValues.h"
#include "sim/contact/parametric/PCForce.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/contact/polyhedral/ContactPrimitives.h"
#include "sim/contact/polyhedral/PrimitiveSets.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/TireContactPoints.h"
#include "simshell/XVAReplay.h"

namespace zq::simshell {

// A replaceable hook: the flags are read at each call, and AdditionalDraw takes an empty function
// as not active.
std::function<bool()> TrajectoryLayerActive = [] { return sim::IntegrationRunning || sim::ResultReplay; };
// Also replaceable; an empty function counts as no pause, so trajectories go on growing.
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
  // Subsystems count from 1 to the count inclusive, while bodies run from 1 to Count() - 1, so
  // body 0 is refused.
  sim::TSimSubsystem* ss = ISubs >= 1 && ISubs <= sim::SimSubsystemCount() ? sim::GetSimSubsystem(ISubs) : nullptr;
  if (!ss || Body < 1 || Body >= ss->ArrayOfBody.Count()) return false;
  auto* b = dynamic_cast<sim::TSimCustomBody*>(ss->ArrayOfBody.Get(Body));
  if (!b) return false;
  // The transpose of a rotation matrix is its inverse, so A turns the opposite way to GetAi0Body.
  // On failure A and R stay untouched, which DrawAnimationVector relies on.
  A = b->GetAi0Body().T();
  R = b->GetRi0Body();
  return true;
}

}  // namespace

// Handles one entry of the window's vector list by its kind. With Draw false nothing is drawn, but
// a trajectory still takes its point unless Pause is set.
void DrawAnimationVector(views::TAnimationWindow& W, TAnimationVector& V, double ObjectSize, bool Pause, bool Draw) {
  // Written as a negation so that NaN is replaced too; the size is a divisor below.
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
      // Taken before the Draw test, so a trajectory has no gap for frames that are not drawn.
      if (!Pause) {
        results::Coordin value{0, 0, 0}, point{0, 0, 0};
        results::SafeGetVectValue(info, value, point);
        // With an object size of 2 a coordinate of 6 is kept as 3, and the matrix scaled by 2 at
        // drawing brings it back to 6.
        V.AppendTrajectoryPoint(V3(value).mul_r(1 / ObjectSize));
      }
      // A single point gives no line, so drawing starts with the second one.
      if (!Draw || V.TrajectoryPointCount() <= 1 || !V.Visible()) return;
      TMatrix3 A = TMatrix3::_1();
      TVector3 R(0.0);
      // A trajectory relative to a body is drawn at that body's present placement. The result can
      // be ignored: on failure the identity and the zero shift remain.
      if (info && info->v_bdref > 0) BodyPlacement(info->v_bdref, info->v_isubsref, A, R);
      // The points are kept in object sizes; the picture's vertices are
      // taken in model units.
      W.DrawGO(V.TrajectoryPicture(), A.mul_r(ObjectSize), R, false, false, &V, 1);
      return;
    }
    case vtSetOfVectors: {
      if (!Draw) return;
      // Kept in V beyond this call because AnimationVectorByGLHandle searches the same list for a
      // picked element.
      V.ListOfVectors = results::SafeGetSetOfVectorValue(info);
      if (!V.ListOfVectors) return;
      // One arrow serves all elements of the set, so its fields are overwritten before each
      // DrawVector.
      graphics::TAVector& drawn = *V.Vector;
      for (int j = 0; j < V.ListOfVectors->Count(); ++j) {
        sim::TFixedVector* e = V.ListOfVectors->Get(j);
        drawn.Vector = e->Vector;
        drawn.Position = e->Point;
        e->Parent = &drawn;
        // Packs the owner and the index into one negative number: owner -5 gives -5001 for j = 0
        // and -5002 for j = 1. Dividing by 1000 gives the owner back for j up to 998;
        // AnimationVectorByGLHandle depends on this form.
        e->GLHandle = drawn.GLHandle * 1000 - j - 1;
        const results::TVectorType kind = KindOf(e->VectorType);
        double scale = 0;
        // For a kind without a scale the shared arrow keeps the scale it had.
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

// Draws the enabled excitation forces with one reused arrow, but only while the solver animates a
// vibration.
void DrawExcitationArrows(views::TAnimationWindow& W, linan::TLASolver* Solver, graphics::TAVector& Arrow) {
  if (!Solver || !Solver->VibrationAnimation() || !Solver->VibrationSolver) return;
  Arrow.Visible = true;
  // The low byte of a colour is red, as in the constants further down, so this is red and 0xFF0000
  // is blue.
  Arrow.SetColorField(0x0000FF);
  Arrow.GO = model::StandardArrowPicture(false);
  for (const std::unique_ptr<linan::TExcitationForce>& e : Solver->VibrationSolver->ForceList) {
    if (!e || !e->Enabled()) continue;
    Arrow.Vector = e->Arrow.Vector;
    Arrow.Position = e->Arrow.Position;
    // Tag picks the force scale for 0 and the moment scale for 1; with another value the arrow
    // keeps its current scale.
    if (e->Arrow.Tag == 0)
      Arrow.SetcScale(W.VectorScales.ScaleF);
    else if (e->Arrow.Tag == 1)
      Arrow.SetcScale(W.VectorScales.ScaleM);
    W.DrawVector(&Arrow, nullptr, true);
  }
}

// Draws the bounding shapes of the contact: for each set its own sphere in red, for each element
// its sphere and box in blue. Shell 0 is read as the sphere and shell 1 as the box.
void DrawContactShells(views::TAnimationWindow& W, sim::polyhedral::TCustom3DContactForces* Contact,
                       bool SpheresBody, bool SpheresGE, bool Boxes) {
  using namespace sim::polyhedral;
  if (!Contact) return;
  constexpr ui::TColor red = 255, blue = 16711680;
  // The shells are kept in model units, as the window draws.
  auto sphere = [](TSurroundedObject& O) { return O.Shells.Count() > 0 ? AsSphere(O.Shells.GetItem(0)) : nullptr; };
  if (SpheresBody || SpheresGE)
    for (int i = 0; i < Contact->Count(); ++i) {
      TCustomContactPrimitives* set = Contact->GetPrimitive(i);
      if (!set) continue;
      if (SpheresBody)
        if (const TShellSphere* s = sphere(*set)) W.DrawSphere(s->Center0, s->R, nullptr, true, red, 2, true);
      if (SpheresGE)
        for (int j = 0; j < set->Count(); ++j)
          if (TCustomContactPrimitive* p = set->GetPrimitive(j))
            if (const TShellSphere* s = sphere(*p)) W.DrawSphere(s->Center0, s->R, nullptr, true, blue, 1, true);
    }
  if (Boxes)
    for (int i = 0; i < Contact->Count(); ++i) {
      TCustomContactPrimitives* set = Contact->GetPrimitive(i);
      if (!set) continue;
      for (int j = 0; j < set->Count(); ++j) {
        TCustomContactPrimitive* p = set->GetPrimitive(j);
        // The box is item 1, so at least two shells are needed before it may be read.
        TShellBox* box = p && p->Shells.Count() > 1 ? AsBox(p->Shells.GetItem(1)) : nullptr;
        // A box still marked for update is left out of the frame, as its corners do not yet match
        // the element.
        if (!box || box->fShellNeedUpdate) continue;
        std::array<TVector3, 8> corners;
        for (size_t k = 0; k < 8; ++k) corners[k] = box->Vertices[k].Point0;
        W.DrawBox(corners, blue, 2);
      }
    }
}

// Draws the normal forces of one contact force element and, with Approximation, the outlines of
// its patches. For pct0D each contact has one force; for the other kind drawn here the forces come
// from a range of SContactPoints.
void DrawParametricContact(views::TAnimationWindow& W, sim::TPCForce& Force, sim::TParContactType Kind,
                           bool Approximation, graphics::TAVector& Arrow) {
  constexpr ui::TColor yellow = 65535, blue = 16711680;
  constexpr unsigned lineStrip = 3;
  if (Kind == sim::pct2D) return;
  Arrow.Visible = true;
  Arrow.SetColorField(0x0000FF);
  Arrow.GO = model::StandardArrowPicture(false);
  std::vector<TVector3> points;
  // Both bounds are tested, so a count larger than the array cannot lead past its end.
  for (int n = 0; n < Force.ContactCount() && n < int(Force.ContactArray.size()); ++n) {
    sim::TSingleParContactPoint& c = Force.Contact(n);
    if (Kind == sim::pct0D) {
      // A zero force has no direction to draw.
      if (c.NormalForce.abs() > 0) {
        Arrow.Vector = c.NormalForce;
        Arrow.Position = c.SimpleContactPoint.cPoint0;
        Arrow.SetcScale(W.VectorScales.ScaleF);
        W.DrawVector(&Arrow, nullptr, true);
      }
      if (!Approximation) continue;
      int count = 0;
      points.clear();
      // The clock encloses the patch computation alone; drawing and the approximate patch are not
      // counted.
      const auto start = std::chrono::steady_clock::now();
      const bool exact = c.ComputeContactPatch(points, count);
      const auto end = std::chrono::steady_clock::now();
      if (exact) {
        // Cuts the points to the reported count without ever adding any: a count of 31 with 20
        // points keeps 20, and a negative count keeps none.
        points.resize(size_t(std::max(0, std::min(count, int(points.size())))));
        W.DrawPoly(lineStrip, points, yellow, 2, true);
      }
      // Grows the table to reach contact n, with zeros in new places. The time in milliseconds is
      // stored whether or not a patch was found.
      if (sim::ContactPatchTiming.size() <= size_t(n)) sim::ContactPatchTiming.resize(size_t(n) + 1, 0.0);
      sim::ContactPatchTiming[size_t(n)] = std::chrono::duration<double, std::milli>(end - start).count();
      count = 31;
      points.clear();
      c.ComputeApproxContactPatch(points, count);
      points.resize(size_t(std::max(0, std::min(count, int(points.size())))));
      W.DrawPoly(lineStrip, points, blue, 2, true);
    } else {
      if (c.ContactPointCount > 0) {
        // A contact owns a run of the shared point array: first 10 with 4 points covers 10 to 13.
        // The loop also clips the run to the array.
        const int first = c.StartContactPointIndex, last = first + c.ContactPointCount - 1;
        Arrow.RadFactor = 0.2;
        for (int i = std::max(first, 0); i <= last && i < int(Force.SContactPoints.size()); ++i) {
          const sim::TSimpleContactPoint& q = Force.SContactPoints[size_t(i)];
          if (!(q.NForce.abs() > 0)) continue;
          Arrow.Vector = q.NForce;
          Arrow.Position = q.cPoint0;
          Arrow.SetcScale(W.VectorScales.ScaleF);
          W.DrawVector(&Arrow, nullptr, true);
        }
        // The arrow is shared with the next contacts and with later callers, so its changed factor
        // must not outlast this run.
        Arrow.RadFactor = 1;
      }
      if (!Approximation) continue;
      int count = 0;
      points.clear();
      // Without an exact patch only the approximate one below is drawn.
      if (c.ComputeContactPatch(points, count)) {
        points.resize(size_t(std::max(0, std::min(count, int(points.size())))));
        W.DrawPoly(lineStrip, points, blue, 2, true);
      }
      count = 31;
      points.clear();
      c.ComputeApproxContactPatch(points, count);
      points.resize(size_t(std::max(0, std::min(count, int(points.size())))));
      W.DrawPoly(lineStrip, points, yellow, 2, true);
    }
  }
}

// Finds the object behind a picked handle: -1 to -999 name the arrow of a list entry, lower values
// an element of a set. The list's Data pointers must be TAnimationVector objects, as they are cast
// without a check. The result is null when nothing matches; otherwise it still belongs to its
// list.
TObject* AnimationVectorByGLHandle(const ui::TListView& List, int64_t Handle) {
  if (Handle >= 0 || Handle < -1000000) return nullptr;
  if (Handle >= -999) {
    for (int i = 0; i < List.ItemCount(); ++i)
      if (auto* v = static_cast<TAnimationVector*>(List.Items(i)->Data); v && v->Vector && v->Vector->GLHandle == Handle)
        return v->Vector.get();
    return nullptr;
  }
  if (Handle > -1000) return nullptr;
  // Undoes the packing of DrawAnimationVector: -5002 / 1000 is -5, whereas rounding down would
  // give -6.
  const int64_t owner = Handle / 1000;  // toward zero
  for (int i = 0; i < List.ItemCount(); ++i) {
    auto* v = static_cast<TAnimationVector*>(List.Items(i)->Data);
    // ListOfVectors is null until the set has been drawn with a value, and its elements get their
    // handles only at drawing.
    if (!v || !v->Vector || v->Vector->GLHandle != owner || !v->ListOfVectors) continue;
    for (sim::TFixedVector* e : *v->ListOfVectors)
      if (e->GLHandle == Handle) return e;
  }
  return nullptr;
}

// Draws each collected tire point in yellow and, for loaded points, the normal force in red and
// the friction force in blue. Without a collector nothing is drawn.
void DrawTireContactPoints(views::TAnimationWindow& W, graphics::TAVector& Arrow) {
  if (!CollectTireContactPoints) return;
  std::vector<TTireContactPoint> points;
  CollectTireContactPoints(points);
  constexpr ui::TColor yellow = 0xFFFF, red = 0x0000FF, blue = 0xFF0000;
  Arrow.Visible = true;
  Arrow.GO = model::StandardArrowPicture(false);
  Arrow.RadFactor = 0.2;
  for (TTireContactPoint& p : points) {
    TVector3 r = p.Point;
    W.DrawSinglePoint(r, nullptr, -2, true, yellow);
    // An unloaded point is still marked, but its forces are not looked at.
    if (!p.Loaded) continue;
    const std::pair<const TVector3*, ui::TColor> forces[] = {{&p.NormalForce, red}, {&p.FrictionForce, blue}};
    for (const auto& [force, color] : forces) {
      if (!(force->abs() > 0)) continue;
      Arrow.SetColorField(color);
      Arrow.Vector = *force;
      Arrow.Position = p.Origin;
      Arrow.SetcScale(W.VectorScales.ScaleF);
      // The forces start inside the tread: drawn over the tire.
      W.DrawVector(&Arrow, nullptr, false);
    }
  }
  // AdditionalDraw hands the same arrow to DrawParametricContact next, which expects the full
  // factor for pct0D.
  Arrow.RadFactor = 1;
}

void TIntTrajectoryWindow::AdditionalDraw() {
  TIntAnimationWindow::AdditionalDraw();
  const bool minimised = Minimised();
  // Comes before the test of the layer, so vibration arrows appear even when no run or replay is
  // going on.
  DrawExcitationArrows(*this, linan::ActiveLASolver, ExcitationArrow);
  if (!TrajectoryLayerActive || !TrajectoryLayerActive()) return;
  DrawContactShells(*this, sim::polyhedral::Global3DContactForces, f3DContactShowSpheresBody,
                    f3DContactShowSpheresGE, f3DContactShowOBBGE);
  // Asked once per frame, so that all trajectories of the frame either take a point or skip it
  // together.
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
  // The remaining layers only draw and keep no history, so a minimised window loses nothing by
  // skipping them.
  if (minimised || !sim::MainObject) return;
  DrawTireContactPoints(*this, ContactArrow);
  // Subsystems are numbered from 1, unlike the entries of PCList, which start at 0.
  for (int j = 1; j <= sim::SimSubsystemCount(); ++j) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(j);
    if (!ss) continue;
    for (int k = 0; k < ss->PCList.Count(); ++k)
      if (auto* pc = dynamic_cast<sim::TPCForce*>(ss->PCList.Get(k)))
        DrawParametricContact(*this, *pc, sim::MainObject->fParContactType, sim::ApproxPointPatch, ContactArrow);
  }
}

}  // namespace zq::simshell
