#pragma once
// The global bodies "Base0" and "External" the model benchmarks' elements
// link to, made once for the whole benchmark program.

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"

namespace zq::bench {

struct TGlobalBodies {
  TGlobalBodies() {
    Base.SetName("Base0");
    External.SetName("External");
    model::Base0Body = &Base;
    model::ExternalBody = &External;
  }
  model::TBody Base{nullptr}, External{nullptr};
};

inline TGlobalBodies& Globals() {
  static TGlobalBodies g;
  return g;
}

}  // namespace zq::bench
