#include "model/forces/ForceLaws.h"

#include <cmath>

#include "base/CheckLabels.h"
#include "base/ExpressionType.h"
#include "base/LocalisedStrings.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "expr/ExpressionVerify.h"
#include "expr/ParameterReaders.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

double LocalModelTime = 0;

TIdentifierList* IdentifiersOf(const TBasicElement* E) {
  TZQCustomObject* owner = E->ElOwner();
  return owner ? owner->IdentifierList.get() : nullptr;
}

double ValueOf(const TBasicElement* E, const std::string& Text) { return GetExpressionValue(IdentifiersOf(E), Text); }

// One line of a check: the label (272 error, 271 warning), the element name
// and the detail text.
void AddCheck(TStringList& Lists, bool Error, const std::string& elName, const std::string& Gap, int Detail,
              TObject* Element) {
  Lists.AddObject(base::LocalisedLabel(Error ? 272 : 271) + ": " + elName + Gap + " - " +
                      base::LocalisedStrings(Detail),
                  Element);
}

bool Blank(const std::string& Text) { return Trim(Text).empty(); }

// Reads Value into Target when Key is Name: the text is kept even when its
// check fails (the failure goes to Err).
bool ReadExpression(const TBasicElement* E, const std::string& Key, const char* Name, const std::string& Value,
                    std::string& Target, int32_t& Err) {
  if (Key != Name) return false;
  // A text that passes its check leaves an earlier failure reported.
  int32_t code = 0;
  Target = expr::ReadExpressionParameter(Value, E->ElOwner(), code, true);
  if (code != 0) Err = code;
  return true;
}

int32_t Rename(const std::string& Old, const std::string& New, std::initializer_list<std::string*> Texts) {
  int32_t n = 0;
  for (std::string* t : Texts) n += expr::ReplaceIdentifier(Old, New, *t);
  return n;
}

}  // namespace

double* ForceLawTimeAddress = &LocalModelTime;

// ---------------------------------------------------------------- TBFrcLinear

TBFrcLinear::TBFrcLinear(TObject* Owner) : TBasicElement(Owner) {}

bool TBFrcLinear::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "var" || Key == "argument") {
    Elastic = LowerCase(Value) == "x";
    OldStyle = true;
    if (!Elastic) {
      cDiss = cStiff;
      cStiff.clear();
    }
    return true;
  }
  if (Key == "k") {
    int32_t code = 0;
    std::string text = expr::ReadExpressionParameter(Value, fElOwner, code, true);
    if (code != 0) Err = code;
    if (OldStyle && !Elastic) {
      cDiss = text;
      cStiff.clear();
    } else {
      cStiff = text;
    }
    return true;
  }
  return ReadExpression(this, Key, "f0", Value, F0, Err) || ReadExpression(this, Key, "d", Value, cDiss, Err) ||
         ReadExpression(this, Key, "q", Value, Q0, Err) || ReadExpression(this, Key, "w", Value, Omega, Err) ||
         ReadExpression(this, Key, "a", Value, Alpha, Err) || ReadExpression(this, Key, "x0", Value, x0, Err) ||
         ReadExpression(this, Key, "l0", Value, x0, Err);
}

void TBFrcLinear::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  Lines.Add("  ");
  base::WriteStringParameter(Lines, F0, "f0");
  base::WriteStringParameter(Lines, cStiff, "k");
  base::WriteStringParameter(Lines, x0, "l0");
  base::WriteStringParameter(Lines, cDiss, "d");
  base::WriteStringParameter(Lines, Q0, "q");
  base::WriteStringParameter(Lines, Omega, "w");
  base::WriteStringParameter(Lines, Alpha, "a");
}

void TBFrcLinear::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcLinear*>(Source);
  if (!src) return;
  F0 = src->F0;
  cStiff = src->cStiff;
  cDiss = src->cDiss;
  x0 = src->x0;
  Q0 = src->Q0;
  Omega = src->Omega;
  Alpha = src->Alpha;
}

int32_t TBFrcLinear::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return Rename(OldSymbol, NewSymbol, {&F0, &cStiff, &cDiss, &x0, &Q0, &Omega, &Alpha});
}

void TBFrcLinear::Verify(TStringList&, const std::string&, TObject*) {}

double TBFrcLinear::Value(double x, double v, double t) const {
  return ValueOf(this, F0) - ValueOf(this, cStiff) * (x - ValueOf(this, x0)) - ValueOf(this, cDiss) * v +
         ValueOf(this, Q0) * std::sin(ValueOf(this, Omega) * t + ValueOf(this, Alpha));
}

// ---------------------------------------------------------------- TBFrcFriction

TBFrcFriction::TBFrcFriction(TObject* Owner) : TBasicElement(Owner) {}

bool TBFrcFriction::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  return ReadExpression(this, Key, "n", Value, NForce, Err) || ReadExpression(this, Key, "ffr", Value, fFriction, Err) ||
         ReadExpression(this, Key, "ffr0", Value, fFriction0, Err) ||
         ReadExpression(this, Key, "c", Value, cStiff, Err) || ReadExpression(this, Key, "d", Value, cDiss, Err);
}

void TBFrcFriction::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  Lines.Add("  ");
  base::WriteStringParameter(Lines, NForce, "n");
  base::WriteStringParameter(Lines, fFriction, "ffr");
  base::WriteStringParameter(Lines, fFriction0, "ffr0");
  base::WriteStringParameter(Lines, cStiff, "c");
  base::WriteStringParameter(Lines, cDiss, "d");
}

void TBFrcFriction::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcFriction*>(Source);
  if (!src) return;
  NForce = src->NForce;
  fFriction = src->fFriction;
  fFriction0 = src->fFriction0;
  cStiff = src->cStiff;
  cDiss = src->cDiss;
}

int32_t TBFrcFriction::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return Rename(OldSymbol, NewSymbol, {&NForce, &fFriction, &fFriction0, &cStiff, &cDiss});
}

void TBFrcFriction::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  if (Blank(NForce)) AddCheck(Lists, false, elName, "", 255, Element);
  if (Blank(fFriction)) AddCheck(Lists, false, elName, "", 256, Element);
  if (Blank(cStiff)) AddCheck(Lists, false, elName, "", 254, Element);
  if (Blank(cDiss)) AddCheck(Lists, false, elName, "", 254, Element);
}

double TBFrcFriction::Value(double dx, double v) const {
  const double n = ValueOf(this, NForce);
  if (n <= 0) return 0;
  const double stick = -ValueOf(this, cStiff) * dx - ValueOf(this, cDiss) * v;
  const double slide = std::fabs(v) >= 1e-30 ? (v > 0 ? -n : n) : 0.0;
  if (std::fabs(stick) > n * ValueOf(this, fFriction0) && slide != 0 && stick * slide > 0) return slide;
  return stick;
}

// ---------------------------------------------------------------- TBFrcElastFriction

TBFrcElastFriction::TBFrcElastFriction(TObject* Owner) : TBFrcFriction(Owner) {}

bool TBFrcElastFriction::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBFrcFriction::ReadParameter(Key, Value, Err)) return true;
  if (Key != "autoinitials") return false;
  AutoInitials = Value == "true";
  return true;
}

void TBFrcElastFriction::Save(TStringList& Lines) {
  TBFrcFriction::Save(Lines);
  if (AutoInitials) Lines.Add("  autoinitials = true;");
}

void TBFrcElastFriction::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBFrcFriction::ElAssign(Source, KeepHandle);
  if (auto* src = dynamic_cast<TBFrcElastFriction*>(Source)) AutoInitials = src->AutoInitials;
}

// ---------------------------------------------------------------- TBFrcElastFriction2

TBFrcElastFriction2::TBFrcElastFriction2(TObject* Owner) : TBFrcElastFriction(Owner) {
  cDiss = "1.0e5";
  fFriction = "0.25";
  fFriction0 = "0.3";
}

bool TBFrcElastFriction2::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  return TBFrcElastFriction::ReadParameter(Key, Value, Err) || ReadExpression(this, Key, "l0", Value, L0, Err);
}

void TBFrcElastFriction2::Save(TStringList& Lines) {
  TBFrcElastFriction::Save(Lines);
  base::WriteStringParameter(Lines, L0, "l0");
}

void TBFrcElastFriction2::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBFrcElastFriction::ElAssign(Source, KeepHandle);
  if (auto* src = dynamic_cast<TBFrcElastFriction2*>(Source)) L0 = src->L0;
}

int32_t TBFrcElastFriction2::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TBFrcElastFriction::ReplaceIdentifier(OldSymbol, NewSymbol) + Rename(OldSymbol, NewSymbol, {&L0});
}

// ---------------------------------------------------------------- TBFrcExpression

TBFrcExpression::TBFrcExpression(TObject* Owner) : TBasicElement(Owner) {}

TBFrcExpression::~TBFrcExpression() = default;

bool TBFrcExpression::ReadParameter(const std::string& Key, const std::string& Value, int32_t&) {
  if (Key != "expression" && Key != "f" && Key != "f1") return false;
  Expression = Value;
  return true;
}

void TBFrcExpression::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  if (Expression.empty()) return;
  Lines.Add("  ");
  base::WriteStringParameter(Lines, Expression, "expression");
}

void TBFrcExpression::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  if (auto* src = dynamic_cast<TBFrcExpression*>(Source)) Expression = src->Expression;
}

int32_t TBFrcExpression::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return Rename(OldSymbol, NewSymbol, {&Expression});
}

void TBFrcExpression::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  if (Blank(Expression)) {
    AddCheck(Lists, false, elName, "", 226, Element);
    return;
  }
  int pos = 0;
  if (!expr::VerifyExpression(Expression, base::etBFrcExpression, fElOwner, pos, false))
    AddCheck(Lists, true, elName, "  ", 189, Element);
}

void TBFrcExpression::InitRapidParser() {
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  expr::TParser& parser = *expr::GlobalParser;
  parser.Clear();
  parser.AddVariable("x", &CurrentX);
  parser.AddVariable("v", &CurrentV);
  parser.AddVariable("t", ForceLawTimeAddress);
  if (fElOwner) {
    if (fElOwner->IdentifierList) parser.OnGetIdentifierReference = fElOwner->IdentifierList->ValueReferenceHandler();
    parser.OnGetVariableReference = fElOwner->VariableReferenceHandler();
  }
  EvaluatorList = std::make_unique<expr::TEvaluatorList>();
  try {
    EvaluatorList->AddFormula(Expression);
  } catch (...) {
    parser.Clear();
    throw;
  }
  parser.Clear();
}

double TBFrcExpression::Value(double x, double v) {
  CurrentX = x;
  CurrentV = v;
  if (!EvaluatorList) InitRapidParser();
  return EvaluatorList->GetEvaluate(0);
}

// ---------------------------------------------------------------- TBFrcExternal

TBFrcExternal::TBFrcExternal(TObject* Owner) : TBasicElement(Owner) {}

bool TBFrcExternal::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key != "forcename") return false;
  // A law saved before its function was named reads back without a name
  // (the model check reports it); any other text must be a name.
  if (Trim(Value).empty()) {
    FunctionName.clear();
    return true;
  }
  FunctionName = expr::ReadNameParameter(Value, Err);
  return true;
}

void TBFrcExternal::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  Lines.Add("  forcename=" + FunctionName + ";");
}

void TBFrcExternal::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  if (auto* src = dynamic_cast<TBFrcExternal*>(Source)) FunctionName = src->FunctionName;
}

void TBFrcExternal::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  if (Blank(FunctionName)) AddCheck(Lists, true, elName, "", 227, Element);
  auto* model = dynamic_cast<TZQMBSObject*>(MainOwner());
  if (!model || !model->EquationSymbolic) AddCheck(Lists, true, elName, "", 1604, Element);
}

}  // namespace zq::model
