#include "modules/pneumatics/network/PneumaticSystem.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "base/BadValuePlace.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PSRun.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "numerics/Gauss.h"
#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"
#include "numerics/RowMatrices.h"
#include "sim/integration/integrators/ODESolver.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/VariableInfo.h"

namespace zq::modules::pneumatics {

namespace {

bool IsHeaderStatement(const std::string& S) { return S.size() >= 5 && S.compare(0, 5, "with ") == 0; }

// The integer after a name's prefix, or 0 when there is none.
int NumberAfter(const std::string& Name, size_t Prefix) {
  int32_t err = 0;
  const std::string rest = LowerCase(Trim(Name.substr(Prefix)));
  if (rest.empty()) return 0;
  const int32_t k = base::ReadIntegerValue(rest, err);
  return err ? 0 : k;
}

template <class List>
void EmptyLocalLists(const List& L) {
  for (const auto& n : L) n->LocalLineList.clear();
}

}  // namespace

// ---------------------------------------------------------------- groups

void TSubPS::GetElements(TPSCustomNode* Node) {
  if (!Node || Node->Marked) return;
  Node->Marked = true;
  Elements.push_back(Node);
  for (TPSConnection* c : Node->LocalLineList) {
    if (auto* line = dynamic_cast<TPSLine*>(c)) {
      if (!line->Enabled()) continue;
      if (std::find(Elements.begin(), Elements.end(), line) == Elements.end()) Elements.push_back(line);
    }
    GetElements(c->GetNode(1) == Node ? c->GetNode(2) : c->GetNode(1));
  }
}

void TSubPS::ComputeMass() {
  ChamberMass = LineMass = 0;
  for (TPSCustomElement* e : Elements) {
    if (auto* ch = dynamic_cast<TPSChamber*>(e))
      ChamberMass += ch->AirMass;
    else if (auto* line = dynamic_cast<TPSLine*>(e))
      LineMass += line->AirMass;
  }
}

void TSubPS::CorrectMass() {
  ComputeMass();
  // A group whose chambers hold no air (a pressure clamped at 0 after a
  // failed iteration) cannot be scaled.
  if (!(ChamberMass > 0)) return;
  const double x = (LineMass0 + ChamberMass0 - LineMass) / ChamberMass;
  for (TPSCustomElement* e : Elements)
    if (auto* ch = dynamic_cast<TPSChamber*>(e)) ch->SetAirMass(ch->AirMass * x);
}

// ---------------------------------------------------------------- system

TPneumaticSystem::TPneumaticSystem(int Count) : Name("PS " + std::to_string(Count + 1)) {
  Exhaust = std::make_unique<TPSCustomNode>(nullptr);
  Exhaust->SetPressure(AtmosphericPressure);
}

TPneumaticSystem::~TPneumaticSystem() = default;

TPSStepTimes TPneumaticSystem::Times() const {
  if (TreeTimes) return TreeTimes();
  return RunServices().TreeTimes ? RunServices().TreeTimes() : TPSStepTimes{};
}

template <class F>
void TPneumaticSystem::ForEachConnection(F&& f) const {
  for (const auto& c : LineList) f(static_cast<TPSConnection*>(c.get()));
  for (const auto& c : OrificeList) f(static_cast<TPSConnection*>(c.get()));
  for (const auto& c : HCVList) f(static_cast<TPSConnection*>(c.get()));
  for (const auto& c : CompressorList) f(static_cast<TPSConnection*>(c.get()));
}

int TPneumaticSystem::ConnectionCount() const {
  return int(LineList.size() + OrificeList.size() + HCVList.size() + CompressorList.size());
}

TPSConnection* TPneumaticSystem::GetConnection(int Index) const {
  if (Index < 0) return nullptr;
  size_t i = size_t(Index);
  if (i < LineList.size()) return LineList[i].get();
  i -= LineList.size();
  if (i < OrificeList.size()) return OrificeList[i].get();
  i -= OrificeList.size();
  if (i < HCVList.size()) return HCVList[i].get();
  i -= HCVList.size();
  if (i < CompressorList.size()) return CompressorList[i].get();
  return nullptr;
}

TPSCustomNode* TPneumaticSystem::GetPSNode(int Index) const {
  if (size_t(Index) < ChamberList.size()) return ChamberList[size_t(Index)];
  return NodeList[size_t(Index) - ChamberList.size()].get();
}

TPSCustomNode* TPneumaticSystem::GetLocalNodeElement(int Index) const {
  if (size_t(Index) < RigidChamberList.size()) return RigidChamberList[size_t(Index)].get();
  return NodeList[size_t(Index) - RigidChamberList.size()].get();
}

TPSRigidChamber* TPneumaticSystem::GetRigidChamber(int Index) const {
  return Index >= 0 && size_t(Index) < RigidChamberList.size() ? RigidChamberList[size_t(Index)].get() : nullptr;
}

TPSLine* TPneumaticSystem::GetLine(int Index) const {
  return Index >= 0 && size_t(Index) < LineList.size() ? LineList[size_t(Index)].get() : nullptr;
}

double TPneumaticSystem::TotalAirMass() const {
  double m = 0;
  for (const TPSChamber* c : ChamberList) m += c->AirMass;
  return m;
}

double TPneumaticSystem::GetLineAirMass() const {
  double m = 0;
  for (const auto& l : LineList) m += l->AirMass;
  return m;
}

// ---------------------------------------------------------------- structure

void TPneumaticSystem::SetNNodes(int N) {
  if (N < 0) N = 0;
  while (int(NodeList.size()) < N) NodeList.push_back(std::make_unique<TPSNode>(this));
  while (int(NodeList.size()) > N) {
    RemoveNode(NodeList.back().get());
    NodeList.pop_back();
  }
  for (size_t i = 0; i < NodeList.size(); ++i) NodeList[i]->NodeIndex = int(i);
}

void TPneumaticSystem::RemoveNode(TPSCustomNode* Node) {
  // Every connection kind lets go of the node, so that none keeps a freed one.
  ForEachConnection([Node](TPSConnection* c) {
    for (int i = 1; i <= 2; ++i)
      if (c->GetNode(i) == Node) c->SetNode(i, nullptr);
  });
}

void TPneumaticSystem::DeleteRigidChamber(int Index) {
  if (Index < 0 || size_t(Index) >= RigidChamberList.size()) return;
  RemoveNode(RigidChamberList[size_t(Index)].get());
  RigidChamberList.erase(RigidChamberList.begin() + Index);
}

TPSCustomNode* TPneumaticSystem::NameToNode(const std::string& NodeName) const {
  const std::string name = LowerCase(Trim(NodeName));
  if (StartsStr("node", name)) {
    const int k = NumberAfter(name, 4);
    return k >= 1 && k <= NNodes() ? NodeList[size_t(k - 1)].get() : nullptr;
  }
  if (StartsStr("rigid chamber", name)) {
    const int k = NumberAfter(name, 13);
    return k >= 1 && size_t(k) <= RigidChamberList.size() ? RigidChamberList[size_t(k - 1)].get() : nullptr;
  }
  TPSSimAirSpring* spring = FindSimAirSpring(name);
  return spring ? spring->Chamber() : nullptr;
}

// ---------------------------------------------------------------- record

std::string TPneumaticSystem::RigidChamberData() const {
  std::string s;
  for (size_t i = 0; i < RigidChamberList.size(); ++i)
    s += (i ? "\r\n" : "") + std::string("  ") + RigidChamberList[i]->AsStringForSave();
  return s;
}

void TPneumaticSystem::Save(std::vector<std::string>& Lines) const {
  Lines.push_back("with pneumatic_system;");
  Lines.push_back("  name=\"" + Name + "\";");
  Lines.push_back(std::string("  enabled=") + (Enabled ? "true" : "false") + ";");
  Lines.push_back("  nnodes=" + std::to_string(NNodes()) + ";");
  if (NNodes() > 0) {
    std::string s = "  node_pressure=";
    for (size_t i = 0; i < NodeList.size(); ++i) s += (i ? "," : "") + FloatToStr(NodeList[i]->Pressure0);
    Lines.push_back(s + ";");
  }
  Lines.push_back(RigidChamberData());
  ForEachConnection([&Lines](TPSConnection* c) {
    Lines.push_back("  " + c->SaveIdent + "=" + c->DataText() + ";");
    for (int i = 1; i <= 2; ++i)
      if (TPSCustomNode* n = c->GetNode(i))
        Lines.push_back("  node" + std::to_string(i) + "=\"" + n->GetName() + "\";");
    c->SaveExtraData(Lines);
  });
  Lines.push_back("with localend;");
}

int TPneumaticSystem::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  LineList.clear();
  OrificeList.clear();
  HCVList.clear();
  CompressorList.clear();
  RigidChamberList.clear();
  // A connection of an earlier read is gone with the lists.
  LastConnection = nullptr;
  const int localEnd = base::SectionKeywordIndex("localend"), grvar = base::SectionKeywordIndex("grvar");
  for (;;) {
    const int k = base::ReadSectionHeader(Reader, S);
    if (IsHeaderStatement(S)) {
      if (k == localEnd && k != 0) continue;
      if (k == grvar && k != 0) {
        ReadHandleVariable(Reader);
        continue;
      }
      return k;
    }
    if (Reader.FlagEnd) return 0;
    std::string key, value;
    base::SplitKeyValue(S, key, value);
    int err = 0;
    base::PendingBadValueReason.clear();
    const bool taken = !key.empty() && ReadParameter(key, value, err);
    // A value taken but refused (a count past its bound, a bad number) is
    // kept with its place for the reading's caller, which tells it and
    // counts it; the rest of the record is read on.
    if (taken && err != 0 && base::FirstBadValue.Line == 0)
      base::FirstBadValue = {Reader.fFilename, Reader.index + 1, key, value, base::PendingBadValueReason};
    base::PendingBadValueReason.clear();
    if (!taken) {
      // Reported and skipped: what was read stays.
      base::ShowProgramMessage(base::LocalisedStrings(347) + S, base::mtError, {base::mbOK}, 0, false);
      Reader.Err_Code = 0;
    }
  }
}

void TPneumaticSystem::ReadHandleVariable(base::TReadUtil& Reader) {
  auto* raw = new results::TVariableInfo(nullptr);
  results::TVariableInfo* v = raw;
  std::string next;
  const int32_t before = Reader.Err_Code;
  results::TVariableInfo::Read(v, raw, next, Reader, 1);
  if (v != raw) delete raw;
  std::unique_ptr<results::TVariableInfo> variable(v);
  // The record ends at the first statement that is not a variable's: it is
  // the system's again (the next connection, as a valve's extras are
  // written last). A statement the variable refused leaves the valve
  // without it, reported; the rest of the system is read on.
  if (Reader.Err_Code != 0 && before == 0 && !next.empty() && !IsHeaderStatement(next)) {
    const bool notVariables = Reader.Err_Code == 7;
    Reader.Err_Code = 0;
    Reader.FlagEnd = false;
    if (notVariables) {
      Reader.line = next + ";" + Reader.line;
    } else {
      // A type the variable reader does not know it has reported itself.
      std::string key, value;
      base::SplitKeyValue(next, key, value);
      if (key != "type")
        base::ShowProgramMessage(base::LocalisedStrings(347) + next, base::mtError, {base::mbOK}, 0, false);
      variable.reset();
    }
  }
  // "with localend;" after the record ends the base reader's pass only.
  Reader.LocalEnd = false;
  if (!variable) return;
  switch (variable->CompatibleWithCurrentObject(false)) {
    case results::vwdRemove: variable.reset(); break;
    case results::vwdIgnore:
    case results::vwdCancel: variable->Ignored = true; break;
    default: break;
  }
  if (auto* valve = dynamic_cast<TPSHCV*>(LastConnection); valve && variable)
    valve->SetHandleVariable(std::move(variable));
}

bool TPneumaticSystem::ReadParameter(const std::string& Key, const std::string& Value, int& Err) {
  if (LastConnection && LastConnection->ReadExtraParameter(Key, Value, Err)) return true;
  if (Key == "name") {
    Name = base::UnquoteValue(Value);
  } else if (Key == "enabled") {
    Enabled = Value == "true";
  } else if (Key == "nnodes") {
    int32_t e = 0;
    const int32_t n = base::ReadIntegerValue(Value, e);
    if (e) {
      Err = 1;
    } else if (n > kMaxLineNodes) {
      // Refused before a node of them is made.
      Err = base::rcBadValue;
      base::PendingBadValueReason = Value + " line nodes are more than the " + std::to_string(kMaxLineNodes) +
                                    " a pneumatic system takes";
    } else {
      SetNNodes(n);
    }
  } else if (Key == "node_pressure") {
    // A list that does not read whole is refused with its place; the
    // pressures keep their values, and so does every object a refused list
    // below would have filled, which is made all the same so that the
    // statements after it (a connection's nodes) find it.
    std::vector<double> list;
    if (!base::ParseFiniteRealList(Value, list, ',', base::PendingBadValueReason)) Err = base::rcBadValue;
    if (int(list.size()) == NNodes())
      for (size_t i = 0; i < list.size(); ++i) NodeList[i]->Pressure0 = list[i];
  } else if (Key == "rigid_chamber_data") {
    // A refused value leaves the chamber its defaults: it is still counted,
    // so that the names of the chambers after it stay theirs.
    auto chamber = std::make_unique<TPSRigidChamber>(this);
    std::vector<double> list;
    if (!base::ParseFiniteRealList(Value, list, ',', base::PendingBadValueReason)) Err = base::rcBadValue;
    if (list.size() > 0) chamber->SetVolume(list[0]);
    if (list.size() > 1) chamber->Pressure0 = list[1];
    if (list.size() > 2) chamber->n = list[2];
    RigidChamberList.push_back(std::move(chamber));
  } else if (Key == "line_data" || Key == "orifice_data") {
    std::unique_ptr<TPSConnection> c;
    if (Key == "line_data")
      c = std::make_unique<TPSLine>(this);
    else
      c = std::make_unique<TPSOrifice>(this);
    // A value with an item that is not a finite number leaves the
    // connection its defaults (it still takes its node lines), and the
    // record is refused; so does a line past the segments' bound, which
    // keeps its default segments.
    std::vector<double> list;
    if (!base::ParseFiniteRealList(Value, list, ',', base::PendingBadValueReason)) Err = base::rcBadValue;
    if (Key == "line_data" && list.size() > 4 && list[4] > double(TPSLine::kMaxSegments)) {
      Err = base::rcBadValue;
      base::PendingBadValueReason = FloatToStr(list[4]) + " segments of a line are more than the " +
                                    std::to_string(TPSLine::kMaxSegments) + " a pneumatic line takes";
      list[4] = c->fData[4];
    }
    for (size_t i = 0; i < list.size() && int(i) < c->NParams(); ++i) c->fData[i] = list[i];
    LastConnection = c.get();
    if (Key == "line_data") {
      LineList.emplace_back(static_cast<TPSLine*>(c.release()));
    } else {
      auto* o = static_cast<TPSOrifice*>(c.release());
      OrificeList.emplace_back(o);
      // The coefficient goes into the field of the present model.
      o->SetData(1, o->fData[1]);
    }
  } else if (Key == "hcv_data") {
    HCVList.push_back(std::make_unique<TPSHCV>(this));
    LastConnection = HCVList.back().get();
  } else if (Key == "compressor_data") {
    CompressorList.push_back(std::make_unique<TPSCompressor>(this));
    LastConnection = CompressorList.back().get();
  } else if (Key == "node1" || Key == "node2") {
    if (LastConnection) LastConnection->SetNode(Key == "node1" ? 1 : 2, NameToNode(base::UnquoteValue(Value)));
  } else {
    return false;
  }
  return true;
}

void TPneumaticSystem::Assign(const TPneumaticSystem& Source) {
  std::vector<std::string> lines;
  Source.Save(lines);
  std::string text;
  for (size_t i = 1; i < lines.size(); ++i) text += lines[i] + "\r\n";
  auto reader = base::TReadUtil::CreateFromString(text);
  std::string s;
  ReadClassParameters(*reader, s);
}

// ---------------------------------------------------------------- start values

std::string TPneumaticSystem::GetInitialName(int Index) const {
  if (Index < 0 || Index >= LocalNodeCount()) return "???";
  return GetLocalNodeElement(Index)->FullName(false);
}

double TPneumaticSystem::GetInitialValue(int Index) const {
  if (Index < 0 || Index >= LocalNodeCount()) return 0;
  return GetLocalNodeElement(Index)->Pressure0 / 1000000;
}

void TPneumaticSystem::SetInitialValue(int Index, double Value) {
  if (Index < 0 || Index >= LocalNodeCount()) return;
  GetLocalNodeElement(Index)->Pressure0 = Value * 1000000;
}

// ---------------------------------------------------------------- run

void TPneumaticSystem::FreeStaticSystem() {
  fRows.clear();
  fRowPtrs.clear();
  fVect.clear();
  fHVect.clear();
  fProfiled = false;
  fBlock.clear();
  fBlockCopy.clear();
  fRhsCopy.clear();
  fProfileRows.clear();
  fCopyRows.clear();
  fRowStart.clear();
  fColStart.clear();
  fRowEnd.clear();
  fDenseRow.clear();
  fDenseRhs.clear();
  QMatr = numerics::MatrRPtr();
  QVect = hQVect = numerics::VectRPtr();
}

void TPneumaticSystem::AllocateDenseRows() {
  const size_t n = size_t(NEquations);
  fRows.assign(n, std::vector<double>(n, 0.0));
  fRowPtrs.resize(n);
  for (size_t i = 0; i < n; ++i) fRowPtrs[i] = numerics::VectRPtr(fRows[i].data());
}

void TPneumaticSystem::SetUpProfile() {
  const int n = NEquations;
  // The equations a connection joins (positions in the PS node order).
  std::unordered_map<const TPSCustomNode*, int> position;
  for (int k = 0; k < n; ++k) position[GetPSNode(k)] = k;
  std::vector<std::vector<int>> joined(static_cast<size_t>(n));
  ForEachConnection([&](TPSConnection* c) {
    // A valve's end 1 may become the exhaust, which has no equation: its
    // ends as set hold every pair it joins.
    const auto a = position.find(c->nodes[0]), b = position.find(c->nodes[1]);
    if (a == position.end() || b == position.end() || a->second == b->second) return;
    joined[size_t(a->second)].push_back(b->second);
    joined[size_t(b->second)].push_back(a->second);
  });
  for (auto& l : joined) {
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
  }
  auto degree = [&](int k) { return joined[size_t(k)].size(); };
  for (auto& l : joined) std::stable_sort(l.begin(), l.end(), [&](int a, int b) { return degree(a) < degree(b); });
  // Cuthill-McKee: breadth first through each group of joined equations,
  // from an end of it (the last reached from one of its equations of least
  // degree), the neighbours by rising degree; then reversed.
  std::vector<int> order, level(static_cast<size_t>(n), -1), byDegree(static_cast<size_t>(n));
  order.reserve(size_t(n));
  std::iota(byDegree.begin(), byDegree.end(), 0);
  std::stable_sort(byDegree.begin(), byDegree.end(), [&](int a, int b) { return degree(a) < degree(b); });
  std::vector<int> queue;
  queue.reserve(size_t(n));
  auto breadthFirst = [&](int Start, int Mark) {
    queue.assign(1, Start);
    level[size_t(Start)] = Mark;
    for (size_t q = 0; q < queue.size(); ++q)
      for (int o : joined[size_t(queue[q])])
        if (level[size_t(o)] != Mark) {
          level[size_t(o)] = Mark;
          queue.push_back(o);
        }
  };
  for (int first : byDegree) {
    if (level[size_t(first)] >= 0) continue;
    breadthFirst(first, n + 1);
    breadthFirst(queue.back(), n + 2);
    order.insert(order.end(), queue.begin(), queue.end());
  }
  std::reverse(order.begin(), order.end());
  fDenseRow.assign(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    GetPSNode(order[size_t(i)])->IndexInEq = i + 1;
    fDenseRow[size_t(i)] = order[size_t(i)] + 1;
  }
  // The profile: a row and a column reach back to their first neighbour;
  // row i reaches forward to the last column whose profile starts at or
  // before it.
  fRowStart.assign(size_t(n), 0);
  fColStart.assign(size_t(n), 0);
  fRowEnd.assign(size_t(n), 0);
  for (int k = 0; k < n; ++k) {
    const int i = GetPSNode(k)->IndexInEq;
    int first = i;
    for (int o : joined[size_t(k)]) first = std::min(first, GetPSNode(o)->IndexInEq);
    fRowStart[size_t(i - 1)] = fColStart[size_t(i - 1)] = first;
  }
  for (int i = 1; i <= n; ++i) fRowEnd[size_t(i - 1)] = i;
  for (int j = 1; j <= n; ++j)
    for (int i = fColStart[size_t(j - 1)]; i < j; ++i) fRowEnd[size_t(i - 1)] = std::max(fRowEnd[size_t(i - 1)], j);
  size_t size = 0;
  for (int i = 1; i <= n; ++i) size += size_t(fRowEnd[size_t(i - 1)] - fRowStart[size_t(i - 1)] + 1);
  fBlock.assign(size, 0.0);
  fBlockCopy.assign(size, 0.0);
  fRhsCopy.assign(size_t(n), 0.0);
  fProfileRows.resize(size_t(n));
  fCopyRows.resize(size_t(n));
  size_t at = 0;
  for (int i = 1; i <= n; ++i) {
    const int lo = fRowStart[size_t(i - 1)];
    fProfileRows[size_t(i - 1)] = numerics::DisplacedRow(fBlock.data() + at, lo);
    fCopyRows[size_t(i - 1)] = numerics::DisplacedRow(fBlockCopy.data() + at, lo);
    at += size_t(fRowEnd[size_t(i - 1)] - lo + 1);
  }
  QMatr = numerics::MatrRPtr(fProfileRows.data());
  fProfiled = true;
}

void TPneumaticSystem::ClearStaticMatrix(int N) {
  if (fProfiled) {
    std::fill(fBlock.begin(), fBlock.end(), 0.0);
    return;
  }
  for (int r = 1; r <= N; ++r)
    for (int c = 1; c <= N; ++c) QMatr[r][c] = 0;
}

void TPneumaticSystem::SolveStatic(int N, int& OK) {
  if (!fProfiled) {
    RunServices().Solve(QMatr, QVect, N, OK);
    return;
  }
  OK = 1;
  std::copy(fBlock.begin(), fBlock.end(), fBlockCopy.begin());
  for (int i = 1; i <= N; ++i) fRhsCopy[size_t(i - 1)] = QVect[i];
  const numerics::VectIPtr rowStart(fRowStart.data()), colStart(fColStart.data()), rowEnd(fRowEnd.data());
  numerics::Vec3RPtr b;
  b[1] = QVect;
  int status = 0;
  numerics::ProfileLUSolve(QMatr, b, N, 1, status, rowStart, colStart, rowEnd, false, true);
  // The backward error: the residual against the assembled matrix, in
  // units of the sizes of the matrix, the solution and the right-hand side.
  double residual = 0, rowSum = 0, xMax = 0, bMax = 0;
  bool finite = status == 0;
  for (int i = 1; i <= N && finite; ++i) {
    const numerics::VectRPtr a = fCopyRows[size_t(i - 1)];
    double r = fRhsCopy[size_t(i - 1)], sum = 0;
    for (int j = fRowStart[size_t(i - 1)]; j <= fRowEnd[size_t(i - 1)]; ++j) {
      r -= a[j] * QVect[j];
      sum += std::fabs(a[j]);
    }
    finite = std::isfinite(r) && std::isfinite(QVect[i]);
    residual = std::max(residual, std::fabs(r));
    rowSum = std::max(rowSum, sum);
    xMax = std::max(xMax, std::fabs(QVect[i]));
    bMax = std::max(bMax, std::fabs(fRhsCopy[size_t(i - 1)]));
  }
  if (finite && residual <= 1e-10 * (rowSum * xMax + bMax)) return;
  // A pivot too small for elimination without row exchanges: the assembled
  // system solved again dense (its rows made now, once in the run), in the
  // order the dense form has its equations, so that a system the flows do
  // not decide (a node shut off on all sides) comes out as there.
  ++DenseFallbacks;
  if (fRows.empty()) {
    AllocateDenseRows();
    fDenseRhs.assign(size_t(N), 0.0);
  }
  // The rows are written through the row pointers, which the dense solve
  // exchanges.
  const numerics::MatrRPtr dense(fRowPtrs.data());
  for (auto& row : fRows) std::fill(row.begin(), row.end(), 0.0);
  for (int i = 1; i <= N; ++i) {
    const numerics::VectRPtr row = dense[fDenseRow[size_t(i - 1)]];
    const numerics::VectRPtr a = fCopyRows[size_t(i - 1)];
    for (int j = fRowStart[size_t(i - 1)]; j <= fRowEnd[size_t(i - 1)]; ++j) row[fDenseRow[size_t(j - 1)]] = a[j];
    fDenseRhs[size_t(fDenseRow[size_t(i - 1)] - 1)] = fRhsCopy[size_t(i - 1)];
  }
  RunServices().Solve(dense, numerics::VectRPtr(fDenseRhs.data()), N, OK);
  for (int i = 1; i <= N; ++i) QVect[i] = fDenseRhs[size_t(fDenseRow[size_t(i - 1)] - 1)];
}

void TPneumaticSystem::ClearConnections() {
  EmptyLocalLists(NodeList);
  EmptyLocalLists(RigidChamberList);
  for (TPSChamber* c : ChamberList) c->LocalLineList.clear();
  Exhaust->LocalLineList.clear();
}

void TPneumaticSystem::SimulationStart(bool Start) {
  if (!Enabled || RunServices().InAnalysis()) return;
  if (!Start) {
    ClearConnections();
    ForEachConnection([](TPSConnection* c) { c->SimulationEnd(); });
    FreeStaticSystem();
    return;
  }
  // 1.
  ConstantMass = HCVList.empty() && CompressorList.empty();
  ShouldStartPressure = true;
  ClearConnections();
  ChamberList.clear();
  SubPSList.clear();
  ConstrainStartIndex = 0;
  for (const auto& n : NodeList) n->ConstraintIndex = -1;
  // 2.
  for (const auto& n : NodeList) n->SimulationStart();
  for (const auto& c : RigidChamberList) {
    c->SetPS(this);
    c->SimulationStart();
  }
  // 3. and 4.
  ForEachConnection([](TPSConnection* c) { c->SimulationStart(); });
  ForEachConnection([this](TPSConnection* c) {
    c->mdot = c->mdotprev1 = c->mdotprev2 = c->mdotprev = 0;
    for (int i = 1; i <= 2; ++i) {
      // The ends as set: a valve joins its supply whatever side it starts on.
      TPSCustomNode* node = c->nodes[i - 1];
      if (!node) continue;
      node->LocalLineList.push_back(c);
      const bool lineNode = std::any_of(NodeList.begin(), NodeList.end(), [node](const auto& n) { return n.get() == node; });
      auto* chamber = dynamic_cast<TPSChamber*>(node);
      if (lineNode || node == Exhaust.get() || !chamber ||
          std::find(ChamberList.begin(), ChamberList.end(), chamber) != ChamberList.end())
        continue;
      ChamberList.push_back(chamber);
      chamber->MassPrev = chamber->AirMass;
      chamber->SetPS(this);
      chamber->IndexInEq = int(ChamberList.size());
      chamber->SimulationStart();
    }
  });
  // 5.
  RunServices().RunStartFlag = false;
  // 6.
  for (size_t k = 0; k < NodeList.size(); ++k) NodeList[k]->IndexInEq = int(ChamberList.size() + k + 1);
  // 7.
  NEquations = Manager().AdvancedPSComp ? NNodes() + int(ChamberList.size()) : NNodes();
  FreeStaticSystem();
  DenseFallbacks = 0;
  fBefore.assign(size_t(PSNodeCount()), 0.0);
  fTaken.assign(size_t(PSNodeCount()), 0.0);
  if (NEquations > 0) {
    const size_t n = size_t(NEquations);
    fVect.assign(n, 0.0);
    fHVect.assign(n, 0.0);
    QVect = numerics::VectRPtr(fVect.data());
    hQVect = numerics::VectRPtr(fHVect.data());
    // The step-end balance of the simpler computation stays dense.
    if (Manager().AdvancedPSComp && NEquations >= ProfileFrom) {
      SetUpProfile();
    } else {
      AllocateDenseRows();
      QMatr = numerics::MatrRPtr(fRowPtrs.data());
    }
  }
  // 8.
  TotalMass0 = FirstStepEndMass = 0;
  Compute();
  ComputeStartPressures();
}

void TPneumaticSystem::ComputeStartPressures() {
  if (ChamberList.empty()) return;
  double pm = 0;
  for (const TPSChamber* c : ChamberList) pm += c->GetPressure();
  pm /= double(ChamberList.size());
  for (const auto& node : NodeList) {
    double sum = 0;
    int count = 0;
    for (TPSConnection* c : node->LocalLineList)
      for (int i = 1; i <= 2; ++i)
        if (auto* ch = dynamic_cast<TPSChamber*>(c->GetNode(i))) {
          sum += ch->GetPressure();
          ++count;
        }
    node->SetPressure(count > 0 ? sum / count : pm);
    node->Pressure0 = node->GetPressure() - AtmosphericPressure;
  }
  for (const auto& l : LineList) l->SetInitialPressures();
}

void TPneumaticSystem::CorrectMasses() {
  if (!ConstantMass) return;
  for (const auto& g : SubPSList) g->CorrectMass();
}

void TPneumaticSystem::Compute(sim::TODESolver* Solver) {
  if (!Enabled || RunServices().InAnalysis()) return;
  if (!Manager().AdvancedPSComp) {
    for (TPSChamber* c : ChamberList) c->ComputeMass();
    CorrectMasses();
    return;
  }
  if (RunServices().RunStartFlag) return;
  if (ShouldStartPressure) {
    ComputeStartPressures();
    ShouldStartPressure = false;
  }
  for (size_t i = 0; i < ChamberList.size(); ++i) ChamberList[i]->RefreshGeometry(int(i));
  if (Solver) {
    for (const auto& l : LineList) l->SetPQFromArray(Solver->pred);
    TakeNodePressures(Solver->pred);
  }
  Newton();
  if (Solver) Manager().SetODEBoundaryConditions();
}

int TPneumaticSystem::ConstraintSize() {
  if (!Enabled) return 0;
  int c = 0;
  for (int k = 0; k < PSNodeCount(); ++k) {
    TPSCustomNode* node = GetPSNode(k);
    const int size = node->GetConstraintSize();
    if (size > 0) {
      c += size;
      node->ConstraintIndex = c + ConstrainStartIndex;
    } else {
      node->ConstraintIndex = -1;
    }
  }
  return c;
}

void TPneumaticSystem::TakeNodePressures(numerics::VectRPtr X) {
  if (!Enabled) return;
  for (const auto& n : NodeList)
    if (n->ConstraintIndex > 0) n->SetPressure(X[n->ConstraintIndex]);
}

void TPneumaticSystem::InitODE(sim::TODESolver& Solver, numerics::TMatrixProfiled& Matrix) {
  if (!Enabled) return;
  ComputeStartPressures();
  for (int k = 0; k < PSNodeCount(); ++k) {
    const TPSCustomNode* node = GetPSNode(k);
    const int c = node->ConstraintIndex;
    if (c <= 0) continue;
    Solver.X[c] = node->GetPressure();
    Solver.Weights[c] = 0;
    Matrix.IndHorR[c] = std::max(Matrix.IndHorR[c], c);
    // The node's row takes the end flows of the dynamic lines ending at it,
    // and its pressure enters those lines' rows: both reach back to the
    // first state of those lines. A node no dynamic line reaches keeps its
    // start pressure in a row of its own.
    int first = 0;
    for (const TPSConnection* conn : node->LocalLineList)
      if (const auto* l = dynamic_cast<const TPSLine*>(conn); l && l->ODESize() > 0)
        first = first == 0 ? l->Dyn.StartIndex + 1 : std::min(first, l->Dyn.StartIndex + 1);
    if (first == 0) continue;
    Matrix.IndHorL[c] = std::min(Matrix.IndHorL[c], first);
    Matrix.IndVertU[c] = std::min(Matrix.IndVertU[c], first);
    for (int r = first; r <= c; ++r) Matrix.IndHorR[r] = std::max(Matrix.IndHorR[r], c);
  }
}

void TPneumaticSystem::ComputeODEConstraints(sim::TODESolver& Solver, numerics::MatrRPtr M, numerics::VectRPtr B,
                                             bool ComputeMatrix) {
  if (!Enabled) return;
  for (int k = 0; k < PSNodeCount(); ++k) {
    TPSCustomNode* node = GetPSNode(k);
    if (node->ConstraintIndex > 0) node->ComputeODEConstraint(Solver, M, B, ComputeMatrix);
  }
}

void TPneumaticSystem::Newton() {
  const int N = PSNodeCount();
  LastIterations = 0;
  if (N == 0 || N > NEquations) return;
  int i = 0, stage = 0;
  double a = 1;
  // The pressures before the last correction, the correction taken (kept
  // from the run's start), the residual sum there, and how often the
  // correction has been halved.
  if (fBefore.size() < size_t(N)) fBefore.resize(size_t(N)), fTaken.resize(size_t(N));
  std::vector<double>& before = fBefore;
  std::vector<double>& taken = fTaken;
  double sBefore = -1;
  int halvings = 0;
  for (;;) {
    ClearStaticMatrix(N);
    for (size_t k = 0; k < ChamberList.size(); ++k) ChamberList[k]->RefreshVolume(int(k));
    ForEachConnection([](TPSConnection* c) {
      c->ComputeFlowRate();
      c->ComputeJacobians();
    });
    for (TPSChamber* c : ChamberList) c->ComputeMass();
    if (TotalMass0 > 0) CorrectMasses();
    // The residuals summed in one unit, the pascal: a chamber's gas law is
    // one already; a line node's balance (kg/s) counts as the change of its
    // pressure that alone would close it, the balance over its slope (a
    // node whose flows do not change with its pressure, as it stands).
    double s = 0;
    const int chambers = int(ChamberList.size());
    for (int k = 0; k < N; ++k) {
      TPSCustomNode* node = GetPSNode(k);
      node->ComputeEquation(QMatr, QVect, true);
      const int e = node->IndexInEq;
      const double slope = k < chambers ? 1.0 : std::fabs(QMatr[e][e]);
      s += std::fabs(QVect[e]) / (slope > 0 ? slope : 1.0);
    }
    if (s < 1e-5 && i > 0) break;
    // Near equal pressures the flow laws rise with a slope that grows
    // without bound, and a full correction from there lands about as far
    // beyond the solution as it started before it: the iteration would
    // cycle. A correction that does not lower the residual sum is halved
    // from the pressures it started at; when 10 halvings lower it no more,
    // the whole correction stands, as the damping alone would have it.
    if (sBefore >= 0 && halvings <= 10 && s >= sBefore * (1 - 1e-4)) {
      ++halvings;
      const double f = halvings <= 10 ? std::ldexp(1.0, -halvings) : 1.0;
      for (int k = 0; k < N; ++k) GetPSNode(k)->SetPressure(before[size_t(k)] - f * taken[size_t(k)]);
      continue;
    }
    halvings = 0;
    sBefore = s;
    ++i;
    ++LastIterations;
    int ok = 1;
    SolveStatic(N, ok);
    if (!ok) {
      RunServices().SetError(584);
      break;
    }
    if (std::fabs(a - 1) < 0.01)
      for (size_t k = 0; k < NodeList.size(); ++k) {
        const TPSNode* node = NodeList[k].get();
        if (std::fabs(QVect[node->IndexInEq] / node->GetPressure()) > 0.2) a = 0.75;
      }
    bool negative = false;
    for (int k = 0; k < N; ++k) {
      TPSCustomNode* node = GetPSNode(k);
      before[size_t(k)] = node->GetPressure();
      taken[size_t(k)] = a * QVect[node->IndexInEq];
      const double p = before[size_t(k)] - taken[size_t(k)];
      if (p < 0) {
        // The remaining nodes keep their pressures; the run stops.
        node->SetPressure(0);
        RunServices().SetError(581);
        negative = true;
        break;
      }
      node->SetPressure(p);
    }
    if (negative || s < 1e-5) break;
    if ((stage == 0 && i > 10) || (stage == 1 && i > 20) || (stage >= 2 && i > 40)) {
      i = 0;
      ++stage;
      a *= 0.75;
      if (a < 0.24) {
        if (s > 10) RunServices().SetError(580);
        break;
      }
    }
  }
}

void TPneumaticSystem::NodeBalances(numerics::VectRPtr Into) {
  ForEachConnection([](TPSConnection* c) { c->ComputeFlowRate(); });
  for (size_t k = 0; k < NodeList.size(); ++k) {
    const TPSNode* node = NodeList[k].get();
    double sum = 0;
    // What flows in (at end 2) less what flows out (at end 1).
    for (TPSConnection* c : node->LocalLineList) {
      if (c->GetNode(2) == node) sum += c->mdot;
      if (c->GetNode(1) == node) sum -= c->mdot;
    }
    Into[int(k) + 1] = sum;
  }
}

void TPneumaticSystem::StepEndNodes() {
  const int N = NNodes();
  LastIterations = 0;
  if (N == 0) {
    ForEachConnection([](TPSConnection* c) { c->ComputeFlowRate(); });
    return;
  }
  if (!QMatr || NEquations < N) return;
  double relative = 1;
  for (int pass = 1;; ++pass) {
    NodeBalances(QVect);
    double s = 0;
    for (int k = 1; k <= N; ++k) s += std::fabs(QVect[k]);
    if (s < 1e-10 || (pass >= 3 && relative < 1e-5)) break;
    // Balances that cannot vanish would be chased for ever: after 100
    // passes the last pressures stay and the run stops.
    if (pass > 100) {
      RunServices().SetError(580);
      break;
    }
    ++LastIterations;
    for (int j = 1; j <= N; ++j) {
      TPSNode* node = NodeList[size_t(j - 1)].get();
      const double p = node->GetPressure();
      node->SetPressure(p + 0.01);
      NodeBalances(hQVect);
      for (int k = 1; k <= N; ++k) QMatr[k][j] = (hQVect[k] - QVect[k]) / 0.01;
      node->SetPressure(p);
    }
    int ok = 1;
    RunServices().Solve(QMatr, QVect, N, ok);
    double dx = 0, ps = 0;
    for (int k = 1; k <= N; ++k) {
      TPSNode* node = NodeList[size_t(k - 1)].get();
      dx += std::fabs(QVect[k]);
      ps += std::fabs(node->GetPressure());
      node->SetPressure(node->GetPressure() - QVect[k]);
    }
    relative = ps > 0 ? dx / ps : 0;
  }
  // The flows at the pressures found.
  ForEachConnection([](TPSConnection* c) { c->ComputeFlowRate(); });
}

void TPneumaticSystem::SingleStepEnd() {
  if (!Enabled || RunServices().InAnalysis()) return;
  // 1.
  if (TotalMass0 == 0) {
    TotalMass0 = TotalAirMass() + GetLineAirMass();
    FirstStepEndMass = TotalMass0;
    SubPSList.clear();
    for (TPSChamber* c : ChamberList) c->Marked = false;
    for (const auto& n : NodeList) n->Marked = false;
    for (TPSChamber* c : ChamberList) {
      if (c->Marked) continue;
      auto g = std::make_unique<TSubPS>();
      g->GetElements(c);
      g->ComputeMass();
      g->ChamberMass0 = g->ChamberMass;
      g->LineMass0 = g->LineMass;
      SubPSList.push_back(std::move(g));
    }
  } else if (!ConstantMass) {
    TotalMass0 = TotalAirMass() + GetLineAirMass();
  }
  for (TPSChamber* c : ChamberList) c->SingleStepEnd();
  if (Manager().AdvancedPSComp) {
    ForEachConnection([](TPSConnection* c) { c->SingleStepEnd(); });
    return;
  }
  if (ShouldStartPressure) ComputeStartPressures();
  StepEndNodes();
}

bool TPneumaticSystem::Verify(std::vector<std::string>& Messages) {
  bool ok = true;
  for (const auto& c : RigidChamberList) ok = c->Verify(Messages) && ok;
  ForEachConnection([&](TPSConnection* c) { ok = c->Verify(Messages) && ok; });
  return ok;
}

void TPneumaticSystem::AcceptActualState() {
  if (!Enabled) return;
  // A rigid chamber joined to an air spring keeps the pressure it reached.
  auto isSpring = [](TPSCustomNode* n) {
    return n && std::any_of(ASTList().begin(), ASTList().end(), [n](TPSSimAirSpring* a) { return a->Chamber() == n; });
  };
  auto rigid = [this](TPSCustomNode* n) -> TPSRigidChamber* {
    for (const auto& c : RigidChamberList)
      if (c.get() == n) return c.get();
    return nullptr;
  };
  ForEachConnection([&](TPSConnection* c) {
    for (int i = 1; i <= 2; ++i) {
      if (!isSpring(c->GetNode(i))) continue;
      if (TPSRigidChamber* r = rigid(c->GetNode(3 - i))) r->Pressure0 = r->GetPressure() - 101325;
    }
  });
}

bool TPneumaticSystem::ASTIncluded(TPSSimAirSpring& Spring) const {
  TPSChamber* chamber = Spring.Chamber();
  bool found = false;
  ForEachConnection([&](TPSConnection* c) {
    if (chamber && (c->GetNode(1) == chamber || c->GetNode(2) == chamber)) found = true;
  });
  return found;
}

}  // namespace zq::modules::pneumatics
