// The XML form of a graph window's settings: the defaults, a document
// xmllint accepts, round trips, and the reading rules of each kind.

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QTextStream>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "graphs/base/CusGrWin.h"
#include "platform/rtl/Exception.h"

using namespace zq;
using namespace zq::graphs;

namespace {

// Gives Root back as a handle into the returned document. Qt deletes the node tree together with
// its QDomDocument, so the caller must hold the result for as long as it uses Root, even where the
// variable looks unused.
QDomDocument Saved(const TZQCustomGraphSettings& S, QDomElement& Root) {
  QDomDocument doc;
  Root = doc.createElement("root");
  doc.appendChild(Root);
  S.SaveToXML(doc, Root);
  return doc;
}

// A missing element gives a null QDomElement, whose text is empty, so a caller cannot tell a
// missing child from an empty one.
std::string Child(const QDomElement& Root, const char* Name) {
  return Root.firstChildElement("ZQCustomGraphSettings").firstChildElement(Name).text().toStdString();
}

// A document whose settings element holds the given children.
QDomDocument WithChildren(const std::string& Children, QDomElement& Root) {
  // Children is pasted in as markup, not escaped, so it must be well-formed XML by itself.
  QDomDocument doc;
  doc.setContent(QString::fromStdString("<root><ZQCustomGraphSettings>" + Children +
                                        "</ZQCustomGraphSettings></root>"));
  Root = doc.documentElement();
  return doc;
}

TEST(GraphSettingsXml, DefaultsGiveFortyFiveElementsThatXmllintAccepts) {
  TZQCustomGraphSettings s;
  QDomElement root;
  QDomDocument doc = Saved(s, root);
  const QDomElement e = root.firstChildElement("ZQCustomGraphSettings");
  ASSERT_FALSE(e.isNull());
  // The count together with the first and the last tag pins the written sequence. A new setting
  // changes the count and must be added here as well.
  EXPECT_EQ(e.childNodes().count(), 45);
  EXPECT_EQ(e.firstChildElement().tagName().toStdString(), "GraphCaption");
  EXPECT_EQ(e.lastChildElement().tagName().toStdString(), "DrillingMode");
  // Colours are written as decimal numbers: 16711680 is 0xFF0000.
  EXPECT_EQ(Child(root, "FontColor"), "16711680");
  EXPECT_EQ(Child(root, "Square"), "false");
  EXPECT_EQ(Child(root, "ManualStepX"), "0.1");
  EXPECT_EQ(Child(root, "PrnOrientation"), "1");
  EXPECT_EQ(Child(root, "FontName"), "MS Sans Serif");
  EXPECT_EQ(Child(root, "OfsLeft"), "30");

  // The process number keeps test processes that run at the same time from sharing one file.
  const std::string file = std::filesystem::temp_directory_path() / ("zq_settings_" + std::to_string(::getpid()) + ".xml");
  {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The temporary stream dies at the end of this statement and so flushes its text into f. The
    // block then closes f, so that xmllint below reads a complete file.
    QTextStream(&f) << doc.toString();
  }
  // Where xmllint is not installed the check is left out, and the test rests on the element checks
  // above.
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0)
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
  std::filesystem::remove(file);
}

TEST(GraphSettingsXml, WriteThenReadKeepsEveryField) {
  // A fixed seed, so that a failing round can be repeated with the same values.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> real(-1e6, 1e6);
  std::uniform_int_distribution<int> integer(-1000, 1000);
  for (int round = 0; round < 20; ++round) {
    TZQCustomGraphSettings a;
    a.gwsGraphCaption = "Forces & moments " + std::to_string(round);
    a.gwsXMin = real(rng);
    // Scaled down to at most 0.001 in size, so that small numbers go through the text form as well
    // as large ones.
    a.gwsXMax = real(rng) * 1e-9;
    // The flags change with periods 2, 3 and 4, so one flag stored in another's place shows up.
    // Round 3, for example, has square and logarithmic true but the automatic step false.
    a.gwsSquare = round % 2;
    a.gwsXAxisLogarithmicScale = round % 3 == 0;
    a.gwsAutoStepY = round % 4 == 0;
    // Thirds have no finite decimal form, so this value comes back only if the text carries enough
    // digits.
    a.gwsManualStepX = 1.0 / 3 * round;
    a.gwsManualScaleY = integer(rng);
    a.gwsFrameWidth = integer(rng);
    a.gwsGridStyleSolid = true;
    a.gwsFontSize = 11;
    a.gwsFontName = "DejaVu Sans";
    a.gwsGridColor = 0x123456;
    a.gwsOffsetColor = 0;
    a.gwsOfsBottom = integer(rng);
    a.gwsPrnOfsTop = real(rng);
    a.gwsPrnOrientation = round % 2 ? poPortrait : poLandscape;
    a.gwsLegendY = "F, N";
    a.gwsAbscissaMirror = true;
    a.gwsDrillingMode = round % 2 == 1;
    QDomElement root;
    QDomDocument doc = Saved(a, root);
    // Through the document's text, as a file would carry it.
    QDomDocument again;
    ASSERT_TRUE(again.setContent(doc.toString()));
    TZQCustomGraphSettings b;
    // b starts from the defaults, not from a, so a field that the document fails to carry keeps
    // its default and differs below.
    b.SetDefault();
    b.LoadFromXMLNode(again.documentElement());
    EXPECT_EQ(b.gwsGraphCaption, a.gwsGraphCaption);
    // The bound is relative: for 500000 it allows 5e-9. Fifteen significant digits stay within it,
    // since they are off by at most 5e-15 of the value; twelve would not.
    EXPECT_NEAR(b.gwsXMin, a.gwsXMin, 1e-14 * std::fabs(a.gwsXMin));
    EXPECT_NEAR(b.gwsXMax, a.gwsXMax, 1e-14 * std::fabs(a.gwsXMax));
    // An absolute bound here, because round 0 gives a step of 0, for which a relative bound would
    // shrink to nothing. The largest step is 19/3.
    EXPECT_NEAR(b.gwsManualStepX, a.gwsManualStepX, 1e-14);
    EXPECT_NEAR(b.gwsPrnOfsTop, a.gwsPrnOfsTop, 1e-14 * std::fabs(a.gwsPrnOfsTop));
    EXPECT_EQ(b.gwsSquare, a.gwsSquare);
    EXPECT_EQ(b.gwsXAxisLogarithmicScale, a.gwsXAxisLogarithmicScale);
    EXPECT_EQ(b.gwsAutoStepY, a.gwsAutoStepY);
    EXPECT_EQ(b.gwsManualScaleY, a.gwsManualScaleY);
    EXPECT_EQ(b.gwsFrameWidth, a.gwsFrameWidth);
    EXPECT_EQ(b.gwsGridStyleSolid, a.gwsGridStyleSolid);
    EXPECT_EQ(b.gwsFontSize, a.gwsFontSize);
    EXPECT_EQ(b.gwsFontName, a.gwsFontName);
    EXPECT_EQ(b.gwsGridColor, a.gwsGridColor);
    EXPECT_EQ(b.gwsOffsetColor, a.gwsOffsetColor);
    EXPECT_EQ(b.gwsOfsBottom, a.gwsOfsBottom);
    EXPECT_EQ(b.gwsPrnOrientation, a.gwsPrnOrientation);
    EXPECT_EQ(b.gwsLegendY, a.gwsLegendY);
    EXPECT_EQ(b.gwsAbscissaMirror, a.gwsAbscissaMirror);
    EXPECT_EQ(b.gwsDrillingMode, a.gwsDrillingMode);
  }
  // The ampersand travels as "&#38;", escaped once more by the document.
  TZQCustomGraphSettings a;
  a.gwsGraphCaption = "A&B";
  QDomElement root;
  QDomDocument doc = Saved(a, root);
  EXPECT_EQ(Child(root, "GraphCaption"), "A&#38;B");
  EXPECT_NE(doc.toString().toStdString().find("A&amp;#38;B"), std::string::npos);
}

TEST(GraphSettingsXml, ReadingRulesOfEachKind) {
  struct TCase {
    const char* Children;
    double XMin;
    int OfsTop;
    bool Square;
    TColor FontColor;
  };
  // Each row holds the values expected after reading over XMin 3, OfsTop 7 and clRed. A real given
  // as NULL, -999.25 or a non-number becomes 0, while an integer given as NULL keeps its 7. A
  // field without an element keeps what it had, as the 3 in the later rows shows.
  const TCase cases[] = {
      {"<XMin>NULL</XMin><OfsTop>NULL</OfsTop>", 0, 7, false, ui::clRed},
      {"<XMin>-999.25</XMin>", 0, 7, false, ui::clRed},
      {"<XMin>abc</XMin>", 0, 7, false, ui::clRed},
      {"<XMin>2.5e3</XMin><OfsTop>12</OfsTop>", 2500, 12, false, ui::clRed},
      {"<Square>TRUE</Square>", 3, 7, true, ui::clRed},
      {"<Square>1</Square>", 3, 7, true, ui::clRed},
      {"<Square>0</Square>", 3, 7, false, ui::clRed},
      {"<FontColor>clBlue</FontColor>", 3, 7, false, ui::clBlue},
      {"<FontColor>255</FontColor>", 3, 7, false, TColor(255)},
  };
  for (const TCase& c : cases) {
    TZQCustomGraphSettings s;
    s.gwsXMin = 3;
    s.gwsOfsTop = 7;
    s.gwsFontColor = ui::clRed;
    QDomElement root;
    // Root points into doc, so doc has to stay alive until the reading is done.
    QDomDocument doc = WithChildren(c.Children, root);
    s.LoadFromXMLNode(root);
    EXPECT_EQ(s.gwsXMin, c.XMin) << c.Children;
    EXPECT_EQ(s.gwsOfsTop, c.OfsTop) << c.Children;
    EXPECT_EQ(s.gwsSquare, c.Square) << c.Children;
    EXPECT_EQ(s.gwsFontColor, c.FontColor) << c.Children;
  }

  // A malformed Boolean, integer or colour ends the reading; what was read
  // before it stays.
  for (const char* bad : {"<Square>maybe</Square>", "<ManualScaleX>1.5</ManualScaleX>", "<FontColor>purple</FontColor>"}) {
    TZQCustomGraphSettings s;
    QDomElement root;
    // GraphCaption is the first element a save writes and DrillingMode the last. The bad value
    // therefore lies between them both in the document and in the saved order, and DrillingMode
    // must not be reached.
    QDomDocument doc = WithChildren(std::string("<GraphCaption>kept</GraphCaption>") + bad + "<DrillingMode>true</DrillingMode>", root);
    EXPECT_THROW(s.LoadFromXMLNode(root), EConvertError) << bad;
    EXPECT_EQ(s.gwsGraphCaption, "kept") << bad;
    EXPECT_FALSE(s.gwsDrillingMode) << bad;
  }

  // Without the settings element nothing changes.
  TZQCustomGraphSettings s;
  s.gwsFontSize = 13;
  QDomDocument doc;
  // The 9 sits under a foreign element. A reader that looked for FontSize anywhere in the document
  // would pick it up and replace the 13.
  doc.setContent(QString("<root><Other><FontSize>9</FontSize></Other></root>"));
  s.LoadFromXMLNode(doc.documentElement());
  EXPECT_EQ(s.gwsFontSize, 13);
}

}  // namespace
