// The zsurface.dat stream helpers: the objects' trees back to back in list
// order, read back in the same order up to the first object that fails.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/object/ZSurfaceFile.h"

using namespace zq;
using namespace zq::model;

namespace {

// A picture whose "tree" is its tag, written as the tag's length byte and
// the tag; reading succeeds when the stream holds that very record.
class TTaggedGO : public TModelGraphicObject {
 public:
  TTaggedGO(std::string Tag, std::vector<std::string>* Log)
      : TModelGraphicObject(nullptr), fTag(std::move(Tag)), fLog(Log) {}
  void SaveRegularZSurfaceToFile(TStream& S) override {
    const char n = char(fTag.size());
    S.WriteBuffer(&n, 1);
    S.WriteString(fTag);
  }
  bool ReadRegularZSurfaceFromFile(TStream& S) override {
    fLog->push_back(fTag);
    const int n = S.ReadByte();
    if (n != int(fTag.size())) return false;
    std::string got(size_t(n), '\0');
    if (n > 0) S.ReadBuffer(got.data(), n);  // raises on a short read
    if (got != fTag) return false;
    Read = true;
    return true;
  }
  bool Read = false;

 private:
  std::string fTag;
  std::vector<std::string>* fLog;
};

TEST(ZSurfaceFile, TreesFollowEachOtherInListOrder) {
  std::vector<std::string> log;
  TTaggedGO a("alpha", &log), b("b", &log), c("gamma", &log);
  TListOf<TModelGraphicObject> list;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  TStringStream out;
  SaveZSurfaceTrees(list, out);
  EXPECT_EQ(out.DataString(), std::string("\x05" "alpha" "\x01" "b" "\x05" "gamma"));

  TStringStream in(out.DataString());
  EXPECT_EQ(ReadZSurfaceTrees(list, in), 3);
  EXPECT_EQ(log, (std::vector<std::string>{"alpha", "b", "gamma"}));
  EXPECT_TRUE(a.Read && b.Read && c.Read);
}

TEST(ZSurfaceFile, ReadingStopsAtTheFirstObjectThatFails) {
  struct Case {
    const char* Why;
    std::string Bytes;
    int Read;
    std::vector<std::string> Asked;
  };
  const Case cases[] = {
      {"empty file", "", 0, {"alpha"}},
      {"second record wrong", std::string("\x05" "alpha" "\x01" "x" "\x05" "gamma"), 1, {"alpha", "b"}},
      {"cut inside the third record", std::string("\x05" "alpha" "\x01" "b" "\x05" "gam"), 2,
       {"alpha", "b", "gamma"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    std::vector<std::string> log;
    TTaggedGO a("alpha", &log), b("b", &log), g("gamma", &log);
    TListOf<TModelGraphicObject> list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&g);
    TStringStream in(c.Bytes);
    EXPECT_EQ(ReadZSurfaceTrees(list, in), c.Read);
    EXPECT_EQ(log, c.Asked);
  }
}

TEST(ZSurfaceFile, PlainPicturesAndEmptySlotsHoldNoBytes) {
  // The base picture has no faces: it writes nothing and reads nothing.
  TModelGraphicObject plain(nullptr);
  std::vector<std::string> log;
  TTaggedGO t("t", &log);
  TListOf<TModelGraphicObject> list;
  list.Add(&plain);
  list.Add(nullptr);
  list.Add(&t);
  TStringStream out;
  SaveZSurfaceTrees(list, out);
  EXPECT_EQ(out.DataString(), std::string("\x01" "t"));
  TStringStream in(out.DataString());
  EXPECT_EQ(ReadZSurfaceTrees(list, in), 3);
  EXPECT_TRUE(t.Read);
}

}  // namespace
