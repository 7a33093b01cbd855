// Accepted edits of one joint's attachment point through the base editor
// form: the check of the text, the element written, one undo step with the
// copy of the element, the model marked modified. The undo copy copies one
// element, so the time per edit does not grow with the model. The reference
// writes the same texts straight into the joint and copies it once per edit
// (the least an undoable edit costs).
//
// The multibody model places its bodies again whenever it is marked
// modified (CalcSystemPosition over the whole model), which costs time in
// proportion to the model. BM_AcceptedEdits leaves that pass out (its model
// marks itself modified and nothing more) to show the form's own cost;
// BM_AcceptedEditsWithPlacement keeps it, with fewer edits.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench/BenchGlobalBodies.h"
#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "expr/IdentifierNames.h"
#include "forms/DataForm.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"

namespace zq::bench {
namespace {

constexpr int EditsPerRound = 10000;

// An editor window that keeps nothing but the count of its undo steps.
class TCountingEditor : public ui::TForm, public forms::IEditorHost {
 public:
  explicit TCountingEditor(model::TZQCustomObject* Model) : ui::TForm(nullptr), fModel(Model) {}
  model::TZQCustomObject* EditedModel() const override { return fModel; }
  model::TZQMBSObject* ActiveModel() const override { return dynamic_cast<model::TZQMBSObject*>(fModel); }
  void FormDataModified(model::TBasicElement*) override {}
  void AddModifyEvent(model::TModifyEvent, model::TBasicElement* Element, ui::TControl*) override {
    if (Element) ++Steps;
  }
  long Steps = 0;

 private:
  model::TZQCustomObject* fModel;
};

// The joint form: edX writes the x of the first attachment point.
class TPointForm : public forms::TDataForm {
 public:
  explicit TPointForm(ui::TComponent* Owner) : forms::TDataForm(Owner) {
    Edit = new base::TZqEdit(this);
    Edit->SetParent(PanelData);
    Edit->Tag = 1;
    WireConstExprEdit(Edit);
  }
  void edConstExprExit(TObject* Sender) override {
    forms::TDataForm::edConstExprExit(Sender);
    if (expr::IdentifierCheckResult.Code != 0 || Edit->Text() == OldTextData) return;
    static_cast<model::TJoint*>(fData)->SetAttachmentPoint(1, 1, Edit->Text());
    SetDataModification(true);
  }
  base::TZqEdit* Edit;
};

// A multibody model whose modified mark does not place the bodies again.
class TUnplacedModel : public model::TZQMBSObject {
 public:
  void SetModified(bool Value) override { model::TZQCustomObject::SetModified(Value); }
};

struct TJointModel {
  TJointModel(int Joints, bool Placed) : Model(Placed ? new model::TZQMBSObject : new TUnplacedModel) {
    Globals();
    model::TBody* previous = model::Base0Body;
    for (int i = 0; i < Joints; ++i) {
      model::TBody* body = Model->AddBody("B" + std::to_string(i));
      model::TJoint* joint = Model->AddJoint("J" + std::to_string(i));
      joint->SetBody1(previous);
      joint->SetBody2(body);
      joint->SetJointTypeSimple(1);
      previous = body;
    }
    Edited = static_cast<model::TJoint*>(Model->JointList.Get(Joints / 2));
  }
  std::unique_ptr<model::TZQMBSObject> Model;
  model::TJoint* Edited = nullptr;
};

TJointModel& ModelOf(int Joints, bool Placed) {
  static std::map<std::pair<int, bool>, std::unique_ptr<TJointModel>> models;
  auto& m = models[{Joints, Placed}];
  if (!m) m = std::make_unique<TJointModel>(Joints, Placed);
  return *m;
}

const char* const Texts[2] = {"0.125", "0.25"};

void RunEdits(benchmark::State& state, bool Placed, int Edits) {
  TJointModel& m = ModelOf(int(state.range(0)), Placed);
  TCountingEditor editor(m.Model.get());
  auto* form = new TPointForm(&editor);
  form->ReplaceCurrentData(m.Edited);
  form->SetUnDoCopy(m.Edited);
  auto ours = [&](TLap& lap) {
    lap.Start();
    for (int i = 0; i < Edits; ++i) {
      form->edExprEnter(form->Edit);
      form->Edit->SetText(Texts[i & 1]);
      form->edConstExprExit(form->Edit);
    }
  };
  auto ref = [&](TLap& lap) {
    lap.Start();
    for (int i = 0; i < Edits; ++i) {
      m.Edited->SetAttachmentPoint(1, 1, Texts[(i + 1) & 1]);
      std::unique_ptr<model::TBasicElement> copy(m.Edited->ElCopy());
      benchmark::DoNotOptimize(copy.get());
    }
  };
  TimePair(state, ours, ref, 1e6, Edits);
  state.counters["steps"] = double(editor.Steps);
}

// Counters: microseconds per edit.
void BM_AcceptedEdits(benchmark::State& state) { RunEdits(state, false, EditsPerRound); }
void BM_AcceptedEditsWithPlacement(benchmark::State& state) { RunEdits(state, true, 20); }

BENCHMARK(BM_AcceptedEdits)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(6)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_AcceptedEditsWithPlacement)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
