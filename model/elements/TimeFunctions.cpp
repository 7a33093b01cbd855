/*
 * Holds one scalar function of time in one of six kinds, reads and writes it as keyed text, and
 * evaluates it for the solver. The texts are the source: RefreshNumeric turns schedule times, the
 * file factor and the curve data into numbers, while the expression and six-coefficient kinds are
 * evaluated from their texts at each Value call. ValueForSolver builds on Value and, for a
 * velocity, integrates the position from the state that SetStartValue sets and AcceptStep moves
 * on. So a run with a velocity curve needs RefreshNumeric, then SetStartValue, then ValueForSolver
 * and AcceptStep for each step.
 */
#include "model/elements/TimeFunctions.h"

#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/TextUtils.h"
#include "expr/ExpressionText.h"
#include "expr/ParameterReaders.h"
#include "model/elements/BasicElement.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {
constexpr int TextError = 272;
constexpr int TextNotDefined = 248;
// Indexed by the kind number, so the order must follow the tf constants. Both Save and
// ReadParameter use these words, and changing one makes existing model texts unreadable for that
// kind.
const char* const KindWords[] = {"expression", "external", "schedule", "file", "curve", "light"};
}  // namespace

const char* TimeFunctionTypeWord(int32_t Kind) {
  return Kind >= 0 && Kind <= tfLight ? KindWords[Kind] : "notype";
}

TTimeFunction::TTimeFunction(TBasicElement* aParent) : base::TReadWriteElement(aParent), Parent(aParent) {
  SheduleT.Add("1");
  SheduleT.Add("2");
  SheduleFunction.Add("t");
  SheduleFunction.Add("1");
  // With these defaults the six-coefficient function is simply t.
  CadFunction = {"0", "1", "0", "0", "0", "0"};
}

TTimeFunction::~TTimeFunction() = default;

void TTimeFunction::SetTimeFunctionType(int32_t Value) {
  if (Value == fTimeFunctionType) return;
  fTimeFunctionType = Value;
  // The factor belongs to the file kind alone. Setting the same kind again returns above and keeps
  // the factor.
  if (Value != tfFile) FileFactor = "1";
}

void TTimeFunction::ElAssign(TTimeFunction* Source) {
  if (!Source || Source == this) return;
  // The kind goes first, because switching it may reset FileFactor, which is then copied below.
  // Numbers, the integration state and FileFunction are not copied, so RefreshNumeric has to
  // follow before the numbers match the new texts.
  SetTimeFunctionType(Source->fTimeFunctionType);
  sExpression = Source->sExpression;
  sExternal = Source->sExternal;
  sFileName = Source->sFileName;
  SheduleT.Assign(Source->SheduleT);
  SheduleFunction.Assign(Source->SheduleFunction);
  FileFactor = Source->FileFactor;
  CadFunction = Source->CadFunction;
  Curve.Assign(Source->Curve);
  Periodic = Source->Periodic;
  AsVelocity = Source->AsVelocity;
  InitialValueStr = Source->InitialValueStr;
  CycleDelayStr = Source->CycleDelayStr;
}

std::string TTimeFunction::GetCadExpression() const {
  const auto& c = CadFunction;
  // Coefficients that multiply stand in brackets so that a sum such as a+b is multiplied as a
  // whole. Coefficients 1,2,0,0,0,0 give 1+(2)*t+(0)*t*t/2+(0)*sin((0)*t+0).
  return c[0] + "+(" + c[1] + ")*t+(" + c[2] + ")*t*t/2+(" + c[3] + ")*sin((" + c[4] + ")*t+" + c[5] + ")";
}

std::string TTimeFunction::GetFullFileName() const {
  TZQCustomObject* top = Parent ? Parent->MainOwner() : nullptr;
  if (!top || top->fPath.empty()) return sFileName;
  // The file lies in the model's own folder, beside its model text, so that
  // models sharing a folder keep their own tables and a copied model folder
  // takes its table along. Older models kept it in the folder above, where
  // it is still read when the model's folder has none.
  const std::string own = IncludeTrailingPathDelimiter(top->GetFullPath()) + sFileName;
  if (Trim(sFileName).empty() || FileExists(own)) return own;
  const std::string old = IncludeTrailingPathDelimiter(top->fPath) + sFileName;
  // When neither place has the file, the path in the model's own folder is the answer.
  return FileExists(old) ? old : own;
}

bool TTimeFunction::GetIsConstant() const {
  if (fTimeFunctionType != tfExpression) return false;
  return !expr::ExpressionUsesIdentifier(sExpression, "t");
}

TIdentifierList* TTimeFunction::Identifiers() const {
  TZQCustomObject* owner = Parent ? Parent->ElOwner() : nullptr;
  return owner ? owner->IdentifierList.get() : nullptr;
}

TObject* TTimeFunction::ModelObject() const { return Parent ? Parent->ElOwner() : nullptr; }

bool TTimeFunction::ReadFromString(const std::string& sData) {
  // The constructor puts in two sample rows; without this they would survive a text that has no
  // schedule.
  SheduleT.Clear();
  SheduleFunction.Clear();
  return base::TReadWriteElement::ReadFromString(sData);
}

void TTimeFunction::ReadSchedule(std::string Value) {
  expr::RemoveBraces(Value);
  SheduleT.Clear();
  SheduleFunction.Clear();
  // What Save writes holds '#'; older texts separate the items by ','.
  NewSheduleFormat = Value.find('#') != std::string::npos;
  const char separator = NewSheduleFormat ? '#' : ',';
  size_t start = 0;
  int counter = 0;
  // An item counts once its separator is found, which is why Save closes every expression with '#'
  // too. Even items are times and odd ones expressions: "0# t#1# 5#" gives the times 0 and 1 with
  // the expressions t and 5.
  for (size_t sep; (sep = Value.find(separator, start)) != std::string::npos; start = sep + 1, ++counter) {
    std::string item = Trim(std::string_view(Value).substr(start, sep - start));
    (counter % 2 == 0 ? SheduleT : SheduleFunction).Add(std::move(item));
  }
}

bool TTimeFunction::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "functiontype") {
    const std::string word = LowerCase(Trim(Value));
    // An unknown word, "notype" included, leaves the kind as it was, yet the key still counts as
    // read.
    for (int32_t k = tfExpression; k <= tfLight; ++k)
      if (word == KindWords[k]) SetTimeFunctionType(k);
    return true;
  }
  if (Key == "periodic") {
    Periodic = LowerCase(Value) == "true";
    return true;
  }
  if (Key == "asvelocity") {
    AsVelocity = LowerCase(Value) == "true";
    return true;
  }
  if (Key == "initialvalue" || Key == "cycledelay") {
    int err = 0;
    (Key == "initialvalue" ? InitialValueStr : CycleDelayStr) =
        expr::ReadExpressionParameter(Value, ModelObject(), err, false);
    Err = err;
    return true;
  }
  if (Key == "factor") {
    FileFactor = Value;
    return true;
  }
  if (Key != "function" && Key != "functionname") return false;
  // The same key fills a different field for each kind, so functiontype has to come before it in
  // the text, as Save writes it.
  switch (fTimeFunctionType) {
    case tfExpression: sExpression = Value; break;
    case tfExternal: sExternal = Value; break;
    case tfSchedule: ReadSchedule(Value); break;
    case tfFile: sFileName = Value; break;
    case tfCurve: Curve.ReadFromString(Value); break;
    case tfLight: {
      auto items = base::SplitToStringList(Value, ',');
      // Any other number of items leaves the coefficients unchanged.
      if (items->Count() == 6)
        for (int i = 0; i < 6; ++i) CadFunction[i] = (*items)[i];
      break;
    }
    default: break;
  }
  return true;
}

void TTimeFunction::Save(TStringList& Lines) {
  Lines.Add(std::string("  functiontype=") + TimeFunctionTypeWord(fTimeFunctionType) + ";");
  if (Periodic) {
    Lines.Add("  periodic=true;");
    Lines.Add("  cycledelay=" + CycleDelayStr + ";");
  }
  if (AsVelocity) {
    Lines.Add("  asvelocity=true;");
    Lines.Add("  initialvalue=" + InitialValueStr + ";");
  }
  std::string line = "  function=";
  switch (fTimeFunctionType) {
    case tfExpression: line += sExpression; break;
    case tfExternal: line += sExternal; break;
    case tfSchedule:
      Lines.Add(line + "{");
      for (int i = 0; i < SheduleT.Count(); ++i)
        Lines.Add("  " + SheduleT[i] + "# " + (i < SheduleFunction.Count() ? SheduleFunction[i] : "") + "#");
      Lines.Add("  };");
      // The block has closed itself with "};", so the common last line must not be added.
      return;
    case tfFile:
      line += sFileName;
      if (!FileFactor.empty()) line += "; factor=" + FileFactor;
      break;
    case tfCurve: {
      std::string text;
      Curve.WriteToString(text, 0);
      line += "{" + text + "}";
      break;
    }
    case tfLight:
      for (int i = 0; i < 6; ++i) line += (i ? "," : "") + CadFunction[i];
      break;
    default: break;
  }
  Lines.Add(line + ";");
}

void TTimeFunction::RefreshNumeric() {
  if (!Parent) return;
  TIdentifierList* idents = Identifiers();
  switch (fTimeFunctionType) {
    case tfSchedule:
      _SheduleT.assign(SheduleT.Count(), 0);
      for (int i = 0; i < SheduleT.Count(); ++i) _SheduleT[i] = GetExpressionValue(idents, SheduleT[i]);
      break;
    case tfFile:
      nFileFactor = GetExpressionValue(idents, FileFactor);
      // The table in use belongs to someone else and has its own copy of the factor, which must
      // follow the new value.
      if (FileFunction) FileFunction->nFactor = nFileFactor;
      break;
    case tfCurve:
      ComputeSymbolicContinuum(idents, Curve);
      InitialValue = GetExpressionValue(idents, InitialValueStr);
      // The sign of the delay is dropped: a text of -2 delays by 2.
      CycleDelay = std::fabs(GetExpressionValue(idents, CycleDelayStr));
      break;
    default: break;
  }
}

// Touches the texts of the current kind alone and returns the sum of the replacements made in
// them.
int32_t TTimeFunction::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  auto rename = [&](std::string& Text) { n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, Text); };
  switch (fTimeFunctionType) {
    case tfExpression: rename(sExpression); break;
    case tfSchedule:
      for (int i = 0; i < SheduleT.Count(); ++i) rename(SheduleT[i]);
      for (int i = 0; i < SheduleFunction.Count(); ++i) rename(SheduleFunction[i]);
      break;
    case tfFile: rename(FileFactor); break;
    case tfCurve:
      n += ReplaceIdentifierInContinuum(Curve, OldSymbol, NewSymbol);
      rename(InitialValueStr);
      rename(CycleDelayStr);
      break;
    case tfLight:
      for (auto& c : CadFunction) rename(c);
      break;
    default: break;
  }
  return n;
}

double TTimeFunction::Value(double t, int deriv) {
  switch (fTimeFunctionType) {
    case tfExpression: return GetExpressionValueAt(Identifiers(), sExpression, t);
    case tfLight: return GetExpressionValueAt(Identifiers(), GetCadExpression(), t);
    case tfFile: return Curve.Count() > 0 ? Curve.Derivation_dYdX(0, t) : 0;
    case tfCurve: {
      const int nodes = Curve.Count();
      if (Periodic) {
        t -= CycleDelay;
        if (nodes > 0) {
          // The last node's abscissa is the period. With a delay of 1 and a period of 4, t = 10
          // becomes 9 and then 9 - 4 * 2 = 1.
          const double T = Curve[nodes - 1]->X();
          if (T != 0 && t > 0) t -= T * std::floor(t / T);
        }
      } else if (nodes > 0 && t > Curve[nodes - 1]->X()) {
        // Past its end a curve that is not periodic holds its last ordinate, with zero
        // derivatives.
        return deriv == 0 ? Curve[nodes - 1]->Y() : 0;
      }
      // Before the start, which for a periodic curve includes the delay, a position rests at its
      // value at 0, while a velocity is zero.
      if (t < 0) {
        if (deriv != 0 || AsVelocity) return 0;
        return Curve.Derivation_dYdX(0, 0);
      }
      return deriv >= 0 && deriv <= 2 ? Curve.Derivation_dYdX(deriv, t) : 0;
    }
    default: return 0;
  }
}

void TTimeFunction::ValueForSolver(double t, double& x, double& v, double& a) {
  if (!AsVelocity) {
    x = Value(t, 0);
    v = Value(t, 1);
    a = Value(t, 2);
    return;
  }
  if (Periodic && t < CycleDelay) {
    // During the delay the position stands still; CurrValue is set all the same because AcceptStep
    // takes it over.
    CurrValue = PrevValue;
    x = CurrValue;
    v = 0;
    a = 0;
    return;
  }
  v = Value(t, 0);
  // Simpson's rule over the step, from the last accepted state, so repeated trials of a step do
  // not add up. From position 3 at time 1, a constant velocity of 2 gives 3 + 0.6 / 6 * (2 + 8 +
  // 2) = 4.2 at time 1.6.
  CurrValue = PrevValue + (t - PrevT) / 6 * (Value(PrevT, 0) + 4 * Value((PrevT + t) / 2, 0) + v);
  x = CurrValue;
  a = Value(t, 1);
}

void TTimeFunction::SetStartValue() {
  // InitialValue comes from RefreshNumeric, which must therefore run first; the run is taken to
  // begin at time 0.
  PrevValue = InitialValue;
  CurrValue = InitialValue;
  PrevT = 0;
}

void TTimeFunction::AcceptStep(double t) {
  // CurrValue is what the last ValueForSolver call left, so that call must have been for this same
  // t, or position and time drift apart.
  PrevValue = CurrValue;
  PrevT = t;
}

std::unique_ptr<curves::TInterpolationFunction> TTimeFunction::LoadFileTable() const {
  const std::string path = GetFullFileName();
  if (Trim(sFileName).empty() || !FileExists(path)) return nullptr;
  auto table = std::make_unique<curves::TInterpolationFunction>();
  table->SetFileName(path);
  if (!table->Presented) return nullptr;
  // Uses the factor from the last RefreshNumeric, not the current text.
  table->nFactor = nFileFactor;
  return table;
}

void TTimeFunction::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  auto add = [&](int N) {
    Lists.AddObject(base::LocalisedLabel(TextError) + ": " + elName + " - " + base::LocalisedStrings(N), Element);
  };
  switch (fTimeFunctionType) {
    case tfExpression:
      if (Trim(sExpression).empty()) add(TextNotDefined);
      break;
    case tfExternal:
      if (Trim(sExternal).empty()) add(TextNotDefined);
      break;
    case tfFile:
      // A file that is missing, empty or holds no pairs of numbers gives no table.
      if (!LoadFileTable()) add(TextNotDefined);
      break;
    case tfCurve:
      if (Curve.Count() < 2) add(TextNotDefined);
      break;
    case tfLight: {
      // Empty coefficients are reported only when all six are empty; a single filled one is enough
      // to pass.
      bool all = true;
      for (const auto& c : CadFunction) all = all && c.empty();
      if (all) add(TextNotDefined);
      break;
    }
    default: break;
  }
}

}  // namespace zq::model
