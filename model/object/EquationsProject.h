#pragma once
// The equations of a model object: the choices that added masses force, the
// completeness of the generated equations and of their library, and the
// names of the equations project, its control file and the library.
//
// The library is the file the simulation binds: the project name with the
// platform's library suffix ("ZqTask64.so"), in the model directory, or for
// a sub-model in its parent folder. Every save of a model directory deletes
// it there.

#include <cstdint>
#include <string>

#include "model/object/ZQMBSObject.h"

namespace zq::model {

// "ZqTask64" with the platform's library suffix.
std::string EquationsLibraryName();

// Added masses force symbolic equations (not for a rail vehicle) and the
// direct method; the forced values are stored in the model.
bool GetEquationSymbolic(TZQMBSObject& M);
int32_t GetEquationGenerationMethod(TZQMBSObject& M);
// fEquationsOK with symbolic equations, else true.
bool GetEquationsOK(TZQMBSObject& M);
// GetEquationsOK, and every separate sub-model's equations complete.
bool GetEquationsComplete(TZQMBSObject& M);
// With symbolic equations the library exists; then every separate
// sub-model's library too. A ballast layer needs none.
bool EquationsDllComplete(TZQMBSObject& M);
// The model directory followed by "/Pascal/ZqTask64.dpr" (language 0),
// "/C/ZqTask64.bcp" or ".dsw" (language 1, by the C compiler option), or
// the directory itself for no language.
std::string EquationProjectFileName(TZQMBSObject& M);
// "/Pascal/cl<main identifier>.pas" or "/C/cl<main identifier>.hpp" after
// the model directory, or the directory itself.
std::string ControlFileName(TZQMBSObject& M);
// Symbolic equations with both the project and the control file present.
bool ControlFilePresented(TZQMBSObject& M);
// The library the simulation binds for the model.
std::string EquationsLibraryFileName(TZQMBSObject& M);

// The class of the flexible ANCF body sub-model ("type=ancfbody"): set by
// the ANCF module's start-up (plug-in and zqrun); null until then, and such
// a record is refused.
extern const base::TReadWriteElementClass* ANCFBodyClass;

}  // namespace zq::model
