#pragma once
// The contact of two parametric surfaces, one on each body.
//
// TPCForce pairs small pieces of the two surfaces with a rough search over
// two bounding-sphere trees (repeated only when the bodies have moved
// noticeably since the last search) and then, by the run-wide contact
// computation type of the simulation model, finds point contacts by Newton
// iteration on the four surface parameters (pct0D), traces contact curves
// with patches and line forces (pct1D), or computes nothing (pct2D).
//
// Each contact found is a TSingleParContactPoint; the normal force follows
// the linear or the Hertz law (point contacts) or a line stiffness (contact
// curves) and goes to body 2, its opposite to body 1. No evaluation lets a
// value that is not finite reach the bodies: a Newton step, a patch or a
// Hertz force that is not finite gives no contact or no force.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/data/DataSets.h"
#include "numerics/VecMat3D.h"
#include "sim/contact/parametric/BoundingTree.h"
#include "sim/contact/parametric/HertzTables.h"
#include "sim/contact/pointsets/SinglePointContact.h"
#include "sim/core/model/SimElements.h"

namespace zq::graphics {
class TGraphicElement;
class TSingleParSf;
}  // namespace zq::graphics

namespace zq::model {
class TContParametric;
}

namespace zq::sim {

class TPCForce;

enum TParContactModelType { pcmtLinear = 0, pcmtHertz = 1 };

// The difference step of surface evaluations and its factors 1/(2h), 1/h².
inline constexpr double SurfaceDiffStep = 1e-5;
inline constexpr double SurfaceDiff1 = 49999.99999999999;
inline constexpr double SurfaceDiff2 = 9999999999.999998;

// A·x = b (rows of A, n <= 4 unknowns, x into b) by the Gauss-Jordan
// elimination with tolerance 0, which passes over a column without pivot;
// false when the solution is not finite.
bool SolveParContactNewton(double A[4][4], double b[4], int n);

// One surface evaluation: the point in the element's own frame and
// globally, the first derivatives by p1 (Du) and p2 (Dv), the normal
// Du × Dv (not normalised) and the second derivatives (Duv and Dvu are two
// difference formulas of the mixed one), all in global axes.
struct TSurfacePointData {
  numerics::TVector3 LocalPoint{0.0}, Point{0.0}, Du{0.0}, Dv{0.0}, Normal{0.0};
  numerics::TVector3 Duu{0.0}, Duv{0.0}, Dvu{0.0}, Dvv{0.0};
};

// One contact-curve or patch point, and the point of a point contact.
struct TSimpleContactPoint {
  std::array<double, 4> uv{};  // p1, p2 of surface 1, p1, p2 of surface 2
  numerics::TVector3 Normal{0.0};
  numerics::TVector3 pro1{0.0}, pro2{0.0};  // in the elements' own frames
  numerics::TVector3 cPoint0{0.0};           // global
  numerics::TVector3 NForce{0.0}, FrForce{0.0};
  bool InContact = false;
  double Penetration = 0;  // positive when the surfaces overlap
  double PatchWidth = 0;
  numerics::TVector3 PatchVector{0.0};
  numerics::TVector3 v12{0.0};  // body 2's contact point's velocity minus body 1's
};

// The local second-order analysis of the two surfaces at a contact and the
// approximate patch (arrays by surface 1..2, index 0 unused).
struct TApproxCPatchData {
  numerics::TVector3 ex{0.0}, ey{0.0}, ez{0.0};
  double sa = 0, ca = 1;
  double xa = 0, ya = 0, za = 0, xb = 0, yb = 0, zb = 0;
  std::array<std::array<double, 5>, 3> Gamma{};  // [surface][1..4]
  std::array<double, 3> Uxxi{}, Uxyi{}, Uyyi{};
  std::array<std::array<double, 3>, 3> Curvaturei{};  // [surface][1..2]
  std::array<double, 3> Alphai{};
  double Uxx = 0, Uxy = 0, Uyy = 0;
  double a = 0, b = 0;
  numerics::TVector3 ra{0.0}, rb{0.0};
  TSimpleContactPoint SfPoint;
  double du1a = 0, du2a = 0, dp1a = 0, dp2a = 0, du1b = 0, du2b = 0, dp1b = 0, dp2b = 0;
  std::array<numerics::TVector3, 3> Beta1{}, Beta2{};
  std::array<double, 3> exki{}, eyki{};
  std::array<double, 3> T11z{}, T12z{}, T22z{};

  // Parameters of surface sfIndex (1 or 2) at the end of the shorter
  // semi-axis, and the unit direction of that increment; any other index
  // leaves the outputs as they are.
  void StartP(int sfIndex, double& p1, double& p2) const;
  void StartEP(int sfIndex, double& ep1, double& ep2) const;
};

// One contact of a parametric contact.
class TSingleParContactPoint : public TSinglePointContact {
  ZQ_CLASS(TSingleParContactPoint, TSinglePointContact)
 public:
  explicit TSingleParContactPoint(TPCForce* aOwner);

  // The local frame and form of surface a from its evaluation Data: the
  // tangents in the frame, the map from local displacements to parameter
  // increments, the normal parts of the second derivatives and (Full) the
  // second-order form. False, with the run stopped (code 1000, the text in
  // the run's error text) when the tangents are parallel in the contact
  // plane.
  bool LocalSurfaceForm(int a, const TSurfacePointData& Data, bool Full);
  // Principal curvatures of both surfaces and the approximate patch of a
  // point contact from SFData and SimpleContactPoint. Nothing changes
  // beyond the frame and forms when the relative form is not positive.
  // False when the curvatures could not be formed (a degenerate surface).
  bool ComputeApproxPatchData();
  // The half-width across a contact curve at surface a (the non-sliding
  // one) from its evaluation and the sliding surface's along-curve one.
  void ComputePatchWidth(int a, const TSurfacePointData& OtherData, const TSurfacePointData& SlidingData, double pen);
  // Outlines for drawing: the approximate patch (an ellipse of at least 21
  // points for a point contact, the band around a contact curve), and the
  // exact boundary of the overlap (true when one was produced).
  void ComputeApproxContactPatch(std::vector<numerics::TVector3>& aPoints, int& pCount) const;
  bool ComputeContactPatch(std::vector<numerics::TVector3>& aPoints, int& pCount);

  TPCForce* CForce = nullptr;
  numerics::TMatrix3 AC10 = numerics::TMatrix3(1.0);
  THerzInpQuantities HerzInpQuantities;
  THerzOutQuantities HerzOutQuantities;
  numerics::TVector3 ParNormal{0.0}, ParR2{0.0};
  int StartCurvePointIndex = 0, CurvePointCount = 0;
  int StartContactPointIndex = 0;
  TSimpleContactPoint SimpleContactPoint;
  int ContactPointCount = 0;
  TApproxCPatchData ApproxCPatchData;
  std::array<TSurfacePointData, 3> SFData{};  // [1], [2]
};

// The parameter set of parametric contacts: "fraction_rough", the curve
// step as a fraction of the search distance (0.1). A value that is not
// above 0 is refused where it is read (the set keeps its value, with a
// warning): a zero step would trace a curve for ever.
class TPContactData : public model::TCustomDataSet {
  ZQ_RW_CLASS(TPContactData, model::TCustomDataSet)
 public:
  explicit TPContactData(TObject* P = nullptr);
  void InitData(int Index, model::TCustomData* Item) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The value of real parameter 0 (0 when absent).
  double FractionRough();
};

// The normal force law new parametric contacts take (the Hertz law; the
// batch runner's command line may choose the linear one).
extern TParContactModelType DefaultParContactModelType;

// The parameter set of the program and the switch of approximate patches
// of point contacts (off at load).
TPContactData& ParContactData();
extern bool ApproxPointPatch;
// The time in milliseconds the last exact patch of each point contact took
// to compute, entry i for contact i of its element (the animation windows
// fill it as they draw the patches).
extern std::vector<double> ContactPatchTiming;

class TPCForce : public TSimAppliedForce {
  ZQ_CLASS(TPCForce, TSimAppliedForce)
 public:
  // AParent: the input contact element (its data a TContParametric).
  explicit TPCForce(model::TBasicElement* AParent = nullptr);
  ~TPCForce() override;

  void Init() override;
  void Compute() override;
  void SimulationStart();

  // The motion gate and, when it opens, the rough search; true when a new
  // search was made.
  bool ComputeIntersection();
  // Surface Index2 of list Index1 (0 body 1, 1 body 2); null otherwise.
  graphics::TSingleParSf* GetSimSF(int Index1, int Index2) const;
  void EvaluateSurface(int a, TSurfacePointData& Data, double p1, double p2, bool Full);
  numerics::TVector3 SurfacePoint(int a, double p1, double p2);
  bool NormalReversed(int a) const;
  void UpdateSurfacePlacements();
  void SetContactCount(int N);
  bool IsNewSearchPoint(const numerics::TVector3& P) const;
  void ComputePointContacts();
  bool SolvePointContact(TSingleParContactPoint& Point);
  // From the parameters Uv of a rough pair, steps node by node over the
  // surfaces' parameter grids (eight neighbours each) to the point of
  // surface 1 deepest behind surface 2's tangent plane at its foot, and to
  // that foot on surface 2. Cell is then the diagonal of surface 1's grid
  // cell there; false without a grid to walk.
  bool WalkToDeepestPoint(std::array<double, 4>& Uv, double& Cell);
  // The least-squares parameter increments of surface evaluation Data for
  // a displacement D; zero when the tangents' system is singular.
  static void DisplacementToParameters(const TSurfacePointData& Data, const numerics::TVector3& D, double& dp1,
                                       double& dp2);
  // Newton on surface a's parameters and a shift of the other surface's
  // along (d1, d2) to a common point; true with Rec filled.
  bool SolveIntersectionPoint(int a, TSimpleContactPoint& Rec, double d1, double d2);

  // ---- contact curves
  void EvaluateSurfaceAlong(int a, TSurfacePointData& Data, double p1, double p2, bool AlongP1);
  bool SolveCurvePoint(double& u1, double& v1, double& u2, double& v2, int CurveIndex, bool FreeIsP1,
                       int& Iterations, TSimpleContactPoint& Rec, bool WithPatch);
  bool AdvanceSlidingParameter(double& u1, double& v1, double& u2, double& v2, double Step);
  void ComputeContactCurves();
  void ApplyLineForces();

  // Adds the normal stiffness and damping of a contact at the global point
  // Point0 with the unit normal n to the Jacobian blocks J11 (as the point
  // contacts of the basic contacts do); Compute puts them on the bodies.
  void AddNormalJacobian(const numerics::TVector3& Point0, const numerics::TVector3& n, double Stiffness,
                         double Damping);
  // The body-frame point of an element-frame point of surface a.
  numerics::TVector3 BodyPointOf(int a, const numerics::TVector3& LocalPoint) const;
  TSingleParContactPoint& Contact(int i) { return *ContactArray[size_t(i)]; }
  int ContactCount() const { return fNContacts; }
  TParContactModelType ParContactModelType() const { return fParContactModelType; }
  void SetParContactModelType(TParContactModelType Value) { fParContactModelType = Value; }

  numerics::TVector3 r12Prev{1e10, 0, 0};
  numerics::TMatrix3 A21Prev = numerics::TMatrix3(0.0);
  numerics::TMatrix3 A21 = numerics::TMatrix3(1.0);
  std::vector<graphics::TSingleParSf*> SimSf1, SimSf2;
  model::TContParametric* ContParametric = nullptr;
  std::array<std::array<double, 3>, 3> pMin{}, pMax{};  // [surface][parameter]
  std::array<graphics::TGraphicElement*, 3> CoorByPar{};
  std::array<std::array<numerics::TVector3, 9>, 3> pArr{};
  std::array<numerics::TMatrix3, 3> A0i{numerics::TMatrix3(1.0), numerics::TMatrix3(1.0), numerics::TMatrix3(1.0)};
  std::array<numerics::TVector3, 3> r0i{};
  // The element's full placement in its body, per surface.
  std::array<numerics::TMatrix3, 3> Ei{numerics::TMatrix3(1.0), numerics::TMatrix3(1.0), numerics::TMatrix3(1.0)};
  std::array<numerics::TVector3, 3> ei{};
  int NCurvePoints = 0, NCurveContactPoints = 0;
  int SlidingCurveIndex = 2;
  bool SlidingP1 = false;
  int pSlidingIndex = 4;
  int lSearchCount = 0;
  std::vector<numerics::TVector3> hPoints;
  int NContactOld = 0;
  TPCBoundingTree Tree1, Tree2;
  TPCNodeList List1, List2;
  std::vector<std::unique_ptr<TSingleParContactPoint>> ContactArray;
  double MinContactDist = 0.1;
  double ElastMod1 = 2.1e11, ElastMod2 = 2.1e11;
  double PoissonR1 = 0.25, PoissonR2 = 0.25;
  std::vector<TSimpleContactPoint> SCurvePoints, SContactPoints;
  // Rough searches made and gate checks passed over (statistics).
  int SearchCount = 0, SkippedSearchCount = 0;
  // A point contact of this evaluation put its blocks into J11.
  bool JacobianAdded = false;

 private:
  TParContactModelType fParContactModelType = pcmtHertz;
  int fNContacts = 0;

  // Global orientation (A_i0) and origin of body i (1 or 2).
  numerics::TMatrix3 BodyA(int i) const;
  numerics::TVector3 BodyR(int i) const;
  // The element-frame point of surface a rotated into global axes.
  numerics::TVector3 Rotated(int a, double p1, double p2);
  void AppendSearchPoint(const numerics::TVector3& P);

  // State of the curve pass.
  void EndCurveDirection(bool& Done);
  bool IsTracedCurvePoint(const TSimpleContactPoint& Rec) const;
  void ScanCurveMaxima();
  void TracePatch(int k);
  bool EndPatchDirection(int k);
  double SlidingValue(const TSimpleContactPoint& Rec) const { return Rec.uv[size_t(pSlidingIndex - 1)]; }
  TSimpleContactPoint& NextCurvePoint();
  TSimpleContactPoint& NextPatchPoint();
  std::array<double, 4> cuv{};  // current parameters of the pass
  double cStep = 0;
  int cCount = 0;  // points of the current curve
  bool cFirstDirection = true;
  double cPatchStep = 0;
};

}  // namespace zq::sim
