// The walk over a picking feedback stream, on hand-written streams in a
// 5 x 5 pick window: the nearest primitive wins (the later of equal ones),
// marks win over faces, vertex tokens give the vertex index, objects of a
// class met on a line are remembered, component dragging keeps its own
// nearest point, and a stream that cannot be read stops with its message
// and keeps what was found before.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "model/bodies/Body.h"
#include "views/Picking.h"

using namespace zq;
using namespace zq::views;

namespace {

// A stream written token by token; pass-through values 1, 2, ... stand for
// the objects of Names.
struct TStream {
  std::vector<float> F;
  void Pass(float Value) {
    F.push_back(float(GL_PASS_THROUGH_TOKEN));
    F.push_back(Value);
  }
  void Vertex(float x, float y, float z) { F.insert(F.end(), {x, y, z, 1, 0, 0, 0, 0, 0, 0, 0, 0}); }
  // A square over the whole window at window depth z.
  void Square(float z) {
    F.insert(F.end(), {float(GL_POLYGON_TOKEN), 4});
    Vertex(0, 0, z), Vertex(5, 0, z), Vertex(5, 5, z), Vertex(0, 5, z);
  }
  void Point(float x, float y, float z) {
    F.push_back(float(GL_POINT_TOKEN));
    Vertex(x, y, z);
  }
  void Line(float z) {
    F.push_back(float(GL_LINE_TOKEN));
    Vertex(0, 2.5f, z), Vertex(5, 2.5f, z);
  }
};

class FeedbackWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    view.SwitchProjectionType(ptOrtho);
    view.vpWidth = view.vpHeight = PickWindowSize;
    view.ComputeProjection(true);
    walk.View = &view;
    // The eye far in front of the window (model x is the view's depth).
    walk.Eye = view.As0.mul_v(TVector3(0, 0, 1000), true);
    walk.VertexPoint = &vertexPoint;
    walk.Decode = [this](float v) {
      TPickTarget t;
      if (v == 9) {
        t.Object = &vertexPoint;
        t.Vertex = 7;
        t.VertexSource = &a;
      } else if (auto it = names.find(v); it != names.end()) {
        t.Object = it->second;
      }
      return t;
    };
  }
  // Runs the walk afresh over the stream.
  TObject* Run(const TStream& s) {
    walk.Result = walk.LineObject = walk.DragResult = walk.VertexSource = nullptr;
    walk.VertexIndex = -1;
    walk.Polygon.clear();
    walk.Message.clear();
    walk.Run(s.F.data(), int(s.F.size()));
    return walk.Result;
  }

  TViewGeometry view;
  TFeedbackWalk walk;
  TObject a, b, vertexPoint;
  model::TZQ3DPoint point;
  std::map<float, TObject*> names{{1, &a}, {2, &b}, {3, &point}};
};

}  // namespace

TEST_F(FeedbackWalk, TheNearestFaceWinsAndOfEqualOnesTheLater) {
  TStream s;
  s.Pass(1), s.Square(0.6f);
  s.Pass(2), s.Square(0.4f);
  s.Pass(1), s.Square(0.5f);
  EXPECT_EQ(Run(s), &b);
  EXPECT_EQ(walk.Polygon.size(), 4u);
  EXPECT_TRUE(walk.Message.empty());

  TStream equal;
  equal.Pass(1), equal.Square(0.5f);
  equal.Pass(2), equal.Square(0.5f);
  EXPECT_EQ(Run(equal), &b);
}

// A face drawn under no name in front hides the objects behind it.
TEST_F(FeedbackWalk, AnUnnamedFaceInFrontHidesWhatIsBehind) {
  TStream s;
  s.Pass(1), s.Square(0.5f);
  s.Pass(0), s.Square(0.4f);
  EXPECT_EQ(Run(s), nullptr);
}

// A point mark lies over every face; a vertex token gives the vertex point
// with its index and source.
TEST_F(FeedbackWalk, MarksLieOverFacesAndVertexTokensGiveTheirIndex) {
  TStream s;
  s.Pass(1), s.Square(0.1f);
  s.Pass(2), s.Point(3, 3, 0.9f);
  EXPECT_EQ(Run(s), &b);

  TStream v;
  v.Pass(1), v.Square(0.6f);
  v.Pass(9), v.Point(2.5f, 2.5f, 0.4f);
  EXPECT_EQ(Run(v), &vertexPoint);
  EXPECT_EQ(walk.VertexIndex, 7);
  EXPECT_EQ(walk.VertexSource, &a);
}

TEST_F(FeedbackWalk, AnObjectOfTheClassMetOnALineIsRemembered) {
  TStream s;
  s.Pass(3), s.Line(0.9f);
  s.Pass(1), s.Square(0.2f);
  walk.NearAllClass = model::TZQ3DPoint::StaticClass();
  EXPECT_EQ(Run(s), &a);
  EXPECT_EQ(walk.LineObject, &point);
}

TEST_F(FeedbackWalk, ComponentDraggingKeepsTheNearestModelPoint) {
  TStream s;
  s.Pass(1), s.Point(2, 2, 0.5f);
  s.Pass(3), s.Point(3, 3, 0.5f);
  s.Pass(2), s.Point(2.5f, 2.5f, 0.5f);
  walk.CompDragMode = true;
  EXPECT_EQ(Run(s), &b);
  EXPECT_EQ(walk.DragResult, &point);
}

// Streams that cannot be read: the reading stops, with the message for a
// token that is no integer or not known, and the result found before
// stands. A record cut off by the stream's end and a value that is not a
// number are passed over quietly.
TEST_F(FeedbackWalk, AStreamThatCannotBeReadKeepsTheResultSoFar) {
  struct Case {
    const char* what;
    std::function<void(TStream&)> tail;
    std::string message;
  } cases[] = {
      {"non-integer token", [](TStream& s) { s.F.push_back(0.5f); }, "Non-integer feedback token!"},
      {"unknown token", [](TStream& s) { s.F.push_back(1234); }, "Unknown TOKEN 1234"},
      {"copy-pixel token",
       [](TStream& s) {
         s.F.push_back(float(GL_COPY_PIXEL_TOKEN));
         s.Vertex(2.5f, 2.5f, 0);
       },
       "Unknown TOKEN " + std::to_string(GL_COPY_PIXEL_TOKEN)},
      {"polygon cut off",
       [](TStream& s) {
         s.Pass(2);
         s.Square(0.1f);
         s.F.resize(s.F.size() - 5);
       },
       ""},
      {"polygon count beyond the stream", [](TStream& s) { s.F.insert(s.F.end(), {float(GL_POLYGON_TOKEN), 1e9f}); }, ""},
      {"no number", [](TStream& s) { s.Pass(std::numeric_limits<float>::quiet_NaN()); }, ""},
  };
  for (const Case& c : cases) {
    TStream s;
    s.Pass(1), s.Square(0.5f);
    c.tail(s);
    EXPECT_EQ(Run(s), &a) << c.what;
    EXPECT_EQ(walk.Message, c.message) << c.what;
  }
  // After a value that is no number the object named before goes on.
  TStream s;
  s.Pass(2), s.Pass(std::numeric_limits<float>::quiet_NaN()), s.Square(0.5f);
  EXPECT_EQ(Run(s), &b);
}

// The reading stops at its deadline.
TEST_F(FeedbackWalk, TheReadingStopsAtItsDeadline) {
  TStream s;
  for (int k = 0; k < 1000; ++k) s.Pass(0);
  s.Pass(1), s.Square(0.5f);
  walk.DeadlineMs = 1000;
  EXPECT_EQ(Run(s), &a);
  walk.DeadlineMs = -1;
  EXPECT_EQ(Run(s), nullptr);
}
