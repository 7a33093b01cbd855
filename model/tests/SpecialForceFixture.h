#pragma once
// The fixture of the special force tests: a model built from a CAD assembly
// with two bodies A and B, the string file and the expression functions
// loaded, and helpers to read, save and place elements.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <map>
#include <memory>
#include <numbers>
#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ListText.h"

namespace sfrc_test {

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

// A model built from a CAD assembly: it names the body of each part, and
// numbers its special forces.
class TCadModel : public TZQMBSObject, public ICadPartBodies {
 public:
  TBody* GetBodyForPartName(const std::string& PartName) override {
    auto it = Parts.find(PartName);
    return it == Parts.end() ? nullptr : it->second;
  }
  int32_t GetElementLocalIndex(numerics::TElementType ElType, const TObject*) override {
    return ElType == numerics::etSFrc ? Number : 0;
  }
  std::map<std::string, TBody*> Parts;
  int32_t Number = 1;
};

class SpecialForceTest : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
  }
  void TearDown() override {
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  // The record as the model object reads it: the header is taken by the
  // model, the rest by the element. The reader's error code.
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
  std::unique_ptr<TSpecialFrc> NewForce(TSpecialForceType Kind, const std::string& Name = "S") {
    auto f = std::make_unique<TSpecialFrc>(&Model);
    f->SetName(Name);
    f->SetBody1(A);
    f->SetBody2(B);
    f->SetElementType(Kind);
    return f;
  }

  TCadModel Model;
  TBody* A = nullptr;
  TBody* B = nullptr;

 private:
};

inline Eigen::Vector3d ToEigen(const TVector3& v) { return {v._[1], v._[2], v._[3]}; }

inline TMatrix3 FromEigen(const Eigen::Matrix3d& E) {
  TMatrix3 m(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m._[i][j] = E(i - 1, j - 1);
  return m;
}

inline std::string Error(const std::string& Name, int N) {
  return base::LocalisedLabel(272) + ": " + Name + " - " + base::LocalisedStrings(N);
}

constexpr double Pi = std::numbers::pi;

inline TVector3 Vec(const Eigen::Vector3d& v) { return TVector3(v(0), v(1), v(2)); }

inline void ExpectNear(const TVector3& Actual, const TVector3& Expected, double Tol) {
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(Actual._[c], Expected._[c], Tol) << "component " << c;
}

}  // namespace sfrc_test
