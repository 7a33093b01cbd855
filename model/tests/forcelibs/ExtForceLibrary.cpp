// A user force library for the loader's tests, built as several shared
// objects that differ by what they export and report:
//   EXT_LIB_NO_SIMULATION_STOPS  no EXT_SimulationStops (optional)
//   EXT_LIB_NO_STEP_CONFIRMED    no EXT_StepConfirmed (required)
//   EXT_LIB_BAD_STATUS           EXT_GetNumU reports status 4
//   EXT_LIB_THREE_PARAMETERS     three parameters instead of two
//   EXT_LIB_ONE_PARAMETER        one parameter
//   EXT_LIB_LONG_NAME            a model name that fills the whole buffer
//   EXT_LIB_STORED_STATE         one stored variable: the sum of the
//                                coordinates of the GetY calls since it
//                                was last set
// The force is F = -k*u0 - d*u1 with the first two parameters.
// ExtTestCalls counts the calls of each entry point for the tests.

#include <cstdint>
#include <cstring>

namespace {

#ifdef EXT_LIB_THREE_PARAMETERS
constexpr int NPar = 3;
double Parameters[NPar] = {1, 2.5, 1e-3};
const char16_t* const Names[NPar] = {u"alpha", u"beta", u"gamma"};
#elif defined(EXT_LIB_ONE_PARAMETER)
constexpr int NPar = 1;
double Parameters[NPar] = {42};
const char16_t* const Names[NPar] = {u"gain"};
#else
constexpr int NPar = 2;
double Parameters[NPar] = {1500, 0.125};
const char16_t* const Names[NPar] = {u"k", u"d"};
#endif

struct TCalls {
  int32_t Initialize, Terminate, GetParameters, SetParameters, GetParameterName;
  int32_t GetY, SetStoredVars, SimulationStarts, SimulationStops;
  // The order of the last calls: 'Y' GetY, 'S' SetStoredVars (up to 15).
  char Order[16];
};
TCalls Calls{};
double Stored = 0;

void Note(char c) {
  const size_t n = std::strlen(Calls.Order);
  if (n + 1 < sizeof Calls.Order) Calls.Order[n] = c;
}

void Copy(const char16_t* From, char16_t* To) {
  int i = 0;
  for (; From[i]; ++i) To[i] = From[i];
  To[i] = 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const TCalls* ExtTestCalls() { return &Calls; }

__attribute__((visibility("default"))) void EXT_Initialize(int32_t* status) {
  ++Calls.Initialize;
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_Terminate(int32_t* status) {
  ++Calls.Terminate;
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_GetModelName(char16_t* name, int32_t* status) {
#ifdef EXT_LIB_LONG_NAME
  // 256 units and no terminating zero: the caller's buffer is filled.
  for (int i = 0; i < 256; ++i) name[i] = u'A';
#else
  Copy(u"Leaf spring", name);
#endif
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_GetNumU(int32_t* n, int32_t* status) {
  *n = 2;
#ifdef EXT_LIB_BAD_STATUS
  *status = 4;
#else
  *status = 0;
#endif
}
__attribute__((visibility("default"))) void EXT_GetUName(int32_t i, char16_t* name, int32_t* status) {
  Copy(i == 0 ? u"x" : u"v", name);
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_GetNumY(int32_t* n, int32_t* status) {
  *n = 1;
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_GetYName(int32_t, char16_t* name, int32_t* status) {
  Copy(u"F", name);
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_GetY(double, double* U, double*, double* Value, int32_t* status) {
  ++Calls.GetY;
  Note('Y');
  Stored += U[0];
  Value[0] = -Parameters[0] * U[0] - (NPar > 1 ? Parameters[NPar - 1] : 0) * U[1];
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_GetNumParameters(int32_t* n, int32_t* status) {
  *n = NPar;
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_GetParameters(double* Value, int32_t* status) {
  ++Calls.GetParameters;
  std::memcpy(Value, Parameters, sizeof Parameters);
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_GetParameterName(int32_t i, char16_t* name, int32_t* status) {
  ++Calls.GetParameterName;
  if (i < 0 || i >= NPar) {
    *status = 1;
    return;
  }
  Copy(Names[i], name);
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_SetParameters(int32_t n, double* Values, int32_t* status) {
  ++Calls.SetParameters;
  for (int i = 0; i < n && i < NPar; ++i) Parameters[i] = Values[i];
  *status = n == NPar ? 0 : 1;
}
#ifndef EXT_LIB_NO_STEP_CONFIRMED
__attribute__((visibility("default"))) void EXT_StepConfirmed() {}
#endif
#ifdef EXT_LIB_STORED_STATE
constexpr int32_t NStored = 1;
#else
constexpr int32_t NStored = 0;
#endif
__attribute__((visibility("default"))) void EXT_GetNumStoredVars(int32_t* n, int32_t* status) {
  *n = NStored;
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_GetStoredVars(double* Values, int32_t* status) {
  if (NStored > 0) Values[0] = Stored;
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_SetStoredVars(int32_t n, double* Values, int32_t* status) {
  ++Calls.SetStoredVars;
  Note('S');
  if (NStored > 0 && n > 0) Stored = Values[0];
  *status = 0;
}
__attribute__((visibility("default"))) void EXT_SimulationStarts() { ++Calls.SimulationStarts; }
#ifndef EXT_LIB_NO_SIMULATION_STOPS
__attribute__((visibility("default"))) void EXT_SimulationStops() { ++Calls.SimulationStops; }
#endif
}
