/*
 * Inertia data of a rigid body is checked as texts and as numbers: calculated from a picture, read
 * by key, saved, copied and renamed. The fixture joins a model with the identifier k = 2, a body
 * called Wheel and a data object whose PictureInertia hands out preset figures. Tests call
 * StoreInertia directly, set the automatic flag so that the preset figures are fetched, or feed
 * single keys to ReadParameter. The numbers in nMass, JMatrix and rCenter are then compared with
 * what the texts should evaluate to.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/bodies/RigidBodyData.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "model/tests/ListText.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Inertia data whose body has a picture of a given mass, centre and tensor.
class TPicturedData : public TRigidBodyData {
 public:
  using TRigidBodyData::TRigidBodyData;
  double m = 0;
  TVector3 c{0.0};
  TMatrix3 J{0.0};
  bool HasPicture = true;

 protected:
  // The figures are handed over even when the answer is false, so the result alone tells the
  // caller whether a picture exists.
  bool PictureInertia(double& am, TVector3& ac, TMatrix3& aJ) override {
    am = m, ac = c, aJ = J;
    return HasPicture;
  }
};

// Takes the diagonal first and then xy, xz, yz, which differs from the row order that Texts
// prints. Indices count from 1, and both halves are filled to keep the tensor symmetric.
TMatrix3 Sym(double xx, double yy, double zz, double xy, double xz, double yz) {
  TMatrix3 M(0.0);
  M[1][1] = xx, M[2][2] = yy, M[3][3] = zz;
  M[1][2] = M[2][1] = xy, M[1][3] = M[3][1] = xz, M[2][3] = M[3][2] = yz;
  return M;
}

class InertiaData : public ::testing::Test {
 protected:
  void SetUp() override {
    // Texts such as k*3 evaluate with k = 2 once the identifier list has been refreshed.
    Model.IdentifierList->AddIdentifier("k", 2, true, posLast, "");
    Model.IdentifierList->RefreshNumeric();
    Body.SetName("Wheel");
    // The body's name is what StoreInertia puts into its error list.
    Data.Parent = &Body;
  }
  // Joins the mass, the upper triangle of the tensor row by row and the centre. An empty text
  // shows as nothing between two bars, which keeps a blank apart from a written 0.
  std::string Texts() {
    std::string s = Data.Inert[0];
    for (int i = 1; i <= 3; ++i)
      for (int j = i; j <= 3; ++j) s += "|" + Data.GetTensorInertia(i, j);
    for (int i = 1; i <= 3; ++i) s += "|" + Data.GetRCenter(i);
    return s;
  }
  // Data is built with the address of Model, so Model has to be declared before it and is
  // destroyed after it.
  TZQCustomObject Model;
  TBody Body;
  TPicturedData Data{&Model};
};

}  // namespace

// Texts in the order mass|ixx|ixy|ixz|iyy|iyz|izz|rcx|rcy|rcz.
TEST_F(InertiaData, StoredPictureInertiaIsRoundedAsTheRulesSay) {
  // In the second row the trace is 3, which puts the limit at 3e-4: the product 3e-5 vanishes,
  // 3.3e-4 stays, and -3e-3 stays because only its size counts.
  struct Case {
    const char* what;
    double m;
    TVector3 c;
    TMatrix3 J;
    const char* texts;
  } cases[] = {
      {"4 digits for the mass, 8 for the tensor", 2.34567, TVector3(0.0), Sym(1.23456789012, 2, 3, 0, 0, 0),
       "2.346|1.2345679|||2||3|||"},
      {"products below 1e-4 of the trace vanish, above stay", 1, TVector3(0.0), Sym(1, 1, 1, 3e-5, -3e-3, 3.3e-4),
       "1|1||-0.003|1|0.00033|1|||"},
      {"negative volume flips mass and tensor", -5, TVector3(0.0), Sym(-1, -2, -3, 0, 0, 0), "5|1|||2||3|||"},
      {"small mass in exponent form", 1.23456e-5, TVector3(0.0), Sym(1, 1, 1, 0, 0, 0), "1.235E-5|1|||1||1|||"},
      {"centre with 4 digits", 0, TVector3(0.123456, 0, -2.5), Sym(1, 1, 1, 0, 0, 0), "|1|||1||1|0.1235||-2.5"},
  };
  for (const auto& k : cases) {
    // The rows share one data object, so every call must also blank the texts left by the row
    // before. The last row has mass 0 and expects an empty mass text after 1.235E-5.
    Data.StoreInertia(k.m, k.c, k.J, nullptr);
    EXPECT_EQ(Texts(), k.texts) << k.what;
  }
  // The numbers follow the rounded texts: 0.1235 and not the 0.123456 passed in.
  EXPECT_DOUBLE_EQ(Data.rCenter[1], 0.1235);
  EXPECT_DOUBLE_EQ(Data.rCenter[3], -2.5);
}

TEST_F(InertiaData, TensorIsMovedToTheCentreOfMass) {
  // About the origin a point-like offset adds m (|c|^2 I - c c^T); storing
  // must take it off again.
  const double m = 3;
  const TVector3 c(1, 2, -1);
  const TMatrix3 Jc = Sym(4, 5, 6, 0.5, 0, -0.25);
  TMatrix3 Jo = Jc;
  // The squared length of c is 6, so ixx about the origin is 4 + 3 * (6 - 1) = 19 and ixy is 0.5 -
  // 3 * 1 * 2 = -5.5. Storing has to return them to 4 and 0.5.
  const double cc = 1 + 4 + 1;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) Jo[i][j] += m * ((i == j ? cc : 0) - c[i] * c[j]);
  Data.StoreInertia(m, c, Jo, nullptr);
  EXPECT_EQ(Texts(), "3|4|0.5||5|-0.25|6|1|2|-1");
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(Data.JMatrix[i][j], Jc[i][j], 1e-12);
  EXPECT_EQ(Data.nMass, 3);
}

TEST_F(InertiaData, TensorNotPositiveDefiniteIsListedAndStopsAutomaticInertia) {
  // The flag must be on beforehand, or its fall after the failed check would prove nothing. The
  // preset zero figures are enough to switch it on.
  Data.SetAutoCalcInertia(true);
  ASSERT_TRUE(Data.GetAutoCalcInertia());
  TStringList errors;
  Data.StoreInertia(1, TVector3(0.0), Sym(1, 1, -0.5, 0, 0, 0), &errors);
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_EQ(errors[0], "Wheel");
  EXPECT_FALSE(Data.GetAutoCalcInertia());
  EXPECT_EQ(Data.GetTensorInertia(3, 3), "-0.5");  // the results are still stored
}

TEST_F(InertiaData, WithoutPictureAutomaticInertiaSwitchesOff) {
  Data.HasPicture = false;
  // A mass entered by hand has to survive the failed attempt to calculate it.
  Data.Inert[0] = "7";
  Data.SetAutoCalcInertia(true);
  EXPECT_FALSE(Data.GetAutoCalcInertia());
  EXPECT_EQ(Data.Inert[0], "7");
}

TEST_F(InertiaData, AutomaticInertiaIgnoresReadMassAndCentre) {
  Data.m = 4;
  Data.J = Sym(1, 1, 1, 0, 0, 0);
  int32_t err = 0;
  // Setting the flag fetches the preset mass 4 at once. The later m and rcx are still accepted as
  // known keys, but their values are dropped.
  EXPECT_TRUE(Data.ReadParameter("autocalcinertia", "TRUE", err));
  EXPECT_TRUE(Data.GetAutoCalcInertia());
  EXPECT_TRUE(Data.ReadParameter("m", "99", err));
  EXPECT_TRUE(Data.ReadParameter("rcx", "5", err));
  EXPECT_EQ(Data.Inert[0], "4");
  EXPECT_EQ(Data.GetRCenter(1), "");
  EXPECT_EQ(err, 0);
}

TEST_F(InertiaData, AddedMassKeysMapToRowAndColumn) {
  int32_t err = 0;
  struct Case {
    const char* key;
    int row, col;
  } cases[] = {{"am11", 1, 1}, {"am16", 1, 6}, {"am23", 2, 3}, {"am36", 3, 6},
               {"am41", 4, 1}, {"am56", 5, 6}, {"am65", 6, 5}, {"am66", 6, 6}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Data.ReadParameter(c.key, c.key, err)) << c.key;
    // The key doubles as the value, so a swapped row and column would show up in the text.
    EXPECT_EQ(Data.GetAddedMass(c.row, c.col), c.key);
  }
  // Refused are indices outside 1 to 6, missing digits and extra characters before or after a key.
  for (const char* key : {"am17", "am70", "am1", "m11", "m12a", "2am1", "ixy2", "rc", "am", "a"})
    EXPECT_FALSE(Data.ReadParameter(key, "1", err)) << key;
  // A text of 300 characters is cut to 255.
  EXPECT_TRUE(Data.ReadParameter("am12", std::string(300, 'a'), err));
  EXPECT_EQ(Data.GetAddedMass(1, 2).size(), 255u);
}

TEST_F(InertiaData, RotationalAddedMassEntersTheTensorNotTheMass) {
  int32_t err = 0;
  for (auto [key, value] : {std::pair{"m", "k"}, {"ixx", "1"}, {"iyz", "0.5"}, {"am11", "10"}, {"am44", "k*3"},
                            {"am56", "0.25"}, {"am65", "100"}})
    ASSERT_TRUE(Data.ReadParameter(key, value, err)) << key;
  Data.RefreshNumeric();
  EXPECT_EQ(Data.nMass, 2);
  // ixx = 1 plus am44 = k*3 = 6 makes 7. The am11 value of 10 leaves the mass at k = 2.
  EXPECT_EQ(Data.JMatrix[1][1], 7);
  // 0.5 from iyz plus 0.25 from am56; the 100 given for am65 is not used.
  EXPECT_EQ(Data.JMatrix[2][3], 0.75);  // upper triangle of the rotational block
  EXPECT_EQ(Data.JMatrix[3][2], 0.75);
  // The first vector is a point on the axis and the second its direction. The axis runs along x at
  // distance 1 from the centre, which adds mass times distance squared.
  EXPECT_DOUBLE_EQ(Data.AxialMomentOfInertia(TVector3(0, 0, 1), TVector3(1, 0, 0)), 7 + 2 * 1);
}

TEST_F(InertiaData, RecordLinesAndAddedMassWrap) {
  const std::string v30a(30, 'a'), v30b(30, 'b'), v30c(30, 'c');
  int32_t err = 0;
  // Keys arrive in mixed order but are saved by row and column. am65 is left out, since am56
  // stands for the pair.
  for (auto [key, value] : {std::pair{"m", "k*2"}, {"ixx", "1.5"}, {"rcz", "-1"}, {"am13", v30c.c_str()},
                            {"am11", v30a.c_str()}, {"am12", v30b.c_str()}, {"am65", "9"}, {"am56", "3"}})
    ASSERT_TRUE(Data.ReadParameter(key, value, err)) << key;
  TStringList lines;
  Data.Save(lines);
  EXPECT_EQ(Joined(lines),
            "  m=k*2; ixx=1.5; ixy=; ixz=; iyy=; iyz=; izz=; rcx=; rcy=; rcz=-1; \n"
            "am11=" + v30a + "; am12=" + v30b + "; \n"
            "am13=" + v30c + "; \n"
            "am56=3; \n"
            "\n");

  // Read back byte for byte.
  TRigidBodyData copy(&Model);
  copy.Parent = &Body;
  ASSERT_TRUE(copy.ReadFromString(Data.SaveAsString()));
  TStringList again;
  copy.Save(again);
  EXPECT_EQ(Joined(again), Joined(lines));
  // Because am65 was not saved, it is empty in the copy although the source held 9.
  EXPECT_EQ(copy.GetAddedMass(6, 5), "");
  EXPECT_EQ(copy.GetAddedMass(5, 6), "3");
  // Reading the string also brings the numbers up to date, with no separate RefreshNumeric call
  // here.
  EXPECT_DOUBLE_EQ(copy.rCenter[3], -1);
}

TEST_F(InertiaData, AutomaticFlagIsWrittenFirstAndCopied) {
  // The figures must be set before the flag, because switching it on is what fetches them.
  Data.J = Sym(2, 2, 2, 0, 0, 0);
  Data.m = 1;
  Data.SetAutoCalcInertia(true);
  TStringList lines;
  Data.Save(lines);
  EXPECT_EQ(Joined(lines), "  AutoCalcInertia=true; m=1; ixx=2; ixy=; ixz=; iyy=2; iyz=; izz=2; rcx=; rcy=; rcz=; \n");
  TRigidBodyData copy(&Model);
  copy.ElAssign(&Data, false);
  EXPECT_TRUE(copy.GetAutoCalcInertia());
  EXPECT_EQ(copy.GetTensorInertia(2, 2), "2");
}

TEST_F(InertiaData, RenamingAnIdentifierCountsEveryText) {
  int32_t err = 0;
  for (auto [key, value] : {std::pair{"m", "k"}, {"ixy", "k*k"}, {"rcy", "k+1"}, {"am22", "2*k"}})
    ASSERT_TRUE(Data.ReadParameter(key, value, err));
  // One k in the mass, two in k*k, one each in rcy and am22.
  EXPECT_EQ(Data.ReplaceIdentifier("k", "q"), 5);
  // Row 2, column 1 gives the same text as ixy, which was the key read.
  EXPECT_EQ(Data.GetTensorInertia(2, 1), "q*q");
  EXPECT_EQ(Data.GetAddedMass(2, 2), "2*q");
  EXPECT_EQ(Data.GetRCenter(2), "q+1");
}
