#pragma once
// What the tests of the CAD model object share: the global bodies "Base0"
// and "External" and the picture class of "with go;" records for the test's lifetime, and the
// part and mate records of small CAD texts.

#include <gtest/gtest.h>

#include <string>

#include "cad/object/CadObject.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/joints/Joint.h"

namespace zq::cad::cadtest {

class TCadObjectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    OldBase = model::Base0Body;
    Base0.SetName("Base0");
    model::Base0Body = &Base0;
    OldGO = model::GraphicObjectRecordClass;
    model::GraphicObjectRecordClass = graphics::TGraphicObject::StaticClass();
    OldExternal = model::ExternalBody;
    External.SetName("External");
    model::ExternalBody = &External;
  }
  void TearDown() override {
    model::ExternalBody = OldExternal;
    model::Base0Body = OldBase;
    model::GraphicObjectRecordClass = OldGO;
  }
  model::TBody* OldBase = nullptr;
  model::TBody* OldExternal = nullptr;
  const base::TReadWriteElementClass* OldGO = nullptr;
  model::TBody Base0;
  model::TBody External;
};

inline std::string Part(const std::string& Name, const std::string& Inertia, bool Fixed = false) {
  return "with part;\n  name=\"" + Name + "\";\n  position=0,0,0,1,0,0,0,1,0,0,0,1;\n  inertia=" + Inertia +
         ";\n" + (Fixed ? "  fixed=true;\n" : "");
}

inline std::string Mate(const std::string& Name, const std::string& P1, const std::string& P2,
                        const std::string& Type, const std::string& K1, const std::string& K2,
                        const std::string& Data) {
  return "with mate;\n  name=\"" + Name + "\";\n  part1=\"" + P1 + "\";\n  part2=\"" + P2 + "\";\n  matetype=" + Type +
         ";\n  entitytype1=" + K1 + ";\n  entitytype2=" + K2 + ";\n  entitydata=" + Data + ";\n";
}

// The mates of the test mechanism: a hinge between Frame and Arm (the pin
// along z, the faces across it), a slide between Arm and Slider (the rod
// along x, a face holding the rod), a shaft along z between Loose1 and
// Loose2.
inline std::string MechanismMates() {
  return Mate("Pin", "Frame", "Arm", "concentric", "cylinder", "cylinder", "0,0,1, 0,0,1, 0,0,1, 0,0,1") +
         Mate("Face", "Frame", "Arm", "coincident", "plane", "plane", "0,0,1, 0,0,1, 0,0,1, 0,0,-1") +
         Mate("Rod", "Arm", "Slider", "concentric", "cylinder", "cylinder", "3,0,0, 1,0,0, 3,0,0, 1,0,0") +
         Mate("Key", "Arm", "Slider", "coincident", "plane", "plane", "3,0,0, 0,1,0, 3,0,0, 0,-1,0") +
         Mate("Shaft", "Loose1", "Loose2", "concentric", "cylinder", "cylinder", "0,5,0, 0,0,1, 0,5,0, 0,0,1");
}

inline model::TJoint* JointNamed(TZQCADObject& M, const std::string& Name) {
  for (model::TJoint* j : M.JointList)
    if (j->Name() == Name) return j;
  return nullptr;
}

}  // namespace zq::cad::cadtest
