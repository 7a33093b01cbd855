#pragma once
// The orientation calculator as the windows of lower layers open it (the
// object coordinates of the linear analysis): one calculator per opening
// window, brought forward when asked again and forgotten when it closes.
// The shell installs the window behind this interface at start-up; until
// then OpenOrientationCalculator answers null.

#include <functional>

namespace zq::base {

class IOrientationCalculator {
 public:
  virtual ~IOrientationCalculator() = default;
  // Takes a quaternion (q0 the scalar part; rates 0), normalised, and shows
  // the orientation in every form.
  virtual void SetQuaternion(double q0, double q1, double q2, double q3) = 0;
  // The quaternion shown: unit length, q0 >= 0.
  virtual void GetQuaternion(double& q0, double& q1, double& q2, double& q3) const = 0;
  // Shows the accept button ("Принять"); a click calls OnAccept.
  virtual void ShowAcceptButton(std::function<void()> OnAccept) = 0;
  virtual void BringToFront() = 0;
  // Closes the window (it is freed and forgotten).
  virtual void Close() = 0;
};

// The calculator of Owner (any address that identifies the opening window):
// the open one brought forward, else a new one; null without windows.
IOrientationCalculator* OpenOrientationCalculator(const void* Owner);
// The calculator open for Owner, or null.
IOrientationCalculator* OrientationCalculatorOf(const void* Owner);

// Makes a calculator window that calls Destroyed when it goes.
using TOrientationCalculatorFactory = std::function<IOrientationCalculator*(std::function<void()> Destroyed)>;
void SetOrientationCalculatorFactory(TOrientationCalculatorFactory Factory);

}  // namespace zq::base
