#pragma once
// The binary interface of a subsystem's equations library: the 42 entry
// points a subsystem resolves when it binds its library (AllProcRec), the
// connection record handed to every library before a run (DllConnRec), and
// the program-wide values the binding reads and sets.
//
// Libraries are built elsewhere against these layouts. Every entry uses the
// platform's C calling convention. Integer is int32_t, Boolean one byte,
// Double 64 bits; a vector is the address of its element 1 (VectRPtr), a
// matrix the address of its row addresses (MatrRPtr); Coordin (three
// Doubles) and Trans_Matr (3x3 Doubles row by row) travel by address; "var"
// parameters are passed by address and written by the library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "numerics/DyxSt.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using numerics::Coordin;
using numerics::MatrRPtr;
using numerics::Trans_Matr;
using numerics::VectRPtr;
using TBoolean = uint8_t;

static_assert(sizeof(VectRPtr) == 8 && std::is_trivially_copyable_v<VectRPtr>);
static_assert(sizeof(MatrRPtr) == 8 && std::is_trivially_copyable_v<MatrRPtr>);
static_assert(sizeof(Coordin) == 24 && sizeof(Trans_Matr) == 72);

// Six vector addresses: the Jacobian blocks of a body (48 bytes).
struct TBDBodyI {
  VectRPtr B[6];
};
static_assert(sizeof(TBDBodyI) == 48);
// 42 Doubles: the joint matrix columns of a joint (336 bytes).
struct TMatrix6x6_ {
  double _[42];
};
static_assert(sizeof(TMatrix6x6_) == 336);
// 3x6 Doubles row by row (144 bytes).
using matr_3x6 = OneBased<OneBased<double, 6>, 3>;
static_assert(sizeof(matr_3x6) == 144);

// The constraint record of a rod joint: the two attachment points, then the
// rod's length and its first and second time derivatives (72 bytes). The
// constraint routine writes the length data; the rod cut joint reads it.
struct BeamRec {
  Coordin ro[2];
  double leng;
  double dleng;
  double ddleng;
};
using BeamPtr = BeamRec*;
static_assert(std::is_standard_layout_v<BeamRec> && sizeof(BeamRec) == 72);
static_assert(offsetof(BeamRec, ro) == 0 && offsetof(BeamRec, leng) == 48 && offsetof(BeamRec, dleng) == 56 &&
              offsetof(BeamRec, ddleng) == 64);

// The constraint record of a generalized joint (480 bytes): the transpose
// of the joint's relative rotation row by row, the relative position,
// velocity, angular velocity, acceleration and angular acceleration, then
// two 3x6 blocks for the routine's own use.
struct NormRec {
  Trans_Matr aij;
  Coordin rij;
  Coordin vij;
  Coordin omij;
  Coordin accij;
  Coordin accaij;
  matr_3x6 bij;
  matr_3x6 dij;
};
using NormPtr = NormRec*;
static_assert(std::is_standard_layout_v<NormRec> && sizeof(NormRec) == 480);
static_assert(offsetof(NormRec, aij) == 0 && offsetof(NormRec, rij) == 72 && offsetof(NormRec, vij) == 96 &&
              offsetof(NormRec, omij) == 120 && offsetof(NormRec, accij) == 144 &&
              offsetof(NormRec, accaij) == 168 && offsetof(NormRec, bij) == 192 && offsetof(NormRec, dij) == 336);
// A matrix whose entries are vectors (rows of row addresses).
using MatrVRPtr = numerics::TOneBasedPtr<MatrRPtr>;
// The three constraint vectors of the user constraints.
struct TConstraintVectors {
  VectRPtr V[3];
};

// The connection record (144 bytes, natural alignment). The per-subsystem
// arrays hold one address per subsystem, entry s - 1 for subsystem s.
struct DllConnRec {
  int32_t* SIndx = nullptr;  // the identical numbers of the subsystems
  int32_t NSubsys = 0;
  VectRPtr* PArr = nullptr;  // identifier values of each subsystem
  void* UVarsPtr = nullptr;  // the user-variable block
  void* RwDllPar = nullptr;
  void* frictset = nullptr;
  int32_t nfrictset = 0;
  CommonDataRec* CommonDataSource = nullptr;
  void* GetVarsProcPtr = nullptr;  // the callback table of user code
  TBoolean FrcJCalc_ = 0;
  VectRPtr* bForce = nullptr;  // 3 Doubles per body: applied forces
  VectRPtr* bMoment = nullptr;
  VectRPtr* bQuaternion = nullptr;  // 9 Doubles per fictitious joint
  VectRPtr* eQuaternion = nullptr;  // 3 Doubles per fictitious joint
  VectRPtr* mass = nullptr;
  VectRPtr* rcenter = nullptr;
  VectRPtr* tinertia = nullptr;
  int32_t* NAV = nullptr;  // the number of additional variables of each subsystem
};
static_assert(std::is_standard_layout_v<DllConnRec> && sizeof(DllConnRec) == 144);
static_assert(offsetof(DllConnRec, NSubsys) == 8 && offsetof(DllConnRec, PArr) == 16 &&
              offsetof(DllConnRec, UVarsPtr) == 24 && offsetof(DllConnRec, RwDllPar) == 32 &&
              offsetof(DllConnRec, frictset) == 40 && offsetof(DllConnRec, nfrictset) == 48 &&
              offsetof(DllConnRec, CommonDataSource) == 56 && offsetof(DllConnRec, GetVarsProcPtr) == 64 &&
              offsetof(DllConnRec, FrcJCalc_) == 72 && offsetof(DllConnRec, bForce) == 80 &&
              offsetof(DllConnRec, bMoment) == 88 && offsetof(DllConnRec, bQuaternion) == 96 &&
              offsetof(DllConnRec, eQuaternion) == 104 && offsetof(DllConnRec, mass) == 112 &&
              offsetof(DllConnRec, rcenter) == 120 && offsetof(DllConnRec, tinertia) == 128 &&
              offsetof(DllConnRec, NAV) == 136);

// The entry points, in the table's order.
using TDoSimb = void (*)(VectRPtr x, VectRPtr v, int32_t* Isubs, double alpha, double alpha2);
using TDoAi0 = void (*)(Trans_Matr* ai0, VectRPtr x, VectRPtr v, int32_t n_body, int32_t Isubs);
using TDoDB = void (*)(TBDBodyI* B, VectRPtr x, VectRPtr v, int32_t n_body, int32_t Isubs);
using TDoCoor = void (*)(Coordin* Vector, VectRPtr x, VectRPtr v, int32_t index, int32_t Isubs);
using TDoConstr = void (*)(void* Joint, VectRPtr x, VectRPtr v, int32_t hinge, int32_t Isubs);
using TDoLinCon = void (*)(VectRPtr x, MatrRPtr G, MatrRPtr Gq, MatrVRPtr Gqq, int32_t Isubs);
using TDoLinFrc = void (*)(int32_t nr, int32_t Isubs, VectRPtr x, VectRPtr v, Coordin* frc, Coordin* trq,
                           Coordin* f0);
using TDoEq = void (*)(MatrRPtr* a, VectRPtr x, VectRPtr v, VectRPtr* B, MatrRPtr frcj, int32_t Isubs);
using TDoFrc = void (*)(Coordin* f, Coordin* t, VectRPtr x, VectRPtr v, int32_t n_body, int32_t Isubs);
using TDoParam = void (*)(double t, int32_t Isubs, void* p);
using TDoPzMem = void (*)(int32_t nsubs);
using TDoEqHlp = void (*)(VectRPtr x, VectRPtr v, VectRPtr a, VectRPtr fx, VectRPtr fy, int32_t Isubs);
using TDoBiFrc = double (*)(int32_t nr, int32_t Isubs, double x, double v, double t);
using TDoUser = void (*)(VectRPtr x, VectRPtr v, VectRPtr a, int32_t Isubs, int32_t CurrEvent, int32_t* WhatDo);
using TDoLinMatr = void (*)(MatrRPtr a, MatrRPtr B, VectRPtr x, VectRPtr v, int32_t Isubs);
using TDoInitVars = void (*)(DllConnRec* DllRec);
using TDoUserCon = void (*)(VectRPtr x, VectRPtr v, MatrRPtr deriv, TConstraintVectors* constrain, int32_t Isubs,
                            int32_t n_c_, TBoolean predict, int32_t n_right);
using TDoInertiaTensor = void (*)(int32_t n, int32_t Isubs, VectRPtr x, Trans_Matr* M);
using TDoRij = void (*)(int32_t n, int32_t Isubs, VectRPtr x, Coordin* r);
using TDoSij = void (*)(TMatrix6x6_* S, VectRPtr x, VectRPtr v, int32_t n, int32_t Isubs);
using TDoIdentifiers = void (*)(int32_t Isubs, void* p);
using TDoSubsParameters = void* (*)(int32_t isubs);
using TDoZFunc = void (*)(int32_t _index, int32_t _isubs, double _p1, double _p2, double* _z, double* _dzx,
                          double* _dzy);
using TDoZSurface = double (*)(int32_t _index, int32_t _isubs, double _p1, double _p2);
using TTrackValues = int32_t (*)(double Position, double* a1, double* a2, double* a3, double* a4, double* a5,
                                 double* a6, double* a7, double* a8);
using TControlPanelMessage = void (*)(VectRPtr _x, VectRPtr _v, VectRPtr _a, int32_t _isubs, int32_t _index,
                                      double _Value);
using TGet1stOrderODE = void (*)(double _t, VectRPtr _x, VectRPtr f, int32_t _isubs);
using TGet2ndOrderODE = void (*)(double _t, VectRPtr _x, VectRPtr _v, VectRPtr f, int32_t _isubs);
using TFuncCalc = void (*)(double _t, VectRPtr _x, VectRPtr _v, int32_t _isubs);
using TGetParallel = void (*)(VectRPtr _x, VectRPtr _v, VectRPtr _frc, MatrRPtr _mmatr, int32_t _index,
                              int32_t _mode, int32_t _isubs);
using TGetTimeFunctionsP = void (*)(VectRPtr _x, VectRPtr _v, int32_t* _isubs);
using TGetJointForcesP = void (*)(int32_t _isubs);
using TZQVer = int32_t (*)();

// The 42 entries of one library; null while not resolved. Entries 10, 19
// and 22 are never looked up.
struct AllProcRec {
  TDoSimb DoSimb = nullptr;                              //  0 "AllCalc"
  TDoAi0 DoAi0 = nullptr;                                //  1 "Ai0Calc"
  TDoDB DoDB = nullptr;                                  //  2 "DBCalc"
  TDoCoor DoCoor = nullptr;                              //  3 "CoorCalc"
  TDoCoor DoVel = nullptr;                               //  4 "VelCalc"
  TDoCoor DoVelA = nullptr;                              //  5 "VelaCalc"
  TDoCoor DoAccA = nullptr;                              //  6 "AccaCalc"
  TDoCoor DoAcc = nullptr;                               //  7 "AccCalc"
  TDoCoor DoJointPt = nullptr;                           //  8 "JointPtCalc"
  TDoConstr DoConstr = nullptr;                          //  9 "ConstrCalc"
  TDoLinCon DoLinCon = nullptr;                          // 10
  TDoLinFrc DoLinFrc = nullptr;                          // 11 "LinFrcCalc"
  TDoEq DoEq = nullptr;                                  // 12 "EqCalc"
  TDoFrc DoSingleJFrc = nullptr;                         // 13 "SingleJointFrc"
  TDoFrc DoFrc = nullptr;                                // 14 "JForceCalc"
  TDoFrc DoExtFrc = nullptr;                             // 15 "ExtFrcCalc"
  TDoParam DoParam = nullptr;                            // 16 "ParCalc"
  TDoPzMem DoInitPz = nullptr;                           // 17 "InPzMem"
  TDoPzMem DoFreePz = nullptr;                           // 18 "FreePzMem"
  TDoEqHlp DoEqHlp = nullptr;                            // 19
  TDoBiFrc DoBiFrc = nullptr;                            // 20 "CalcBiFrc"
  TDoUser DoUser = nullptr;                              // 21 "UserCalc"
  TDoLinMatr DoLinMatr = nullptr;                        // 22
  TDoInitVars DoInitVars = nullptr;                      // 23 "DllInitData"
  TDoUserCon DoUserCon = nullptr;                        // 24 "UserConCalc"
  TDoInertiaTensor DoInertiaTensorForBody = nullptr;     // 25 "MassMCalc"
  TDoRij DoRij = nullptr;                                // 26 "RijCalc"
  TDoSij DoSij = nullptr;                                // 27 "SMatrCalc"
  TDoIdentifiers DoIdentifiers = nullptr;                // 28 "GetIdentifiers"
  TDoSubsParameters DoSubsParameters = nullptr;          // 29 "GetParamStructure"
  TDoZFunc DoZFunc = nullptr;                            // 30 "CalcContFunc"
  TDoZSurface DoZSurface = nullptr;                      // 31 "ZGraphicElementFunctions"
  TTrackValues GetTrackStiffness = nullptr;              // 32 "TrackStiffness"
  TTrackValues GetTrackProfile = nullptr;                // 33 "TrackProfile"
  TControlPanelMessage ControlPanelMessage = nullptr;    // 34 "ControlPanelMessage"
  TGet1stOrderODE Get1stOrderODE = nullptr;              // 35 "Get1stOrderODE"
  TGet2ndOrderODE Get2ndOrderODE = nullptr;              // 36 "Get2ndOrderODE"
  TFuncCalc ForceFuncCalc = nullptr;                     // 37 "ForceFuncCalc"
  TFuncCalc TimeFuncCalc = nullptr;                      // 38 "TimeFuncCalc"
  TGetParallel GetParallel = nullptr;                    // 39 "GetParallel"
  TGetTimeFunctionsP GetTimeFunctionsP = nullptr;        // 40 "GetTimeFunctionsP"
  TGetJointForcesP GetJointForcesP = nullptr;            // 41 "GetJointForcesP"
};
static_assert(sizeof(AllProcRec) == 42 * sizeof(void*));

// The base name of equations projects and libraries; a subsystem's library
// is FullPath, "/", this name and the platform's shared-library suffix.
extern const std::string EquationsLibraryBaseName;
// The model version number as 10 x major + minor: set by a model's
// "version" key, and by a bound library's "ZQVer" (90 when it has none).
extern int ModelVersion;
// A library reporting a lower version is not used.
constexpr int LowestEquationsLibraryVersion = 40;

// Binds the equations libraries of the subsystems 1..SimSubsystemCount:
// subsystem 1 with identical count 1; then every first sub-model of a
// parent name (compared without letter case) with the size of its group,
// whose later members take copies of its entry points and its numeric
// flag. InputModelGiven: the groups run on numeric equations. Answers the
// identical numbers, entry s - 1 for subsystem s (1 for subsystem 1, the
// numbers within each group, 0 for all others).
std::vector<int32_t> BindSubsystemEquations(bool InputModelGiven);

}  // namespace zq::sim
