#pragma once
// The writer of the CAD text: one record per call, appended to CadTextLines
// after the current indentation. The exporter creates the output list,
// empties CadPartNames and the indentation before its walk and calls these
// operations for every part, mate, sketch and assembly it meets.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/CadSketches.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/StringList.h"

namespace zq::cad {

// ---- module state
// The output; none until the exporter creates it.
extern std::unique_ptr<TStringList> CadTextLines;
// Put before every line.
extern std::string CadIndent;
// The part names written so far, each holding its host part object.
extern TStringList CadPartNames;

// Pattern bookkeeping: the source parts of the pattern being collected and
// all its instances (instance after instance, each listing its parts in the
// order of the sources); the stored pairs of finished patterns.
extern std::vector<TObject*> PendingPatternSources;
extern std::vector<TObject*> PendingPatternInstances;
extern std::vector<std::vector<TObject*>> PatternSourceLists;
extern std::vector<std::vector<TObject*>> PatternInstanceLists;
// Moves an entity of a source part to the instance: changes the vector, the
// point and the part name in place.
using TPatternTransform = std::function<void(TObject* Source, TObject* Instance, numerics::TVector3& Vector,
                                             numerics::TVector3& Point, std::string& PartName)>;
extern TPatternTransform PatternTransform;

// Indices into the mass data block of WriteCadPart.
enum : int {
  cmCentre = 0,    // 0..2
  cmMass = 5,
  cmMoments = 6,   // Ix, Iy, Iz
  cmProducts = 9,  // Ixy, Ixz, Iyz
  cmFixed = 12,    // fixed when the rounded value has a non-zero lowest byte
  cmCount = 13
};

// Layout of the mate data block of WriteCadMate: type, alignment, one
// unused real, distance, then two entities of nine reals (type, point,
// vector, radius 1, radius 2).
enum : int { cdType = 0, cdAlign = 1, cdDistance = 3, cdEntity1 = 4, cdEntity2 = 13, cdCount = 22 };

// Writes one "with part;" record (MassData: nullptr or cmCount reals;
// Points: three reals a point, in part axes, written as r + A p) and
// registers the part's unique name with its host object.
void WriteCadPart(const std::string& Name, const std::string& FileName, const double* MassData, TObject* Host,
                  const numerics::TMatrix3& A, const numerics::TVector3& r, const std::vector<double>& Points);
// The name registered for the host object first, else "".
std::string PartNameByObject(const TObject* Host);
// Writes one "with mate;" record (MateData: cdCount reals) and a copy for
// every instance of a stored pattern that holds both parts.
void WriteCadMate(const std::string& Name, const std::string& Part1, const std::string& Part2,
                  const double* MateData, TObject* Host1, TObject* Host2);
// One "with cam;" record; nothing for an empty list.
void WriteCadCam(const std::vector<const TZQEdge*>& Edges);
// One "with cadgear;" record; nothing without a gear.
void WriteCadGear(const TZQGear* Gear);
void OpenCadAssembly(const std::string& Name, const std::string& Indent);
void CloseCadAssembly(const std::string& Indent);
// Each line of the text after CadIndent.
void WriteCadTextLines(const std::string& Text);

// Stores the pending pattern when it has more than one source part; empties
// the pending lists in any case.
void StorePatternLists();
void ClearPatternLists();

}  // namespace zq::cad
