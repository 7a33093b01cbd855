#pragma once
// A small model for the expression checks: an identifier list that resolves
// and creates names as a model's list does, model variables and a model
// object that offers both. Also a fixture that loads the shipped string file
// and records every message.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "expr/ExpressionModel.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Strings.h"

namespace zq::expr::testing {

class TFakeIdentifierList : public TExpressionIdentifierList {
 public:
  bool FindIdentifier(const std::string& Ident, double& r, bool insert, bool& AlreadyMarked, bool& WereInserted,
                      bool ACanDelete) override {
    r = 0;
    AlreadyMarked = WereInserted = false;
    const std::string name = LowerCase(Ident);
    auto it = Values.find(name);
    if (it != Values.end()) {
      if (Marked.count(name)) {
        AlreadyMarked = true;
        return false;
      }
      r = it->second;
      return true;
    }
    static const std::set<std::string> Arguments = {"t", "x", "v", "p", "p1", "p2"};
    if (!insert || (RefuseArgumentNames && Arguments.count(Ident))) return false;
    Values[name] = 0;
    Created.push_back(Ident);
    WereInserted = true;
    return true;
  }

  // Whether the argument names of the expression kinds are never created
  // (as the model's identifier list does).
  bool RefuseArgumentNames = true;
  std::map<std::string, double> Values;
  std::set<std::string> Marked;
  std::vector<std::string> Created;
};

class TFakeVariable : public TExpressionVariable {
 public:
  std::string VariableName() const override { return Name; }
  bool Diff() const override { return IsDiff; }
  base::TExpressionType VariableExpressionType() const override { return Kind; }
  bool GetIsAllowedVariableType(base::TExpressionType K) override { return Allowed.count(K) > 0; }
  bool DependsOnItself() const override { return SelfDependent; }

  std::string Name;
  bool IsDiff = false;
  base::TExpressionType Kind = base::etExprNoType;
  std::set<base::TExpressionType> Allowed;
  bool SelfDependent = false;
};

class TFakeModel : public TObject, public TExpressionModelObject {
 public:
  TExpressionIdentifierList* ExpressionIdentifierList() override { return &List; }
  TExpressionVariable* FindExpressionVariable(const std::string& Name) override {
    for (auto& v : Variables)
      if (SameText(v->Name, Name)) return v.get();
    return nullptr;
  }
  TFakeVariable& AddVariable(const std::string& Name) {
    Variables.push_back(std::make_unique<TFakeVariable>());
    Variables.back()->Name = Name;
    return *Variables.back();
  }

  TFakeIdentifierList List;
  std::vector<std::unique_ptr<TFakeVariable>> Variables;
};

// Loads the shipped string file and records the messages shown.
class MessagesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  void TearDown() override { platform::SetMessageHandler(fOld); }

  std::vector<platform::TMessageRequest> Messages;

 private:
  platform::TMessageHandler fOld;
};

}  // namespace zq::expr::testing
