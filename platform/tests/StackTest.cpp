#include "platform/rtl/Stack.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace {

size_t Measured = 0;

// What is left at the bottom of a recursion of n frames of over 1 kB each.
__attribute__((noinline)) size_t Deeper(int n) {
  volatile char pad[1024];
  pad[n % 1024] = 0;
  const size_t left = n == 0 ? zq::StackRemaining() : Deeper(n - 1);
  return left + size_t(pad[n % 1024]);
}

void* Measure(void*) {
  Measured = zq::StackRemaining();
  return nullptr;
}

}  // namespace

// What is left is what the thread was given less what its frames took.
TEST(Stack, RemainingFollowsTheThreadsStack) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  const size_t size = 1024 * 1024;
  ASSERT_EQ(pthread_attr_setstacksize(&attr, size), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, Measure, nullptr), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_LE(Measured, size);
  EXPECT_GT(Measured, size - 64 * 1024);

  const size_t here = zq::StackRemaining();
  const size_t deeper = Deeper(100);
  EXPECT_LT(deeper, here);
  EXPECT_GE(here - deeper, 100 * 1024u);
}
