#pragma once
// The linear, friction, expression and external scalar force laws: parameter
// records of the scalar force holder (ScalarForce.h). Every numeric parameter
// is an expression text over the owner model's identifiers; the values below
// evaluate the texts with the owner's identifier list (no owner: numbers
// only, anything else 0).

#include <memory>
#include <string>

#include "expr/Parser.h"
#include "model/elements/BasicElement.h"

namespace zq::model {

// The time the expression laws bind to "t". Points at a variable of this
// unit until the simulation binds its own model time.
extern double* ForceLawTimeAddress;

// F = F0 - c*(x - x0) - d*v + Q*sin(w*t + a), the sine's argument in radians.
class TBFrcLinear : public TBasicElement {
  ZQ_RW_CLASS(TBFrcLinear, TBasicElement)
 public:
  explicit TBFrcLinear(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // A linear law reports nothing; its texts are checked when read.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  double Value(double x, double v, double t) const;

  bool Elastic = true;    // an older record's argument was x
  bool OldStyle = false;  // an older record's "var"/"argument" was read
  std::string F0 = "0";
  std::string cStiff = "0";
  std::string cDiss = "0";
  std::string x0 = "0";
  std::string Q0 = "0";
  std::string Omega = "0";
  std::string Alpha = "0";
};

// Dry friction with a sticking spring and damper.
class TBFrcFriction : public TBasicElement {
  ZQ_RW_CLASS(TBFrcFriction, TBasicElement)
 public:
  explicit TBFrcFriction(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // Warnings for a blank force, coefficient, stiffness or dissipation.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  // One evaluation of a contact that sticks at its grip point with no force
  // carried over, at the displacement dx from that point and the rate v:
  // the sticking spring and damper -c*dx - d*v; when that exceeds the
  // breakaway force f0*N (fFriction0 is the ratio to the friction level N)
  // and points the way the sliding force would, the sliding force
  // -N*sign(v). N at or below 0 gives 0. The friction level is N itself, as
  // in the run.
  double Value(double dx, double v) const;

  std::string NForce = "1000";
  std::string fFriction = "1";
  std::string fFriction0 = "1.2";  // ratio of the sticking to the sliding coefficient
  std::string cStiff = "1.0e6";
  std::string cDiss = "1.0e4";
};

// A spring with dissipation in series with friction.
class TBFrcElastFriction : public TBFrcFriction {
  ZQ_RW_CLASS(TBFrcElastFriction, TBFrcFriction)
 public:
  explicit TBFrcElastFriction(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  bool AutoInitials = false;
};

// A spring in parallel with a spring-and-friction branch; cStiff and cDiss
// are the two springs' stiffnesses, L0 the undeformed length.
class TBFrcElastFriction2 : public TBFrcElastFriction {
  ZQ_RW_CLASS(TBFrcElastFriction2, TBFrcElastFriction)
 public:
  explicit TBFrcElastFriction2(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  std::string L0 = "0";
};

// F given as an expression of x, v, t and the model's identifiers and
// variables.
class TBFrcExpression : public TBasicElement {
  ZQ_RW_CLASS(TBFrcExpression, TBasicElement)
 public:
  explicit TBFrcExpression(TObject* Owner);
  ~TBFrcExpression() override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // A warning for a blank expression, an error for one that fails its check.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  // Compiles Expression with the global parser: "x" and "v" bound to
  // CurrentX and CurrentV, "t" to *ForceLawTimeAddress, names resolved
  // through the owner model. A compilation error propagates and leaves the
  // formula empty (it then evaluates to 0).
  void InitRapidParser();
  // Stores x and v, compiles when there is no evaluator list, and evaluates.
  double Value(double x, double v);

  std::string Expression;
  std::unique_ptr<expr::TEvaluatorList> EvaluatorList;
  double CurrentX = 0;
  double CurrentV = 0;
};

// Subsystem index, time, coordinate and velocity in, force out.
using TExternalBipolarFunction = double (*)(int32_t _isubs, double _t, double _x, double _v);

// F computed by a function of the model's equations library; the simulation
// binds the function when a run starts.
class TBFrcExternal : public TBasicElement {
  ZQ_RW_CLASS(TBFrcExternal, TBasicElement)
 public:
  explicit TBFrcExternal(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // Errors for a blank name and for a model without symbolic equations.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  std::string FunctionName;
  TExternalBipolarFunction ExternalBipolarFunction = nullptr;
};

}  // namespace zq::model
