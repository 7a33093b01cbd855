// Animation vectors: caption, colour and visibility, the kind that follows
// the data, the trajectory's point buffer, copies, the settings dialog and
// the "with grwindowvar;" record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/VectorPictures.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/AnimationVector.h"
#include "simshell/ui/tests/VectorDoubles.h"

using namespace zq;
using namespace zq::simshell;
using simshell::testing::TVectorDouble;

namespace {

// Ends every line with a newline, the last one too, so two records can be compared as single
// strings.
std::string Text(const TStringList& L) {
  std::string s;
  for (int i = 0; i < L.Count(); ++i) s += L[i] + "\n";
  return s;
}

// Reads "with grwindowvar;" records into animation vectors.
class TVectorHolder : public base::TReadWriteElement {
  ZQ_RW_CLASS(TVectorHolder, base::TReadWriteElement)
 public:
  explicit TVectorHolder(TObject* Owner = nullptr) : base::TReadWriteElement(Owner) {
    // Ties the keyword "grwindowvar" to TAnimationVector, so that the reader can create the right
    // class when it meets such a record.
    ClassList = std::make_unique<base::TClassList>();
    ClassList->Add("grwindowvar", TAnimationVector::StaticClass());
  }
  void AddClassVariable(base::TReadWriteElement*& Element) override {
    // The holder takes ownership of the element just read, so the vectors live as long as the
    // holder and their number tells how many records were found.
    Vectors.emplace_back(dynamic_cast<TAnimationVector*>(Element));
  }
  std::vector<std::unique_ptr<TAnimationVector>> Vectors;
};

class AnimationVectorTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the arrow objects are set up before any
  // vector is made.
  static void SetUpTestSuite() { graphics::InitArrowObjects(); }
  // A vector of a point variable named F with the comment Force.
  static std::unique_ptr<TAnimationVector> PointVector(results::TVectorType Kind = results::vtPoint) {
    // With the default kind vtPoint the result is a trajectory; pass another kind, such as
    // vtForce, to get an arrow. The vector owns the data after SetData, so tests reach it through
    // Info().
    auto v = std::make_unique<TAnimationVector>();
    auto info = std::make_unique<TVectorDouble>();
    info->v_ident = "F";
    info->v_comment = "Force";
    info->Kind = Kind;
    v->SetData(std::move(info));
    SetStandardVarEvents(*v);
    return v;
  }
};

TEST_F(AnimationVectorTest, ANewVectorIsASilverVisibleArrow) {
  TAnimationVector v;
  EXPECT_EQ(v.Color(), 0xC0C0C0u);
  EXPECT_TRUE(v.Visible());
  EXPECT_TRUE(v.Vector->Visible);
  EXPECT_EQ(v.Vector->Owner, &v);
  // Compares pointers: a new vector uses the standard picture itself, not a copy. The next line
  // rules out that both are merely null.
  EXPECT_EQ(v.Vector->GO, model::StandardArrowPicture(false));
  EXPECT_NE(v.Vector->GO, nullptr);
  EXPECT_EQ(v.MaxTrgPointCount(), 1000);
  EXPECT_EQ(v.vType(), vtVector);
  EXPECT_EQ(v.ListOfVectors, nullptr);
  EXPECT_TRUE(v.DepthTest);
  EXPECT_EQ(v.vTag, 0);
  EXPECT_EQ(v.VectorIndex(), -1);
}

TEST_F(AnimationVectorTest, TheCaptionFollowsTheVariableUntilOneIsSet) {
  auto v = PointVector();
  EXPECT_EQ(v->Caption(), "F - Force");
  // The identifier is changed behind the vector's back, without a call to it. The caption still
  // follows, so it must be composed when asked for and not stored by SetData.
  v->Info()->v_ident = "G";
  EXPECT_EQ(v->Caption(), "G - Force");
  v->SetCaption("Bob");
  v->Info()->v_ident = "H";
  EXPECT_EQ(v->Caption(), "Bob");
}

TEST_F(AnimationVectorTest, TheKindFollowsTheDataVectorType) {
  struct TCase {
    results::TVectorType Data;
    TAnimVectorType Kind;
  } cases[] = {{results::vtPoint, vtTrajectory},    {results::vtVectorSet, vtSetOfVectors},
               {results::vtVectorList, vtListOfVectors}, {results::vtForce, vtVector},
               {results::vtVelocity, vtVector},     {results::vtNoType, vtVector}};
  // Only three data types have a kind of their own; force, velocity and no type all end as
  // vtVector.
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Data));
    auto v = PointVector(c.Data);
    EXPECT_EQ(v->vType(), c.Kind);
    // A trajectory draws its own polygon, coloured as the vector.
    graphics::TGraphicObject* go = v->Vector->GO;
    ASSERT_NE(go, nullptr);
    if (c.Kind == vtTrajectory) {
      EXPECT_EQ(go, v->TrajectoryPicture());
      ASSERT_EQ(go->GEList.Count(), 1);
      EXPECT_EQ(go->GEList[0]->GrElementType(), graphics::TGrElementKind::POLYGON);
      EXPECT_EQ(v->TrajectoryPointCount(), 0);
    } else {
      EXPECT_EQ(v->TrajectoryPicture(), nullptr);
    }
  }
}

TEST_F(AnimationVectorTest, OnlyTheSixteenStandardColoursAreTaken) {
  ui::TListView list(nullptr);
  list.Checkboxes = true;
  auto v = PointVector();
  ui::TListItem* item = list.AddItem(v->Caption());
  // Links the row to its vector; the icon and tick checks below depend on this and on ListView
  // being set.
  item->Data = v.get();
  v->ListView = &list;
  struct TCase {
    uint32_t Given, Kept;
    int Icon;
  } cases[] = {{255, 255, 9}, {256, 255, 9}, {0x800000, 0x800000, 4}, {0x123456, 0x800000, 4}, {0xFFFFFF, 0xFFFFFF, 15}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Given);
    v->SetColor(c.Given);
    EXPECT_EQ(v->Color(), c.Kept);
    EXPECT_EQ(v->Vector->Color(), c.Kept);
    EXPECT_EQ(item->ImageIndex(), c.Icon);
  }
  // The tick follows the visibility.
  v->SetVisible(false);
  EXPECT_FALSE(item->Checked());
  EXPECT_FALSE(v->Vector->Visible);
  v->SetVisible(true);
  EXPECT_TRUE(item->Checked());
  // The index is the vector's row in the list, 0 for the only item; a vector without a list gives
  // -1.
  EXPECT_EQ(v->VectorIndex(), 0);
  v->ListView = nullptr;
}

TEST_F(AnimationVectorTest, TheBufferKeepsTheNewestPoints) {
  auto at = [](double k) { return numerics::TVector3(k, 2 * k, -k); };
  // 1001 points at the limit of 1000: the oldest goes.
  auto v = PointVector();
  // Appends k = 0 to 1000, one more than fits. Point 0 drops out, so index 0 holds at(1) and index
  // 999 holds at(1000).
  for (int k = 0; k < 1001; ++k) v->AppendTrajectoryPoint(at(k));
  ASSERT_EQ(v->TrajectoryPointCount(), 1000);
  EXPECT_EQ(v->TrajectoryPoints()[0], at(1));
  EXPECT_EQ(v->TrajectoryPoints()[999], at(1000));
  // Lowered from 1000 to 10 with 500 points: the newest 9 and the new one.
  auto w = PointVector();
  for (int k = 0; k < 500; ++k) w->AppendTrajectoryPoint(at(k));
  // The smaller limit is checked only after the next append. Of points 0 to 499 the newest nine,
  // 491 to 499, stay and at(-1) takes the tenth place; its negative argument sets it apart from
  // the kept ones.
  w->SetMaxTrgPointCount(10);
  w->AppendTrajectoryPoint(at(-1));
  ASSERT_EQ(w->TrajectoryPointCount(), 10);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(w->TrajectoryPoints()[k], at(491 + k)) << k;
  EXPECT_EQ(w->TrajectoryPoints()[9], at(-1));
  // The polygon is an open line through the points in order.
  const graphics::DsplRec& d = *w->TrajectoryPicture()->GEList[0]->datelem;
  ASSERT_EQ(d.FaceCount(), 1);
  EXPECT_EQ(d.apoly[0].seite, 0);
  // The polygon numbers its points from 1, while TrajectoryPoints() counts from 0.
  EXPECT_EQ(d.apoly[0].d_apntp, (numerics::TIntArray{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // A count of 0 or less keeps one point: the next point never goes before
  // the buffer.
  for (int bad : {0, -5}) {
    w->SetMaxTrgPointCount(bad);
    EXPECT_EQ(w->MaxTrgPointCount(), 1);
    // With room for one point, this append replaces all that was there: ten points shrink to the
    // new one.
    w->AppendTrajectoryPoint(at(7));
    ASSERT_EQ(w->TrajectoryPointCount(), 1);
    EXPECT_EQ(w->TrajectoryPoints()[0], at(7));
  }
  w->ClearTrajectory();
  EXPECT_EQ(w->TrajectoryPointCount(), 0);
  // An empty buffer gives a null pointer, so the count has to be looked at before the points are.
  EXPECT_EQ(w->TrajectoryPoints(), nullptr);
}

TEST_F(AnimationVectorTest, ACopyTakesColourVisibilityAndArrowEndButNotThePointCount) {
  auto source = PointVector();
  source->SetColor(0xFF);
  source->SetVisible(false);
  source->Vector->WayDraw = 1;
  source->SetMaxTrgPointCount(50);
  source->SetCaption("Source");
  TAnimationVector target;
  // A limit different from both the source's 50 and the default 1000, so the check below can tell
  // a kept value from a copied or reset one.
  target.SetMaxTrgPointCount(700);
  target.Assign(*source, -1);
  EXPECT_EQ(target.Color(), 0xFFu);
  EXPECT_FALSE(target.Visible());
  EXPECT_EQ(target.Vector->WayDraw, 1);
  EXPECT_EQ(target.MaxTrgPointCount(), 700);
  // The caption set on the source is not taken over; the target composes its own from the copied
  // data.
  EXPECT_EQ(target.Caption(), "F - Force");
  EXPECT_EQ(target.vType(), vtTrajectory);
  ASSERT_NE(target.Info(), nullptr);
  // The data is duplicated, so each vector owns its own object and a later change to one does not
  // reach the other.
  EXPECT_NE(target.Info(), source->Info());
}

// The settings dialog: a trajectory alone hides the arrow-end box (OK keeps
// it), a vector the point count; OK takes the colour.
TEST_F(AnimationVectorTest, TheDialogShowsWhatTheSelectionHas) {
  ui::TScriptedResponder responder;
  auto trajectory = PointVector();
  trajectory->Vector->WayDraw = 1;
  // The flags start opposite to what is expected, so the checks fail if the dialog never opens.
  bool wayShown = true, countShown = false;
  int count = 0;
  // The handler runs inside Modify, while the dialog is open, and has to end by clicking a button.
  // Results are carried out in local variables because the form is only used during the call.
  responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& f = dynamic_cast<TVectorParamForm&>(F);
    wayShown = f.cbWayDraw->Visible();
    countShown = f.edPointNumber->Visible();
    count = f.edPointNumber->AsInteger();
    EXPECT_EQ(f.Caption(), base::LocalisedStrings(143));
    f.cbWayDraw->SetChecked(false);
    f.SetSelectedColor(0x008000);
    f.edPointNumber->SetValue(300);
    f.ButtonOk->Click();
  });
  EXPECT_TRUE(trajectory->Modify(nullptr, false, false, false));
  EXPECT_FALSE(wayShown);
  EXPECT_TRUE(countShown);
  EXPECT_EQ(count, 1000);
  // The handler unticked the box, but it was hidden, so OK does not write it back and the 1 set
  // before stays.
  EXPECT_EQ(trajectory->Vector->WayDraw, 1);
  EXPECT_EQ(trajectory->Color(), 0x008000u);
  EXPECT_EQ(trajectory->MaxTrgPointCount(), 300);

  auto arrow = PointVector(results::vtForce);
  bool labelShown = true;
  responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& f = dynamic_cast<TVectorParamForm&>(F);
    labelShown = f.Label2->Visible();
    countShown = f.edPointNumber->Visible();
    wayShown = f.cbWayDraw->Visible();
    EXPECT_EQ(f.Caption(), base::LocalisedStrings(142));
    f.cbWayDraw->SetChecked(true);
    f.btnCancel->Click();
  });
  EXPECT_FALSE(arrow->Modify(nullptr, false, false, false));
  EXPECT_FALSE(labelShown);
  EXPECT_FALSE(countShown);
  EXPECT_TRUE(wayShown);
  // Cancel drops the tick made in the handler, so the arrow end keeps its 0.
  EXPECT_EQ(arrow->Vector->WayDraw, 0);
  // In a selection with trajectories a vector's dialog offers the count.
  responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& f = dynamic_cast<TVectorParamForm&>(F);
    countShown = f.edPointNumber->Visible();
    f.edPointNumber->SetValue(20);
    f.cbWayDraw->SetChecked(true);
    f.ButtonOk->Click();
  });
  EXPECT_TRUE(arrow->Modify(nullptr, true, true, true));
  EXPECT_TRUE(countShown);
  EXPECT_EQ(arrow->MaxTrgPointCount(), 20);
  EXPECT_EQ(arrow->Vector->WayDraw, 1);
  // The dialog's picture.
  TVectorParamForm form(nullptr);
  form.SetCaption(base::LocalisedStrings(143));
  form.SetSelectedColor(0xC0C0C0);
  form.edPointNumber->SetValue(500);
  form.cbWayDraw->SetVisible(false);
  ui::testing::RenderToPng(form, "vector_param_form");
}

TEST_F(AnimationVectorTest, TheRecordStatements) {
  struct TCase {
    const char* Name;
    std::function<void(TAnimationVector&)> Set;
    std::vector<std::string> Lines;
  } cases[] = {
      {"default", [](TAnimationVector&) {}, {"color=C0C0C0;", "maxtrgpointcount=1000;", "waydraw=originpoint;"}},
      {"hidden red end point",
       [](TAnimationVector& V) {
         V.SetColor(255);
         V.SetVisible(false);
         V.Vector->WayDraw = 1;
       },
       {"color=0000FF;", "visible=false;", "maxtrgpointcount=1000;", "waydraw=endpoint;"}},
      {"other arrow end", [](TAnimationVector& V) { V.Vector->WayDraw = 2; }, {"color=C0C0C0;", "maxtrgpointcount=1000;"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAnimationVector v;
    c.Set(v);
    TStringList lines;
    v.SaveVarParameters(lines, 0);
    // Stops here on a wrong count, since the loop below would otherwise index past the expected
    // lines.
    ASSERT_EQ(lines.Count(), int(c.Lines.size()));
    for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i], c.Lines[size_t(i)]);
  }
  // Reading: unknown keys are refused, bad numbers set the error code,
  // colours outside the 16 and other arrow ends are taken and ignored.
  TAnimationVector v;
  int32_t err = 0;
  EXPECT_FALSE(v.ReadParameter("colour", "FF", err));
  // The return value tells that the key is known, not that the value was used: 123456 gives true
  // and the colour stays silver.
  EXPECT_TRUE(v.ReadParameter("color", "123456", err));
  EXPECT_EQ(v.Color(), 0xC0C0C0u);
  EXPECT_TRUE(v.ReadParameter("color", "FF0000", err));
  EXPECT_EQ(v.Color(), 0xFF0000u);
  EXPECT_TRUE(v.ReadParameter("waydraw", "endpoint", err));
  EXPECT_TRUE(v.ReadParameter("waydraw", "middle", err));
  EXPECT_EQ(v.Vector->WayDraw, 1);
  EXPECT_TRUE(v.ReadParameter("visible", "yes", err));
  // "yes" does not count as true, so the vector becomes hidden.
  EXPECT_FALSE(v.Visible());
  EXPECT_TRUE(v.ReadParameter("maxtrgpointcount", "0", err));
  // Zero is raised to 1 as in SetMaxTrgPointCount and is no error; err is still 0 after all the
  // calls so far.
  EXPECT_EQ(v.MaxTrgPointCount(), 1);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(v.ReadParameter("maxtrgpointcount", "many", err));
  EXPECT_NE(err, 0);
  // A value that is no number keeps the former limit; the key is still accepted and only err
  // reports the failure.
  EXPECT_EQ(v.MaxTrgPointCount(), 1);
}

// Silver, hidden, 500 points, the arrow at its end point: the record reads
// back into a vector that writes it again byte for byte.
TEST_F(AnimationVectorTest, TheRecordReadsBackByteForByte) {
  auto v = PointVector(results::vtForce);
  v->SetVisible(false);
  v->SetMaxTrgPointCount(500);
  v->Vector->WayDraw = 1;
  TStringList lines;
  v->Save(lines, 4);
  // The uneven indents belong to the expected text. Just the start of the record is spelled out;
  // the nested "grvar" part is searched for the name alone.
  const std::string expected =
      "        with grwindowvar;\n"
      "     color=C0C0C0;\n"
      "     visible=false;\n"
      "     maxtrgpointcount=500;\n"
      "     waydraw=endpoint;\n"
      "          with grvar;\n";
  const std::string text = Text(lines);
  ASSERT_EQ(text.substr(0, expected.size()), expected);
  EXPECT_NE(text.find("name=F;"), std::string::npos) << text;
  TVectorHolder holder;
  ASSERT_TRUE(holder.ReadFromString(text));
  ASSERT_EQ(holder.Vectors.size(), 1u);
  TAnimationVector& r = *holder.Vectors[0];
  // The read vector gets the same events as the fixture's vectors before it is looked at and saved
  // again.
  SetStandardVarEvents(r);
  EXPECT_FALSE(r.Visible());
  EXPECT_EQ(r.MaxTrgPointCount(), 500);
  EXPECT_EQ(r.Vector->WayDraw, 1);
  ASSERT_NE(r.Info(), nullptr);
  EXPECT_EQ(r.Info()->v_ident, "F");
  TStringList again;
  r.Save(again, 4);
  // Compares the whole text, so it also covers the nested part that the expected string above
  // leaves out.
  EXPECT_EQ(Text(again), text);
}

}  // namespace
