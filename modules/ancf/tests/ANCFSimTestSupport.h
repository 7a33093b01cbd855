#pragma once
// Shared pieces of the tests of the simulation side: a plate body of one
// rectangular element whose nodes sit at the template's nodes in the body
// frame, with helpers that place the nodes by coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "modules/ancf/ANCFSimBody.h"
#include "modules/ancf/tests/ANCFTestSupport.h"

namespace zq::modules::ancf::testing {

struct TPlateBody : TCustomANCFShell {
  using TCustomANCFShell::TCustomANCFShell;
  void ComputeGO() override { ++Drawn; }
  int Drawn = 0;
};

// The rotation by angle about axis (normalised), by Rodrigues' formula.
inline TMatrix3 AxisRotation(const TVector3& axis, double angle) {
  const TVector3 e = axis.Normalized();
  TMatrix3 K;
  K.is_tilda(e);
  return TMatrix3(1.0) + K * std::sin(angle) + (K * K) * (1 - std::cos(angle));
}

// Sets the general option of the body's parameter record whose key is Key
// ("beta", "dratio" in percent, "pressure", "i_error", "fict_freq").
inline void SetGeneralOption(TCustomANCFBody& Body, const std::string& Key, double Value) {
  TGeneralOptions* o = Body.SimANCFParameters()->GeneralOptions();
  for (int i = 0; i < o->NIdents(); ++i)
    if (o->GetIdentifierData(i)->SaveName == Key) {
      o->GetIdentifierData(i)->SetValue(Value);
      return;
    }
  ADD_FAILURE() << "no general option " << Key;
}

struct TOneElementBody {
  TANCFBodyHost Host;
  TPlateBody Body{&Host};
  TRectangleANCFElement* E = nullptr;
  TANCFRectangleTemplate* T = nullptr;

  explicit TOneElementBody(double A = 1.0, double B = 0.8, double Eps = 0.2, int AnglesType = 4,
                           const TMaterial& Material = {}) {
    auto t = std::make_unique<TANCFRectangleTemplate>(&Body);
    SetPlate(*t, A, B, Eps, Material);
    T = t.get();
    Body.TemplateList.push_back(std::move(t));
    Body.SetcbElementStyle(true);
    SetGeneralOption(Body, "dratio", 0);
    SetGeneralOption(Body, "i_error", 1e-13);
    Body.UseGravity = false;
    Body.Init();
    Body.SetNBodyNodes(4);
    Body.SetNElements(1);
    E = static_cast<TRectangleANCFElement*>(Body.GetElement(0));
    E->SetETemplate(T);
    for (int i = 0; i < 4; ++i) {
      TANCFNode& n = Body.Nodes[size_t(i)];
      n.LocalPosition = T->RoiNodes[size_t(i)];
      n.SetAnglesType(AnglesType);
      E->ENodes[size_t(i)] = &n;
    }
    Body.InitNodeTopology();
  }

  // Node i at R + A*(its local position + d[i]) with orientation A*Rd[i]
  // (Rd the rotation of the small angles dr[i], sequence 1-2-3), at rest.
  void Place(const TVector3& R, const TMatrix3& A, const TVector3* d = nullptr, const TVector3* dr = nullptr) {
    for (int i = 0; i < 4; ++i) {
      TANCFNode& n = Body.Nodes[size_t(i)];
      const TVector3 p = R + A * (n.LocalPosition + (d ? d[i] : TVector3(0.0)));
      TMatrix3 Rd(1.0);
      if (dr) Rd.is_rot3(1, dr[i]);
      const TVector3 a = (A * Rd).GetAnglesVector(n.AnglesType);
      for (int k = 0; k < 3; ++k) {
        n.X[k] = p._[k + 1];
        n.X[k + 3] = a._[k + 1];
        n.V[k] = n.V[k + 3] = n.A[k] = n.A[k + 3] = 0;
      }
    }
    Kinematics();
  }

  // Node velocities of the rigid motion with origin velocity v (at R) and
  // angular velocity w; the angle rates through the nodes' axes.
  void SetRigidVelocities(const TVector3& R, const TVector3& v, const TVector3& w) {
    Kinematics();
    for (TANCFNode& n : Body.Nodes) {
      const TVector3 vi = v + w.x(n.Position - R);
      double a1, a2, a3;
      n.GetAngleRates(w, a1, a2, a3);
      for (int k = 0; k < 3; ++k) n.V[k] = vi._[k + 1];
      n.V[3] = a1, n.V[4] = a2, n.V[5] = a3;
    }
    Kinematics();
  }

  void Kinematics() {
    for (TANCFNode& n : Body.Nodes) n.ComputeKinematics();
  }
};

inline double MaxAbsDiff(const TMatrix3& a, const TMatrix3& b) {
  double m = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m = std::max(m, std::fabs(a._[i][j] - b._[i][j]));
  return m;
}

inline double MaxAbsDiff(const TVector3& a, const TVector3& b) {
  return std::max({std::fabs(a._[1] - b._[1]), std::fabs(a._[2] - b._[2]), std::fabs(a._[3] - b._[3])});
}

}  // namespace zq::modules::ancf::testing
