// Arbitrary text through the scalar force holder's record (every law kind,
// force lists, curves, point lists, hysteresis branches, library values)
// and through the applied force's force-file reader. Whatever was read is
// checked, copied, written and read again; the hysteresis branches are
// expanded.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ScalarForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Encoding.h"

using namespace zq;
using namespace zq::model;

namespace {

// Holds a scalar force as the force elements do.
class THost : public TBasicElement {
  ZQ_RW_CLASS(THost, TBasicElement)
 public:
  explicit THost(TObject* Owner) : TBasicElement(Owner), Holder(std::make_unique<TScalarForce>(Owner)) {
    ClassList = std::make_unique<base::TClassList>();
    ClassList->Add("scalarforce", TScalarForce::StaticClass());
  }
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override {
    return ClassRef == TScalarForce::StaticClass() ? Holder.get() : nullptr;
  }
  std::unique_ptr<TScalarForce> Holder;
};

struct TSetup {
  TSetup() {
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    char tmpl[] = "/tmp/zqforcefuzz.XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    Folder = dir ? dir : "/tmp";
    Model.fPath = Folder;
  }
  TZQMBSObject Model;
  std::string Folder;
};

void ReadInto(THost& Host, const std::string& Text) {
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  try {
    Host.ReadClassParameters(*reader, s);
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  std::string bytes(reinterpret_cast<const char*>(Data), Size);
  std::string text = DecodeText(bytes);

  THost host(&setup.Model);
  ReadInto(host, text);
  TScalarForce& holder = *host.Holder;
  TStringList checks;
  TObject holding;
  holder.Verify(checks, "F", &holding);
  if (auto* hyst = dynamic_cast<TBFrcHysteresis*>(holder.Force())) {
    numerics::TDoubleArray x, y;
    for (int n = 0; n <= 7; ++n) {
      hyst->GetNPointArray(n, x, y);
      hyst->IsFunction(n);
    }
  }
  TScalarForce copy(&setup.Model);
  copy.ElAssign(&holder, false);
  copy.ReplaceIdentifier("kk", "k2");
  std::string saved = holder.SaveAsString();
  THost again(&setup.Model);
  ReadInto(again, saved);
  again.Holder->SaveAsString();

  // The same bytes as a force file.
  {
    std::ofstream(setup.Folder + "/force.txt", std::ios::binary) << bytes;
  }
  TAFrc force(&setup.Model);
  force.SetForceFileName("force.txt");
  TForceFileColumns columns;
  force.TFileDataArray(columns);
  force.Verify(checks, "A", &force);
  return 0;
}
