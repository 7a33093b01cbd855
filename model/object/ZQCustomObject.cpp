#include "model/object/ZQCustomObject.h"

#include "base/ReadUtil.h"
#include "model/elements/Identifiers.h"
#include "platform/rtl/Numbers.h"

namespace zq::model {

namespace {

// The section keywords of the identifier records.
constexpr int SectionConst = 14;
constexpr int SectionCExpr = 15;
constexpr int SectionCnstPages = 21;

}  // namespace

TZQCustomObject::TZQCustomObject(TObject* Owner) : TBasicElement(Owner) {
  IdentifierList = std::make_unique<TIdentifierList>(this);
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("const", SectionConst);
  ClassList->Add("cexpr", SectionCExpr);
  ClassList->Add("cnstpages", SectionCnstPages);
}

TZQCustomObject::~TZQCustomObject() {
  fActiveElement = nullptr;
  IdentifierList.reset();
}

int TZQCustomObject::GetVariableReference(const std::string& Name, TObject*& Value, TObject*& ZQObject) {
  ZQObject = this;
  TObject* element = GetElementByFullName(numerics::etVariable, Name, false);
  if (!element) return -1;
  Value = element;
  return 0;
}

expr::TGetVariableReference TZQCustomObject::VariableReferenceHandler() {
  return [this](const std::string& Name, TObject*& Value, TObject*& ZQObject) {
    return GetVariableReference(Name, Value, ZQObject);
  };
}

TObject* TZQCustomObject::GetElementByFullName(numerics::TElementType, const std::string&, bool) { return nullptr; }

void TZQCustomObject::GetSimilarIdents(const std::string& Name, bool WithValue, TStringList& List) {
  List.Clear();
  AddSimilarIdents(this, Name, WithValue, List);
}

void TZQCustomObject::AddSimilarIdents(const TZQCustomObject* Root, const std::string& Name, bool WithValue,
                                       TStringList& List) {
  TIdentifier* ident = IdentifierList ? IdentifierList->FindByName(Name) : nullptr;
  if (!ident || !ident->Numerical()) return;
  std::string line = ident->Name();
  if (this != Root) line = Root->GetElementFullName(this, false) + "." + line;
  if (WithValue) line += " (" + FloatToStrGeneral(ident->Value(), 8) + ")";
  List.AddObject(line, ident);
}

expr::TExpressionIdentifierList* TZQCustomObject::ExpressionIdentifierList() { return IdentifierList.get(); }

expr::TExpressionVariable* TZQCustomObject::FindExpressionVariable(const std::string& Name) {
  return dynamic_cast<expr::TExpressionVariable*>(GetElementByFullName(numerics::etVariable, Name, false));
}

std::string TZQCustomObject::GetElementFullName(const TBasicElement* Element, bool FullPath) const {
  if (!Element) return {};
  std::string name = Element->Name();
  for (TZQCustomObject* o = Element->ElOwner(); o; o = o->ElOwner()) {
    if (!FullPath && o == this) break;
    name = o->Name() + "." + name;
  }
  return name;
}

int32_t TZQCustomObject::GetElementLocalIndex(numerics::TElementType, const TBasicElement*) { return 0; }

void TZQCustomObject::SetActiveElement(TBasicElement* Element) {
  fActiveElement = Element;
  TZQCustomObject* top = this;
  while (top->ElOwner()) top = top->ElOwner();
  if (top->OnShowActiveElement) top->OnShowActiveElement(Element);
}

void TZQCustomObject::SetModified(bool Value) {
  fModified = Value;
  if (OnModified) OnModified(this);
}

int TZQCustomObject::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  int cmd = 0;
  for (;;) {
    cmd = TBasicElement::ReadClassParameters(Reader, S);
    if (cmd <= 0 || !ClassList || cmd > ClassList->Count() || Reader.FlagEnd) break;
    int number = (*ClassList)[cmd - 1].Number;
    if (number != SectionConst && number != SectionCExpr && number != SectionCnstPages) break;
    std::string next;
    IdentifierList->ReadClassParameters(Reader, next);
    IdentifierList->RefreshNumeric();
    std::string cycle = IdentifierList->FirstCycleStatement();
    if (!cycle.empty() && base::ReadErrorHook) base::ReadErrorHook(idErrBelow, cycle, true);
    if (Reader.FlagEnd) break;
  }
  return cmd;
}

void TZQCustomObject::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  IdentifierList->Save(Lines);
}

void TZQCustomObject::GetSimulationRefreshList(TStringList&) {}

}  // namespace zq::model
