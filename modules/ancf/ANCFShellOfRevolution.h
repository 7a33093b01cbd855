#pragma once
// Flexible shells of revolution: a meridian curve turned about the body's
// y axis. The profile coordinate s runs along the meridian (s0..s1) and the
// angle alpha about the axis (Alpha0..Alpha1); NS meridian segments x
// NAlpha rows of trapezoidal shell elements, one template per meridian
// segment.
//
// ns := NS (closed meridian) or NS + 1 nodes a ring, na := NAlpha (full
// turn) or NAlpha + 1 rings. Node (i, j) of ring i at profile position j is
// number i*ns + j; element (i, j) is number i*NS + j with template j and the
// nodes (i, j), (i, j+1), (i+1, j+1), (i+1, j) (wrapping where periodic).
//
// TANCFTorus: a circle of radius RPhi whose centre runs on a circle of
// radius RAlpha. TANCFSR: the profile of its parameter set, with the
// thickness and material of the shell profile when they vary along it.

#include <string>
#include <vector>

#include "modules/ancf/ANCFBodyParam.h"
#include "modules/ancf/ANCFSimBody.h"

namespace zq::modules::ancf {

enum TMeshType : uint8_t { mtEqual = 0, mtPoint = 1 };

class TANCFCustomSR : public TCustomANCFShell {
 public:
  explicit TANCFCustomSR(TANCFBodyHost* aOwner);

  bool ShouldRefreshGeometry = false;
  double H = 0, s0 = 0, s1 = 0, Alpha0 = 0, Alpha1 = 0;
  int NAlpha = 0, NS = 0;
  bool PeriodicS = false, PeriodicAlpha = false;

  TMeshType MeshType() const { return fMeshType; }

  // The mid-surface point of profile coordinate s and angle alpha in the
  // body frame.
  virtual TVector3 GetProfilePoint(double s, double alpha) const = 0;
  virtual bool GetPeriodicS() const = 0;
  virtual int GetNSFromParameters() const = 0;
  virtual int GetNAlphaFromParameters() const = 0;
  // The wall at (s, alpha): thickness and material.
  virtual void GetShellProperties(double s, double alpha, double& Th, double& E1, double& mu1, double& E2,
                                  double& G12, double& G1z, double& Density) const;
  virtual void ReadGeometryParameters() = 0;
  // The profile coordinate of mesh line i of an mtPoint mesh.
  virtual double GetMeshPointS(int i) const { return s0 + i * (NS > 0 ? (s1 - s0) / NS : 0); }
  virtual void SetMeshType(TMeshType Value) { fMeshType = Value; }

  int RingNodes() const { return PeriodicS ? NS : NS + 1; }
  int Rings() const { return PeriodicAlpha ? NAlpha : NAlpha + 1; }
  // The profile coordinate of meridian line j (0..NS).
  double LineS(int j) const;

  void RefreshExpressions(bool ForcesOnly) override;
  void Init() override;
  void CreateGE() override;
  void ComputeGO() override;
  // The nodes of edge Index: 1 and 2 the first and the last meridian line
  // round the axis (none on a closed meridian), 3 and 4 the first and the
  // last ring along the meridian (none on a full turn).
  std::vector<int> EdgeNodes(int Index) const;
  // The edges' conditions as fixations of their nodes, a simple support
  // about the edge's direction at each node.
  void RefreshFixation() override;

 protected:
  TMeshType fMeshType = mtEqual;
};

class TANCFTorus : public TANCFCustomSR {
 public:
  explicit TANCFTorus(TANCFBodyHost* aOwner);
  TANCFTorusParam* ANCFTorusParam = nullptr;
  double RPhi = 0, RAlpha = 0;

  TVector3 GetProfilePoint(double s, double alpha) const override;
  bool GetPeriodicS() const override;
  int GetNSFromParameters() const override;
  int GetNAlphaFromParameters() const override;
  void ReadGeometryParameters() override;
  // A tube radius above the centre radius is corrected with a warning.
  void RefreshExpressions(bool ForcesOnly) override;
};

class TANCFSR : public TANCFCustomSR {
 public:
  explicit TANCFSR(TANCFBodyHost* aOwner);
  TANCFSRParam* ANCFSRParam = nullptr;
  double LProfile = 0;

  curves::TCustomContinuum* SRProfile() const { return fSRProfile; }
  // The shell profile of the body's record (thickness and material along
  // the meridian); null without a shell record.
  TShellProfile* ShellProfile() const;
  // The distance of the meridian point at s from the axis.
  double GetProfileRadius(double s) const;

  TVector3 GetProfilePoint(double s, double alpha) const override;
  bool GetPeriodicS() const override;
  int GetNSFromParameters() const override;
  int GetNAlphaFromParameters() const override;
  void GetShellProperties(double s, double alpha, double& Th, double& E1, double& mu1, double& E2, double& G12,
                          double& G1z, double& Density) const override;
  void ReadGeometryParameters() override;
  // The end of profile curve i (the profile's length beyond the last).
  double GetMeshPointS(int i) const override;
  // mtPoint: NS := the profile's curve count - 1, kept so by the
  // refreshes.
  void SetMeshType(TMeshType Value) override;
  bool GetEdgeConditionEnabled(int Index) const override;
  std::string GetEdgeName(int Index) const override;
  // A profile that cannot be evaluated (fewer than two nodes, no length,
  // a point that is not finite) keeps the previous mesh.
  void RefreshExpressions(bool ForcesOnly) override;

 private:
  curves::TCustomContinuum* fSRProfile = nullptr;
};

}  // namespace zq::modules::ancf
