#include "numerics/WorkerWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using namespace zq::numerics;

// Two threads hand a count back and forth, each sleeping in the kernel
// until the other has moved it: every hand-over needs the wake-up of the
// sleeper, so a lost one leaves both asleep.
TEST(WorkerWait, PingPongHandsOverEveryCount) {
  constexpr uint32_t Rounds = 20000;
  std::atomic<uint32_t> ping{0}, pong{0};
  std::thread other([&] {
    for (uint32_t i = 0; i < Rounds; ++i) {
      SleepWhile(ping, i);
      pong.fetch_add(1, std::memory_order_seq_cst);
      WakeSleepers(pong);
    }
  });
  for (uint32_t i = 0; i < Rounds; ++i) {
    ping.fetch_add(1, std::memory_order_seq_cst);
    WakeSleepers(ping);
    SleepWhile(pong, i);
  }
  other.join();
  EXPECT_EQ(ping.load(), Rounds);
  EXPECT_EQ(pong.load(), Rounds);
}

enum TStage : int { stWait, stRun, stStop };

// Several sleepers on one stage flag of an enumeration type all wake on
// each new stage, and a flag that already differs from the value seen
// returns at once.
TEST(WorkerWait, EverySleeperOnAStageFlagWakes) {
  std::atomic<TStage> stage{stWait};
  std::atomic<int> ran{0};
  std::vector<std::thread> sleepers;
  for (int k = 0; k < 4; ++k)
    sleepers.emplace_back([&] {
      SleepWhile(stage, stWait);
      ran.fetch_add(1, std::memory_order_seq_cst);
      WakeSleepers(ran);
      SleepWhile(stage, stRun);
    });
  StoreAndWake(stage, stRun);
  for (int r; (r = ran.load()) < 4;) SleepWhile(ran, r);
  StoreAndWake(stage, stStop);
  for (auto& t : sleepers) t.join();
  EXPECT_EQ(ran.load(), 4);
  SleepWhile(stage, stWait);  // differs: no sleep
  EXPECT_EQ(stage.load(), stStop);
}

// A bounded sleep returns when its time is up although nobody wakes it, at
// once when the flag already differs, and early when the flag is changed
// and its sleepers woken.
TEST(WorkerWait, ABoundedSleepEndsByItsTimeOrByAWakeUp) {
  std::atomic<uint32_t> flag{0};
  SleepWhileAtMost(flag, 0u, 1'000'000);  // nobody wakes it: returns after 1 ms
  SleepWhileAtMost(flag, 5u, 3'600'000'000'000L);  // differs: no sleep
  std::atomic<bool> back{false};
  std::thread sleeper([&] {
    while (flag.load() == 0) SleepWhileAtMost(flag, 0u, 3'600'000'000'000L);
    back = true;
  });
  StoreAndWake(flag, 1u);
  sleeper.join();
  EXPECT_TRUE(back.load());
}

}  // namespace
