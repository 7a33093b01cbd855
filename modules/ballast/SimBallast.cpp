#include "modules/ballast/SimBallast.h"
#include "modules/ballast/Porosity.h"

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"

#include <algorithm>
#include <cmath>

#include "modules/ballast/Collision.h"
#include "modules/ballast/ContactElements.h"
#include "modules/ballast/LayerGeometry.h"
#include "modules/ballast/Overlay.h"
#include "modules/ballast/SimRigidGranule.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/rtl/Files.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "results/VarValues.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SubsystemMassRows.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/eom/TreeMassRows.h"

namespace zq::modules::ballast {

TSimBallast* CurrentBallast = nullptr;

TMotionFigures MotionFigures(const std::vector<TParticleMotion>& Particles, const TPlaneAxes& Axes) {
  TMotionFigures f;
  double mass = 0, moment = 0;
  for (const TParticleMotion& p : Particles) {
    mass += p.Mass;
    moment += p.Mass * p.Position[Axes.y];
    const double vv = p.Velocity.mul(p.Velocity);
    f.KineticFigure += p.Mass * vv + p.Moment * p.Omega * p.Omega;
    f.MaxSpeed = std::max(f.MaxSpeed, std::sqrt(vv));
    f.MeanSpeed += std::sqrt(vv);
  }
  if (!Particles.empty()) f.MeanSpeed /= double(Particles.size());
  if (mass > 0) f.MeanHeight = moment / mass;
  return f;
}

TSimBallast::TSimBallast(model::TBasicElement* AParent) : sim::TSimSubsystem(AParent) {
  SetNumericEquations(true);
  CurrentBallast = this;
  // The plotted variables of kind 1000 read the figures of this layer.
  results::BallastFigure = [this](int Number) { return GetBallastVars(Number); };
}

TSimBallast::~TSimBallast() {
  if (CurrentBallast != this) return;
  CurrentBallast = nullptr;
  results::BallastFigure = nullptr;
}

void TSimBallast::StoreInitials() {
  const int n = VarCount();
  Initials.assign(size_t(2 * n), 0.0);
  for (int i = 1; i <= n; ++i) {
    Initials[size_t(i - 1)] = xss[1][i];
    Initials[size_t(n + i - 1)] = xss[2][i];
  }
}

void TSimBallast::RestoreInitials() {
  const int n = VarCount();
  if (Initials.size() != size_t(2 * n)) return;
  for (int i = 1; i <= n; ++i) {
    xss[1][i] = Initials[size_t(i - 1)];
    xss[2][i] = Initials[size_t(n + i - 1)];
  }
}

void TSimBallast::SimulationStarts(bool Start) {
  sim::TSimSubsystem::SimulationStarts(Start);
  if (!Start) {
    RestoreInitials();
    return;
  }
  // Particle i keeps its horizontal, vertical and turning coordinates at
  // 3(i - 1) + 1 .. 3.
  if (BallastPlane() != bpXY)
    for (int i = 1; i <= BallastBodyCount() && 3 * i <= VarCount(); ++i)
      if (xss[1][3 * (i - 1) + 2] > DropHeight) xss[2][3 * (i - 1) + 2] = -InitialVelocity;
  StoreInitials();
  // The run's animation windows draw the layer's overlay.
  if (InstallOverlay) InstallOverlay(*this);
}

void TSimBallast::SetIdentifierValue(const std::string& IdenName, double Value) {
  switch (PhysicsIdentifierIndex(IdenName)) {
    case 0: Parameters.cStFricBB = Value; break;
    case 1: Parameters.cSlFricBB = Value; break;
    case 2: Parameters.Frequency = Value; break;
    case 3: Parameters.DFraction = Value; break;
    default: break;
  }
}

namespace {

// Hands a value given to a "Phisics" identifier to the run's layer (the
// identifier outlives a run when the model is the editor's), after what
// the identifier told before.
struct TPhysicsIdentifierChange {
  model::TIdentifier* Identifier;
  numerics::TNotifyEvent Previous;
  void operator()(TObject* Sender) const {
    if (Previous) Previous(Sender);
    if (CurrentBallast) CurrentBallast->SetIdentifierValue(Identifier->Name(), Identifier->Value());
  }
};

}  // namespace

void TSimBallast::AddBallastIdentifiers() {
  model::TIdentifierList* list = Owner ? Owner->IdentifierList.get() : nullptr;
  if (!list) return;
  static const struct {
    const char* Name;
    const char* Comment;
  } physics[] = {
      {"_particle_f0", "Statical friction coefficient in particle-particle contact"},
      {"_particle_f", "Dynamical friction coefficient in particle-particle contact"},
      {"_particle_k", "Contact frequency in particle-particle contact, N/m"},
      {"_particle_beta", "Damping ratio in particle-particle contact"},
  };
  // A model that has the page (opened again, or saved with it) keeps it
  // and its identifiers' values.
  TListOf<model::TIdentifier>* page = nullptr;
  if (const int at = list->Pages.IndexOf("Phisics"); at < 0) {
    page = new TListOf<model::TIdentifier>();
    list->Pages.AddObject("Phisics", page);
  }
  for (const auto& p : physics) {
    model::TIdentifier* id = list->FindByName(p.Name);
    if (!id) id = list->AddIdentifier(p.Name, 1, false, model::posLast, p.Comment);
    if (page) page->Add(id);
    if (!id->OnIdentifierChanged.target<TPhysicsIdentifierChange>())
      id->OnIdentifierChanged = TPhysicsIdentifierChange{id, id->OnIdentifierChanged};
  }
  list->InvalidateDependence();
}

std::vector<TParticleMotion> TSimBallast::ParticleMotions() const {
  std::vector<TParticleMotion> list;
  const TPlaneAxes& ax = Axes();
  for (int k = 0; k < ArrayOfBody.Count() && int(list.size()) < BallastBodyCount(); ++k) {
    const auto* b = dynamic_cast<const TSimRigidGranule*>(ArrayOfBody.GetItem(k));
    if (!b) continue;
    TParticleMotion p;
    p.Mass = b->Mass();
    p.Moment = b->GetNumericInertia(ax.z);
    p.Position = b->GetRi0Body();
    p.Velocity = b->GetVi0Body();
    p.Omega = b->GetOmi0Body()[ax.z];
    list.push_back(p);
  }
  return list;
}

const TBallastInfoSettings* BallastInfoSettings = nullptr;

TMotionFigures TSimBallast::Motion() const { return MotionFigures(ParticleMotions(), Axes()); }

std::vector<TGrain*> TSimBallast::ParticleGrains() const {
  std::vector<TGrain*> list;
  if (!fCollisionHandler) return list;
  for (int i = 0; i < fCollisionHandler->GrainCount() && i < BallastBodyCount(); ++i) {
    TGrain& g = fCollisionHandler->Grains(i);
    g.Outdate();
    list.push_back(&g);
  }
  return list;
}

void TSimBallast::SetLevel0(double Value) {
  fLevel0 = Value;
  Shrinkage = ShrinkagePercent(Level, fLevel0);
}

double TSimBallast::GetGlobalPorosity() {
  shell = SurfaceProfile(ParticleGrains(), BoxWidth, shellN);
  Level = ProfileLevel(shell);
  Shrinkage = ShrinkagePercent(Level, fLevel0);
  Porosity = PorosityPercent(fCollisionHandler ? fCollisionHandler->ComSquare : 0, ProfileArea(shell, BoxWidth));
  return Porosity;
}

double TSimBallast::GetLocalPorosity() {
  const TBallastInfoSettings* s = BallastInfoSettings;
  if (!s || !s->LocalPorosity) return 0;
  if ((s->Xe - s->Xb) * (s->Ye - s->Yb) == 0) return 0;
  LocalPorosity = LocalPorosityPercent(ParticleGrains(), s->Xb, s->Xe, s->Yb, s->Ye);
  return LocalPorosity;
}

void TSimBallast::SetColoration() {
  DisplayColors.clear();
  const TPlaneAxes& ax = Axes();
  const int n = BallastBodyCount();
  for (int k = 0; k < ArrayOfBody.Count(); ++k) {
    const auto* b = dynamic_cast<const TSimRigidGranule*>(ArrayOfBody.GetItem(k));
    if (!b) continue;
    const int i = int(DisplayColors.size());
    std::array<float, 4> c = b->pColor;
    if (BallastInfoSettings && i < n) {
      TParticleLook p;
      p.OwnColor = b->pColor;
      p.ForceFactor = b->ForceFactor;
      const numerics::TVector3 v = b->GetVi0Body();
      p.SpeedA = v[ax.x];
      p.SpeedB = v[ax.y];
      p.Mass = b->Mass();
      if (fCollisionHandler && i < fCollisionHandler->GrainCount()) {
        TGrain& g = fCollisionHandler->Grains(i);
        p.Circle = g.gType() == gtCircle;
        if (g.gType() == gtPolygon) p.VertexCount = static_cast<TPolygon&>(g).N();
        p.Density = g.Density;
        p.Area = g.Square;
      }
      for (int ch = 0; ch < 3; ++ch) c[size_t(ch)] = float(ChannelValue(Coloration, ch, p));
      c[3] = 0;
    }
    DisplayColors.push_back(c);
    // The body's picture takes the colour.
    if (b->ParentBody && Owner)
      if (auto* go = dynamic_cast<graphics::TGraphicObject*>(Owner->GOList.GetItem(b->ParentBody->BodyGOIndex()));
          go && go->GEList.Count() > 0) {
        graphics::TMaterial& m = go->GEList[0]->Material;
        m.Diffuse = c;
        m.Ambient = {0, 0, 0, 0};
        m.Specular = {0, 0, 0, 0};
      }
  }
}

double TSimBallast::GetBallastVars(int Index) {
  switch (Index) {
    case 1: return GetGlobalPorosity();
    case 2: return GetLocalPorosity();
    case 3: return MotionFigures(ParticleMotions(), Axes()).MeanHeight;
    case 4: return MotionFigures(ParticleMotions(), Axes()).KineticFigure;
    case 5: return MotionFigures(ParticleMotions(), Axes()).MaxSpeed;
    case 6: return Shrinkage;
    default: return 0;
  }
}

void TSimBallast::ApplyBlockProfile() {
  const int n = SizeCount();
  if (!MassIndxHor || !MassIndxVert || n <= 0) return;
  std::vector<int32_t> first;
  BlockProfile(n, first);
  static thread_local std::vector<int32_t> bound;
  const bool tree = sim::BodyTreeMassBounds(*this, n, bound);
  for (int i = 1; i <= n; ++i) {
    if (tree && bound[size_t(i)] > 0) first[size_t(i - 1)] = std::min(first[size_t(i - 1)], bound[size_t(i)]);
    MassIndxHor[i] = first[size_t(i - 1)];
    MassIndxVert[i] = i;
  }
  // Each column reaches down to the last row that starts at or before it.
  for (int i = 1; i <= n; ++i)
    for (int j = MassIndxHor[i]; j < i; ++j) MassIndxVert[j] = std::max(MassIndxVert[j], int32_t(i));
}

void TSimBallast::SetNumericEquations(bool Value) {
  sim::TSimSubsystem::SetNumericEquations(Value);
  if (Value) ApplyBlockProfile();
}

void TSimBallast::GetHorPrifile(int GSize, std::vector<int32_t>& GMassHor) { BlockProfile(GSize, GMassHor); }

void TSimBallast::FillMassMatr(std::vector<std::vector<double>>& GMassMatrix) { ClearBlockLowerTriangle(GMassMatrix); }

namespace {

// A refusal is never empty, even before the texts are loaded.
std::string RefusalText(int N, const char* Plain) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? std::string(Plain) : t;
}

}  // namespace

std::string BallastRefusal(const std::vector<sim::TSimSubsystem*>& Subsystems) {
  int found = 0;
  for (size_t i = 1; i < Subsystems.size(); ++i) {
    const auto* b = dynamic_cast<const TSimBallast*>(Subsystems[i]);
    if (!b) continue;
    const std::string name = b->Owner ? b->Owner->Name() : std::string();
    if (!b->LayerFileRefusal.empty()) return b->LayerFileRefusal;
    if (++found > 1) return Format(RefusalText(92761, "A run takes one ballast layer (%s is a second one)."), {name});
    if (i != 2)
      return Format(RefusalText(92760, "The ballast layer %s must be simulation subsystem 2, not %s."),
                    {name, IntToStr(int(i))});
  }
  return {};
}

void InitBallastSimulationUnit() {
  sim::SimSubsystemClasses[int(model::ssBallast)] = [](model::TZQMBSObject* Input) -> sim::TSimSubsystem* {
    auto ss = std::make_unique<TSimBallast>(Input);
    // The layer's configuration stored beside the model, then a layer
    // generated from it.
    const std::string last =
        IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(base::DataDirectory) + sim::SimulationModelName) +
        "last.blt";
    // A file that cannot be read as written is told; a person at the
    // window may go on with a layer generated from the parameters, an
    // unattended run is refused with the file and the place.
    if (FileExists(last) && !ss->LoadFromFile(last) && (sim::UnattendedModelRun || base::IsUnattendedRun()))
      ss->LayerFileRefusal = ss->LoadRefusal;
    // The run copies the identifier values of the models after it made
    // the subsystems: the page's identifiers are among them.
    ss->AddBallastIdentifiers();
    ss->GenerateLayer();
    ss->CalcCounts();
    ss->InputModel();
    ss->ApplyBlockProfile();
    ss->RestoreStoredState();
    InstallBallastForcePass();
    return ss.release();
  };
  // A configuration set keeps the layer in its ".blt": written from the
  // run's ballast, and read into it the layer is generated again from the
  // file (a set without the file leaves the layer as it is; a file that
  // cannot be read is told and generates nothing).
  sim::FullCfgWriters.Ballast = [](const std::string& FileName) {
    if (CurrentBallast) CurrentBallast->SaveToFile(FileName);
  };
  sim::FullCfgReaders.Ballast = [](const std::string& FileName) {
    TSimBallast* B = CurrentBallast;
    if (!B || !FileExists(FileName)) return;
    if (B->LoadFromFile(FileName)) RegenerateLayerInRun(*B, false);
  };
  // The layer's mass pass writes the 3x3 blocks of its grains (and what
  // its body tree couples) only: the solver reads each row from its block.
  sim::MassFollowsBodyTree = [](const sim::TSimSubsystem& ss) { return dynamic_cast<const TSimBallast*>(&ss) != nullptr; };
  // Its matrix rows hold only what is written or read: from the first
  // column its body tree couples, or its profile, whichever comes first,
  // and reaching the rows its profile reads down each column.
  // Other subsystems keep what the hook gave them before.
  sim::SubsystemMassRowStarts = [previous = sim::SubsystemMassRowStarts](const sim::TSimSubsystem& ss, int n,
                                                                         std::vector<int32_t>& Starts) {
    static thread_local std::vector<int32_t> bound;
    if (!dynamic_cast<const TSimBallast*>(&ss)) return previous ? previous(ss, n, Starts) : false;
    if (!ss.MassIndxHor || !ss.MassIndxVert || !sim::BodyTreeMassBounds(ss, n, bound)) return false;
    Starts.assign(size_t(n), 1);
    for (int i = 1; i <= n; ++i) {
      const int32_t b = bound[size_t(i)];
      Starts[size_t(i - 1)] = std::clamp(b > 0 ? std::min(b, ss.MassIndxHor[i]) : ss.MassIndxHor[i], 1, i);
    }
    for (int j = 1; j <= n; ++j)
      for (int l = j + 1; l <= std::min(n, int(ss.MassIndxVert[j])); ++l)
        Starts[size_t(l - 1)] = std::min(Starts[size_t(l - 1)], int32_t(j));
    return true;
  };
  // Every model read says anew whether it runs a ballast layer.
  sim::MainObjectHooks.CheckSubsystems = [] {
    bool present = false;
    for (sim::TSimSubsystem* ss : sim::SimSubsystems) present = present || dynamic_cast<TSimBallast*>(ss);
    sim::BallastModel = present;
    if (sim::MainObject) sim::MainObject->BallastPresent = present;
    return BallastRefusal(sim::SimSubsystems);
  };
}

}  // namespace zq::modules::ballast
