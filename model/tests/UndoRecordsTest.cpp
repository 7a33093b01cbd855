#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/elements/DyxInp.h"
#include "model/elements/Identifiers.h"
#include "model/elements/UndoRecords.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::model;

namespace {

// A model object holding its force elements in one owning list.
class TUndoTestModel : public TZQMBSObject {
 public:
  TUndoTestModel() : TZQMBSObject(nullptr) {}
  ~TUndoTestModel() override { Elements.Clear(); }

  int32_t GetElementLocalIndexEx(const TBasicElement* Element) override { return Elements.IndexOf(Element); }
  bool UndoElementInModel(const TBasicElement* Element) override { return Elements.IndexOf(Element) >= 0; }
  void ExtractUndoElement(TBasicElement* Element) override { Elements.Extract(Element); }
  void InsertUndoElement(TBasicElement* Element, int32_t Index) override {
    if (Index < 0 || Index > Elements.Count())
      Elements.Add(Element);
    else
      Elements.Insert(Index, Element);
  }
  TBasicElement* UndoElementByHandle(int32_t Handle) override {
    for (TBasicElement* e : Elements)
      if (e->Handle() == Handle) return e;
    return nullptr;
  }
  TIdentifierList* UndoIdentifiers() override { return IdentifierList.get(); }
  void Scan(TOnScanZQElem ScanProc, void* Info) override {
    TZQMBSObject::Scan(ScanProc, Info);
    for (TBasicElement* e : Elements) e->Scan(ScanProc, Info);
  }

  TBFrc* AddForce(const std::string& Name, TBody* B1, TBody* B2, const std::string& X) {
    auto* f = new TBFrc(this);
    f->SetName(Name);
    f->SetBody1(B1);
    f->SetBody2(B2);
    f->SetAttachmentPoint(1, 1, X);
    Elements.Add(f);
    return f;
  }

  // The saved text of the model: its identifiers and its elements in order.
  std::string Text() {
    TStringList lines;
    IdentifierList->Save(lines);
    for (TBasicElement* e : Elements) {
      lines.Add("with " + e->ClassName() + "; name=" + e->Name() + ";");
      if (auto* b = dynamic_cast<TBiLinkElement*>(e))
        lines.Add(std::string("  bd1=") + (b->Body1() ? b->Body1()->Name() : "none") +
                  "; bd2=" + (b->Body2() ? b->Body2()->Name() : "none") + ";");
      e->Save(lines);
    }
    std::string s;
    for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\n";
    return s;
  }

  numerics::TOOListOf<TBasicElement> Elements;
};

class UndoRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    Model.IdentifierList->AddIdentifier("k", 2, true, posLast, "stiffness");
    Model.IdentifierList->AddIdentifierExpression("m", "k*3", "mass", false);
    Model.IdentifierList->AddIdentifier("c", 5, true, posLast, "");
    F1 = Model.AddForce("f1", A, B, "k");
    F2 = Model.AddForce("f2", B, A, "m+1");
    F3 = Model.AddForce("f3", A, nullptr, "0.5");
  }

  // Undo gives Before back exactly, redo After, twice over.
  void ExpectReplay(TModifyItem& Item, const std::string& Before, const std::string& After) {
    ASSERT_NE(Before, After);
    for (int round = 0; round < 2; ++round) {
      UndoModifyItem(Item, Model);
      EXPECT_EQ(Model.Text(), Before) << Item.ModifyEvent;
      RedoModifyItem(Item, Model);
      EXPECT_EQ(Model.Text(), After) << Item.ModifyEvent;
    }
  }

  TUndoTestModel Model;
  TBody* A = nullptr;
  TBody* B = nullptr;
  TBFrc* F1 = nullptr;
  TBFrc* F2 = nullptr;
  TBFrc* F3 = nullptr;
};

}  // namespace

TEST_F(UndoRecords, AddedElement) {
  const std::string before = Model.Text();
  TBFrc* f = Model.AddForce("f4", B, A, "1");
  TUNDOList undo;
  undo.Add(new TModifyItem(meAdd, f, nullptr));
  EXPECT_EQ(undo.GetItem(0)->OldElement, f);
  EXPECT_FALSE(undo.GetItem(0)->OwnsOldElement());
  ExpectReplay(*undo.GetItem(0), before, Model.Text());
  // Undone and then dropped: the record frees the element it took out.
  UndoModifyItem(*undo.GetItem(0), Model);
  undo.Clear();
  EXPECT_EQ(Model.Text(), before);
}

TEST_F(UndoRecords, DeletedElementReturnsToItsPlace) {
  const std::string before = Model.Text();
  TUNDOList undo;
  undo.Add(new TModifyItem(meDelete, F2, nullptr));
  EXPECT_EQ(undo.GetItem(0)->OldIndex, 1);
  Model.ExtractUndoElement(F2);
  ExpectReplay(*undo.GetItem(0), before, Model.Text());
  // Deleted for good: dropping the record frees the element once.
  undo.Clear();
  EXPECT_EQ(Model.Elements.Count(), 2);
}

TEST_F(UndoRecords, EditedElementExchangesItsData) {
  const std::string before = Model.Text();
  TUNDOList undo;
  undo.Add(new TModifyItem(meElement, F1, nullptr));
  TModifyItem& item = *undo.GetItem(0);
  ASSERT_NE(item.OldElement, nullptr);
  EXPECT_NE(item.OldElement, F1);
  EXPECT_TRUE(item.OwnsOldElement());
  EXPECT_EQ(item.OldElement->Handle(), F1->Handle());
  F1->SetName("front");
  F1->SetBody2(A);
  F1->SetAttachmentPoint(2, 3, "c/2");
  F1->Comments = "moved";
  ExpectReplay(item, before, Model.Text());
  // Releasing the record frees the copy, never the edited element.
  undo.Clear();
  EXPECT_EQ(F1->Name(), "front");
  EXPECT_EQ(Model.Elements[0], F1);
}

TEST_F(UndoRecords, CompoundChangeReplaysItsParts) {
  const std::string before = Model.Text();
  TUNDOList undo;
  undo.Add(new TModifyItem(meList, nullptr, nullptr));
  TModifyItem& item = *undo.GetItem(0);
  item.OperationName = "Align forces";
  ASSERT_NE(item.MList, nullptr);
  item.AddToList(meElement, F3, nullptr);
  F3->SetBody2(B);
  TBFrc* added = Model.AddForce("f5", A, B, "k+m");
  item.AddToList(meAdd, added, nullptr);
  item.AddToList(meDelete, F1, nullptr);
  Model.ExtractUndoElement(F1);
  ExpectReplay(item, before, Model.Text());
  EXPECT_TRUE(item.ElementPresented(added));
  EXPECT_FALSE(item.ElementPresented(F2));
  undo.Clear();
}

TEST_F(UndoRecords, RenamedIdentifier) {
  const std::string before = Model.Text();
  TIdentifier* k = Model.IdentifierList->FindByName("k");
  ASSERT_NE(k, nullptr);
  k->ChangeName("kk");
  // The record holds the new name; the shell puts the former one into cHint.
  TModifyItem item(meIdentRename, k, nullptr);
  item.cHint = "k";
  EXPECT_EQ(item.ControlName, "kk");
  EXPECT_EQ(item.ControlParentName, "stiffness");
  EXPECT_EQ(item.OldIndex, 0);
  EXPECT_EQ(item.OldElement, nullptr);
  const std::string after = Model.Text();
  EXPECT_NE(after.find("ro1x=kk;"), std::string::npos) << after;
  ExpectReplay(item, before, after);
}

TEST_F(UndoRecords, DeletedIdentifiersComeBackInTheirPlaces) {
  // One record per deleted identifier, made as the model's scan makes it:
  // the identifier's name, expression, comment and index, and copies of the
  // elements that used it; then the uses become the value in brackets and
  // the identifier goes.
  F3->SetAttachmentPoint(1, 2, "c*2");
  const std::string before = Model.Text();
  TIdentifierList& list = *Model.IdentifierList;
  TUNDOList undo;
  for (const char* name : {"k", "c"}) {
    TIdentifier* ident = list.FindByName(name);
    ASSERT_NE(ident, nullptr);
    auto* item = new TModifyItem(meIdentDelete, ident, nullptr);
    const std::string value = "(" + FloatToStrGeneral(ident->Value(), 12) + ")";
    std::string protocol;
    for (TBasicElement* e : Model.Elements)
      if (e->ReplaceIdentifiers(name, name, protocol) > 0) {
        item->AddToList(meElement, e, nullptr);
        e->ReplaceIdentifiers(name, value, protocol);
      }
    undo.Add(item);
    Model.DeleteIdentifier(ident);
  }
  const std::string after = Model.Text();
  EXPECT_NE(after.find("(2)"), std::string::npos) << after;
  EXPECT_NE(after.find("(5)*2"), std::string::npos) << after;
  TModifyItem& k = *undo.GetItem(0);
  TModifyItem& c = *undo.GetItem(1);
  EXPECT_EQ(k.ControlName, "k");
  EXPECT_EQ(k.cHint, "2");
  EXPECT_EQ(k.ControlParentName, "stiffness");
  // Each keeps its place at the moment it went: c after k had gone.
  EXPECT_EQ(k.OldIndex, 0);
  EXPECT_EQ(c.OldIndex, 1);
  for (int round = 0; round < 2; ++round) {
    UndoModifyItem(c, Model);
    UndoModifyItem(k, Model);
    EXPECT_EQ(Model.Text(), before);
    RedoModifyItem(k, Model);
    RedoModifyItem(c, Model);
    EXPECT_EQ(Model.Text(), after);
  }
}

TEST_F(UndoRecords, ReplacedSubsystem) {
  const std::string before = Model.Text();
  TUNDOList undo;
  undo.Add(new TModifyItem(meSubsystem, F2, nullptr));
  EXPECT_EQ(undo.GetItem(0)->OldElement, F2);
  // The new content takes the place and the handle of the old one.
  auto* replacement = new TBFrc(&Model);
  replacement->ElAssign(F2, true);
  replacement->SetAttachmentPoint(1, 2, "7");
  Model.ExtractUndoElement(F2);
  Model.InsertUndoElement(replacement, 1);
  ExpectReplay(*undo.GetItem(0), before, Model.Text());
  // The record holds whichever one is out of the model and frees it.
  undo.Clear();
  EXPECT_EQ(Model.Elements.Count(), 3);
}

TEST_F(UndoRecords, MenuTexts) {
  const TUndoControl control{"edtName", "pnlForce", true}, lost{"edtMass", "", false};
  struct TCase {
    TModifyEvent Event;
    int String;
  };
  for (const TCase& c : {TCase{meAdd, 1131}, TCase{meDelete, 1132}, TCase{meElement, 1133}, TCase{meSubsystem, 1165}}) {
    TModifyItem item(c.Event, F1, &control);
    EXPECT_EQ(item.Comments(), base::LocalisedStrings(c.String) + ": f1") << c.Event;
    EXPECT_EQ(item.ControlName, "edtName");
    EXPECT_EQ(item.ControlParentName, "pnlForce");
    item.cHint = "Name";
    EXPECT_EQ(item.Comments(), base::LocalisedStrings(c.String) + ": f1 (Name)");
    if (c.Event != meElement) item.ElementToNil(F1);  // the element stays in the model
  }
  TModifyItem unknown(meElement, F1, &lost);
  EXPECT_EQ(unknown.ControlParentName, "Unknown");

  TModifyItem list(meList, nullptr, nullptr);
  list.OperationName = "Align";
  EXPECT_EQ(list.Comments(), "Align");
  TModifyItem rename(meIdentRename, Model.IdentifierList->FindByName("m"), nullptr);
  rename.cHint = "mm";
  EXPECT_EQ(rename.Comments(), base::LocalisedStrings(1163) + " (mm->m)");
  TModifyItem del(meIdentDelete, Model.IdentifierList->FindByName("m"), nullptr);
  EXPECT_EQ(del.Comments(), base::LocalisedStrings(1162) + " (m=k*3)");

  // Long texts are cut after 110 characters.
  TModifyItem longer(meList, nullptr, nullptr);
  longer.OperationName = std::string(200, 'x');
  EXPECT_EQ(longer.Comments(), std::string(110, 'x') + "...");
  longer.OperationName = std::string(110, 'y');
  EXPECT_EQ(longer.Comments(), std::string(110, 'y'));
  F1->SetName(std::string(120, 'n'));
  TModifyItem named(meElement, F1, nullptr);
  EXPECT_EQ(named.Comments().size(), 113u);
  EXPECT_EQ(named.Comments().substr(110), "...");
}

TEST_F(UndoRecords, ElementToNilAndIncrement) {
  TModifyItem outer(meList, nullptr, nullptr);
  outer.AddToList(meAdd, F3, nullptr);
  TModifyItem* nested = outer.MList->GetItem(0);
  outer.ElementToNil(F3);
  EXPECT_EQ(nested->OldElement, nullptr);
  EXPECT_EQ(outer.OldElement, nullptr);
  TModifyItem edit(meElement, F2, nullptr);
  TBasicElement* copy = edit.OldElement;
  edit.ElementToNil(F2);  // only the copy is held: nothing changes
  EXPECT_EQ(edit.OldElement, copy);

  TUNDOList undo;
  undo.Add(new TModifyItem(meAdd, F1, nullptr));
  undo.Add(new TModifyItem(meElement, F1, nullptr));
  undo.Add(new TModifyItem(meAdd, F2, nullptr));
  undo.Add(new TModifyItem(meElement, F2, nullptr));
  EXPECT_FALSE(undo.Increment(0));
  EXPECT_TRUE(undo.Increment(1));
  EXPECT_FALSE(undo.Increment(2));  // the record before edits, it adds nothing
  EXPECT_FALSE(undo.Increment(3));  // the last record
  undo.SetItem(1, new TModifyItem(meElement, F2, nullptr));
  EXPECT_FALSE(undo.Increment(1));
}

namespace {

// The records replayed on a model object of the program itself, judged by
// the model text it saves.
class UndoOnAModel : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    Model.SetName("rig");
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    Model.IdentifierList->AddIdentifier("k", 2, true, posLast, "stiffness");
    Model.IdentifierList->AddIdentifierExpression("m", "k*3", "mass", false);
    Model.IdentifierList->AddIdentifier("c", 5, true, posLast, "");
    F1 = Force("f1", A, B, "k");
    F2 = Force("f2", B, &Base0, "m+1");
  }
  void TearDown() override {
    Model.Clear();
  }

  TBFrc* Force(const std::string& Name, TBody* B1, TBody* B2, const std::string& X) {
    auto* f = new TBFrc(&Model);
    f->SetName(Name);
    f->SetBody1(B1);
    f->SetBody2(B2);
    f->SetAttachmentPoint(1, 1, X);
    Model.BFrcList.Add(f);
    return f;
  }

  // Undo gives the text before back exactly and redo the text after, twice
  // over; the record is then dropped.
  void ExpectReplay(TModifyItem* Item, const std::string& Before) {
    Model.UndoList->Add(Item);
    const std::string after = Model.SaveToString();
    ASSERT_NE(Before, after) << Item->ModifyEvent;
    for (int round = 0; round < 2; ++round) {
      UndoModifyItem(*Item, Model);
      EXPECT_EQ(Model.SaveToString(), Before) << Item->ModifyEvent;
      RedoModifyItem(*Item, Model);
      EXPECT_EQ(Model.SaveToString(), after) << Item->ModifyEvent;
    }
  }

  TZQMBSObject Model;
  TBody* A = nullptr;
  TBody* B = nullptr;
  TBFrc* F1 = nullptr;
  TBFrc* F2 = nullptr;

 private:
};

}  // namespace

TEST_F(UndoOnAModel, EveryKindOfChangeComesBackAsSaved) {
  ASSERT_NE(Model.UndoList, nullptr);
  // Added force.
  std::string before = Model.SaveToString();
  TBFrc* added = Force("f3", A, B, "c");
  ExpectReplay(new TModifyItem(meAdd, added, nullptr), before);

  // Edited force: name, body, point and comment.
  before = Model.SaveToString();
  auto* edit = new TModifyItem(meElement, F1, nullptr);
  F1->SetName("front");
  F1->SetBody2(&Base0);
  F1->SetAttachmentPoint(2, 3, "c/2");
  F1->Comments = "moved";
  ExpectReplay(edit, before);

  // A compound change: an edit, an addition and a deletion.
  before = Model.SaveToString();
  auto* compound = new TModifyItem(meList, nullptr, nullptr);
  compound->OperationName = "Rearrange";
  compound->AddToList(meElement, F2, nullptr);
  F2->SetAttachmentPoint(1, 2, "k-m");
  TBFrc* extra = Force("f4", B, A, "2");
  compound->AddToList(meAdd, extra, nullptr);
  compound->AddToList(meDelete, F1, nullptr);
  Model.ExtractUndoElement(F1);
  ExpectReplay(compound, before);

  // A renamed identifier: the forces use the new name.
  before = Model.SaveToString();
  TIdentifier* k = Model.IdentifierList->FindByName("k");
  ASSERT_NE(k, nullptr);
  k->ChangeName("stiff");
  auto* rename = new TModifyItem(meIdentRename, k, nullptr);
  rename->cHint = "k";
  EXPECT_NE(Model.SaveToString().find("stiff"), std::string::npos);
  ExpectReplay(rename, before);

  // A deleted identifier comes back in its place, its uses with it: the
  // model records the deletion when its uses are replaced by the value.
  before = Model.SaveToString();
  std::string protocol;
  ASSERT_GT(Model.ReplaceIdentifiers("c", "c", protocol), 0);
  const int records = Model.UndoList->Count();
  Model.ReplaceIdentifiers("c", "(5)", protocol);
  Model.DeleteIdentifier(Model.IdentifierList->FindByName("c"));
  ASSERT_EQ(Model.UndoList->Count(), records + 1);
  TModifyItem* gone = Model.UndoList->GetItem(records);
  Model.UndoList->Extract(gone);
  EXPECT_EQ(gone->ModifyEvent, meIdentDelete);
  ExpectReplay(gone, before);

  // Deleted body: the forces attached to it come back to it.
  before = Model.SaveToString();
  auto* deleted = new TModifyItem(meDelete, B, nullptr);
  EXPECT_EQ(deleted->OldIndex, 1);
  EXPECT_FALSE(deleted->DataArray.empty());
  Model.ExtractUndoElement(B);
  ExpectReplay(deleted, before);

  // Every record is released with the model's undo list; copies are freed
  // once and elements outside the model with their records.
  for (int i = 0; i < Model.UndoList->Count(); ++i)
    EXPECT_LE(Model.UndoList->GetItem(i)->Comments().size(), MaxUndoCommentLength + 3);
  Model.UndoList->Clear();
  EXPECT_EQ(Model.BodyList.Count(), 1);
}

TEST_F(UndoOnAModel, EditsOfEveryElementKindComeBackAsSaved) {
  // One element of each kind in its list; each is edited under its own
  // record and the records are replayed newest first, then oldest first.
  auto add = [&](numerics::TOOList& List, TBasicElement* E, const std::string& Name) {
    E->SetName(Name);
    if (auto* link = dynamic_cast<TBiLinkElement*>(E)) {
      link->SetBody1(A);
      link->SetBody2(B);
      link->SetAttachmentPoint(2, 1, "k/4");
    }
    List.Add(E);
    return E;
  };
  TModelJoint* joint = Model.AddJoint("j");
  joint->SetElementType(jtGeneral);
  joint->SetBody1(A);
  joint->SetBody2(B);
  std::vector<TBasicElement*> elements = {
      A,
      joint,
      F1,
      add(Model.STrqList, new TSTrq(&Model), "torque"),
      add(Model.LFrcList, new TLFrc(&Model), "bushing"),
      add(Model.AFrcList, new TAFrc(&Model), "push"),
      add(Model.SFrcList, new TSpecialFrc(&Model), "special"),
      add(Model.CFrcList, new TContFrc(&Model), "contact"),
  };
  std::vector<std::string> texts{Model.SaveToString()};
  std::vector<TModifyItem*> records;
  for (TBasicElement* e : elements) {
    records.push_back(new TModifyItem(meElement, e, nullptr));
    Model.UndoList->Add(records.back());
    e->SetName(e->Name() + "2");
    e->Comments = "edited";
    if (auto* link = dynamic_cast<TBiLinkElement*>(e)) {
      link->SetBody2(&Base0);
      link->SetAttachmentPoint(1, 3, "c+1");
    }
    texts.push_back(Model.SaveToString());
    EXPECT_NE(texts.back(), texts[texts.size() - 2]) << e->ClassName();
  }
  for (size_t i = records.size(); i-- > 0;) {
    UndoModifyItem(*records[i], Model);
    EXPECT_EQ(Model.SaveToString(), texts[i]) << elements[i]->ClassName();
  }
  for (size_t i = 0; i < records.size(); ++i) {
    RedoModifyItem(*records[i], Model);
    EXPECT_EQ(Model.SaveToString(), texts[i + 1]) << elements[i]->ClassName();
  }
  // The copies go with their records, the edited elements stay.
  Model.UndoList->Clear();
  EXPECT_EQ(Model.SaveToString(), texts.back());
}

TEST_F(UndoOnAModel, ASubModelKeptForAReplacementIsFreedOnlyOutsideTheModel) {
  // The sub-model of a subsystem element is part of the model: dropping the
  // record keeps it.
  auto* inner = new TZQMBSObject(nullptr);
  inner->SetName("wheel");
  inner->AddBody("rim");
  TSubsystem* element = Model.AddSubsystem("front", inner, ssMBSIncluded);
  element->OwnsSubSystem = true;
  {
    TUNDOList undo;
    undo.Add(new TModifyItem(meSubsystem, inner, nullptr));
    EXPECT_EQ(undo.GetItem(0)->OldElement, inner);
  }
  ASSERT_EQ(element->SubSystem(), inner);
  EXPECT_EQ(inner->BodyList.Count(), 1);
  // Replaced by another sub-model, the kept one is the record's to free.
  auto* other = new TZQMBSObject(nullptr);
  other->SetName("wheel");
  {
    TUNDOList undo;
    undo.Add(new TModifyItem(meSubsystem, inner, nullptr));
    element->SetSubSystem(other);
    other->SetElOwner(&Model);
  }
  EXPECT_EQ(element->SubSystem(), other);
}
