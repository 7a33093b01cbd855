#pragma once
// Runs a step when the scope ends, also when it ends by an exception: every
// temporary change the drawing makes (OpenGL state, matrices, flags of
// elements, stretched vertex heights) is undone by one of these.

#include <utility>

namespace zq::views {

template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F Step) : fStep(std::move(Step)) {}
  ~TScopeExit() { fStep(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F fStep;
};

// Sets Target to Value for the scope and puts its earlier value back at the end.
template <class T>
class TTemporaryValue {
 public:
  TTemporaryValue(T& Target, T Value) : fTarget(Target), fSaved(Target) { fTarget = std::move(Value); }
  ~TTemporaryValue() { fTarget = std::move(fSaved); }
  TTemporaryValue(const TTemporaryValue&) = delete;
  TTemporaryValue& operator=(const TTemporaryValue&) = delete;

 private:
  T& fTarget;
  T fSaved;
};

// The polygon modes of front and back faces, put back when the scope ends
// (the line width becomes 1 again).
class TPolygonModeKeeper {
 public:
  TPolygonModeKeeper();
  ~TPolygonModeKeeper();
  TPolygonModeKeeper(const TPolygonModeKeeper&) = delete;
  TPolygonModeKeeper& operator=(const TPolygonModeKeeper&) = delete;

 private:
  int fMode[2];
};

}  // namespace zq::views
