// The parametric surface and Z-surface sub-forms.

#include "forms/graphics/ParametricForms.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/ExpressionText.h"
#include "expr/ExpressionVerify.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "forms/joints/FormControls.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeCaptioned;
using controls::MakeLabel;
using namespace graphics;

// Called by cbStandardGOChange after a preset has brought new identifiers into the model. It gets
// the model and a callback that carries a rename into the expressions of the current surface.
// While it is empty the step is skipped, and the new identifiers keep the values assigned from the
// preset defaults.
std::function<void(model::TZQCustomObject*, const TIdentifierRenameHook&)> AddNewIdentifiersWindow;

namespace {

constexpr double kHalfPi = 1.5707963267948966, kPi = 3.141592653589793, kTwoPi = 6.283185307179586,
                 kTenPi = 31.41592653589793;

// Fills a whole record, so assigning a preset leaves nothing of the former surface behind. One
// flag, caps, sets both lids, the bottom and the choice of p2=const ends together: a preset is
// either completely closed or completely open.
IParRec Preset(std::array<std::string, 3> r, double p1min, double p1max, int32_t np1, double p2min, double p2max,
               int32_t np2, bool caps) {
  IParRec rec;
  rec.r = std::move(r);
  rec.p1min = p1min;
  rec.p1max = p1max;
  rec.np1 = np1;
  rec.p2min = p2min;
  rec.p2max = p2max;
  rec.np2 = np2;
  rec.triangl = 0;
  rec.LidsAreP2const = rec.ShowLid1 = rec.ShowLid2 = rec.ShowBottom = caps;
  return rec;
}

// The sum of the three powered direction cosines of the molecule and the
// sphere-cube.
const std::string kPowerSum = "(abs(cos(p1)*cos(p2))^mdeg+abs(cos(p1)*sin(p2))^mdeg+abs(sin(p1))^mdeg)";
// Radius of the gear outline at angle p1. With the default identifiers (rgear 0.1, hgear 0.02,
// zgear 15, tgear 0) the first factor is 1 and the rest is 0.1+0.01*cos(15*p1), so the radius
// swings between 0.09 and 0.11 fifteen times per turn. A tgear other than 0 makes it vary along
// the width as well. The added 0.000001 keeps the division finite when rgear is 0.
const std::string kGearRadius = "(1-p2*wgear/(rgear+0.000001)*tgear)*(rgear+hgear*0.5*cos(zgear*p1))";
const std::string kEllipseNorm = "/sqrt((bgear*cos(p1))^2+(agear*sin(p1))^2)";

// Default of an identifier used by the presets. Name must be written in lower case, because the
// lookup lowers only the name it is asked for. Comment is the number of a localised text, not the
// text itself.
struct TIdDefault {
  const char* Name;
  double Value;
  int Comment;
};
constexpr TIdDefault kIdDefaults[] = {
    {"aellipsoid", 0.1, 619}, {"bellipsoid", 0.2, 620}, {"cellipsoid", 0.3, 621}, {"aplane", 0.1, 622},
    {"bplane", 0.2, 623},     {"rmintorus", 0.2, 625},  {"rmaxtorus", 0.5, 602},  {"rgear", 0.1, 604},
    {"zgear", 15, 606},       {"wgear", 0.02, 603},     {"hgear", 0.02, 605},     {"rfm", 0.5, 607},
    {"rfp", 0.3, 608},        {"rfa", 1, 609},          {"mdeg", 3.5, 610},       {"agear", 0.25, 613},
    {"bgear", 0.2, 614},      {"ntooth", 30, 615},      {"htooth", 0.015, 616},   {"tgear", 0, 617},
};

// Prefers the edit's text when it is a whole number and otherwise rounds the numeric value: "12"
// gives 12 directly, while a value of 12.6 becomes 13.
int SpinInteger(base::TZqRXSpinEdit* Spin) {
  int32_t n = 0;
  if (TryStrToInt(Trim(Spin->Text()), n)) return n;
  return int(std::lround(Spin->Value()));
}

// The six spin edits of the two parameter rows (minimum, maximum, count),
// tags 1 to 6, with the hints of the limits and the counts.
std::array<base::TZqRXSpinEdit*, 6> MakeRangeSpins(TDataForm* Form, ui::TWinControl* Parent, int MaxCount,
                                                   const std::string& LimitHint, const std::string& CountHint) {
  std::array<base::TZqRXSpinEdit*, 6> s{};
  const char* names[6] = {"seP1Min", "seP1Max", "seNP1", "seP2Min", "seP2Max", "seNP2"};
  MakeLabel(Form, Parent, "lbP1", "p1:", 8, 21, 30);
  MakeLabel(Form, Parent, "lbP2", "p2:", 8, 47, 30);
  for (int i = 0; i < 6; ++i) {
    auto* e = Make<base::TZqRXSpinEdit>(Form, Parent, names[i]);
    // Each row holds minimum, maximum and count, so every third edit is a count. For i = 4 the
    // edit is seP2Max in column 1 of row 1, at x = 40+90 = 130 and y = 18+26 = 44.
    const bool count = i % 3 == 2;
    e->SetBounds(40 + (i % 3) * 90, 18 + (i / 3) * 26, 86, 21);
    if (count) {
      e->SetMinValue(1);
      // A MaxCount of 0 means no limit of its own; the largest 32-bit integer is used then, since
      // the counts are stored as int32_t.
      e->SetMaxValue(MaxCount > 0 ? MaxCount : 2147483647.0);
      e->SetIncrement(5);
    } else {
      e->SetValueType(ui::vtFloat);
      e->SetDecimal(4);
      e->SetMinValue(-1e9);
      e->SetMaxValue(1e9);
      e->SetIncrement(0.2);
    }
    const std::string& hint = count ? CountHint : LimitHint;
    if (!hint.empty()) {
      e->SetHint(hint);
      e->ShowHint = true;
    }
    // The tag is what TakeRangeSpin uses to choose the field, so the order of the names, the tags
    // and its switch must stay the same.
    e->Tag = i + 1;
    Form->WireSpinEdit(e);
    s[size_t(i)] = e;
  }
  return s;
}

// Takes the value of a parameter spin edit into the field of its tag (1
// p1min, 2 p1max, 3 np1, 4 p2min, 5 p2max, 6 np2) when it differs, then
// sets the count spin edits back to their stored counts; true on a change.
template <class R>
bool TakeRangeSpin(R& Rec, base::TZqRXSpinEdit* Spin, base::TZqRXSpinEdit* NP1, base::TZqRXSpinEdit* NP2) {
  // A template because the parametric and the Z-surface records are different types with equally
  // named range fields. The result lets the caller skip the modification step, and so a rebuild,
  // when the value was already stored.
  bool changed = false;
  auto takeD = [&](double& f) {
    if (f != Spin->Value()) f = Spin->Value(), changed = true;
  };
  auto takeI = [&](int32_t& f) {
    const int32_t n = SpinInteger(Spin);
    if (f != n) f = n, changed = true;
  };
  switch (Spin->Tag) {
    case 1: takeD(Rec.p1min); break;
    case 2: takeD(Rec.p1max); break;
    case 3: takeI(Rec.np1); break;
    case 4: takeD(Rec.p2min); break;
    case 5: takeD(Rec.p2max); break;
    case 6: takeI(Rec.np2); break;
    default: break;
  }
  // The shown count is compared after rounding, and an edit that already agrees with the record is
  // not written again.
  if (std::lround(NP1->Value()) != Rec.np1) NP1->SetValue(Rec.np1);
  if (std::lround(NP2->Value()) != Rec.np2) NP2->SetValue(Rec.np2);
  return changed;
}

// S must be in the order MakeRangeSpins returns. Callers set NewDataInit around the call so that
// the change handlers do not take these assignments for user input.
template <class R>
void ShowRange(const R& Rec, const std::array<base::TZqRXSpinEdit*, 6>& S) {
  S[0]->SetValue(Rec.p1min);
  S[1]->SetValue(Rec.p1max);
  S[2]->SetValue(Rec.np1);
  S[3]->SetValue(Rec.p2min);
  S[4]->SetValue(Rec.p2max);
  S[5]->SetValue(Rec.np2);
}

}  // namespace

// Built once, on the first call. The position in the list is also the item index in cbStandardGO,
// which is filled from it in the same order.
const std::vector<TParPreset>& ParametricPresets() {
  static const std::vector<TParPreset> presets = [] {
    const std::string& s = kPowerSum;
    // Dividing a direction by this root puts the point on |x|^mdeg+|y|^mdeg+|z|^mdeg = 1. With
    // mdeg 2 that is a sphere, and larger values approach a cube. The outer parentheses of the
    // power sum are needed so that the exponent applies to the whole sum.
    const std::string cube = s + "^(-1/mdeg)";
    const std::string& g = kGearRadius;
    const std::string& n = kEllipseNorm;
    std::vector<TParPreset> p;
    // The z expression is left empty here. With aplane 0.1 the x coordinate runs from -0.05 to
    // 0.05, so the identifiers are full side lengths.
    p.push_back({"Плоскость", Preset({"aplane*p1", "bplane*p2", ""}, -0.5, 0.5, 2, -0.5, 0.5, 2, false)});
    // p1 is the latitude from pole to pole and p2 the longitude over a full turn; the three
    // identifiers are the semi-axes.
    p.push_back({"Эллипсоид", Preset({"aellipsoid*cos(p1)*cos(p2)", "bellipsoid*cos(p1)*sin(p2)",
                                       "cellipsoid*sin(p1)"},
                                      -kHalfPi, kHalfPi, 10, 0, kTwoPi, 20, false)});
    p.push_back({"Кольцо", Preset({"p1*sin(p2)", "p1*cos(p2)", "0"}, 0.5, 1, 5, 0, kTwoPi, 20, false)});
    // p1 goes round the tube and p2 round the axis. With the defaults 0.5 and 0.2 the surface
    // reaches from radius 0.3 to radius 0.7.
    p.push_back({"Тор", Preset({"(rmaxtorus+rmintorus*cos(p1))*cos(p2)", "(rmaxtorus+rmintorus*cos(p1))*sin(p2)",
                                 "rmintorus*sin(p1)"},
                                0, kTwoPi, 15, 0, kTwoPi, 25, false)});
    // A truncated elliptic cone: at p1 = 1 the factor is 0.8, so the semi-axes 0.3 and 0.5 shrink
    // to 0.24 and 0.4.
    p.push_back({"Конус", Preset({"0.3*(1-0.2*p1)*cos(p2)", "0.5*(1-0.2*p1)*sin(p2)", "p1"}, 0, 1, 5, 0, kTwoPi, 20,
                                  false)});
    p.push_back({"Параболоид", Preset({"p1*cos(p2)", "p1*sin(p2)", "0.8*p1*p1"}, 0, 1, 10, 0, kTwoPi, 20, false)});
    // p2 covers ten pi, which is five turns. Each turn rises by 0.03183*2*pi, about 0.2, giving a
    // height of about 1.
    p.push_back({"Пружина", Preset({"(0.2+0.02*cos(p1))*cos(p2)", "(0.2+0.02*cos(p1))*sin(p2)",
                                     "0.02*sin(p1)+0.03183*p2"},
                                    0, kTwoPi, 5, 0, kTenPi, 100, false)});
    // cos(p2) scales the cross-section: its size factor grows from about 0.13 at p2 = 1.7 to 1 at
    // pi, while z falls from about 0.99 to 0.
    p.push_back({"Рог", Preset({"(1+0.3*cos(p1))*cos(p2)+1", "(1+0.3*sin(p1))*cos(p2)+1", "sin(p2)"}, 0, kTwoPi, 15,
                                1.7, kPi, 15, false)});
    // The power sum itself is the radius here, without the root. With mdeg 3.5 it is 1 along the
    // axes and about 0.44 on the space diagonals, which produces the lobes.
    p.push_back({"Молекула", Preset({s + "*cos(p1)*cos(p2)", s + "*cos(p1)*sin(p2)", s + "*sin(p1)"}, -1.57, 1.57, 30,
                                     0, 6.2831, 30, false)});
    p.push_back({"\"Сферокуб\"", Preset({cube + "*cos(p1)*cos(p2)", cube + "*cos(p1)*sin(p2)", cube + "*sin(p1)"},
                                         -1.57, 1.57, 30, 0, 6.2831, 30, false)});
    // The width lies along x: p2 from -0.5 to 0.5 times wgear centres the body on x = 0.
    p.push_back({"Шестерня", Preset({"p2*wgear", g + "*sin(p1)", g + "*cos(p1)"}, 0, 6.2831, 200, -0.5, 0.5, 2, true)});
    // The term sqrt(agear^2-bgear^2) moves the ellipse so that one focus lies at the origin: 0.25
    // and 0.2 give a shift of 0.15. It needs agear to be at least bgear.
    p.push_back({"Эллиптич. колесо",
                 Preset({"p2*wgear", "agear*cos(p1)+sqrt(agear^2-bgear^2)+htooth*sin(p1*ntooth)*bgear*cos(p1)" + n,
                         "bgear*sin(p1)+htooth*sin(p1*ntooth)*agear*sin(p1)" + n},
                        0, 6.2831, 200, -0.5, 0.5, 2, true)});
    return p;
  }();
  return presets;
}

// Ignores the case of Name. When the name is not in the table both outputs stay as they were, so
// they may be used only after a true result.
bool PresetIdentifierDefault(const std::string& Name, double& Value, int& CommentText) {
  const std::string lower = LowerCase(Name);
  for (const TIdDefault& d : kIdDefaults)
    if (lower == d.Name) {
      Value = d.Value;
      CommentText = d.Comment;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- parametric surface

TParGEForm::TParGEForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("ParGEForm");
  SetBounds(0, 0, 320, 330);
  MakeLabel(this, PanelData, "lbStandardGO", "Стандартные:", 8, 11, 100);
  cbStandardGO = Make<ui::TComboBox>(this, PanelData, "cbStandardGO");
  cbStandardGO->SetStyle(ui::csDropDownList);
  cbStandardGO->SetBounds(110, 8, 200, 21);
  for (const TParPreset& p : ParametricPresets()) cbStandardGO->Items().Add(p.Caption);
  // The record does not store which preset it came from, so no item is selected at the start.
  cbStandardGO->SetItemIndex(-1);
  cbStandardGO->OnChange = [this](TObject* s) { Guarded([&] { cbStandardGOChange(s); }); };
  WireComboBox(cbStandardGO);

  gbEquation = MakeCaptioned<ui::TGroupBox>(this, PanelData, "gbEquation", "Уравнение", "", 4, 34, 310, 100);
  const std::string hint = base::LocalisedStrings(770);
  edX = AddEdit(gbEquation, "edX", "x=", hint, 1, 18);
  edY = AddEdit(gbEquation, "edY", "y=", hint, 2, 44);
  edZ = AddEdit(gbEquation, "edZ", "z=", hint, 3, 70);
  for (base::TZqEdit* e : {edX, edY, edZ}) WireExprEdit(e, base::etParGoExpression);

  gbRange = MakeCaptioned<ui::TGroupBox>(this, PanelData, "gbRange", "Область изменения параметров", "", 4, 138, 310,
                                         74);
  auto s = MakeRangeSpins(this, gbRange, 5000, base::LocalisedStrings(611), base::LocalisedStrings(612));
  seP1Min = s[0], seP1Max = s[1], seNP1 = s[2], seP2Min = s[3], seP2Max = s[4], seNP2 = s[5];

  gbClosing = MakeCaptioned<ui::TGroupBox>(this, PanelData, "gbClosing", "Замыкание", "", 4, 216, 310, 110);
  rgLids = MakeCaptioned<ui::TRadioGroup>(this, gbClosing, "rgLids", "Торцы", "", 6, 16, 140, 62);
  // The item order carries meaning: index 1 stands for LidsAreP2const, both when the record is
  // shown and when a click is stored.
  for (const char* item : {"p1=const", "p2=const"}) rgLids->Items().Add(item);
  rgLids->OnClick = [this](TObject* s) { Guarded([&] { rgLidsClick(s); }); };
  cbClosed = MakeCaptioned<ui::TCheckBox>(this, gbClosing, "cbClosed", "Замкнуть", "", 6, 84, 140, 18);
  cbClosed->OnClick = [this](TObject* s) { Guarded([&] { cbClosedClick(s); }); };
  gbAdd = MakeCaptioned<ui::TGroupBox>(this, gbClosing, "gbAdd", "Добавить", "", 152, 16, 150, 86);
  cbShowLid1 = MakeCaptioned<ui::TCheckBox>(this, gbAdd, "cbShowLid1", "Торец Pmin", "", 8, 18, 130, 18);
  cbShowLid2 = MakeCaptioned<ui::TCheckBox>(this, gbAdd, "cbShowLid2", "Торец Pmax", "", 8, 40, 130, 18);
  cbShowBottom = MakeCaptioned<ui::TCheckBox>(this, gbAdd, "cbShowBottom", "Дно", "", 8, 62, 130, 18);
  for (ui::TCheckBox* c : {cbShowLid1, cbShowLid2, cbShowBottom})
    c->OnClick = [this](TObject* s) { Guarded([&] { cbShowLidClick(s); }); };
}

// The closing options appear only when both counts exceed 1. Hiding them leaves the stored flags
// untouched, so they show again unchanged once the counts grow.
void TParGEForm::ShowClosing() {
  const IParRec* r = Rec();
  gbClosing->SetVisible(r && r->np1 > 1 && r->np2 > 1);
}

void TParGEForm::SetCurrentData(model::TBasicElement* Value) {
  // The base call comes first because Rec() is read for the newly bound element.
  TDataForm::SetCurrentData(Value);
  IParRec* r = Rec();
  if (!r) return;
  // The former flag is restored rather than cleared, so a call made while an outer initialisation
  // is running does not end it early.
  const bool old = NewDataInit;
  NewDataInit = true;
  // No value hints: the expressions hold p1 and p2.
  edX->SetText(r->r[0]);
  edY->SetText(r->r[1]);
  edZ->SetText(r->r[2]);
  ShowRange(*r, {seP1Min, seP1Max, seNP1, seP2Min, seP2Max, seNP2});
  rgLids->SetItemIndex(r->LidsAreP2const ? 1 : 0);
  cbShowLid1->SetChecked(r->ShowLid1);
  cbShowLid2->SetChecked(r->ShowLid2);
  cbShowBottom->SetChecked(r->ShowBottom);
  // Not a stored value but derived: ticked only when both lids and the bottom are present.
  cbClosed->SetChecked(r->ShowLid1 && r->ShowLid2 && r->ShowBottom);
  NewDataInit = old;
  // The value is a bit set: 3 allows solid and hollow, 2 only hollow. A surface that is not fully
  // closed therefore cannot be offered as solid.
  SetSolidSet(cbClosed->Checked() ? 3 : 2);
  ShowClosing();
}

void TParGEForm::edParGOExprExit(TObject* Sender) {
  if (!Rec()) return;
  TDataForm::edParGOExprExit(Sender);
  base::TZqEdit* e = nullptr;
  // The record is fetched again after the shared exit handling instead of being kept across that
  // call.
  IParRec* r = Rec();
  if (!r || !AcceptedChange(Sender, e) || e->Tag < 1 || e->Tag > 3) return;
  // The edit's tag 1 to 3 selects the x, y or z expression. If the text is not stored, nothing is
  // marked as modified.
  if (!StoreText(&r->r[size_t(e->Tag - 1)], e->Text())) return;
  SetModifiedControl(e);
  SetDataModification(true);
  seNP1->SetValue(r->np1);
  seNP2->SetValue(r->np2);
  ShowClosing();
}

void TParGEForm::SpinEditChanged(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  IParRec* r = Rec();
  // Changes are taken only while the edit's ButtonUsed is set. The Z-surface form has no such
  // condition.
  if (NewDataInit || !spin || !r || !spin->ButtonUsed) return;
  if (TakeRangeSpin(*r, spin, seNP1, seNP2)) {
    SetModifiedControl(spin);
    SetDataModification(true);
  }
  // Runs even without a change, so the visibility of the closing box always follows the counts in
  // the record.
  ShowClosing();
}

void TParGEForm::cbStandardGOChange(TObject*) {
  const int item = cbStandardGO->ItemIndex();
  IParRec* r = Rec();
  // Checked before the record is overwritten; an index of -1, nothing selected, leaves the surface
  // alone.
  if (!r || item < 0 || item >= int(ParametricPresets().size())) return;
  *r = ParametricPresets()[size_t(item)].Rec;
  // Without a model or an identifier list the preset is still stored and shown; only the handling
  // of new identifiers is left out.
  model::TZQCustomObject* model = DataOwner();
  if (model && model->IdentifierList) {
    model::TIdentifierList& ids = *model->IdentifierList;
    for (const std::string& text : r->r) {
      int errPos = 0;
      // Run for its effect on the model's NewIdentifiers, which is read below; the error position
      // is not used.
      expr::VerifyExpression(text, base::etParGoExpression, model, errPos, true);
    }
    if (ids.NewIdentifiers.Count() > 0) {
      std::string names;
      for (int i = 0; i < ids.NewIdentifiers.Count(); ++i) {
        model::TIdentifier* id = ids.NewIdentifiers[i];
        names += (i ? ", " : "") + id->Name();
        double value = 0;
        int comment = 0;
        // A name without a table entry keeps whatever value and comment it already has. Defaults
        // are set before the window hook runs, so the hook finds them in place.
        if (PresetIdentifierDefault(id->Name(), value, comment)) {
          id->SetValue(value);
          id->comment = base::LocalisedStrings(comment);
        }
      }
      base::ShowProgramMessage(expr::LocalisedText(624, names), base::mtInformation, {base::mbOK}, 0, false);
      if (AddNewIdentifiersWindow)
        AddNewIdentifiersWindow(model, [this](const std::string& o, const std::string& n) {
          // Renames go straight into the stored expressions, which is why the record is shown
          // again only after the window step.
          return RenameIdentifier(o, n);
        });
      // Emptied after use, so that the next preset does not announce the same names again.
      ids.NewIdentifiers.Clear();
    }
  }
  SetCurrentData(fData);
  SetModifiedControl(cbStandardGO);
  SetDataModification(true);
}

// Changes only the three stored texts, not the edits; cbStandardGOChange refreshes those through
// SetCurrentData afterwards. The result is 0 in every case, also without a record.
int TParGEForm::RenameIdentifier(const std::string& OldName, const std::string& NewName) {
  if (IParRec* r = Rec())
    for (std::string& text : r->r) expr::ReplaceIdentifier(OldName, NewName, text);
  return 0;
}

void TParGEForm::rgLidsClick(TObject*) {
  IParRec* r = Rec();
  const int item = rgLids->ItemIndex();
  // Selecting the ends that are already stored returns here, so no modification is reported for
  // it.
  if (NewDataInit || !r || item < 0 || (item == 1) == r->LidsAreP2const) return;
  r->LidsAreP2const = item == 1;
  SetModifiedControl(rgLids);
  SetDataModification(true);
}

void TParGEForm::cbShowLidClick(TObject* Sender) {
  IParRec* r = Rec();
  auto* box = dynamic_cast<ui::TCheckBox*>(Sender);
  if (NewDataInit || !r || !box) return;
  // Any box other than the two lids counts as the bottom, so a further box wired to this handler
  // needs its own case.
  bool* flag = box == cbShowLid1 ? &r->ShowLid1 : box == cbShowLid2 ? &r->ShowLid2 : &r->ShowBottom;
  if (*flag == box->Checked()) return;
  *flag = box->Checked();
  SetModifiedControl(box);
  SetDataModification(true);
  // Showing the element again updates the derived "closed" box and the allowed solid types. With
  // both lids on, ticking the bottom makes cbClosed ticked and changes the solid set from 2 to 3.
  SetCurrentData(fData);
}

void TParGEForm::cbClosedClick(TObject*) {
  IParRec* r = Rec();
  if (NewDataInit || !r) return;
  const bool on = cbClosed->Checked();
  // Nothing to do when all three flags already equal the tick.
  if (r->ShowLid1 == on && r->ShowLid2 == on && r->ShowBottom == on) return;
  // Ticking completes any mixture: a surface with only the first lid gets the second lid and the
  // bottom too.
  if (on) {
    r->ShowLid1 = r->ShowLid2 = r->ShowBottom = true;
  } else {
    // Mixed flags stay: only a fully closed surface is opened by unticking.
    if (!(r->ShowLid1 && r->ShowLid2 && r->ShowBottom)) return;
    r->ShowLid1 = r->ShowLid2 = r->ShowBottom = false;
  }
  SetModifiedControl(cbClosed);
  SetDataModification(true);
  SetCurrentData(fData);
}

void TParGEForm::PanelDataResize(TObject*) {
  const int cw = PanelData->ClientWidth();
  // The group boxes start at 4, so subtracting 8 leaves the same margin on the right. Their widths
  // are set before the edits are aligned, because the alignment uses the client widths.
  gbEquation->SetWidth(cw - 8);
  gbRange->SetWidth(cw - 8);
  gbClosing->SetWidth(cw - 8);
  // Fills the row up to a margin of 6 but never becomes narrower than 60: a client width of 320
  // with the box at 110 gives 204.
  cbStandardGO->SetWidth(std::max(60, cw - cbStandardGO->Left() - 6));
  AlignVert(gbEquation->ClientWidth(), 1, edX, edY, edZ);
  AlignHorz3(gbRange->ClientWidth(), seP1Min, seP1Max, seNP1);
  AlignHorz3(gbRange->ClientWidth(), seP2Min, seP2Max, seNP2);
}

// ---------------------------------------------------------------- Z-surface

TZGoParForm::TZGoParForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("ZGoParForm");
  SetBounds(0, 0, 320, 170);
  gbName = MakeCaptioned<ui::TGroupBox>(this, PanelData, "gbName", "Имя функции", "", 4, 4, 310, 50);
  edIdentifier = MakeCaptioned<ui::TEdit>(this, gbName, "edIdentifier", "", "Имя внешней функции, например, bforce1",
                                          8, 18, 200, 21);
  WireFunctionNameEdit(edIdentifier);
  lbArguments = MakeLabel(this, gbName, "lbArguments", "(p1, p2)", 214, 21, 80);
  gbRange = MakeCaptioned<ui::TGroupBox>(this, PanelData, "gbRange", "Область изменения параметров", "", 4, 60, 310,
                                         74);
  // The 0 leaves the counts without a limit of their own, unlike the 5000 of the parametric
  // surface, and the empty strings leave the edits without hints.
  auto s = MakeRangeSpins(this, gbRange, 0, "", "");
  seP1Min = s[0], seP1Max = s[1], seNP1 = s[2], seP2Min = s[3], seP2Max = s[4], seNP2 = s[5];
}

void TZGoParForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  IZParRec* r = Rec();
  if (!r) return;
  const bool old = NewDataInit;
  // Keeps SpinEditChanged from writing values back while the six edits are being filled one after
  // another.
  NewDataInit = true;
  edIdentifier->SetText(r->FunctionName);
  ShowRange(*r, {seP1Min, seP1Max, seNP1, seP2Min, seP2Max, seNP2});
  NewDataInit = old;
}

void TZGoParForm::edFunctionNameExit(TObject* Sender) {
  // The base handler must run first: IdentifierCheckResult is read right after it, and a code
  // other than 0 leaves the stored name as it was.
  TDataForm::edFunctionNameExit(Sender);
  IZParRec* r = Rec();
  if (!r || expr::IdentifierCheckResult.Code != 0 || Sender != edIdentifier) return;
  if (edIdentifier->Text() == r->FunctionName) return;
  r->FunctionName = edIdentifier->Text();
  SetModifiedControl(edIdentifier);
  SetDataModification(true);
}

void TZGoParForm::SpinEditChanged(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  IZParRec* r = Rec();
  if (NewDataInit || !spin || !r) return;
  // An unchanged value ends here, without reporting a modification.
  if (!TakeRangeSpin(*r, spin, seNP1, seNP2)) return;
  SetModifiedControl(spin);
  SetDataModification(true);
}

void TZGoParForm::PanelDataResize(TObject*) {
  const int cw = PanelData->ClientWidth();
  gbName->SetWidth(cw - 8);
  gbRange->SetWidth(cw - 8);
  AlignHorz1(gbName->ClientWidth(), 90, edIdentifier);
  // The argument label follows the right edge of the name edit, so it can be placed only after the
  // edit has been aligned.
  lbArguments->SetLeft(edIdentifier->Left() + edIdentifier->Width() + 6);
  AlignHorz3(gbRange->ClientWidth(), seP1Min, seP1Max, seNP1);
  AlignHorz3(gbRange->ClientWidth(), seP2Min, seP2Max, seNP2);
}

}  // namespace zq::forms
