// Links between the pipes of a part: default pipes, names, checks, copies
// and the "Link" and "Links" elements.

#include "modules/drillstring/string/Link.h"

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "platform/rtl/Format.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// The tests build a part in memory, give it pipes and links, and compare what a link then reports
// with expected text: its pipes, names, check results and XML. A new link takes the part's pipes 0
// and 1 at the moment it is made, so pipes have to be added before NewLink. Bytes writes one link
// under a "Links" root, and Children parses that text back into "name=text" pairs, so a test can
// compare both order and content. The copy and reading tests also need pipes in the target part
// first, because a link is stored with the indexes of its pipes.
class Link : public TStringTest {
 protected:
  static TDSPipeSection* Add(TDSPipe* p, double D, double d, double L) {
    TDSPipeSection* s = p->NewSection();
    s->OD = D;
    s->ID = d;
    s->Length = L;
    return s;
  }
  static std::string Bytes(TDSPipeLink& l) {
    return WrittenBytes("Links", [&](TXMLDocument& d, TXMLNode r) { l.AddToXML(d, r); });
  }
  // The element names under Link, in order.
  static std::vector<std::string> Children(const std::string& Bytes) {
    TXMLDocument doc;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
    // compile in a function that returns a vector.
    EXPECT_TRUE(doc.LoadFromText(Bytes));
    std::vector<std::string> r;
    // The root is "Links", so the link is selected below it. Text nodes between the children are
    // skipped, which keeps the result independent of the layout.
    for (TXMLNode c = doc.DocumentElement().SelectNode("Link").FirstChild(); c; c = c.NextSibling())
      if (c.NodeType() == ntElement) r.push_back(c.NodeName() + "=" + c.TextContent());
    return r;
  }
};

TEST_F(Link, InAPartOfOnePipeTheSecondPipeIsMissing) {
  TDSPart p;
  p.fCaption = "Sub";
  // A new part already has its shaft as pipe 0. With no pipe 1 the link gets a null Pipe2 and is
  // still created.
  TDSPipeLink* l = p.Links.NewLink();
  EXPECT_EQ(l->Pipe1, p.Shaft());
  EXPECT_EQ(l->Pipe2, nullptr);
  const std::string d = l->DetailedCaption();
  // The number counts from 1 although the index counts from 0. A missing pipe shows as "---" here
  // but as "<Not defined>" in ZQName.
  EXPECT_EQ(d, "Link# 1: " + p.Shaft()->Caption() + "_---");
  EXPECT_EQ(l->ZQName(), "Sub__" + p.Shaft()->Caption() + "-<Not defined>");
  std::vector<std::string> w, e;
  EXPECT_FALSE(l->DescriptionIsCorrect(w, e, false));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0], base::LocalisedStrings(181354) + ": " + l->ZQName() + ": " + base::LocalisedStrings(183905));
}

TEST_F(Link, ANewLinkOfTwoPipesWritesOnlyItsPlainChildren) {
  TDSPart p;
  p.Pipes().NewPipe();
  TDSPipeLink* l = p.Links.NewLink();
  EXPECT_EQ(l->Pipe1, p.Pipes().GetPipe(0));
  EXPECT_EQ(l->Pipe2, p.Pipes().GetPipe(1));
  EXPECT_EQ(l->LinkType, pltRadialBearing);
  // A new radial bearing writes these six children and nothing of its own kind. The caption counts
  // links from 1, while the pipe indexes count from 0.
  const std::vector<std::string> expected = {"Caption=" + base::LocalisedStrings(181354) + "#1", "Comment=",
                                             "Pipe1Index=0", "Pipe2Index=1", "Alignment=0",
                                             "LinkType=RadialBearing"};
  EXPECT_EQ(Children(Bytes(*l)), expected);
}

TEST_F(Link, TheAutomaticCaptionStaysOnceRead) {
  TDSPart p;
  p.Links.NewLink();
  TDSPipeLink* second = p.Links.NewLink();
  // The caption is read before the deletion, while the link is at index 1, so its number is 1 + 1
  // = 2.
  EXPECT_EQ(second->Caption(), base::LocalisedStrings(181354) + "#2");
  p.Links.Delete(0);
  EXPECT_EQ(second->Index(), 0);
  // The link now has index 0 and still says #2, so the number in a caption must not be taken for
  // the position of the link.
  EXPECT_EQ(second->Caption(), base::LocalisedStrings(181354) + "#2");
}

TEST_F(Link, ABushingWritesTwelveValues) {
  TDSPart p;
  p.Pipes().NewPipe();
  TDSPipeLink* l = p.Links.NewLink();
  l->LinkType = pltBushing;
  const std::vector<std::string> all = Children(Bytes(*l));
  // Six plain children plus twelve of the bushing: three axes, each with linear and angular
  // stiffness and linear and angular damping.
  ASSERT_EQ(all.size(), 18u);
  const std::vector<std::string> tail(all.begin() + 6, all.end());
  std::vector<std::string> expected;
  // The order goes axis by axis, not stiffness first and damping after it.
  for (const char* a : {"X", "Y", "Z"}) {
    expected.push_back(std::string("BushingStiffness_Lin") + a + "=100000000");
    expected.push_back(std::string("BushingStiffness_Ang") + a + "=100000");
    expected.push_back(std::string("BushingDamping_Lin") + a + "=10000");
    expected.push_back(std::string("BushingDamping_Ang") + a + "=1000");
  }
  EXPECT_EQ(tail, expected);
  // The strings are numbered from 1 to 6, so 0 and 7 lie just outside and give an empty text
  // instead of an error.
  for (int i : {0, 7}) {
    EXPECT_EQ(l->GetBushingStiffnessString(i), "") << i;
    EXPECT_EQ(l->GetBushingDampingString(i), "") << i;
  }
  // Eight significant digits: 1e8 needs nine, so it takes an exponent of at
  // least two digits with its sign.
  EXPECT_EQ(l->GetBushingStiffnessString(1), "1E+08");
  EXPECT_EQ(l->GetBushingStiffnessString(4), "100000");
  EXPECT_EQ(l->GetBushingDampingString(6), "1000");
}

TEST_F(Link, AManifoldWantsItsOuterPipeRigid) {
  TDSPart p;
  Add(p.Shaft(), 0.12, 0.05, 4);
  TDSPipe* housing = p.Pipes().NewPipe();
  Add(housing, 0.2, 0.15, 4);
  TDSPipeLink* l = p.Links.NewLink();
  l->LinkType = pltManifold;
  // Position 2 lies inside both pipes, which are 4 long, so the model type of the housing alone
  // decides the result.
  l->Alignment = 2;
  EXPECT_TRUE(l->SteeringElement());
  const struct {
    TDSPipeModelType Housing;
    bool Ok;
  } cases[] = {{pmtFlexible, false}, {pmtRigid, true}};
  for (auto c : cases) {
    housing->SetModelType(c.Housing);
    // Fresh lists in each pass, so the count below belongs to this housing type alone.
    std::vector<std::string> w, e;
    EXPECT_EQ(l->DescriptionIsCorrect(w, e, false), c.Ok);
    EXPECT_EQ(e.size(), c.Ok ? 0u : 1u);
    if (!c.Ok) EXPECT_NE(e[0].find(base::LocalisedStrings(183906)), std::string::npos);
  }
}

TEST_F(Link, ALinkOutsideAFlexiblePipeIsReportedWithoutFailing) {
  TDSPart p;
  Add(p.Shaft(), 0.12, 0.05, 4);
  TDSPipe* sleeve = p.Pipes().NewPipe();
  Add(sleeve, 0.2, 0.15, 10);
  sleeve->SetModelType(pmtRigid);
  TDSPipeLink* l = p.Links.NewLink();
  // Position 5 is past the end of the shaft (length 4) but still within the rigid sleeve (length
  // 10), so the message names the shaft.
  l->Alignment = 5;
  std::vector<std::string> w, e;
  // The check returns true although it adds an entry to the error list. Callers can't take a
  // non-empty list for a failed check.
  EXPECT_TRUE(l->DescriptionIsCorrect(w, e, false));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_NE(e[0].find(Format(base::LocalisedStrings(183907), {p.Shaft()->Caption()})), std::string::npos);
  EXPECT_TRUE(w.empty());
}

TEST_F(Link, KindsReadIgnoringCaseAndAnUnknownWordKeepsTheKind) {
  TDSPart p;
  const struct {
    const char* Word;
    // Where a word is known, Before differs from After, so a read that did nothing would fail. The
    // last two rows start from other kinds than radial bearing, so a fall back to that kind would
    // fail too.
    TDSPipeLinkType Before, After;
  } cases[] = {{"manifold", pltRadialBearing, pltManifold},
               {"PROGRESSIVECAVITYPUMP", pltRadialBearing, pltProgressiveCavityPump},
               {"Bushing", pltManifold, pltBushing},
               {"Gearbox", pltEccentricRing, pltEccentricRing},
               {"", pltAxialBearing, pltAxialBearing}};
  for (auto c : cases) {
    TDSPipeLink* l = p.Links.NewLink();
    l->LinkType = c.Before;
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromText(std::string("<Link><LinkType>") + c.Word + "</LinkType></Link>"));
    l->LoadFromXMLNode(doc.DocumentElement());
    EXPECT_EQ(l->LinkType, c.After) << c.Word;
  }
  // Each kind's word has to lead back to the same kind, or a written link would change its kind
  // when read.
  for (int k = 0; k < 7; ++k) {
    TDSPipeLinkType t = pltRadialBearing;
    EXPECT_TRUE(TDSPipeLink::GetLinkTypeByString(TDSPipeLink::GetLinkTypeString(TDSPipeLinkType(k)), t));
    EXPECT_EQ(t, TDSPipeLinkType(k));
  }
}

TEST_F(Link, AListStopsAtTheFirstOtherElement) {
  TDSPart p;
  p.Links.NewLink();
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText("<Links><Link><Comment>a</Comment></Link><link><Comment>b</Comment></link>"
                               "<Comment/><Link><Comment>c</Comment></Link></Links>"));
  p.Links.LoadFromXMLNode(doc.DocumentElement());
  // Reading appends: one link was there, and two are read. The lower-case "link" counts, the
  // "Comment" element ends the list, and the link with "c" after it is never reached.
  ASSERT_EQ(p.LinkCount(), 3);
  EXPECT_EQ(p.Links.GetLink(1)->Comment, "a");
  EXPECT_EQ(p.Links.GetLink(2)->Comment, "b");
  TXMLDocument other;
  ASSERT_TRUE(other.LoadFromText("<Link><Comment>x</Comment></Link>"));
  // The root here is "Link", not "Links", so nothing is read and the count stays at 3.
  p.Links.LoadFromXMLNode(other.DocumentElement());
  EXPECT_EQ(p.LinkCount(), 3);
}

TEST_F(Link, ShortNamesCutEachPartOfTheName) {
  TDSPart p;
  p.fCaption = "AB";
  p.Shaft()->SetCaption("Shaft of the motor section");
  p.Pipes().NewPipe()->SetCaption("Housing of the motor section");
  TDSPipeLink* l = p.Links.NewLink();
  const std::string a = p.Shaft()->ZQLocalName(), b = p.Pipes().GetPipe(1)->ZQLocalName();
  // Both names must be longer than 15 characters, or the test would pass without anything being
  // cut.
  ASSERT_GT(a.size(), 15u);
  ASSERT_GT(b.size(), 15u);
  // The limit holds for each pipe name, not for the whole: here the result has 2 + 1 + 15 + 1 + 15
  // = 34 characters.
  EXPECT_EQ(l->GetShortZQName(15), "AB_" + a.substr(0, 15) + "_" + b.substr(0, 15));
}

TEST_F(Link, DeletingAPipeClearsItInEveryLink) {
  TDSPart p;
  TDSPipe* second = p.Pipes().NewPipe();
  TDSPipeLink* a = p.Links.NewLink();
  TDSPipeLink* b = p.Links.NewLink();
  // After the swap the second pipe is Pipe2 of one link and Pipe1 of the other, so clearing is
  // tested for both fields.
  std::swap(b->Pipe1, b->Pipe2);
  p.Pipes().DeletePipe(second);
  EXPECT_EQ(a->Pipe2, nullptr);
  EXPECT_EQ(b->Pipe1, nullptr);
  EXPECT_EQ(a->Pipe1, p.Shaft());
}

// Every kind, with changed values, copied and written, read and written again.
TEST_F(Link, EveryKindCopiesAndRoundTrips) {
  for (int k = 0; k < 7; ++k) {
    TDSPart p;
    p.Pipes().NewPipe();
    p.Pipes().NewPipe();
    TDSPipeLink* l = p.Links.NewLink();
    l->LinkType = TDSPipeLinkType(k);
    // The ampersand and the quotes have to survive escaping in the XML.
    l->SetCaption("Bearing & \"seal\"");
    l->Comment = "k" + std::to_string(k);
    // Pipe 2 instead of the default pipe 1, so that a lost index shows.
    l->Pipe2 = p.Pipes().GetPipe(2);
    l->Alignment = 1.25;
    l->MaxDeflection->Value = 0.02f;
    l->Toolface->Value = 45;
    l->Toolface->Steering = false;
    l->MaxDisplacement->Value = 0.3f;
    l->BushingStiffness[4] = 2.5e6;
    l->BushingDamping[0] = 333;
    l->MudMotorParameters.RotorLobeCount->Value = 5;
    TDSPart c;
    // The copy needs its own three pipes before Assign, for its links must point to them and not
    // to the pipes of the source.
    c.Pipes().NewPipe();
    c.Pipes().NewPipe();
    c.Links.Assign(p.Links);
    EXPECT_TRUE(c.Links.EqualTo(p.Links)) << k;
    EXPECT_EQ(c.Links.GetLink(0)->Pipe2, c.Pipes().GetPipe(2));
    const std::string first = WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode r) { p.Links.AddToXML(d, r); });
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromText(first));
    TDSPart r;
    // Pipes come before the links here too, since the element holds only pipe indexes.
    r.Pipes().NewPipe();
    r.Pipes().NewPipe();
    r.Links.LoadFromXMLNode(doc.DocumentElement().SelectNode("Links"));
    ASSERT_EQ(r.LinkCount(), 1);
    const std::string second = WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode n) { r.Links.AddToXML(d, n); });
    EXPECT_EQ(second, first) << k;
    EXPECT_EQ(r.Links.GetLink(0)->Alignment, 1.25);
  }
  // A part without links writes no "Links" element at all, not an empty one.
  TDSPart empty;
  EXPECT_EQ(WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode r) { empty.Links.AddToXML(d, r); }).find("Links"),
            std::string::npos);
}

TEST_F(Link, APartWithLinkedPipesPassesItsOwnCheck) {
  TDSPart p;
  Add(p.Shaft(), 0.12, 0.05, 4);
  TDSPipe* h = p.Pipes().NewPipe();
  Add(h, 0.2, 0.15, 4);
  // With two pipes a link is required for the part to pass. Position 2 is inside both.
  p.Links.NewLink()->Alignment = 2;
  std::vector<std::string> w, e;
  EXPECT_TRUE(p.DescriptionIsCorrect(w, e, "", false)) << (e.empty() ? "" : e[0]);
  TDSPart c;
  c.Assign(p, false);
  EXPECT_TRUE(c.EqualTo(p));
  // If the copy shared its links with the source, this change would reach both and they would
  // still be equal.
  c.Links.GetLink(0)->Alignment = 3;
  EXPECT_FALSE(c.EqualTo(p));
}

}  // namespace
}  // namespace zq::modules::drillstring
