#pragma once
// Picking by feedback rendering: the scene is drawn once more into an
// OpenGL feedback buffer through a pick window of 5 x 5 pixels around the
// mouse, and the primitives that land there are matched against the pick
// tokens written before them (TAnimationWindow::GetNearestObject).
//
// The buffer size is kept between picks: a stream that overflows doubles
// it for the next attempt, up to PickBufferLimit floats (the last doubling
// ends at the limit itself); a stream above the limit finds nothing and the
// size falls back to PickBufferFallback.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Object.h"
#include "views/ViewMath.h"

namespace zq::views {

// Side of the pick window in pixels.
constexpr int PickWindowSize = 5;
// The size the buffer starts with, and the size past which a pick gives up
// (the size then falls back to PickBufferFallback).
constexpr int PickBufferStart = 500000;
constexpr int PickBufferLimit = 1000000;
constexpr int PickBufferFallback = 10000;
// Floats per vertex of the stream: 4D coordinates, colour and texture.
constexpr int PickFloatsPerVertex = 12;

// The feedback buffer size in floats for the next pick.
extern int PickBufferSize;
// How long a pick may read its stream, in milliseconds.
extern double PickReadingDeadline;
// Feedback renderings of the last pick (tests and the benchmark).
extern int PickRenderCount;

// What a pick token stands for: an object (nil for none), and for a vertex
// of a graphic object the vertex index and the vertex point of the entry.
struct TPickTarget {
  TObject* Object = nullptr;
  int Vertex = -1;
  TObject* VertexSource = nullptr;
};

// The walk over one feedback stream, in the view's pick-window state (the
// mouse's beam runs through the window's centre).
struct TFeedbackWalk {
  // ---- given
  const TViewGeometry* View = nullptr;
  // The reference point the distances are measured from (model units).
  TVector3 Eye{0.0};
  bool CompDragMode = false;
  // The class whose objects met on a line win over the nearest object.
  const TClass* NearAllClass = nullptr;
  // The object a pass-through value stands for.
  std::function<TPickTarget(float Value)> Decode;
  // The vertex point: the object of vertex tokens, whose points are not
  // lifted towards the eye.
  TObject* VertexPoint = nullptr;
  double DeadlineMs = 1000;
  // In orthographic projection the view's unprojection takes window y
  // downwards: the stream's y is turned over first.
  bool FlipY = false;
  // When set, only primitives of this object are read.
  TObject* OnlyObject = nullptr;

  // ---- found
  TObject* Result = nullptr;
  TVector3 Point{0.0};
  // The vertex index and its source when Result is the vertex point.
  int VertexIndex = -1;
  TObject* VertexSource = nullptr;
  // The polygon the result was found in (empty for none).
  std::vector<TFeedbackVertex> Polygon;
  // The nearest point of a model point in component-drag mode.
  TObject* DragResult = nullptr;
  TVector3 DragPoint{0.0};
  // The first object of NearAllClass met on a line.
  TObject* LineObject = nullptr;
  // The message of a stream that could not be read (empty when read
  // through).
  std::string Message;

  // Reads Count floats of Buffer.
  void Run(const float* Buffer, int Count);
};

// The unit normal of the polygon of Count stream vertices (model axes),
// through the three vertices that span the largest triangle on the screen.
TVector3 PolygonNormal(const TViewGeometry& View, const TFeedbackVertex* Poly, int Count);

}  // namespace zq::views
