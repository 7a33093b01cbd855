#pragma once
// The run services of the CAD windows: the thin layer through which the CAD
// wizard drives a simulation of its model inside the host's process and
// keeps the open result windows in step with it.
//
//   DllOpenObject       builds the simulation model from the CAD model
//                       object (or, without one, from a model text);
//   DllFreeObject       frees it again;
//   DllIntegrationBegin, DllIntegrate, DllIntegrationEnd
//                       the integration driver's begin, step loop and end
//                       with run kind 0;
//   DllStepEnd          after an output point: the animation windows
//                       repaint and, live, the graph and histogram windows
//                       take their next points and the recording windows
//                       their frames.
//
// The simulation model's names for the state they use: the input model of
// the simulation is sim::InputObject, the flag that lets its freeing free
// that model is sim::OwnsInputObject, and the flag that takes the model
// from the arguments (no task folder, no equations library) is
// sim::ExternalTask. The three window lists are views::AnimationWindowList,
// graphs::GraphWindowList and graphs::HistogramWindowList.

#include <string>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::model {
class TBody;
class TZQMBSObject;
}  // namespace zq::model

namespace zq::cad {

// Builds the simulation model. With Model (which stays its caller's) the
// model is taken as it stands; with none, a model is read from Text and
// belongs to the simulation model (freed by DllFreeObject). False when it
// cannot be built; the reason has been shown (845 for a text that does not
// read).
bool DllOpenObject(model::TZQMBSObject* Model, const std::string& Text);
// Frees the simulation model when one was built from an input model; the
// input model is forgotten and sim::ExternalTask cleared in any case.
void DllFreeObject();
// The integration driver's results, run kind 0.
int DllIntegrationBegin();
int DllIntegrate(double EndTime);
void DllStepEnd(bool Live);
// Ends the integration, clears the result windows, writes the recordings of
// the recording animation windows and gives body points back to the input
// model's placements.
int DllIntegrationEnd();

// The global position of point Local of a body given in its own axes.
using TBodyPointProc = numerics::TVector3 (*)(const model::TBody* Body, const numerics::TVector3& Local);
// From the input body's placement: Position + Orientation * Local.
numerics::TVector3 InputGlobalBodyPoint(const model::TBody* Body, const numerics::TVector3& Local);
// From the simulation body of that input body (the input placement when
// the simulation model has none).
numerics::TVector3 SimGlobalBodyPoint(const model::TBody* Body, const numerics::TVector3& Local);
// The routine in force: the input one, the simulation one while the CAD
// wizard is in simulation mode and no integration has ended since.
extern TBodyPointProc GlobalBodyPointProc;

// The one service object whose handlers take a window out of its list.
class TZQCadService : public TObject {
  ZQ_CLASS(TZQCadService, TObject)
 public:
  // The first occurrence of the sender leaves views::AnimationWindowList.
  void onDestroyAWindow(TObject* Sender);
  // The first occurrence of the sender leaves graphs::GraphWindowList.
  void onDestroyGWindow(TObject* Sender);
};
// The service object between InstallCadWindows and RemoveCadWindows (null
// otherwise).
TZQCadService* ZQCadService();
void CreateZQCadService();
void FreeZQCadService();

}  // namespace zq::cad
