#pragma once
// The program's global bodies "Base0" and "External" for a test: set while
// the fixture lives (before its members are made and after they are gone),
// the previous ones back afterwards.

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"

class TGlobalBodies {
 protected:
  TGlobalBodies() : fOldBase(zq::model::Base0Body), fOldExternal(zq::model::ExternalBody) {
    Base0.SetName("Base0");
    External.SetName("External");
    zq::model::Base0Body = &Base0;
    zq::model::ExternalBody = &External;
  }
  ~TGlobalBodies() {
    zq::model::Base0Body = fOldBase;
    zq::model::ExternalBody = fOldExternal;
  }
  TGlobalBodies(const TGlobalBodies&) = delete;
  TGlobalBodies& operator=(const TGlobalBodies&) = delete;

  zq::model::TBody Base0, External;

 private:
  zq::model::TBody* fOldBase;
  zq::model::TBody* fOldExternal;
};
