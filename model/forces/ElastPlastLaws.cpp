/*
 * Keeps the parameter records of scalar force laws as editable texts and curves, and moves them
 * between model text and memory. Values arrive key by key through ReadParameter, stay as
 * expression texts or curve points, and go back out through Save. ElAssign copies a record from
 * another of the same class, and ReplaceIdentifier carries a renamed model identifier into the
 * stored texts. Verify adds numbered entries to the check list, where the flag true marks an error
 * and false a warning. A new parameter therefore has to be added to reading, saving, copying and,
 * when it is an expression, renaming.
 */
#include "model/forces/ElastPlastLaws.h"

#include "base/WriteUtil.h"
#include "curves/CurveKinds.h"
#include "model/elements/ExpressionValues.h"
#include "model/forces/LawRecordHelpers.h"
#include "model/object/ZQCustomObject.h"

namespace zq::model {

using namespace lawrec;

// ---------------------------------------------------------------- TBElastPlast

TBElastPlast::TBElastPlast(TObject* Owner) : TBasicElement(Owner) {}

bool TBElastPlast::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The || chain stops at the first helper that returns true, so a key is handled once. A key that
  // none of them takes gives false, which leaves it to the caller.
  return ReadExpression(this, Key, "c", Value, cStiff, Err) || ReadExpression(this, Key, "c1", Value, cStiff1, Err) ||
         ReadExpression(this, Key, "d", Value, cDissLinear, Err) || ReadExpression(this, Key, "l0", Value, L0, Err) ||
         ReadExpression(this, Key, "d2", Value, cDissSquare, Err) || ReadExpression(this, Key, "v1", Value, vStar, Err);
}

void TBElastPlast::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  Lines.Add("  ");
  base::WriteStringParameter(Lines, cStiff, "c");
  base::WriteStringParameter(Lines, cStiff1, "c1");
  base::WriteStringParameter(Lines, cDissLinear, "d");
  base::WriteStringParameter(Lines, L0, "l0");
  base::WriteStringParameter(Lines, cDissSquare, "d2");
  base::WriteStringParameter(Lines, vStar, "v1");
}

void TBElastPlast::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  // The base part is copied before the cast is tested, so a source of another class, or null,
  // leaves the parameters of this record as they were.
  auto* src = dynamic_cast<TBElastPlast*>(Source);
  if (!src) return;
  cStiff = src->cStiff;
  cStiff1 = src->cStiff1;
  cDissLinear = src->cDissLinear;
  L0 = src->L0;
  cDissSquare = src->cDissSquare;
  vStar = src->vStar;
}

int32_t TBElastPlast::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  // Each expression text of the record has to be in this list; a text left out would still use the
  // old name after a rename.
  return Rename(OldSymbol, NewSymbol, {&cStiff, &cStiff1, &cDissLinear, &L0, &cDissSquare, &vStar});
}

void TBElastPlast::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicElement::Verify(Lists, elName, Element);
  // Both checks use code 254, so a record with neither stiffness nor dissipation gets two entries.
  // The parallel spring, L0 and vStar may stay blank without an entry.
  if (Blank(cStiff)) AddCheck(Lists, false, elName, 254, Element);
  // One of the two dissipations is enough. cDissSquare starts as "0", which is not blank, so
  // clearing cDissLinear alone in a new record gives no entry.
  if (Blank(cDissLinear) && Blank(cDissSquare)) AddCheck(Lists, false, elName, 254, Element);
}

// ---------------------------------------------------------------- TBElastPlastNonL

TBElastPlastNonL::TBElastPlastNonL(TObject* Owner)
    : TBasicElement(Owner),
      SpringPoints(std::make_unique<curves::TCustomContinuum>()),
      DamperPoints(std::make_unique<curves::TCustomContinuum>()) {
  // The starting curves are straight lines through the origin: the spring rises 2,000,000 over
  // 0.2, a slope of 1e7, and the damper 20,000 over 0.2, a slope of 1e5. Two rising points per
  // curve also meet the count and monotony checks of Verify.
  SpringPoints->Add(new curves::TLine(-0.1, -1000000.0));
  SpringPoints->Add(new curves::TLine(0.1, 1000000.0));
  DamperPoints->Add(new curves::TLine(-0.1, -10000.0));
  DamperPoints->Add(new curves::TLine(0.1, 10000.0));
}

bool TBElastPlastNonL::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The base gets the key first, so a common key never reaches the curve selection below.
  if (TBasicElement::ReadParameter(Key, Value, Err)) return true;
  curves::TCustomContinuum* curve = Key == "spring" ? SpringPoints.get() : Key == "damper" ? DamperPoints.get() : nullptr;
  if (!curve) return false;
  // An unreadable curve is reported through Err while the result stays true, because the key
  // itself was recognised; false would mean an unknown key.
  if (!curve->ReadFromString(Value)) Err = 13;
  return true;
}

void TBElastPlastNonL::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  // Spring and damper share one layout: an opening line such as "spring={", the curve text, and a
  // closing "};". The two key words have to match those ReadParameter compares with.
  for (auto [key, curve] : {std::pair{"spring", SpringPoints.get()}, std::pair{"damper", DamperPoints.get()}}) {
    Lines.Add(std::string("  ") + key + "={");
    std::string text;
    curve->WriteToString(text, 4);
    AddTextLines(Lines, text);
    Lines.Add("  };");
  }
}

void TBElastPlastNonL::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBElastPlastNonL*>(Source);
  if (!src) return;
  // Copies the contents and not the pointers, since each record owns its two curves through
  // unique_ptr; later edits of one record do not reach the other.
  SpringPoints->Assign(*src->SpringPoints);
  DamperPoints->Assign(*src->DamperPoints);
}

int32_t TBElastPlastNonL::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  // Adds up the results of both curves, so a rename in either one counts.
  return ReplaceIdentifierInContinuum(*SpringPoints, OldSymbol, NewSymbol) +
         ReplaceIdentifierInContinuum(*DamperPoints, OldSymbol, NewSymbol);
}

void TBElastPlastNonL::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicElement::Verify(Lists, elName, Element);
  // A record without an owner model has no identifier list, and the curves are then evaluated with
  // null in its place.
  TIdentifierList* idents = fElOwner ? fElOwner->IdentifierList.get() : nullptr;
  ComputeSymbolicContinuum(idents, *SpringPoints);
  ComputeSymbolicContinuum(idents, *DamperPoints);
  // The order matters because the chain ends at the first hit: point counts come first, then the
  // errors for falling curves, then the warnings for curves that are not strongly increasing. A
  // spring with one point and a falling damper gives 1583 alone; 1586 shows up once the spring has
  // been corrected.
  if (SpringPoints->Count() < 2)
    AddCheck(Lists, true, elName, 1583, Element);
  else if (DamperPoints->Count() < 2)
    AddCheck(Lists, true, elName, 1584, Element);
  else if (!SpringPoints->IsMonotoneIncreasing())
    AddCheck(Lists, true, elName, 1585, Element);
  else if (!DamperPoints->IsMonotoneIncreasing())
    AddCheck(Lists, true, elName, 1586, Element);
  else if (!SpringPoints->IsStronglyMonotoneIncreasing())
    AddCheck(Lists, false, elName, 1587, Element);
  else if (!DamperPoints->IsStronglyMonotoneIncreasing())
    AddCheck(Lists, false, elName, 1588, Element);
}

// ---------------------------------------------------------------- TBFrcFancher

TBFrcFancher::TBFrcFancher(TObject* Owner) : TBasicElement(Owner) {}

bool TBFrcFancher::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The result of the chain is dropped on purpose of the return below; the chain still stops at
  // the first match, and a bad value is still reported through Err. A misspelt key cannot be
  // noticed by the caller, as it also gives true.
  ReadExpression(this, Key, "k_compressed", Value, K_Compressed, Err) ||
      ReadExpression(this, Key, "k_stretched", Value, K_Stretched, Err) ||
      ReadExpression(this, Key, "f_compressed", Value, F_Compressed, Err) ||
      ReadExpression(this, Key, "f_stretched", Value, F_Stretched, Err) ||
      ReadExpression(this, Key, "beta", Value, Beta, Err) || ReadExpression(this, Key, "l0", Value, L0, Err);
  return true;  // any other key is taken and ignored
}

void TBFrcFancher::Save(TStringList& Lines) {
  // The lines are built directly and written even for blank values: a new record, whose L0 is
  // empty, gives "l0=;".
  Lines.Add("  l0=" + L0 + ";");
  Lines.Add("  k_stretched=" + K_Stretched + ";");
  Lines.Add("  k_compressed=" + K_Compressed + ";");
  Lines.Add("  f_stretched=" + F_Stretched + ";");
  Lines.Add("  f_compressed=" + F_Compressed + ";");
  Lines.Add("  beta=" + Beta + ";");
}

void TBFrcFancher::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcFancher*>(Source);
  if (!src) return;
  K_Compressed = src->K_Compressed;
  K_Stretched = src->K_Stretched;
  F_Compressed = src->F_Compressed;
  F_Stretched = src->F_Stretched;
  Beta = src->Beta;
  L0 = src->L0;
}

int32_t TBFrcFancher::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return Rename(OldSymbol, NewSymbol, {&K_Compressed, &K_Stretched, &F_Compressed, &F_Stretched, &Beta, &L0});
}

void TBFrcFancher::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  // Adds no check of its own, so blank stiffness, friction or lag texts pass without an entry from
  // this class.
  TBasicElement::Verify(Lists, elName, Element);
}

// ---------------------------------------------------------------- TBFrcImpact

TBFrcImpact::TBFrcImpact(TObject* Owner) : TBasicElement(Owner) {}

bool TBFrcImpact::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The flag is a plain word and not an expression, so it is compared here before the expression
  // helpers see the key.
  if (Key == "bumpstop") {
    BumpStop = Value == "true";
    return true;
  }
  return ReadExpression(this, Key, "l0", Value, L0, Err) || ReadExpression(this, Key, "c", Value, cStiff, Err) ||
         ReadExpression(this, Key, "d", Value, cDiss, Err) || ReadExpression(this, Key, "estiff", Value, EStiff, Err) ||
         ReadExpression(this, Key, "dl", Value, dLDiss, Err);
}

void TBFrcImpact::Save(TStringList& Lines) {
  Lines.Add("  ");
  base::WriteStringParameter(Lines, L0, "l0");
  base::WriteStringParameter(Lines, cStiff, "c");
  base::WriteStringParameter(Lines, cDiss, "d");
  base::WriteStringParameter(Lines, EStiff, "estiff");
  base::WriteStringParameter(Lines, dLDiss, "dl");
  // Written only when false, because a new record starts with true. Text without the key does not
  // reset the flag, so reading relies on a record that still has its starting value.
  if (!BumpStop) Lines.Add("  bumpstop=false;");
}

void TBFrcImpact::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcImpact*>(Source);
  if (!src) return;
  cStiff = src->cStiff;
  cDiss = src->cDiss;
  L0 = src->L0;
  dLDiss = src->dLDiss;
  EStiff = src->EStiff;
  BumpStop = src->BumpStop;
}

int32_t TBFrcImpact::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  // BumpStop is missing here because it is a bool and holds no identifier.
  return Rename(OldSymbol, NewSymbol, {&L0, &cStiff, &cDiss, &EStiff, &dLDiss});
}

void TBFrcImpact::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicElement::Verify(Lists, elName, Element);
  // Three texts share one entry, so a record with L0 and the exponent both blank gets 1459 once.
  // Blank damping values are accepted. TBfrcRetchet inherits this check.
  if (Blank(L0) || Blank(cStiff) || Blank(EStiff)) AddCheck(Lists, true, elName, 1459, Element);
}

}  // namespace zq::model
