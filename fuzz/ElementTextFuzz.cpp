// Arbitrary text through the persistent element reader (nested records of a
// kind that holds itself, a number entry, localend, unknown keys and
// sections) and through the list, range and series parsers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ReadWriteElement.h"
#include "base/TextUtils.h"
#include "numerics/OOList.h"
#include "platform/rtl/Encoding.h"

using namespace zq;
using namespace zq::base;

namespace {
// Both "node" and "body" map back to this class, so records can nest inside one another, and each
// level builds its own class list.
class TFuzzNode : public TReadWriteElement {
  ZQ_RW_CLASS(TFuzzNode, TReadWriteElement)
 public:
  explicit TFuzzNode(TObject* Owner) : TReadWriteElement(Owner) {
    ClassList = std::make_unique<TClassList>();
    ClassList->Add("node", TFuzzNode::StaticClass());
    ClassList->Add("body", TFuzzNode::StaticClass());
    ClassList->Add("listend", 68);
  }
  numerics::TOOList Children;
  TIntArray Ints;
  TDoubleArray Reals;
  // Element is a reference, so from the 65th child on the caller sees its pointer set to null and
  // the list stays at 64.
  void AddClassVariable(TReadWriteElement*& Element) override {
    if (Children.Count() < 64) Children.Add(Element);
    else Element = nullptr;
  }
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key == "r") ParseIntegerRanges(Value, Ints, ',');
    else if (Key == "s") ParseRealSeries(Value, Reals);
    else if (Key == "i") ParseIntegerList(Value, Ints, ' ');
    else if (Key == "x") ReadRealValue(Value, Err);
    else return Key.size() < 3;
    return true;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string text = DecodeText(std::string(reinterpret_cast<const char*>(Data), Size));
  TFuzzNode root(nullptr);
  // Parity of the raw byte count, not of the decoded text, picks the mode, so both are reached
  // without spending an input byte.
  root.IgnoreUnknownParameters = Size % 2 == 0;
  try {
    root.ReadFromString(text);
  } catch (const Exception&) {
  }
  // Saving follows a failed read too, so a partly filled tree must be writable.
  root.SaveAsString();

  // The arrays are reused between calls, so later parsers start with what earlier ones left in
  // them.
  TIntArray ints;
  TDoubleArray reals;
  TSingleArray singles;
  ParseIntegerList(text, ints, ',');
  ParseIntegerList(text, ints, ' ');
  ParseRealList(text, reals, ' ');
  ParseSingleList(text, singles, ',');
  ParseIntegerRanges(text, ints, ',');
  ParseRealSeries(text, reals);
  JoinReals(reals, ',');
  SplitToStringList(text, '#');
  std::string folder, name, ext;
  SplitFileName(text, folder, name, ext);
  ChangeFileExtInPath(text, "dat");
  return 0;
}
