// BEEP, BOOP and GET_TIME over a recording sound-and-clock seam with a virtual
// clock, and the speaker port model.
#include <gtest/gtest.h>

#include <vector>

#include "KX_TOOLS/kx_sound.h"
#include "platform/sound.h"

namespace {

struct Event {
  char kind;        // 'b' bell, 't' tone, 'w' wait
  unsigned freq;
  unsigned ms;
  bool operator==(const Event& o) const { return kind == o.kind && freq == o.freq && ms == o.ms; }
};

class FakeSound : public plat::SoundClock {
 public:
  void bell() override { events.push_back({'b', 0, 0}); }
  void tone(unsigned f, unsigned ms) override {
    speaker_on_during_tone = (plat::port_in(0x61) & 3) == 3;
    events.push_back({'t', f, ms});
    now += ms;
  }
  void wait_ms(unsigned ms) override {
    events.push_back({'w', 0, ms});
    now += ms;
  }
  int64_t now_ms() override { return now; }
  std::vector<Event> events;
  int64_t now = 1700000000000;
  bool speaker_on_during_tone = false;
};

class Sound : public ::testing::Test {
 protected:
  void SetUp() override { plat::set_sound_clock(&fake); }
  void TearDown() override { plat::set_sound_clock(nullptr); }
  FakeSound fake;
};

TEST_F(Sound, BoopTable) {
  struct Case { int freq, ms; std::vector<Event> want; } cases[] = {
      {50, 500, {{'t', 50, 500}}},      // the file selector's buzz
      {440, 10, {{'t', 440, 75}}},      // at least 75 ms
      {1000, 100, {{'t', 1000, 100}}},
      {0, 10, {{'w', 0, 10}}},          // silence: only the wait, no minimum
      {440, -1, {{'t', 440, 65535}}},   // the length is unsigned
      {19, 80, {{'t', 19, 80}}},
  };
  for (const auto& c : cases) {
    fake.events.clear();
    BOOP(c.freq, c.ms);
    EXPECT_EQ(fake.events, c.want) << c.freq << " " << c.ms;
  }
}

TEST_F(Sound, BoopProgramsTheTimerAndRestoresPort61) {
  for (uint8_t before : {uint8_t{0x00}, uint8_t{0x4C}, uint8_t{0x31}}) {
    plat::port_out(0x61, before);
    BOOP(1000, 100);
    EXPECT_TRUE(fake.speaker_on_during_tone);
    EXPECT_EQ(plat::port_in(0x61), before);
    EXPECT_EQ(plat::port_in(0x43), 0xB6);
    EXPECT_EQ(plat::speaker_hz(), 0u);
  }
  // 1193180 / 1000 = 1193: the speaker sounds what the divisor gives.
  plat::port_out(0x43, 0xB6);
  plat::port_out(0x42, 1193 & 0xFF);
  plat::port_out(0x42, 1193 >> 8);
  plat::port_out(0x61, 0x03);
  EXPECT_EQ(plat::speaker_hz(), 1000u);
  plat::port_out(0x61, 0x01);
  EXPECT_EQ(plat::speaker_hz(), 0u);
  fake.events.clear();
  plat::port_out(0x61, 0x4C);
  BOOP(0, 20);
  EXPECT_EQ(plat::port_in(0x61), 0x4C);
}

TEST_F(Sound, BeepRingsTheBell) {
  BEEP();
  EXPECT_EQ(fake.events, (std::vector<Event>{{'b', 0, 0}}));
}

TEST_F(Sound, GetTimeCountsHundredthsAcrossTheWrap) {
  fake.now = 1700000000123;
  int32_t a = GET_TIME();
  EXPECT_EQ(static_cast<uint32_t>(a), static_cast<uint32_t>(1700000000ull * 100 + 12));
  fake.wait_ms(500);
  EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(GET_TIME()) - static_cast<uint32_t>(a)), 50);
  // A reading just below the largest positive value, and one past it.
  fake.now = int64_t{2147483620} * 10;  // 27 hundredths below the largest value
  a = GET_TIME();
  fake.now += 500;
  int32_t b = GET_TIME();
  EXPECT_LT(b, a);
  EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)), 50);
}

TEST(RealClock, IsMonotonicWallTime) {
  plat::SoundClock& real = plat::real_sound_clock();
  int64_t a = real.now_ms();
  real.wait_ms(20);
  int64_t b = real.now_ms();
  EXPECT_GE(b - a, 20);
  EXPECT_GT(a, int64_t{1500000000000});  // anchored at the wall clock
}

}  // namespace
