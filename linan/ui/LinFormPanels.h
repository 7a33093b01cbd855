#pragma once
// The panels the linear-analysis window hosts on its pages: the
// parameter-limit panel (the identifier a parametric run varies, its range,
// the point count and whether the last point's state is kept), the frequency
// and root-locus windows and the end-of-calculation notice, each in its own
// file. Each keeps the names through which the linear-analysis window drives
// it.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

#include "linan/ui/EndForm.h"
#include "linan/ui/FrequencyFrm.h"
#include "linan/ui/ParLimitsFrm.h"
#include "linan/ui/RootForm.h"

namespace zq::linan {

// A new page of the page control with its name and caption.
ui::TTabSheet* AddNamedPage(ui::TPageControl* Pages, const std::string& Name, const std::string& Caption);

}  // namespace zq::linan
