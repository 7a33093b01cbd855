/*
 * Turns the expression texts of a coil spring into a placement and four stiffness numbers, and
 * reads, writes, copies and checks those texts. Refresh is the hub: the setters for parent, height
 * and axis end in it, and it takes the bodies and first point from the parent, builds the end
 * point as text, runs the base refresh and then evaluates the rest. For type smtBeam the
 * stiffnesses come from ComputeByEquivalentBeam and overwrite the texts Cs, CPhi, Cl and Ca;
 * otherwise those texts are the input. Without a parent Refresh returns at once, so parameters may
 * be read before SetParent.
 */
#include "model/forces/SpringForce.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

using numerics::TVector3;

// Quotient that is flagged when the denominator is zero.
struct TSafeDivision {
  // Stays set once a division fails, so one object can serve a chain of nested quotients that
  // Checked judges at the end.
  bool Failed = false;
  double operator()(double a, double b) {
    if (b == 0 || !std::isfinite(b)) {
      Failed = true;
      return 0;
    }
    return a / b;
  }
};

// The value, or 0 when a division failed or the result is not finite.
double Checked(double Value, const TSafeDivision& Div) { return Div.Failed || !std::isfinite(Value) ? 0 : Value; }

// A continuum's text form on one line.
std::string CurveText(const curves::TCustomContinuum& Curve) {
  std::string s;
  Curve.WriteToString(s, 0);
  s = StringReplaceAll(s, "\r\n", " ");
  return Trim(s);
}

}  // namespace

TSpringFrc::TSpringFrc(TObject* Owner) : TLFrc(Owner) {
  // Each slot gets its continuum here because reading, saving and copying dereference the slots
  // without a null test.
  for (auto& c : StiffnessCurves) c = std::make_unique<curves::TCustomContinuum>();
}

TSpringFrc::~TSpringFrc() = default;

double TSpringFrc::Value(const std::string& Text) const {
  return GetExpressionValue(ElOwner() ? ElOwner()->IdentifierList.get() : nullptr, Text);
}

// A null parent is stored too; the bodies then stay as they were and Refresh does nothing.
void TSpringFrc::SetParent(TBiLinkElement* Value) {
  fParent = Value;
  if (fParent) {
    SetBody1(fParent->Body1());
    SetBody2(fParent->Body2());
  }
  Refresh();
}

void TSpringFrc::SetHeight(const std::string& Value) {
  fHeight = Value;
  Refresh();
}

void TSpringFrc::SetElementAxis(int32_t Value) {
  fElementAxis = Value;
  Refresh();
}

// ---------------------------------------------------------------- refresh

void TSpringFrc::Refresh() {
  if (!fParent) return;
  fParent->SetAutoDetection(false);
  SetBody1(fParent->Body1());
  SetBody2(fParent->Body2());
  // The end point is rebuilt from the parent's point on each refresh; appending to the old text
  // would add the height again every time.
  for (int c = 1; c <= 3; ++c) fAttachmentPoints21[c] = fParent->GetAttachmentPoint(1, c);
  const int axis = fElementAxis;
  if (axis >= 0 && axis <= 5) {
    // Pairs of axis codes share a component and odd codes point backwards: 5 gives 5 / 2 + 1 = 3
    // and a minus, so "0.2" with height "a+b" becomes "0.2-(a+b)". The brackets keep the sign
    // valid for the whole height. A code outside 0..5 leaves the end point at the first point.
    const int c = axis / 2 + 1;
    fAttachmentPoints21[c] += (axis % 2 == 0 ? "+(" : "-(") + fHeight + ")";
  }
  TLFrc::Refresh();
  ElementVector = nAttachmentPoints21.sub(fParent->nAttachmentPoints[0]).Normalized();
  if (IsPlainSpring()) {
    sRadius = Value(Radius);
    // Scalar product of the preload and the unit direction, so a force across the spring adds
    // nothing to P.
    const double P = ElementVector.mul(TVector3(Value(Force0[1][1]), Value(Force0[1][2]), Value(Force0[1][3])));
    SCa = 0;
    // The length formulas need a magnitude; the sign of the height already acts in the end point.
    sHeight = std::fabs(Value(fHeight));
    if (fSpringType == smtBeam) {
      sdiameter = Value(diameter);
      sMu = Value(Mu);
      sE = Value(E);
      sNumOfCoil = Value(NumOfCoil);
      // Zeros are replaced in the numbers only, so Save still writes the texts as entered.
      if (sRadius == 0) sRadius = 0.15;
      if (sdiameter == 0) sdiameter = 0.01;
      if (sNumOfCoil == 0) sNumOfCoil = 5;
      TSafeDivision div;
      // Same axial stiffness as in ComputeByEquivalentBeam, with G and D = 2R written out. It is
      // needed beforehand because the free height depends on it. The default texts give 1.25e6 /
      // 5.616, about 222578.
      SCl = Checked(div(sE * std::pow(sdiameter, 4), 128 * (1 + sMu) * sNumOfCoil * std::pow(sRadius, 3)), div);
      if (SCl > 0) {
        // Shortening under the preload, added to the present height to get the free height: P =
        // 1000 over 222578 adds about 0.0045.
        sZ0 = P / SCl;
        sHeight0 = sHeight + sZ0;
      }
      ComputeByEquivalentBeam(sHeight);
      // Writing the results back keeps the texts in step with the geometry, and lets a computed
      // spring pass the test for blank stiffnesses in Verify.
      Cs = FloatToStrGeneral(SCs, 6);
      CPhi = FloatToStrGeneral(SCPhi, 6);
      Cl = FloatToStrGeneral(SCl, 6);
      Ca = FloatToStrGeneral(SCa, 6);
    } else {
      SCs = Value(Cs);
      SCPhi = Value(CPhi);
      SCl = Value(Cl);
      SCa = Value(Ca);
      sZ0 = SCl != 0 ? P / SCl : 0;
      sHeight0 = sHeight + sZ0;
    }
  }
  TBody* b2 = Body2();
  // Runs after the base refresh and also for a spring that is not plain; the parent's second point
  // is left alone when body 2 is ExternalBody.
  if (fAutoDetection2 && b2 != ExternalBody) fParent->nAttachmentPoints[1] = nAttachmentPoints[1];
}

// Works on the numbers Refresh stored, so those must be current. Type smtBeam leaves through a
// closed form for shear and bending in series; another type goes on to formulas that include the
// axial load. One div serves the whole method, so a failed quotient also zeroes the stiffnesses
// checked after it, while those checked earlier keep their values.
void TSpringFrc::ComputeByEquivalentBeam(double H) {
  // The coil's geometry as the last refresh took it (0 radius, diameter and
  // coil count replaced there).
  const double R = sRadius, d = sdiameter, n = sNumOfCoil, Emod = sE, mu = sMu, H0 = sHeight0;
  TSafeDivision div;
  const double D = 2 * R;
  const double G = div(Emod, 2 * (1 + mu));
  SCl = Checked(div(G * std::pow(d, 4), 8 * D * D * D * n), div);
  SCa = Checked(SCl * (1 + mu) * D * D / 4, div);
  // Here e and f are the shear and bending rigidities already divided by the height; the
  // load-dependent branch multiplies them by H again.
  double e = 2 * (1 + mu) * SCl;
  double f = div(2 * SCa, mu + 2);
  if (fSpringType == smtBeam) {
    const double g = div(f, H * H);
    // Flexibilities add up: with the default texts and H = 1, e is about 578700 and 12 g about
    // 67900, which gives SCs of about 60800. H = 0 fails in g, so SCs and SCPhi become 0 but SCl
    // and SCa stay.
    SCs = Checked(div(1, div(1, e) + div(1, 12 * g)), div);
    // With no shear flexibility the divisor would be 1 - 3/4, giving 4 f; the 1/e term lowers
    // that.
    SCPhi = Checked(div(f, 1 - div(div(1, 4 * g), div(1, 3 * g) + div(1, e))), div);
    return;
  }
  const double x = H0 - H;
  // Linear correction for the relative compression: x / H0 = 0.2 gives about 1.066. The clamp
  // stops a strongly stretched spring, below about -0.34 here, from getting a negative factor.
  const double kS = std::max(0.0, 1.9619 * div(x, H0) + 0.674);
  const double kPhi = std::max(0.0, 0.8945 * div(x, H0) + 0.669);
  f *= H;
  e *= H;
  double P = std::fabs(SCl * x);
  // An unloaded spring would make u zero and fail the division by it, so a tiny load is assumed.
  if (P < 1e-6) P = 1e-6;
  const double u = std::sqrt(div(P, f) * (div(P, e) + 1));
  const double B = div(P, div(2, u) * (div(P, e) + 1) * std::tan(u * H / 2) - H);
  SCs = Checked(B * kS, div);
  SCPhi = Checked(div(B * f, P) * (div(P, e) - div(u * H, std::tan(u * H)) + 1) * kPhi, div);
}

// ---------------------------------------------------------------- persistence

bool TSpringFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  auto expression = [&](std::string& Target) {
    Target = ReadExpression(Value, Err);
    return true;
  };
  if (Key == "iaxis") {
    SetElementAxis(std::abs(base::ReadIntegerValue(Value, Err)));
    return true;
  }
  if (Key == "height") {
    SetHeight(ReadExpression(Value, Err));
    return true;
  }
  if (Key == "cs" || Key == "cx") return expression(Cs);
  if (Key == "cphi") return expression(CPhi);
  if (Key == "cl" || Key == "cz") return expression(Cl);
  if (Key == "ca") return expression(Ca);
  if (Key == "autocomputing") {
    fAutoComputing = LowerCase(Value) == "true";
    return true;
  }
  if (Key == "autodetection2") {
    fAutoDetection2 = Value == "true";
    return true;
  }
  if (Key == "fx") return expression(Force0[1][1]);
  if (Key == "fy") return expression(Force0[1][2]);
  if (Key == "fz") return expression(Force0[1][3]);
  // The key alone selects the type; its value is not looked at.
  if (Key == "barstiff") {
    fSpringType = smtBeam;
    return true;
  }
  if (Key == "e") return expression(E);
  if (Key == "mu") return expression(Mu);
  if (Key == "radius") return expression(Radius);
  if (Key == "diameter") return expression(diameter);
  if (Key == "numofcoil") return expression(NumOfCoil);
  // Numbers 1 to 4 go to slots 0 to 3; any other suffix, such as 7, is accepted and dropped.
  if (Key.compare(0, 15, "stiffness_curve") == 0 && Key.size() > 15) {
    int32_t k = 0;
    if (TryStrToInt(Key.substr(15), k) && k >= 1 && k <= 4) StiffnessCurves[size_t(k - 1)]->ReadFromString(Value);
    return true;
  }
  if (ReadRotationKey(Key, Value, Err)) return true;
  if (Key == "ro2x1") return expression(fAttachmentPoints21[1]);
  if (Key == "ro2y1") return expression(fAttachmentPoints21[2]);
  if (Key == "ro2z1") return expression(fAttachmentPoints21[3]);
  if (Key == "stype") {
    // "krettek" is accepted but leaves the type unchanged; an unknown name reports the key as not
    // taken.
    const std::string v = LowerCase(Value);
    if (v == "beam")
      fSpringType = smtBeam;
    else if (v == "experiment" || v == "linear")
      fSpringType = smtExperiment;
    else if (v != "krettek")
      return false;
    return true;
  }
  return false;
}

void TSpringFrc::Save(TStringList& Lines) {
  Lines.Add("  ");
  base::WriteStringParameter(Lines, fHeight, "Height");
  base::WriteIntegerParameter(Lines, fElementAxis, "iaxis");
  if (IsPlainSpring()) {
    base::WriteStringParameter(Lines, Radius, "Radius");
    base::WriteStringParameter(Lines, fSpringType == smtBeam ? "beam" : "experiment", "stype");
    // A beam spring saves what its stiffnesses are derived from; the other type saves the
    // stiffnesses and the curves that hold points.
    if (fSpringType == smtBeam) {
      base::WriteStringParameter(Lines, E, "E");
      base::WriteStringParameter(Lines, Mu, "Mu");
      base::WriteStringParameter(Lines, diameter, "diameter");
      base::WriteStringParameter(Lines, NumOfCoil, "NumOfCoil");
    } else {
      base::WriteStringParameter(Lines, Cs, "cs");
      base::WriteStringParameter(Lines, CPhi, "cphi");
      base::WriteStringParameter(Lines, Cl, "cl");
      base::WriteStringParameter(Lines, Ca, "ca");
      for (int k = 1; k <= 4; ++k) {
        const auto& curve = *StiffnessCurves[size_t(k - 1)];
        if (curve.Count() > 0) Lines.Add("    stiffness_curve" + IntToStr(k) + "={" + CurveText(curve) + "};");
      }
      Lines.Add("  ");
    }
    base::WriteStringParameter(Lines, Force0[1][1], "fx");
    base::WriteStringParameter(Lines, Force0[1][2], "fy");
    base::WriteStringParameter(Lines, Force0[1][3], "fz");
  }
  base::WriteStringParameter(Lines, fAttachmentPoints21[1], "ro2x1");
  base::WriteStringParameter(Lines, fAttachmentPoints21[2], "ro2y1");
  base::WriteStringParameter(Lines, fAttachmentPoints21[3], "ro2z1");
  if (fAutoComputing) Lines.Add("  autocomputing=true; ");
  SaveRotations(Lines);
  if (fAutoDetection2) Lines.Add("  autodetection2=true;");
}

// Parent and bodies are not copied: the closing Refresh places the copy by its own parent. A
// source of another class changes nothing.
void TSpringFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  auto* s = dynamic_cast<TSpringFrc*>(Source);
  if (!s) return;
  E = s->E;
  Mu = s->Mu;
  fHeight = s->fHeight;
  Radius = s->Radius;
  diameter = s->diameter;
  NumOfCoil = s->NumOfCoil;
  fAttachmentPoints21 = s->fAttachmentPoints21;
  fAxes = s->fAxes;
  fAngles = s->fAngles;
  fSpringType = s->fSpringType;
  Cs = s->Cs;
  Cl = s->Cl;
  CPhi = s->CPhi;
  Ca = s->Ca;
  Force0 = s->Force0;
  fAutoDetection2 = s->fAutoDetection2;
  fElementAxis = s->fElementAxis;
  if (fSpringType == smtExperiment)
    for (size_t k = 0; k < StiffnessCurves.size(); ++k) StiffnessCurves[k]->Assign(*s->StiffnessCurves[k]);
  CalcOrientation();
  Refresh();
}

// Returns the number of replacements, the base class's included. The loop edits texts only; the
// numbers follow at the next Refresh.
int32_t TSpringFrc::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = TLFrc::ReplaceIdentifier(OldSymbol, NewSymbol);
  for (std::string* t : {&fHeight, &Radius, &E, &Mu, &Cs, &Cl, &CPhi, &Ca, &diameter, &NumOfCoil})
    n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, *t);
  return n;
}

void TSpringFrc::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  if (!IsPlainSpring()) return;
  // One filled text among the three is enough to pass, and a blank Ca is not reported.
  if (Trim(Cs).empty() && Trim(Cl).empty() && Trim(CPhi).empty())
    Lists.AddObject(base::LocalisedStrings(271) + ": " + elName + " - " + base::LocalisedStrings(802), Element);
}

}  // namespace zq::model
