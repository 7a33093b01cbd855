#pragma once
// The result file of a run bound to the simulation model: what one frame
// holds for the open model, and the routines that create, open and close
// the file around a run or a replay.
//
// A frame of the model (see XvaFile.h for the file itself):
//   time          the model time;
//   state         for every tree of TreeList, for every subsystem of its
//                 ISubsTree list with n = VarCount() > 0: the n coordinates
//                 xss[1], the n velocities xss[2], the n accelerations
//                 IntegrSet.dx[3];
//   reactions     when XVAReactions is set and some tree is constrained: for
//                 every subsystem 1..SimSubsystemCount, for every element of
//                 its CutJointList, the force on body 2 (global axes) and
//                 the moment on body 2;
//   contacts      for every subsystem that is not a ballast layer, for every
//                 element of its PointsPlaneList that carries contact points
//                 (IXvaContactPoints), four values per point.
// The reader applies the same rule for the reactions block as the writer
// (every run sets XVAReactions), so the frame length it expects is the one
// that was written.
//
// The run control calls, in this order: CreateRunResultFile at the start of
// a run, TMainObject::SaveObjectXVA at every stored step, CloseRunResultFile
// at the end. The replay calls OpenResultFileForReading, then
// TMainObject::ReadObjectXVA frame by frame, then CloseRunResultFile.

#include <functional>
#include <string>

#include "sim/core/model/XvaFile.h"

namespace zq::sim {

class TSimSubsystem;

// A contact element of a PointsPlaneList whose points go into the frames.
class IXvaContactPoints {
 public:
  virtual ~IXvaContactPoints() = default;
  // Contact points of the element (4 values each).
  virtual int XvaPointCount() const = 0;
  // For every point in the element's order: the normal force, then the three
  // values of the point's contact state. In a file of singles
  // (SinglePrecision) a point that is not in contact gives four zeros.
  virtual void SaveXVA(double* Values, bool SinglePrecision) const = 0;
  // The same values back into the same fields.
  virtual void ReadXVA(const double* Values) = 0;
};

// The frame of the open model: its layout, its values from the model's
// current state, and a checked frame back into the model.
class TModelXvaFrame : public IXvaFrameSource, public IXvaFrameSink {
 public:
  // Single precision: the contact points' rule for points out of contact.
  explicit TModelXvaFrame(bool SinglePrecision = false) : fSingle(SinglePrecision) {}
  TXvaFrameLayout FrameLayout() const override;
  void GetFrame(double* Values) const override;
  // The model time (SetMOTime), then every subsystem's coordinates and
  // velocities (also into the predicted ones) and accelerations, the
  // reactions and the contact points.
  void SetFrame(const double* Values) override;

 private:
  bool fSingle;
};

// Some tree of TreeList has internal or external cut joints.
bool XvaConstraintsPresent();
// The subsystem is a ballast layer (its contacts are not written).
bool IsBallastSubsystem(const TSimSubsystem& Subsystem);

// Writes the parameter file FileName (".xvp" beside the result file): the
// identifier values of the run. Answers 1 on failure. Installed by the
// results layer; empty: nothing is written.
using TSaveParFileHook = std::function<int(const std::string& FileName)>;
extern TSaveParFileHook SaveParFileHook;

// "<WorkingFolder>/<ModelName>/<XVAFileName>.xva".
std::string RunResultFilePath(const std::string& WorkingFolder, const std::string& ModelName);

// The start of a run: XVAReactions is set; when WriteXVA is set the file
// Path is created anew (an existing one is replaced) with the header of
// XVADouble's precision and becomes XvaFile, and the parameter file is
// saved under the same path with ".xvp". A file that cannot be created
// clears WriteXVA and the run goes on without one (false). False too when
// WriteXVA is not set.
bool CreateRunResultFile(const std::string& Path);
// Opens Path for a replay: XVAReadDouble takes the file's precision and the
// file becomes XvaFile; 0. A file that cannot be opened or does not begin
// with a whole header (an empty file) gives 39: message 388 with Path,
// ResultReplay cleared, no file open.
int OpenResultFileForReading(const std::string& Path);
// The end of a run or replay: the result file is flushed and closed and
// XvaFile becomes nil. Nothing without a file.
void CloseRunResultFile();

}  // namespace zq::sim
