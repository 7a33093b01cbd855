#pragma once
// TTimeFunction: a scalar function of time that drives a time-dependent
// element (an elementary transformation of a generalized joint, the length
// of a rod, a driven joint). It has no record of its own: its keys stand in
// the record of the element that owns it (Parent), which forwards them to
// ReadParameter and calls Save inside its own record.
//
// Kinds: 0 an expression of t, 1 an external function by name, 2 a
// timetable of rows (time, expression of t), 3 a table read from a text file
// times a factor, 4 a curve y(t) (optionally one period of a cycle,
// optionally a velocity whose position is integrated), 5 the six-coefficient
// function c0 + c1 t + c2 t^2/2 + c3 sin(c4 t + c5).
//
// Schedules are written with '#' after each time and each expression; a
// value holding a '#' is split at '#', any other at ',' (older texts).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "curves/Continuum.h"
#include "curves/Interpolation.h"
#include "platform/rtl/StringList.h"

namespace zq::model {

class TBasicElement;
class TIdentifierList;

enum : int32_t {
  tfExpression = 0,
  tfExternal = 1,
  tfSchedule = 2,
  tfFile = 3,
  tfCurve = 4,
  tfLight = 5,
};

// The word of a kind in the model text ("notype" for any other number).
const char* TimeFunctionTypeWord(int32_t Kind);

class TTimeFunction : public base::TReadWriteElement {
  ZQ_RW_CLASS(TTimeFunction, base::TReadWriteElement)
 public:
  explicit TTimeFunction(TBasicElement* aParent);
  ~TTimeFunction() override;

  int32_t TimeFunctionType() const { return fTimeFunctionType; }
  // Switching to any kind but 3 resets the factor text to "1".
  void SetTimeFunctionType(int32_t Value);

  void ElAssign(TTimeFunction* Source);
  // c0+(c1)*t+(c2)*t*t/2+(c3)*sin((c4)*t+c5) with the texts as they stand.
  std::string GetCadExpression() const;
  // The data file in the directory of the top model object.
  std::string GetFullFileName() const;
  // Kind 0 with an expression that does not use t.
  bool GetIsConstant() const;

  // Clears the schedule rows, then reads the keys of the text.
  bool ReadFromString(const std::string& sData) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void RefreshNumeric() override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol);

  // Value (deriv 0) or first or second derivative at time t.
  virtual double Value(double t, int deriv);
  // Position, velocity and acceleration for the solver; a velocity curve is
  // integrated from the last accepted step by Simpson's rule.
  void ValueForSolver(double t, double& x, double& v, double& a);
  // The start of a run: the position of a velocity curve is its initial value.
  void SetStartValue();
  // The end of an accepted step at time t.
  void AcceptStep(double t);

  // The table of the data file (Newton order 5, times the factor), or null
  // when the file is missing or holds no table. Nothing of this function
  // changes.
  std::unique_ptr<curves::TInterpolationFunction> LoadFileTable() const;

  // Adds error lines (text 272, ": ", elName, " - ", text N) with Element as
  // their object.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element);

  TBasicElement* Parent = nullptr;
  std::string sExpression;
  std::string sExternal;
  std::string sFileName;
  std::vector<double> _SheduleT;
  TStringList SheduleT;
  TStringList SheduleFunction;
  std::array<std::string, 6> CadFunction;
  curves::TInterpolationFunction* FileFunction = nullptr;  // not owned
  std::string FileFactor = "1";
  double nFileFactor = 1;
  curves::TCustomContinuum Curve;
  bool Periodic = false;
  bool AsVelocity = false;
  double InitialValue = 0;
  std::string InitialValueStr = "0";
  double CycleDelay = 0;
  std::string CycleDelayStr = "0";
  double PrevValue = 0;
  double CurrValue = 0;
  double PrevT = 0;

 private:
  void ReadSchedule(std::string Value);
  TIdentifierList* Identifiers() const;
  TObject* ModelObject() const;

  bool NewSheduleFormat = false;
  int32_t fTimeFunctionType = tfExpression;
};

}  // namespace zq::model
