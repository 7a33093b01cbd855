// Parametric surfaces inside contact records: with the graphics library's
// records installed, a "with parsf" record (and its nested element record)
// inside a contact record is read as a surface of the contact, and the
// element's own keys go on after it.

#include <gtest/gtest.h>

#include <string>

#include "base/ReadUtil.h"
#include "graphics/ContactSurface.h"
#include "model/bodies/Body.h"
#include "model/forces/ContactPlane.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::graphics;

namespace {

class ContactSurfaceRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    OldClass = model::ContactSurfaceRecordClass;
    OldParent = model::SetContactSurfaceParent;
    OldHook = base::ReadErrorHook;
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { Errors.push_back(Code); };
    InstallContactSurfaceRecords();
  }
  void TearDown() override {
    model::ContactSurfaceRecordClass = OldClass;
    model::SetContactSurfaceParent = OldParent;
    base::ReadErrorHook = OldHook;
  }

  const base::TReadWriteElementClass* OldClass = nullptr;
  void (*OldParent)(model::TBasicElement*, model::TContFrc*) = nullptr;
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

}  // namespace
