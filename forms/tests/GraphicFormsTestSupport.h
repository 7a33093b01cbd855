#pragma once
// The fixture of the graphic object and graphic element forms' tests: the
// test model with the graphics library's hooks installed, graphic objects
// and elements added in code, and the graphic object form on the model's
// list.

#include <cmath>
#include <string>

#include "forms/graphics/GOForm.h"
#include "forms/graphics/GrEForm.h"
#include "forms/tests/JointFormsTestSupport.h"
#include "graphics/GraphicObject.h"
#include "model/elements/SymbolicPosition.h"

namespace zq::testing {

class GraphicFormsTest : public JointFormsTest {
 protected:
  void SetUp() override {
    JointFormsTest::SetUp();
    fOldAt = graphics::OwnerGraphicObjectAt;
    fOldClass = model::GraphicObjectRecordClass;
    graphics::InstallModelGraphicObjects();
    Model.SetObjectSize(1);
    Model.IdentifierList->AddIdentifier("d", 2, true, model::posLast, "");
  }
  void TearDown() override {
    graphics::OwnerGraphicObjectAt = fOldAt;
    model::GraphicObjectRecordClass = fOldClass;
    JointFormsTest::TearDown();
  }
  graphics::TGraphicObject* AddGO(const std::string& Name) {
    auto* go = new graphics::TGraphicObject(&Model);
    go->SetName(Name);
    Model.GOList.Add(go);
    go->IndexInList = Model.GOList.Count() - 1;
    return go;
  }
  graphics::TGraphicElement* AddGE(graphics::TGraphicObject* GO, int Kind) {
    auto* e = new graphics::TGraphicElement(&Model);
    e->SetGrElementType(Kind);
    GO->GEList.Add(e);
    e->GetDataGraphElem(true);
    return e;
  }
  // The graphic object form on the model's list, object Index current.
  forms::TGOForm* MakeGOForm(int Index = 0) {
    auto* form = new forms::TGOForm(Editor);
    form->SetBounds(0, 0, 400, 680);
    form->ReplaceData(&Model.GOList);
    if (Index > 0) form->SetActiveData(Index);
    return form;
  }
  template <class T>
  static T* SubForm(forms::TGrEForm* Form) {
    auto* f = dynamic_cast<T*>(Form->CurrentForm);
    EXPECT_NE(f, nullptr);
    return f;
  }
  struct TBox {
    numerics::TVector3 lo, hi;
  };
  static TBox Extents(const graphics::TGraphicElement& E) {
    TBox b;
    EXPECT_TRUE(E.GetGabarites(b.lo[1], b.lo[2], b.lo[3], b.hi[1], b.hi[2], b.hi[3]));
    return b;
  }
  static void ExpectBox(const TBox& B, numerics::TVector3 Lo, numerics::TVector3 Hi, double Tol) {
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(B.lo[k], Lo[k], Tol) << "axis " << k;
      EXPECT_NEAR(B.hi[k], Hi[k], Tol) << "axis " << k;
    }
  }
  // The rotation by Degrees about frame axis Axis (1 to 3).
  static numerics::TMatrix3 Rot(int Axis, double Degrees) {
    const double a = Degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    numerics::TMatrix3 m(1.0);
    const int i = Axis % 3 + 1, j = (Axis + 1) % 3 + 1;
    m._[i][i] = c;
    m._[i][j] = -s;
    m._[j][i] = s;
    m._[j][j] = c;
    return m;
  }

 private:
  std::function<graphics::TGraphicObject*(model::TZQCustomObject*, int32_t)> fOldAt;
  const base::TReadWriteElementClass* fOldClass = nullptr;
};

}  // namespace zq::testing
