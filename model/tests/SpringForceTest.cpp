/*
 * Checks the spring and air spring data that a special force carries between two bodies:
 * stiffnesses, end points, text records, copies and renaming. A test picks the element type with
 * MakeSpring, feeds it keys through Key, and then looks at the element's fields or its saved text.
 * Numbers derived from the keys are mostly read after a Refresh. Round trips go through Saved and
 * Read into a second element, whose own saved text must equal the first. The parser, its functions
 * and the string table are global, so the fixture prepares them before the force is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/AirSpring.h"
#include "model/forces/ForceElements.h"
#include "model/forces/SpringForce.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/tests/ListText.h"
#include "model/tests/TwoBodyModel.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;

namespace {

class SpringForceTest : public TwoBodyModel {
 protected:
  // The base class comes first because the force is built on its Model and tied to its bodies A
  // and B. The functions are freed before they are registered, so that nothing left by an earlier
  // test stays in the global table.
  void SetUp() override {
    TwoBodyModel::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    Force = std::make_unique<TSpecialFrc>(&Model);
    Force->SetName("S");
    Force->SetBody1(A);
    Force->SetBody2(B);
  }
  // The force was built with a pointer to Model, so it goes before the base class takes the model
  // down. The parser is cleared before the functions are freed.
  void TearDown() override {
    Force.reset();
    TwoBodyModel::TearDown();
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  // The result is borrowed from Force and is null when the data is not a kind of spring. Fetch it
  // again after a change of element type instead of keeping the old pointer.
  TSpringFrc* MakeSpring(TSpecialForceType Kind = sfrcSpring) {
    Force->SetElementType(Kind);
    return dynamic_cast<TSpringFrc*>(Force->SFrcData());
  }
  // True needs both halves: the key was taken and its value raised no error code. A refused key
  // therefore gives false even when err stays 0.
  bool Key(const std::string& K, const std::string& V) {
    int32_t err = 0;
    const bool taken = Force->ReadParameter(K, V, err);
    return taken && err == 0;
  }
  // Feeds a saved record to the element's own reader and returns that reader's error code. The
  // element does not read its header line, so a leading "with sfrcN;" is cut through its first
  // semicolon; the name and type that follow it stay.
  static int Read(TSpecialFrc& Element, const std::string& Text) {
    std::string rest = Text;
    if (rest.compare(0, 9, "with sfrc") == 0) rest.erase(0, rest.find(';') + 1);
    auto reader = base::TReadUtil::CreateFromString(rest);
    std::string s;
    Element.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  static std::string Saved(TBasicElement& Element) {
    TStringList lines;
    Element.Save(lines);
    return Joined(lines);
  }
  std::unique_ptr<TSpecialFrc> Force;
};

// ---------------------------------------------------------------- stiffness

TEST_F(SpringForceTest, BeamSpringOfTheDefaultCoilHasItsFourStiffnesses) {
  TSpringFrc* s = MakeSpring();
  ASSERT_NE(s, nullptr);
  // The default coil has R = 0.15, d = 0.05 and 10 turns. With E = 2e11 and mu = 0.3, G is
  // 7.6923e10, and G d^4 / (8 D^3 n) = 480769 / 2.16 = 222578, which is the Cl text with six
  // digits.
  EXPECT_TRUE(s->StiffnessFromBar());
  EXPECT_EQ(s->Cl, "222578");
  EXPECT_EQ(s->Ca, "6510.42");
  EXPECT_EQ(s->Cs, "60797.7");
  EXPECT_EQ(s->CPhi, "20860.6");
  EXPECT_EQ(s->sZ0, 0);
  EXPECT_EQ(s->sHeight0, 1);
}

TEST_F(SpringForceTest, ZeroCoilGeometryTakesItsStandInValues) {
  TSpringFrc* s = MakeSpring();
  // G d^4 / (8 D^3 n) with G = E / (2 (1 + mu)) and D = 2R.
  auto axial = [](double E, double mu, double R, double d, double n) {
    return E / (2 * (1 + mu)) * std::pow(d, 4) / (8 * std::pow(2 * R, 3) * n);
  };
  struct Case {
    const char* Key;
    double R, d, n;
  };
  // A row names the key set to zero and the geometry the result must match. Zero turns count as 5,
  // which doubles the default 222578 to about 445157; a zero diameter counts as 0.01, a fifth of
  // the default, which divides it by 625 to about 356.
  const Case cases[] = {{"numofcoil", 0.15, 0.05, 5}, {"radius", 0.15, 0.05, 10}, {"diameter", 0.15, 0.01, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    // Passing through sfrcNone brings back the default coil, so a zero from one case does not leak
    // into the next: the radius case expects 10 turns again.
    Force->SetElementType(sfrcNone);
    s = MakeSpring();
    ASSERT_TRUE(Key(c.Key, "0"));
    Force->Refresh();
    EXPECT_NEAR(s->SCl, axial(2e11, 0.3, c.R, c.d, c.n), 1e-9 * s->SCl);
  }
}

TEST_F(SpringForceTest, ZeroDenominatorsGiveFiniteStiffnesses) {
  // With mu = -1 the factor 1 + mu in G is zero. The other rows put awkward values into the
  // remaining inputs of the stiffness formulas.
  const std::pair<const char*, const char*> cases[] = {{"mu", "-1"}, {"mu", "-2"}, {"e", "0"}, {"height", "0"}};
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(std::string(key) + "=" + value);
    Force->SetElementType(sfrcNone);
    TSpringFrc* s = MakeSpring();
    ASSERT_TRUE(Key(key, value));
    Force->Refresh();
    // Both forms are checked, because the stiffnesses exist as texts and as numbers: a text must
    // parse back to a finite number, and the SC values must be finite themselves.
    for (const std::string* t : {&s->Cs, &s->Cl, &s->CPhi, &s->Ca}) {
      double v = 0;
      EXPECT_TRUE(TryTextToFloat(*t, v)) << *t;
      EXPECT_TRUE(std::isfinite(v)) << *t;
    }
    for (double v : {s->SCs, s->SCl, s->SCPhi, s->SCa}) EXPECT_TRUE(std::isfinite(v));
    // The beam's own formula with any of these zero denominators.
    s->SetSpringType(smtExperiment);
    s->ComputeByEquivalentBeam(0);
    for (double v : {s->SCs, s->SCl, s->SCPhi, s->SCa}) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST_F(SpringForceTest, ExperimentSpringTakesItsStiffnessesAndPreload) {
  TSpringFrc* s = MakeSpring();
  // Two different words lead to the same experiment type, while "spring" below is refused
  // outright.
  ASSERT_TRUE(Key("stype", "Linear"));
  EXPECT_EQ(s->SpringType(), smtExperiment);
  ASSERT_TRUE(Key("stype", "krettek"));
  EXPECT_EQ(s->SpringType(), smtExperiment);
  int32_t err = 0;
  EXPECT_FALSE(Force->ReadParameter("stype", "spring", err));
  ASSERT_TRUE(Key("height", "0.4"));
  ASSERT_TRUE(Key("cs", ""));
  ASSERT_TRUE(Key("cl", ""));
  Force->Refresh();
  EXPECT_EQ(s->sZ0, 0);
  EXPECT_DOUBLE_EQ(s->sHeight0, 0.4);
  // A preload of -100 along the spring axis +z on an axial stiffness of
  // 1000 stretches the free spring by -0.1.
  ASSERT_TRUE(Key("cz", "1000"));
  ASSERT_TRUE(Key("fz", "-100"));
  ASSERT_TRUE(Key("cx", "50"));
  Force->Refresh();
  // The keys cz and cx are second names: cz ends up in the axial SCl and cx in the shear SCs.
  EXPECT_EQ(s->SCl, 1000);
  EXPECT_EQ(s->SCs, 50);
  EXPECT_DOUBLE_EQ(s->sZ0, -0.1);
  // The loaded height 0.4 plus the offset sZ0 of -0.1 gives 0.3.
  EXPECT_DOUBLE_EQ(s->sHeight0, 0.3);
  TStringList errors;
  Force->Verify(errors, "S", Force.get());
  EXPECT_EQ(errors.Count(), 0);
  ASSERT_TRUE(Key("cs", ""));
  s->Cl = " ";
  ASSERT_TRUE(Key("cphi", ""));
  // The first Verify added nothing to this list, so the single entry comes from this call: one
  // message for the element, not one for each stiffness text.
  Force->Verify(errors, "S", Force.get());
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_EQ(errors[0], base::LocalisedStrings(271) + ": S - " + base::LocalisedStrings(802));
}

TEST_F(SpringForceTest, ExperimentFormulaCorrectsTheBeamForTheCompression) {
  TSpringFrc* s = MakeSpring();
  ASSERT_EQ(s->sHeight0, 1);
  // The default coil compressed from its free height 1 to 0.9; values of
  // the height-corrected formula worked out by hand.
  s->SetSpringType(smtExperiment);
  s->ComputeByEquivalentBeam(0.9);
  EXPECT_NEAR(s->SCs, 38974.12914594697, 1e-6);
  EXPECT_NEAR(s->SCPhi, 13561.654287077097, 1e-6);
  // The axial stiffness does not depend on the compression. Unrounded it is about 222578.35, hence
  // the wide tolerance; the shear and bending values do fall, from 60797.7 and 20860.6.
  EXPECT_NEAR(s->SCl, 222578.0, 0.5);
}

TEST_F(SpringForceTest, BadValuesAreReadErrorsWithoutHarm) {
  TSpringFrc* s = MakeSpring();
  const std::pair<const char*, const char*> cases[] = {
      {"iaxis", "x"}, {"iaxis", "17"}, {"stiffness_curve1", "{garbage"}, {"stiffness_curve", "1"},
      {"angle11", "1e999"}, {"axis21", ""}};
  for (const auto& [key, value] : cases) {
    int32_t err = 0;
    // What counts here is the state left behind: after these values the element must still
    // refresh, save, and read back to the same text.
    Force->ReadParameter(key, value, err);
    Force->Refresh();
  }
  TSpecialFrc g(&Model);
  const std::string text = Saved(*Force);
  EXPECT_EQ(Read(g, text), 0) << text;
  EXPECT_EQ(Saved(g), text);
  // The axis number is kept as it was given, not clamped to the 0 to 5 used by the placement test.
  EXPECT_EQ(s->ElementAxis(), 17);
}

// ---------------------------------------------------------------- placement

TEST_F(SpringForceTest, SpringAxisAndHeightGiveTheEndPointAndThePointOnBodyTwo) {
  zq::model::testing::Add(*Model.IdentifierList, "h", "0.1");
  TSpringFrc* s = MakeSpring();
  Force->SetAttachmentPoint(1, 3, "0.2");
  // The sign of the axis number is dropped, so -5 becomes 5, the -z direction. The end point is
  // then 0.2 - 0.3 = -0.1.
  ASSERT_TRUE(Key("iaxis", "-5"));
  ASSERT_TRUE(Key("height", "0.3"));
  EXPECT_EQ(s->ElementAxis(), 5);
  EXPECT_EQ(s->GetAttachmentPoints21(1), "");
  EXPECT_EQ(s->GetAttachmentPoints21(3), "0.2-(0.3)");
  EXPECT_NEAR((s->nAttachmentPoints21 - TVector3(0, 0, -0.1)).abs(), 0, 1e-15);
  EXPECT_NEAR((s->ElementVector - TVector3(0, 0, -1)).abs(), 0, 1e-15);
  // Rows are the axes 0 to 5, that is +x, -x, +y, -y, +z, -z; columns are the coordinates of the
  // end point. The height is put in brackets so that its sign applies to a whole expression, and
  // the start point's 0.2 stays in z throughout.
  const char* const expected[6][3] = {{"+(h)", "", "0.2"}, {"-(h)", "", "0.2"}, {"", "+(h)", "0.2"},
                                      {"", "-(h)", "0.2"}, {"", "", "0.2+(h)"}, {"", "", "0.2-(h)"}};
  for (int axis = 0; axis < 6; ++axis) {
    s->SetHeight("h");
    s->SetElementAxis(axis);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(s->GetAttachmentPoints21(c), expected[axis][c - 1]) << axis << c;
  }

  // With AutoDetection2 the parent's point 2 is the spring's: body 2 one
  // up, the spring from z = 0.2 up by 0.5 ends at z = -0.3 in body 2.
  B->Position = TVector3(0, 0, 1);
  s->SetElementAxis(4);
  ASSERT_TRUE(Key("autodetection2", "true"));
  ASSERT_TRUE(Key("height", "0.5"));
  // In the frame of body 2 this is 0.2 + 0.5 - 1 = -0.3. It must hold as soon as the height key is
  // read, and the Refresh that follows must not shift it a second time.
  EXPECT_NEAR((Force->nAttachmentPoints[1] - TVector3(0, 0, -0.3)).abs(), 0, 1e-15);
  Force->Refresh();
  EXPECT_NEAR((Force->nAttachmentPoints[1] - TVector3(0, 0, -0.3)).abs(), 0, 1e-15);
}

TEST_F(SpringForceTest, ExperimentRecordWithCurvesReadsBack) {
  TSpringFrc* s = MakeSpring();
  ASSERT_TRUE(Key("stype", "experiment"));
  ASSERT_TRUE(Key("cl", "2e5"));
  ASSERT_TRUE(Key("stiffness_curve2", "{0 0 1 10 2 15}"));
  ASSERT_TRUE(Key("stiffness_curve7", "{0 0}"));
  ASSERT_TRUE(Key("autocomputing", "TRUE"));
  // Keys count the curves from 1 and the array from 0, so stiffness_curve2 is entry 1. Its six
  // numbers are three pairs: (0, 0), (1, 10) and (2, 15).
  EXPECT_EQ(s->StiffnessCurves[1]->Count(), 3);
  const std::string text = Saved(*Force);
  // Stiffnesses are saved as the text that was typed, 2e5 and not 200000, whereas the flag given
  // as TRUE is written in lower case.
  EXPECT_NE(text.find("cl=2e5; ca=6510.42; \n    stiffness_curve2={"), std::string::npos) << text;
  EXPECT_NE(text.find("  autocomputing=true; \n"), std::string::npos) << text;
  TSpecialFrc g(&Model);
  EXPECT_EQ(Read(g, text), 0);
  EXPECT_EQ(Saved(g), text);
  auto* t = dynamic_cast<TSpringFrc*>(g.SFrcData());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->StiffnessCurves[1]->Count(), 3);
  EXPECT_EQ(t->StiffnessCurves[0]->Count(), 0);
}

// ---------------------------------------------------------------- air spring

TEST_F(SpringForceTest, NewAirSpringWritesPlacementAndTableModel) {
  auto* a = dynamic_cast<TAirSpringFrc*>(MakeSpring(sfrcAirSpring));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->AirSpringModel(), asmTable);
  TStringList lines;
  a->Save(lines);
  // The end point +(1) follows from height 1 along axis 4. The stiffness keys of an ordinary
  // spring do not appear in the record.
  EXPECT_EQ(Joined(lines),
            "  Height=1; iaxis=4; ro2x1=; ro2y1=; ro2z1=+(1); \n"
            "  asttype = table;\n"
            "  astpolytropicindex=1.38;\n"
            "  astlateralstiffness=1e4;\n"
            "  astlongitudinaldamping=1e3;\n"
            "  astlateraldamping=1e3;\n");
  TStringList errors;
  Force->Verify(errors, "S", Force.get());
  EXPECT_EQ(errors.Count(), 0);
  EXPECT_EQ(a->Cl, "");
}

TEST_F(SpringForceTest, AirSpringModelsReplaceTheirParameters) {
  auto* a = dynamic_cast<TAirSpringFrc*>(MakeSpring(sfrcAirSpring));
  ASSERT_TRUE(Key("asttype", "berg"));
  ASSERT_NE(dynamic_cast<TAirSpringBerg*>(a->AirSpringData), nullptr);
  // AirSpringData is read through the element each time, because a change of model puts another
  // object in its place.
  EXPECT_EQ(a->AirSpringData->ParameterList->NParameter(), 12);
  ASSERT_TRUE(Key("asbtankvolume", "0.05"));
  // The same model keeps its data.
  ASSERT_TRUE(Key("asttype", "berg"));
  EXPECT_EQ(a->AirSpringData->ParameterList->GetParameter(4), "0.05");
  // "Berg" is no model word: nothing changes.
  ASSERT_TRUE(Key("asttype", "Nishimura"));
  EXPECT_EQ(a->AirSpringModel(), asmBerg);
  ASSERT_TRUE(Key("asttype", "nishimura"));
  EXPECT_EQ(a->AirSpringData->ParameterList->NParameter(), 11);
  EXPECT_EQ(a->AirSpringData->ParameterList->GetParameter(2), "-0.4");
  ASSERT_TRUE(Key("asttype", "berg"));
  // Coming back to berg gives the default 0.027 and not the 0.05 set earlier: leaving a model
  // discards its parameters.
  EXPECT_EQ(a->AirSpringData->ParameterList->GetParameter(4), "0.027");
  // Keys arrive lower-cased and are found.
  ASSERT_TRUE(Key("asbpipelength", "2"));
  EXPECT_EQ(a->AirSpringData->ParameterList->GetParameter(5), "2");
  EXPECT_EQ(a->AirSpringData->GetParameterName(5), base::LocalisedStrings(2247) + " (Lp)");
  int32_t err = 0;
  // The key belongs to the nishimura model, so the berg data in force does not take it.
  EXPECT_FALSE(Force->ReadParameter("asnorificediameter", "1", err));

  // A Nishimura record without its model line stays a table model and
  // refuses the first Nishimura key.
  TSpecialFrc g(&Model);
  EXPECT_EQ(Read(g, "with sfrc1; name=\"a\"; type=airspring;\n  Height=0.2; iaxis=4;\n  asnpolytropicindex=1.4;\n"), 3);
  auto* b = dynamic_cast<TAirSpringFrc*>(g.SFrcData());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->AirSpringModel(), asmTable);
}

TEST_F(SpringForceTest, ThermodynamicPipeModelIsReadWrittenAndCopied) {
  auto* a = dynamic_cast<TAirSpringFrc*>(MakeSpring(sfrcAirSpring));
  ASSERT_TRUE(Key("asttype", "thermodynamic"));
  int32_t err = 0;
  // The words for the pipe model are matched exactly: neither capitals nor a shortened form is
  // accepted.
  EXPECT_FALSE(Force->ReadParameter("asmpipe_model", "ALG", err));
  EXPECT_FALSE(Force->ReadParameter("asmpipe_model", "iso", err));
  ASSERT_TRUE(Key("asmpipe_model", "alg_iso6358"));
  ASSERT_TRUE(Key("asmsonicconductance", "5e-8"));
  auto* t = dynamic_cast<TAirSpringThermodynamic*>(a->AirSpringData);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fPipeModel, pmAlgISO6358);
  const std::string text = Saved(*Force);
  EXPECT_NE(text.find("  asttype = thermodynamic;\n  asmpipe_model = alg_iso6358;\n  asmpolytropicindex=1.4;\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  asmsonicconductance=5e-8;\n"), std::string::npos);

  // A copy keeps the pipe model with the parameters.
  std::unique_ptr<TBasicElement> copy(Force->ElCopy());
  auto* g = dynamic_cast<TSpecialFrc*>(copy.get());
  ASSERT_NE(g, nullptr);
  auto* ga = dynamic_cast<TAirSpringFrc*>(g->SFrcData());
  ASSERT_NE(ga, nullptr);
  auto* gt = dynamic_cast<TAirSpringThermodynamic*>(ga->AirSpringData);
  ASSERT_NE(gt, nullptr);
  EXPECT_EQ(gt->fPipeModel, pmAlgISO6358);
  EXPECT_EQ(Saved(*g), text);

  // Renaming reaches the parameters and the placement.
  ASSERT_TRUE(Key("asmtankvolume", "vt*2"));
  ASSERT_TRUE(Key("height", "vt"));
  // With height vt the end point reads +(vt), so renaming changes that text as well as the height
  // itself and vt*2.
  EXPECT_EQ(a->ReplaceIdentifier("vt", "volume"), 3);  // the height, its end point and the parameter
  EXPECT_EQ(t->ParameterList->GetParameter(5), "volume*2");
}

}  // namespace
