// The chooser of a scalar force law: kinds and positions, the switch with
// its question, the force list keeping the old law, the record round trip
// of every kind, and the parameter law forms storing their fields.

#include <memory>

#include "forms/forces/ScalarForceForm.h"
#include "forms/tests/ScalarForceFormFixture.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/PointLaws.h"
#include "model/forces/ScalarForce.h"

namespace zq::testing {
namespace {

// Each kind is written to text from one holder and read into a fresh one through the same form.
// Comparing the two saved records then covers every field that a record holds, without naming the
// fields kind by kind.
TEST_F(ScalarForceFormTest, EveryLawKindSurvivesItsTextRoundTrip) {
  MakeForm();
  for (int t = 0; t < model::ScalarForceTypeCount; ++t) {
    SCOPED_TRACE(TScalarForce::TypeForSave(t));
    TScalarForce source(&Model);
    source.SetForceType(TScalarForceType(t));
    // The cast gives null for every other kind, and also for the kind without a law, so these two
    // lines touch only the laws they name. The values set here must come back in the final
    // comparison of records.
    if (auto* lin = dynamic_cast<model::TBFrcLinear*>(source.Force())) lin->cStiff = "2.5e4";
    if (auto* e = dynamic_cast<model::TBFrcExpression*>(source.Force())) e->Expression = "-1000*x-20*v";
    Form->SetCurrentData(&source);
    const std::string text = Form->ResultAsString();
    EXPECT_EQ(text.empty(), t == model::sftNone);
    // A search with rfind from position 0 can match only at the very start, so 0 means that the
    // text begins with this prefix. The closing semicolon matters: without it "type=points" would
    // also accept "type=points_s".
    if (t != model::sftNone) EXPECT_EQ(text.rfind("type=" + TScalarForce::TypeForSave(t) + ";", 0), 0u);

    TScalarForce fresh(&Model);
    Form->SetCurrentData(&fresh);
    EXPECT_TRUE(Form->GetFromString(text)) << text;
    EXPECT_EQ(fresh.ForceType(), TScalarForceType(t));
    EXPECT_EQ(fresh.SaveAsString(), source.SaveAsString());
    EXPECT_EQ(Form->cbForceType->ItemIndex(), t);
    // The form outlives both holders, which are destroyed at the end of this pass, so it is
    // unbound first.
    Form->SetCurrentData(nullptr);
  }
  // An empty text changes nothing.
  Holder->SetForceType(model::sftLinear);
  Bind(Holder.get());
  const std::string before = Holder->SaveAsString();
  EXPECT_TRUE(Form->GetFromString(""));
  EXPECT_EQ(Holder->SaveAsString(), before);
}

TEST_F(ScalarForceFormTest, TheComboOffersTheEighteenKindsAndBindingNoneShowsNoLawForm) {
  MakeForm();
  EXPECT_EQ(Form->cbForceType->Items().Count(), 18);
  EXPECT_EQ(Form->cbForceType->DropDownCount, 18);
  Bind(Holder.get());
  EXPECT_EQ(Form->CurrentForm, nullptr);
  EXPECT_EQ(Form->cbForceType->ItemIndex(), 0);
  // From no law to a law: no question.
  Choose(model::sftLinear);
  // The holder starts without a law, so the switch has nothing to lose and no answer has to be
  // queued.
  EXPECT_EQ(MessagesShown(), 0);
  EXPECT_EQ(Holder->ForceType(), model::sftLinear);
  ASSERT_NE(dynamic_cast<forms::TBFrcLinForm*>(Form->CurrentForm), nullptr);
  // The law form edits the holder's own law object, not a copy, so the addresses must be equal.
  EXPECT_EQ(Form->CurrentForm->cData(), Holder->Force());
  EXPECT_EQ(Editor->Steps.size(), 1u);
}

TEST_F(ScalarForceFormTest, ReplacingALawAsksAndNoKeepsTheLawAndItsForm) {
  Holder->SetForceType(model::sftLinear);
  static_cast<model::TBFrcLinear*>(Holder->Force())->cStiff = "777";
  MakeForm();
  Bind(Holder.get());
  // The form and the law are remembered by address. Equal pointers after the refusal show that
  // neither was destroyed and built again with the same contents.
  forms::TDataForm* linForm = Form->CurrentForm;
  model::TBasicElement* law = Holder->Force();
  // The answer is queued before the choice, because the question is asked and answered inside
  // Choose.
  Answer(platform::mrNo);
  Choose(model::sftFriction);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "The data of the current type will be lost. Change the type?");
  EXPECT_EQ(Holder->ForceType(), model::sftLinear);
  EXPECT_EQ(Holder->Force(), law);
  EXPECT_EQ(Form->CurrentForm, linForm);
  // The person has already moved the combo to friction, so a refusal must also put its position
  // back to the kind that stays.
  EXPECT_EQ(Form->cbForceType->ItemIndex(), int(model::sftLinear));
  EXPECT_TRUE(Editor->Steps.empty());

  Answer(platform::mrYes);
  Choose(model::sftFriction);
  EXPECT_EQ(MessagesShown(), 2);
  EXPECT_EQ(Holder->ForceType(), model::sftFriction);
  EXPECT_NE(dynamic_cast<forms::TBFrcFrictionForm*>(Form->CurrentForm), nullptr);
  // The refused attempt left no step, so the accepted one is the first in the list. The assertion
  // guards the index on the next line.
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].ControlName, "cbForceType");
}

TEST_F(ScalarForceFormTest, TheForceListNeverAsksAndKeepsTheOldLawAsItsFirstItem) {
  Holder->SetForceType(model::sftLinear);
  static_cast<model::TBFrcLinear*>(Holder->Force())->cStiff = "777";
  // The old law is compared by its text, not by its address, so the check holds whether the list
  // takes over the object or copies it.
  const std::string oldLaw = Holder->Force()->SaveAsString();
  MakeForm();
  Bind(Holder.get());
  Choose(model::sftForceList);
  EXPECT_EQ(MessagesShown(), 0);
  ASSERT_EQ(Holder->ForceType(), model::sftForceList);
  auto* list = dynamic_cast<model::TBFrcList*>(Holder->Force());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->DataList.Count(), 1);
  model::TBFrcSingle* first = list->DataList[0];
  EXPECT_EQ(first->Name(), "sbFrc1");
  EXPECT_EQ(first->SingleForce->ForceType(), model::sftLinear);
  EXPECT_EQ(first->SingleForce->Force()->SaveAsString(), oldLaw);
}

TEST_F(ScalarForceFormTest, ExcludingTheForceListLeavesSeventeenKindsInTheirPlaces) {
  MakeForm();
  // The remaining kinds 0 to 16 keep positions equal to their values, because the force list was
  // the last of the eighteen. A kind that is not offered has the position -1.
  Form->ExcludeType(model::sftForceList);
  EXPECT_EQ(Form->cbForceType->Items().Count(), 17);
  EXPECT_EQ(Form->RealIndex(model::sftForceList), -1);
  const int images[] = {203, 64, 65, 66, 67, 68, 177, 69, 70, 71, 72, 73, 74, 75, 154, 183, 156};
  for (int t = 0; t < 17; ++t) {
    EXPECT_EQ(Form->RealIndex(TScalarForceType(t)), t);
    EXPECT_EQ(Form->RealType(t), TScalarForceType(t));
    EXPECT_EQ(Form->cbForceType->ItemImageIndex(t), images[t]);
  }
  // Excluding a kind in the middle shifts the ones after it only.
  Form->ExcludeType(model::sftPoints);
  // Positions and kinds now differ. The kind at 6 stays, while sftPointsS moves from 8 to 7 and
  // brings along its picture 70, which is images[8].
  EXPECT_EQ(Form->RealIndex(model::sftEPlastNonL), 6);
  EXPECT_EQ(Form->RealIndex(model::sftPointsS), 7);
  EXPECT_EQ(Form->RealType(7), model::sftPointsS);
  EXPECT_EQ(Form->cbForceType->ItemImageIndex(7), 70);
  Form->ExcludeType(model::sftPoints);  // not offered any more: nothing happens
  EXPECT_EQ(Form->cbForceType->Items().Count(), 16);
  // Choosing by position gives the kind of that position.
  Bind(Holder.get());
  // Position 7 must go through the shifted list: taken directly as a kind it would give the
  // excluded sftPoints.
  Choose(7);
  EXPECT_EQ(Holder->ForceType(), model::sftPointsS);
}

TEST_F(ScalarForceFormTest, AnotherHolderOfTheSameKindKeepsTheLawForm) {
  Holder->SetForceType(model::sftFancher);
  TScalarForce other(&Model);
  other.SetForceType(model::sftFancher);
  // Only the second holder's law gets this value, so finding it in the edit later shows that the
  // kept form was filled again from the new law.
  static_cast<model::TBFrcFancher*>(other.Force())->Beta = "0.5";
  MakeForm();
  Bind(Holder.get());
  forms::TDataForm* law = Form->CurrentForm;
  Form->SetCurrentData(&other);
  EXPECT_EQ(Form->CurrentForm, law);
  EXPECT_EQ(law->cData(), other.Force());
  EXPECT_EQ(ParamForm()->Edit("edBeta")->Text(), "0.5");
  int typeChanges = 0;
  Form->ONTypeChanged = [&](TObject* s) {
    EXPECT_EQ(s, Form);
    ++typeChanges;
  };
  Form->SetElementTypeByIndex(model::sftImpact);
  EXPECT_EQ(typeChanges, 1);
  EXPECT_EQ(other.ForceType(), model::sftImpact);
  EXPECT_EQ(Form->cbForceType->ItemIndex(), int(model::sftImpact));
}

TEST_F(ScalarForceFormTest, LinearAndLeafSpringFormsStoreOnlyTheEditLeft) {
  struct Case {
    TScalarForceType type;
    const char* edit;
    const char* text;
  } cases[] = {{model::sftLinear, "edC", "12000"}, {model::sftFancher, "edK_Stretched", "3.0e5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    TScalarForce holder(&Model);
    holder.SetForceType(c.type);
    MakeForm();
    Bind(&holder);
    forms::TBFrcParamForm* f = ParamForm();
    ASSERT_NE(f, nullptr);
    // Another edit's text changed without leaving it is not stored.
    base::TZqEdit* sibling = f->Edits[0]->Name() == c.edit ? f->Edits[1] : f->Edits[0];
    const std::string siblingOld = sibling->Text();
    // The text is set without calling the exit handler, as if the person had not left this edit.
    sibling->SetText("99");
    const size_t steps = Editor->Steps.size();
    Type(f, f->Edit(c.edit), c.text);
    EXPECT_EQ(Editor->Steps.size(), steps + 1);
    const std::string record = holder.Force()->SaveAsString();
    EXPECT_NE(record.find(c.text), std::string::npos) << record;
    // The equals sign and the semicolon limit the search to a whole field value, so a longer
    // number containing 99 does not count.
    EXPECT_EQ(record.find("=99;"), std::string::npos) << record;
    // Leaving without a change records nothing.
    Type(f, f->Edit(c.edit), c.text);
    EXPECT_EQ(Editor->Steps.size(), steps + 1);
    sibling->SetText(siblingOld);
    // MakeForm overwrites the pointer without deleting the old form, so each pass deletes its own,
    // while the holder it is bound to still exists. The null keeps TearDown from deleting it
    // again.
    delete Form;
    Form = nullptr;
  }
}

TEST_F(ScalarForceFormTest, FrictionFormsRewriteAllTheirFieldsAndRefusedTextsStayOut) {
  Holder->SetForceType(model::sftFriction);
  MakeForm();
  Bind(Holder.get());
  forms::TBFrcParamForm* f = ParamForm();
  ASSERT_NE(f, nullptr);
  auto* law = static_cast<model::TBFrcFriction*>(Holder->Force());
  // This edit is never left, yet its text must reach the law when edCStiff is left: unlike the
  // linear form, this one stores its fields together.
  f->Edit("edCDiss")->SetText("5");
  Type(f, f->Edit("edCStiff"), "2.0e6");
  EXPECT_EQ(law->cStiff, "2.0e6");
  EXPECT_EQ(law->cDiss, "5");
  EXPECT_EQ(law->fFriction, "1") << "the sliding coefficient is not edited";
  // A refused text keeps the law's field.
  const size_t steps = Editor->Steps.size();
  // The expression is unfinished, so it is refused: the law keeps "1000" and no step is recorded.
  Type(f, f->Edit("edF0"), "2*(");
  EXPECT_EQ(law->NForce, "1000");
  EXPECT_EQ(Editor->Steps.size(), steps);
}

TEST_F(ScalarForceFormTest, ATorqueLawIsCaptionedAsATorque) {
  Holder->SetForceType(model::sftLinear);
  MakeForm(true);
  Bind(Holder.get());
  auto* lin = dynamic_cast<forms::TBFrcLinForm*>(Form->CurrentForm);
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(lin->Formula[0]->Caption(), "T=");
  EXPECT_EQ(lin->Formula[1]->Caption(), "T0");
  EXPECT_EQ(lin->Label("edF0")->Caption(), "torque (T0)");
  // A force keeps "F= ".
  delete Form;
  // The same holder and law are shown again by a new form, so the captions can differ only through
  // the torque flag.
  MakeForm(false);
  Bind(Holder.get());
  EXPECT_EQ(dynamic_cast<forms::TBFrcLinForm*>(Form->CurrentForm)->Formula[0]->Caption(), "F= ");
}

TEST_F(ScalarForceFormTest, ImpactAndRatchetShowTheStopAsPositionZero) {
  // Both kinds share one form class and one law class. The edit edL0 tells them apart, being
  // visible for the impact only.
  for (TScalarForceType t : {model::sftImpact, model::sftRetchet}) {
    TScalarForce holder(&Model);
    holder.SetForceType(t);
    MakeForm();
    Bind(&holder);
    auto* f = dynamic_cast<forms::TBFrcImpactForm*>(Form->CurrentForm);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rgBumpStop->ItemIndex(), 0);
    EXPECT_EQ(f->Edit("edL0")->Visible(), t == model::sftImpact);
    // Position 0 stands for the stop, so clicking the second button must clear the law's flag.
    f->rgBumpStop->Buttons(1)->Click();
    EXPECT_FALSE(static_cast<model::TBFrcImpact*>(holder.Force())->BumpStop);
    delete Form;
    Form = nullptr;
  }
}

TEST_F(ScalarForceFormTest, EveryLawFormIsPictured) {
  MakeForm();
  // Kind 0 has no law and therefore no form to picture, so the loop starts at 1.
  for (int t = 1; t < model::ScalarForceTypeCount; ++t) {
    TScalarForce holder(&Model);
    holder.SetForceType(TScalarForceType(t));
    // The tables are pictured with points.
    const std::string points = "points={ '0' '0' '0' '0.01' '120' '0' '0.02' '180' '0' '0.03' '200' '0' };";
    if (t == model::sftPointsS) ASSERT_TRUE(holder.ReadFromString("type=points_s; " + points));
    // The index lists refer to the four points counted from 1.
    if (t == model::sftHyster)
      ASSERT_TRUE(holder.ReadFromString("type=hysteresis; " + points + " points_1=1-3; points_2=3,4; points_4=4-1;"));
    if (t == model::sftPoints) ASSERT_TRUE(holder.ReadFromString("type=points; curve={ 0 0 L 1 10 L 2 15 L };"));
    Bind(&holder);
    ASSERT_NE(Form->CurrentForm, nullptr) << t;
    // The saved type name is part of the picture's name, so the kinds do not overwrite each
    // other's pictures.
    ui::testing::RenderToPng(*Form, "law_form_" + TScalarForce::TypeForSave(t));
    Form->SetCurrentData(nullptr);
  }
}

}  // namespace
}  // namespace zq::testing
