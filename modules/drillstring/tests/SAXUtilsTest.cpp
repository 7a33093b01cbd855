// Streaming reads: the element and block names live in each parse's own
// context, the value helpers match names without regard to case, and entity
// tricks are refused as in the element tree.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "modules/drillstring/SAXUtils.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

// Collects the values of a flat item: each characters event tries the names
// of the block in turn and stops at the first that matches.
class TItemReader : public TSAXReader {
 public:
  double MD = -1;
  std::string Caption = "none";
  int32_t Type = -1;
  std::vector<std::string> Blocks;
  std::function<void()> OnCaption;

 protected:
  void StartElement(const std::string& Name, const std::vector<TSAXAttribute>&) override {
    if (Name == "Item" || Name == "Sub") Context().BlockName = Context().ElementName;
  }
  void Characters(const std::string& Text) override {
    Blocks.push_back(Context().BlockName + ":" + Context().ElementName);
    if (ReadSAXFloat(Context(), Text, "MD", MD)) return;
    if (ReadSAXString(Context(), Text, "Caption", Caption)) {
      if (OnCaption) OnCaption();
      return;
    }
    ReadSAXInteger(Context(), Text, "TYPE", Type);
  }
};

TEST(SAXReads, ValuesAreTakenByNameInAnyLetterCase) {
  TItemReader r;
  ASSERT_TRUE(r.ParseText("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Items>\n <Item>\n  <md>1500.5</md>\n"
                          "  <Caption>R&amp;D \xD1\xEA</Caption>\n  <Sub><Type>7</Type></Sub>\n </Item>\n</Items>"));
  EXPECT_EQ(r.MD, 1500.5);
  EXPECT_EQ(r.Caption, "R&D Ск");
  EXPECT_EQ(r.Type, 7);
  EXPECT_EQ(r.Blocks, (std::vector<std::string>{"item:md", "item:caption", "sub:type"}));
}

TEST(SAXReads, NamesThatDoNotMatchLeaveTheValue) {
  TSAXContext c;
  c.ElementName = "md";
  double v = 3;
  EXPECT_FALSE(ReadSAXFloat(c, "1", "TVD", v));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(ReadSAXFloat(c, "1E-5", "Md", v));
  EXPECT_EQ(v, 1e-5);
  std::string s = "kept";
  EXPECT_FALSE(ReadSAXString(c, "x", "Caption", s));
  EXPECT_EQ(s, "kept");
  int32_t i = 0;
  EXPECT_THROW(ReadSAXInteger(c, "1.5", "MD", i), EConvertError);
  try {
    ReadSAXFloat(c, "deep", "md", v);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message().find("deep"), std::string::npos);
  }
  EXPECT_EQ(v, 1e-5);
}

TEST(SAXReads, TwoReadsDoNotShareTheirNames) {
  TItemReader outer, inner;
  outer.OnCaption = [&] {
    // A second read runs while the first stands inside its Caption.
    ASSERT_TRUE(inner.ParseText("<Other><Item><MD>2</MD></Item></Other>"));
    EXPECT_EQ(outer.Context().ElementName, "caption");
    EXPECT_EQ(outer.Context().BlockName, "item");
  };
  ASSERT_TRUE(outer.ParseText("<Items><Item><Caption>A</Caption><MD>1</MD></Item></Items>"));
  EXPECT_EQ(outer.MD, 1);
  EXPECT_EQ(inner.MD, 2);
  EXPECT_EQ(inner.Caption, "none");
}

TEST(SAXReads, AHandlerErrorEndsTheParseAndReachesTheCaller) {
  TItemReader r;
  EXPECT_THROW(r.ParseText("<Items><Item><MD>x1</MD><Caption>late</Caption></Item></Items>"), EConvertError);
  EXPECT_EQ(r.Caption, "none");
}

TEST(SAXReads, MalformedAndEntityDocumentsAreRefused) {
  for (const char* text : {"<Items><Item></Items>", "",
                           "<!DOCTYPE a [<!ENTITY e \"x\">]><Items><Item><Caption>&e;</Caption></Item></Items>",
                           "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><Items><Caption>&e;</Caption></Items>"}) {
    TItemReader r;
    EXPECT_FALSE(r.ParseText(text)) << text;
    EXPECT_FALSE(r.LastError().empty());
    EXPECT_EQ(r.Caption, "none");
  }
}

}  // namespace
}  // namespace zq::modules::drillstring
