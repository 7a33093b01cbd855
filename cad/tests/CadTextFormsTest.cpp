// The value forms and part names of the CAD text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "cad/data/CadText.h"
#include "platform/rtl/StringList.h"

using namespace zq;
using namespace zq::cad;

namespace {

TEST(CadTextNumbers, PlainForms) {
  struct TCase {
    double Value;
    int Digits;
    std::string Text;
  };
  const std::vector<TCase> cases = {
      {0, 15, "0"},
      {3.0, 15, "3"},
      {100, 15, "100"},
      {-0.5, 15, "-0.5"},
      {-2.50, 8, "-2.5"},
      {0.1 + 0.2, 15, "0.3"},
      {0.1 + 0.2, 12, "0.3"},
      {1.0 / 3, 15, "0.333333333333333"},
      {1.0 / 3, 12, "0.333333333333"},
      {1.0 / 3, 8, "0.33333333"},
      {2.0 / 3, 6, "0.666667"},
      {-2.0 / 3, 8, "-0.66666667"},
      {999999999999999.0, 15, "999999999999999"},
      {123456789012345.6, 15, "123456789012346"},
      {12345678.9, 8, "12345679"},
      {123456.4, 6, "123456"},
      {1234.5678, 6, "1234.57"},
      // Down to 0.00001 the plain form holds.
      {0.000012345, 15, "0.000012345"},
      {0.00002, 8, "0.00002"},
      {-0.00005, 6, "-0.00005"},
      {0.0001, 15, "0.0001"},
      {0.000123456789, 6, "0.000123457"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CadNumber(c.Value, c.Digits), c.Text) << c.Value << " / " << c.Digits;
  EXPECT_EQ(CadNumber(-0.5), "-0.5");  // 15 digits unless told otherwise
}

TEST(CadTextNumbers, ExponentForms) {
  struct TCase {
    double Value;
    int Digits;
    std::string Mantissa;  // the text before 'E'
    double ReadBack;
  };
  // Below 0.00001, or more integer digits than the precision; the exponent's
  // own spelling is free, its value is not.
  const std::vector<TCase> cases = {
      {1e15, 15, "1", 1e15},
      {-1e15, 15, "-1", -1e15},
      {1234567890123456.0, 15, "1.23456789012346", 1.23456789012346e15},
      {0.000009, 15, "9", 9e-6},
      {-0.0000012345, 15, "-1.2345", -1.2345e-6},
      {1e-20, 8, "1", 1e-20},
      {1234567.891, 6, "1.23457", 1.23457e6},
      {123456789.0, 8, "1.2345679", 1.2345679e8},
      {0.00000123456789, 12, "1.23456789", 1.23456789e-6},
  };
  for (const TCase& c : cases) {
    const std::string s = CadNumber(c.Value, c.Digits);
    const size_t e = s.find('E');
    ASSERT_NE(e, std::string::npos) << s;
    EXPECT_EQ(s.substr(0, e), c.Mantissa) << s;
    EXPECT_EQ(s.find_first_of(", "), std::string::npos) << s;
    int32_t err = 0;
    EXPECT_DOUBLE_EQ(base::ReadRealValue(s, err), c.ReadBack) << s;
    EXPECT_EQ(err, 0) << s;
  }
}

TEST(CadTextNames, CleanedAndMadeUnique) {
  EXPECT_EQ(CleanCadName("Bolt;M6,\"long\""), "Bolt:M6. long ");
  EXPECT_EQ(CleanCadName("Plain name-1"), "Plain name-1");

  TStringList names;
  // Names differing only in case and a trailing blank collide.
  EXPECT_EQ(UniqueCadName("Bolt", names), "Bolt");
  names.Add("Bolt");
  EXPECT_EQ(UniqueCadName("bolt ", names), "bolt 1");
  names.Add("bolt 1");
  EXPECT_EQ(UniqueCadName("BOLT", names), "BOLT1");
  names.Add("BOLT1");
  EXPECT_EQ(UniqueCadName("BOLT", names), "BOLT2");
  // The cleaned name is what must be unique.
  names.Add("Nut:1");
  EXPECT_EQ(UniqueCadName("nut;1", names), "nut:11");
  EXPECT_EQ(UniqueCadName("Washer", names), "Washer");
}

}  // namespace
