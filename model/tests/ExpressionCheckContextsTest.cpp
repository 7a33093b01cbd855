// An identifier of the model divided by a number ("h/3") passes the
// expression check in every kind of expression that takes identifiers, in
// a model built in code and in a pendulum read straight from its text or
// its folder, before anything else is computed of it. Only a constant
// expression (a polynomial in identifiers) refuses it, at its '/', with its
// own message.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "expr/ExpressionVerify.h"
#include "expr/ZQFunctions.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"

namespace zq::model {
namespace {

namespace fs = std::filesystem;

// The pendulum of the samples with an identifier h, the link's length,
// that places its centre.
std::string PendulumWithLength() {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel" / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const size_t at = text.find("with egravity;");
  text.insert(at, "with const;\n  cnst=(h# 1);\n");
  const size_t rc = text.find("rcz=-0.5;");
  text.replace(rc, 9, "rcz=-h/2;");
  return text;
}

class ExpressionCheckContexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Shown.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrYes, false};
    });
    Root = fs::temp_directory_path() / ("zq-exprctx-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    platform::SetMessageHandler(fOld);
    expr::FreeZQFunctions();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // "h/3" in every kind that takes identifiers, and the kinds' own
  // arguments beside it; nothing shown, nothing created.
  void ExpectAccepted(TZQCustomObject& Model, const char* Where) {
    const int before = Model.IdentifierList->Count();
    struct Case {
      const char* Text;
      base::TExpressionType Kind;
    };
    const Case cases[] = {
        {"h/3", base::etAdvancedConst},
        {"h/3", base::etTimeFunction},       {"h/3*t", base::etTimeFunction},
        {"h/3", base::etBFrcExpression},     {"h/3*x+v", base::etBFrcExpression},
        {"h/3", base::etParGoExpression},    {"h/3*p1", base::etParGoExpression},
        {"h/3", base::etCurveExpression},    {"h/3*p", base::etCurveExpression},
        {"h/3", base::etBrakeCoef},          {"h/3", base::etResistance},
        {"h/3", base::etGeneralExpression},  {"h/3", base::etAllTypeExpression},
    };
    for (const Case& c : cases) {
      int pos = -7;
      EXPECT_TRUE(expr::VerifyExpression(c.Text, c.Kind, &Model, pos, true))
          << Where << ": " << c.Text << " kind " << c.Kind << (Shown.empty() ? "" : ": " + Shown.back());
    }
    EXPECT_EQ(Model.IdentifierList->Count(), before) << Where;
    EXPECT_TRUE(Shown.empty()) << Where << ": " << (Shown.empty() ? std::string() : Shown.front());
    // A constant expression may not divide.
    int pos = -7;
    EXPECT_FALSE(expr::VerifyExpression("h/3", base::etConstant, &Model, pos, true)) << Where;
    ASSERT_EQ(Shown.size(), 1u) << Where;
    EXPECT_EQ(Shown[0], Format(base::LocalisedStrings(219), {"/"})) << Where;
    EXPECT_EQ(pos, 1) << Where;
    EXPECT_TRUE(expr::VerifyExpression("h*3", base::etConstant, &Model, pos, true)) << Where;
    EXPECT_EQ(Model.IdentifierList->Count(), before) << Where;
    Shown.clear();
  }

  std::vector<std::string> Shown;
  fs::path Root;
  platform::TMessageHandler fOld;
};

TEST_F(ExpressionCheckContexts, AnIdentifierOverANumberPassesInEveryKind) {
  TZQMBSObject built;
  built.IdentifierList->AddIdentifier("h", 1, true, posLast, "length");
  built.IdentifierList->RefreshNumeric();
  ExpectAccepted(built, "built in code");

  TZQMBSObject fromText;
  ASSERT_TRUE(fromText.ReadFromString(PendulumWithLength()));
  ASSERT_NE(fromText.IdentifierList->FindByName("h"), nullptr);
  ExpectAccepted(fromText, "read from its text");

  const fs::path dir = Root / "Pendulum";
  fs::create_directories(dir);
  std::ofstream(dir / "input.dat") << PendulumWithLength();
  TZQMBSObject fromFolder;
  ASSERT_TRUE(fromFolder.ReadFromFile(dir.string())) << (Shown.empty() ? std::string() : Shown.back());
  ASSERT_NE(fromFolder.IdentifierList->FindByName("h"), nullptr);
  Shown.clear();  // the question before the read
  ExpectAccepted(fromFolder, "read from its folder");
}

}  // namespace
}  // namespace zq::model
