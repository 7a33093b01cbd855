#pragma once
// The variable window into which a person drags variables from the
// program's variable lists and trees: the plot and the window's own list
// accept a drag carrier (base/ui/DragUtil.h) whose items are variables
// (results::TCustomVariable, passed as TObject pointers) allowed in graph
// windows; each dropped variable becomes one or more graph variables.

#include <functional>

#include "graphs/variables/VarGraphs.h"

namespace zq::base {
class TZQCustomDragObject;
}

namespace zq::graphs {

class TZQDragDropGraphs : public TZQVarGraphs {
  ZQ_CLASS(TZQDragDropGraphs, TZQVarGraphs)
 public:
  // Binds the drag events of the paint box and of the variable list.
  explicit TZQDragDropGraphs(TComponent* Owner);
  // Fires OnDestroyWindow with the window first.
  ~TZQDragDropGraphs() override;

  void ObjectDragOver(TObject* Sender, TObject* Source, int X, int Y, bool& Accept);
  void ObjectDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  // One graph variable per result file of a variable in file mode (unless
  // aIgnoreFileMode), else one graph variable (index 100); the parameter
  // variable of the linear analysis becomes the abscissa.
  void AddVariableFromDrop(results::TCustomVariable* CustomVariable, bool aIgnoreFileMode);
  // The reference velocity OnGetV0 gives goes to the descriptor of every
  // variable that is not in file mode.
  void Set0();

  TNotifyEvent OnDestroyWindow;
  // Left empty on purpose: no window of the program gives its graph
  // windows a reference velocity, so Set0 changes nothing.
  std::function<double()> OnGetV0;

 private:
  // The carrier when the drag may go here (not static, a carrier, started
  // elsewhere than at Sender), else nil.
  base::TZQCustomDragObject* Carrier(TObject* Sender, TObject* Source) const;
};

}  // namespace zq::graphs
