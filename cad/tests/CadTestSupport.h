#pragma once
// What the CAD tests share: the fixture that gives the writer a fresh
// output and empty lists, host objects made for a test, and texts as lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/data/CadTextModel.h"
#include "cad/data/CadTextWriter.h"
#include "cad/host/CadExport.h"
#include "platform/hostapi/HostDocumentFile.h"
#include "cmake/TestPaths.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"

namespace zq::cad::cadtest {

inline std::vector<std::string> Lines(const TStringList& L) {
  std::vector<std::string> r;
  for (int i = 0; i < L.Count(); ++i) r.push_back(L[i]);
  return r;
}

inline std::vector<std::string> Lines(const std::string& Text) {
  TStringList l;
  l.SetText(Text);
  return Lines(l);
}

// A file of the test data folder.
inline std::string DataText(const std::string& Name) {
  return ReadFileBytes(std::string(ZQ_TEST_DATA_DIR) + "/" + Name);
}

// A shipped sample of data/samples exported to CAD text (Text) and read
// back into the CAD data model (Model, Err the reader's code).
struct TExported {
  explicit TExported(const std::string& Path) {
    const std::string file = std::string(ZQ_SOURCE_DIR) + "/data/samples/" + Path;
    Doc = platform::ParseHostDocument(ReadFileBytes(file), file);
    Api.Document = Doc.get();
    platform::SetHostApi(&Api);
    ActiveHostDocument = Doc.get();
    Text = ExportDocumentToCadText()->Text();
    Err = Model.ReadCadText(Text);
    ActiveHostDocument = nullptr;
    platform::SetHostApi(nullptr);
    CadTextLines.reset();
  }
  std::unique_ptr<platform::THostModelDocument> Doc;
  platform::THostModelApi Api;
  std::string Text;
  TCadTextModel Model;
  int32_t Err = -1;
};

class TCadWriterTest : public ::testing::Test {
 public:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    CadTextLines.reset();
  }
  static void Reset() {
    CadTextLines = std::make_unique<TStringList>();
    CadIndent.clear();
    CadPartNames.Clear();
    PendingPatternSources.clear();
    PendingPatternInstances.clear();
    ClearPatternLists();
    PatternTransform = nullptr;
  }
  static std::vector<std::string> Written() { return Lines(*CadTextLines); }
  TObject* NewHost() {
    Hosts.push_back(std::make_unique<TObject>());
    return Hosts.back().get();
  }
  std::vector<std::unique_ptr<TObject>> Hosts;
};

}  // namespace zq::cad::cadtest
