// Inline mesh blocks of a part record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "cad/data/CadInlineMesh.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::cad;

namespace {

// A record holding a name, a fixed flag and an inline mesh, read the way a
// part reads its blocks.
class TMeshRecord : public base::TReadWriteElement {
 public:
  explicit TMeshRecord(TObject* Owner) : base::TReadWriteElement(Owner) {}
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override {
    // ReadParameter receives only a key and its value, but a mesh block goes on over the following
    // lines. The reader is therefore kept before the base class starts handing out the pairs.
    fReader = &Reader;
    return base::TReadWriteElement::ReadClassParameters(Reader, S);
  }
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key == "name") {
      Name = base::UnquoteValue(Value);
    } else if (Key == "fixed") {
      // Words other than exactly "true" give false, without an error.
      Fixed = Value == "true";
    } else if (Key == "faces" || Key == "vertices") {
      // The copy takes the block's lines from the reader itself, so the base class resumes after
      // the closing line. A failed copy is a bad value of a known key: Err is set and the method
      // still returns true.
      if (!CopyInlineMeshBlock(*fReader, Key, Value, Pending)) Err = base::rcBadValue;
    } else {
      return false;
    }
    return true;
  }
  std::string Name;
  bool Fixed = false;
  // Both kinds of block are added to this one list, in the order they are read.
  TStringList Pending;

 private:
  base::TReadUtil* fReader = nullptr;
};

struct TRead {
  int32_t Err;
  std::string Rest;
};

// After the read, s holds the statement that ended the record, which shows how far the reader got.
TRead Read(TMeshRecord& R, const std::string& Text) {
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  R.ReadClassParameters(*reader, s);
  return {reader->Err_Code, s};
}

std::vector<std::string> Trimmed(const TStringList& L) {
  std::vector<std::string> r;
  for (int i = 0; i < L.Count(); ++i) r.push_back(Trim(L[i]));
  return r;
}

// Two blocks in one record share a single "with ge" heading, written ahead of the first. The mate
// record that follows must not reach the part, so the name stays "Box" and does not become "M".
TEST(CadInlineMesh, BlocksAreCopiedUpToTheirClosingLine) {
  model::TZQMBSObject model;
  TMeshRecord part(&model);
  const TRead r = Read(part,
                       "  name=\"Box\";\n"
                       "  vertices={\n"
                       "    0,0,0;\n"
                       "    1,0,0;\n"
                       "    0,1,0;\n"
                       "  };\n"
                       "  faces={\n"
                       "    0,1,2,3;\n"
                       "  };\n"
                       "  fixed=true;\n"
                       "with mate;\n"
                       "  name=\"M\";\n"
                       "with end;\n");
  EXPECT_EQ(r.Err, 0);
  EXPECT_EQ(part.Name, "Box");
  EXPECT_TRUE(part.Fixed);  // reading goes on after the block
  const std::vector<std::string> expected = {"with ge; type=ASC;", "vertices={", "0,0,0;", "1,0,0;", "0,1,0;", "};",
                                             "faces={", "0,1,2,3;", "};"};
  EXPECT_EQ(Trimmed(part.Pending), expected);
  // Trimmed hides the indentation, so the heading's two leading spaces are checked on the
  // untrimmed line.
  EXPECT_EQ(part.Pending[0], "  with ge; type=ASC;");
}

TEST(CadInlineMesh, FacesWithoutABraceStartAtTheCurrentLine) {
  model::TZQMBSObject model;
  TMeshRecord part(&model);
  const TRead r = Read(part,
                       "name=\"P\";\n"
                       "faces=3;\n"
                       "0,1,2;\n"
                       "};\n"
                       "fixed=true;\n"
                       "with end;\n");
  EXPECT_EQ(r.Err, 0);
  EXPECT_TRUE(part.Fixed);
  // Without a brace, the value "3" becomes the first line of the block, and the copy then begins
  // at the line the key stands on. So "faces=3;" appears again after "3;", followed by the lines
  // up to "};".
  const std::vector<std::string> expected = {"with ge; type=ASC;", "faces={", "3;", "faces=3;", "0,1,2;", "};"};
  EXPECT_EQ(Trimmed(part.Pending), expected);
}

TEST(CadInlineMesh, ABlockWithoutItsClosingLineIsAReadError) {
  model::TZQMBSObject model;
  struct TCase {
    std::string Name, Text, Rest;  // Rest: the statement the record ends at
  };
  // In the second case the text has no "with" statement at all, and the reader still gives "with
  // end" as the last one. The third shows that a failing faces block also drops the vertices block
  // that was complete.
  const std::vector<TCase> cases = {
      {"a mate record follows",
       "name=\"Box\";\nvertices={\n 0,0,0;\n 1,0,0;\nwith mate;\n name=\"M\";\n matetype=flush;\nwith end;\n", "with mate"},
      {"the text ends", "name=\"Box\";\nvertices={\n 0,0,0;\n 1,0,0;\n", "with end"},
      {"an earlier block was complete",
       "name=\"Box\";\nvertices={\n 0,0,0;\n};\nfaces={\n 0,1,2,3;\n  with end;\n", "with end"},
  };
  for (const TCase& c : cases) {
    TMeshRecord part(&model);
    const TRead r = Read(part, c.Text);
    EXPECT_EQ(r.Err, base::rcBadValue) << c.Name;
    EXPECT_EQ(part.Pending.Count(), 0) << c.Name;  // no mesh is kept
    EXPECT_EQ(part.Name, "Box") << c.Name;
    // The block's lines are passed over; the read stops at the record that
    // cut it short, not inside the block.
    EXPECT_EQ(r.Rest, c.Rest) << c.Name;
  }
}

}  // namespace
