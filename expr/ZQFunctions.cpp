#include "expr/ZQFunctions.h"

#include "platform/rtl/Strings.h"

namespace zq::expr {

std::unique_ptr<TBuiltinFunctionList> BuiltinFunctionList;

int TZQCustomFunction::NRealArgs() const {
  int n = 0;
  for (TArgumentType t : ArgTypes)
    if (t == atConst || t == atInteger || t == atGeneralFunction || t == atAllTypeFunction) ++n;
  return n;
}

std::unique_ptr<TZQCustomFunction> TZQCustomFunction::NewInstance() const {
  const TClass* cls = ClassType();
  if (!cls->Create) throw EAbstractError("Cannot create an instance of " + std::string(cls->Name));
  TObject* obj = cls->Create(nullptr);
  auto* f = dynamic_cast<TZQCustomFunction*>(obj);
  if (!f) {
    delete obj;
    throw EAbstractError("Cannot create an instance of " + std::string(cls->Name));
  }
  return std::unique_ptr<TZQCustomFunction>(f);
}

double TZQCustomFunction::Compute(std::span<const double>, std::span<TObject* const>) {
  throw EAbstractError("Abstract error: the function " + Name + " has no computation");
}

TObject* TZQCustomFunction::GetArgPointer(TArgumentType, const std::string&, TObject*) { return nullptr; }

int TBuiltinFunctionList::AddObject(std::string Keyword, std::unique_ptr<TZQCustomFunction> Function) {
  fItems.push_back(Item{std::move(Keyword), std::move(Function)});
  return Count() - 1;
}

void TBuiltinFunctionList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  fItems.erase(fItems.begin() + Index);
}

int TBuiltinFunctionList::IndexOf(std::string_view Keyword) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (SameText(fItems[i].Keyword, Keyword)) return int(i);
  return -1;
}

TZQCustomFunction* FindBuiltinFunction(std::string_view Name) {
  if (!BuiltinFunctionList) return nullptr;
  for (int i = 0; i < BuiltinFunctionList->Count(); ++i)
    if (BuiltinFunctionList->Strings(i) == Name) return BuiltinFunctionList->Objects(i);
  return nullptr;
}

TZQCustomFunction* GetBuiltinFunction(std::string_view Name) {
  if (!BuiltinFunctionList) return nullptr;
  for (int i = BuiltinFunctionList->Count() - 1; i >= 0; --i)
    if (BuiltinFunctionList->Strings(i) == Name) return BuiltinFunctionList->Objects(i);
  return nullptr;
}

bool IsBuiltinFunctionName(std::string_view Name) {
  if (!Name.empty() && Name.back() == '_') Name.remove_suffix(1);
  return FindBuiltinFunction(Name) != nullptr;
}

}  // namespace zq::expr
