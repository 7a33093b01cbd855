#pragma once
// The ANCF body sub-model of the input model: a flexible shell described by
// its kind and shape parameters only. It holds one body "ANCFBody" on a
// joint of kind 2 to "Base0" and one graphic object whose element 0 is the
// shape picture its parameter set draws and whose element 1 refers to
// another graphic object (the tire's picture).
//
// Its record follows the "with subs" line of its element:
//   ancftype=<plate|tri_plate|cone|torus|sr|tire>;
//   <the parameter set's lines>
//   with localend;
// The body, the joint and the picture are not written: they are rebuilt from
// the kind and the parameters.

#include <cstdint>
#include <memory>
#include <string>

#include "model/object/EquationsProject.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBodyParam.h"

namespace zq::modules::ancf {

enum TANCFBodyType : uint8_t { ancfPlate = 0, ancfTriPlate = 1, ancfCone = 2, ancfTorus = 3, ancfSR = 4, ancfTire = 5 };

// The record words of the kinds, by ordinal.
extern const char* const ANCFBodyTypeWords[6];

class TANCFBody : public model::TMBSSubsystem {
  ZQ_RW_CLASS(TANCFBody, model::TMBSSubsystem)
 public:
  explicit TANCFBody(TObject* Owner = nullptr);
  ~TANCFBody() override;

  TANCFBodyType ANCFBodyType() const { return fANCFBodyType; }
  // A new kind replaces the parameter set by a fresh one of the kind (its
  // defaults); the same kind changes nothing.
  void SetANCFBodyType(TANCFBodyType Value);
  TANCFBodyParam* ANCFBodyParam() const { return fANCFBodyParam.get(); }

  // The sub-model's placement keys, "ancftype" (one of the six words,
  // exactly; any other value is refused), then the parameter set's keys.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void Refresh(bool AndSubsystems) override;
  void Scan(model::TOnScanZQElem ScanProc, void* Info) override;
  // The renames in the parameter expressions.
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void SetElOwner(model::TZQCustomObject* Value) override;
  void ElAssign(model::TBasicElement* Source, bool KeepHandle) override;
  // An element count of the parameter set whose value passes its bound
  // (one written as an expression, which reading could not check) is an
  // error of the model, named with the key and the value.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

 private:
  std::unique_ptr<TANCFBodyParam> NewParam(TANCFBodyType Kind);

  TANCFBodyType fANCFBodyType = ancfPlate;
  std::unique_ptr<TANCFBodyParam> fANCFBodyParam;
};

// Start-up of the module (plug-in and zqrun): "ancfbody" sub-models are
// made as TANCFBody from then on.
void InitANCFBodyUnit();

}  // namespace zq::modules::ancf
