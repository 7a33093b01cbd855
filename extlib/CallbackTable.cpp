/*
 * Fills the table of C-style function pointers that foreign model code calls and adapts each side
 * to the other. A typical slot turns the caller's pointers and texts into the program's own types,
 * runs the matching routine inside Guarded, and writes the results back through those output
 * pointers that are not null. InitCallbackTable stores the slots in GetVarsProc, publishes its
 * address to the simulation and installs the symbol hook and the buffer release. Two pieces of
 * state outlive a call: the name buffers, which stay owned here, and the blocks handed out, which
 * the caller gives back through ZQExtFreeMem.
 */
#include "extlib/CallbackTable.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "expr/Parser.h"
#include "extlib/CallbackRoutines.h"
#include "extlib/RelativeKinematics.h"
#include "numerics/Gauss.h"
#include "platform/rtl/Encoding.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/forcelaws/FrictionModels.h"
#include "sim/forcelaws/ScalarForceElement.h"

namespace zq::extlib {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Init calls not yet matched by a Free call; it never goes below zero. Only the step from 0 to 1
// fills the table.
int gInitCount = 0;

// ---- the library's texts
std::string FromAnsi(PAnsiChar s) {
  // A null text becomes the empty string here, so the routines behind the slots get a valid
  // std::string either way.
  if (!s) return {};
  return AnsiToUtf8(s);
}
std::string FromWide(PWideChar s) {
  if (!s) return {};
  // The view is built without a length, so the caller's text has to end with a NUL.
  return Utf16ToUtf8(std::u16string_view(s));
}
// Copies Text with its NUL into the caller's buffer.
void ToWide(const std::string& Text, char16_t* Buffer) {
  // No buffer length is passed, so the caller must provide room for the whole text and its NUL:
  // "Base0" writes 6 units, 12 bytes.
  if (!Buffer) return;
  const std::u16string w = Utf8ToUtf16(Text);
  std::memcpy(Buffer, w.c_str(), (w.size() + 1) * sizeof(char16_t));
}


// Runs a routine for foreign code: any exception gives Fallback.
template <class R, class F>
R Guarded(R Fallback, F&& Run) noexcept {
  // The slots are noexcept, so an exception that got past this point would end the process. R is
  // deduced from Fallback, which is why some callers name it: nullptr alone would not deduce
  // void*, nor the int literals TBoolean.
  try {
    return Run();
  } catch (...) {
    return Fallback;
  }
}
// The form for routines without a result. The caller learns nothing of an exception, so a slot
// with outputs has to give them a defined value itself, before or after the call.
template <class F>
void Guarded(F&& Run) noexcept {
  try {
    Run();
  } catch (...) {
  }
}

// ---- the name buffers: one a routine, subsystem and index, owned here,
// released with the model.
std::map<std::tuple<int, int, int>, std::vector<char>> gNameBuffers;
// Returned for a refused or empty name, so that the foreign caller gets a readable string and not
// null.
const char kEmpty[1] = {0};

// Gives back a pointer that stays valid after the call, until ReleaseNameBuffers. A repeated call
// with the same routine, subsystem and index rewrites the same 100 bytes, so an earlier pointer
// then shows the newer name.
PAnsiChar NameBuffer(int Routine, int isubs, int index, const std::string& Name) {
  std::string ansi;
  (void)TryUtf8ToAnsi(Name, ansi);
  // At most 99 bytes of text are kept, which leaves the last of the 100 bytes as the NUL. In UTF-8
  // the loop below steps back while the first dropped byte is a continuation byte: 98 ASCII
  // letters followed by a two-byte character give n = 99, then 98, and the character is dropped
  // whole.
  size_t n = std::min<size_t>(ansi.size(), 99);
  // A code page of several bytes a character is cut before a character.
  if (n < ansi.size() && AnsiCodePage() == 65001)
    while (n > 0 && (static_cast<unsigned char>(ansi[n]) & 0xC0) == 0x80) --n;
  std::vector<char>& b = gNameBuffers[{Routine, isubs, index}];
  // Clearing all 100 bytes provides the terminator and removes the tail of a longer name stored
  // before.
  b.assign(100, 0);
  std::memcpy(b.data(), ansi.data(), n);
  return b.data();
}

// Every pointer that NameBuffer returned is dead after this. The simulation calls it through
// sim::ReleaseUserCodeBuffers, so library code that needs a name for longer must copy it.
void ReleaseNameBuffers() { gNameBuffers.clear(); }

// ---- blocks handed out
std::set<void*> gBlocks;

// ---- the slots
double GetCoordSlot(int32_t nr, int32_t isubs, int32_t deriv) noexcept {
  return Guarded(0.0, [&] { return sim::GetCoord(nr, isubs, deriv); });
}
void GetPointSlot(int32_t body, int32_t isubs, const Coordin* ro, Coordin* r) noexcept {
  // The result is zeroed first, so an exception in the query leaves a zero vector and not the
  // caller's old contents. The velocity and angle slots below do the same.
  StoreVector(r, TVector3(0.0));
  Guarded([&] { StoreVector(r, sim::GetPoint(body, isubs, VectorAt(ro))); });
}
void GetVelSlot(int32_t body, int32_t isubs, const Coordin* ro, Coordin* r) noexcept {
  StoreVector(r, TVector3(0.0));
  Guarded([&] { StoreVector(r, sim::GetVel(body, isubs, VectorAt(ro))); });
}
void GetAi0Slot(int32_t body, int32_t isubs, Trans_Matr* a10) noexcept {
  Guarded([&] {
    TMatrix3 A;
    // Unlike the vector slots, this one leaves the caller's matrix as it was when the query
    // refuses or throws.
    if (sim::GetAi0(body, isubs, A) && a10) *a10 = A._;
  });
}
void GetLinAngleSlot(int32_t body, int32_t isubs, Coordin* angle) noexcept {
  StoreVector(angle, TVector3(0.0));
  Guarded([&] { StoreVector(angle, sim::GetLinAngle(body, isubs)); });
}
void GetVelAngSlot(int32_t body, int32_t isubs, Coordin* angle) noexcept {
  StoreVector(angle, TVector3(0.0));
  Guarded([&] { StoreVector(angle, sim::GetVelAng(body, isubs)); });
}
void PutSymbolSlot(PAnsiChar s, double v, int32_t isubs) noexcept {
  Guarded([&] { PutSymbol(FromAnsi(s), v, isubs); });
}
int32_t GetNBodiesSlot(int32_t isubs) noexcept { return Guarded(0, [&] { return GetNBodies(isubs); }); }
int32_t GetNCoordSlot(int32_t isubs) noexcept { return Guarded(0, [&] { return GetNCoord(isubs); }); }
int32_t GetNJointsSlot(int32_t isubs) noexcept { return Guarded(0, [&] { return GetNJoints(isubs); }); }
int32_t GetJointIndexByNameSlot(PAnsiChar Name, int32_t isubs) noexcept {
  return Guarded(0, [&] { return GetJointIndexByName(FromAnsi(Name), isubs); });
}
int32_t GetBodyIndexByNameSlot(PAnsiChar Name, int32_t isubs) noexcept {
  return Guarded(0, [&] { return GetBodyIndexByName(FromAnsi(Name), isubs); });
}
PAnsiChar GetJointNameByIndexSlot(int32_t index, int32_t isubs) noexcept {
  return Guarded<PAnsiChar>(kEmpty, [&]() -> PAnsiChar {
    std::string name;
    // A subsystem number of zero or less does not reach the name lookup. The index check is called
    // for it instead, its result unused, and the caller gets the empty text.
    if (isubs <= 0 || !GetJointNameByIndex(index, isubs, name)) {
      if (isubs <= 0) sim::CheckSubsystemIndex(isubs, "GetJointNameByIndex");
      return kEmpty;
    }
    // The numbers 21 here and 22 for bodies keep the two kinds of name apart in the buffer map; a
    // joint and a body with equal index and subsystem would otherwise share one buffer.
    return NameBuffer(21, isubs, index, name);
  });
}
PAnsiChar GetBodyNameByIndexSlot(int32_t index, int32_t isubs) noexcept {
  return Guarded<PAnsiChar>(kEmpty, [&]() -> PAnsiChar {
    // Answered before any lookup, whatever isubs is. The literal has static storage, so this
    // pointer also survives ReleaseNameBuffers.
    if (index == 0) return "Base0";
    std::string name;
    if (!GetBodyNameByIndex(index, isubs, name) || name.empty()) return kEmpty;
    return NameBuffer(22, isubs, index, name);
  });
}
void GetJointCoordIndexSlot(int32_t ijoint, int32_t isubs, int32_t* first, int32_t* ncoor) noexcept {
  Guarded([&] {
    // The results go through locals, so on a refusal or an exception the caller's two numbers stay
    // untouched. Either pointer may be null if that value is not wanted.
    int f = 0, n = 0;
    if (!GetJointCoordIndex(ijoint, isubs, f, n)) return;
    if (first) *first = f;
    if (ncoor) *ncoor = n;
  });
}
int32_t AddForceToBodySlot(int32_t ibody, int32_t isubs, const Coordin* Force, int32_t CoordSystem) noexcept {
  // An exception gives -1 here and in the other slots that add loads.
  return Guarded(-1, [&] { return sim::AddForceToBody(ibody, isubs, VectorAt(Force), CoordSystem); });
}
int32_t AddMomentToBodySlot(int32_t ibody, int32_t isubs, const Coordin* Moment, int32_t CoordSystem) noexcept {
  return Guarded(-1, [&] { return sim::AddMomentToBody(ibody, isubs, VectorAt(Moment), CoordSystem); });
}
int32_t AddForceToBodyAtPointSlot(int32_t ibody1, int32_t isubs1, int32_t ibody2, int32_t isubs2, const Coordin* Point,
                                  const Coordin* Force, const Coordin* Moment, int32_t CoordSystem) noexcept {
  return Guarded(-1, [&] {
    return sim::AddForceToBodyAtPoint(ibody1, isubs1, ibody2, isubs2, VectorAt(Point), VectorAt(Force), VectorAt(Moment), CoordSystem);
  });
}
void GetJFrcSlot(int32_t isubs) noexcept {
  Guarded([&] { sim::GetJFrc(isubs); });
}
void InitJFrcSlot(int32_t isubs, int32_t ifrc, double* f) noexcept {
  Guarded([&] { sim::InitJFrc(isubs, ifrc, f); });
}
int32_t AddFrictionForceSlot(double fFriction, double fFriction0, double cStiff, double cDiss, int32_t FrcType) noexcept {
  return Guarded(-1, [&] { return sim::AddFrictionForce(fFriction, fFriction0, cStiff, cDiss, FrcType); });
}
double GetFrictionForceSlot(int32_t index, double NForce, double x, double v) noexcept {
  return Guarded(0.0, [&] { return sim::GetFrictionForce(index, NForce, x, v); });
}
void Get3DFrictionForceSlot(int32_t index, double fFriction, double fFriction0, double NForce, const Coordin* x,
                            const Coordin* v, Coordin* Force, TBoolean* GripPhase) noexcept {
  // The pointers go to the routine as they are, with no zeroing beforehand, so after an exception
  // Force and GripPhase hold whatever was there or had been written by then.
  Guarded([&] { sim::Get3DFrictionForce(index, fFriction, fFriction0, NForce, x, v, Force, GripPhase); });
}
void GaussSingleCalcSlot(void* a, void* b, int32_t na, int32_t* code, double eps) noexcept {
  int ok = 0;
  Guarded([&] {
    // The matrix comes as an array of row pointers, not as one block of numbers, and b as plain
    // doubles. The solver works on the caller's memory directly, without a copy made here.
    numerics::GaussJordanSolve(numerics::MatrRPtr(static_cast<numerics::VectRPtr*>(a)),
                               numerics::VectRPtr(static_cast<double*>(b)), na, ok, eps);
  });
  // Written after the guarded call, so the caller gets a code even when the solver throws; it is 0
  // if the solver had not set it by then.
  if (code) *code = ok;
}
void* GetSubsParametersSlot(int32_t isubs) noexcept {
  return Guarded<void*>(nullptr, [&] { return GetSubsParameters(isubs); });
}
int32_t GetElementIndexByNameSlot(int32_t elType, PAnsiChar Name, int32_t* index, int32_t* isubs) noexcept {
  // Both outputs start at -1 and are stored after the call, so an exception before the search sets
  // them gives the same answer as a name not found.
  int i = -1, s = -1;
  const int r = Guarded(-1, [&] { return FindElementIndexByName(elType, FromAnsi(Name), i, s); });
  if (index) *index = i;
  if (isubs) *isubs = s;
  return r;
}
int32_t GetElementIndexByRelativeNameSlot(int32_t elType, PAnsiChar Name, int32_t ParentISubs, int32_t* index,
                                          int32_t* isubs) noexcept {
  int i = -1, s = -1;
  const int r = Guarded(-1, [&] { return GetElementIndexByRelativeName(elType, FromAnsi(Name), ParentISubs, i, s); });
  if (index) *index = i;
  if (isubs) *isubs = s;
  return r;
}
int32_t GetSubsystemByParentNameSlot(PWideChar pName, VectIPtr* p) noexcept {
  // Cleared before the search, so each path that returns 0 leaves a null array that needs no
  // release.
  if (p) *p = VectIPtr();
  return Guarded(0, [&]() -> int32_t {
    const std::vector<int> found = SubsystemsByParentName(FromWide(pName));
    if (found.empty() || !p) return 0;
    // The block passes to the caller, who returns it through ZQExtFreeMem. It has to come from
    // HandOutBlock, since the release ignores addresses it does not know. Subsystems 2 and 5 give
    // a block of 8 bytes and the result 2.
    auto* block = static_cast<int32_t*>(HandOutBlock(found.size() * sizeof(int32_t)));
    if (!block) return 0;
    for (size_t k = 0; k < found.size(); ++k) block[k] = found[k];
    *p = VectIPtr(block);
    return int32_t(found.size());
  });
}
TBoolean ZQMessageSlot(PWideChar MessageText, int32_t MessageType) noexcept {
  // If the message cannot be shown, a question (type 0) counts as answered No, while the other
  // types give 1.
  return Guarded<TBoolean>(MessageType == 0 ? 0 : 1, [&] { return TBoolean(ZQMessage(FromWide(MessageText), MessageType) ? 1 : 0); });
}
int32_t ElementCountSlot(int32_t ElementType, int32_t isubs, TBoolean FullObject) noexcept {
  return Guarded(-1, [&] { return ElementCount(ElementType, isubs, FullObject != 0); });
}
void GetPairContactForcesSlot(int32_t bd1, int32_t isubs1, int32_t bd2, int32_t isubs2, Coordin* frc1, Coordin* trq1,
                              Coordin* frc2, Coordin* trq2) noexcept {
  TVector3 f1(0.0), t1(0.0), f2(0.0), t2(0.0);
  // The four vectors are collected in locals that start at zero and are stored after the call, so
  // outputs the routine did not reach come back as zeros.
  Guarded([&] { sim::GetPairContactForces(bd1, isubs1, bd2, isubs2, f1, t1, f2, t2); });
  StoreVector(frc1, f1), StoreVector(trq1, t1), StoreVector(frc2, f2), StoreVector(trq2, t2);
}
void RefreshGoSlot(int32_t igo, int32_t isubs) noexcept {
  Guarded([&] { RefreshGo(igo, isubs); });
}
void SetIdentifierValueSlot(int32_t index, int32_t isubs, double value) noexcept {
  Guarded([&] { SetIdentifierValue(index, isubs, value); });
}
void GetContactForcesElementSlot(int32_t index, int32_t isubs, int32_t ForceType, int32_t ForceIndex,
                                 Coordin* Frc) noexcept {
  TVector3 f(0.0);
  Guarded([&] { sim::GetContactForcesElement(index, isubs, ForceType, ForceIndex, f); });
  StoreVector(Frc, f);
}
int32_t GetNElementsSlot(int32_t elType, int32_t isubs) noexcept {
  return Guarded(-1, [&] { return GetNElements(elType, isubs); });
}
int32_t RefreshElementSlot(int32_t elType, int32_t index, int32_t isubs) noexcept {
  return Guarded(-1, [&] { return RefreshElement(elType, index, isubs); });
}
void GetPathToObjectSlot(char16_t* Path) noexcept {
  Guarded([&] {
    if (!Path) return;
    // Path is both input and output. The file name is taken from it before the buffer is
    // overwritten: "models/car/input.dat" passes "input.dat" on, and a text without a separator
    // passes whole. The buffer must have room for the resulting path, which can be longer than the
    // text that came in.
    std::string text = FromWide(Path);
    const size_t slash = text.find_last_of("/\\");
    ToWide(GetPathToObject(slash == std::string::npos ? text : text.substr(slash + 1)), Path);
  });
}
int32_t AddUserVectorSlot(PAnsiChar Name, int32_t vtype) noexcept {
  return Guarded(0, [&] { return AddUserVector(FromAnsi(Name), vtype); });
}
int32_t SetVectorValueSlot(int32_t index, const Coordin* Value, const Coordin* Point) noexcept {
  return Guarded(-1, [&] { return SetVectorValue(index, VectorAt(Value), VectorAt(Point)); });
}
void ZQPMessageCreateSlot(PWideChar MessageText) noexcept {
  Guarded([&] { ZQPMessageCreate(FromWide(MessageText)); });
}
void ZQPMessageCloseSlot() noexcept {
  Guarded([&] { ZQPMessageClose(); });
}
void GetForceSlot(int32_t elType, int32_t index, int32_t isubs, Coordin* Force, Coordin* Moment) noexcept {
  TVector3 f(0.0), m(0.0);
  Guarded([&] { sim::GetForce(elType, index, isubs, f, m); });
  StoreVector(Force, f), StoreVector(Moment, m);
}
int32_t GetNElementsLocalSlot(int32_t elType, int32_t index, int32_t isubs) noexcept {
  return Guarded(-1, [&] { return GetNElementsLocal(elType, index, isubs); });
}
int32_t GetSNumberSlot() noexcept { return GetSNumber(); }
// The result carries no value.
int32_t SetBFrcValueSlot(int32_t, int32_t, double) noexcept { return 0; }
void GetSubsNameInObjectSlot(int32_t isubs, char16_t* Name) noexcept {
  Guarded([&] { ToWide(GetSubsNameInObject(isubs), Name); });
}
void GetPathToSubsystemSlot(int32_t isubs, char16_t* Name) noexcept {
  Guarded([&] { ToWide(GetPathToSubsystem(isubs), Name); });
}
int32_t LinFrcCalcSlot(int32_t index, int32_t isubs, void*, void*, Coordin* Force, Coordin* Moment,
                       Coordin* Force0) noexcept {
  TVector3 f(0.0), m(0.0), f0(0.0);
  // The two unnamed pointer arguments are accepted but not used. An exception gives -1, and the
  // vectors are stored in either case.
  const int32_t r = Guarded(-1, [&] { return sim::LinFrcCalc(index, isubs, f, m, f0); });
  StoreVector(Force, f), StoreVector(Moment, m), StoreVector(Force0, f0);
  return r;
}
void SetAdditionalVariablesSlot(int32_t isubs, int32_t nvariables, int32_t order) noexcept {
  Guarded([&] { SetAdditionalVariables(isubs, nvariables, order); });
}
int32_t AddUserConstraintsSlot(int32_t isubs, int32_t NUserConstraints) noexcept {
  return Guarded(-1, [&] { return AddUserConstraints(isubs, NUserConstraints); });
}
void GetTFunctionFromFileSlot(int32_t isubs, int32_t index, double* Value, double* dValue, double* ddValue) noexcept {
  // Zeros stand for the value and its two derivatives if the routine throws before setting them; a
  // null pointer skips that output.
  double x = 0, v = 0, a = 0;
  Guarded([&] { GetTFunctionFromFile(isubs, index, x, v, a); });
  if (Value) *Value = x;
  if (dValue) *dValue = v;
  if (ddValue) *ddValue = a;
}

// The bridge from the expression parser to GetSymbolValue. An exception counts as an unknown name,
// so it does not travel up through the parser.
bool SymbolHook(const std::string& Name, double& Value) {
  try {
    return GetSymbolValue(Name, Value);
  } catch (...) {
    return false;
  }
}

// Only assigns pointers, so running it again is harmless. The entries set by
// StoreRelativeKinematicsCallbacks and StoreGaussCallbacks have their slots elsewhere. A new table
// member needs a line here, or it keeps the value it already had in T.
void StoreCallbacks(TGetVarsProc& T) {
  T.GetCoord = GetCoordSlot;
  T.GetPoint = GetPointSlot;
  T.GetVel = GetVelSlot;
  T.GetAi0 = GetAi0Slot;
  T.GetLinAngle = GetLinAngleSlot;
  T.GetVelAng = GetVelAngSlot;
  T.PutSymbol = PutSymbolSlot;
  StoreRelativeKinematicsCallbacks(T);
  T.GetNBodies = GetNBodiesSlot;
  T.GetNCoord = GetNCoordSlot;
  T.GetNJoints = GetNJointsSlot;
  T.GetJointIndexByName = GetJointIndexByNameSlot;
  T.GetBodyIndexByName = GetBodyIndexByNameSlot;
  T.GetJointNameByIndex = GetJointNameByIndexSlot;
  T.GetBodyNameByIndex = GetBodyNameByIndexSlot;
  T.GetJointCoordIndex = GetJointCoordIndexSlot;
  T.AddForceToBody = AddForceToBodySlot;
  T.AddMomentToBody = AddMomentToBodySlot;
  T.AddForceToBodyAtPoint = AddForceToBodyAtPointSlot;
  T.GetJFrc = GetJFrcSlot;
  T.InitJFrc = InitJFrcSlot;
  T.AddFrictionForce = AddFrictionForceSlot;
  T.GetFrictionForce = GetFrictionForceSlot;
  StoreGaussCallbacks(T);
  T.GaussSingleCalc = GaussSingleCalcSlot;
  T.GetSubsParameters = GetSubsParametersSlot;
  T.GetElementIndexByName = GetElementIndexByNameSlot;
  T.GetElementIndexByRelativeName = GetElementIndexByRelativeNameSlot;
  T.GetSubsystemByParentName = GetSubsystemByParentNameSlot;
  T.ZQMessage = ZQMessageSlot;
  T.ElementCount = ElementCountSlot;
  T.ZQExtFreeMem = ReleaseHandedOutBlock;
  T.GetPairContactForces = GetPairContactForcesSlot;
  T.RefreshGo = RefreshGoSlot;
  T.SetIdentifierValue = SetIdentifierValueSlot;
  T.GetContactForcesElement = GetContactForcesElementSlot;
  T.GetNElements = GetNElementsSlot;
  T.RefreshElement = RefreshElementSlot;
  T.Get3DFrictionForce = Get3DFrictionForceSlot;
  T.GetPathToObject = GetPathToObjectSlot;
  T.AddUserVector = AddUserVectorSlot;
  T.SetVectorValue = SetVectorValueSlot;
  T.ZQPMessageCreate = ZQPMessageCreateSlot;
  T.ZQPMessageClose = ZQPMessageCloseSlot;
  T.GetForce = GetForceSlot;
  T.GetNElementsLocal = GetNElementsLocalSlot;
  T.GetSNumber = GetSNumberSlot;
  T.SetBFrcValue = SetBFrcValueSlot;
  T.GetSubsNameInObject = GetSubsNameInObjectSlot;
  T.GetPathToSubsystem = GetPathToSubsystemSlot;
  T.LinFrcCalc = LinFrcCalcSlot;
  T.SetAdditionalVariables = SetAdditionalVariablesSlot;
  T.AddUserConstraints = AddUserConstraintsSlot;
  T.GetTFunctionFromFile = GetTFunctionFromFileSlot;
}

}  // namespace

// Returns uninitialised memory, or null when the allocation fails. At least one byte is requested,
// because malloc(0) may return null and would then look like a failure.
void* HandOutBlock(size_t Bytes) {
  void* p = std::malloc(std::max<size_t>(Bytes, 1));
  if (p) gBlocks.insert(p);
  return p;
}

// Frees only addresses recorded by HandOutBlock. Null, a foreign pointer or a block already given
// back is ignored, so a library's double release does not reach free.
void ReleaseHandedOutBlock(void* p) noexcept {
  if (!p) return;
  const auto it = gBlocks.find(p);
  if (it == gBlocks.end()) return;
  gBlocks.erase(it);
  std::free(p);
}

// Blocks handed out and not yet given back; zero once callers have released everything.
size_t HandedOutBlockCount() { return gBlocks.size(); }

void InitCallbackTable() {
  // The count is tested before it is raised: the first call sees 0 and goes on, a second sees 1
  // and returns with the table left alone.
  if (gInitCount++ > 0) return;
  StoreCallbacks(GetVarsProc);
  // The address is published after the table has been filled, so a reader of it finds the entries
  // in place.
  sim::CallbackTableAddress = &GetVarsProc;
  sim::ReleaseUserCodeBuffers = ReleaseNameBuffers;
  expr::UnknownSymbolHook = SymbolHook;
}

// Lowers the count and nothing else: the table, the published address and the hooks stay in place.
// Once the count is back at 0, the next InitCallbackTable stores them again. Surplus calls have no
// effect.
void FreeCallbackTable() {
  if (gInitCount > 0) --gInitCount;
}

}  // namespace zq::extlib
