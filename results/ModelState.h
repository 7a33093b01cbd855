#pragma once
// The state of a simulation model apart from a run: the initial conditions
// of every simulation subsystem (".xv"), the values of a model's
// identifiers (".par") and their listing, and the flags that fix single
// coordinates (fixation files).
//
// ".xv" (binary, little-endian): "xv" and the decimal digits of K = the sum
// of the subsystems' variable counts less the Simulink variables of
// subsystem 1; then for every subsystem, coordinates then velocities, its
// first SizeCount - S values and its values SizeCount+1..VarCount (the S
// Simulink variables at the end of the first part are left out), each an
// 8-byte double.
//
// ".par" (text): "par", then "name = value" per numeric identifier, a name
// of an included sub-model carrying that sub-model's full name and ".".
//
// Fixation file: one byte per coordinate of the first part (less the
// Simulink ones) of every subsystem: 1 fixed, 0 free.
//
// Error codes (as ShowSimulationError reports them): 39 reading error, 40
// cannot open, 47 writing error, 48 cannot create, 168 another model's file.

#include <string>

#include "platform/rtl/StringList.h"

namespace zq::model {
class TZQCustomObject;
}

namespace zq::results {

// "xv" and K of the current simulation model.
std::string XvSignature();
// Reads every subsystem's coordinates and velocities; nothing changes unless
// the whole file is read. 0, 40, 168 or 39.
int ReadXvFile(const std::string& FileName, const std::string& Signature);
// The file Folder/Name (with Dialog, the one the user chooses); a failure is
// reported when Report is set (another model's file: the question whether
// to delete it). The error code, 0 on success or a cancelled dialog.
int LoadXvFile(const std::string& Folder, const std::string& Name, bool Dialog, bool Report);
bool LoadXvFileByPath(const std::string& FileName, bool Report);
// 0, 48 or 47 (a cancelled dialog: 0 and nothing written).
int SaveXvFile(const std::string& Folder, const std::string& Name, bool Dialog);

// The numeric identifiers of Model (the current model object when null);
// 0, or 1 when the file cannot be made (48 reported with Report).
int SaveParFile(const std::string& FileName, bool Report, model::TZQCustomObject* Model = nullptr);
// Into the current model: Found gets "name = value" of every identifier set,
// NotFound the names that name none; a name Filter holds without an object
// is skipped. Any list may be null. 0, 40 or 39.
int ReadParFile(const std::string& FileName, TStringList* Found, TStringList* NotFound, const TStringList* Filter);
// Only the names Selection holds with an object. 0, 40 or 39.
int ReadParFileSelected(model::TZQCustomObject* Model, const std::string& FileName, const TStringList* Selection);
// Differences beyond a relative 1e-12: "name = read (current)". 0, 40 or 39.
int CompareParFile(const std::string& FileName, TStringList* Differences, TStringList* NotFound,
                   model::TZQCustomObject* Model);
// The identifier listing of the current model object; 0, or 48 when the
// file cannot be made.
int SaveIdentifiersAsText(const std::string& FileName);

// 0 on success, else an input/output error code.
int SaveFixationFile(const std::string& FileName);
// False (nothing changed) for a missing file or one of the wrong size. A
// byte 1 fixes the coordinate; any other clears a fixation unless it is
// one that files never remove (2).
bool ReadFixationFile(const std::string& FileName);
bool ReadSubsystemFixationFile(const std::string& FileName, int Subsystem);

// A block of Count values of the open result file (sim::XvaFile), written
// as doubles or narrowed to singles by the file's precision; a write that
// fails raises EInOutError. Reading takes them from the frame last loaded;
// when it cannot (no file, too few values), the result file is closed and
// error 39 reported, and the answer is false.
void WriteXvaValues(const double* Values, int Count);
bool ReadXvaValues(double* Values, int Count);

// The run's hooks: the identifier values beside a result file, fixation
// files named by the configuration.
void InstallModelStateInRuns();

}  // namespace zq::results
