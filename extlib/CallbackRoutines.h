#pragma once
// The routines behind the callback table that compiled model code and user
// libraries call during a run, in the program's own types: the symbol hook
// of expressions, the model's structure, names and indices, identifier
// values, user vectors, messages and the set-up of a subsystem's variables.
// The kinematic queries and the applied loads are the simulation's own
// (sim/core/subsystem/SimulationServices.h); the table's entries over them
// are in CallbackTable.h.
//
// Refused subsystem, body, coordinate and joint numbers go through
// sim::RefuseCall (codes 1002, 1001, 1003, 1004). Texts are UTF-8 here.

#include <functional>
#include <string>
#include <vector>

#include "numerics/VecMat3D.h"

namespace zq::extlib {

// ---- the symbol hook of expressions
// "t": the model time; "x<s>_<i>", "v<s>_<i>", "a<s>_<i>": coordinate i of
// subsystem s, its rate or its acceleration (the accepted arrays); false for
// any other name.
bool GetSymbolValue(const std::string& Name, double& Value);

// ---- counts and indices
int GetNBodies(int isubs);
int GetNCoord(int isubs);
int GetNJoints(int isubs);
int GetJointIndexByName(const std::string& Name, int isubs);
int GetBodyIndexByName(const std::string& Name, int isubs);
// The joint's name; false (empty) on a refusal.
bool GetJointNameByIndex(int index, int isubs, std::string& Name);
// Body 0: "Base0" for any isubs. The placeholder body "nobody" (any case)
// gives the empty text. False (empty) on a refusal.
bool GetBodyNameByIndex(int index, int isubs, std::string& Name);
std::string GetBodyNameByIndexStr(int body, int isubs);
std::string GetBodyFullNameByIndex(int body, int isubs);
std::string GetElementFullNameByIndex(int kind, int index, int isubs);
// first: the joint's first coordinate (from 1), ncoor its count; both
// unchanged and false on a refusal (1002, or 1004 for the joint).
bool GetJointCoordIndex(int ijoint, int isubs, int& first, int& ncoor);
int ElementCount(int ElementType, int isubs, bool FullObject);
int GetNElements(int elType, int isubs);
int GetNElementsLocal(int elType, int index, int isubs);
// 0 with the element's index and subsystem, or -1 with both -1.
int FindElementIndexByName(int elType, const std::string& Name, int& index, int& isubs);
int GetElementIndexByRelativeName(int elType, const std::string& Name, int ParentISubs, int& index, int& isubs);
// The subsystems placed as external sub-models of the parent folder
// pName (without letter case, blanks trimmed), ascending.
std::vector<int> SubsystemsByParentName(const std::string& pName);
std::string GetSubsNameInObject(int isubs);
std::string GetPathToSubsystem(int isubs);
// The folder of the model read last, its directory's name and FileName.
std::string GetPathToObject(const std::string& FileName);
void* GetSubsParameters(int isubs);

// ---- identifiers, elements and user vectors
void PutSymbol(const std::string& Name, double v, int isubs);
void SetIdentifierValue(int index, int isubs, double value);
void RefreshGo(int igo, int isubs);
// Kind 11 (a graphic object) also recomputes and redraws the whole model
// through RecomputeWholeModel (the simulation shell's start-up fills it)
// unless a run, a linear analysis or a replay is under way; kind 100
// refreshes the simulation model's expressions. -1 for a bad subsystem or
// index.
int RefreshElement(int elType, int index, int isubs);
extern std::function<void()> RecomputeWholeModel;
// The new vector's index (from 1).
int AddUserVector(const std::string& Name, int vtype);
int SetVectorValue(int index, const numerics::TVector3& Value, const numerics::TVector3& Point);

// ---- messages
// 0: Yes/No question (true for Yes); 1 information; 2 error; others nothing.
bool ZQMessage(const std::string& Text, int MessageType);
// The one progress window: made and shown at the first call, its text the
// last one given; Close frees it.
void ZQPMessageCreate(const std::string& Text);
void ZQPMessageClose();
// The progress window's text while it is open (tests).
bool ZQPMessageShown(std::string& Text);

// ---- set-up of a subsystem
int GetSNumber();
void SetAdditionalVariables(int isubs, int nvariables, int order);
int AddUserConstraints(int isubs, int NUserConstraints);
void GetTFunctionFromFile(int isubs, int index, double& Value, double& dValue, double& ddValue);

}  // namespace zq::extlib
