#pragma once
// Values of variables while a run goes on: accessors that take a missing
// descriptor and the kinds with value rules of their own, and the forces and
// torques of a subsystem's force elements and joints on the side of a chosen
// body. Side 1 is body 1, any other side body 2. Nothing here reports: out
// of range, missing or disabled elements leave the outputs cleared or
// untouched as each routine says.

#include <functional>
#include <memory>

#include "numerics/VecMat3D.h"
#include "results/VariableInfo.h"

namespace zq::model {
class TBasicElement;
}
namespace zq::sim {
class TFixedVectorList;
class TSimForce;
}

namespace zq::results {

using numerics::TVector3;

// The figure Number of the run's ballast layer (plotted variables of kind
// 1000); set by the ballast while it runs, empty otherwise.
extern std::function<double(int Number)> BallastFigure;

// 0 and zero outputs for nil or ignored; else the descriptor's value, with
// the kind's rule when v_isubs names a subsystem: kind 13 its v_value, kind
// 1000 the ballast's figure v_nr (its value without a ballast), kind 1001
// the run-wide GlobalParameterValue.
double SafeGetVarValue(TVariableInfo* Info, Coordin& Vector, Coordin& Point);
void SafeGetVectValue(TVariableInfo* Info, Coordin& Vector, Coordin& Point);
double GetVarValueOnly(TVariableInfo* Info);
// The vectors of a vector-set variable (a new list the caller owns); nil for
// nil or any other variable.
std::unique_ptr<sim::TFixedVectorList> SafeGetSetOfVectorValue(TVariableInfo* Info);
// The descriptor's two output flags; nothing for nil. Always true.
bool GetVarOutputFormat(TVariableInfo* Info, bool& Parameter1, bool& Parameter2);

// A bipolar force element by its 1-based index among the model's bipolar
// forces: force, point, value, coordinate and rate; all cleared first and
// left zero for a missing or disabled element.
void GetBFrcVectors(int Index, int ISubs, int Side, TVector3& Force, TVector3& Point, double& Value, double& Coord,
                    double& Rate);
// A scalar torque element by its 1-based index among the model's scalar
// torques: the torque on body 2 in that body's axes (global when body 2 is
// the base), negated on side 1, at the torque's point; value, angle and
// rate. Nothing is cleared: a missing element leaves the outputs as they
// are.
void GetSTrqVectors(int Index, int ISubs, int Side, TVector3& Torque, TVector3& Point, double& Value, double& Coord,
                    double& Rate);
// The point of a scalar torque: its frame's origin on body 2, global.
TVector3 GetTorquePoint(const sim::TSimForce& Torque);
// A special force element by its 1-based index among the model's special
// forces and the quantity (v_loctype) its kind offers: the vector (cleared
// first) and its point (left as it is where the kind gives none). Kinds
// whose simulation elements are missing give a zero vector; nothing here
// throws.
void GetSFrcVectors(int Index, int ISubs, int Side, int Quantity, TVector3& Vector, TVector3& Point);
// A linear force element: force, torque (body axes of the side) and point
// cleared first; reference force and deformations.
void GetLFrcVectors(model::TBasicElement* Element, int ISubs, int Side, TVector3& Force, TVector3& Torque,
                    TVector3& Point, TVector3& RefForce, TVector3& LinearDeformation, TVector3& AngularDeformation);
// A spring (air spring) element, enabled; component 5: the force in body 1's
// axes and nothing else.
void GetSpringVectors(model::TBasicElement* Element, int ISubs, int Side, int Component, TVector3& Force,
                      TVector3& Torque, TVector3& Point, TVector3& RefForce);
void GetAirSpringVectors(model::TBasicElement* Element, int ISubs, int Side, int Component, TVector3& Force,
                         TVector3& Torque, TVector3& Point, TVector3& RefForce);
// An applied force element: quantity 1 the torque on body 2 (its axes),
// else the force; the point on body 2; side 1 negated.
void GetAFrcVectors(model::TBasicElement* Element, int ISubs, int Side, int Quantity, TVector3& Vector,
                    TVector3& Point);
// The reaction of joint Index (1-based) of a subsystem at its point: the
// force, or with Torque the moment; nothing set outside the joints or for an
// unconnected joint.
void GetJointReactionVectors(int Index, int ISubs, int Side, bool Torque, TVector3& Vector, TVector3& Point);
// The joint's own force law in body 1's axes (with Torque its moment about
// body 1's origin).
void GetJointForceVectors(int Index, int ISubs, int Side, bool Torque, TVector3& Vector, TVector3& Point);

}  // namespace zq::results
