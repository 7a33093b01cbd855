// Pictures of the CAD view: input mode, simulation mode with a trajectory
// and a velocity vector of the bob, the vector form with its two pages.
#include "cad/windows/tests/gl/CadViewFixture.h"

#include <QImage>

#include "cad/windows/CadVectorForm.h"
#include "graphics/ArrowElements.h"
#include "model/bodies/Body.h"
#include "results/PointVectorVariables.h"
#include "results/VariableInfo.h"

using namespace zq;
using namespace zq::cad;
using namespace zq::cad::cadtest;

namespace {

using CadViewPictures = CadViewTest;

void Save(const TFrame& F, const std::string& Name) {
  QImage(F.Rgba.data(), F.W, F.H, QImage::Format_RGBA8888)
      .save(QString::fromStdString(ui::testing::ShotsDirectory() + "/" + Name + ".png"));
}

TEST_F(CadViewPictures, TheViewInBothModesAndItsVectorForm) {
  results::InitVariableInfoUnit();
  graphics::InitArrowObjects();
  View->SetAxesVisible(true);
  // The model is not among the main window's open models here: the view
  // draws it without asking for its wizard.
  View->NeedObject = false;
  const TFrame input = Paint();
  Save(input, "cad_view_input");
  int drawn = 0;
  for (int i = 0; i < input.W * input.H; ++i) drawn += Bluish(&input.Rgba[size_t(i) * 4]);
  EXPECT_GT(drawn, 50);
  bool saved = false;
  Run([&](double t) {
    if (View->CadVectorForm->AVectorCount() == 0) {
      // The bob's path and velocity, from the first output point on.
      for (int kind : {results::pvTrajectory, results::pvVelocity})
        for (auto& v : results::CreatePointVectorVariables(Model->BodyList[0], {0, 0, 0}, kind))
          View->CadVectorForm->AddVectorFromDrop(*v, true);
      View->VectorScales.ScaleV = 10;
      View->RefreshScales();
    }
    if (saved || t < 0.75) return;
    saved = true;
    Save(Paint(), "cad_view_simulation");
    ui::testing::RenderToPng(*Wizard, "cad_wizard_with_view");
    TCadVectorForm& form = *View->CadVectorForm;
    form.Show();
    form.PageControl->SetActivePageIndex(0);
    ui::testing::Settle();
    ui::testing::RenderToPng(form, "cad_vector_form");
    form.PageControl->SetActivePageIndex(1);
    ui::testing::Settle();
    ui::testing::RenderToPng(form, "cad_vector_form_scales");
    form.Hide();
  });
  EXPECT_TRUE(saved);
  ASSERT_EQ(View->CadVectorForm->AVectorCount(), 2);
  // The end of the run emptied the path.
  EXPECT_EQ(View->CadVectorForm->GetVector(0)->TrajectoryPointCount(), 0);
}

}  // namespace
