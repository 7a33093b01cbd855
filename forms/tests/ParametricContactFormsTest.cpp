// The forms of parametric contacts: a page per body, the surface's own
// element or a reference to a parametric element of the body's picture,
// and the element the form shows always being the one in use.

#include <variant>

#include "forms/contacts/ParametricContactForms.h"
#include "forms/tests/ContactFormsTestSupport.h"
#include "graphics/ContactSurface.h"
#include "graphics/GraphicElement.h"
#include "model/forces/ContactOther.h"
#include "model/object/ModelGraphicObject.h"

namespace zq::testing {
namespace {

using namespace forms;

// Checks the forms of parametric contacts, where each of two bodies has a list of surfaces and a
// surface takes its equations from an element of its own or from a parametric element of the
// body's picture. SetUp replaces global service hooks, so that new surfaces and the elements
// offered for reference come from this fixture; the latter are read from the list behind
// BodyElements. Tests fill that list first if they need references, open the form with
// ShowParametric, work its controls and compare the element shown, the surface's flags and the
// recorded steps.
class ParametricContactFormsTest : public ContactFormsTest {
 protected:
  void SetUp() override {
    ContactFormsTest::SetUp();
    // These three are global to the process. They are saved before anything below replaces them,
    // so that TearDown can hand the old values to whatever test runs next.
    OldServices = model::ParametricSurfaceServices;
    OldClass = model::ContactSurfaceRecordClass;
    OldParent = model::SetContactSurfaceParent;
    graphics::InstallContactSurfaceRecords();
    // Index is the number of the body, 1 or 2, and is kept in SFIndex; the tests below read it
    // back to tell whose surface they have.
    model::ParametricSurfaceServices.Create = [](TObject* Owner, int Index) -> model::TBasicElement* {
      auto* s = new graphics::TSingleParSf(Owner);
      s->SFIndex = Index;
      return s;
    };
    model::ParametricSurfaceServices.RefreshSpheres = [](model::TBasicElement*) {};
    // Only graphic object 0 has parametric elements; another index gives an empty list, which the
    // form takes as having nothing to refer to. The pointers returned stay owned by BodyElements.
    model::ParametricSurfaceServices.ParametricElements = [](model::TZQCustomObject*, int32_t GO) {
      std::vector<model::TBasicElement*> r;
      if (GO == 0)
        for (auto& e : BodyElements()) r.push_back(e.get());
      return r;
    };
    // The list is static and outlives the fixture, so it is emptied at both ends of a test;
    // otherwise elements of one test would be offered in the next.
    BodyElements().clear();
  }
  void TearDown() override {
    // The form goes first, while the elements it may show still exist and the hooks are still in
    // place. Form is null if a test never built it, and deleting null does nothing.
    delete Form;
    BodyElements().clear();
    model::ParametricSurfaceServices = OldServices;
    model::ContactSurfaceRecordClass = OldClass;
    model::SetContactSurfaceParent = OldParent;
    ContactFormsTest::TearDown();
  }
  // The parametric elements of the picture of body A (graphic object 0).
  static std::vector<std::unique_ptr<graphics::TGraphicElement>>& BodyElements() {
    static std::vector<std::unique_ptr<graphics::TGraphicElement>> list;
    return list;
  }
  graphics::TGraphicElement* AddBodyElement(const std::string& Name, const std::string& X) {
    auto e = std::make_unique<graphics::TGraphicElement>(nullptr);
    e->SetGrElementType(graphics::TGrElementKind::PARAMETRICAL);
    e->SetName(Name);
    // X goes into the first of the three equations, the one that edX shows.
    std::get<graphics::IParRec>(e->inpelem).r[0] = X;
    BodyElements().push_back(std::move(e));
    // The model gets its graphic object on the first call only, so two calls put two elements into
    // the same picture. Body A then points to index 0, the one the lookup hook answers for.
    if (Model.GOList.Count() == 0) Model.GOList.Add(new model::TModelGraphicObject(&Model));
    A->SetGOIndex(0);
    return BodyElements().back().get();
  }
  TParContForm* ShowParametric() {
    // The type is set before the form is made, so the form opens with the sub-form of that type.
    // The cast gives null if another sub-form is shown, which is why the tests check the result
    // first.
    Element->SetElementType(model::ckParametric);
    Form = MakeForm();
    return dynamic_cast<TParContForm*>(Form->CurrentForm);
  }
  static graphics::IParRec& Rec(graphics::TGraphicElement* GE) { return std::get<graphics::IParRec>(GE->inpelem); }

  TCFrcForm* Form = nullptr;
  model::TParametricSurfaceServices OldServices;
  const base::TReadWriteElementClass* OldClass = nullptr;
  void (*OldParent)(model::TBasicElement*, model::TContFrc*) = nullptr;
};

TEST_F(ParametricContactFormsTest, EachBodyHasItsPageAndASurfaceWithItsOwnElement) {
  TParContForm* pc = ShowParametric();
  ASSERT_NE(pc, nullptr) << "kind 11 shows the parametric contact form";
  auto* data = static_cast<model::TContParametric*>(Element->CFrcData());
  // A new contact already has one surface for body 1, without any button pressed.
  ASSERT_EQ(data->SF1List.Count(), 1);
  EXPECT_EQ(pc->tsSF1->Caption(), "Поверхность 1");
  TParContMapMainForm* map = pc->ParContSF1Form->ParContMapMainForm;
  auto* surface = static_cast<graphics::TSingleParSf*>(data->SF1List[0]);
  EXPECT_EQ(map->SingleParSf, surface);
  EXPECT_EQ(map->GE, surface->GE());
  EXPECT_EQ(map->SFIndex, 1);
  EXPECT_EQ(pc->ParContSF2Form->ParContMapMainForm->SFIndex, 2);
  // Body A has no parametric element: no reference can be chosen.
  EXPECT_FALSE(map->rgSFDescriptionType->Enabled());
  // Button 0 stands for the surface's own element and button 1 for a reference.
  EXPECT_EQ(map->rgSFDescriptionType->ItemIndex(), 0);
  EXPECT_FALSE(map->cbSFRef->Visible());
  EXPECT_TRUE(map->gbSFDescription->Enabled());
  // An equation typed is stored in the surface's own element.
  Type(map, map->edX, "cos(p1)");
  EXPECT_EQ(Rec(surface->GE()).r[0], "cos(p1)");
  ASSERT_EQ(Steps(), 1u);
  // The step holds the record of the whole contact element, not of the surface alone.
  EXPECT_NE(Editor->Steps[0].Record.find("with cfrc"), std::string::npos);
}

TEST_F(ParametricContactFormsTest, AReferenceShowsTheReferencedElementAndFollowsTheBody) {
  graphics::TGraphicElement* wheel = AddBodyElement("Wheel", "p1");
  graphics::TGraphicElement* rim = AddBodyElement("Rim", "2*p1");
  TParContForm* pc = ShowParametric();
  ASSERT_NE(pc, nullptr);
  TParContMapMainForm* map = pc->ParContSF1Form->ParContMapMainForm;
  graphics::TSingleParSf* surface = map->SingleParSf;
  EXPECT_TRUE(map->rgSFDescriptionType->Enabled());
  ASSERT_EQ(map->cbSFRef->Items().Count(), 2);
  // Entries carry a number counted from one in front of the name: Rim has index 1 and reads
  // "2.Rim".
  EXPECT_EQ(map->cbSFRef->Items()[1], "2.Rim");
  // Switching to a reference takes the first element offered, here Wheel. From then on GE is an
  // element of the picture, and the surface's own one is kept aside for the way back.
  map->rgSFDescriptionType->Buttons(1)->Click();
  EXPECT_TRUE(surface->ReferenceGE());
  EXPECT_EQ(map->GE, wheel) << "the form shows the element in use";
  EXPECT_EQ(map->edX->Text(), "p1");
  EXPECT_FALSE(map->gbSFDescription->Enabled());
  EXPECT_FALSE(map->gbParValue->Enabled());
  EXPECT_TRUE(map->cbSFRef->Visible());
  map->cbSFRef->SelectByUser(1);
  EXPECT_EQ(map->GE, rim);
  EXPECT_EQ(map->edX->Text(), "2*p1");
  // One step for switching to a reference and one for choosing Rim.
  EXPECT_EQ(Steps(), 2u);
  // The referenced element leaves the body: the next refresh takes the first.
  BodyElements().pop_back();
  // One element is left, so the stored index 1 lies past the end and is set to 0. GE is read only
  // after this call, because until then it points to the element just destroyed.
  pc->BodyChanched(1);
  EXPECT_EQ(surface->fGEIndex, 0);
  EXPECT_EQ(map->GE, wheel);
  // No parametric element left: back to the own element.
  BodyElements().clear();
  pc->BodyChanched(1);
  EXPECT_FALSE(surface->ReferenceGE());
  EXPECT_FALSE(map->rgSFDescriptionType->Enabled());
  EXPECT_EQ(map->GE, surface->GE());
  EXPECT_TRUE(map->gbSFDescription->Enabled());
}

TEST_F(ParametricContactFormsTest, CountsStepWithTheButtonsAndNormalsRedrawOnly) {
  TParContForm* pc = ShowParametric();
  ASSERT_NE(pc, nullptr);
  graphics::TSingleParSf* surface = pc->ParContSF1Form->SingleParSf;
  ASSERT_NE(surface, nullptr);
  // The plain surface form, bound as the main form is.
  auto* map = new TParContMapForm(pc->ParContSF1Form);
  map->ReplaceCurrentData(surface);
  // The counts are written straight into the record, behind the form's back; the second
  // ReplaceCurrentData loads them into the spin edits. They differ, so a mix-up of the two would
  // show.
  graphics::IParRec& rec = Rec(surface->GE());
  rec.np1 = 10;
  rec.np2 = 12;
  map->ReplaceCurrentData(surface);
  // Typed alone: nothing.
  map->seNP1->ButtonUsed = false;
  map->seNP1->SetValue(15);
  map->SpinEditChanged(map->seNP1);
  EXPECT_EQ(rec.np1, 10);
  EXPECT_EQ(Steps(), 0u);
  // With the buttons: stored, and the other count keeps its own number.
  map->seNP1->ButtonUsed = true;
  // The edit still holds 15 from before. Only the flag has changed, and now the same call stores
  // the number.
  map->SpinEditChanged(map->seNP1);
  EXPECT_EQ(rec.np1, 15);
  EXPECT_EQ(int(map->seNP2->Value()), 12);
  EXPECT_EQ(Steps(), 1u);
  const int repaints = View->Repaints;
  map->chkDrawNormals->SetChecked(!surface->DrawNormals);
  EXPECT_EQ(map->chkDrawNormals->Checked(), surface->DrawNormals);
  EXPECT_EQ(View->Repaints, repaints + 1);
  EXPECT_EQ(Steps(), 1u) << "drawing the normals is no change of the element";
  map->rgSlidingP->Buttons(1)->Click();
  EXPECT_FALSE(surface->SlidingP1);
  map->chkReverseNormal->SetChecked(true);
  EXPECT_TRUE(surface->ReverseNormal);
  // The steps are the count, the sliding direction and the reversed normal.
  EXPECT_EQ(Steps(), 3u);
}

TEST_F(ParametricContactFormsTest, SurfacesAreAddedCopiedRenamedAndDeletedInTheirBodysList) {
  TParContForm* pc = ShowParametric();
  ASSERT_NE(pc, nullptr);
  auto* data = static_cast<model::TContParametric*>(Element->CFrcData());
  TParContSFForm* sf = pc->ParContSF1Form;
  TParContMapMainForm* map = sf->ParContMapMainForm;
  // Looks into the list at each call, so an index means the surface that is there now, also after
  // adding and deleting.
  auto surface = [&](int i) { return static_cast<graphics::TSingleParSf*>(data->SF1List[i]); };
  ASSERT_EQ(sf->tcMapList->Tabs().Count(), 1);
  EXPECT_EQ(sf->tcMapList->Tabs()[0], "SF1");
  Type(map, map->edX, "2*p1");
  const size_t typed = Steps();

  // Added: a surface of body 1 with its own element, held by the element.
  sf->btnAddClick(sf->tbtnAdd);
  ASSERT_EQ(data->SF1List.Count(), 2);
  EXPECT_EQ(data->SF2List.Count(), 1) << "the other body's list is left alone";
  EXPECT_EQ(surface(1)->SFIndex, 1);
  EXPECT_EQ(surface(1)->Parent(), Element);
  EXPECT_EQ(surface(1)->Name(), "SF2");
  EXPECT_EQ(sf->tcMapList->Tabs()[1], "SF2");
  EXPECT_EQ(map->SingleParSf, surface(1)) << "the new surface is shown";
  EXPECT_NE(surface(1)->GE(), surface(0)->GE());
  EXPECT_EQ(Steps(), typed + 1);

  // Copied: the first surface's equations in an element of the copy's own.
  sf->SetActiveData(0);
  // Adding had made the new surface the active one. The first is chosen again so that the copy
  // takes the equation typed above.
  EXPECT_EQ(map->SingleParSf, surface(0));
  sf->btnCopyClick(sf->tbtnCopy);
  ASSERT_EQ(data->SF1List.Count(), 3);
  EXPECT_EQ(surface(2)->SFIndex, 1);
  EXPECT_EQ(surface(2)->Parent(), Element);
  EXPECT_EQ(Rec(surface(2)->GE()).r[0], "2*p1");
  EXPECT_NE(surface(2)->GE(), surface(0)->GE());
  EXPECT_EQ(Steps(), typed + 2);

  // Renamed: the tab follows; a name taken by another surface is refused.
  sf->SetActiveData(0);
  sf->edName->SetText("Wheel");
  sf->edNameExit(sf->edName);
  EXPECT_EQ(surface(0)->Name(), "Wheel");
  EXPECT_EQ(sf->tcMapList->Tabs()[0], "Wheel");
  sf->SetActiveData(1);
  sf->edName->SetText("wheel");
  sf->edNameExit(sf->edName);
  // The comparison of names ignores case: "wheel" clashes with "Wheel", so the surface and its tab
  // both keep "SF2".
  EXPECT_EQ(surface(1)->Name(), "SF2");
  EXPECT_EQ(sf->tcMapList->Tabs()[1], "SF2");

  // Deleted after the question; No keeps it.
  Answer(platform::mrNo);
  // The question is asked inside the click, so the answer has to be prepared before it.
  sf->btnDeleteClick(sf->tbtnDelete);
  EXPECT_EQ(data->SF1List.Count(), 3);
  Answer(platform::mrYes);
  sf->btnDeleteClick(sf->tbtnDelete);
  ASSERT_EQ(data->SF1List.Count(), 2);
  EXPECT_EQ(surface(0)->Name(), "Wheel");
  // Deleting index 1 of three moves the copy from index 2 to index 1, and that is the surface now
  // shown.
  EXPECT_EQ(map->SingleParSf, surface(1)) << "the neighbour is shown";
  EXPECT_EQ(sf->tcMapList->Tabs().Count(), 2);

  // The element's record holds both surfaces of body 1 and the one of body 2.
  const std::string record = ElementRecord();
  // The first surface of body 2 splits the record: what stands before it belongs to body 1.
  const size_t second = record.find("sf_index=2;");
  ASSERT_NE(second, std::string::npos) << record;
  auto count = [&](size_t From, size_t To) {
    int n = 0;
    // Each search starts one character after the last hit. When nothing more is found, at becomes
    // npos, which is not less than To even if To is npos itself, so the loop ends.
    for (size_t at = record.find("with parsf;", From); at < To; at = record.find("with parsf;", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(0, second), 2) << record;
  EXPECT_EQ(count(second, std::string::npos), 1) << record;
  EXPECT_NE(record.find("2*p1"), std::string::npos) << record;
}

}  // namespace
}  // namespace zq::testing
