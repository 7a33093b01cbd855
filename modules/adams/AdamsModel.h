#pragma once
// Conversion of an Adams/Solver dataset into a model of the program: parts
// become bodies with their mass, centre of mass and inertia, markers
// oriented points on the parts they name, ACCGRAV the model's gravity,
// JOINT and JPRIM statements joints attached at their markers. The driver
// runs the passes, places the bodies, sets the joints' twist constants and
// writes the model folder.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "modules/adams/AdamsConversion.h"
#include "numerics/DyxSt.h"
#include "numerics/VecMat3D.h"

namespace zq::curves {
class TCustomContinuum;
}
namespace zq::graphics {
class TGraphicElement;
class TGraphicObject;
}  // namespace zq::graphics
namespace zq::model {
class TBasicElement;
class TBody;
class TJoint;
class TZQ3dOrientedPoint;
class TZQMBSObject;
}  // namespace zq::model

namespace zq::modules::adams {

class TAdamsModelConversion : public TAdamsConversion {
 public:
  TAdamsModelConversion();
  ~TAdamsModelConversion() override;

  // ---- The model being built
  std::unique_ptr<model::TZQMBSObject> ZQObject;
  model::TBody* Ground = nullptr;
  bool ComputedPosition = false;

  // Starts a new conversion: an empty model, the state reset.
  void NewModel();

  // ---- Look-ups
  model::TBody* CurrentBody() const;
  model::TJoint* CurrentJoint() const;
  model::TZQ3dOrientedPoint* Marker(int Id) const;
  model::TBody* PartById(int Id) const;

  // ---- Handlers of pass 1
  void ReadPartStatement(const std::string& Statement);
  void ReadMarkerStatement(const std::string& Statement);
  void ReadAccGravStatement(const std::string& Statement);
  void ReadJointStatement(const std::string& Statement);
  void ReadJPrimStatement(const std::string& Statement);
  void ReadSpringDamperStatement(const std::string& Statement);
  void ReadBushingStatement(const std::string& Statement);
  void ReadFieldStatement(const std::string& Statement);
  void ReadMatrixStatement(const std::string& Statement);
  void ReadCurveStatement(const std::string& Statement);
  void ReadPtcvStatement(const std::string& Statement);
  // A general constraint: a distance between two markers held at a length
  // becomes a rod joint; any other function is refused.
  void ReadGConStatement(const std::string& Statement);
  // The placement of a marker in global axes, as the parts stand.
  numerics::TVector3 GlobalPoint(model::TZQ3dOrientedPoint* M) const;
  numerics::TMatrix3 GlobalFrame(model::TZQ3dOrientedPoint* M) const;

  // The matrices of the dataset's MATRIX statements, entry for entry with
  // their ids; they live for one conversion.
  std::vector<int> MatrixIndexArray;
  std::vector<std::vector<std::vector<double>>> MatrixArray;
  // The matrix with the id, or null.
  const std::vector<std::vector<double>>* FindMatrix(int Id) const;

  // ---- Handlers of pass 2
  // A VARIABLE (Differential false) or DIFF statement as a model variable.
  void ReadVariableStatement(const std::string& Statement, bool Differential);
  // Every variable's expression translated again once all exist.
  void TranslateVariables();
  // Leaves out, by name, every variable whose expression the model's check
  // refuses; those that are a component of a force become force variables.
  void ReportRefusedVariables();
  // A variable whose function is SFORCE(id, jflag, comp, rm): the force
  // variable of the element, kept for the model folder's variable list.
  // False, with the reason in Why when the call is one, when it has none.
  bool ConvertToForceVariable(const std::string& Name, const std::string& Expression, std::string& Why);
  // The force variables as the variable list File (page "Adams"); true
  // when there are none.
  bool WriteForceVariables(const std::string& File) const;
  // Logs every SFORCE law and MOTION function the model's check refuses.
  void ReportRefusedForcesAndMotions();

  // ---- Handlers of pass 3
  void ReadSForceStatement(const std::string& Statement);
  void ReadMotionStatement(const std::string& Statement);

  // ---- The command-file pass
  std::vector<std::string> CMDFile;  // lines of the command file
  std::string CommandFileName;       // the file name the messages give
  int CMDIndex = 0;                  // the last line read (0-based)
  mutable int CommandLine = 0;       // 1-based first line of the last command read
  bool LoadCommandFile(const std::string& Path);
  void SetCommandLines(const std::string& Text);
  // The next command after line Index: comment and empty lines before it
  // passed over, lines ending in '&' joined with the next; Index ends at its
  // last line. Empty at the end of the file.
  std::string ReadCommand(int& Index) const;
  // Reads the commands from the file's second line on; the shapes land in
  // the pictures of their bodies (MovePicturesToModel hands them over).
  void ReadCommandFile();
  void ReadGeometryCreate(const std::string& Command);
  void ReadAttributes(const std::string& Command);
  void ReadModelCreate(const std::string& Command);
  void ReadVariableModify(const std::string& Command);
  // Each body's picture appended to the model's graphic objects, the body
  // showing it.
  void MovePicturesToModel();
  // The graphic element of the last "geometry create" command, or null.
  graphics::TGraphicElement* CurrentElement = nullptr;
  // The element a "variable modify" command addresses, and the units of
  // the property file read last.
  std::string ElementPath;
  TUnit PropertyUnits = PropertyFileUnits();
  model::TZQ3dOrientedPoint* FindMarkerByName(const std::string& Name) const;
  model::TBasicElement* FindForceByName(numerics::TElementType Type, const std::string& Name) const;
  // The picture a body has received in this pass, or null.
  graphics::TGraphicObject* BodyPicture(model::TBody* Body) const;
  // The next block of a property file from line Index: its name in
  // BlockName, its lines (trimmed, lower case) each followed by ','.
  static std::string ReadPropertyBlock(const std::vector<std::string>& Lines, int& Index, std::string& BlockName);
  static void ReadCurveBlock(const std::string& Text, curves::TCustomContinuum& Curve, double XFactor,
                             double YFactor);
  // Reads an Adams shell file into an ASC element: the vertices times the
  // header's scale, each face fanned into triangles; faces that name a
  // vertex the file lacks, and lines missing at the end, are logged.
  void ReadShellFile(const std::string& Path, graphics::TGraphicElement& Element);
  // The same over the file's lines; File names it in the log.
  void ReadShellLines(const std::vector<std::string>& Lines, const std::string& File,
                      graphics::TGraphicElement& Element);
  void ReadPointsForceFile(const std::string& FileName, bool IsSpring);
  void SetPointsOrigin(const std::string& Value);
  // Bump (rebound) stops: an impact law whose free length is the element's
  // length, its stiffness the mean slope of the file's curve.
  void ReadImpactFile(const std::string& FileName, bool IsBumpStop);
  void SetImpactClearance(const std::string& Value);
  void SetImpactDistanceType(const std::string& Value);
  // Bushings: the damping block and the six stiffness curves.
  void ReadBushingFile(const std::string& FileName);
  // A side file by its name (folders dropped) below the search folders.
  std::string FindSideFile(const std::string& Name) const;

  // The placements of the bodies as the passes left them, then the placed
  // system, the twist constants of the one-axis joints and zero weights.
  void CompleteModel();

  // The whole conversion of a dataset (the command file may be empty): the
  // lines, the passes and the completion. Throws EAdamsConversionError with
  // the message of the failure; the model is then freed.
  void Convert(const std::string& DatasetPath, const std::string& CommandPath);
  // The log's account of a conversion: a line per kind of output and
  // picture statements passed over (with their names), and the count of the
  // refusals named during the passes.
  void LogSummary() const;
  // Writes the converted model as the model folder Folder (its name the
  // folder's name): whole into a folder beside it, which then takes the
  // place of an existing one. An existing folder that is neither empty nor
  // a model folder (no input.dat) is left alone. False with the reason in
  // Error when the folder is not written; the old one is then as it was.
  bool WriteModelFolder(const std::string& Folder, std::string* Error = nullptr);

 private:
  struct TPendingInertia {
    bool Set = false;
    std::array<double, 6> I{};  // Ixx, Iyy, Izz, Ixy, Ixz, Iyz in SI units
  };
  int fCMMarker = 0;         // the CM id of the last PART
  model::TBody* fCMPart = nullptr;
  std::unordered_map<int, model::TZQ3dOrientedPoint*> fMarkers;
  std::unordered_map<int, model::TBody*> fParts;
  std::unordered_map<model::TBody*, TPendingInertia> fInertia;
  // The part of each JOINT's I marker: a motion moves the I marker against
  // the J marker, the joint's coordinate its second body against its first.
  std::unordered_map<const model::TJoint*, model::TBody*> fJointIPart;
  // The MOTION statements converted: id, joint and the time function.
  struct TConvertedMotion {
    int Id = 0;
    model::TJoint* Joint = nullptr;
    std::string Function;
    int Line = 0;
    std::string Text;
  };
  std::vector<TConvertedMotion> fMotions;
  // Body placements after the passes (step of the driver), index for index
  // with the model's body list.
  std::vector<numerics::TMatrix3> fStoredOrientations;

  // The bodies' pictures made by the command file, in the order of the
  // bodies' first shapes; shapes on no body are kept until the end.
  std::vector<std::pair<model::TBody*, graphics::TGraphicObject*>> fBodyPictures;
  std::vector<std::unique_ptr<graphics::TGraphicElement>> fElements;

  // The mass of each part, the orientation of its CM marker, and the CM
  // markers not met yet with the PART statement that named them.
  std::unordered_map<model::TBody*, double> fMass;
  std::unordered_map<model::TBody*, numerics::TMatrix3> fCMOrientation;
  struct TPendingCM {
    int Marker = 0;
    int Line = 0;
    std::string Text;
  };
  std::unordered_map<model::TBody*, TPendingCM> fPendingCM;
  // The curves no matrix filled.
  std::unordered_set<const model::TBasicElement*> fEmptyCurves;

  // The variables that became force variables.
  struct TForceVariable {
    std::string Name, Element;
    bool Torque = false;
    int Index = 0;       // in the model's list of the kind, from 1
    int Component = 0;   // 0, 1, 2: x, y, z in global axes
    int ActsOnBody = 2;  // the side whose load it is
  };
  std::vector<TForceVariable> fForceVariables;

  // The line and text of the statement that made an element, for the
  // messages about it after the passes.
  std::unordered_map<const void*, std::pair<int, std::string>> fStatements;
  void RememberStatement(const void* Element);
  // Where() names that statement again.
  void AtStatementOf(const void* Element);

  void WriteInertia(model::TBody* Body, const TPendingInertia& I, const numerics::TMatrix3& R);
  // A joint turning about one axis of its first part and one of its second,
  // as a cross does: the chain from the I marker through the two turns to
  // the J marker (AxisI of the I marker's frame, AxisJ of the J marker's).
  void MakeCrossJoint(model::TJoint* J, model::TZQ3dOrientedPoint* MI, model::TZQ3dOrientedPoint* MJ, int AxisI,
                      int AxisJ);
  // A rack and pinion as the model's rack-and-pinion force.
  void MakeRackAndPinion(int Id, model::TZQ3dOrientedPoint* MI, model::TZQ3dOrientedPoint* MJ,
                         double PitchDiameter);
  void InstallHandlers();
};

// The inertia tensor given in a frame turned by R (its axes the columns of
// R) expressed in the unturned frame: R I R^T, as Ixx, Iyy, Izz, Ixy, Ixz, Iyz.
std::array<double, 6> TurnInertia(const std::array<double, 6>& I, const numerics::TMatrix3& R);

// Reads SFORCE(Id, JFlag, Component, RM) (blanks and case do not matter).
bool ForceComponentCall(const std::string& Expression, int& Id, int& JFlag, int& Component, int& RM);

// Reads a function that holds the distance of markers A and B at Length:
// DM(A,B)-L, L-DM(A,B) or -DM(A,B)+L (blanks and case do not matter).
bool DistanceConstraint(const std::string& Function, int& A, int& B, double& Length);

// The grid step of a model of the size: the size to one significant digit.
double GridStepOf(double Size);

// The angle (degrees) by which R turns about the unit axis Axis, signed;
// R a rotation about that axis.
double TwistAngleDegrees(const numerics::TMatrix3& R, const numerics::TVector3& Axis);

}  // namespace zq::modules::adams
