// Parametric surfaces inside contact records: with the graphics library's
// records installed, a "with parsf" record (and its nested element record)
// inside a contact record is read as a surface of the contact, and the
// element's own keys go on after it. Parametric contacts read back whole,
// also with an empty first list and with surfaces that refer to elements of
// their body's picture.

#include <gtest/gtest.h>

#include <string>

#include "base/ReadUtil.h"
#include "graphics/ContactDataServices.h"
#include "graphics/ContactSurface.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPlane.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ListText.h"

using namespace zq;
using namespace zq::graphics;

namespace {

class ContactSurfaceRecords : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    OldClass = model::ContactSurfaceRecordClass;
    OldParent = model::SetContactSurfaceParent;
    OldServices = model::ParametricSurfaceServices;
    OldHook = base::ReadErrorHook;
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { Errors.push_back(Code); };
    InstallContactSurfaceRecords();
    InstallContactDataServices();
  }
  void TearDown() override {
    model::ContactSurfaceRecordClass = OldClass;
    model::SetContactSurfaceParent = OldParent;
    model::ParametricSurfaceServices = OldServices;
    base::ReadErrorHook = OldHook;
  }

  const base::TReadWriteElementClass* OldClass = nullptr;
  void (*OldParent)(model::TBasicElement*, model::TContFrc*) = nullptr;
  model::TParametricSurfaceServices OldServices;
  base::TReadErrorProc OldHook;
  std::vector<int32_t> Errors;
  model::TZQMBSObject Model;
};

TEST_F(ContactSurfaceRecords, ASurfaceRecordInsideAContactRecordIsReadAndTheElementsKeysGoOn) {
  model::TContFrc c(&Model);
  auto reader = base::TReadUtil::CreateFromString(
      " name=\"P\"; type=plane_sphere; reverse=true; \n"
      "with parsf; \n"
      "  reverse_normal = true;\n"
      "  sliding = p2;\n"
      "  ref_ge = false;\n"
      "  with ge; type=parametrical;\n"
      "  with localend;\n"
      "with localend;\n"
      "    f=0.4; \n"
      "with end;\n");
  std::string s;
  c.ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  EXPECT_TRUE(Errors.empty());
  ASSERT_NE(c.ContactData(), nullptr);
  EXPECT_EQ(c.ContactData()->f, "0.4");
}

TEST_F(ContactSurfaceRecords, ASurfaceTakesItsElementAndOnlyADataObjectWithSurfacesAsOwner) {
  model::TContFrc c(&Model);
  c.SetElementType(model::ckPlaneSphere);
  TSingleParSf surface(&Model);
  model::SetContactSurfaceParent(&surface, &c);
  EXPECT_EQ(surface.Parent(), &c);
  EXPECT_EQ(surface.Owner, nullptr) << "plane data offers no surfaces";
  surface.SetParent(nullptr);
  EXPECT_EQ(surface.Parent(), nullptr);
}

// ---------------------------------------------------------------- parametric contacts read back whole

// A parametric contact between two bodies of the model, both lists empty.
class ParametricRoundTrip : public ContactSurfaceRecords {
 protected:
  void SetUp() override {
    ContactSurfaceRecords::SetUp();
    A = Model.AddBody("A");
    B = Model.AddBody("B");
  }
  std::unique_ptr<model::TContFrc> NewContact() {
    auto c = std::make_unique<model::TContFrc>(&Model);
    c->SetName("Shells");
    c->SetBody1(A);
    c->SetBody2(B);
    c->SetElementType(model::ckParametric);
    Data(*c)->ClearSurfaces();
    return c;
  }
  static model::TContParametric* Data(const model::TContFrc& C) {
    return dynamic_cast<model::TContParametric*>(C.CFrcData());
  }
  static TSingleParSf* Surface(const model::TContFrc& C, int List, int Index) {
    return dynamic_cast<TSingleParSf*>(Data(C)->GetSF(List, Index));
  }
  static std::string Saved(model::TContFrc& C) {
    TStringList lines;
    C.Save(lines);
    return Joined(lines);
  }
  // The record as the model reads it (the model takes the header); what
  // follows the record is Next. The statement the element handed back.
  std::string Read(model::TContFrc& C, const std::string& Record, const std::string& Next = "with end;\n") {
    std::string rest = Record;
    rest.erase(0, rest.find(';', rest.find("with cfrc")) + 1);
    auto reader = base::TReadUtil::CreateFromString(rest + Next);
    std::string s;
    C.ReadClassParameters(*reader, s);
    EXPECT_EQ(reader->Err_Code, 0);
    return s;
  }

  model::TBody* A = nullptr;
  model::TBody* B = nullptr;
};

TEST_F(ParametricRoundTrip, AnEmptyFirstListKeepsTheSecondListsSurfaces) {
  // Two surfaces read into list 2, none into list 1.
  auto c = NewContact();
  Read(*c,
       " name=\"Shells\"; type=parametric; bd1=\"A\"; bd2=\"B\"; reverse=true;\n"
       "  sf_index=2;\n"
       "  with parsf;\n  ref_ge = false;\n  with ge; type=PARAMETRICAL;\n  x=\"p1\";\n  with localend;\n"
       "  with parsf;\n  ref_ge = false;\n  with ge; type=PARAMETRICAL;\n  y=\"p2\";\n  with localend;\n"
       "  with localend;\n");
  ASSERT_NE(Data(*c), nullptr);
  ASSERT_EQ(Data(*c)->GetSFCount(0), 0);
  ASSERT_EQ(Data(*c)->GetSFCount(1), 2);
  Surface(*c, 1, 0)->ReverseNormal = true;
  Surface(*c, 1, 1)->SlidingP1 = false;
  Surface(*c, 1, 1)->Setn1(7);
  const std::string text = Saved(*c);
  // The first list is written as its number and the end of the list at once.
  ASSERT_NE(text.find("  sf_index=1;\n  with localend;\n  sf_index=2;\n  with parsf;\n"), std::string::npos) << text;

  // The record ends at the next record's section, which is handed back.
  model::TContFrc back(&Model);
  EXPECT_EQ(Read(back, text, "with cfrc; name=\"Next\";\nwith end;\n"), "with cfrc");
  EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
  ASSERT_NE(Data(back), nullptr);
  EXPECT_EQ(Data(back)->GetSFCount(0), 0);
  ASSERT_EQ(Data(back)->GetSFCount(1), 2);
  EXPECT_EQ(Surface(back, 1, 0)->SFIndex, 2);
  EXPECT_TRUE(Surface(back, 1, 0)->ReverseNormal);
  EXPECT_FALSE(Surface(back, 1, 1)->SlidingP1);
  EXPECT_EQ(Surface(back, 1, 1)->n1(), 7);
  EXPECT_EQ(back.Body1(), A);
  EXPECT_EQ(back.Body2(), B);
  EXPECT_EQ(Saved(back), text);

  // Keys after the local end of a list are the element's own.
  model::TContFrc more(&Model);
  Read(more, text + "    f=0.4;\n");
  EXPECT_EQ(Data(more)->f, "0.4");
  EXPECT_EQ(Data(more)->GetSFCount(1), 2);
  EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
}

TEST_F(ParametricRoundTrip, ASurfaceReferringToThePicturesElementKeepsItThroughReadSaveAndCopy) {
  // Body B's picture: a bar and two parametric elements.
  auto* picture = new TGraphicObject(&Model);
  Model.GOList.Add(picture);
  const char* names[] = {"frame", "skin", "hull"};
  TGraphicElement* elements[3];
  for (int i = 0; i < 3; ++i) {
    elements[i] = new TGraphicElement(&Model);
    elements[i]->SetGrElementType(i == 0 ? TGrElementKind::BAR : TGrElementKind::PARAMETRICAL);
    elements[i]->SetName(names[i]);
    picture->GEList.Add(elements[i]);
  }
  B->SetGOIndex(0);
  ASSERT_EQ(B->GOIndex(), 0);

  auto c = NewContact();
  std::string head = Saved(*c);
  head.erase(head.find("  sf_index=1;"));
  // Index 1 among the parametric elements of body 2's picture: "hull".
  const std::string record = head +
                             "  sf_index=1;\n"
                             "  with localend;\n"
                             "  sf_index=2;\n"
                             "  with parsf;\n"
                             "  reverse_normal = false;\n"
                             "  sliding = p1;\n"
                             "  ref_ge = true;\n"
                             "  ref_index = 1;\n"
                             "  with localend;\n";
  model::TContFrc back(&Model);
  Read(back, record);
  EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
  ASSERT_EQ(Data(back)->GetSFCount(1), 1);
  TSingleParSf* s = Surface(back, 1, 0);
  EXPECT_EQ(s->Parent(), &back);
  EXPECT_TRUE(s->ReferenceGE());
  EXPECT_EQ(s->GEIndex(), 1);
  EXPECT_EQ(s->GE(), elements[2]);
  EXPECT_EQ(Saved(back), record);

  // A copy refers to the same element and writes the same lines.
  model::TContFrc copy(&Model);
  copy.ElAssign(&back, false);
  ASSERT_EQ(Data(copy)->GetSFCount(1), 1);
  EXPECT_EQ(Surface(copy, 1, 0)->GE(), elements[2]);
  EXPECT_TRUE(Surface(copy, 1, 0)->ReferenceGE());
  const std::string copied = Saved(copy);
  // (The copy's first list keeps the surface it was made with: a copy never
  // shortens a list.)
  EXPECT_EQ(copied.substr(copied.find("  sf_index=2;")), record.substr(record.find("  sf_index=2;")));

  // A body without parametric elements gives nothing to refer to: the
  // surface uses its own element and is written so.
  copy.SetBody2(A);
  EXPECT_FALSE(Surface(copy, 1, 0)->ReferenceGE());
  EXPECT_EQ(Surface(copy, 1, 0)->GE(), Surface(copy, 1, 0)->lGE.get());
}

}  // namespace
