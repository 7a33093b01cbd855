#include "views/tests/support/RunPlayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "views/ScopeExit.h"

namespace zq::views {

namespace {

enum : int { txtPlay = 170175, txtFrameTime = 170176 };

graphics::TGraphicObject* PictureOf(const model::TBody* Body) {
  return Body ? dynamic_cast<graphics::TGraphicObject*>(Body->BodyImage()) : nullptr;
}

// The placement of each body of the model in the frame; bodies the run does
// not move (the base) keep their model placement.
// The scene's own picture, drawn in model axes (null when the model has none).
graphics::TGraphicObject* ScenePicture(const model::TZQMBSObject& Model) {
  if (Model.SceneID() < 0) return nullptr;
  return dynamic_cast<graphics::TGraphicObject*>(Model.GOList.GetItem(Model.SceneID()));
}

// Visits the scene's picture (at the origin) and the placement of each body
// of the model in the frame; bodies the run does not move keep their model
// placement. A picture is visited once.
template <class F>
void ForEachPlacedPicture(const TRunReplay& Replay, const TRunFrame* Frame, F Visit) {
  if (!Replay.Model) return;
  std::vector<const graphics::TGraphicObject*> seen;
  auto visit = [&](graphics::TGraphicObject* GO, const TVector3& r, const TMatrix3& A) {
    if (!GO || std::find(seen.begin(), seen.end(), GO) != seen.end()) return;
    seen.push_back(GO);
    Visit(*GO, r, A);
  };
  visit(ScenePicture(*Replay.Model), TVector3(0.0), TMatrix3::_1());
  for (int i = 0; i < Replay.Model->BodyList.Count(); ++i) {
    model::TBody* body = Replay.Model->BodyList[i];
    const TBodyPlacement* placed = nullptr;
    if (Frame)
      for (const TBodyPlacement& p : Frame->Bodies)
        if (p.Body == body) placed = &p;
    if (placed)
      visit(PictureOf(body), placed->Position, placed->Orientation);
    else
      visit(PictureOf(body), body->Position, body->Orientation);
  }
}

}  // namespace

TRunPlayerWindow::TRunPlayerWindow(ui::TComponent* Owner, const TRunReplay& Replay)
    : TCopyAnimationWindow(Owner), fReplay(Replay) {
  SetName("RunPlayerWindow");
  tbtnPlay = ToolBarButtons->AddToolButton("tbtnPlay", base::LocalisedStrings(txtPlay), ui::tbsCheck,
                                           ToolBarButtons->ButtonCount());
  tbtnPlay->OnClick = [this](TObject*) { SetPlaying(tbtnPlay->Down()); };
  ToolBarButtons->Arrange();
  PlayTimer = new ui::TTimer(this);
  PlayTimer->SetEnabled(false);
  // The pace of the run: the step between the first two frames, at least 15 ms.
  PlayTimer->SetInterval(std::max(15, int(std::lround(FrameStep() * 1000))));
  PlayTimer->OnTimer = [this](TObject*) { NextFrame(); };
  StatusBar->SetPanelCount(2, 180);
  StatusBar->SetVisible(true);
  if (!Replay.ResultFile.empty()) SetCaption(Caption() + " - " + Replay.ResultFile);
  PrepareScene();
  TakeSceneSettings();
  SetOwnerForm(this);
  // Drags turn the camera; the held keys change the cursor for moving and
  // zooming.
  SetPaintBoxCursor(ccRotate);
  SetFrame(0);
}

void TRunPlayerWindow::PrepareScene() {
  // Meshes in the pictures' axes, model units.
  numerics::TMiniMaxer x, y, z;
  x.Init();
  y.Init();
  z.Init();
  auto extent = [&](graphics::TGraphicObject& GO, const TVector3& r, const TMatrix3& A) {
    graphics::TGraphicObject* go = &GO;
    for (int e = 0; e < go->GEList.Count(); ++e) {
      graphics::TGraphicElement* ge = go->GEList[e];
      if (!ge->datelem || ge->Modified()) ge->GetDataGraphElem(true);
      if (!ge->datelem) continue;
      for (const TVector3& v : ge->datelem->apnt) {
        const TVector3 g = r.add(A.mul_v(go->GetgoPosition().add(go->GetgoOrientation().mul_v(v))));
        x.Add(g[1]);
        y.Add(g[2]);
        z.Add(g[3]);
      }
    }
  };
  for (const TRunFrame& f : fReplay.Frames) ForEachPlacedPicture(fReplay, &f, extent);
  if (fReplay.Frames.empty()) ForEachPlacedPicture(fReplay, nullptr, extent);
  if (!x.HasValue) return;  // nothing to draw
  const TVector3 lo(x.Min, y.Min, z.Min), hi(x.Max, y.Max, z.Max);
  CameraTranslation = lo.add(hi).mul_r(0.5);
  // The scene's half size fills about three quarters of the view's height.
  const double radius = std::max(hi.sub(lo).abs() / 2, 1e-6);
  SetCharactSize(radius / (0.75 * 10 * std::tan(15 * M_PI / 180)));
  SetGridStep(CharactSize() / 2);
}

void TRunPlayerWindow::TakeSceneSettings() {
  const model::TZQMBSObject* m = fReplay.Model;
  if (!m) return;
  BeginUpDate();
  SetBgColor(m->BackGroundColor());
  SetGridColor(m->GridColor());
  SetAxeSaturation(m->AxesSaturation());
  if (m->GridStep() > 0) SetGridStep(m->GridStep());
  for (int k = 1; k <= 3; ++k)
    if (m->GetAxeLength(k) > 0) SetAxeLength(k, m->GetAxeLength(k));
  SetMouseRotationStyle(TMouseRotationStyle(int(m->MouseRotationStyle())));
  EndUpDate();
}

void TRunPlayerWindow::SetFrame(int Index) {
  fFrame = fReplay.Frames.empty() ? 0 : std::clamp(Index, 0, FrameCount() - 1);
  ShowStatus();
  FormPaint();
}

void TRunPlayerWindow::SetPlaying(bool Value) {
  PlayTimer->SetEnabled(Value && FrameCount() > 1);
  tbtnPlay->SetDown(PlayTimer->Enabled());
}

double TRunPlayerWindow::FrameStep() const {
  return fReplay.Frames.size() > 1 ? fReplay.Frames[1].Time - fReplay.Frames[0].Time : 0.02;
}

double TRunPlayerWindow::CurrentModelTime() const {
  return fReplay.Frames.empty() ? 0 : fReplay.Frames[size_t(fFrame)].Time;
}

void TRunPlayerWindow::NextFrame() { SetFrame(fFrame + 1 < FrameCount() ? fFrame + 1 : 0); }

void TRunPlayerWindow::ShowStatus() {
  if (fReplay.Frames.empty()) return;
  StatusBar->SetPanelText(0, Format(base::LocalisedStrings(txtFrameTime),
                                    {FloatToStrF(fReplay.Frames[size_t(fFrame)].Time, ffFixed, 15, 3)}));
  StatusBar->SetPanelText(1, std::to_string(fFrame + 1) + " / " + std::to_string(FrameCount()));
}

void TRunPlayerWindow::DrawPicture(graphics::TGraphicObject& GO, const TVector3& Position,
                                   const TMatrix3& Orientation) {
  // Through DrawGO: drawn in a frame, measured while the extents of "full
  // view" are gathered.
  DrawGO(&GO, Orientation, Position, false, false, nullptr);
  ++PicturesDrawn;
}

void TRunPlayerWindow::PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                         int Y) {
  const bool zoom = ZoomByRectangle() || ZoomMode() || (Shift.Contains(ui::ssAlt) && Shift.Contains(ui::ssShift));
  TAnimationWindow::PaintBoxMouseDown(Sender, Button, Shift, X, Y);
  // The press disarmed the zoom to a point and showed the default cursor.
  if (!RectDrawMode()) SetPaintBoxCursor(ccRotate);
  if (zoom || (Button != ui::mbLeft && Button != ui::mbMiddle)) return;
  StoreCameraToUndoList();
  ActX = X;
  ActY = Y;
  SetRotationMode(true);
}

void TRunPlayerWindow::SingleAWindDraw() {
  PicturesDrawn = 0;
  const TRunFrame* frame = fReplay.Frames.empty() ? nullptr : &fReplay.Frames[size_t(fFrame)];
  ForEachPlacedPicture(fReplay, frame,
                       [&](graphics::TGraphicObject& GO, const TVector3& r, const TMatrix3& A) { DrawPicture(GO, r, A); });
  // The grid and axes at the model's origin: the pictures are drawn relative
  // to the camera translation, the axes take model points as they are.
  if (fDrawMode == dmSimpleDraw && GLView->HasContext()) {
    const TVector3 shift = GLBaseMatrix().mul_v(CameraTranslation.mul_r(-1 / CharactSize()));
    glPushMatrix();
    const TScopeExit pop([] { glPopMatrix(); });
    glTranslated(shift[1], shift[2], shift[3]);
    DrawAxes();
  }
}

}  // namespace zq::views
