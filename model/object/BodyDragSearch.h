#pragma once
// The model's nearest-position search as the handler of a dragged body
// (what a view does when it starts to drag the body).

namespace zq::model {

class TBody;
class TZQMBSObject;

// Body's nearest-position requests go to Model's search, which keeps the
// model's loops closed: at every step the body becomes Model's DragBody and
// its own drag start point is taken.
void TakeBodyDrag(TZQMBSObject& Model, TBody* Body);

}  // namespace zq::model
