#include <gtest/gtest.h>

#include "platform/rtl/Stream.h"

using namespace zq;

TEST(Stream, MemoryStream) {
  TMemoryStream s;
  s.WriteValue(int32_t(-2));
  s.WriteBuffer("abc", 3);
  EXPECT_EQ(s.Size(), 7);
  EXPECT_EQ(s.Position(), 7);
  EXPECT_EQ(s.Bytes(), std::string("\xFE\xFF\xFF\xFF" "abc", 7));
  s.SetPosition(0);
  EXPECT_EQ(s.ReadValue<int32_t>(), -2);
  EXPECT_EQ(s.Remaining(), 3);
  char buffer[8] = {};
  EXPECT_EQ(s.Read(buffer, 8), 3);
  EXPECT_EQ(std::string(buffer), "abc");
  s.SetPosition(5);
  EXPECT_THROW(s.ReadBuffer(buffer, 3), EReadError);
  // Writing past the end grows the stream; SetSize cuts it.
  s.Seek(0, soEnd);
  s.WriteBuffer("d", 1);
  EXPECT_EQ(s.Size(), 8);
  s.SetSize(2);
  EXPECT_EQ(s.Position(), 2);
  TMemoryStream t;
  s.SetPosition(0);
  EXPECT_EQ(t.CopyFrom(s, 0), 2);
  EXPECT_EQ(t.Bytes(), std::string("\xFE\xFF", 2));
  t.Clear();
  EXPECT_EQ(t.Size(), 0);
}
