#include "model/forces/SpecialForce.h"

#include <algorithm>
#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/VectorPictures.h"
#include "model/forces/LawRecordHelpers.h"
#include "model/forces/AirSpring.h"
#include "model/forces/SpringForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

using numerics::TVector3;

// Section numbers of the axle headers: from them on the data object reads.
constexpr int SectionAxleForce = 55;
constexpr int SectionAxleTorque = 56;

const char* const KindWords[SpecialForceTypeCount] = {"notype", "gear",   "chaingear", "combofriction", "cam",
                                                      "spring", "rack",   "bushing",   "airspring"};

std::string QuotedName(const std::string& Name) { return "\"" + StringReplaceAll(Name, "\"", "'") + "\""; }

// The body a model text names, as the two-body keys read it.
TBody* BodyByName(TZQCustomObject* Owner, const std::string& Name) {
  if (SameText(Name, "none")) return nullptr;
  if (SameText(Name, "External")) return ExternalBody;
  if (!Owner) return (SameText(Name, "Base0") || Name == "0") ? Base0Body : nullptr;
  return dynamic_cast<TBody*>(Owner->GetElementByFullName(numerics::etBody, Name));
}

void AddAxleMarkers(base::TReadWriteElement& Element) {
  Element.ClassList = std::make_unique<base::TClassList>();
  Element.ClassList->Add("axlefrc", SectionAxleForce);
  Element.ClassList->Add("axletrq", SectionAxleTorque);
}

// Reads "e1x" ... "e2z" into two vectors.
bool ReadVectorKey(const std::string& Key, const std::string& Value, OneBased<TVector3, 2>& Vectors, int32_t& Err) {
  if (Key.size() != 3 || Key[0] != 'e' || (Key[1] != '1' && Key[1] != '2') || Key[2] < 'x' || Key[2] > 'z') return false;
  Vectors[Key[1] - '0']._[Key[2] - 'x' + 1] = base::ReadRealValue(Value, Err);
  return true;
}

void SaveVectors(TStringList& Lines, const OneBased<TVector3, 2>& Vectors) {
  Lines.Add("    ");
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 3; ++c)
      base::WriteRealParameter(Lines, Vectors[k]._[c], std::string("e") + char('0' + k) + char('x' + c - 1));
}

// A visible arrow with the standard picture.
std::unique_ptr<graphics::TAVector> NewAxisArrow() {
  auto arrow = std::make_unique<graphics::TAVector>();
  arrow->Visible = true;
  arrow->GO = StandardArrowPicture();
  return arrow;
}

// The arrow of an axis of body Index at the parent's attachment point Index,
// or null without a parent or body, or for the External body.
graphics::TAVector* AxisArrow(TBiLinkElement* Parent, int Index, const TVector3& Axis, uint32_t Color,
                              graphics::TAVector& Arrow) {
  TBody* body = !Parent ? nullptr : Index == 1 ? Parent->Body1() : Parent->Body2();
  if (!body || body == ExternalBody) return nullptr;
  Arrow.Position = body->Position + body->Orientation * Parent->GetPoints(Index);
  Arrow.Vector = body->Orientation * Axis;
  Arrow.SetColorField(Color);
  return &Arrow;
}

}  // namespace

std::string SpecialForceKeyword(int Kind) {
  return Kind >= 0 && Kind < SpecialForceTypeCount ? KindWords[Kind] : KindWords[0];
}

// ---------------------------------------------------------------- TSFrcKeptData

TSFrcData::TSFrcData(TObject* Owner) : TBasicElement(Owner) { AddAxleMarkers(*this); }

double TSFrcData::Evaluate(const std::string& Text) const {
  return GetExpressionValue(ElOwner() ? ElOwner()->IdentifierList.get() : nullptr, Text);
}


int TSFrcKeptData::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  const std::string header = Trim(S);
  if (header.compare(0, 5, "with ") == 0) Pairs.emplace_back("", header);
  return TBasicElement::ReadClassParameters(Reader, S);
}

bool TSFrcKeptData::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key.empty()) return false;
  Pairs.emplace_back(Key, Value);
  return true;
}

void TSFrcKeptData::Save(TStringList& Lines) {
  std::string line = "  ";
  for (const auto& [key, value] : Pairs) {
    if (!key.empty()) {
      line += key + "=" + value + "; ";
      continue;
    }
    if (line.size() > 2) Lines.Add(line);
    Lines.Add("  " + value + (value.back() == ';' ? "" : ";"));
    line = "  ";
  }
  if (line.size() > 2) Lines.Add(line);
}

void TSFrcKeptData::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TSFrcKeptData*>(Source)) Pairs = s->Pairs;
}

int32_t TSFrcKeptData::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (auto& pair : Pairs)
    if (!pair.first.empty()) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, pair.second);
  return n;
}

// ---------------------------------------------------------------- gear pair and rack

TGearingFRC::TGearingFRC(TObject* Owner) : TSFrcData(Owner), NormalImage(NewAxisArrow()) {}

TGearingFRC::~TGearingFRC() = default;

bool TGearingFRC::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (ReadVectorKey(Key, Value, Vectors, Err)) return true;
  if (Key == "ic_index1" || Key == "ic_index2") {
    GearComponentIndex[Key.back() - '0'] = base::ReadIntegerValue(Value, Err);
    return true;
  }
  if (Key == "gearing") {
    ExternalGearing = LowerCase(Value) != "internal";
    return true;
  }
  for (auto& [key, text] : GearTexts())
    if (lawrec::ReadExpression(this, Key == "clearence" ? "clearance" : Key, key, Value, *text, Err)) return true;
  return false;
}

std::array<std::pair<const char*, std::string*>, 6> TGearingFRC::GearTexts() {
  return {{{"gearratio", &GearRatio},
           {"clearance", &Clearance},
           {"cstiff", &cStiffness},
           {"cdiss", &cDamping},
           {"gearangle", &GearAngle},
           {"frictionangle", &FrictionAngle}}};
}

void TGearingFRC::Save(TStringList& Lines) {
  TSFrcData::Save(Lines);
  SaveVectors(Lines, Vectors);
  Lines.Add("    ");
  for (auto& [key, text] : GearTexts()) base::WriteStringParameter(Lines, *text, key);
  for (int k = 1; k <= 2; ++k)
    if (GearComponentIndex[k] > 0) Lines.Add("  ic_index" + std::to_string(k) + "=" + std::to_string(GearComponentIndex[k]) + ";");
  if (!ExternalGearing) base::WriteStringParameter(Lines, "internal", "gearing");
}

void TGearingFRC::RefreshNumeric() { nGearRatio = Evaluate(GearRatio); }

void TGearingFRC::ComputeRadii() {
  Radii[1] = 0;
  Radii[2] = 0;
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  TBody* b2 = fParent ? fParent->Body2() : nullptr;
  if (!b1 || !b2) return;
  const TVector3 P1 = b1->Position + b1->Orientation * fParent->GetPoints(1);
  const TVector3 P2 = b2->Position + b2->Orientation * fParent->GetPoints(2);
  const TVector3 D = P2 - P1;
  const TVector3 e1 = b1->Orientation * Vectors[1];
  TVector3 e2 = b2->Orientation * Vectors[2];
  ConeGearing = e2.x(e1).abs() > 1e-5;
  if (!ConeGearing) {
    if (e1 * e2 < 0) e2 = e2 * -1.0;
    const double g = std::fabs(Evaluate(GearRatio));
    if (g == 0) {
      nGearRatio = 0;
      return;
    }
    nGearRatio = 1 / g;
  }
  const TVector3 a = D.x(e1).Normalized();
  const TVector3 b = e1.x(a).Normalized();
  const TVector3 c = a.x(e2).Normalized();
  if (ConeGearing) {
    const double cD = c.x(D).abs(), bD = b.x(D).abs();
    if (cD > 0 && bD > 0) nGearRatio = bD / cD;
  }
  const double s1 = std::fabs(b * D);
  const double s2 = -std::fabs(c * D);
  const double d = D.abs();
  if (ExternalGearing || ConeGearing) {
    const double den = s1 - s2 * nGearRatio;
    Radii[1] = den != 0 ? d * d / den : 0;
  } else if (nGearRatio > 1) {
    Radii[1] = d / (nGearRatio - 1);
  } else if (nGearRatio == 1) {
    return;
  } else {
    Radii[1] = d / (1 - nGearRatio);
  }
  Radii[2] = Radii[1] * nGearRatio;
}

bool TGearingFRC::Complete() {
  ComputeRadii();
  if (!ExternalGearing && !ConeGearing && nGearRatio == 1) return false;
  return Vectors[1].abs() != 0 && Vectors[2].abs() != 0 && nGearRatio > 0 && Radii[1] > 0 && Radii[2] > 0;
}

bool TGearingFRC::InitGeometry() {
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  TBody* b2 = fParent ? fParent->Body2() : nullptr;
  if (!b1 || !b2) return true;
  Ac20 = b2->Orientation;
  const TVector3 P1 = fParent->GetgPoints(1);
  const TVector3 P2 = fParent->GetgPoints(2);
  const TVector3 D = P2 - P1;
  const TVector3 e1 = b1->Orientation * Vectors[1];
  const TVector3 e2 = b2->Orientation * Vectors[2];
  Plane = e1.x(e2).abs() < 1e-6;
  Normal = D.x(e1).Normalized();
  TVector3 R1 = e1.x(Normal).Normalized();
  TVector3 R2 = Normal.x(e2).Normalized();
  double s1 = R1 * D;
  if (s1 < 0) {
    s1 = -s1;
    R1 = R1 * -1.0;
  }
  double s2 = R2 * D;
  if (s2 > 0) {
    s2 = -s2;
    R2 = R2 * -1.0;
  }
  ConeGearing = e2.x(e1).abs() > 1e-5;
  const double d = D.abs();
  if (ExternalGearing || ConeGearing) {
    Radii[1] = d * d / (s1 - s2 * nGearRatio);
  } else if (nGearRatio > 1) {
    R1 = R1 * -1.0;
    Radii[1] = d / (nGearRatio - 1);
  } else {
    R2 = R2 * -1.0;
    if (nGearRatio < 1) Radii[1] = d / (1 - nGearRatio);
  }
  Radii[2] = Radii[1] * nGearRatio;
  alpha10 = 0;
  alpha20 = 0;
  ro1c = b1->Orientation.T_mul(R1);
  ro2c = b2->Orientation.T_mul(R2);
  return true;
}

TVector3 TGearingFRC::GetCHcenter(int Index) const {
  if (!fParent || (Index != 1 && Index != 2)) return TVector3(0.0);
  TBody* body = Index == 1 ? fParent->Body1() : fParent->Body2();
  const TVector3 p = fParent->GetPoints(Index);
  return body ? body->PointToSC0(p) : p;
}

graphics::TAVector* TGearingFRC::GetAnimatedNormal(int Index) {
  return Index == 1 || Index == 2 ? AxisArrow(fParent, Index, Vectors[Index], 255, *NormalImage) : nullptr;
}

void TGearingFRC::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  if (Vectors[1].abs() == 0 || Vectors[2].abs() == 0) lawrec::AddCheck(Lists, true, elName, 237, Element);
  if (lawrec::Blank(GearRatio) || Evaluate(GearRatio) == 0) lawrec::AddCheck(Lists, true, elName, 238, Element);
}

void TGearingFRC::ComputeFromDrop(TZQ3DPoint* Point1, TZQ3DPoint* Point2) {
  auto axis = [](TZQ3DPoint* P, numerics::TVector3& V) {
    if (auto* v = dynamic_cast<TZQ3dVector*>(P))
      V = v->Vector;
    else if (auto* o = dynamic_cast<TZQ3dOrientedPoint*>(P))
      V = numerics::MatrixColumn(o->Orientation, 3);
  };
  if (Point1) {
    axis(Point1, Vectors[1]);
    ro1c = Point1->Value();
  }
  if (Point2) {
    axis(Point2, Vectors[2]);
    ro2c = Point2->Value();
  }
}

void TGearingFRC::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcData::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TGearingFRC*>(Source)) {
    Vectors = s->Vectors;
    GearRatio = s->GearRatio;
    Clearance = s->Clearance;
    cStiffness = s->cStiffness;
    cDamping = s->cDamping;
    FrictionAngle = s->FrictionAngle;
    GearAngle = s->GearAngle;
    ExternalGearing = s->ExternalGearing;
  }
}

int32_t TGearingFRC::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return lawrec::Rename(OldSymbol, NewSymbol, {&GearRatio, &Clearance, &cStiffness, &cDamping, &FrictionAngle, &GearAngle});
}

TChainGearFrc::TChainGearFrc(TObject* Owner) : TGearingFRC(Owner) {
  GearRatio = "0.2";
  Clearance = "0.1";
}

bool TChainGearFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "visible") {
    Visible = Value == "true";
    return true;
  }
  return TGearingFRC::ReadParameter(Key, Value, Err);
}

void TChainGearFrc::RefreshNumeric() {
  TGearingFRC::RefreshNumeric();
  Radii[1] = Evaluate(GearRatio);
  Radii[2] = Evaluate(Clearance);
  TBody* b1 = fParent ? fParent->Body1() : nullptr;
  if (!b1 || !fParent->Body2()) return;
  LocalEX = GetCHcenter(1) - GetCHcenter(2);
  LocalEY = b1->Orientation * Vectors[1];
  r12 = LocalEX.abs();
  LocalEX = LocalEX.Normalized();
  LocalEZ = LocalEX.x(LocalEY).Normalized();
  // Radii that differ by more than the centre distance leave no tangent:
  // the strands then lie at right angles to the centre line.
  Alpha = r12 != 0 ? std::asin(std::clamp((Radii[1] - Radii[2]) / r12, -1.0, 1.0)) : 0;
  eF1 = LocalEX * std::cos(Alpha) + LocalEZ * std::sin(Alpha);
  eF2 = LocalEX * std::cos(Alpha) - LocalEZ * std::sin(Alpha);
}

void TChainGearFrc::Save(TStringList& Lines) {
  TGearingFRC::Save(Lines);
  if (!Visible) Lines.Add("  visible=false;");
}

void TChainGearFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TGearingFRC::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TChainGearFrc*>(Source)) Visible = s->Visible;
}

TRackPinionForce::TRackPinionForce(TObject* Owner) : TSFrcData(Owner), NormalImage(NewAxisArrow()) {}

TRackPinionForce::~TRackPinionForce() = default;

std::array<std::pair<const char*, std::string*>, 8> TRackPinionForce::RackTexts() {
  return {{{"pinionradius", &PinionRadius},
           {"clearance", &Clearance},
           {"cstiff", &cStiffness},
           {"cdiss", &cDamping},
           {"gearangle", &GearAngle},
           {"frictionangle", &FrictionAngle},
           {"sectorangle1", &SectorAngle1},
           {"sectorangle2", &SectorAngle2}}};
}

bool TRackPinionForce::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (ReadVectorKey(Key, Value, Vectors, Err)) return true;
  for (auto& [key, text] : RackTexts())
    if (lawrec::ReadExpression(this, Key, key, Value, *text, Err)) return true;
  return false;
}

void TRackPinionForce::Save(TStringList& Lines) {
  TSFrcData::Save(Lines);
  SaveVectors(Lines, Vectors);
  Lines.Add("    ");
  for (auto& [key, text] : RackTexts()) base::WriteStringParameter(Lines, *text, key);
}

void TRackPinionForce::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcData::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TRackPinionForce*>(Source);
  if (!s) return;
  Vectors = s->Vectors;
  auto mine = RackTexts();
  auto theirs = s->RackTexts();
  for (size_t i = 0; i < mine.size(); ++i) *mine[i].second = *theirs[i].second;
}

int32_t TRackPinionForce::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (auto& [key, text] : RackTexts()) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, *text);
  return n;
}

graphics::TAVector* TRackPinionForce::GetAnimatedNormal(int Index) {
  if (Index != 1 && Index != 2) return nullptr;
  return AxisArrow(fParent, Index, Vectors[Index], Index == 1 ? 255 : 0x800000, *NormalImage);
}

// ---------------------------------------------------------------- friction and bushing

TComboFriction::TComboFriction(TObject* Owner) : TSFrcKeptData(Owner) {
  ScalarForce = new TScalarForce(fElOwner);
  ScalarForce->SetBasicOwner(this);
}

TComboFriction::~TComboFriction() {
  delete ScalarForce;
  ScalarForce = nullptr;
}

void TComboFriction::Save(TStringList& Lines) {
  TSFrcKeptData::Save(Lines);
  ScalarForce->Save(Lines);
}

void TComboFriction::SetElOwner(TZQCustomObject* Value) {
  TSFrcKeptData::SetElOwner(Value);
  if (ScalarForce) ScalarForce->SetElOwner(fElOwner);
}

void TComboFriction::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcKeptData::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TComboFriction*>(Source)) ScalarForce->ElAssign(s->ScalarForce, KeepHandle);
}

TBushingForce::TBushingForce(TObject* Owner) : TSFrcKeptData(Owner) {
  for (auto*& f : GeneralForces) {
    f = new TScalarForce(fElOwner);
    f->SetBasicOwner(this);
  }
}

TBushingForce::~TBushingForce() {
  for (auto*& f : GeneralForces) {
    delete f;
    f = nullptr;
  }
}

void TBushingForce::Save(TStringList& Lines) {
  TSFrcKeptData::Save(Lines);
  int last = -1;
  for (int i = 0; i < GeneralForceCount; ++i)
    if (GeneralForces[size_t(i)]->ForceType() != sftNone) last = i;
  for (int i = 0; i <= last; ++i) GeneralForces[size_t(i)]->Save(Lines);
}

void TBushingForce::SetElOwner(TZQCustomObject* Value) {
  TSFrcKeptData::SetElOwner(Value);
  for (auto* f : GeneralForces)
    if (f) f->SetElOwner(fElOwner);
}

void TBushingForce::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TSFrcKeptData::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TBushingForce*>(Source))
    for (size_t i = 0; i < GeneralForces.size(); ++i) GeneralForces[i]->ElAssign(s->GeneralForces[i], KeepHandle);
}

// ---------------------------------------------------------------- TSpecialFrc

TSpecialFrc::TSpecialFrc(TObject* Owner) : TBiLinkElement(Owner) {
  CanCopy = true;
  SetExternalEl(false);
  BasicElementType = numerics::etSFrc;
  ComponentFileExt = "sfc";
  AddAxleMarkers(*this);
  ClassList->Add("scalarforce", TScalarForce::StaticClass());
}

TSpecialFrc::~TSpecialFrc() {
  delete fSFrcData;
  fSFrcData = nullptr;
}

void TSpecialFrc::SetElementType(int32_t Value) {
  if (Value < 0 || Value >= SpecialForceTypeCount) Value = sfrcNone;
  if (Value == fSFrcType) return;
  fSFrcType = TSpecialForceType(Value);
  fGoIndex = -1;
  TBiLinkElement::SetElementType(Value);
  fCanPointsFromImage = false;
  delete fSFrcData;
  fSFrcData = nullptr;
  TSFrcData* kept = nullptr;
  TSpringFrc* spring = nullptr;
  switch (fSFrcType) {
    case sfrcGearing:
      kept = new TGearingFRC(fElOwner);
      SetNResults(1);
      break;
    case sfrcChainGear: kept = new TChainGearFrc(fElOwner); break;
    case sfrcComboFriction: kept = new TComboFriction(fElOwner); break;
    case sfrcCam:
      kept = new TCamForce(fElOwner);
      SetNResults(2);
      break;
    case sfrcSpring: spring = new TSpringFrc(fElOwner); break;
    case sfrcRack: kept = new TRackPinionForce(fElOwner); break;
    case sfrcBushing: kept = new TBushingForce(fElOwner); break;
    case sfrcAirSpring: spring = new TAirSpringFrc(fElOwner); break;
    default: break;
  }
  if (kept) {
    kept->SetParent(this);
    fSFrcData = kept;
  }
  if (spring) {
    spring->SetParent(this);
    fSFrcData = spring;
  }
  if (fSFrcData && fSFrcType != sfrcBushing) fCanPointsFromImage = true;
  if (fSFrcData) {
    fSFrcData->SetName(Name());
    fSFrcData->SetBasicOwner(this);
  }
}

bool TSpecialFrc::GetCanAutoDetection() const {
  return fSFrcType == sfrcComboFriction || fSFrcType == sfrcBushing;
}

// ---------------------------------------------------------------- reading

base::TReadWriteElement* TSpecialFrc::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef == TScalarForce::StaticClass()) {
    if (auto* friction = dynamic_cast<TComboFriction*>(fSFrcData)) return friction->ScalarForce;
    if (auto* bushing = dynamic_cast<TBushingForce*>(fSFrcData))
      if (bushing->ForceIndex >= 0 && bushing->ForceIndex < TBushingForce::GeneralForceCount)
        return bushing->GeneralForces[size_t(bushing->ForceIndex++)];
    // Read into a law that nothing keeps.
    fDiscardedForce = std::make_unique<TScalarForce>(fElOwner);
    return fDiscardedForce.get();
  }
  return TBiLinkElement::UpperClassCase(ClassRef);
}

void TSpecialFrc::AddClassVariable(base::TReadWriteElement*& Element) {
  // The force law records go to the laws UpperClassCase supplied.
  if (dynamic_cast<TScalarForce*>(Element)) return;
  TBiLinkElement::AddClassVariable(Element);
}

int TSpecialFrc::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  int result = TBiLinkElement::ReadClassParameters(Reader, S);
  if (!Reader.FlagEnd && Reader.Err_Code == 0 && (result == 1 || result == 2)) {
    if (!fSFrcData) {
      // Axle data without a kind to read it: the record ends with an error.
      Reader.Err_Code = base::rcBadStatement;
      if (base::ReadErrorHook) base::ReadErrorHook(Reader.Err_Code, Reader.ErrStr, true);
      Reader.FlagEnd = true;
    } else {
      do {
        result = fSFrcData->ReadClassParameters(Reader, S);
      } while (result > 0 && !Reader.FlagEnd);
    }
  }
  if (fSFrcData) fSFrcData->RefreshNumeric();
  Refresh();
  return result;
}

bool TSpecialFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "body3") {
    SetAutoDetectionRefBody1(BodyByName(ElOwner(), base::UnquoteValue(Value)));
    return true;
  }
  if (Key == "type" || Key == "ftype") {
    const std::string word = LowerCase(Trim(Value));
    int kind = -1;
    for (int k = 0; k < SpecialForceTypeCount; ++k)
      if (word == KindWords[k]) kind = k;
    if (kind < 0) {
      Err = 10;
      kind = sfrcNone;
    }
    SetElementType(kind);
    // Only the direction vectors written in the record count.
    if (auto* gear = dynamic_cast<TGearingFRC*>(fSFrcData)) gear->Vectors = {TVector3(0.0), TVector3(0.0)};
    if (auto* rack = dynamic_cast<TRackPinionForce*>(fSFrcData)) rack->Vectors = {TVector3(0.0), TVector3(0.0)};
    return true;
  }
  // A key the data object does not know is refused; the kind stays.
  return fSFrcData && fSFrcData->ReadParameter(Key, Value, Err);
}

void TSpecialFrc::RefreshNumeric() {
  TBiLinkElement::RefreshNumeric();
  if (!fSFrcData) return;
  fSFrcData->RefreshNumeric();
  if (auto* linear = dynamic_cast<TLFrc*>(fSFrcData)) linear->Refresh();
}

void TSpecialFrc::Refresh() {
  TBiLinkElement::Refresh();
  if (auto* linear = dynamic_cast<TLFrc*>(fSFrcData))
    linear->Refresh();
  else if (fSFrcData)
    fSFrcData->RefreshNumeric();
}

// ---------------------------------------------------------------- saving and copying

void TSpecialFrc::Save(TStringList& Lines) {
  std::string head;
  if (!ComSaveType) {
    const int32_t number = ElOwner() ? ElOwner()->GetElementLocalIndex(numerics::etSFrc, this) : 0;
    head = "with sfrc" + IntToStr(number) + "; name=" + QuotedName(Name()) + "; ";
  }
  head += "type=" + SpecialForceKeyword(fSFrcType) + "; ";
  // Names relative to the force's own model.
  if (auto* model = dynamic_cast<TZQMBSObject*>(ElOwner())) {
    head += model->BodyNamesForSave(this);
  } else {
    if (fbody1) head += "bd1=" + QuotedName(fbody1->FullName()) + "; ";
    if (fbody2) head += "bd2=" + QuotedName(fbody2->FullName()) + "; ";
  }
  Lines.Add(head);
  if (GOIndex() >= 0) base::WriteIntegerParameter(Lines, GOIndex() + 1, "igrobj");
  TBiLinkElement::Save(Lines);
  if (fSFrcData) fSFrcData->Save(Lines);
}

void TSpecialFrc::SetName(const std::string& Value) {
  TBiLinkElement::SetName(Value);
  if (fSFrcData) fSFrcData->SetName(Name());
}

void TSpecialFrc::SetElOwner(TZQCustomObject* Value) {
  TBiLinkElement::SetElOwner(Value);
  if (fSFrcData) fSFrcData->SetElOwner(fElOwner);
}

bool TSpecialFrc::Complete() { return fSFrcData && TBiLinkElement::Complete() && fSFrcData->Complete(); }

void TSpecialFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBiLinkElement::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TSpecialFrc*>(Source);
  if (s && fSFrcData && s->fSFrcData) fSFrcData->ElAssign(s->fSFrcData, KeepHandle);
}

TStringList* TSpecialFrc::ResultVariableList() {
  auto* names = new TStringList;
  if (fSFrcType == sfrcGearing) {
    names->Add("F");
  } else if (fSFrcType == sfrcCam) {
    names->Add("N (" + base::LocalisedStrings(171) + ")");
    names->Add("Ffr (" + base::LocalisedStrings(796) + ")");
  }
  auto* result = new TStringList;
  result->AddObject(base::LocalisedStrings(970), names);
  return result;
}

void TSpecialFrc::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBiLinkElement::Scan(ScanProc, Info);
  if (fSFrcData) fSFrcData->Scan(ScanProc, Info);
}

void TSpecialFrc::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBiLinkElement::Verify(Lists, elName, Element);
  if (fSFrcData)
    fSFrcData->Verify(Lists, elName, this);
  else
    Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(236), this);
}

void TSpecialFrc::SetPoints(int Index, const TVector3& Value) { TBiLinkElement::SetPoints(Index, Value); }

void TSpecialFrc::AddScalarFrc(TStringList& List) {
  auto* friction = dynamic_cast<TComboFriction*>(fSFrcData);
  if (!friction) return;
  const std::string name = ElOwner() ? ElOwner()->GetElementFullName(this, false) : Name();
  List.AddObject(name + ".force", friction->ScalarForce->Force());
}

void TSpecialFrc::GetSimulationRefreshList(TStringList& List) { TBiLinkElement::GetSimulationRefreshList(List); }

// ---------------------------------------------------------------- placement

bool TSpecialFrc::AcceptElement(TObject* Element, std::string& aMessage) {
  if (TBiLinkElement::AcceptElement(Element, aMessage)) return true;
  return fSFrcType == sfrcGearing && dynamic_cast<ICadGearSketch*>(Element);
}

TZQDragEvents TSpecialFrc::DragEvent(const TVector3& Position, TObject* Element, TObject* Point,
                                     const std::string& Comment) {
  if (fSFrcType == sfrcGearing)
    if (auto* sketch = dynamic_cast<ICadGearSketch*>(Element)) return CadGearDrop(sketch);
  return TBiLinkElement::DragEvent(Position, Element, Point, Comment);
}

TZQDragEvents TSpecialFrc::CadGearDrop(ICadGearSketch* Sketch) {
  auto* gear = dynamic_cast<TGearingFRC*>(fSFrcData);
  auto* model = dynamic_cast<TZQMBSObject*>(Sketch->SketchParent());
  if (!gear || !model) return hdeSkip;
  auto* parts = dynamic_cast<ICadPartBodies*>(model);
  TBody* body = parts ? parts->GetBodyForPartName(Sketch->SketchPartName()) : nullptr;
  if (!body) return hdeSkip;
  auto send = [&](const std::string& Text) {
    if (onSendInfo) onSendInfo(Text);
  };
  TZQDragEvents result;
  if (EventsCount == 0) {
    SetBody1(body);
    result = hdeContinue;
    send("  OK: " + base::LocalisedStrings(671) + " " + body->Name());
    send(base::LocalisedStrings(30003));
  } else if (EventsCount == 1) {
    SetBody2(body);
    if (Body2() == Body1()) {
      SetBody2(nullptr);
      send("Error: " + base::LocalisedStrings(244));
      return hdeSkip;
    }
    result = hdeDrop;
    send("  OK: " + base::LocalisedStrings(672) + " " + body->Name());
    send(base::LocalisedStrings(1114));
  } else {
    return hdeSkip;
  }
  const int k = EventsCount + 1;
  const TVector3 centre = Sketch->GearCentre();
  for (int c = 1; c <= 3; ++c) SetAttachmentPoint(k, c, FloatToStr(centre._[c]));
  gear->Radii[k] = Sketch->GearRadius();
  gear->ZGear[k] = Sketch->GearTeeth();
  gear->Vectors[k] = Sketch->GearNormal().Normalized();
  if (k == 2 && gear->Radii[1] * gear->Radii[2] > 0) {
    gear->GearRatio = FloatToStrGeneral(gear->Radii[1] / gear->Radii[2], 5);
    if (gear->ZGear[1] * gear->ZGear[2] > 0) gear->GearRatio = FloatToStrGeneral(double(gear->ZGear[1]) / gear->ZGear[2], 5);
    if (gear->Vectors[1].mul(gear->Vectors[2]) < 0) gear->Vectors[2] = gear->Vectors[2].mul_r(-1);
    // Gear 1's centre in body 2's axes.
    const TVector3 q = fbody1->PointToSC0(nAttachmentPoints[0]);
    const TVector3 Q = Body2()->PointToSC1(q);
    const TVector3 e = gear->Vectors[2];
    const TVector3 p2 = nAttachmentPoints[1];
    const TVector3 moved = p2.sub(e.mul_r(p2.sub(Q).mul(e)));
    for (int c = 1; c <= 3; ++c) SetAttachmentPoint(2, c, FloatToStr(moved._[c]));
  }
  ++EventsCount;
  return result;
}

}  // namespace zq::model
