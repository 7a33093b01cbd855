// The ballast layer in a run: its generation into the ballast's own input
// model, the grains of the collision bodies and the force pass.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <sstream>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "expr/ParameterReaders.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/bodies/RigidBodyData.h"
#include "model/elements/Identifiers.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ballast/Collision.h"
#include "numerics/RowMatrices.h"
#include "modules/ballast/ContactElements.h"
#include "modules/ballast/Overlay.h"
#include "modules/ballast/SimBallast.h"
#include "platform/rtl/Numbers.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

namespace zq::modules::ballast {

// Goes up at each entry of TSimBallast::ComputeForces, also when that pass returns early without
// adding a force.
int64_t ForcePassCount = 0;

namespace {

// Numbers written into the model's texts: every digit kept, '.' always.
std::string NumberText(double Value) { return FloatToStrGeneral(Value, 17); }

// Components count from 1 to 3, as with the other uses of these vectors here.
numerics::TVector3 AxisVector(int Component) {
  numerics::TVector3 v(0.0);
  v[Component] = 1;
  return v;
}

// The area and the centre of area of an outline (shoelace); the mean of the
// points for a degenerate one.
void AreaCentre(const TOutline& P, double& Area, double& Cx, double& Cy) {
  // The area is signed: positive for points running counterclockwise. The centre sums carry the
  // same sign, so dividing by the area gives the right centre for either direction. For the unit
  // square from (0,0) the cross terms are 0, 1, 1, 0, so the area is 1 and Cx = 2/6 + 1/6 = 0.5.
  Area = Cx = Cy = 0;
  const int n = P.Count();
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const double c = P.X[size_t(i)] * P.Y[size_t(j)] - P.X[size_t(j)] * P.Y[size_t(i)];
    Area += c / 2;
    Cx += (P.X[size_t(i)] + P.X[size_t(j)]) * c / 6;
    Cy += (P.Y[size_t(i)] + P.Y[size_t(j)]) * c / 6;
  }
  // Guards the division. Points on one line, or fewer than three of them, have zero area.
  if (std::fabs(Area) > 1e-300) {
    Cx /= Area;
    Cy /= Area;
    return;
  }
  // The sums above hold undivided moments, so they are cleared before the mean is formed. An empty
  // outline keeps the centre at 0, because the division by n is only made inside the loop.
  Cx = Cy = 0;
  for (int i = 0; i < n; ++i) {
    Cx += P.X[size_t(i)] / n;
    Cy += P.Y[size_t(i)] / n;
  }
}

// Lifts a plane outline into space: the two in-plane components are set through Ax and the third
// stays 0.
std::vector<TVector3> OutlinePoints(const TOutline& P, const TPlaneAxes& Ax) {
  std::vector<TVector3> pts;
  pts.reserve(size_t(P.Count()));
  for (int i = 0; i < P.Count(); ++i) {
    TVector3 r(0.0);
    r[Ax.x] = P.X[size_t(i)];
    r[Ax.y] = P.Y[size_t(i)];
    pts.push_back(r);
  }
  return pts;
}

// Writes a body's mass and moment into its input data as texts. The same J goes on all three
// diagonal entries, and the centre of mass is put at the frame's origin, which is why
// GenerateLayer first shifts each outline to its centre of area.
void SetInertiaTexts(model::TBody& Body, double M, double J) {
  model::TRigidBodyData* d = Body.BodyData();
  if (!d) return;
  // Automatic inertia is switched off so that the values given here are the ones that count.
  d->SetAutoCalcInertia(false);
  d->Inert[model::TRigidBodyData::inMass] = NumberText(M);
  for (int i = 1; i <= 3; ++i) {
    d->SetTensorInertia(i, i, NumberText(J));
    d->SetRCenter(i, "0");
  }
  // Comes last, so that the numbers are taken from the complete set of texts.
  d->RefreshNumeric();
}

// The body's picture: a graphic object "Circle" or "Polygon" of the model
// holding one polygon element, the outline's points in the plane and one
// face over them all, in the colour Colour (0x00BBGGRR).
void AddBodyPicture(model::TZQMBSObject& M, model::TBody& Body, const TOutline& O, bool Circle, const TPlaneAxes& Ax,
                    uint32_t Colour) {
  auto* go = new graphics::TGraphicObject(&M);
  go->SetElOwner(&M);
  go->SetName(Circle ? "Circle" : "Polygon");
  auto* e = new graphics::TGraphicElement(&M);
  e->SetElOwner(&M);
  e->SetGrElementType(graphics::TGrElementKind::POLYGON);
  // The element must be a POLYGON before this line: std::get throws if the variant holds another
  // kind of record.
  auto& poly = std::get<graphics::IPolyRec>(e->inpelem);
  // A filled face. The lists take their final sizes at once: a layer makes
  // thousands of these pictures when the run opens, and every list grown
  // by doubling leaves its smaller copies behind as fresh memory to touch.
  graphics::TPolyFace face;
  face.Side = 1;
  poly.PointList.reserve(size_t(O.Count()));
  face.Indices.reserve(size_t(O.Count()));
  for (int i = 0; i < O.Count(); ++i) {
    TVector3 r(0.0);
    r[Ax.x] = O.X[size_t(i)];
    r[Ax.y] = O.Y[size_t(i)];
    graphics::TPolyPoint point;
    // The vector counts from 1, the point's text array from 0.
    for (int k = 1; k <= 3; ++k) point.X[size_t(k - 1)] = NumberText(r[k]);
    // Copied, not moved: the copies' texts are made one after the other
    // and lie together, where moved ones would lie between the freed
    // scratch of the number formatting (a 1 600-grain layer then touches
    // about 200 more pages).
    poly.PointList.push_back(point);
    // Point numbers in a face count from 1.
    face.Indices.push_back(i + 1);
  }
  poly.FaceList.push_back(std::move(face));
  e->SetPosition(TVector3(0.0));
  // Called once the points and the face are complete, because it works from them.
  e->GetDataGraphElem(true);
  e->Material.Diffuse = graphics::ColorToGLColor(Colour);
  go->GEList.Add(e);
  M.GOList.Add(go);
  // The body refers to its picture by index, so this must directly follow the Add.
  Body.SetGOIndex(M.GOList.Count() - 1);
}

// Appends one elementary transformation to a joint. For etTC, V is the constant shift itself and
// Value is not used; for the other kinds V is the axis and Value the starting coordinate. The
// result is returned so that a wall's translation can be turned into a time function.
model::TET* AddET(model::TGeneralizedJoint& G, int Kind, const numerics::TVector3& V, double Value) {
  auto* et = new model::TET(G.ElOwner());
  et->SetETType(Kind);
  if (Kind == model::etTC) {
    for (int i = 1; i <= 3; ++i) et->Tc()->SetEVector(i, NumberText(V[i]));
  } else {
    et->SetAxis(V);
    et->SetCoord(Value);
  }
  et->SetBasicOwner(&G);
  G.ETList.Add(et);
  return et;
}

}  // namespace

void TSimBallast::GenerateLayer(int Keep, const std::vector<double>& KeptCoordinates) {
  if (!Owner) return;
  model::TZQMBSObject& m = *Owner;
  const TPlaneAxes ax = Axes();
  // The kept particles' shapes (their outlines sit on their centres of
  // area already).
  Keep = std::clamp(Keep, 0, std::min(Parameters.BallastBodyCount, int(std::min(StatStates.size(), Outlines.size()))));
  // Copied before the lists are overwritten below; the kept particles take their state and shape
  // back from these copies.
  const std::vector<TStatState> keptStates(StatStates.begin(), StatStates.begin() + Keep);
  const std::vector<TOutline> keptOutlines(Outlines.begin(), Outlines.begin() + Keep);
  // Reading and the window refuse a count past the bound; particles added
  // to a layer stop at it as well.
  const int N = Keep + std::clamp(NewBallastBodyCount, 0, std::max(0, kMaxBallastBodies - Keep));
  // With 100 kept and 50 new particles N is 150. Slots 0 to 149 are then particles and slots 150
  // to 152 the left wall, the bottom and the right wall. The body lists, outlines and stored
  // grains all use this order.
  Parameters.BallastBodyCount = N;
  GeneratedBallastPlane = BallastPlane();
  Parameters.AdhesionDeltaBB =
      Parameters.AdhesionStiffnessBB != 0 ? Parameters.AdhesionForceBB / Parameters.AdhesionStiffnessBB : 0;
  // Joints go before the bodies they refer to.
  m.JointList.Clear();
  m.BodyList.Clear();
  m.GOList.Clear();
  StatStates.assign(size_t(N + 3), TStatState{});
  Outlines.assign(size_t(N + 3), TOutline{});
  // A stored layer of this size keeps its particles' shapes.
  const bool stored = Keep == 0 && int(StoredGrains.size()) == N + 3;
  for (int r = 0; r < N + 3; ++r) {
    if (r < Keep) {
      StatStates[size_t(r)] = keptStates[size_t(r)];
      continue;
    }
    // A stored grain draws a random state as well. Its kind, its radius if it is a circle, and a
    // positive density are then put over the draw; a stored density of 0 leaves the drawn one.
    StatStates[size_t(r)] = BallastStatistic.GetRandStatState();
    if (!stored || r >= N) continue;
    const TStoredGrain& sg = StoredGrains[size_t(r)];
    StatStates[size_t(r)].IsCircle = sg.Circle;
    if (sg.Circle) StatStates[size_t(r)].Rx = StatStates[size_t(r)].Ry = sg.Rad;
    if (sg.Density > 0) StatStates[size_t(r)].Density = sg.Density;
  }
  // The cell size for GridPosition. It comes from the largest radius of the statistics, not from
  // the radii drawn, with a margin of half cDeepening; a negative maximum counts as 0.
  R = std::max(BallastStatistic.MaxR(), 0.0) * (1 + cDeepening / 2);
  Mass = 0;

  TBoxWall walls[3];
  BuildBoxWalls(BoxHeight, BoxWidth, Delta, BoxHOffset, walls);
  for (int r = 0; r < N + 3; ++r) {
    const bool wall = r >= N;
    TStatState& st = StatStates[size_t(r)];
    // The random draw may have made this slot a circle, but walls are handled as polygons.
    if (wall) st.IsCircle = false;
    model::TBody* body = m.AddBody(wall ? (r == N ? "Left wall" : r == N + 1 ? "Bottom" : "Right wall")
                                        : "Particle #" + std::to_string(r + 1));
    TOutline& o = Outlines[size_t(r)];
    double mass = 0, moment = 0;
    if (wall) {
      const TBoxWall& w = walls[r - N];
      // The four corners run counterclockwise from the lower left one, around the wall's centre.
      o.X = {w.Cx - w.Ex / 2, w.Cx + w.Ex / 2, w.Cx + w.Ex / 2, w.Cx - w.Ex / 2};
      o.Y = {w.Cy - w.Ey / 2, w.Cy - w.Ey / 2, w.Cy + w.Ey / 2, w.Cy + w.Ey / 2};
      mass = st.Density * w.Ex * w.Ey * Delta;
      // A rectangle's moment about its centre: a mass of 12 with sides 3 and 4 gives 12 * (9 + 16)
      // / 12 = 25.
      moment = mass * (w.Ex * w.Ex + w.Ey * w.Ey) / 12;
    } else if (st.IsCircle) {
      // A round grain has the mass of a full sphere; Delta does not enter.
      mass = st.Density * 4.0 / 3.0 * std::numbers::pi * std::pow(st.Rx, 3);
      moment = st.Density * 4.0 / 3.0 * std::numbers::pi * std::pow(st.Rx, 5) / 3;
      o = r < Keep && keptOutlines[size_t(r)].Count() > 0 ? keptOutlines[size_t(r)] : CircleOutline(st.Rx);
    } else {
      double cx = 0, cy = 0, area = 0;
      if (r < Keep)
        o = keptOutlines[size_t(r)];
      else
        o = stored && StoredGrains[size_t(r)].Outline.Count() >= 3 ? StoredGrains[size_t(r)].Outline
                                                                   : BuildGrainOutline(st, false, cx, cy);
      // The body's frame sits at the centre of area, where its mass is.
      AreaCentre(o, area, cx, cy);
      // A kept outline was centred when it was first made, so its shift here is about zero.
      for (int i = 0; i < o.Count(); ++i) {
        o.X[size_t(i)] -= cx;
        o.Y[size_t(i)] -= cy;
      }
      // A temporary polygon with body number 0, used only for the square and the polar moment. The
      // grains that take part in contacts are made later, in CreateGrains.
      TPolygon g(0, ax);
      g.Density = st.Density;
      g.InitDataStructure(OutlinePoints(o, ax));
      g.CalcSquare();
      g.CalcPolarMoment();
      PolygonParticleInertia(g.Square, g.PolarMoment, st.Density, mass, moment);
    }
    // Only the particles count towards the layer's mass, not the walls.
    if (!wall) Mass += mass;
    SetInertiaTexts(*body, mass, moment);

    model::TModelJoint* j = m.AddJoint(wall ? "Joint " + body->Name() : "Joint #" + std::to_string(r + 1));
    j->SetBody1(model::Base0Body);
    j->SetBody2(body);
    j->SetElementType(model::jtGeneral);
    model::TGeneralizedJoint* g = j->GeneralizedData();
    // The joint must hold exactly the transformations added below, in that order, since their
    // order sets the order of the body's coordinates.
    g->ETList.Clear();
    if (wall) {
      const TBoxWall& w = walls[r - N];
      numerics::TVector3 place(0.0);
      place[ax.x] = w.Px;
      place[ax.y] = w.Py;
      // A wall is first shifted to its place and then moved along the two in-plane axes by time
      // functions, so its motion is prescribed.
      AddET(*g, model::etTC, place, 0);
      model::TET* v = AddET(*g, model::etTV, AxisVector(ax.y), 0);
      v->ConvertToTimeFunction(VibrationExpression(BoxVAmplitude, BoxVFrequency));
      model::TET* h = AddET(*g, model::etTV, AxisVector(ax.x), 0);
      h->ConvertToTimeFunction(VibrationExpression(BoxHAmplitude, BoxHFrequency));
    } else {
      // A kept particle where it is; a new one on the grid from its first
      // cell on. The turn is given in degrees.
      double hx = 0, vy = 0, turn = 0;
      // Three numbers for each particle. For r = 2 the list must hold at least 9, and entries 6, 7
      // and 8 are read. The turn arrives in radians, so pi / 2 becomes 90.
      if (r < Keep && KeptCoordinates.size() >= size_t(3 * r + 3)) {
        hx = KeptCoordinates[size_t(3 * r)];
        vy = KeptCoordinates[size_t(3 * r + 1)];
        turn = KeptCoordinates[size_t(3 * r + 2)] * 180 / std::numbers::pi;
      } else {
        // Counted from the first new particle: with 4 kept, r = 4 takes cell 0.
        GridPosition(Grid, R, r - Keep, hx, vy);
      }
      // This order (in-plane x, in-plane y, turn) is the layout of the kept coordinates, of xss
      // and of the stored "xv" list. Changing it here means changing all of them.
      AddET(*g, model::etTV, AxisVector(ax.x), hx);
      AddET(*g, model::etTV, AxisVector(ax.y), vy);
      AddET(*g, model::etRV, AxisVector(ax.z), turn);
    }
  }
  // The pictures come after every body, joint and transformation: a step
  // reads those records of every particle, never its picture, and made in
  // between, each picture's point texts would spread the records of a
  // large layer over twice as many pages. Walls blue, particles in their
  // colour or grey (the run's colouring recolours them).
  for (int r = 0; r < N + 3; ++r) {
    const bool wall = r >= N;
    AddBodyPicture(m, *m.BodyList[r], Outlines[size_t(r)], !wall && StatStates[size_t(r)].IsCircle, ax,
                   wall ? 0xFF0000 : Color != NoColor ? Color : 0x808080);
  }
  m.OnBodyListChanged();
  // The tree is calculated once the bodies and joints are complete.
  m.CalcTree(true);
}

// StoredXV holds a coordinate and its velocity in turn: coordinate 1 reads entries 0 and 1,
// coordinate 4 reads 6 and 7. The limit of three coordinates for each particle leaves the walls
// out, and a short list ends the loop early.
void TSimBallast::RestoreStoredState() {
  const int n = std::min(VarCount(), 3 * Parameters.BallastBodyCount);
  for (int k = 1; k <= n && size_t(2 * k) <= StoredXV.size(); ++k) {
    xss[1][k] = StoredXV[size_t(2 * k - 2)];
    xss[2][k] = StoredXV[size_t(2 * k - 1)];
  }
}

// Tells RefreshData to keep the present particles. In a run RefreshData is reached through
// ReInitData, which passes no argument, so RegenerateLayerInRun sets this around the call.
bool AddingParticles = false;

void TSimBallast::RefreshData() {
  // Read before GenerateLayer writes the new count into the same field.
  const int oldN = Parameters.BallastBodyCount;
  // K is the number of particles carried over. It is 0 unless particles are being added, and is
  // limited by the coordinates and bodies that exist: 100 particles with 300 coordinates give K =
  // 100.
  const int K = AddingParticles ? std::clamp(std::min(oldN, VarCount() / 3), 0, ArrayOfBody.Count() - 1) : 0;
  // What the kept particles take into the new layer.
  std::vector<double> keptX(size_t(3 * K)), keptV(size_t(3 * K));
  // xss[1] holds coordinates and xss[2] velocities, both counted from 1. Without these vectors the
  // kept values stay 0.
  for (int k = 1; k <= 3 * K && xss[1] && xss[2]; ++k) {
    keptX[size_t(k - 1)] = xss[1][k];
    keptV[size_t(k - 1)] = xss[2][k];
  }
  struct TKeptLook {
    std::array<float, 4> Colour;
    bool Selected;
  };
  // Colour and selection are copied out by value, because the granules are destroyed below.
  std::vector<TKeptLook> looks;
  for (int i = 1; i <= K; ++i) {
    const auto* p = dynamic_cast<const TSimRigidGranule*>(ArrayOfBody.Get(i));
    looks.push_back(p ? TKeptLook{p->pColor, p->Selected} : TKeptLook{{0.5f, 0.5f, 0.5f, 1}, false});
  }

  // The old layer lets go of its input model before the model loses it:
  // the joints' coordinates back in degrees, no joint reading the old
  // vectors, no time function of an old wall drive left in the lists.
  RestoreInputCoordinates();
  numerics::FreeVec(XStore);
  numerics::FreeVec(VStore);
  SubsInitialFreeMem();
  tFileFuncList.clear();
  FileFunctions.clear();
  TimeCurvesAsVelList.clear();
  // The grains point at their simulation bodies through bOwner, so they go before ArrayOfBody is
  // cleared.
  fCollisionHandler.reset();
  fContactForces.clear();
  fStepContactForces.clear();
  Initials.clear();
  // The simulation joints and bodies tell their input elements goodbye
  // while those still exist.
  SimJointList.Clear();
  ArrayOfBody.Clear();

  // From here the layer is rebuilt in order: input model, counts, vectors, bodies. The kept
  // positions go into the joints as starting values, with the turns converted to degrees.
  GenerateLayer(K, keptX);
  CalcCounts();
  InputModel();
  SubsInitialAllocMem();
  ApplyBlockProfile();
  CreateBodies(sim::rbtRigidBody);
  for (int b = 1; b <= BodyCount() && b < ArrayOfBody.Count(); ++b)
    if (auto* body = dynamic_cast<sim::TSimRigidBody*>(ArrayOfBody.Get(b))) {
      // The body's masses were given as texts, so the input data is evaluated first and the
      // simulation body then takes its inertia from it.
      if (model::TRigidBodyData* d = body->ParentBody ? body->ParentBody->BodyData() : nullptr) d->RefreshNumeric();
      body->RefreshInertia(NumericEquations());
    }
  if (sim::TreePassHooks.RefreshSubsystem) sim::TreePassHooks.RefreshSubsystem(*this);
  ComputeBodyCoordinates();
  Init();

  // Written after Init so that the kept state is the one that stands. This also brings back the
  // velocities, which the joints do not carry, and puts the coordinates in directly in radians.
  if (K > 0) {
    for (int k = 1; k <= 3 * K && k <= VarCount(); ++k) {
      xss[1][k] = keptX[size_t(k - 1)];
      xss[2][k] = keptV[size_t(k - 1)];
    }
    for (int i = 1; i <= K && i < ArrayOfBody.Count(); ++i)
      if (auto* p = dynamic_cast<TSimRigidGranule*>(ArrayOfBody.Get(i))) {
        p->pColor = looks[size_t(i - 1)].Colour;
        p->Selected = looks[size_t(i - 1)].Selected;
      }
  } else if (int(StoredGrains.size()) == Parameters.BallastBodyCount + 3) {
    // Only for a stored layer of the same size, three walls included; any other count starts from
    // the grid.
    RestoreStoredState();
  }
  // Last, so that the pictures show the colours just given back to the granules.
  SetColoration();
}

void TSimBallast::SaveParticleParameters() const {
  // The model's folder: the models folder and the model's name.
  if (!fCollisionHandler || base::DataDirectory.empty() || sim::SimulationModelName.empty()) return;
  // The text goes into the folder of the running model; without grains, a data folder or a model
  // name nothing is written.
  const std::string name =
      (std::filesystem::path(base::DataDirectory) / sim::SimulationModelName / "particle_parameters.txt").string();
  // A particle's mass is its body's: the grains are made before the run
  // gives the bodies their masses.
  for (int i = 1; i <= std::min(Parameters.BallastBodyCount, fCollisionHandler->GrainCount()); ++i)
    if (const sim::TSimCustomBody* b = CollisionSimBody(i)) fCollisionHandler->Grains(i - 1).Mass = b->Mass();
  try {
    fCollisionHandler->SaveParticleParameters(name);
  } catch (const Exception& e) {
    // A file that cannot be written gives a warning and does not stop the run.
    base::ShowProgramMessage(e.Message(), base::mtWarning, {base::mbOK}, 0, false);
  }
}

void RegenerateLayerInRun(TSimBallast& Ballast, bool Adding) {
  // Adding to an empty layer is the same as generating one, so nothing is kept then.
  AddingParticles = Adding && Ballast.BallastBodyCount() > 0;
  // True only if there is a main object and this ballast is among its subsystems. The rebuild must
  // then go through the main object, whose matrices depend on the layer's size.
  const bool inRun = sim::MainObject && std::find(sim::SimSubsystems.begin(), sim::SimSubsystems.end(),
                                                  static_cast<sim::TSimSubsystem*>(&Ballast)) != sim::SimSubsystems.end();
  try {
    // The run frees its trees and matrices, every subsystem refreshes its
    // data (the ballast generates its layer) and the trees, matrices and
    // connection record are made for the new sizes.
    if (inRun)
      sim::MainObject->ReInitData();
    else
      Ballast.RefreshData();
  } catch (...) {
    // Cleared on failure as well; otherwise the next ordinary refresh would keep the old
    // particles.
    AddingParticles = false;
    throw;
  }
  AddingParticles = false;
}

// Lets the base class make plain rigid bodies, then puts a granule in place of each own one, with
// its tree data, a colour and a grain for contacts.
void TSimBallast::CreateBodies(sim::TRigidBodyType bType) {
  sim::TSimSubsystem::CreateBodies(bType);
  // The own bodies become granules with the same place in the tree.
  for (int i = 1; i < ArrayOfBody.Count(); ++i) {
    auto* old = dynamic_cast<sim::TSimRigidBody*>(ArrayOfBody.Get(i));
    // Bodies that are granules already are left alone.
    if (!old || dynamic_cast<TSimRigidGranule*>(old)) continue;
    auto* g = new TSimRigidGranule();
    g->ParentBody = old->ParentBody;
    g->bodyIndex = old->bodyIndex;
    g->subsIndex = old->subsIndex;
    // A body without a subsystem index of its own takes that of this ballast.
    g->isubsParent = old->subsIndex > 0 ? old->subsIndex : ssIndex;
    g->AdjustedJoint = old->AdjustedJoint;
    g->AdjustedDOF = old->AdjustedDOF;
    g->AdjustedBody = old->AdjustedBody;
    g->SComposite = old->SComposite;
    // Each child entry that points at the old body is moved to the granule before the array slot
    // is replaced; otherwise the tree would still lead to the old body.
    for (sim::TSimCustomBody* b : ArrayOfBody)
      for (auto& child : b->OutBodySet)
        if (child == old) child = g;
    ArrayOfBody.Put(i, g);
    // Body 1 is layer slot 0, since the bodies count from 1.
    const int r = i - 1;
    // A stored colour comes first, then blue for walls, then the layer's colour, then a random
    // grey. Stored colours only apply when the stored grains match the layer, walls included.
    const bool storedColour = int(StoredGrains.size()) == Parameters.BallastBodyCount + 3 &&
                              size_t(r) < StoredGrains.size() && StoredGrains[size_t(r)].Color != NoColor;
    if (storedColour)
      g->pColor = ColorFractions(StoredGrains[size_t(r)].Color);
    else if (r >= Parameters.BallastBodyCount)
      g->pColor = ColorFractions(0xFF0000);
    else if (Color != NoColor)
      g->pColor = ColorFractions(Color);
    else {
      // A draw of 0.5 gives 0.1 + 0.4 * 0.5 = 0.3 for all three components.
      const float grey = float(0.1 + 0.4 * Random());
      g->pColor = {grey, grey, grey, 1};
    }
  }
  // Must follow the replacement above, because each grain keeps a pointer to its body.
  CreateGrains();
  // The pictures in the bodies' colours.
  SetColoration();
}

// Maps a collision number to a simulation body. The layer's own bodies come first and those of
// subsystem 1 follow: with 13 own bodies, number 14 is body 1 of the main model. Null when the
// number is beyond both or when this ballast is itself subsystem 1.
sim::TSimCustomBody* TSimBallast::CollisionSimBody(int32_t iBody) const {
  if (iBody >= 1 && iBody < ArrayOfBody.Count()) return ArrayOfBody.Get(iBody);
  const int own = ArrayOfBody.Count() - 1;
  const sim::TSimSubsystem* main = sim::GetSimSubsystem(1);
  if (!main || main == this) return nullptr;
  const int k = iBody - own;
  return k >= 1 && k < main->ArrayOfBody.Count() ? main->ArrayOfBody.Get(k) : nullptr;
}

namespace {

// The outline of a body of the main model: the first element of its
// picture when that is a polygon with a face, its points in the body's axes
// (the element's placement applied, in the model's units) and the point
// numbers of its first face. Nothing otherwise.
void PictureOutline(const sim::TSimCustomBody* Body, std::vector<TVector3>& Points, std::vector<int32_t>& Face) {
  // Cleared first, so that each early return below leaves an empty outline.
  Points.clear();
  Face.clear();
  const auto* rigid = dynamic_cast<const sim::TSimRigidBody*>(Body);
  const model::TBody* body = rigid ? rigid->ParentBody : nullptr;
  auto* go = body ? dynamic_cast<graphics::TGraphicObject*>(body->BodyImage()) : nullptr;
  if (!go || go->GEList.Count() == 0) return;
  graphics::TGraphicElement* e = go->GEList[0];
  if (!e || e->GrElementType() != graphics::TGrElementKind::POLYGON) return;
  // The display data is calculated only if the element has none yet.
  if (!e->datelem) e->GetDataGraphElem(true);
  const graphics::DsplRec* mesh = e->datelem.get();
  if (!mesh || mesh->FaceCount() == 0) return;
  const model::TZQCustomObject* owner = e->GetElOwner();
  // Scales the display points by the owner's size; no owner or a size of 0 counts as 1.
  const double size = owner && owner->ObjectSize() != 0 ? owner->ObjectSize() : 1;
  for (const TVector3& v : mesh->apnt) Points.push_back(v.mul_r(size));
  const graphics::DpolyRec* f = mesh->Face(1);
  // A point number can carry a sign; only its magnitude is used.
  for (int32_t k = 0; k < f->d_npntp; ++k) Face.push_back(std::abs(f->d_apntp[size_t(k)]));
}

}  // namespace

void TSimBallast::CreateGrains() {
  fCollisionHandler.reset();
  const int N = Parameters.BallastBodyCount;
  // Slot 0 of ArrayOfBody is not a layer body, hence N + 4. If the sizes do not match, no handler
  // is made, and ComputeForces and StepEnd return at once.
  if (int(Outlines.size()) != N + 3 || ArrayOfBody.Count() < N + 4) return;
  fContactElements = std::make_unique<TBallastContactElements>(Parameters);
  fContactElements->SimBody = [this](int32_t i) { return CollisionSimBody(i); };
  // A plain pointer to the object fContactElements owns, set before the handler is built from the
  // same parameters.
  Parameters.Elements = fContactElements.get();
  // Looks the body up at each call, so it gives the mass at that moment; a missing body counts as
  // 0.
  Parameters.BodyMass = [this](int32_t i) {
    const sim::TSimCustomBody* b = CollisionSimBody(i);
    return b ? b->Mass() : 0.0;
  };
  const sim::TSimSubsystem* main = sim::GetSimSubsystem(1);
  // The main model's bodies follow the layer's. With 10 particles and 4 main bodies there are 17
  // grains, of which 14 to 17 are the main model's.
  const int mainBodies = main && main != this ? std::max(main->ArrayOfBody.Count() - 1, 0) : 0;
  const int count = N + 3 + mainBodies;
  fCollisionHandler = std::make_unique<TCollisionHandler>(Parameters, count);
  const TPlaneAxes ax = Axes();
  for (int iB = 1; iB <= count; ++iB) {
    std::unique_ptr<TGrain> grain;
    if (iB <= N + 3) {
      const TStatState& st = StatStates[size_t(iB - 1)];
      if (st.IsCircle && iB <= N) {
        auto c = std::make_unique<TCircle>(iB, ax);
        c->Density = st.Density;
        // A round particle is given the adhesion distance as well as its radius.
        c->InitDataStructure(st.Rx, Parameters.IsParticle(iB) ? Parameters.AdhesionDeltaBB : 0);
        grain = std::move(c);
      } else {
        auto p = std::make_unique<TPolygon>(iB, ax);
        p->Density = st.Density;
        p->InitDataStructure(OutlinePoints(Outlines[size_t(iB - 1)], ax));
        if (iB > N)
          for (int k = 0; k < std::min(4, p->N()); ++k) p->OriVertices[size_t(k)].Depth = Delta / 3;
        grain = std::move(p);
      }
      grain->Mass = CollisionSimBody(iB) ? CollisionSimBody(iB)->Mass() : 0;
      // Sums the particles' areas only; walls and main bodies stay out.
      if (iB <= N) fCollisionHandler->ComSquare += grain->Square;
    } else {
      // A body of the main model (a sleeper) takes its outline from the
      // first element of its picture, a polygon: the element's points as
      // placed in the body's axes and its first face's point numbers. A body
      // without such a picture takes part in no contact.
      auto p = std::make_unique<TPolygon>(iB, ax);
      std::vector<TVector3> points;
      std::vector<int32_t> face;
      PictureOutline(CollisionSimBody(iB), points, face);
      // With no points and no face this gives an empty polygon, which still holds its place so
      // that grain numbers and body numbers stay in step.
      p->InitDataStructure(points, face);
      grain = std::move(p);
    }
    grain->bOwner = CollisionSimBody(iB);
    fCollisionHandler->AddBody(std::move(grain));
  }
}

// Gives the contact force as of the end of the last step, not that of a force pass under way. A
// number outside the list gives zero; a negative one turns into a huge size_t and is caught by the
// same test.
numerics::TVector3 TSimBallast::ContactForceOn(int32_t iBody) const {
  const size_t k = size_t(iBody);
  return k < fStepContactForces.size() ? fStepContactForces[k] : numerics::TVector3(0.0);
}

namespace {

// The force hook for all subsystems. A ballast computes its own forces; any other subsystem goes
// to the hook that was installed before, or to its own ComputeForces if there was none.
struct TBallastForcePass {
  std::function<void(sim::TSimSubsystem&, int, int)> Others;
  void operator()(sim::TSimSubsystem& ss, int aItree, int aIndex) const {
    if (auto* b = dynamic_cast<TSimBallast*>(&ss))
      b->ComputeForces(aItree, aIndex);
    else if (Others)
      Others(ss, aItree, aIndex);
    else
      ss.ComputeForces(aItree, aIndex);
  }
};

}  // namespace

void InstallBallastForcePass() {
  auto& pass = sim::TreePassHooks.SubsystemForces;
  // Already installed: wrapping once more would only make the chain longer with each call.
  if (pass.target<TBallastForcePass>()) return;
  // The old hook is copied into Others before the assignment replaces it.
  pass = TBallastForcePass{pass};
}

void TSimBallast::ComputeForces(int aItree, int aIndex) {
  if (++ForcePassCount % 100 == 0) { /* nothing to check */
  }
  // During a replay of results no forces are computed.
  if (sim::ResultReplay) return;
  // While the static equilibrium is searched the layer adds no force at
  // all, not even its weight (the search takes the layer as it lies).
  if (sim::EquilibriumSearch || !fCollisionHandler) return;
  // Must come before the contact lists are walked below.
  fCollisionHandler->Refresh();
  sim::TSimSubsystem::ComputeForces(aItree, aIndex);

  // The contacts of the touching grains, and what they put on the walls.
  const int N = Parameters.BallastBodyCount;
  // The applied force of each own body is noted before the contacts add to it, so that the
  // difference gives the contact part alone: 5 before and 8 after means 3 from contacts. Entry 0
  // is unused, since bodies count from 1.
  std::vector<numerics::TVector3> before(size_t(N + 4), numerics::TVector3(0.0));
  const int own = std::min(N + 3, ArrayOfBody.Count() - 1);
  for (int b = 1; b <= own; ++b) before[size_t(b)] = ArrayOfBody.Get(b)->applForce;
  for (const auto& e : fContactElements->SpherePlaneList()) e->Compute();
  for (const auto& e : fContactElements->PointsPlaneList()) e->Compute();
  fContactForces.assign(size_t(N + 4), numerics::TVector3(0.0));
  for (int b = 1; b <= own; ++b) fContactForces[size_t(b)] = ArrayOfBody.Get(b)->applForce.sub(before[size_t(b)]);

  const TPlaneAxes ax = Axes();
  // Pulls each particle inside a rectangle towards the flow's velocity with mu * (V - v): mu 2,
  // flow 3 and particle 1 give a force of 4. The bounds are strict, so a rectangle of zero size
  // catches no particle.
  auto drag = [&](double y1, double y2, double z1, double z2, double mu, const numerics::TVector3& V) {
    for (int i = 1; i <= N; ++i) {
      const sim::TSimCustomBody* b = ArrayOfBody.GetItem(i);
      if (!b) continue;
      const numerics::TVector3 p = b->GetRi0Body();
      if (y1 < p[ax.x] && p[ax.x] < y2 && z1 < p[ax.y] && p[ax.y] < z2)
        sim::AddForceToBody(i, ssIndex, V.sub(b->GetVi0Body()).mul_r(mu), 1);
    }
  };
  // The flows, from the identifiers of the run's root model.
  stat_flow_y1 = stat_flow_y2 = stat_flow_z1 = stat_flow_z2 = stat_flow_mu = stat_flow_vy = stat_flow_vz = 0;
  // Cleared on each pass, so an identifier that is absent counts as 0 rather than keeping its
  // value from an earlier pass.
  harm_flow_y1 = harm_flow_y2 = harm_flow_z1 = harm_flow_z2 = harm_flow_mu = harm_flow_vy = harm_flow_vz = 0;
  harm_flow_omega = harm_flow_fi = 0;
  const sim::TSimSubsystem* root = sim::GetSimSubsystem(1);
  model::TIdentifierList* ids = root && root->Owner ? root->Owner->IdentifierList.get() : nullptr;
  if (ids) {
    // GetValueByName returns 0 when it found the name; otherwise the field keeps the 0 set above.
    auto read = [ids](const char* Name, double& Field) {
      double v = 0;
      if (ids->GetValueByName(Name, v) == 0) Field = v;
    };
    stat_flow_exists = 0;
    double e = 0;
    // The return code is tested before e, so a value left in e by an earlier lookup is never used.
    // The identifiers are read on each pass, so a change to them acts at once.
    if (ids->GetValueByName("stat_flow_exists", e) == 0 && e != 0) {
      stat_flow_exists = e;
      read("stat_flow_y1", stat_flow_y1);
      read("stat_flow_y2", stat_flow_y2);
      read("stat_flow_z1", stat_flow_z1);
      read("stat_flow_z2", stat_flow_z2);
      read("stat_flow_mu", stat_flow_mu);
      read("stat_flow_vy", stat_flow_vy);
      read("stat_flow_vz", stat_flow_vz);
      numerics::TVector3 V(0.0);
      V[ax.x] = stat_flow_vy;
      V[ax.y] = stat_flow_vz;
      drag(stat_flow_y1, stat_flow_y2, stat_flow_z1, stat_flow_z2, stat_flow_mu, V);
    }
    harm_flow_exists = 0;
    if (ids->GetValueByName("harm_flow_exists", e) == 0 && e != 0) {
      harm_flow_exists = e;
      read("harm_flow_y1", harm_flow_y1);
      read("harm_flow_y2", harm_flow_y2);
      read("harm_flow_z1", harm_flow_z1);
      read("harm_flow_z2", harm_flow_z2);
      read("harm_flow_mu", harm_flow_mu);
      read("harm_flow_vy", harm_flow_vy);
      read("harm_flow_vz", harm_flow_vz);
      read("harm_flow_omega", harm_flow_omega);
      read("harm_flow_fi", harm_flow_fi);
      const double t = ssTreeInfo ? ssTreeInfo->Time() : 0;
      // Both velocity components swing in phase: at time 0 a phase of pi / 2 gives the full
      // velocity and a phase of 0 gives none. Without tree information the time is taken as 0.
      const double s = std::sin(harm_flow_omega * t + harm_flow_fi);
      numerics::TVector3 V(0.0);
      V[ax.x] = harm_flow_vy * s;
      V[ax.y] = harm_flow_vz * s;
      drag(harm_flow_y1, harm_flow_y2, harm_flow_z1, harm_flow_z2, harm_flow_mu, V);
    }
  }

  // In the xy plane neither the drop height nor the viscous layer applies; contacts and flows have
  // been added by now.
  if (BallastPlane() == bpXY) return;
  const numerics::TVector3 gdir = root ? root->IGravitation : numerics::TVector3(0.0);
  for (int i = 1; i <= N; ++i) {
    const sim::TSimCustomBody* b = ArrayOfBody.GetItem(i);
    if (!b) continue;
    const numerics::TVector3 p = b->GetRi0Body();
    // Above the drop height a particle carries no weight.
    if (p[ax.y] > DropHeight && Owner && Owner->AutoGravity) {
      // Opposes gravity by the same amount, so the weight cancels: a mass of 2 gets 19.62 against
      // the gravity direction. This is only right while AutoGravity adds the weight, hence the
      // condition.
      const numerics::TVector3 F = gdir.mul_r(-9.81 * b->Mass());
      sim::AddForceToBody(i, ssIndex, F, 1);
      // The force is applied at the body's origin, so a centre of mass away from it also needs the
      // moment rc x F, with F turned by the body's matrix first.
      if (b->rcPresented) sim::AddMomentToBody(i, ssIndex, b->rc.x(b->GetAi0Body().mul(F)), 0);
    }
    // Below this height the force opposes the velocity and the moment opposes the turning, each
    // with its own viscosity. The test does not depend on the drop height.
    if (ViscousLayerHeight > p[3]) {
      sim::AddForceToBody(i, ssIndex, b->GetVi0Body().mul_r(-LayerViscosity), 1);
      sim::AddMomentToBody(i, ssIndex, b->GetOmi0Body().mul_r(-LayerAngleViscosity), 1);
    }
  }
}

void TSimBallast::StepEnd() {
  if (!fCollisionHandler) return;
  // Force passes rewrite fContactForces, so the finished step's values are copied for
  // ContactForceOn.
  fStepContactForces = fContactForces;
  for (int i = 0; i < fCollisionHandler->GrainCount(); ++i) fCollisionHandler->Grains(i).Outdate();
  // The granules' contact figures start the next step from zero.
  for (int i = 1; i < ArrayOfBody.Count(); ++i)
    if (auto* g = dynamic_cast<TSimRigidGranule*>(ArrayOfBody.Get(i))) g->ForceFactor = g->ContForceVert = g->ContForceHor = 0;
  sim::TSimSubsystem::StepEnd();
  // The figures the information window has checked, for its labels.
  if (const TBallastInfoSettings* s = BallastInfoSettings) {
    if (s->LocalPorosity) GetLocalPorosity();
    if (s->Porosity) GetGlobalPorosity();
    if (s->FiguresComputed) s->FiguresComputed();
  }
}

// Recolours the layer for each animation frame and computes the figures that the information
// window asks for, if it has set any settings.
void TSimBallast::AnimStepEnd() {
  sim::TSimSubsystem::AnimStepEnd();
  SetColoration();
  if (const TBallastInfoSettings* s = BallastInfoSettings) {
    if (s->LocalPorosity) GetLocalPorosity();
    if (s->Porosity) GetGlobalPorosity();
  }
  if (InstallOverlay) InstallOverlay(*this);
}

// ------------------------------------------------------------------ file

namespace {

// Removes blanks, then demands that the whole text is one finite number: "1 200" reads as 1200,
// while an empty text, "12abc", "nan" and "1e999" are refused.
bool ReadNumber(const std::string& Value, double& V) {
  std::string t;
  for (char c : Value)
    if (c != ' ') t += c;
  char* end = nullptr;
  V = std::strtod(t.c_str(), &end);
  return !t.empty() && end && *end == 0 && std::isfinite(V);
}

// The numbers of a brace list, each through single precision; false when
// one does not read.
bool ReadNumberList(const std::string& Value, std::vector<double>& Out) {
  Out.clear();
  std::string t;
  // Braces, commas and line breaks all become blanks, so the comma SaveToFile leaves after the
  // last number does no harm, and an empty list reads as no numbers.
  for (char c : Value) t += (c == '{' || c == '}' || c == ',' || c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  std::istringstream in(t);
  std::string w;
  while (in >> w) {
    double v = 0;
    if (!ReadNumber(w, v)) return false;
    // Rounding to single precision turns 0.1 into about 0.100000001.
    Out.push_back(double(float(v)));
  }
  return true;
}

}  // namespace

// Reads a layer file section by section into the parameters, the statistics, StoredGrains and
// StoredXV. It builds no bodies: the next GenerateLayer and RefreshData take the stored shapes and
// state from there. On false, LoadRefusal holds the reason.
bool TSimBallast::LoadFromFile(const std::string& FileName) {
  std::string fail = Format(base::LocalisedStrings(1820), {FileName});
  if (fail.empty()) fail = "The ballast file " + FileName + " cannot be read.";
  LoadRefusal.clear();
  try {
    base::TReadUtil reader(FileName);
    // Caught at the end of this function, which turns it into the general message.
    if (!reader.Lines) throw std::runtime_error("not read");
    int dropped = 0;
    if (reader.Lines->Count() > 0 && LowerCase(Trim(reader.line)) == "blt") {
      reader.RemoveFirstLine();
      dropped = 1;
    }
    std::string key, value;
    // A value or statement that cannot be taken as written: told with the
    // file, line, key and why, and the reading ends (what was read stays).
    auto refuse = [&](const std::string& Why) {
      LoadRefusal = fail + "\n" + FileName + ", line " + IntToStr(reader.index + 1 + dropped) +
                    (key.empty() ? std::string() : ", key " + key) + ": " + Why;
      base::ShowProgramMessage(LoadRefusal, base::mtError, {base::mbOK}, 0, false);
      return false;
    };
    static const int kEnd = base::SectionKeywordIndex("end"), kMain = base::SectionKeywordIndex("main"),
                     kBstat = base::SectionKeywordIndex("bstat"), kGeometry = base::SectionKeywordIndex("geometry"),
                     kXv = base::SectionKeywordIndex("xv");
    // A file cut short lacks its last line (the reader would take the
    // text's end for it).
    {
      // Steps back over empty lines at the end. This check runs before any value is taken, so a
      // cut file leaves the layer's data as it was.
      int last = reader.Lines->Count() - 1;
      while (last > 0 && Trim(std::string(reader.Lines->View(last))).empty()) --last;
      if (last < 0 || LowerCase(base::RemoveBlanks(Trim(std::string(reader.Lines->View(last))))) != "withend;") {
        LoadRefusal = fail + "\n" + FileName + ", line " + IntToStr(std::max(last + 1 + dropped, 1)) +
                      ": the file ends before its last line \"with end;\" (it is cut)";
        base::ShowProgramMessage(LoadRefusal, base::mtError, {base::mbOK}, 0, false);
        return false;
      }
    }
    std::string s;
    // The file begins with a section (after its signature line).
    int section = base::ReadSectionHeader(reader, s);
    if (section == 0) {
      key.clear();
      return refuse(s.rfind("with ", 0) == 0 ? "the section \"" + Trim(s) + "\" is not one of a ballast file"
                                              : "the statement \"" + Trim(s) + "\" stands before the first section");
    }
    while (!reader.FlagEnd && section != 0 && section != kEnd) {
      if (section == kBstat) {
        // The statistics read their own section and return the number of the next one, so the loop
        // goes on from there.
        section = BallastStatistic.LoadFromReadPtr(reader, dropped);
        if (!BallastStatistic.ReadRefusal.empty()) {
          // Told with its place by the statistics' reading.
          LoadRefusal = fail + "\n" + BallastStatistic.ReadRefusal;
          return false;
        }
        continue;
      }
      if (section != kMain && section != kGeometry && section != kXv) {
        reader.Err_Code = 8;
        key.clear();
        return refuse("the section \"" + Trim(s) + "\" is not one of a ballast file");
      }
      const bool main = section == kMain;
      // A geometry section replaces the stored grains as a whole; a file without one leaves them.
      if (section == kGeometry) {
        StoredGrains.clear();
        fStoredColor = NoColor;
      }
      // Reset so that a file without these two keys does not keep their former values.
      if (main) {
        Color = NoColor;
        GenerateBeforeSimulationStart = false;
      }
      for (;;) {
        // A result other than 0 is a new section, which ends this one; with 0, s holds a
        // statement.
        const int next = base::ReadSectionHeader(reader, s);
        if (next != 0 || reader.FlagEnd) {
          section = next;
          break;
        }
        if (s.find('=') == std::string::npos) {
          key.clear();
          if (s.rfind("with ", 0) == 0) return refuse("the section \"" + Trim(s) + "\" is not one of a ballast file");
          return refuse("the statement \"" + Trim(s) + "\" has no \"=\"");
        }
        base::SplitParameter(s, key, value, reader);
        // A key the layer file does not hold is damage: what it stood for
        // would be left at its former value.
        const std::string unknown = "the key is not one of a ballast file";
        if (section == kGeometry) {
          std::vector<double> list;
          double x = 0;
          const bool list_key = key == "polygon", number_key = key == "color" || key == "circle" || key == "density";
          if ((list_key && !ReadNumberList(value, list)) || (number_key && !ReadNumber(value, x)))
            return refuse("the value " + value + " is not a finite number or list of them");
          if (key == "color") {
            if (x < 0 || x > 4294967295.0) return refuse("the value " + value + " is no colour");
            // A colour applies to the shapes after it, while a density belongs to the shape before
            // it. SaveToFile therefore writes colour, shape and density in that order for each
            // grain.
            fStoredColor = uint32_t(int64_t(x));
          } else if (key == "polygon") {
            TStoredGrain g;
            g.Color = fStoredColor;
            // The axes depend on the plane, so "bplane" in the main section has to be read before
            // the geometry, as SaveToFile writes it.
            const TPlaneAxes ax = Axes();
            for (size_t k = 0; k + 2 < list.size(); k += 3) {
              // The leading 0 lets the axes, which count from 1, index the point directly. Numbers
              // left over after the last full triple are ignored.
              const double q[4] = {0, list[k], list[k + 1], list[k + 2]};
              g.Outline.X.push_back(q[ax.x]);
              g.Outline.Y.push_back(q[ax.y]);
            }
            StoredGrains.push_back(g);
          } else if (key == "circle") {
            TStoredGrain g;
            // A circle keeps its colour too, so that a layer reads back as
            // it was written.
            g.Circle = true;
            g.Rad = double(float(x));
            g.Color = fStoredColor;
            StoredGrains.push_back(g);
          } else if (key == "density") {
            // A density before the first shape has nothing to belong to and is dropped.
            if (!StoredGrains.empty()) StoredGrains.back().Density = x;
          } else {
            return refuse(unknown);
          }
          continue;
        }
        if (section == kXv) {
          if (key != "xv") return refuse(unknown);
          if (!ReadNumberList(value, StoredXV)) return refuse("a number of the list is not finite");
          continue;
        }
        value = LowerCase(Trim(value));
        double v = 0;
        if (key == "bplane") {
          // Here and for the two methods below, an unknown word leaves the present setting.
          if (value == "xy") SetBallastPlane(bpXY);
          if (value == "xz") SetBallastPlane(bpXZ);
          continue;
        }
        if (key == "method") {
          if (value == "rectangle") Grid.FillMethod = flmRectangle;
          if (value == "fan") Grid.FillMethod = flmFan;
          continue;
        }
        if (key == "phimethod") {
          if (value == "auto") Parameters.ContactMethod = cmAuto;
          if (value == "manual") Parameters.ContactMethod = cmManual;
          continue;
        }
        // The spelling is part of the file format and must stay the same as in SaveToFile.
        if (key == "generatebeforesimuationstart") {
          GenerateBeforeSimulationStart = value == "true";
          continue;
        }
        // Maps each plain number key to its field. A new parameter needs an entry here and a line
        // in SaveToFile; a key that is written but not listed would make the file refused on
        // reading.
        struct {
          const char* Key;
          double* Field;
        } const numbers[] = {
            {"ballastwidth", &Grid.BallastWidth}, {"initialheight", &Grid.InitialHeight},
            {"ballastwidth2", &Grid.BallastWidth2}, {"ballastwidthe", &Grid.BallastWidthe},
            {"ballastperiod", &Grid.BallastPeriod}, {"initialheight2", &Grid.InitialHeight2},
            {"boxwidth", &BoxWidth}, {"boxheight", &BoxHeight}, {"delta", &Delta}, {"boxhoffset", &BoxHOffset},
            {"cstiffbb", &Parameters.cStiffBB}, {"cdissbb", &Parameters.cDissBB},
            {"cslfricbb", &Parameters.cSlFricBB}, {"cstfricbb", &Parameters.cStFricBB},
            {"cstiffwb", &Parameters.cStiffWB}, {"cdisswb", &Parameters.cDissWB},
            {"cslfricwb", &cSlFricWB}, {"cstfricwb", &cStFricWB},
            {"cstiffbtb", &Parameters.cStiffBtB}, {"cdissbtb", &Parameters.cDissBtB},
            {"cslfricbtb", &cSlFricBtB}, {"cstfricbtb", &cStFricBtB},
            {"cstiffs", &Parameters.cStiffS}, {"cdisss", &Parameters.cDissS},
            {"cslfrics", &cSlFricS}, {"cstfrics", &cStFricS},
            {"dropheight", &DropHeight}, {"initialvelocity", &InitialVelocity},
            {"layerviscosity", &LayerViscosity}, {"density", &Density},
            {"layerangleviscosity", &LayerAngleViscosity}, {"viscouslayerheight", &ViscousLayerHeight},
            {"vamplitude", &BoxVAmplitude}, {"vfrequency", &BoxVFrequency}, {"hamplitude", &BoxHAmplitude},
            {"hfrequency", &BoxHFrequency}, {"clearance", &Grid.Clearance}, {"yballast", &Grid.YBallast},
            {"clearance2", &Grid.Clearance2}, {"yballast2", &Grid.YBallast2},
            {"adhesionforcebb", &Parameters.AdhesionForceBB},
            {"adhesionstiffnessbb", &Parameters.AdhesionStiffnessBB}, {"contactfrequency", &Parameters.Frequency},
            {"dampfraction", &Parameters.DFraction}};
        double* field = nullptr;
        for (const auto& n : numbers)
          if (key == n.Key) field = n.Field;
        const bool count = key == "ballastbodycount", colour = key == "color";
        if (!field && !count && !colour) return refuse(unknown);
        if (!ReadNumber(value, v)) return refuse("the value " + value + " is not a finite number");
        if (field) {
          *field = v;
        } else if (colour) {
          if (v < 0 || v > 4294967295.0) return refuse("the value " + value + " is no colour");
          Color = uint32_t(int64_t(v));
        } else {
          // Refused before a particle of them is made.
          if (v > kMaxBallastBodies)
            return refuse(value + " particles are more than the " + std::to_string(kMaxBallastBodies) +
                          " a ballast layer holds");
          // Only the wished count is set. The layer itself keeps its size until GenerateLayer
          // runs. 12.6 becomes 13 and a negative count 0.
          NewBallastBodyCount = std::max(0, int(std::lround(v)));
        }
      }
    }
    return true;
  } catch (...) {
    // Any exception ends up here; values read before it stay as they were read.
    LoadRefusal = fail;
    base::ShowProgramMessage(fail, base::mtError, {base::mbOK}, 0, false);
    return false;
  }
}

// Writes the layer in the form LoadFromFile reads, with the present colours, shapes, coordinates
// and velocities taken from the run. A layer without bodies writes no file.
void TSimBallast::SaveToFile(const std::string& FileName) const {
  const int N = Parameters.BallastBodyCount;
  if (ArrayOfBody.Count() <= 1) return;
  auto v = [](double x) { return StatNumber(x); };
  TStringList L;
  L.Add("blt");
  L.Add("$ Конфигурация балласта задачи " + sim::SimulationModelName);
  L.Add("with main;");
  L.Add("$ Параметры среды заполнения");
  L.Add("  ballastbodycount=" + IntToStr(N) + "; ");
  if (BallastPlane() == bpXY) L.Add("  bplane=xy;");
  if (BallastPlane() == bpXZ) L.Add("  bplane=xz;");
  L.Add(Grid.FillMethod == flmFan ? "  method=fan;" : "  method=rectangle;");
  L.Add("  color=" + IntToStr(int64_t(Color)) + "; " +
        (GenerateBeforeSimulationStart ? "  generatebeforesimuationstart=true; " : "  generatebeforesimuationstart=false; ") +
        "  ballastwidth=" + v(Grid.BallastWidth) + "; " + "initialheight=" + v(Grid.InitialHeight) + "; ");
  L.Add("  ballastwidth2=" + v(Grid.BallastWidth2) + "; " + "ballastwidthe=" + v(Grid.BallastWidthe) + "; " +
        "ballastperiod=" + v(Grid.BallastPeriod) + "; " + "initialheight2=" + v(Grid.InitialHeight2) + "; ");
  L.Add("$ Параметры заполняемого объема");
  L.Add("  boxwidth=" + v(BoxWidth) + "; " + "boxheight=" + v(BoxHeight) + "; " + "delta=" + v(Delta) + "; " +
        "boxhoffset=" + v(BoxHOffset) + "; ");
  L.Add("$ Физические параметры");
  const TBallastParameters& P = Parameters;
  L.Add("  cstiffbb=" + v(P.cStiffBB) + "; " + "cdissbb=" + v(P.cDissBB) + "; " + "cslfricbb=" + v(P.cSlFricBB) +
        "; " + "cstfricbb=" + v(P.cStFricBB) + "; ");
  L.Add("  cstiffwb=" + v(P.cStiffWB) + "; " + "cdisswb=" + v(P.cDissWB) + "; " + "cslfricwb=" + v(cSlFricWB) + "; " +
        "cstfricwb=" + v(cStFricWB) + "; ");
  L.Add("  cstiffbtb=" + v(P.cStiffBtB) + "; " + "cdissbtb=" + v(P.cDissBtB) + "; " + "cslfricbtb=" + v(cSlFricBtB) +
        "; " + "cstfricbtb=" + v(cStFricBtB) + "; ");
  L.Add("  cstiffs=" + v(P.cStiffS) + "; " + "cdisss=" + v(P.cDissS) + "; " + "cslfrics=" + v(cSlFricS) + "; " +
        "cstfrics=" + v(cStFricS) + "; ");
  L.Add("  dropheight=" + v(DropHeight) + "; " + "initialvelocity=" + v(InitialVelocity) + "; " +
        "layerviscosity=" + v(LayerViscosity) + ";  " + "density=" + v(Density) + ";  " +
        "layerangleviscosity=" + v(LayerAngleViscosity) + ";  " + "viscouslayerheight=" + v(ViscousLayerHeight) + ";");
  L.Add("$ Параметры процесса уплотнения");
  L.Add("  vamplitude=" + v(BoxVAmplitude) + "; " + "vfrequency=" + v(BoxVFrequency) + "; ");
  L.Add("  hamplitude=" + v(BoxHAmplitude) + "; " + "  hfrequency=" + v(BoxHFrequency) + "; ");
  L.Add("  clearance=" + v(Grid.Clearance) + "; ");
  L.Add("  yballast=" + v(Grid.YBallast) + "; ");
  L.Add("  clearance2=" + v(Grid.Clearance2) + "; ");
  L.Add("  yballast2=" + v(Grid.YBallast2) + "; ");
  L.Add("  adhesionforcebb=" + v(P.AdhesionForceBB) + "; ");
  L.Add("  adhesionstiffnessbb=" + v(P.AdhesionStiffnessBB) + "; ");
  L.Add(P.ContactMethod == cmManual ? "  phimethod=manual;" : "  phimethod=auto;");
  L.Add("  contactfrequency=" + v(P.Frequency) + "; " + "dampfraction=" + v(P.DFraction) + "; ");
  L.Add("with bstat;");
  BallastStatistic.SaveToString(L);
  L.Add("");
  L.Add("with geometry;");
  if (fCollisionHandler) {
    const TPlaneAxes ax = Axes();
    // The walls are written too, which is why a stored layer has N + 3 grains. Without a collision
    // handler the section stays empty.
    for (int i = 0; i < std::min(N + 3, fCollisionHandler->GrainCount()); ++i) {
      const TGrain& gr = fCollisionHandler->Grains(i);
      uint32_t colour = 0;
      // Packs the fractions with red in the lowest byte: (1, 0, 0.5) gives 255 + 128 * 65536 =
      // 8388863.
      if (const auto* b = dynamic_cast<const TSimRigidGranule*>(ArrayOfBody.GetItem(i + 1)))
        for (int c = 0; c < 3; ++c) colour |= uint32_t(std::lround(b->pColor[size_t(c)] * 255)) << (8 * c);
      L.Add("  color=" + IntToStr(int64_t(colour)) + ";");
      if (const auto* p = dynamic_cast<const TPolygon*>(&gr)) {
        L.Add("  polygon={");
        for (const TBallastOriVertex& r : p->OriVertices) {
          // The coordinate across the plane is always written as 0.
          TVector3 q(0.0);
          q[ax.x] = r.rl[ax.x];
          q[ax.y] = r.rl[ax.y];
          L.Add("    " + v(q[1]) + ", " + v(q[2]) + ", " + v(q[3]) + ",");
        }
        L.Add("   };");
      } else {
        L.Add("  circle=" + v(gr.Rad) + "; ");
      }
      L.Add("  density=" + v(gr.Density) + "; ");
    }
  }
  L.Add("with xv;");
  L.Add("  xv={");
  // One pair for each coordinate, the value and then its velocity, as RestoreStoredState expects.
  for (int k = 1; k <= VarCount(); ++k) L.Add("    " + v(xss[1][k]) + ", " + v(xss[2][k]) + ",");
  L.Add("   };");
  // LoadFromFile refuses a file whose last filled line is not this one.
  L.Add("with end;");
  L.SaveToFile(FileName, TTextEncoding::Ansi);
}

// Sends the layer through a temporary file and back, so that StoredGrains, StoredXV and the wished
// count match the running layer. A refresh that keeps the count then rebuilds it as it lies.
void TSimBallast::HardUpdate() {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) return;
  const std::string name =
      (dir / ("zq-ballast-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)) +
              ".blt"))
          .string();
  SaveToFile(name);
  // SaveToFile writes nothing for a layer without bodies, so the file may not be there.
  if (FileExists(name)) LoadFromFile(name);
  // Called with an error code, so a file that cannot be removed does not throw.
  std::filesystem::remove(name, ec);
}

}  // namespace zq::modules::ballast
