// The XML documents of the drill-string module: the line layout and the
// number format of the writer, the value conventions of the child readers,
// escaping on output, the refusal of entity tricks, and the save.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>

#include <libxml/tree.h>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "platform/rtl/Encoding.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;
using XmlFile = TScratchTest;

// The cases fix the double format at 15 significant digits, so 0.1 stays 0.1 while 0.1f widened to
// a double shows its own digits, 0.100000001490116. Fixed notation ends where the integer part
// would need a sixteenth digit: 123456789012345 is written out, 1e15 becomes 1E15. At the small
// end 0.0001 is still fixed and 0.00001 becomes 1E-5. The exponent carries no plus sign and no
// leading zeros.
TEST(XMLNumberFormat, GeneralFormatOfFifteenDigits) {
  struct Case {
    double Value;
    const char* Text;
  };
  const Case cases[] = {
      {1500, "1500"},
      {0.1, "0.1"},
      {double(0.1f), "0.100000001490116"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {1e15, "1E15"},
      {2.5e20, "2.5E20"},
      {123456789012345.0, "123456789012345"},
      {0, "0"},
      {-2.5, "-2.5"},
      {-0.00001, "-1E-5"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
  };
  for (const Case& c : cases) EXPECT_EQ(XMLFloatText(c.Value), c.Text) << c.Value;
}

TEST(XMLNumberFormat, WritersUseTheGeneralFormat) {
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("Root");
  doc.SetDocumentElement(root);
  AddXMLFloat(doc, root, "D", 0.1);
  // The single must not go through the double format. Widened first, 0.1f would be written as
  // 0.100000001490116, the text the double cases above expect.
  AddXMLSingle(doc, root, "S", 0.1f);
  AddXMLInteger(doc, root, "I", -42);
  AddXMLBoolean(doc, root, "B", true);
  AddXMLBoolean(doc, root, "F", false);
  EXPECT_EQ(root.SelectNode("D").TextContent(), "0.1");
  EXPECT_EQ(root.SelectNode("S").TextContent(), "0.1");
  EXPECT_EQ(root.SelectNode("I").TextContent(), "-42");
  EXPECT_EQ(root.SelectNode("B").TextContent(), "true");
  EXPECT_EQ(root.SelectNode("F").TextContent(), "false");
}

// A document <Item><V>Text</V></Item>.
struct TOneChildText {
  TXMLDocument Doc;
  TXMLNode Root;
  explicit TOneChildText(const std::string& Text) {
    // EXPECT_TRUE is used because the ASSERT macros return from the function and cannot be used in
    // a constructor; a failed load is therefore reported while the test goes on. Text is pasted
    // into the markup as it stands, so callers must pass it already escaped.
    EXPECT_TRUE(Doc.LoadFromText("<Item><V>" + Text + "</V></Item>"));
    Root = Doc.DocumentElement();
  }
};

// Single values: the fewest significant digits that read back to the same
// single, in the layout of the double format (fixed up to 15 integer digits
// and down to 1e-4, otherwise "E" without leading zeros).
TEST(XMLNumberFormat, SinglesWriteTheirShortestText) {
  struct Case {
    float Value;
    const char* Text;
  };
  // The digit count follows the value: 0.4f needs one digit, a third needs eight (0.33333334), and
  // 1.4e-45f, the smallest subnormal, is told from its neighbours by 1E-45 alone. Negative zero
  // loses its sign, which still compares equal when read back. Trailing zeros are filled in for
  // fixed notation, as in 20000000.
  const Case cases[] = {
      {0.4f, "0.4"},
      {0.01f, "0.01"},
      {0.1f, "0.1"},
      {350.0f, "350"},
      {15000.0f, "15000"},
      {200000.0f, "200000"},
      {2e7f, "20000000"},
      {1.5e6f, "1500000"},
      {-2.5f, "-2.5"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-5"},
      {1.5e-7f, "1.5E-7"},
      {1e15f, "1E15"},
      {2.5e20f, "2.5E20"},
      {16777216.0f, "16777216"},
      {16777217.0f, "16777216"},  // not representable: the nearest single
      {1.0f / 3.0f, "0.33333334"},
      {3.4028235e38f, "3.4028235E38"},
      {1.17549435e-38f, "1.1754944E-38"},
      {1.4e-45f, "1E-45"},
      {10.471975511966f, "10.471975"},
  };
  for (const Case& c : cases) EXPECT_EQ(XMLSingleText(c.Value), c.Text) << c.Value;
}

TEST(XMLNumberFormat, SingleTextsReadBackToTheSameSingle) {
  // Every pattern of a band of singles, across the decades, both signs.
  uint32_t bits = 0x00000001u;
  int checked = 0;
  // The step 0x000f4243 is 1000003, so the loop takes 2140 samples of the bit patterns, from 1
  // (the smallest subnormal) to just below 0x7f800000, which is infinity. Zero, infinities and
  // NaNs stay out, so plain equality is a valid check for each sample.
  for (; bits < 0x7f800000u; bits += 0x000f4243u) {
    for (uint32_t sign : {0u, 0x80000000u}) {
      float v = 0;
      const uint32_t b = bits | sign;
      // Copying the bytes is the defined way to view an integer's bits as a float; a pointer cast
      // would break the aliasing rules.
      std::memcpy(&v, &b, sizeof v);
      const std::string t = XMLSingleText(v);
      TOneChildText doc(t);
      float back = 0;
      ASSERT_TRUE(ReadXMLSingle(back, doc.Root, "V")) << t;
      ASSERT_EQ(back, v) << t;
      // Nine significant digits are enough to identify any single, so the widest text is a fixed
      // one: a sign and fifteen integer digits make 16 characters.
      ASSERT_LE(t.size(), 16u) << t;
      ++checked;
    }
  }
  // Two signs for each of the 2140 patterns give 4280 checks. The bound catches a changed step or
  // limit that would leave the loop nearly empty.
  EXPECT_GT(checked, 4000);
}

TEST(XMLNumberFormat, SinglesOfTheEarlierWidenedTextsReadUnchanged) {
  // Files written before single values had their own text carry the
  // widened double's 15 digits; they read to the same singles.
  struct Case {
    const char* Text;
    float Value;
  };
  const Case cases[] = {
      {"0.400000005960464", 0.4f},
      {"0.00999999977648258", 0.01f},
      {"0.100000001490116", 0.1f},
      {"0.333333343267441", 1.0f / 3.0f},
      {"10.4719753265381", 10.471975511966f},
      {"1.40129846432482E-45", 1.4e-45f},
  };
  for (const Case& c : cases) {
    TOneChildText doc(c.Text);
    float v = 0;
    ASSERT_TRUE(ReadXMLSingle(v, doc.Root, "V"));
    EXPECT_EQ(v, c.Value) << c.Text;
    // Saving a value read from such a text gives the short form: 0.400000005960464 reads as 0.4f
    // and is written as 0.4.
    EXPECT_EQ(XMLSingleText(v), XMLSingleText(c.Value));
  }
}

// A document with one element MD (or Type ...) of the given text.
struct TOneChild {
  TXMLDocument Doc;
  TXMLNode Root;
  explicit TOneChild(const std::string& Name, const std::string& Text) {
    // Name goes into both tags and Text between them without escaping, so an empty Text gives an
    // element that is present but has no content.
    EXPECT_TRUE(Doc.LoadFromText("<Item><" + Name + ">" + Text + "</" + Name + "></Item>"));
    Root = Doc.DocumentElement();
  }
};

TEST(XMLReaders, RealsNeverFailAndNullTextsReadAsZero) {
  struct Case {
    const char* Text;
    double Expected;
  };
  // The null value is recognised by its spelling, not its number: "-999.25" reads as zero, while
  // "-999.250" is the same number in another text and reads as -999.25. Texts that are no number,
  // the empty one included, also give zero, and blanks around a number are ignored.
  const Case cases[] = {{"-999.25", 0}, {"NULL", 0},     {"depth", 0},  {"", 0},         {"1500", 1500},
                        {"1E-5", 1e-5}, {"-2.5", -2.5},  {" 7.5 ", 7.5}, {"null", 0},    {"-999.250", -999.25}};
  for (const Case& c : cases) {
    TOneChild d("MD", c.Text);
    // The start values 123 and 5 occur in no expected result, so a zero found afterwards was
    // written by the reader and not left over.
    double v = 123;
    EXPECT_TRUE(ReadXMLFloat(v, d.Root, "MD")) << c.Text;
    EXPECT_EQ(v, c.Expected) << c.Text;
    float s = 5;
    EXPECT_TRUE(ReadNodeSingle(d.Root, "MD", s));
    EXPECT_EQ(s, static_cast<float>(c.Expected));
  }
  // With the element absent the reader returns false and leaves the variable alone, so a caller
  // can put a default there beforehand. A null text differs: it returns true and overwrites the
  // variable with zero.
  TOneChild d("Other", "1");
  double v = 123;
  EXPECT_FALSE(ReadXMLFloat(v, d.Root, "MD"));
  EXPECT_EQ(v, 123);
}

TEST(XMLReaders, IntegersBooleansAndColours) {
  {
    // For an integer NULL means no value: the result is false and 7 stays. The real readers
    // instead return true and store zero for the same text.
    TOneChild d("Type", "NULL");
    int32_t v = 7;
    EXPECT_FALSE(ReadXMLInteger(v, d.Root, "Type"));
    EXPECT_EQ(v, 7);
  }
  {
    TOneChild d("Type", "-12");
    int32_t v = 7;
    EXPECT_TRUE(ReadNodeInteger(d.Root, "Type", v));
    EXPECT_EQ(v, -12);
  }
  struct BoolCase {
    const char* Text;
    bool Expected;
  };
  // The words are accepted in any mix of case, and numbers count as true when they are not zero.
  // "0.0" is accepted as false, so the number need not be written as an integer.
  for (const BoolCase& c : {BoolCase{"true", true}, {"FALSE", false}, {"True", true}, {"0", false}, {"2", true},
                            {"-1", true}, {"0.0", false}}) {
    TOneChild d("On", c.Text);
    // Starting from the opposite of the expected value shows that the reader really stored its
    // result.
    bool b = !c.Expected;
    EXPECT_TRUE(ReadXMLBoolean(b, d.Root, "On")) << c.Text;
    EXPECT_EQ(b, c.Expected) << c.Text;
  }
  // A colour may be written in decimal or in hexadecimal with a leading dollar sign; both texts
  // here stand for 255.
  for (const char* t : {"255", "$FF"}) {
    TOneChild d("Color", t);
    uint32_t c = 0;
    EXPECT_TRUE(ReadXMLColor(c, d.Root, "Color"));
    EXPECT_EQ(c, 255u);
  }
}

TEST(XMLReaders, BadIntegerBooleanOrColourRaisesNamingTheText) {
  struct Case {
    const char* Name;
    const char* Text;
  };
  for (const Case& c : {Case{"Type", "twelve"}, {"On", "yes"}, {"Color", "reddish"}, {"Type", "1.5"}}) {
    TOneChild d(c.Name, c.Text);
    int32_t i = 0;
    bool b = false;
    uint32_t col = 0;
    // Each case runs the one reader that matches its element name. ADD_FAILURE is reached when
    // that reader returns without raising, so "1.5" must be refused as an integer and not rounded
    // or cut. An exception of another type is not caught here and fails the test through the
    // framework.
    try {
      if (std::string(c.Name) == "Type") ReadXMLInteger(i, d.Root, c.Name);
      if (std::string(c.Name) == "On") ReadXMLBoolean(b, d.Root, c.Name);
      if (std::string(c.Name) == "Color") ReadXMLColor(col, d.Root, c.Name);
      ADD_FAILURE() << c.Text << " converted";
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message().find(c.Text), std::string::npos) << e.Message();
    }
  }
}

TEST(XMLReaders, TextsUnescapeTheAmpersandReference) {
  TXMLDocument doc;
  // In the file "&#38;#38;" is the text "&#38;", which reads as "&".
  ASSERT_TRUE(doc.LoadFromText("<I><A>R&#38;D</A><B>x&#38;#38;y</B><C>&lt;&amp;&gt;</C><D></D></I>"));
  std::string s = "untouched";
  EXPECT_TRUE(ReadXMLString(s, doc.DocumentElement(), "A"));
  EXPECT_EQ(s, "R&D");
  EXPECT_TRUE(ReadNodeString(doc.DocumentElement(), "B", s));
  EXPECT_EQ(s, "x&y");
  EXPECT_TRUE(ReadXMLString(s, doc.DocumentElement(), "C"));
  EXPECT_EQ(s, "<&>");
  // An empty element is present, so the reader returns true and clears the text left from C; the
  // missing element E below returns false and leaves the variable as it was.
  EXPECT_TRUE(ReadXMLString(s, doc.DocumentElement(), "D"));
  EXPECT_EQ(s, "");
  s = "kept";
  EXPECT_FALSE(ReadXMLString(s, doc.DocumentElement(), "E"));
  EXPECT_EQ(s, "kept");
  EXPECT_EQ(XMLUnescape("a&#38;b&#38;"), "a&b&");
}

TEST_F(XmlFile, AbridgedWellboreIsWrittenByteForByte) {
  TXMLDocument doc;
  TXMLNode wb = doc.CreateElement("Wellbore");
  doc.SetDocumentElement(wb);
  AddXMLString(doc, wb, "Caption", "Скважина 1");
  TXMLNode intervals = wb.AppendChild(doc.CreateElement("Intervals"));
  TXMLNode interval = intervals.AppendChild(doc.CreateElement("Interval"));
  AddXMLFloat(doc, interval, "MD", 1500);
  AddXMLString(doc, interval, "Name", "");
  // The test does not create the folders "sub" and "deeper"; the save has to make them on its way
  // to the file.
  fs::path file = Root / "sub" / "deeper" / "wellbore.xml";
  ASSERT_TRUE(SaveXMLToFile(file.string(), doc.DocumentElement()));
  // Comparing bytes also pins what an XML parser would hide: the header line, the line ends, the
  // indentation and the code page of the Cyrillic caption.
  EXPECT_EQ(ReadAll(file), ReadAll(fs::path(ZQ_TEST_DATA_DIR) / "abridged_wellbore.xml"));
  EXPECT_TRUE(XmllintAccepts(file));
  // Read back through the element tree.
  TXMLDocument back;
  ASSERT_TRUE(back.LoadFromFile(file.string()));
  std::string caption;
  EXPECT_TRUE(ReadXMLString(caption, back.DocumentElement(), "Caption"));
  EXPECT_EQ(caption, "Скважина 1");
  double md = 0;
  EXPECT_TRUE(ReadXMLFloat(md, back.DocumentElement().SelectNode("Intervals").SelectNode("Interval"), "MD"));
  EXPECT_EQ(md, 1500);
}

TEST(XMLLineWriter, LayoutOfEmptyMixedAndNonElementNodes) {
  // An empty node is valid input and gives the header and its line break alone.
  EXPECT_EQ(XMLFileBytes(TXMLNode()), std::string(XMLFileHeader) + "\r\n");
  TXMLDocument doc;
  // Elements that hold only elements put each child on its own line, one blank deeper per level,
  // so Q under P gets two blanks. M holds text, so it stays on one line with the joined text of
  // everything inside it, and the tags of C are not written. The comment node gets a line of its
  // own without indentation.
  ASSERT_TRUE(doc.LoadFromText("<R a=\"1\" b=\"x\"><E/><M>head<C>inner</C>tail</M><!--note--><P><Q k=\"v\"/></P></R>"));
  EXPECT_EQ(XMLFileBytes(doc.DocumentElement()),
            std::string(XMLFileHeader) +
                "\r\n<R a=\"1\" b=\"x\">\r\n <E/>\r\n <M>headinnertail</M>\r\n<!--note-->\r\n <P>\r\n  <Q k=\"v\"/>\r\n "
                "</P>\r\n</R>\r\n");
  EXPECT_EQ(RepeatString("ab", 3), "ababab");
  EXPECT_EQ(RepeatString("ab", 0), "");
  EXPECT_EQ(RepeatString("ab", -2), "");
}

// Elements and attributes of a namespace keep their prefixes, and the
// namespace declarations (the default one too) stay on their element, so a
// document read and written again reads back to the same names and
// namespaces.
TEST(XMLLineWriter, NamespacePrefixesAndDeclarationsAreWritten) {
  const std::string text =
      "<a:Root xmlns:a=\"urn:a\" xmlns=\"urn:d\" a:k=\"1\" plain=\"2\"><a:Item>5</a:Item><Free/>"
      "<b:Deep xmlns:b=\"urn:b &amp; c\"><b:Leaf b:u=\"x\"/></b:Deep></a:Root>";
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText(text));
  const std::string bytes = XMLFileBytes(doc.DocumentElement());
  EXPECT_EQ(bytes, std::string(XMLFileHeader) +
                       "\r\n<a:Root xmlns:a=\"urn:a\" xmlns=\"urn:d\" a:k=\"1\" plain=\"2\">\r\n <a:Item>5</a:Item>\r\n"
                       " <Free/>\r\n <b:Deep xmlns:b=\"urn:b &#38; c\">\r\n  <b:Leaf b:u=\"x\"/>\r\n </b:Deep>\r\n"
                       "</a:Root>\r\n");
  TXMLDocument back;
  ASSERT_TRUE(back.LoadFromText(bytes)) << back.LastError();
  // The same names and namespaces as read at first.
  const auto href = [](TXMLNode n) {
    // In libxml2 the ns pointer of a node outside any namespace is null, so it is tested before
    // the address is read; such a node gives an empty string.
    return n.Handle()->ns ? std::string(reinterpret_cast<const char*>(n.Handle()->ns->href)) : std::string();
  };
  TXMLNode root = back.DocumentElement();
  EXPECT_EQ(href(root), "urn:a");
  EXPECT_EQ(root.Attribute("plain"), "2");
  // The line breaks and blanks of the written layout are read back as text nodes, so elements are
  // every second sibling: the first child is white space and the next one is a:Item. The longer
  // NextSibling chains below step over the same nodes.
  TXMLNode item = root.FirstChild().NextSibling();
  ASSERT_TRUE(item);
  EXPECT_EQ(item.NodeName(), "Item");
  EXPECT_EQ(href(item), "urn:a");
  // Free has no prefix and so belongs to the default namespace declared on the root. Losing that
  // declaration on output would leave this address empty.
  EXPECT_EQ(href(item.NextSibling().NextSibling()), "urn:d");
  TXMLNode deep = item.NextSibling().NextSibling().NextSibling().NextSibling();
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep.QualifiedName(), "b:Deep");
  // Just the declaration made on this element is listed, not the two inherited from the root, and
  // its value comes back with a plain ampersand though the file holds "&#38;".
  EXPECT_EQ(deep.NamespaceDeclarations(),
            (std::vector<std::pair<std::string, std::string>>{{"xmlns:b", "urn:b & c"}}));
}

TEST_F(XmlFile, MarkupCyrillicGreekAndCjkRoundTripThroughAFile) {
  // The carriage return, line feed and tab are here because XML parsers normalise them: literal
  // ones in an attribute become blanks, and a literal CR LF in element text becomes a single LF.
  // They come back unchanged only if the writer puts the endangered ones out as character
  // references.
  const std::string caption = "Bit <12 1/4\"> & \"PDC\" — Долото βγδ 钻头 &#38; end\r\nsecond\tline";
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("Part");
  doc.SetDocumentElement(root);
  root.SetAttribute("caption", caption);
  AddXMLString(doc, root, "Caption", caption);
  fs::path file = Root / "part.xml";
  ASSERT_TRUE(SaveXMLToFile(file.string(), root));
  EXPECT_TRUE(XmllintAccepts(file));
  std::string bytes = ReadAll(file);
  // The ampersand as "&#38;", and the letters windows-1251 lacks as
  // numeric references (β is U+03B2, 钻 U+94BB).
  EXPECT_NE(bytes.find("Bit &lt;12 1/4\"&gt; &#38; \"PDC\""), std::string::npos);
  EXPECT_NE(bytes.find("&#946;"), std::string::npos);
  EXPECT_NE(bytes.find("&#38075;"), std::string::npos);
  // Letters that windows-1251 does have are written as its single bytes, not as references or
  // UTF-8.
  EXPECT_NE(bytes.find(Utf8ToAnsi("Долото", 1251)), std::string::npos);
  TXMLDocument back;
  ASSERT_TRUE(back.LoadFromFile(file.string()));
  // The element text passes XMLUnescape ("&#38;" in the value reads "&");
  // the attribute is the raw value.
  std::string read;
  ASSERT_TRUE(ReadXMLString(read, back.DocumentElement(), "Caption"));
  EXPECT_EQ(read, XMLUnescape(caption));
  EXPECT_EQ(back.DocumentElement().Attribute("caption"), caption);
  // This text has no "&#38;" of its own, so XMLUnescape has nothing to change and the value must
  // come back exactly. The save replaces the first file, and loading into the same document
  // replaces its earlier tree.
  const std::string plain = "Bit <12 1/4\"> & \"PDC\" — Долото βγδ 钻头";
  TXMLDocument d2;
  TXMLNode r2 = d2.CreateElement("Part");
  d2.SetDocumentElement(r2);
  AddXMLString(d2, r2, "Caption", plain);
  ASSERT_TRUE(SaveXMLToFile(file.string(), r2));
  ASSERT_TRUE(back.LoadFromFile(file.string()));
  ASSERT_TRUE(ReadXMLString(read, back.DocumentElement(), "Caption"));
  EXPECT_EQ(read, plain);
}

TEST_F(XmlFile, SaveReportsAFolderThatCannotBeMadeAndKeepsTheOldFile) {
  TMessageLog log;
  // An ordinary file takes the name "plain", so no folder can be made beneath it and the save to
  // plain/sub/x.xml must fail.
  WriteAll(Root / "plain", "a file, no folder");
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("R");
  doc.SetDocumentElement(root);
  std::string bad = (Root / "plain" / "sub" / "x.xml").string();
  EXPECT_FALSE(SaveXMLToFile(bad, root));
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_NE(log.Requests[0].Text.find(bad), std::string::npos);
  EXPECT_EQ(log.Requests[0].Type, platform::mtError);
  // A target that cannot be replaced (a folder) stays as it was.
  fs::create_directories(Root / "taken" / "inside");
  // The target is a folder with something in it, which a file cannot replace. This reaches the
  // failure at the last step, where the parent folder exists and can be written to.
  EXPECT_FALSE(SaveXMLToFile((Root / "taken").string(), root));
  EXPECT_EQ(log.Requests.size(), 2u);
  EXPECT_TRUE(fs::is_directory(Root / "taken" / "inside"));
  // The two entries are "plain" and "taken"; a third would be a temporary file left behind by a
  // failed save.
  EXPECT_EQ(std::distance(fs::directory_iterator(Root), fs::directory_iterator()), 2);
}

// A control character that XML cannot carry (in an element's text or an
// attribute) stops the save before anything is written: the message names
// the file, the element and the character's code, and the old file stays;
// tab, line feed and carriage return are written and read back.
TEST_F(XmlFile, AControlCharacterInATextStopsTheSaveAndKeepsTheOldFile) {
  const fs::path file = Root / "part.xml";
  TXMLDocument good;
  TXMLNode g = good.CreateElement("Part");
  good.SetDocumentElement(g);
  AddXMLString(good, g, "Caption", "tab\there\r\nline");
  ASSERT_TRUE(SaveXMLToFile(file.string(), g));
  // The bytes of a good save are kept so that each refused save below can be compared with them.
  const std::string before = ReadAll(file);
  TXMLDocument back;
  ASSERT_TRUE(back.LoadFromFile(file.string()));
  std::string read;
  ASSERT_TRUE(ReadXMLString(read, back.DocumentElement(), "Caption"));
  EXPECT_EQ(read, "tab\there\r\nline");
  struct TCase {
    bool Attribute;
    char Code;
  } cases[] = {{false, 1}, {false, 0x1f}, {true, 0x0b}, {true, 0x07}};
  for (const TCase& c : cases) {
    // A fresh log for each case lets the test ask for exactly one message per refused save.
    TMessageLog log;
    TXMLDocument doc;
    TXMLNode root = doc.CreateElement("Part");
    doc.SetDocumentElement(root);
    // Adding a char appends the character itself, so the text holds the raw control code and not
    // its number.
    const std::string text = std::string("Bit ") + c.Code + " 8.5";
    if (c.Attribute)
      root.SetAttribute("caption", text);
    else
      AddXMLString(doc, AddXMLElement(doc, root, "Sections", ""), "Caption", text);
    EXPECT_FALSE(SaveXMLToFile(file.string(), root)) << int(c.Code);
    ASSERT_EQ(log.Requests.size(), 1u);
    const std::string& m = log.Requests[0].Text;
    EXPECT_NE(m.find(file.string()), std::string::npos) << m;
    // The message names the element nearest to the fault: the one that carries the attribute, or
    // the inner Caption and not the Sections or Part around it.
    EXPECT_NE(m.find(c.Attribute ? "<Part>" : "<Caption>"), std::string::npos) << m;
    // The code is given in decimal, so 0x1f appears as 31. The blank before and the comma after
    // keep code 1 from matching inside 31 or 11.
    EXPECT_NE(m.find(" " + std::to_string(int(c.Code)) + ","), std::string::npos) << m;
    EXPECT_EQ(log.Requests[0].Type, platform::mtError);
    EXPECT_EQ(ReadAll(file), before);
  }
}

TEST_F(XmlFile, UnreadableOrMalformedFilesAreRefusedWithTheLoadMessage) {
  TMessageLog log;
  WriteAll(Root / "broken.xml", "<Wellbore><Caption>x</Wellbore>");
  WriteAll(Root / "empty.xml", "");
  // The third name is not written by the test, so the loop covers bad markup, an empty file and a
  // missing file, which all lead to the same message.
  for (std::string name : {"broken.xml", "empty.xml", "missing.xml"}) {
    TXMLDocument doc;
    std::string file = (Root / name).string();
    EXPECT_FALSE(LoadXMLDocument(doc, file));
    EXPECT_FALSE(doc.DocumentElement());
    // This stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(log.Requests.empty());
    EXPECT_EQ(log.Requests.back().Text, "Cannot load " + file +
                                             "! Likely reasons are as follows:\r\n - file corrupted;\r\n - file not "
                                             "found;\r\n - no necessary rights granted.");
  }
  EXPECT_EQ(log.Requests.size(), 3u);
}

TEST_F(XmlFile, EntityExpansionAndExternalEntitiesAreRefused) {
  WriteAll(Root / "secret.txt", "TOPSECRET");
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
  // Each level repeats the one before it ten times: lol1 stands for ten copies of "lol", lol2 for
  // a hundred, and lol9 for 10^9 copies, about 3 GB of text from a document of a few lines. The
  // load must therefore be refused without expanding it.
  laughs += " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
  for (int i = 2; i <= 9; ++i)
    laughs += " <!ENTITY lol" + std::to_string(i) + " \"" + [&] {
      std::string s;
      for (int k = 0; k < 10; ++k) s += "&lol" + std::to_string(i - 1) + ";";
      return s;
    }() + "\">\n";
  laughs += "]>\n<Wellbore><Caption>&lol9;</Caption></Wellbore>\n";
  // A general entity that refers to a local file and is used in element text.
  const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE w [<!ENTITY xxe SYSTEM \"file://" +
                               (Root / "secret.txt").string() + "\">]>\n<Wellbore><Caption>&xxe;</Caption></Wellbore>\n";
  // A parameter entity is used inside the document type itself, so it would be read even though no
  // element refers to it.
  const std::string parameter = "<?xml version=\"1.0\"?>\n<!DOCTYPE w [<!ENTITY % p SYSTEM \"file://" +
                                (Root / "secret.txt").string() + "\"> %p;]>\n<Wellbore/>\n";
  const std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE Wellbore SYSTEM \"file://" +
                          (Root / "secret.txt").string() + "\">\n<Wellbore><Caption>a</Caption></Wellbore>\n";
  for (const std::string& text : {laughs, external, parameter}) {
    TXMLDocument doc;
    EXPECT_FALSE(doc.LoadFromText(text));
    EXPECT_FALSE(doc.DocumentElement());
  }
  // A document type without entities reads; its external subset is never
  // loaded.
  TXMLDocument doc;
  // The document type alone does not cause a refusal: the load succeeds, and the check that
  // follows shows that nothing from the file it names reached the text.
  ASSERT_TRUE(doc.LoadFromText(dtd));
  EXPECT_EQ(doc.DocumentElement().TextContent().find("TOPSECRET"), std::string::npos);
}

TEST(XMLTree, NamesThatAreNoXmlNamesRaise) {
  TXMLDocument doc;
  // A name may not contain a blank, be empty or, as with the attribute below, start with a digit.
  // Raising at creation keeps such a name from reaching a saved file.
  EXPECT_THROW(doc.CreateElement("two words"), EXMLError);
  EXPECT_THROW(doc.CreateElement(""), EXMLError);
  TXMLNode e = doc.CreateElement("E");
  EXPECT_THROW(e.SetAttribute("1x", "v"), EXMLError);
  // A node belongs to the document that created it, and appending it to a node of another document
  // raises instead of moving it over.
  TXMLDocument other;
  EXPECT_THROW(e.AppendChild(other.CreateElement("F")), EXMLError);
}

}  // namespace
}  // namespace zq::modules::drillstring
