#pragma once
// The air spring of a special force element: a spring (placement only: the
// parent's bodies and first point, axis, height, end point and the point on
// body 2) that holds an air-spring model, one of four parameter lists with
// named parameters and defaults: table, Nishimura, Berg, thermodynamic (the
// last with a choice of pipe flow model). The element holds, reads, writes
// and copies the parameters; the pneumatic subsystem evaluates them.
//
// Data lines after the spring's: "  asttype = <model>;", for the
// thermodynamic model "  asmpipe_model = <pipe>;", then one line per
// parameter "  <key>=<expression>;". A model change replaces all parameters
// by the new model's defaults.

#include <cstdint>
#include <memory>
#include <string>

#include "model/elements/ParameterLists.h"
#include "model/forces/SpringForce.h"

namespace zq::model {

enum TAirSpringModel : int { asmTable = 0, asmNishimura = 1, asmBerg = 2, asmThermodynamic = 3 };
enum TPipeModel : int { pmAlg = 0, pmDiff = 1, pmAlgISO6358 = 2 };

// One model's parameters: a parameter list whose keys are the member names
// of the model's parameter enumeration.
class TAirSpringData : public TBasicElement {
  ZQ_RW_CLASS(TAirSpringData, TBasicElement)
 public:
  explicit TAirSpringData(TObject* Owner);
  ~TAirSpringData() override;

  // The key is looked up among the parameter keys, case ignored.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void GetSimulationRefreshList(TStringList&) override {}

  // Display name of a parameter: its localised text and its symbol.
  std::string GetParameterName(int32_t Index) const;

  TParameterList* ParameterList = nullptr;  // owned

 protected:
  struct TParameterInfo {
    const char* Key;
    const char* Symbol;
    int32_t Text;
    const char* Default;
  };
  // Sets the keys, count, name callback and defaults.
  void Init(const TParameterInfo* Parameters, int Count);

  const TParameterInfo* fParameters = nullptr;
  int fCount = 0;
};

class TAirSpringTable : public TAirSpringData {
  ZQ_RW_CLASS(TAirSpringTable, TAirSpringData)
 public:
  explicit TAirSpringTable(TObject* Owner);
};

class TAirSpringNishimura : public TAirSpringData {
  ZQ_RW_CLASS(TAirSpringNishimura, TAirSpringData)
 public:
  explicit TAirSpringNishimura(TObject* Owner);
};

class TAirSpringBerg : public TAirSpringData {
  ZQ_RW_CLASS(TAirSpringBerg, TAirSpringData)
 public:
  explicit TAirSpringBerg(TObject* Owner);
};

class TAirSpringThermodynamic : public TAirSpringData {
  ZQ_RW_CLASS(TAirSpringThermodynamic, TAirSpringData)
 public:
  explicit TAirSpringThermodynamic(TObject* Owner);

  // "asmpipe_model" takes "alg", "diff" or "alg_iso6358"; another value is
  // refused.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;

  TPipeModel fPipeModel = pmAlg;
};

class TAirSpringFrc : public TSpringFrc {
  ZQ_RW_CLASS(TAirSpringFrc, TSpringFrc)
 public:
  explicit TAirSpringFrc(TObject* Owner);
  ~TAirSpringFrc() override;

  TAirSpringModel AirSpringModel() const { return fAirSpringModel; }
  // A different model replaces the data object by the new model's defaults;
  // the same model keeps it.
  void SetAirSpringModel(TAirSpringModel Value);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // The spring's copy, the model, the parameters and the thermodynamic
  // model's pipe model.
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  TAirSpringData* AirSpringData = nullptr;  // owned

 protected:
  bool IsPlainSpring() const override { return false; }

 private:
  TAirSpringModel fAirSpringModel = asmTable;
};

}  // namespace zq::model
