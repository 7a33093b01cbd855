#pragma once
// One network of air: rigid chambers, line nodes and the connections between
// them, plus the exhaust node (the atmosphere). It reads and writes itself
// as the "with pneumatic_system;" record, and in a run computes at every
// force evaluation the masses and pressures of its chambers and the
// pressures of its line nodes, closes every accepted step, and keeps the air
// mass of each closed group of chambers constant.
//
// The record:
//   with pneumatic_system;
//     name="PS 1";
//     enabled=true;
//     nnodes=<N>;
//     node_pressure=<p1>,...,<pN>;           (gauge Pa; only with line nodes)
//     rigid_chamber_data=<V>,<p0>,<n>;       (one line each; an empty line
//                                             when there is none)
//     orifice_data=<d mm>,<coefficient>,<b>; (one block per connection:
//     node1="Rigid chamber1";                 lines, orifices, valves,
//     node2="Node 1";                         compressors)
//     hcv_model="<name>";                    (a valve's own statements,
//     hcv_state=<mode>;                       then its handle variable's
//     hcv_state_ident=<identifier>;           "with grvar;" record)
//     compressor_model="<name>";             (a compressor's own)
//     compressor_pmin=<MPa>; compressor_pmax=<MPa>;
//   with localend;

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/pneumatics/network/PSElements.h"
#include "modules/pneumatics/network/PSValves.h"
#include "numerics/DyxSt.h"

namespace zq {
class TStringList;
}
namespace zq::base {
class TReadUtil;
}
namespace zq::numerics {
class TMatrixProfiled;
}
namespace zq::sim {
class TODESolver;
}

namespace zq::modules::pneumatics {

// The times of the tree whose steps a system's masses are integrated over.
struct TPSStepTimes {
  double Time = 0;             // the tree's time
  double TimePrevious = 0;     // the time of its previous accepted step
  double IntegrationStep = 0;  // the step being made
};

// A group of chambers and lines joined by connections.
class TSubPS {
 public:
  // Collects the group from Node on, depth first (marks the nodes).
  void GetElements(TPSCustomNode* Node);
  void ComputeMass();
  // Scales the group's chambers to the reference mass; a group without
  // chamber air (a pressure clamped to 0) is left as it is.
  void CorrectMass();

  double LineMass0 = 0, ChamberMass0 = 0, LineMass = 0, ChamberMass = 0;
  std::vector<TPSCustomElement*> Elements;
};

class TPSSimAirSpring;
class TPSVarInfo;

class TPneumaticSystem {
 public:
  // Name "PS <n>" with n = Count + 1 (Count: the systems already listed).
  explicit TPneumaticSystem(int Count = 0);
  ~TPneumaticSystem();
  TPneumaticSystem(const TPneumaticSystem&) = delete;
  TPneumaticSystem& operator=(const TPneumaticSystem&) = delete;

  // ---- the record
  void Save(std::vector<std::string>& Lines) const;
  // Reads the statements after the header; returns the keyword number of
  // the header that ends the record (its statement in S), 0 at the end of
  // the text. "with localend;" does not end it. A key that is not the
  // record's is reported (text 347) and skipped.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S);
  // False for a key the record does not take.
  bool ReadParameter(const std::string& Key, const std::string& Value, int& Err);
  // Copies Source through its record text.
  void Assign(const TPneumaticSystem& Source);
  // The node a name of the record stands for ("Node k", "Rigid chamber k"),
  // or null.
  TPSCustomNode* NameToNode(const std::string& Name) const;
  // The rigid-chamber lines of the record as one text (CR LF between).
  std::string RigidChamberData() const;

  // ---- structure
  // The line nodes a system takes ("nnodes" past it is refused on reading,
  // with the file, line, key and this bound). Every line node is a row of
  // the static system solved at each force evaluation (advanced
  // computation) or each step end. A vehicle's network holds a few line
  // nodes per car (a train's brake pipe of some tens of cars: tens to a few
  // hundred), so the bound leaves room for a network several times that
  // size while a mistyped count cannot take the memory.
  static constexpr int kMaxLineNodes = 1000;
  // The static system of the advanced computation is solved dense up to
  // this many equations; from there on in profile form: its equations
  // ordered by reverse Cuthill-McKee so that a connection's two rows lie
  // close together, then a profile LU without pivoting (numerics/ProfileLU),
  // whose work and memory grow with the network's size times the square of
  // its bandwidth instead of its cube. Each profile solve is checked by its
  // residual; one whose backward error is not at rounding level (a pivot too
  // small for elimination without exchanges) is solved again dense.
  static constexpr int kProfileFrom = 48;
  // The number of equations from which this system solves in profile form
  // (a seam for tests and benchmarks that compare both solves).
  int ProfileFrom = kProfileFrom;
  // True while the run's static system is held in profile form.
  bool ProfileSolve() const { return fProfiled; }
  // Profile solves whose residual sent them to the dense solve, this run.
  int DenseFallbacks = 0;
  int NNodes() const { return int(NodeList.size()); }
  // Appends line nodes, or detaches and frees the last ones.
  void SetNNodes(int N);
  // Clears every end of every connection that is Node.
  void RemoveNode(TPSCustomNode* Node);
  // Frees the rigid chamber at Index after detaching it.
  void DeleteRigidChamber(int Index);
  int ConnectionCount() const;
  TPSConnection* GetConnection(int Index) const;  // null out of range
  int PSNodeCount() const { return int(ChamberList.size() + NodeList.size()); }
  TPSCustomNode* GetPSNode(int Index) const;
  int LocalNodeCount() const { return int(RigidChamberList.size() + NodeList.size()); }
  TPSCustomNode* GetLocalNodeElement(int Index) const;
  TPSRigidChamber* GetRigidChamber(int Index) const;  // null out of range
  TPSLine* GetLine(int Index) const;                  // null out of range
  double TotalAirMass() const;
  double GetLineAirMass() const;

  // ---- start values
  int InitialCount() const { return LocalNodeCount(); }
  std::string GetInitialName(int Index) const;
  double GetInitialValue(int Index) const;  // MPa
  void SetInitialValue(int Index, double Value);

  // The value of a pneumatic variable of one of this system's elements in
  // its units (PSVarInfo.cpp); 0 for a disabled system, an element or
  // component it does not have, or an element without an end the value
  // needs.
  double ComputeVariable(const TPSVarInfo& Var) const;

  // ---- run
  void SimulationStart(bool Start);
  void ComputeStartPressures();
  // One force evaluation; with the dynamic lines' solver, the lines and
  // line nodes first take its predicted state, and the lines take the
  // pressures found at their ends.
  void Compute(sim::TODESolver* Solver = nullptr);
  void SingleStepEnd();
  void CorrectMasses();
  // Every connection's check; false when one failed.
  bool Verify(std::vector<std::string>& Messages);
  // Rigid chambers joined to air springs take their present gauge pressure
  // as start pressure.
  void AcceptActualState();
  // Some connection ends at the spring's chamber.
  bool ASTIncluded(TPSSimAirSpring& Spring) const;

  // ---- the share of the dynamic lines' ODE system: one algebraic state
  // (a pressure) per line node, after ConstrainStartIndex states.
  // Numbers the PS nodes' ConstraintIndex (line nodes only); 0 when disabled.
  int ConstraintSize();
  // Start pressures, and the line nodes' states, zero weights and matrix
  // profiles: a node's row and column reach back to the first state of
  // the dynamic lines ending at it (none: a row of its own).
  void InitODE(sim::TODESolver& Solver, numerics::TMatrixProfiled& Matrix);
  void ComputeODEConstraints(sim::TODESolver& Solver, numerics::MatrRPtr M, numerics::VectRPtr B, bool ComputeMatrix);
  // The line nodes' pressures from the solver's vector X.
  void TakeNodePressures(numerics::VectRPtr X);
  int ConstrainStartIndex = 0;

  std::string Name;
  bool Enabled = true;
  bool ShouldStartPressure = false;
  double TotalMass0 = 0;
  // The air of chambers and lines at the run's first step end (0 before
  // it): what a report counts the change from, whether or not the system
  // keeps its air (TotalMass0 follows a system with valves or compressors
  // from step end to step end).
  double FirstStepEndMass = 0;
  TPSConnection* LastConnection = nullptr;
  int NEquations = 0;
  bool ConstantMass = true;
  std::unique_ptr<TPSCustomNode> Exhaust;
  std::vector<std::unique_ptr<TPSLine>> LineList;
  std::vector<std::unique_ptr<TPSOrifice>> OrificeList;
  std::vector<std::unique_ptr<TPSRigidChamber>> RigidChamberList;
  std::vector<std::unique_ptr<TPSNode>> NodeList;
  std::vector<std::unique_ptr<TPSHCV>> HCVList;
  std::vector<std::unique_ptr<TPSCompressor>> CompressorList;
  std::vector<TPSChamber*> ChamberList;  // not owned, collected at run start
  std::vector<std::unique_ptr<TSubPS>> SubPSList;
  // The tree's times (the first tree's while unset: a test seam).
  std::function<TPSStepTimes()> TreeTimes;
  TPSStepTimes Times() const;
  // Passes of the last Newton iteration of Compute and of the step end.
  int LastIterations = 0;

  // Static system, allocated at run start (1-based).
  numerics::MatrRPtr QMatr;
  numerics::VectRPtr QVect, hQVect;

 private:
  // The "with grvar;" record just begun: the handle variable of the valve
  // read last.
  void ReadHandleVariable(base::TReadUtil& Reader);
  void FreeStaticSystem();
  void Newton();
  void StepEndNodes();
  void NodeBalances(numerics::VectRPtr Into);
  void ClearConnections();
  template <class F>
  void ForEachConnection(F&& f) const;
  // The rows of the static system in dense form (allocated for the dense
  // solve only).
  void AllocateDenseRows();
  // Orders the equations and lays out the profile form (run start).
  void SetUpProfile();
  // Zeroes the static matrix before a Newton pass.
  void ClearStaticMatrix(int N);
  // Solves QMatr x = QVect into QVect (the dense form through the run
  // services, the profile form here).
  void SolveStatic(int N, int& OK);
  std::vector<std::vector<double>> fRows;
  std::vector<double> fVect, fHVect;
  std::vector<numerics::VectRPtr> fRowPtrs;
  // Newton's pressures before the last correction and the correction taken.
  std::vector<double> fBefore, fTaken;
  // The profile form: row i holds columns fRowStart[i]..fRowEnd[i] (the row
  // left of the diagonal from fRowStart[i], the upper part the columns j
  // with fColStart[j] <= i); all rows in one block. A copy of the
  // assembled matrix and right-hand side is kept for the residual check.
  bool fProfiled = false;
  std::vector<double> fBlock, fBlockCopy, fRhsCopy;
  std::vector<numerics::VectRPtr> fProfileRows, fCopyRows;
  std::vector<int32_t> fRowStart, fColStart, fRowEnd;
  // The dense form's row of each profile row (the PS node order), and the
  // right-hand side in that order, for the dense solve of a refused one.
  std::vector<int32_t> fDenseRow;
  std::vector<double> fDenseRhs;
};

}  // namespace zq::modules::pneumatics
