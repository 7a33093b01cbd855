#pragma once
// Root object class and class references.
//
// A class reference is a pointer to the class's static TClass record: its
// name, its parent's record and, when the class can be built from an owner,
// a factory (the virtual constructor). Hierarchies whose classes carry class
// functions or other constructors derive their own metaclass from TClass.

#include <string>
#include <type_traits>

namespace zq {

class TObject;

struct TClass {
  const char* Name;
  const TClass* Parent;
  TObject* (*Create)(TObject* Owner);  // virtual constructor, or null

  bool InheritsFrom(const TClass* Other) const {
    for (const TClass* c = this; c; c = c->Parent)
      if (c == Other) return true;
    return false;
  }
};

namespace detail {
template <class T>
constexpr TObject* (*FactoryOf())(TObject*) {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else if constexpr (std::is_constructible_v<T, TObject*>) {
    return [](TObject* Owner) -> TObject* { return new T(Owner); };
  } else if constexpr (std::is_default_constructible_v<T>) {
    return [](TObject*) -> TObject* { return new T(); };
  } else {
    return nullptr;
  }
}
}  // namespace detail

class TObject {
 public:
  virtual ~TObject() = default;

  static const TClass* StaticClass() {
    static const TClass cls{"TObject", nullptr, nullptr};
    return &cls;
  }
  virtual const TClass* ClassType() const { return StaticClass(); }
  std::string ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(const TClass* c) const { return ClassType()->InheritsFrom(c); }
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }
};

}  // namespace zq

// Declares the class reference of T (inside the class body, public section
// follows). T must derive from Parent, which must itself use ZQ_CLASS or be
// TObject.
#define ZQ_CLASS(T, ParentT)                                                       \
 public:                                                                           \
  static const ::zq::TClass* StaticClass() {                                       \
    static const ::zq::TClass cls{#T, ParentT::StaticClass(),                      \
                                  ::zq::detail::FactoryOf<T>()};                   \
    return &cls;                                                                   \
  }                                                                                \
  const ::zq::TClass* ClassType() const override { return StaticClass(); }
