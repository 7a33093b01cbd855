#pragma once
// What an element editor form reaches of the editor window that embeds it:
// the edited model, the active model and the notices of changed data. The
// model editor window implements it.

namespace zq::model {
class TZQCustomObject;
class TZQMBSObject;
class TBasicElement;
}  // namespace zq::model

namespace zq::forms {

class IEditorHost {
 public:
  virtual ~IEditorHost() = default;
  // The model the window edits.
  virtual model::TZQCustomObject* EditedModel() const = 0;
  // The program's active multibody model (null when none).
  virtual model::TZQMBSObject* ActiveModel() const = 0;
  // A form changed the data of its element.
  virtual void FormDataModified(model::TBasicElement* Element) = 0;
};

}  // namespace zq::forms
