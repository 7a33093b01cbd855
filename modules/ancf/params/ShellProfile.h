#pragma once
// The profile of a shell of revolution: the plane meridian curve that is
// turned about the axis (a continuum of segments) with one shell point per
// curve node, which carries the wall's thickness and material there. Point
// i belongs to item i of the continuum (the segment that ends at node i;
// item 0 is the start node): same index, same count.
//
// Model text (and ".srp" files):
//   sr_profile={
//       <the continuum's node lines, 4 blanks of indent>
//     };
//   with shell_point;
//     X=<x>;  Y=<y>;  h=<thickness>;  E1=..;  E2=..;  mu1=..;  G12=..;
//     G1z=..;  Density=..;            (one statement a line)
//   with shell_point;
//   ...
// Reals are written with up to 15 significant digits. Reading binds each
// point to the continuum item of its index, so "sr_profile" comes first; a
// point's "x" and "y" are read and ignored (the continuum holds them). A
// profile text that cannot be read gives code 13 and the profile keeps its
// curve; a bad number in a point gives code 1; a point beyond the curve's
// nodes is refused (code 1000).

#include <cstdint>
#include <memory>
#include <string>

#include "base/ReadWriteElement.h"
#include "curves/Continuum.h"

namespace zq::modules::ancf {

class TShellPoint : public base::TReadWriteElement {
  ZQ_RW_CLASS(TShellPoint, base::TReadWriteElement)
 public:
  // Density 7850, thickness 0.01, E1 = E2 = 2.1e11, mu1 0.25,
  // G12 = G1z = E1*0.5/(1 + mu1) = 8.4e10; no curve item.
  explicit TShellPoint(TObject* Owner);

  // "x" and "y" (ignored), "h", "e1", "e2", "mu1", "g12", "g1z",
  // "density"; other keys are refused.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // The seven wall values of another point (not its curve item).
  void Assign(const TShellPoint& Source);

  // The continuum item whose end node this point is (not owned).
  curves::TCurve* CurveItem() const { return fCurveItem; }
  void SetCurveItem(curves::TCurve* Value) { fCurveItem = Value; }
  // The node's coordinates; 0 without a curve item (writing then does
  // nothing).
  double X() const;
  double Y() const;
  void SetX(double Value);
  void SetY(double Value);

  double Density = 7850;
  double h = 0.01;
  double E1 = 2.1e11;
  double E2 = 2.1e11;
  double mu1 = 0.25;
  double G12 = 2.1e11 * 0.5 / 1.25;
  double G1z = 2.1e11 * 0.5 / 1.25;

 private:
  curves::TCurve* fCurveItem = nullptr;
};

// The wall values at a place of the profile.
struct TShellProperties {
  double Th = 0, E1 = 0, mu1 = 0, E2 = 0, G12 = 0, G1z = 0, Density = 0;
};

class TShellProfile : public base::TListReader {
  ZQ_RW_CLASS(TShellProfile, base::TListReader)
 public:
  // An empty profile whose points are read under the section name
  // ItemSection ("shell_point").
  explicit TShellProfile(TObject* Owner, const std::string& ItemSection = "shell_point");
  ~TShellProfile() override;

  curves::TCustomContinuum& SRProfile() { return *fSRProfile; }
  const curves::TCustomContinuum& SRProfile() const { return *fSRProfile; }
  int Count() const { return List.Count(); }
  // Null outside 0..Count - 1.
  TShellPoint* Items(int Index) const;
  int IndexOf(const TShellPoint* Point) const;

  // Empties the points and the curve.
  void Clear();
  // A new point with the defaults bound to Curve (an item of the curve).
  TShellPoint* AddPoint(curves::TCurve* Curve);
  // Appends a node: a line node at (0, 0) to an empty curve, else a node of
  // the last node's kind at (last X + 0.1, last Y + 0.1); and its point,
  // which copies the previous point's values when there is one.
  TShellPoint* AddNewPoint();
  // A new node at Index of the kind of node Index, at the midpoint of nodes
  // Index - 1 and Index, with a point of their mean values (at 0: a copy of
  // node 0 and its point). Nothing outside 0..Count - 1.
  TShellPoint* InsertPoint(int Index);
  // Removes the point and its node; nothing outside 0..Count - 1.
  void DeletePoint(int Index);
  // A copy of the other profile's curve and its points' values.
  void Assign(const TShellProfile& Source);

  // The wall values at arc length S along the profile, linear between the
  // points around S (found by bisection over the items' parameter ranges),
  // those of the first or last point outside the profile. Where the
  // bracketing items span no length, the values of the lower point. An
  // empty profile answers false with the material of the parameter record
  // that owns it (none: Result's own) and Result's thickness, the shell's
  // own.
  bool GetPropertiesBySCoord(double S, TShellProperties& Result) const;
  // The same as separate results.
  bool GetPropertiesBySCoord(double S, double& Th, double& E1, double& mu1, double& E2, double& G12, double& G1z,
                             double& Density) const;

  // "sr_profile" (the curve's text); other keys are refused.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // "  sr_profile={" CR LF, the curve's text, "  };" as one entry, then the
  // points' sections.
  void Save(TStringList& Lines) override;
  // Binds a point read to the curve item of its index; a point beyond the
  // curve's items is refused.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  // A ".srp" file: the profile takes what the file holds when it reads
  // without error, and stays as it was otherwise.
  bool ReadFromFile(const std::string& DirPath) override;

 private:
  std::unique_ptr<curves::TCustomContinuum> fSRProfile;
};

}  // namespace zq::modules::ancf
