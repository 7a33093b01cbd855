/*
 * Lets the tests name node kinds as plain values and run without a person at the dialogs. AddCurve
 * turns kinds into nodes and KindAt reads them back, while TScriptedMessages stands in for the
 * message handler as long as it lives. Fixtures derived from CurveEditorTest have the localised
 * strings loaded before their first test.
 */
#pragma once
// Shared pieces of the curve editor's logic tests: curves built from node
// tables, the string file, and a message handler that records the questions
// and answers them from a script.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "platform/Dialogs.h"

namespace zq::curvedata::testing {

struct TNode {
  double X, Y;
  curves::TCurveType Kind = curves::ctLine;
};

inline curves::TCustomContinuum* AddCurve(curves::TContinuumList& List, const std::vector<TNode>& Nodes) {
  curves::TCustomContinuum* c = List.AddNew();
  for (const TNode& n : Nodes) c->Add(curves::CurveClassOf(n.Kind)->CreateXY(n.X, n.Y));
  return c;
}

inline int KindAt(const curves::TCustomContinuum* C, int I) {
  return curves::CurveTypeOf(C->GetItem(I)->CurveClass());
}

class TScriptedMessages {
 public:
  TScriptedMessages() {
    // The handler captures this, which is why the class cannot be copied.
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      if (!Answers.empty()) {
        const int a = Answers.front();
        Answers.pop_front();
        return platform::TMessageAnswer{a, false};
      }
      // With the script used up, the request is answered as if dismissed, and its text is still
      // recorded.
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  // Puts back the handler found at construction, so overlapping objects must end in reverse order.
  ~TScriptedMessages() { platform::SetMessageHandler(fOld); }
  TScriptedMessages(const TScriptedMessages&) = delete;
  TScriptedMessages& operator=(const TScriptedMessages&) = delete;
  std::vector<std::string> Texts;
  std::deque<int> Answers;

 private:
  platform::TMessageHandler fOld;
};

class CurveEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
};

}  // namespace zq::curvedata::testing
