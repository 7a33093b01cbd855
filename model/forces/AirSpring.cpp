/*
 * Keeps the parameters of one air-spring model inside a spring force and carries them through
 * reading, saving, copying and renaming. The model classes differ mainly in the table their
 * constructor hands to Init, which fills a TParameterList. The force element owns one data object
 * at a time and passes on to it the lines its base class does not take. The model word has to come
 * before the parameters, since a change of model throws the old data object away; Save writes them
 * in that order.
 */
#include "model/forces/AirSpring.h"

#include "base/LocalisedStrings.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

// ---------------------------------------------------------------- TAirSpringData

TAirSpringData::TAirSpringData(TObject* Owner) : TBasicElement(Owner) {
  ParameterList = new TParameterList(fElOwner);
}

TAirSpringData::~TAirSpringData() {
  delete ParameterList;
  ParameterList = nullptr;
}

void TAirSpringData::Init(const TParameterInfo* Parameters, int Count) {
  // The table is kept by pointer, not copied, because GetParameterName reads it later; a caller
  // must pass a table that outlives the object, as the static ones below do.
  fParameters = Parameters;
  fCount = Count;
  ParameterList->LocalTypeInfo.clear();
  for (int i = 0; i < Count; ++i) ParameterList->LocalTypeInfo.push_back(Parameters[i].Key);
  ParameterList->SetNParameter(Count);
  // The callback holds this object's address, so the list must not be used after the object is
  // gone.
  ParameterList->OnGetParameterName = [this](int32_t Index) { return GetParameterName(Index); };
  for (int i = 0; i < Count; ++i) ParameterList->SetParameterEx(i, Parameters[i].Default);
}

std::string TAirSpringData::GetParameterName(int32_t Index) const {
  // An index outside the table gives an empty name; with the four rows of the table model, 3 is
  // the last valid index. Before Init the count is 0, so no index is valid.
  if (Index < 0 || Index >= fCount) return {};
  return base::LocalisedStrings(fParameters[Index].Text) + " (" + fParameters[Index].Symbol + ")";
}

bool TAirSpringData::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  return ParameterList->ReadParameter(Key, Value, Err);
}

void TAirSpringData::Save(TStringList& Lines) { ParameterList->Save(Lines); }

void TAirSpringData::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  // A source of another class leaves the parameters as they are. The two models are not compared
  // here; TAirSpringFrc::ElAssign makes them equal beforehand.
  if (auto* s = dynamic_cast<TAirSpringData*>(Source)) ParameterList->ElAssign(s->ParameterList, KeepHandle);
}

int32_t TAirSpringData::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return ParameterList->ReplaceIdentifier(OldSymbol, NewSymbol);
}

// ---------------------------------------------------------------- the models

TAirSpringTable::TAirSpringTable(TObject* Owner) : TAirSpringData(Owner) {
  // The row order fixes the parameter indices, and the count given to Init must equal the number
  // of rows: a smaller one drops the last parameters, a larger one reads past the array. The same
  // holds for the three tables below.
  static const TParameterInfo p[] = {{"astPolytropicIndex", "n", 2208, "1.38"},
                                     {"astLateralStiffness", "Ks", 2251, "1e4"},
                                     {"astLongitudinalDamping", "Cl", 2205, "1e3"},
                                     {"astLateralDamping", "Cs", 2206, "1e3"}};
  Init(p, 4);
}

TAirSpringNishimura::TAirSpringNishimura(TObject* Owner) : TAirSpringData(Owner) {
  static const TParameterInfo p[] = {{"asnPolytropicIndex", "n", 2208, "1.4"},
                                     {"asnEffectiveArea", "Ae", 2243, "0.13"},
                                     {"asnEffectiveAreaGradient", "dAe", 2255, "-0.4"},
                                     {"asnInitialAbsolutePressure", "P0", 2244, "4e5"},
                                     {"asnNominalBellowVolume", "Vb0", 2245, "0.012"},
                                     {"asnTankVolume", "Vt", 2246, "0.027"},
                                     {"asnOrificeDiameter", "D", 2256, "0.018"},
                                     {"asnNominalHeight", "H0", 2250, "0.165"},
                                     {"asnLateralStiffness", "Ks", 2251, "1e4"},
                                     {"asnLongitudinalDamping", "Cl", 2205, "1e3"},
                                     {"asnLateralDamping", "Cs", 2206, "1e3"}};
  Init(p, 11);
}

TAirSpringBerg::TAirSpringBerg(TObject* Owner) : TAirSpringData(Owner) {
  static const TParameterInfo p[] = {{"asbPolytropicIndex", "n", 2208, "1.4"},
                                     {"asbEffectiveArea", "Ae", 2243, "0.13"},
                                     {"asbInitialAbsolutePressure", "P0", 2244, "4e5"},
                                     {"asbNominalBellowVolume", "Vb0", 2245, "0.012"},
                                     {"asbTankVolume", "Vt", 2246, "0.027"},
                                     {"asbPipeLength", "Lp", 2247, "1"},
                                     {"asbPipeDiameter", "Dp", 2248, "0.018"},
                                     {"asbTotalPressureDropCoefficient", "Kt", 2249, "0.95"},
                                     {"asbNominalHeight", "H0", 2250, "0.165"},
                                     {"asbLateralStiffness", "Ks", 2251, "1e4"},
                                     {"asbLongitudinalDamping", "Cl", 2205, "1e3"},
                                     {"asbLateralDamping", "Cs", 2206, "1e3"}};
  Init(p, 12);
}

TAirSpringThermodynamic::TAirSpringThermodynamic(TObject* Owner) : TAirSpringData(Owner) {
  static const TParameterInfo p[] = {{"asmPolytropicIndex", "n", 2208, "1.4"},
                                     {"asmEffectiveArea", "Ae", 2243, "0.13"},
                                     {"asmEffectiveAreaGradient", "dAe", 2255, "-0.4"},
                                     {"asmInitialAbsolutePressure", "P0", 2244, "4e5"},
                                     {"asmNominalBellowVolume", "Vb0", 2245, "0.012"},
                                     {"asmTankVolume", "Vt", 2246, "0.027"},
                                     {"asmPipeLength", "Lp", 2247, "1"},
                                     {"asmPipeDiameter", "D", 2341, "0.018"},
                                     {"asmTotalPressureDropCoefficient", "Kt", 2249, "0.95"},
                                     {"asmSonicConductance", "C", 2257, "4E-8"},
                                     {"asmCriticalPressureRatio", "b", 2258, "0.528"},
                                     {"asmNominalHeight", "H0", 2250, "0.165"},
                                     {"asmLateralStiffness", "Ks", 2251, "1e4"},
                                     {"asmLongitudinalDamping", "Cl", 2205, "1e3"},
                                     {"asmLateralDamping", "Cs", 2206, "1e3"}};
  Init(p, 15);
}

namespace {

// In the order of TPipeModel, because the position found is cast to it: "diff" at 1 becomes
// pmDiff.
const char* const PipeModelWords[3] = {"alg", "diff", "alg_iso6358"};

}  // namespace

bool TAirSpringThermodynamic::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "asmpipe_model") {
    for (int m = 0; m < 3; ++m)
      if (Value == PipeModelWords[m]) {
        fPipeModel = TPipeModel(m);
        return true;
      }
    // An unknown word keeps the pipe model set before and returns false without setting Err.
    return false;
  }
  return TAirSpringData::ReadParameter(Key, Value, Err);
}

void TAirSpringThermodynamic::Save(TStringList& Lines) {
  Lines.Add(std::string("  asmpipe_model = ") + PipeModelWords[fPipeModel] + ";");
  TAirSpringData::Save(Lines);
}

// ---------------------------------------------------------------- TAirSpringFrc

namespace {

// In the order of TAirSpringModel; reading casts the position and saving indexes by the enum
// value.
const char* const ModelWords[4] = {"table", "nishimura", "berg", "thermodynamic"};

// The caller owns the new object. The default branch serves asmTable and would also take a value
// outside the enumeration.
TAirSpringData* CreateModelData(TAirSpringModel Model, TObject* Owner) {
  switch (Model) {
    case asmNishimura: return new TAirSpringNishimura(Owner);
    case asmBerg: return new TAirSpringBerg(Owner);
    case asmThermodynamic: return new TAirSpringThermodynamic(Owner);
    default: return new TAirSpringTable(Owner);
  }
}

}  // namespace

TAirSpringFrc::TAirSpringFrc(TObject* Owner) : TSpringFrc(Owner) {
  AirSpringData = CreateModelData(asmTable, fElOwner);
}

TAirSpringFrc::~TAirSpringFrc() {
  delete AirSpringData;
  AirSpringData = nullptr;
}

void TAirSpringFrc::SetAirSpringModel(TAirSpringModel Value) {
  // Edited values do not survive a change: going from Nishimura to Berg and back gives Ae its
  // default 0.13 again. Pointers taken from the old data object are dangling afterwards.
  if (Value != fAirSpringModel) {
    delete AirSpringData;
    AirSpringData = nullptr;
  }
  fAirSpringModel = Value;
  if (!AirSpringData) AirSpringData = CreateModelData(Value, fElOwner);
}

bool TAirSpringFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TSpringFrc::ReadParameter(Key, Value, Err)) return true;
  if (Key == "asttype") {
    // An unknown word keeps the current model, yet the line counts as read.
    for (int m = 0; m < 4; ++m)
      if (Value == ModelWords[m]) SetAirSpringModel(TAirSpringModel(m));
    return true;
  }
  // The key is looked up in the current model: asnTankVolume is found after "asttype = nishimura"
  // but not while the table model is set.
  return AirSpringData && AirSpringData->ReadParameter(Key, Value, Err);
}

void TAirSpringFrc::Save(TStringList& Lines) {
  TSpringFrc::Save(Lines);
  Lines.Add(std::string("  asttype = ") + ModelWords[fAirSpringModel] + ";");
  if (AirSpringData) AirSpringData->Save(Lines);
}

void TAirSpringFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSpringFrc::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TAirSpringFrc*>(Source);
  if (!s) return;
  // Comes before the copy so that both data objects have the same class and the same keys.
  SetAirSpringModel(s->fAirSpringModel);
  if (AirSpringData && s->AirSpringData) {
    AirSpringData->ElAssign(s->AirSpringData, KeepHandle);
    // The pipe model belongs to the model's data as well.
    auto* t = dynamic_cast<TAirSpringThermodynamic*>(AirSpringData);
    auto* st = dynamic_cast<TAirSpringThermodynamic*>(s->AirSpringData);
    // TAirSpringThermodynamic has no ElAssign of its own, so without this line the copy would keep
    // its former pipe model; for the other models both casts give null.
    if (t && st) t->fPipeModel = st->fPipeModel;
  }
}

int32_t TAirSpringFrc::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = TSpringFrc::ReplaceIdentifier(OldSymbol, NewSymbol);
  if (AirSpringData) n += AirSpringData->ReplaceIdentifier(OldSymbol, NewSymbol);
  return n;
}

}  // namespace zq::model
