// Mouse operations of the animation window: the operation state, its
// prompts, and the frame, point and vector constructions fed by clicks.
//
// A construction counts its accepted clicks in MouseOperationCount: -1
// before its start prompt, 0 waiting for the first click, and so on. The
// finished frame or vector goes to the one-shot event that asked for it
// (OnGetSC, onGetNormal), which is cleared after the call.
#include "views/AnimationWindow.h"

#include <cmath>
#include <utility>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/ParameterLists.h"

namespace zq::views {

namespace {

// Prompts of the constructions and names of the operations.
enum : int {
  txtClickPoint = 1166,
  txtDone = 1167,
  txtVectorFirst = 1168,
  txtVectorSecond = 1169,
  txtMiddleFirst = 1170,
  txtMiddleSecond = 1171,
  txtNormalFrameFirst = 1172,
  txtFrameXDirection = 1173,
  txtAxisFirst = 1174,
  txtAxisSecond = 1175,
  txtSecondDirFirst = 1176,
  txtSecondDirSecond = 1177,
  txtFrameOrigin = 1178,
  txtFramePlane = 1179,
  txtNameNormalFrame = 1180,
  txtName3PointsVector = 1181,
  txtNameFrame = 1182,
  txtName4PointsVector = 1183,
  txtNameVectorByNormal = 1185,
  txtNameVectorBy2Points = 1186,
  txtNamePointBy2Points = 1187,
  txtNameCircleCentre = 1188,
  txtNameCircleAxis = 1189,
  txtCircleFirst = 1190,
  txtCircleSecond = 1191,
  txtCircleThird = 1192,
};

// The cursors of the camera drags.
constexpr ui::TCursor crShiftDrag = ui::TCursor(1009), crRotateDrag = ui::TCursor(1010),
                      crZoomDrag = ui::TCursor(1011);

std::string T(int N) { return base::LocalisedStrings(N); }

bool IsFrameConstruction(TMouseOperation Op) { return Op >= moSCByNormalAndPoint && Op <= moSCBy4Point; }
bool IsPointConstruction(TMouseOperation Op) { return Op >= moGetSC && Op <= moVectorByCircleCenter; }

// Calls a one-shot event and clears it; the event is taken out first, so
// that the called form may set a new one.
template <class F, class... A>
void FireOnce(F& Event, A&&... Args) {
  if (!Event) return;
  F event = std::move(Event);
  Event = nullptr;
  event(std::forward<A>(Args)...);
}

// Row k of M.
TVector3 Row(const TMatrix3& M, int k) { return TVector3(M[k][1], M[k][2], M[k][3]); }
void SetRow(TMatrix3& M, int k, const TVector3& v) {
  for (int j = 1; j <= 3; ++j) M[k][j] = v[j];
}

}  // namespace

// ---------------------------------------------------------------------------
// The operation state

void TAnimationWindow::SetMouseOperation(TMouseOperation Value) {
  for (int panel : {1, 0})
    if (StatusBar->PanelCount() > panel) StatusBar->SetPanelText(panel, "");
  if (tbtnZoomPoint->Down()) tbtnZoomPoint->SetDown(false);

  fMouseOperation = Value;
  tbtnZoomInOut->SetDown(Value == moZoomInOut);
  tbtnRotate->SetDown(Value == moRotate);
  tbtnShift->SetDown(Value == moShift);

  // Normals come from shaded faces.
  if ((Value == moSCByNormalAndPoint || Value == moVectorByNormal) && fGraphicsType == gtWireFrame)
    SetGraphicsType(gtShaded);

  if (Value == moNone || Value == moShift || Value == moZoomInOut || Value == moRotate) {
    // A request still waiting is told that nothing comes.
    FireOnce(fOnGetSC, nullptr);
    FireOnce(FOnGetNormal, TVector3(0.0), TVector3(0.0), nullptr);
  }

  if (Value == moShift) {
    PaintBox->SetCursor(crShiftDrag);
  } else if (Value == moZoomInOut) {
    PaintBox->SetCursor(crZoomDrag);
  } else if (Value == moRotate) {
    PaintBox->SetCursor(crRotateDrag);
  } else if (IsFrameConstruction(Value) || IsPointConstruction(Value)) {
    if (fOnMouseOperation) fOnMouseOperation(this);
    SCGrid->SetStdGrid(0);
    MouseOperationCount = -1;
    if (IsFrameConstruction(Value))
      SCBuildingProcess(nullptr, TVector3(0.0), TVector3(0.0));
    else
      NormalBuildingProcess(nullptr, TVector3(0.0), TVector3(0.0));
  } else {
    if (fOnEndMouseOperation) fOnEndMouseOperation(this);
    PaintBox->SetCursor(ui::crDefault);
    ReverseNormal = false;
    fOnGetSC = nullptr;
  }

  SetVerticesVisible((IsFrameConstruction(Value) || IsPointConstruction(Value)) && Value != moGetSC);
}

void TAnimationWindow::EndMouseOperation() {
  if (fMouseOperation != moNone) SetMouseOperation(moNone);
}

std::string TAnimationWindow::MouseOperationName(TMouseOperation Op) const {
  switch (Op) {
    case moSCByNormalAndPoint: return T(txtNameNormalFrame);
    case moSCBy3Point: return T(FOnGetNormal ? txtName3PointsVector : txtNameFrame);
    case moSCBy4Point: return T(FOnGetNormal ? txtName4PointsVector : txtNameFrame);
    case moVectorByNormal: return T(txtNameVectorByNormal);
    case moVectorBy2Points: return T(txtNameVectorBy2Points);
    case moPointBy2Points: return T(txtNamePointBy2Points);
    case moPointByCircleCenter: return T(txtNameCircleCentre);
    case moVectorByCircleCenter: return T(txtNameCircleAxis);
    default: return {};
  }
}

bool TAnimationWindow::CanDoOperation(TMouseOperation Op) const {
  return (Op == moGetNormal || Op == moGetSC) && !FCompDragMode;
}

void TAnimationWindow::SetCompDragMode(bool Value) {
  FCompDragMode = Value;
  if (Value) {
    EndMouseOperation();
    PaintBox->SetCursor(ui::crHandPoint);
  } else {
    PaintBox->SetCursor(ui::crDefault);
    Selection.SetShown(false);
  }
}

void TAnimationWindow::SendInfo(const std::string& Info) {
  if (fonSendInfo)
    fonSendInfo(Info);
  else if (StatusBar->PanelCount() > 1)
    StatusBar->SetPanelText(1, Info);
}

// ---------------------------------------------------------------------------
// Constructions

namespace {

// Whether a construction takes the object as a click: a body, a point of a
// body or the picked vertex.
bool Accepted(TObject* Object) {
  return Object && (dynamic_cast<model::TBody*>(Object) || dynamic_cast<model::TZQ3DPoint*>(Object) ||
                    Object == PickedVertexPoint);
}

// The point a click stands for: a model point's evaluated coordinates, a
// picked vertex's position in its graphic object, else the point passed.
// False when the click is to be ignored (a vertex of no graphic object).
bool ClickedPoint(TObject* Object, TVector3& P) {
  if (!Object) return true;
  if (auto* point = dynamic_cast<model::TZQ3DPoint*>(Object)) {
    P = point->Value();
    return true;
  }
  if (Object == PickedVertexPoint) {
    auto* go = dynamic_cast<graphics::TGraphicObject*>(PickedVertexPoint->SimulationElement);
    if (!go) return false;
    P = go->GetVertex(PickedVertexPoint->Index);
  }
  return true;
}

// A body, a model point, or the vertex with a normal of its face.
bool AcceptedWithNormal(TObject* Object, const TVector3& N) {
  if (!Object) return false;
  if (dynamic_cast<model::TBody*>(Object) || dynamic_cast<model::TZQ3DPoint*>(Object)) return true;
  return Object == PickedVertexPoint && N.abs() > 0.01;
}

}  // namespace

void TAnimationWindow::SCBuildingProcess(TObject* Object, const TVector3& Point, const TVector3& Normal) {
  TVector3 p = Point;
  if (!ClickedPoint(Object, p)) return;
  model::TGrid& g = *SCGrid;
  int& count = MouseOperationCount;
  // The frame is finished: its axes become the columns of the orientation.
  auto done = [&](const TVector3& e1, const TVector3& e2, const TVector3& e3) {
    TMatrix3 rows;
    SetRow(rows, 1, e1);
    SetRow(rows, 2, e2);
    SetRow(rows, 3, e3);
    g.Orientation = rows.T();
    SendInfo(T(txtDone));
    FireOnce(fOnGetSC, &g);
  };
  switch (fMouseOperation) {
    case moSCByNormalAndPoint:
      if (count == -1) {
        SendInfo(T(txtNormalFrameFirst));
      } else if (count == 0 && AcceptedWithNormal(Object, Normal)) {
        g.Point = p;
        g.Normal = Normal.Normalized();
        if (ReverseNormal) g.Normal = -g.Normal;
        count = 1;
        SendInfo(T(txtFrameXDirection));
      } else if (count == 1 && Object) {
        TVector3 x = g.Normal.x(p - g.Point);
        if (x.abs() > 1e-5) {
          x.Normalize();
          done(x.x(g.Normal), x, g.Normal);
        }
      }
      break;
    case moSCBy3Point:
      if (count == -1) {
        SendInfo(T(txtFrameOrigin));
      } else if (count == 0 && Accepted(Object)) {
        g.Point = p;
        g.Normal = Normal.Normalized();
        count = 1;
        SendInfo(T(txtFrameXDirection));
      } else if (count == 1 && Accepted(Object)) {
        g.Normal = (p - g.Point).Normalized();
        if (g.Normal.abs() != 0) {
          count = 2;
          SendInfo(T(txtFramePlane));
        }
      } else if (count == 2 && Object) {
        TVector3 x = g.Normal.x(p - g.Point);
        if (x.abs() > 1e-6) {
          x.Normalize();
          done(g.Normal, x.x(g.Normal), x);
        }
      }
      break;
    case moSCBy4Point:
      if (count == -1) {
        SendInfo(T(txtAxisFirst));
      } else if (count == 0 && Accepted(Object)) {
        g.Point = p;
        count = 1;
        SendInfo(T(txtAxisSecond));
      } else if (count == 1 && Accepted(Object)) {
        if ((p - g.Point).Normalized().abs() != 0) {
          // The axis's two points wait in the first two rows.
          SetRow(g.Orientation, 1, g.Point);
          SetRow(g.Orientation, 2, p);
          count = 2;
          SendInfo(T(txtSecondDirFirst));
        }
      } else if (count == 2 && Accepted(Object)) {
        g.Point = p;
        count = 3;
        SendInfo(T(txtSecondDirSecond));
      } else if (count == 3 && Object) {
        const TVector3 p1 = Row(g.Orientation, 1), p2 = Row(g.Orientation, 2);
        const TVector3 a = (p2 - p1).Normalized();
        TVector3 b = a.x(p - g.Point);
        if (b.abs() > 1e-6) {
          b.Normalize();
          g.Point = (p1 + p2) * 0.5;
          done(a, b.x(a), b);
        }
      }
      break;
    default: break;
  }
  if (count == -1) count = 0;
}

void TAnimationWindow::NormalBuildingProcess(TObject* Object, const TVector3& Point, const TVector3& Normal) {
  TVector3 p = Point;
  if (!ClickedPoint(Object, p)) return;
  model::TGrid& g = *SCGrid;
  int& count = MouseOperationCount;
  auto deliver = [&](const TVector3& v, const TVector3& q) {
    FireOnce(FOnGetNormal, v, q, Object);
    SendInfo(T(txtDone));
  };
  switch (fMouseOperation) {
    case moGetSC:
    case moSinglePoint:
      if (count == -1)
        SendInfo(T(txtClickPoint));
      else if (count == 0 && Accepted(Object))
        deliver(g.Normal, p);
      break;
    case moVectorByNormal:
      if (count == -1)
        SendInfo(T(txtClickPoint));
      else if (count == 0 && AcceptedWithNormal(Object, Normal))
        deliver(Normal.Normalized(), p);
      break;
    case moVectorBy2Points:
      if (count == -1) {
        SendInfo(T(txtVectorFirst));
      } else if (count == 0 && Accepted(Object)) {
        g.Point = p;
        count = 1;
        SendInfo(T(txtVectorSecond));
      } else if (count == 1 && Accepted(Object)) {
        g.Normal = (p - g.Point).Normalized();
        if (g.Normal.abs() != 0) deliver(g.Normal, g.Point);
      }
      break;
    case moPointBy2Points:
      if (count == -1) {
        SendInfo(T(txtMiddleFirst));
      } else if (count == 0 && Accepted(Object)) {
        g.Point = p;
        count = 1;
        SendInfo(T(txtMiddleSecond));
      } else if (count == 1 && Accepted(Object)) {
        g.Point = (p + g.Point) * 0.5;
        deliver(g.Normal, g.Point);
      }
      break;
    case moPointByCircleCenter:
    case moVectorByCircleCenter:
      // The first two points wait in the first two rows of the orientation.
      if (count == -1) {
        SendInfo(T(txtCircleFirst));
      } else if (count == 0 && Accepted(Object)) {
        SetRow(g.Orientation, 1, p);
        count = 1;
        SendInfo(T(txtCircleSecond));
      } else if (count == 1 && Accepted(Object)) {
        if ((p - Row(g.Orientation, 1)).abs() > 1e-5) {
          SetRow(g.Orientation, 2, p);
          count = 2;
          SendInfo(T(txtCircleThird));
        }
      } else if (count == 2 && Accepted(Object)) {
        const TVector3 p1 = Row(g.Orientation, 1), p2 = Row(g.Orientation, 2), p3 = p;
        if ((p3 - p1).abs() > 1e-5 && (p3 - p2).abs() > 1e-5) {
          const TVector3 a = p2 - p1, c = p3 - p2;
          TVector3 n = a.x(c);
          // Not on one line.
          if (n.abs() / a.abs() / c.abs() > 1e-5) {
            n.Normalize();
            const TVector3 f = a.x(n).Normalized(), h = c.x(n).Normalized();
            const TVector3 m1 = (p1 + p2) * 0.5, m2 = (p2 + p3) * 0.5;
            const double u = f * h;
            const double s = ((m2 - m1) * f + ((m1 - m2) * h) * u) / (1 - u * u);
            deliver(n, m1 + f * s);
          }
        }
      }
      break;
    default: break;
  }
  if (count == -1) count = 0;
}

}  // namespace zq::views
