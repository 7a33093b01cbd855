/*
 * Checks a memory stream whose reads and writes share one position, which must be moved back
 * before reading.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Stream.h"

using namespace zq;

TEST(Stream, MemoryStream) {
  TMemoryStream s;
  s.WriteValue(int32_t(-2));
  s.WriteBuffer("abc", 3);
  EXPECT_EQ(s.Size(), 7);
  EXPECT_EQ(s.Position(), 7);
  EXPECT_EQ(s.DataString(), std::string("\xFE\xFF\xFF\xFF" "abc", 7));
  s.SetPosition(0);
  EXPECT_EQ(s.ReadValue<int32_t>(), -2);
  char buffer[8] = {};
  EXPECT_EQ(s.Read(buffer, 8), 3);
  EXPECT_EQ(std::string(buffer), "abc");
  s.SetPosition(5);
  // Two bytes remain here; Read would return that count, ReadBuffer throws.
  EXPECT_THROW(s.ReadBuffer(buffer, 3), EReadError);
  s.Seek(0, soEnd);
  s.WriteBuffer("d", 1);
  EXPECT_EQ(s.Size(), 8);
  EXPECT_EQ(s.Seek(-100, soCurrent), 0);
}
