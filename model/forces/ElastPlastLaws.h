#pragma once
// Scalar force laws of spring-damper connections with a memory or a limit:
// a spring in series with a damper that has a parallel spring
// (TBElastPlast), the same with a nonlinear spring and damper given as
// curves (TBElastPlastNonL), a leaf spring with friction and lag
// (TBFrcFancher), a one-sided stop (TBFrcImpact) and a ratchet that blocks
// one direction of motion (TBfrcRetchet). Parameter records of the scalar
// force holder (ScalarForce.h).

#include <memory>
#include <string>

#include "curves/Continuum.h"
#include "model/elements/BasicElement.h"

namespace zq::model {

class TBElastPlast : public TBasicElement {
  ZQ_RW_CLASS(TBElastPlast, TBasicElement)
 public:
  explicit TBElastPlast(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // Warnings for a blank stiffness and for both dissipations blank.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  std::string cStiff = "1.0e6";       // "c"
  std::string cStiff1;                // "c1", the parallel spring
  std::string cDissLinear = "5.0e4";  // "d"
  std::string L0;                     // "l0", unstressed length
  std::string cDissSquare = "0";      // "d2"
  std::string vStar = "0";            // "v1", where quadratic turns linear
};

// Spring force over deflection and damper force over velocity as curves.
class TBElastPlastNonL : public TBasicElement {
  ZQ_RW_CLASS(TBElastPlastNonL, TBasicElement)
 public:
  explicit TBElastPlastNonL(TObject* Owner);

  // The common keys, "spring" and "damper" (an unreadable curve gives code
  // 13 and keeps what was read).
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // Evaluates both curves, then reports the first failing check only.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  std::unique_ptr<curves::TCustomContinuum> SpringPoints;
  std::unique_ptr<curves::TCustomContinuum> DamperPoints;
};

// A leaf spring with friction and lag. Takes every key: unknown keys are
// accepted and ignored.
class TBFrcFancher : public TBasicElement {
  ZQ_RW_CLASS(TBFrcFancher, TBasicElement)
 public:
  explicit TBFrcFancher(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  std::string K_Compressed = "1.0e5";
  std::string K_Stretched = "1.0e5";
  std::string F_Compressed = "0.1";
  std::string F_Stretched = "0.1";
  std::string Beta = "0.002";
  std::string L0;
};

// A stop acting when the element's length or coordinate passes L0: in
// compression when BumpStop, in extension otherwise.
class TBFrcImpact : public TBasicElement {
  ZQ_RW_CLASS(TBFrcImpact, TBasicElement)
 public:
  explicit TBFrcImpact(TObject* Owner);

  // "bumpstop" is true exactly for "true".
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // One error when L0, the stiffness or the exponent is blank.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  std::string cStiff = "1.0e8";   // "c"
  std::string cDiss = "1.0e4";    // "d"
  std::string L0 = "0.1";         // "l0"
  std::string dLDiss = "0.0001";  // "dl", deflection of full damping
  std::string EStiff = "1";       // "estiff", exponent
  bool BumpStop = true;
  std::string Clearance;  // not read, written or copied
};

// A ratchet: BumpStop true blocks the increase of the coordinate, false its
// decrease. Records and checks as the impact law.
class TBfrcRetchet : public TBFrcImpact {
  ZQ_RW_CLASS(TBfrcRetchet, TBFrcImpact)
 public:
  explicit TBfrcRetchet(TObject* Owner) : TBFrcImpact(Owner) {}
};

}  // namespace zq::model
