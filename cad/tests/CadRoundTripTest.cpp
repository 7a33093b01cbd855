// A converted CAD model written as model text, in its CAD form or as a
// model directory, and read back writes the same text again.

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "cad/tests/CadObjectSupport.h"
#include "cad/tests/CadTestSupport.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::cad;

namespace {

class CadRoundTrip : public cadtest::TCadObjectFixture {
 protected:
  void SetUp() override {
    TCadObjectFixture::SetUp();
    // Takes the place of message boxes while a test runs: a confirmation is answered yes, other
    // requests OK, and each text is collected in Messages to explain a failed read.
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages += r.Text + "\n";
      return platform::TMessageAnswer{r.Type == platform::mtConfirmation ? platform::mrYes : platform::mrOk, false};
    });
  }
  void TearDown() override {
    // The handler captures this fixture, so it has to be replaced before the fixture is destroyed.
    platform::SetMessageHandler(OldHandler);
    TCadObjectFixture::TearDown();
  }
  platform::TMessageHandler OldHandler;
  std::string Messages;
};

TEST_F(CadRoundTrip, ConvertedSamplesReadBackToTheSameText) {
  for (const char* path : {"КОМПАС/Маятник/Маятник.a3d", "КОМПАС/Маятник_Ex/Маятник.a3d", "КОМПАС/ДВС/Klapan.a3d",
                           "КОМПАС/Одноцилиндровый ДВС/коленвал СБ.a3d", "КОМПАС/Мотор/Мотор.a3d",
                           "КОМПАС/Редуктор/Reducer.a3d"}) {
    SCOPED_TRACE(path);
    cadtest::TExported e(path);
    ASSERT_EQ(e.Err, 0);
    TZQCADObject m;
    ASSERT_TRUE(m.ReadZQCadFile(e.Text, true, false));
    const std::string first = m.SaveToString(true);
    // The comparison is between the first and the second writing, not with the exported text: one
    // read and write must settle the form.
    TZQCADObject back;
    ASSERT_TRUE(back.ReadFromString(first));
    EXPECT_EQ(back.SaveToString(true), first);

    // As a model directory, read by a plain model object.
    const std::string root = ::testing::TempDir() + "zq_cad_roundtrip_" + std::to_string(::getpid());
    // The process id keeps concurrent runs apart; within one run the samples share this directory,
    // so each save replaces the previous sample's input.dat.
    ASSERT_TRUE(ForceDirectories(root + "/Model"));
    m.SetPath(root);
    m.SetName("Model");
    ASSERT_TRUE(m.SaveToFile(""));
    // Taken before the plain model saves, because that save goes to the same input.dat.
    const std::string saved = ReadFileBytes(root + "/Model/input.dat");
    model::TZQMBSObject plain;
    ASSERT_TRUE(plain.ReadFromFile(root + "/Model")) << Messages;
    ASSERT_TRUE(plain.SaveToFile(""));
    EXPECT_EQ(ReadFileBytes(root + "/Model/input.dat"), saved);
    EXPECT_EQ(plain.BodyList.Count(), m.BodyList.Count());
  }
}

}  // namespace
