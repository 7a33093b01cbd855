#pragma once
// The linear-analysis window's root-locus window.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

#include "linan/ui/ParLimitsFrm.h"

namespace zq::linan {

using TIntProcedure = std::function<void(int Value)>;

// The root-locus window as the host drives it; it cannot prepare a root
// locus yet.
class TRootForm : public ui::TForm {
  ZQ_CLASS(TRootForm, ui::TForm)
 public:
  explicit TRootForm(ui::TComponent* Owner);
  virtual bool Init(bool) { return false; }
  bool NeedClose() const { return fNeedClose; }
  // Stores the value and reports it through OnSetNeedClose (1 or 0).
  void SetNeedClose(bool Value);

  ui::TPanel* PanelForControls;
  ui::TPanel* PanelForParam;
  TParLimitsFrm* ParLimitsFrm = nullptr;
  ui::TNotifyEvent OnStartCompute;
  ui::TNotifyEvent OnEndCompute;
  TIntProcedure OnSetNeedClose;

 private:
  bool fNeedClose = false;
};

}  // namespace zq::linan
