// The tool joints of a part: the lazily lowered pipe index, captions,
// copies and the "LowerToolJoint" and "UpperToolJoint" elements.

#include "modules/drillstring/string/ToolJoint.h"

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// Builds on TStringTest because parts and their pipes need the options and the material database
// that its SetUp loads.
class ToolJoint : public TStringTest {
 protected:
  // A part of three pipes.
  void ThreePipes(TDSPart& p) {
    // A new part already holds one pipe, so two more make three. The assertion keeps the indexes
    // used by the tests, up to 2, valid.
    p.Pipes().NewPipe();
    p.Pipes().NewPipe();
    ASSERT_EQ(p.PipeCount(), 3);
  }
  // Hands the root element itself to the joint, so the root's name decides whether the joint
  // accepts it. A failed parse returns from this helper only; the calling test goes on.
  static void Read(TDSPartToolJoint& j, const std::string& Xml) {
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromText(Xml));
    j.LoadFromXMLNode(doc.DocumentElement());
  }
};

TEST_F(ToolJoint, APartMakesBothOnItsFirstPipe) {
  TDSPart p;
  EXPECT_EQ(p.LowerToolJoint->Caption, base::LocalisedStrings(181356));
  EXPECT_EQ(p.UpperToolJoint->Caption, base::LocalisedStrings(181357));
  EXPECT_EQ(p.LowerToolJoint->XMLTagName, "LowerToolJoint");
  EXPECT_EQ(p.UpperToolJoint->XMLTagName, "UpperToolJoint");
  EXPECT_FALSE(p.LowerToolJoint->IsUpperToolJoint());
  EXPECT_TRUE(p.UpperToolJoint->IsUpperToolJoint());
  EXPECT_EQ(p.LowerToolJoint->PipeIndex(), 0);
  EXPECT_EQ(p.UpperToolJoint->Pipe(), p.Shaft());
  EXPECT_EQ(p.LowerToolJoint->DetailedCaption(), base::LocalisedStrings(181356) + ": " + p.Shaft()->Caption());
  // Without a part there are no pipes to point at, so the index is -1 and the pipe null.
  TDSPartToolJoint loose(nullptr);
  EXPECT_EQ(loose.XMLTagName, "Tooljoint");
  EXPECT_EQ(loose.PipeIndex(), -1);
  EXPECT_EQ(loose.Pipe(), nullptr);
}

TEST_F(ToolJoint, AnIndexBeyondThePipesIsLoweredWhenRead) {
  TDSPart p;
  ThreePipes(p);
  TDSLowerToolJoint& j = *p.LowerToolJoint;
  Read(j, "<LowerToolJoint><Caption>Pin</Caption><PipeIndex>7</PipeIndex></LowerToolJoint>");
  // The stored value has to be checked first: PipeIndex() lowers 7 to the last pipe, 3-1=2, and
  // writes that back, so the next look at the stored index finds 2.
  EXPECT_EQ(j.StoredPipeIndex(), 7);
  EXPECT_EQ(j.PipeIndex(), 2);
  EXPECT_EQ(j.StoredPipeIndex(), 2);
  // Written after the lowering, so the file gets 2 and not the 7 that was read.
  const std::string bytes = WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode r) { j.AddToXML(d, r); });
  EXPECT_NE(bytes.find("<PipeIndex>2</PipeIndex>"), std::string::npos) << bytes;
  EXPECT_EQ(j.Caption, "Pin");
}

TEST_F(ToolJoint, WithoutPipesNothingIsDefined) {
  TDSPart p;
  // Clear leaves the part without pipes, and the index then has no last pipe to be lowered to: it
  // becomes -1.
  p.Clear();
  TDSUpperToolJoint& j = *p.UpperToolJoint;
  EXPECT_EQ(j.PipeIndex(), -1);
  EXPECT_EQ(j.Pipe(), nullptr);
  EXPECT_EQ(j.DetailedCaption(), base::LocalisedStrings(181357) + ": (not defined)");
}

TEST_F(ToolJoint, OnlyItsOwnElementIsRead) {
  TDSPart p;
  ThreePipes(p);
  // Element names match without regard to case. The base class's own name, "Tooljoint", is taken
  // by neither the lower nor the upper joint.
  const struct {
    const char* Xml;
    bool Lower, Upper;  // read by which
  } cases[] = {
      {"<LowerToolJoint><Caption>X</Caption><PipeIndex>1</PipeIndex></LowerToolJoint>", true, false},
      {"<lowertooljoint><Caption>X</Caption><PipeIndex>1</PipeIndex></lowertooljoint>", true, false},
      {"<UPPERTOOLJOINT><Caption>X</Caption><PipeIndex>1</PipeIndex></UPPERTOOLJOINT>", false, true},
      {"<Tooljoint><Caption>X</Caption><PipeIndex>1</PipeIndex></Tooljoint>", false, false},
  };
  for (auto c : cases) {
    // New joints for each case, so a caption or index read in one case cannot pass for a result of
    // the next.
    TDSLowerToolJoint lo(&p);
    TDSUpperToolJoint up(&p);
    Read(lo, c.Xml);
    Read(up, c.Xml);
    EXPECT_EQ(lo.Caption == "X", c.Lower) << c.Xml;
    EXPECT_EQ(lo.StoredPipeIndex() == 1, c.Lower) << c.Xml;
    EXPECT_EQ(up.Caption == "X", c.Upper) << c.Xml;
  }
  TDSLowerToolJoint lo(&p);
  lo.SetPipeIndex(2);
  // "NULL" leaves the index at 2, and an element without a caption leaves the caption as it was.
  Read(lo, "<LowerToolJoint><PipeIndex>NULL</PipeIndex></LowerToolJoint>");
  EXPECT_EQ(lo.StoredPipeIndex(), 2);
  EXPECT_EQ(lo.Caption, base::LocalisedStrings(181356));
  Read(lo, "<LowerToolJoint><PipeIndex>-4</PipeIndex></LowerToolJoint>");
  // Lowering works at the upper end only: -4 stays -4. Pipe() then returns null and the caption
  // says so, which means callers must test the pipe and not just compare the index with -1.
  EXPECT_EQ(lo.PipeIndex(), -4);
  EXPECT_EQ(lo.Pipe(), nullptr);
  EXPECT_EQ(lo.DetailedCaption(), base::LocalisedStrings(181356) + ": (not defined)");
}

TEST_F(ToolJoint, StoredIndexesCompareAsStored) {
  TDSPart p;
  ThreePipes(p);
  TDSLowerToolJoint a(&p), b(&p);
  Read(a, "<LowerToolJoint><PipeIndex>5</PipeIndex></LowerToolJoint>");
  b.SetPipeIndex(2);
  // EqualTo compares 5 with 2 and does not lower either. Asking a for its PipeIndex() changes the
  // stored 5 to 2, and the same comparison then succeeds, so a mere read can change the outcome.
  EXPECT_FALSE(a.EqualTo(b));
  EXPECT_EQ(a.PipeIndex(), 2);
  EXPECT_TRUE(a.EqualTo(b));
}

TEST_F(ToolJoint, CopiesAndElementsRoundTrip) {
  TDSPart p;
  ThreePipes(p);
  TDSUpperToolJoint j(&p);
  j.Caption = "Box & \"NC50\"";
  // The pipe is given by pointer and kept as its place in the list, here 1.
  j.SetPipe(p.Pipes().GetPipe(1));
  EXPECT_EQ(j.PipeIndex(), 1);
  TDSUpperToolJoint c(&p);
  c.Assign(j);
  EXPECT_TRUE(c.EqualTo(j));
  // Captions compare with their case.
  c.Caption = "box & \"NC50\"";
  EXPECT_FALSE(c.EqualTo(j));
  const std::string first = WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode r) { j.AddToXML(d, r); });
  // The ampersand is written as a numeric reference, while quotes stay as they are in element
  // text.
  EXPECT_NE(first.find("<Caption>Box &#38; \"NC50\"</Caption>"), std::string::npos) << first;
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText(first));
  TDSUpperToolJoint r(&p);
  // AddToXML puts the joint below the "Part" root, so its own element has to be selected before
  // reading.
  r.LoadFromXMLNode(doc.DocumentElement().SelectNode("UpperToolJoint"));
  EXPECT_TRUE(r.EqualTo(j));
  const std::string second = WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode n) { r.AddToXML(d, n); });
  EXPECT_EQ(second, first);
}

TEST_F(ToolJoint, PartCopiesAreEqualToTheirSource) {
  TDSPart p;
  p.fCaption = "Collar";
  p.SetQuantity(4);
  p.MaxAllowableTorque = 35000;
  p.UseLocalFrictionCoefficient = true;
  p.LocalFrictionCoefficient = 0.25;
  p.SingularImageFileName = "DC.bmp";
  p.Shaft()->NewSection()->Length = 9;
  p.UpperToolJoint->Caption = "Box";
  TDSPart c;
  c.Assign(p, false);
  EXPECT_TRUE(c.EqualTo(p));
  // The copy carries no image index: it holds -1 although the image file name was copied.
  EXPECT_EQ(c.SingularImage_Index, -1);
  c.SetQuantity(3);
  EXPECT_FALSE(c.EqualTo(p));
  c.SetQuantity(4);
  c.UpperToolJoint->Caption = "box";
  EXPECT_FALSE(c.EqualTo(p));
  // Copying again undoes the changed caption, so the file name is the only difference left, and it
  // does not count in EqualTo.
  c.Assign(p, false);
  c.FileName = "other.xml";
  EXPECT_TRUE(c.EqualTo(p));
  // 4e-16 moves 0.25 by about 1e-16, a couple of steps of a double, which counts as equal. The
  // 0.2500001 below is off by 4e-7 relative and does not.
  c.LocalFrictionCoefficient = 0.25 * (1 + 4e-16);
  EXPECT_TRUE(c.EqualTo(p));
  c.LocalFrictionCoefficient = 0.2500001;
  EXPECT_FALSE(c.EqualTo(p));
}

}  // namespace
}  // namespace zq::modules::drillstring
