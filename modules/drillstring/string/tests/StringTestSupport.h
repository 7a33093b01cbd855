#pragma once
// Shared pieces of the pipe tests: the module started on a scratch folder
// with a steel of chosen constants, a part that holds a pipe list, and the
// bytes of an element written as a file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/string/Pipe.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"

namespace zq::modules::drillstring::testing {

inline constexpr double E = 2.1e11;    // Pa
inline constexpr double G = 8.1e10;    // Pa
inline constexpr double Rho = 7850.0;  // kg/m3
inline constexpr double PI = 3.14159265358979323846;

class TStringTest : public TScratchTest {
 protected:
  void SetUp() override {
    TScratchTest::SetUp();
    InitDrillstringOptions();
    LoadGlobalDatabases(Root.string());
    TMaterial* steel = MaterialDB()->Material(0);
    ASSERT_EQ(steel->Caption(), "Steel");
    steel->SetEE(1, E);
    steel->SetGG(1, G);
    steel->Density = Rho;
  }
  void TearDown() override {
    FreeGlobalDatabases();
    DoneDrillstringOptions();
    TScratchTest::TearDown();
  }
  TMaterial* Steel() const { return MaterialDB()->Material(0); }
};

// A part of a drill string: its pipes and its place.
class TTestPart : public IDSPart {
 public:
  std::string fCaption = "Part", fIndexString = "3", fZQName = "DS_Part3";
  double fDistanceFromBit = 0, fPartLength = 10;
  int fQuantity = 1;
  mutable TDSPipeList fPipes{this};
  std::vector<TTestPart*>* String = nullptr;  // the drill string's parts, bit first

  std::string Caption() const override { return fCaption; }
  std::string IndexString() const override { return fIndexString; }
  std::string ZQName() const override { return fZQName; }
  double DistanceFromBit() const override { return fDistanceFromBit; }
  double PartLength() const override { return fPartLength; }
  int Quantity() const override { return fQuantity; }
  TDSPipeList& Pipes() const override { return fPipes; }
  int IndexInDrillstring() const override {
    if (!String) return -1;
    for (size_t i = 0; i < String->size(); ++i)
      if ((*String)[i] == this) return int(i);
    return -1;
  }
  int DrillstringPartCount() const override { return String ? int(String->size()) : 0; }
  IDSPart* DrillstringPart(int i) const override { return (*String)[size_t(i)]; }
};

// The file bytes of what Write appends to a root element named RootName.
template <class F>
std::string WrittenBytes(const char* RootName, F&& Write) {
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement(RootName);
  doc.SetDocumentElement(root);
  Write(doc, root);
  return XMLFileBytes(root);
}

// A document parsed from file bytes.
inline void Parse(TXMLDocument& aDoc, const std::string& aBytes) { ASSERT_TRUE(aDoc.LoadFromText(aBytes)); }

}  // namespace zq::modules::drillstring::testing
