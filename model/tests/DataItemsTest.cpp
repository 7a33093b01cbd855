// Parameter data items: unit factors and labels, real, curve and identifier
// items (binding by full name, groups over nested sub-models, default
// binding, the fast write of a run), and the identifier list of user
// libraries. The simulation is a fake table over a model built here.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"

using namespace zq;
using namespace zq::model;

namespace {

// Restores both service tables after a test.
struct TServicesGuard {
  TSimulationDataServices Sim = SimulationDataServices;
  TUnitServices Units = UnitServices;
  ~TServicesGuard() {
    SimulationDataServices = Sim;
    UnitServices = Units;
  }
};

// A simulated model: top (subsystem 1) includes s1, which includes s11, and
// s2; it also holds the external model e (subsystem 2). Every model has a
// numeric m; s1 also has the expression k = m*3, top has d = m*2 and the
// expression identifier x = m+1.
struct TSimulatedModel {
  TZQMBSObject top, ext;
  TMBSSubsystem s1{&top}, s11{&s1}, s2{&top};
  TIdentifier *m, *m1, *m11, *m2, *me, *d, *x, *k;
  // The fake simulation's element table: element i reads the identifiers
  // Reads[i]; refreshes are counted.
  std::vector<std::unique_ptr<TObject>> Elements;
  std::vector<std::vector<TIdentifier*>> Reads;
  std::vector<int> Refreshed;
  std::vector<std::vector<TIdentifier*>> Asked;
  TServicesGuard guard;

  TSimulatedModel() {
    top.SetName("top");
    top.AddSubsystem("s1", &s1);
    s1.AddSubsystem("s11", &s11);
    top.AddSubsystem("s2", &s2);
    top.AddSubsystem("e", &ext, ssMBSExternal);
    top.SetSimGlobalIndex(1);
    ext.SetSimGlobalIndex(2);
    m = top.IdentifierList->AddIdentifier("m", 1, true, posLast, "");
    d = top.IdentifierList->AddIdentifier("d", 0, true, posLast, "");
    d->SetExpression("m*2");
    x = top.IdentifierList->AddIdentifier("x", 0, true, posLast, "");
    x->SetExpression("m+1");
    m1 = s1.IdentifierList->AddIdentifier("m", 2, true, posLast, "");
    k = s1.IdentifierList->AddIdentifier("k", 0, true, posLast, "");
    k->SetExpression("m*3");
    m11 = s11.IdentifierList->AddIdentifier("M", 3, true, posLast, "");
    m2 = s2.IdentifierList->AddIdentifier("m", 4, true, posLast, "");
    me = ext.IdentifierList->AddIdentifier("m", 5, true, posLast, "");
    for (TZQCustomObject* o : std::vector<TZQCustomObject*>{&top, &s1, &s11, &s2, &ext})
      o->IdentifierList->RefreshNumeric();
    SimulationDataServices.ModelObject = [this] { return &top; };
    SimulationDataServices.SubsystemModel = [this](int i) -> TZQCustomObject* {
      return i == 1 ? static_cast<TZQCustomObject*>(&top) : i == 2 ? &ext : nullptr;
    };
    SimulationDataServices.GetRefreshElements = [this](const std::vector<TIdentifier*>& Idents, bool) {
      Asked.push_back(Idents);
      std::vector<TObject*> out;
      for (size_t i = 0; i < Elements.size(); ++i)
        for (TIdentifier* id : Reads[i])
          if (std::find(Idents.begin(), Idents.end(), id) != Idents.end()) {
            out.push_back(Elements[i].get());
            break;
          }
      return out;
    };
    SimulationDataServices.RefreshExpressions = [this](TObject* e, bool) {
      for (size_t i = 0; i < Elements.size(); ++i)
        if (Elements[i].get() == e) ++Refreshed[i];
    };
  }
  void AddElement(std::vector<TIdentifier*> ReadsThese) {
    Elements.push_back(std::make_unique<TObject>());
    Reads.push_back(std::move(ReadsThese));
    Refreshed.push_back(0);
  }
};

}  // namespace

// ------------------------------------------------------------ units, labels

TEST(DataItemUnits, FactorsFollowTheSelectorAndNeedADimension) {
  TServicesGuard guard;
  UnitServices.UnitToSIFactor = [](int Mode, int, int, int) { return Mode == 1 ? 1000.0 : Mode == 2 ? 4.0 : 9.0; };
  UnitServices.SIToUnitFactor = [](int Mode, int, int, int) { return Mode == 1 ? 0.001 : Mode == 2 ? 0.25 : 1 / 9.0; };
  UnitServices.UnitCaption = [](int Mode, int, int, int) { return std::string(Mode == 1 ? "kN" : "lbf"); };
  TRealData item(nullptr);
  struct TCase {
    int Dimension, System;
    double Nominal, User;  // of the value 2
  } cases[] = {
      {-1, 1, 2, 2},       {-1, 2, 2, 2},           {-1, 3, 2, 2},         {-1, 0, 2, 2},
      {5, 1, 2000, 0.002}, {5, 2, 8, 0.5},          {5, 3, 18, 2 / 9.0},   {5, 0, 2, 2},
      {5, 4, 2, 2},        {5, -1, 2, 2},
  };
  for (const TCase& c : cases) {
    item.Dimension = c.Dimension;
    EXPECT_DOUBLE_EQ(item.GetNominalValue(c.System, 2), c.Nominal) << c.Dimension << " " << c.System;
    EXPECT_DOUBLE_EQ(item.GetUserValue(c.System, 2), c.User) << c.Dimension << " " << c.System;
  }
  item.DisplayName = "Force";
  item.Dimension = -1;
  EXPECT_EQ(item.GetDisplayNameLabel(1), "Force");
  item.Dimension = 5;
  EXPECT_EQ(item.GetDisplayNameLabel(1), "Force (kN)");
  EXPECT_EQ(item.GetDisplayNameLabel(-1), "Force (kN)");
  EXPECT_EQ(item.GetDisplayNameLabel(2), "Force (lbf)");
  EXPECT_EQ(item.GetDisplayNameLabel(7), "Force ()");
  // Shown in the selected unit with the caller's format.
  item.SetValue(1500);
  EXPECT_EQ(item.GetRealValueAsString(1, ffFixed, 15, 2), "1.50");
}

TEST(DataItemUnits, WithoutTheUnitServiceEveryFactorIsOne) {
  TServicesGuard guard;
  UnitServices = {};
  TRealData item(nullptr);
  item.Dimension = 3;
  EXPECT_EQ(item.GetNominalValue(1, 7), 7);
  EXPECT_EQ(item.GetUserValue(3, 7), 7);
  EXPECT_EQ(item.GetDisplayNameLabel(1), "NoName ()");
}

// ------------------------------------------------------------------ real items

TEST(RealData, ReadsOnlyWholeNumbers) {
  struct TCase {
    const char* Text;
    bool Taken;
    double Value;
  } cases[] = {
      {"12", true, 12},     {"12x", false, 7},   {" -1.5e3 ", true, -1500}, {"+.5", true, 0.5},
      {"", false, 7},       {"1e", false, 7},    {"1,5", false, 7},         {"e5", false, 7},
      {"3.25E-2", true, 0.0325},
  };
  for (const TCase& c : cases) {
    TRealData item(nullptr);
    item.fValue = 7;
    int fired = 0;
    item.OnSetValue = [&](double) { ++fired; };
    EXPECT_EQ(item.SetValueFromString(c.Text), c.Taken) << c.Text;
    EXPECT_DOUBLE_EQ(item.Value(), c.Value) << c.Text;
    EXPECT_EQ(fired, c.Taken ? 1 : 0) << c.Text;
  }
}

TEST(RealData, TextFormsAndTheValueHandler) {
  TRealData item(nullptr);
  item.SaveName = "mass";
  item.SetValue(3.14159265358979);
  EXPECT_EQ(item.GetValueAsString(), "3.14159");
  EXPECT_EQ(item.GetSaveData(), "mass=3.14159265358979;");
  // Without a dimension the plain text, whatever the format.
  EXPECT_EQ(item.GetRealValueAsString(1, ffFixed, 15, 1), "3.14159");
  item.OnGetValue = [] { return 2.5; };
  EXPECT_EQ(item.Value(), 2.5);
  EXPECT_EQ(item.GetSaveData(), "mass=2.5;");
}

// ----------------------------------------------------------------- curve items

TEST(CurveParameterData, ArraysSingleValueAndTextForm) {
  TCurveData item(nullptr);
  item.SetValueFromArrays({0, 1, 2}, {0, 10});
  EXPECT_EQ(item.Curve->Count(), 0);
  EXPECT_EQ(item.StartX(), 0);
  EXPECT_EQ(item.LastY(), 0);
  item.SetValueFromArrays({0, 1, 3}, {0, 10, 30});
  EXPECT_EQ(item.Curve->Count(), 3);
  EXPECT_DOUBLE_EQ(item.Value(0.5), 5);
  EXPECT_DOUBLE_EQ(item.Value(2), 20);
  EXPECT_DOUBLE_EQ(item.Value(4), 40);  // the end segment extends
  EXPECT_EQ(item.LastX(), 3);
  EXPECT_EQ(item.LastY(), 30);
  item.SaveName = "speed";
  const std::string saved = item.GetSaveData();
  ASSERT_EQ(saved.rfind("speed={", 0), 0u);
  ASSERT_EQ(saved.substr(saved.size() - 2), "};");
  TCurveData back(nullptr);
  back.SaveName = "speed";
  EXPECT_TRUE(back.SetValueFromString(saved.substr(6, saved.size() - 7)));
  EXPECT_EQ(back.GetSaveData(), saved);
  item.SetSingleValue(4);
  EXPECT_EQ(item.StartX(), 0);
  EXPECT_EQ(item.LastX(), 1);
  EXPECT_DOUBLE_EQ(item.Value(0.3), 4);
}

// ------------------------------------------------------------ identifier items

TEST(IdentifierData, ReadingANameAndANumber) {
  TSimulatedModel f;
  struct TCase {
    const char* Text;
    bool Equal;
    bool Answer;
    TIdentifier* TSimulatedModel::*Bound;
    double Value;      // the item's
    double Identifier; // the bound identifier's afterwards
  } cases[] = {
      // A bad number: the item takes the identifier's value.
      {"s1.m,abc", false, true, &TSimulatedModel::m1, 2, 2},
      {"s1.s11.M, 7x", false, true, &TSimulatedModel::m11, 3, 3},
      // A good number is stored; the identifier takes it only with the
      // internal value equal.
      {"s1.m,9", false, true, &TSimulatedModel::m1, 9, 2},
      {"s1.m,9", true, true, &TSimulatedModel::m1, 9, 9},
      {" m , 2.5", false, true, &TSimulatedModel::m, 2.5, 1},
  };
  for (const TCase& c : cases) {
    TSimulatedModel g;
    TIdentifierData item(nullptr);
    item.EqualInternalValue = c.Equal;
    EXPECT_EQ(item.SetValueFromString(c.Text), c.Answer) << c.Text;
    EXPECT_EQ(item.Identifier(), g.*c.Bound) << c.Text;
    EXPECT_DOUBLE_EQ(item.fValue, c.Value) << c.Text;
    EXPECT_DOUBLE_EQ((g.*c.Bound)->Value(), c.Identifier) << c.Text;
  }
  // No comma: nothing changes; an unknown name keeps the binding.
  TIdentifierData item(nullptr);
  item.fValue = 4;
  EXPECT_FALSE(item.SetValueFromString("s1.m"));
  EXPECT_EQ(item.Identifier(), nullptr);
  EXPECT_EQ(item.fValue, 4);
  EXPECT_TRUE(item.SetValueFromString("s2.m,1"));
  EXPECT_FALSE(item.SetValueFromString("nosuch,5"));
  EXPECT_EQ(item.Identifier(), f.m2);
  EXPECT_EQ(item.fValue, 5);
  // An expression identifier is refused without CanExpression.
  item.CanExpression = false;
  EXPECT_FALSE(item.SetValueFromString("x,1"));
  EXPECT_EQ(item.Identifier(), nullptr);
}

TEST(IdentifierData, TextFormsAndIndices) {
  TSimulatedModel f;
  TIdentifierData item(nullptr);
  item.SaveName = "stiff";
  EXPECT_EQ(item.GetSaveData(), "stiff=,0;");
  item.SetIdentifier(f.m11);
  item.fValue = 1.25;
  EXPECT_EQ(item.GetValueAsString(), "s1.s11.M");
  EXPECT_EQ(item.GetSaveData(), "stiff=s1.s11.M,1.25;");
  EXPECT_EQ(item.SubsIndex, 1);
  EXPECT_EQ(item.idIndex, f.top.GetElementLocalIndex(numerics::etIdentifier, static_cast<const TObject*>(f.m11)) - 1);
  EXPECT_GE(item.idIndex, 0);
  item.SetIdentifier(f.me);
  EXPECT_EQ(item.SubsIndex, 2);
  EXPECT_EQ(item.idIndex, 0);
  EXPECT_EQ(item.GetIdentValueAsString(1, ffFixed, 15, 1), "5.0");
  // The saved statement binds the same identifier again.
  TIdentifierData back(nullptr);
  EXPECT_TRUE(back.SetValueFromString("s1.s11.M,1.25"));
  EXPECT_EQ(back.Identifier(), f.m11);
}

TEST(IdentifierData, WithoutTheSimulationNothingBindsByName) {
  TServicesGuard guard;
  SimulationDataServices = {};
  TZQMBSObject top;
  TIdentifier* m = top.IdentifierList->AddIdentifier("m", 1, true, posLast, "");
  TIdentifierData item(nullptr);
  EXPECT_FALSE(item.SetValueFromString("m,3"));
  EXPECT_EQ(item.Identifier(), nullptr);
  item.SetIdentifier(m);
  EXPECT_EQ(item.idIndex, -1);
  item.SetAssignToAll(true);
  ASSERT_NE(item.IdentList, nullptr);
  EXPECT_TRUE(item.IdentList->empty());
  item.SetIdentifierValue(6);
  EXPECT_EQ(m->Value(), 6);
}

TEST(IdentifierData, GroupsHoldTheSameNamedNumericIdentifiers) {
  TSimulatedModel f;
  TIdentifierData item(nullptr);
  // The flag alone builds nothing; binding builds the group.
  item.SetAssignToAll(true);
  EXPECT_TRUE(item.AssignToAll());
  EXPECT_EQ(item.IdentList, nullptr);
  item.SetIdentifier(f.m1);
  ASSERT_NE(item.IdentList, nullptr);
  // Every numeric m of the model, each once, in the model's element order.
  const std::vector<TIdentifier*> all{f.m, f.m1, f.m11, f.m2, f.me};
  auto sorted = [](std::vector<TIdentifier*> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(*item.IdentList), sorted(all));
  EXPECT_EQ(item.IdentList->front(), f.m);
  EXPECT_EQ(item.GetIdentCount(), 6);
  EXPECT_EQ(item.GetIdentifiers(0), f.m1);
  EXPECT_EQ(item.GetIdentifiers(1), f.m);
  EXPECT_EQ(item.GetIdentifiers(6), nullptr);
  EXPECT_EQ(item.GetIdentifiers(-1), nullptr);
  ASSERT_EQ(item.IndexArray[0].size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const bool external = (*item.IdentList)[i] == f.me;
    EXPECT_EQ(item.IndexArray[0][i], external ? 2 : 1);
    if (external) {
      EXPECT_EQ(item.IndexArray[1][i], 0);
    }
  }
  item.SetIdentifierValue(8);
  for (TIdentifier* id : all) EXPECT_EQ(id->Value(), 8);
  // The dependents of every member follow.
  EXPECT_EQ(f.d->Value(), 16);
  EXPECT_EQ(f.k->Value(), 24);

  // In the owner: the search starts at the bound identifier's top model
  // (the model itself for one taken from another model).
  TSimulatedModel g;
  TIdentifierData owner(nullptr);
  owner.SetIdentifier(g.me);
  owner.SetAssignToAllInOwner(true);
  EXPECT_TRUE(owner.AssignToAllInOwner());
  EXPECT_EQ(*owner.IdentList, (std::vector<TIdentifier*>{g.me}));
  EXPECT_EQ(owner.IndexArray[0], (numerics::TIntArray{2}));
  owner.SetIdentifier(g.m11);
  EXPECT_EQ(sorted(*owner.IdentList), sorted({g.m, g.m1, g.m11, g.m2, g.me}));
  owner.SetIdentifierValue(-1);
  EXPECT_EQ(g.m->Value(), -1);
  EXPECT_EQ(g.me->Value(), -1);
  // An expression identifier of the name is no member.
  TSimulatedModel h;
  h.m2->SetExpression("2+2");
  TIdentifierData skip(nullptr);
  skip.SetIdentifier(h.m);
  skip.SetAssignToAll(true);
  EXPECT_EQ(sorted(*skip.IdentList), sorted({h.m, h.m1, h.m11, h.me}));
}

TEST(IdentifierData, TheFastWriteUpdatesDependentsAndElements) {
  TSimulatedModel f;
  f.AddElement({f.d});
  f.AddElement({f.m2});
  f.AddElement({f.m});
  TIdentifierData item(nullptr);
  item.SetShouldRefreshElements(true);
  EXPECT_EQ(item.RefreshElements, nullptr);
  item.SetIdentifier(f.m);
  ASSERT_NE(item.RefreshElements, nullptr);
  EXPECT_EQ(item.RefreshElements->size(), 2u);
  double slot = 0;
  f.m->SimulArrayValue = &slot;
  item.SetIdentifierValue(5);
  EXPECT_EQ(f.m->Value(), 5);
  EXPECT_EQ(slot, 5);
  EXPECT_EQ(f.d->Value(), 10);
  EXPECT_EQ(f.x->Value(), 6);
  EXPECT_EQ(item.fValue, 5);
  EXPECT_EQ(f.Refreshed, (std::vector<int>{1, 0, 1}));
  f.m->SimulArrayValue = nullptr;
  item.SetShouldRefreshElements(false);
  EXPECT_EQ(item.RefreshElements, nullptr);
  item.SetIdentifierValue(6);
  EXPECT_EQ(f.Refreshed, (std::vector<int>{1, 0, 1}));

  // A bound expression identifier is not written: the item stores its value.
  TIdentifierData expr(nullptr);
  int fired = 0;
  expr.OnSetValue = [&](double) { ++fired; };
  expr.SetIdentifier(f.x);
  expr.SetIdentifierValue(100);
  EXPECT_EQ(f.x->Expression(), "m+1");
  EXPECT_EQ(expr.fValue, 7);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(expr.IdentifierValue(), 7);
}

TEST(IdentifierData, EqualInternalValueFollowsTheIdentifierUntilFreedOrRebound) {
  TSimulatedModel f;
  auto item = std::make_unique<TIdentifierData>(nullptr);
  item->EqualInternalValue = true;
  item->SetIdentifier(f.m1);
  f.m1->SetValue(11);
  EXPECT_EQ(item->fValue, 11);
  // Rebinding lets go of the first identifier.
  item->SetIdentifier(f.m2);
  f.m1->SetValue(12);
  EXPECT_EQ(item->fValue, 11);
  EXPECT_FALSE(f.m1->OnIdentifierChanged);
  f.m2->SetValue(13);
  EXPECT_EQ(item->fValue, 13);
  // A handler someone else set is left alone.
  int other = 0;
  f.m1->OnIdentifierChanged = [&](TObject*) { ++other; };
  item.reset();
  EXPECT_FALSE(f.m2->OnIdentifierChanged);
  f.m2->SetValue(14);  // nothing left points at the freed item
  f.m1->SetValue(15);
  EXPECT_EQ(other, 1);
}

TEST(IdentifierData, DefaultBinding) {
  TSimulatedModel f;
  // In the given model only.
  TIdentifierData a(nullptr);
  a.DefaultName = "k";
  a.SetDefaultIdentifier(&f.top);
  EXPECT_EQ(a.Identifier(), nullptr);
  a.SetDefaultIdentifier(&f.s1);
  EXPECT_EQ(a.Identifier(), f.k);
  // An expression identifier is unbound again without CanExpression.
  TIdentifierData b(nullptr);
  b.DefaultName = "k";
  b.CanExpression = false;
  b.SetDefaultIdentifier(&f.s1);
  EXPECT_EQ(b.Identifier(), nullptr);
  // Anywhere: the first suitable one, skipping unsuitable ones.
  TSimulatedModel g;
  g.m->SetExpression("1+1");
  TIdentifierData c(nullptr);
  c.DefaultName = "M";
  c.CanExpression = false;
  c.SetDefaultIdentifierAnySubs();
  EXPECT_EQ(c.Identifier(), g.m1);
  TIdentifierData d(nullptr);
  d.DefaultName = "m";
  d.SetDefaultIdentifierAnySubs();
  EXPECT_EQ(d.Identifier(), g.m);
  // Something bound stays.
  d.DefaultName = "k";
  d.SetDefaultIdentifierAnySubs();
  EXPECT_EQ(d.Identifier(), g.m);
}

// ------------------------------------------------------ identifier list data

TEST(IdentifierListData, NativeIdentifiersTheirDependentsAndElements) {
  TSimulatedModel f;
  f.AddElement({f.x});
  f.AddElement({f.m11});
  TIdentifierListData list;
  list.AddIdentifierByName("x");  // an expression: not taken
  list.AddIdentifierByName("nosuch");
  EXPECT_EQ(list.Count(), 0);
  list.AddIdentifierByName("m");
  list.AddIdentifier(f.d);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetIdentifier(0), f.m);
  EXPECT_EQ(list.GetIdentifier(1), nullptr);
  list.UpdateRefreshElementList();
  EXPECT_EQ(list.DependentIdentifiers(), (std::vector<TIdentifier*>{f.d, f.x}));
  ASSERT_NE(list.RefreshElementList(), nullptr);
  EXPECT_EQ(list.RefreshElementList()->size(), 1u);
  f.m->SetValueRapid(10);
  list.RefreshElements();
  EXPECT_EQ(f.d->Value(), 20);
  EXPECT_EQ(f.x->Value(), 11);
  EXPECT_EQ(f.Refreshed, (std::vector<int>{1, 0}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.DependentIdentifiers().empty());
  EXPECT_TRUE(list.RefreshElementList()->empty());
}
