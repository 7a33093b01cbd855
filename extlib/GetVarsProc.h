/*
 * Fixes the binary contract through which separately built libraries call into the simulation: a
 * plain struct of function pointers, one pointer type per kind of slot, and two helpers that carry
 * vectors across address parameters. The shared instance GetVarsProc starts with its numerics
 * slots set as a compile-time constant, and start-up code stores the others. A library's call goes
 * through a slot into an entry that turns addresses into the program's own records, runs the
 * routine and writes the results back. Entries can also use the table themselves, as GetRotAngles
 * does to report an error through ZQMessage. The static_asserts stop the build when the size or a
 * pinned offset moves.
 */
#pragma once
// The callback table handed to equations libraries and user code: 85
// procedure pointers in a fixed order (8 bytes each, 680 bytes). Libraries
// built elsewhere are compiled against this layout, so the order, the
// parameter types and the offsets never change. A caller tests a slot for
// null before calling it.
//
// Parameter conventions: Integer is int32_t, Double double, Boolean one byte
// (0 or 1), Pointer an address; PAnsiChar is a NUL-terminated 8-bit text in
// the ANSI code page, PWideChar a NUL-terminated UTF-16 text. Coordin (three
// doubles) and Trans_Matr (3x3 doubles row by row, 72 bytes) always travel
// by address; "var" parameters are written by the callee. VectRPtr, MatrRPtr,
// VectIPtr and VectSPtr are the addresses of the 1-based arrays of the
// solvers (the address of element 1; a matrix is its array of row
// addresses).

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "numerics/DyxSt.h"
#include "numerics/VecMat3D.h"

namespace zq::extlib {

using numerics::Coordin;
using numerics::MatrRPtr;
using numerics::Trans_Matr;
using numerics::VectIPtr;
using numerics::VectRPtr;
using numerics::VectSPtr;

// Three doubles make 24 bytes and nine make 72, so neither record has room for padding or an extra
// member. Foreign code reads and writes these bytes directly through the address it is given.
static_assert(sizeof(Coordin) == 24 && sizeof(Trans_Matr) == 72);
// GaussCalc takes MatrRPtr by value, where the library passes a bare address. A type of another
// size, or one with its own copy constructor or destructor, could be passed differently by the
// calling convention, and the callee would then read a wrong matrix address.
static_assert(sizeof(MatrRPtr) == 8 && std::is_trivially_copyable_v<MatrRPtr>);
// GetSubsystemByParentName takes the address of a VectIPtr, so the library sets aside exactly one
// 8-byte pointer for it. A larger type would let a write run past that variable.
static_assert(sizeof(VectIPtr) == 8 && std::is_trivially_copyable_v<VectIPtr>);

using PAnsiChar = const char*;
using PWideChar = const char16_t*;
using TBoolean = uint8_t;

using TGetCoordinate = double (*)(int32_t nr, int32_t isubs, int32_t deriv);
using TGetBodyPoint = void (*)(int32_t body, int32_t isubs, const Coordin* ro, Coordin* r);
using TGetAi0 = void (*)(int32_t body, int32_t isubs, Trans_Matr* a10);
using TGetBodyVector = void (*)(int32_t body, int32_t isubs, Coordin* angle);
using TPutSymbol = void (*)(PAnsiChar s, double v, int32_t isubs);
using TGetRelCoord = void (*)(int32_t bd1, int32_t isubs1, int32_t bd2, int32_t isubs2, int32_t bdref,
                              int32_t isubsref, const Coordin* ro1, const Coordin* ro2, Coordin* r12);
using TGetRelVelPoints = void (*)(int32_t bd1, int32_t isubs1, int32_t bd2, int32_t isubs2, int32_t bdref,
                                  int32_t isubsref, const Coordin* ro1, const Coordin* ro2, Coordin* v12, double* v);
using TGetRelVelAcc = void (*)(int32_t bd1, int32_t isubs1, int32_t bd2, int32_t isubs2, int32_t bdref,
                               int32_t isubsref, const Coordin* ro2, Coordin* v12);
using TGetRelAng = void (*)(int32_t bd1, int32_t isubs1, int32_t bd2, int32_t isubs2, int32_t bdref, int32_t isubsref,
                            Coordin* ang12, double* angle, TBoolean FromZeroPosition);
using TGetRelVelAng = void (*)(int32_t bd1, int32_t isubs1, int32_t bd2, int32_t isubs2, int32_t bdref,
                               int32_t isubsref, Coordin* om12);
using TGetSubsInfo = int32_t (*)(int32_t isubs);
using TGetIndexByName = int32_t (*)(PAnsiChar Name, int32_t isubs);
using TGetNameByIndex = PAnsiChar (*)(int32_t index, int32_t isubs);
using TGetJointCoordIndex = void (*)(int32_t ijoint, int32_t isubs, int32_t* first, int32_t* ncoor);
using TAddForceToBody = int32_t (*)(int32_t ibody, int32_t isubs, const Coordin* Force, int32_t CoordSystem);
using TAddMomentToBody = int32_t (*)(int32_t ibody, int32_t isubs, const Coordin* Moment, int32_t CoordSystem);
using TAddForceToBodyAtPoint = int32_t (*)(int32_t ibody1, int32_t isubs1, int32_t ibody2, int32_t isubs2,
                                           const Coordin* Point, const Coordin* Force, const Coordin* Moment,
                                           int32_t CoordSystem);
using TGetJFrc = void (*)(int32_t isubs);
using TGetBiPolFrc = void (*)(int32_t isubs, int32_t ifrc, double* f);
using TMultVecScalar = void (*)(const Coordin* a, double r, Coordin* b);
using TScalarMult = double (*)(const Coordin* a, const Coordin* b);
using TVect_Len = double (*)(const Coordin* a);
using TMkVectAng = void (*)(double* angle, Coordin* rvect, const Trans_Matr* a1);
using TGetRotAngles = void (*)(const Trans_Matr* A, int32_t i, int32_t j, int32_t k, double* ai, double* aj,
                               double* ak);
using TTranspose = void (*)(Trans_Matr* matrix);
using TTurning = void (*)(double angle, const Coordin* e, Trans_Matr* a10);
using Tmult_m_v_3x1 = void (*)(int32_t mtype, const Trans_Matr* a, const Coordin* b, Coordin* c);
using Tmult_vect = void (*)(const Coordin* a, const Coordin* b, Coordin* c);
using Tmult_m_m = void (*)(const Trans_Matr* a, const Trans_Matr* b, Trans_Matr* c);
using TAddFrictionForce = int32_t (*)(double fFriction, double fFriction0, double cStiff, double cDiss,
                                      int32_t FrcType);
using TGetFrictionForce = double (*)(int32_t index, double NForce, double x, double v);
using TGaussCalc = void (*)(MatrRPtr a, MatrRPtr b, int32_t na, int32_t nb, int32_t* code, double eps);
using TGaussSingleCalc = void (*)(void* a, void* b, int32_t na, int32_t* code, double eps);
using TGetSubsPointer = void* (*)(int32_t isubs);
using TGetElementIndexByName = int32_t (*)(int32_t elType, PAnsiChar Name, int32_t* index, int32_t* isubs);
using TGetElementIndexByRelativeName = int32_t (*)(int32_t elType, PAnsiChar Name, int32_t ParentISubs,
                                                   int32_t* index, int32_t* isubs);
// pName: the characters of a UTF-16 text (null for an empty one).
using TGetSubsystemByParentName = int32_t (*)(PWideChar pName, VectIPtr* p);
using TZQMessage = TBoolean (*)(PWideChar MessageText, int32_t MessageType);
using TElementCount = int32_t (*)(int32_t ElementType, int32_t isubs, TBoolean FullObject);
using TGetVariableDataByName = int32_t (*)(PAnsiChar VariableName, VectSPtr* X, VectSPtr* Y, int32_t* BufferSize);
using TGetFunctional = void (*)(PAnsiChar FunctionalName, VectSPtr X, VectSPtr Y, int32_t BufferSize,
                                double* Functional, int32_t* Success);
using TStopOptimization = void (*)();
using TPointerProcedure = void (*)(void* p);
using TVerifyStability = TBoolean (*)(double* MaxRealRoot);
using TStableVelocity = double (*)();
using TGetPairContactForces = void (*)(int32_t bd1, int32_t isubs1, int32_t bd2, int32_t isubs2, Coordin* frc1,
                                       Coordin* trq1, Coordin* frc2, Coordin* trq2);
using TRefreshGo = void (*)(int32_t igo, int32_t isubs);
using TSetIdentifierValue = void (*)(int32_t index, int32_t isubs, double value);
using TGetContactForcesElement = void (*)(int32_t index, int32_t isubs, int32_t ForceType, int32_t ForceIndex,
                                          Coordin* Frc);
using TGetNElements = int32_t (*)(int32_t elType, int32_t isubs);
using TRefreshElement = int32_t (*)(int32_t elType, int32_t index, int32_t isubs);
using TGet3DFrictionForce = void (*)(int32_t index, double fFriction, double fFriction0, double NForce,
                                     const Coordin* x, const Coordin* v, Coordin* Force, TBoolean* GripPhase);
using TGetString = void (*)(char16_t* Path);
using TAddUserVector = int32_t (*)(PAnsiChar Name, int32_t vtype);
using TSetVectorValue = int32_t (*)(int32_t index, const Coordin* Value, const Coordin* Point);
using TZQPMessageCreate = void (*)(PWideChar MessageText);
using TZQProcedure = void (*)();
using TGetForce = void (*)(int32_t elType, int32_t index, int32_t isubs, Coordin* Force, Coordin* Moment);
using TAddJacobianSingleForce = void (*)(int32_t ibody, int32_t isubs, const Coordin* Force, const Coordin* Moment);
using TIntegerFunction = int32_t (*)();
using TSetBFrcValue = int32_t (*)(int32_t index, int32_t isubs, double Value);
using TGetSubsNameInObject = void (*)(int32_t isubs, char16_t* Name);
using TLinFrcCalc = int32_t (*)(int32_t index, int32_t isubs, void* x, void* v, Coordin* Force, Coordin* Moment,
                                Coordin* Force0);
using TSetAdditionalVariables = void (*)(int32_t isubs, int32_t nvariables, int32_t order);
using TAddUserConstraints = int32_t (*)(int32_t _isubs, int32_t NUserConstraints);
using TGetTFunctionFromFile = void (*)(int32_t isubs, int32_t index, double* Value, double* dValue,
                                       double* ddValue);
using TFunc2Int = double (*)(int32_t index1, int32_t index2);
using TFunc3Int = double (*)(int32_t index1, int32_t index2, int32_t index3);

// A slot is known to a library only by its position, so the member order is the interface and the
// names matter only inside this program. One pointer inserted before slot 30 would move
// MultVecScalar from 232 to 240, where libraries expect ScalarMult, and they would call a function
// with other parameters. The members have no default initialisers: it is the empty braces in
// LoadedTable that make every slot not yet stored null, which the callers' null test relies on.
struct TGetVarsProc {
  TGetCoordinate GetCoord;                                          //  1
  TGetBodyPoint GetPoint;                                           //  2
  TGetBodyPoint GetVel;                                             //  3
  TGetAi0 GetAi0;                                                   //  4
  TGetBodyVector GetLinAngle;                                       //  5
  TGetBodyVector GetVelAng;                                         //  6
  TPutSymbol PutSymbol;                                             //  7
  // Gives point 2 minus point 1, in base axes, or in the axes of body bdref when both bdref and
  // isubsref are nonzero. Body 2 must exist in a subsystem from 1 up, while isubs1 0 makes ro1 a
  // point of the base itself. A subsystem out of range is reported as error 1002 and a body out of
  // range as 1001; the result is then zero. Slots 8-15 share these range checks.
  TGetRelCoord GetRelCoord;                                         //  8
  // Gives the rate of the distance between the two points, in v, and that rate along the unit
  // vector from point 1 to point 2, in v12. With a separation of (2,0,0) and a relative velocity
  // of (3,4,0), v is 3 and v12 is (3,0,0). Points closer than 1e-20 have no usable direction and
  // give zeros.
  TGetRelVelPoints GetRelVelPoints;                                 //  9
  // Gives the second rate of the same distance, so sideways motion counts too: the relative
  // acceleration along the line plus (u*u - s*s)/L. With L = 2, relative velocity (3,4,0) and no
  // relative acceleration, s is 3 and the result is (25 - 9)/2 = 8.
  TGetRelVelPoints GetRelAccPoints;                                 // 10
  // Gives the velocity of a point of body 2 as seen from the turning body 1: v2 - v1 - w1 x r,
  // with r taken from the origin of body 1. If body 1 turns at (0,0,2) about its resting origin
  // and the point at (1,0,0) moves along with it at (0,2,0), the result is zero.
  TGetRelVelAcc GetRelVeloc;                                        // 11
  // Removes the centripetal, angular acceleration and Coriolis parts of body 1's motion. The
  // Coriolis part uses the velocity that GetRelVeloc returns, so a change to that routine changes
  // this result as well.
  TGetRelVelAcc GetRelAcc;                                          // 12
  // Gives the relative turn as axis times angle in ang12 and the angle alone in angle. A nonzero
  // FromZeroPosition measures each body from its zero placement, so a body that still has it
  // contributes the unit matrix. A nonzero bdref needs a real subsystem here: isubsref 0 is
  // refused with zeros, while the velocity and acceleration slots take it as no change of axes.
  TGetRelAng GetRelAng;                                             // 13
  TGetRelVelAng GetRelVelAng;                                       // 14
  // Not just the difference of the two angular accelerations: w1 x (w2 - w1) is subtracted as
  // well, because the change is taken as seen from body 1, which itself turns.
  TGetRelVelAng GetRelAccAng;                                       // 15
  TGetSubsInfo GetNBodies;                                          // 16
  TGetSubsInfo GetNCoord;                                           // 17
  TGetSubsInfo GetNJoints;                                          // 18
  TGetIndexByName GetJointIndexByName;                              // 19
  TGetIndexByName GetBodyIndexByName;                               // 20
  TGetNameByIndex GetJointNameByIndex;                              // 21
  TGetNameByIndex GetBodyNameByIndex;                               // 22
  TGetJointCoordIndex GetJointCoordIndex;                           // 23
  TAddForceToBody AddForceToBody;                                   // 24
  TAddMomentToBody AddMomentToBody;                                 // 25
  TAddForceToBodyAtPoint AddForceToBodyAtPoint;                     // 26
  TGetJFrc GetJFrc;                                                 // 27
  // An empty slot still holds its 8 bytes. Dropping this one would move InitJFrc from 224 to 216
  // and shift every slot after it.
  TGetBiPolFrc GetBiPolFrc;                                         // 28 (stays empty)
  TGetBiPolFrc InitJFrc;                                            // 29
  TMultVecScalar MultVecScalar;                                     // 30
  TScalarMult ScalarMult;                                           // 31
  TVect_Len Vect_Len;                                               // 32
  // Writes both the angle and the axis, so both addresses must be real. GetRelAng uses the same
  // numerics routine and multiplies the two into one vector.
  TMkVectAng MkVectAng;                                             // 33
  // Three integers that form no rotation sequence give zero angles and a message through slot 51.
  // While that slot is still null, the message is left out and only the zeros tell of the mistake.
  TGetRotAngles GetRotAngles;                                       // 34
  // Works in place: the single address is both operand and result.
  TTranspose Transpose;                                             // 35
  TTurning Turning;                                                 // 36
  Tmult_m_v_3x1 Mult_m_v_3x1;                                       // 37
  Tmult_vect Mult_vect;                                             // 38
  // Slots 39-42 have one type, so exchanging two of them would still compile; the offset checks
  // below name each of the four and catch it.
  Tmult_m_m Mult_m_m;                                               // 39
  Tmult_m_m Mult_m_mT;                                              // 40
  Tmult_m_m Mult_mT_m;                                              // 41
  Tmult_m_m Mult_mT_mT;                                             // 42
  TAddFrictionForce AddFrictionForce;                               // 43
  TGetFrictionForce GetFrictionForce;                               // 44
  // The routine's result code goes to code; a null address there drops it and the elimination
  // still runs.
  TGaussCalc GaussCalc;                                             // 45
  TGaussSingleCalc GaussSingleCalc;                                 // 46
  TGetSubsPointer GetSubsParameters;                                // 47
  TGetElementIndexByName GetElementIndexByName;                     // 48
  TGetElementIndexByRelativeName GetElementIndexByRelativeName;     // 49
  TGetSubsystemByParentName GetSubsystemByParentName;               // 50
  // The text belongs to the caller. GetRotAngles passes a local string that ends with the call, so
  // the callee must not keep the pointer.
  TZQMessage ZQMessage;                                             // 51
  TElementCount ElementCount;                                       // 52
  TGetVariableDataByName GetVariableDataByName;                     // 53
  TGetFunctional GetFunctional;                                     // 54
  TStopOptimization StopOptimization;                               // 55 (stays empty)
  // Gives foreign code a way to return a block of HandOutBlock, which its own allocator did not
  // make.
  TPointerProcedure ZQExtFreeMem;                                   // 56
  TVerifyStability VerifyStability;                                 // 57
  TStableVelocity StableVelocity;                                   // 58
  TGetPairContactForces GetPairContactForces;                       // 59
  TRefreshGo RefreshGo;                                             // 60
  TSetIdentifierValue SetIdentifierValue;                           // 61
  TGetContactForcesElement GetContactForcesElement;                 // 62
  TGetNElements GetNElements;                                       // 63
  TRefreshElement RefreshElement;                                   // 64
  TGet3DFrictionForce Get3DFrictionForce;                           // 65
  TGetString GetPathToObject;                                       // 66
  TAddUserVector AddUserVector;                                     // 67
  TSetVectorValue SetVectorValue;                                   // 68
  TZQPMessageCreate ZQPMessageCreate;                               // 69
  TZQProcedure ZQPMessageClose;                                     // 70
  TGetForce GetForce;                                               // 71
  TRefreshElement GetNElementsLocal;                                // 72
  TAddJacobianSingleForce AddJacobianSingleForce;                   // 73 (stays empty)
  TIntegerFunction GetSNumber;                                      // 74
  TSetBFrcValue SetBFrcValue;                                       // 75
  TGetSubsNameInObject GetSubsNameInObject;                         // 76
  TGetSubsNameInObject GetPathToSubsystem;                          // 77
  TLinFrcCalc LinFrcCalc;                                           // 78
  TSetAdditionalVariables SetAdditionalVariables;                   // 79
  TAddUserConstraints AddUserConstraints;                           // 80
  TGetTFunctionFromFile GetTFunctionFromFile;                       // 81
  // The four empty slots at the end still count towards the size: without them the table would be
  // 648 bytes instead of 680.
  TFunc2Int h_dm;                                                   // 82 (stays empty)
  TFunc3Int h_dx;                                                   // 83 (stays empty)
  TFunc3Int h_dy;                                                   // 84 (stays empty)
  TFunc3Int h_dz;                                                   // 85 (stays empty)
};
using TGetVarsProcPtr = TGetVarsProc*;

// Standard layout lets offsetof be used below and keeps the members in declared order; trivial
// copying lets a table be copied as plain bytes.
static_assert(std::is_standard_layout_v<TGetVarsProc> && std::is_trivially_copyable_v<TGetVarsProc>);
// 85 slots of 8 bytes. A build with 4-byte pointers would give 340 and stops here.
static_assert(sizeof(TGetVarsProc) == 680);
// Slot n lies at (n - 1) * 8. The checks pin chosen slots; the order between them rests on the
// numbered list above.
static_assert(offsetof(TGetVarsProc, GetCoord) == 0);
static_assert(offsetof(TGetVarsProc, GetRelAng) == 96);
// Slot 27: 26 * 8 = 208. With the next check at 232, exactly two slots, 28 and 29, fit in between.
static_assert(offsetof(TGetVarsProc, GetJFrc) == 208);
static_assert(offsetof(TGetVarsProc, MultVecScalar) == 232);
static_assert(offsetof(TGetVarsProc, ScalarMult) == 240);
static_assert(offsetof(TGetVarsProc, Vect_Len) == 248);
static_assert(offsetof(TGetVarsProc, MkVectAng) == 256);
static_assert(offsetof(TGetVarsProc, GetRotAngles) == 264);
static_assert(offsetof(TGetVarsProc, Transpose) == 272);
static_assert(offsetof(TGetVarsProc, Turning) == 280);
static_assert(offsetof(TGetVarsProc, Mult_m_v_3x1) == 288);
static_assert(offsetof(TGetVarsProc, Mult_vect) == 296);
static_assert(offsetof(TGetVarsProc, Mult_m_m) == 304);
static_assert(offsetof(TGetVarsProc, Mult_m_mT) == 312);
static_assert(offsetof(TGetVarsProc, Mult_mT_m) == 320);
static_assert(offsetof(TGetVarsProc, Mult_mT_mT) == 328);
// Slot 45: 44 * 8 = 352. It follows the orientation block, which ends at 328, after the two
// friction slots.
static_assert(offsetof(TGetVarsProc, GaussCalc) == 352);
static_assert(offsetof(TGetVarsProc, GaussSingleCalc) == 360);
static_assert(offsetof(TGetVarsProc, ZQMessage) == 400);
static_assert(offsetof(TGetVarsProc, GetTFunctionFromFile) == 640);
// The last slot: 84 * 8 = 672, and its own 8 bytes end the table at 680.
static_assert(offsetof(TGetVarsProc, h_dz) == 672);

// A vector passed by address in the table's convention: read (zero for a
// null address) and written (nothing for a null address).
inline numerics::TVector3 VectorAt(const Coordin* p) {
  // Starting from zero lets a library leave out a point: a null ro2 in the relative kinematics
  // slots then means the origin of body 2.
  numerics::TVector3 v(0.0);
  // The value is copied, so an entry may later write its result to the same address without
  // disturbing its operand.
  if (p) v._ = *p;
  return v;
}
// The relative kinematics entries compute into a local vector and store it last. An exception
// before that leaves the library's variable untouched, while a refused call stores the zeros set
// by the routine. A null address drops only this output, and a scalar result beside it is still
// written.
inline void StoreVector(Coordin* p, const numerics::TVector3& v) {
  if (p) *p = v._;
}

// The process-wide table. The slots of the Gauss elimination and of the
// orientation routines are filled when the library is loaded (before any
// unit starts); the other units fill theirs at start-up. Nothing changes the
// table afterwards.
extern TGetVarsProc GetVarsProc;

// Store the numerics routines into their slots of a table: GaussCalc, and
// the thirteen orientation routines MultVecScalar .. Mult_mT_mT.
void StoreGaussCallbacks(TGetVarsProc& Table);
// Both functions write only their own slots, so they can run in either order and leave the rest of
// the table alone. Whichever table is filled, the GetRotAngles entry reports errors through the
// message slot of the process-wide GetVarsProc, not through that of Table.
void StoreOrientationCallbacks(TGetVarsProc& Table);

}  // namespace zq::extlib
