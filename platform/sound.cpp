// The speaker, the bell and the clock: the real SoundClock, the seam that tests
// replace, and the model of the timer and speaker ports 42h, 43h and 61h.
#include "platform/sound.h"

#include <time.h>

#include <cerrno>

#include <cstdio>

namespace plat {
namespace {

int64_t clock_ms(clockid_t id) {
  struct timespec ts;
  ::clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class RealSoundClock : public SoundClock {
 public:
  RealSoundClock() : anchor_(clock_ms(CLOCK_REALTIME) - clock_ms(CLOCK_MONOTONIC)) {}
  // The byte goes to standard output itself: console output may go through the
  // screen's teletype, whose bell comes back here.
  void bell() override {
    std::fflush(stdout);
    std::fputc(7, stdout);
    std::fflush(stdout);
  }
  // A terminal has no speaker: the bell stands for the tone, which still takes its time.
  void tone(unsigned, unsigned ms) override {
    bell();
    wait_ms(ms);
  }
  void wait_ms(unsigned ms) override {
    struct timespec req;
    req.tv_sec = ms / 1000;
    req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (::nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
  }
  // Wall-clock time at start, advanced by the monotonic clock, so that a change
  // of the system time never makes two readings run backwards.
  int64_t now_ms() override { return anchor_ + clock_ms(CLOCK_MONOTONIC); }

 private:
  int64_t anchor_;
};

SoundClock* g_current = nullptr;
bool g_clock_read = false;

// The programmable interval timer's channel 2 and the speaker control port.
struct Ports {
  uint8_t control = 0;
  bool high_next = false;    // lobyte/hibyte access: the next 42h write is the high byte
  uint16_t divisor = 0;      // 0 counts as 65536, as the timer does
  uint8_t p61 = 0;
};

Ports& ports() {
  static Ports p;
  return p;
}

}  // namespace

SoundClock& real_sound_clock() {
  static RealSoundClock real;
  return real;
}

void set_sound_clock(SoundClock* sc) { g_current = sc; }

SoundClock& sound_clock() { return g_current ? *g_current : real_sound_clock(); }

int64_t program_clock_ms() {
  g_clock_read = true;
  return sound_clock().now_ms();
}

bool take_clock_read() {
  bool was = g_clock_read;
  g_clock_read = false;
  return was;
}

uint8_t port_in(uint16_t port) {
  Ports& p = ports();
  switch (port) {
    case 0x61: return p.p61;
    case 0x43: return p.control;
    default: return 0xFF;  // nothing answers on other ports
  }
}

void port_out(uint16_t port, uint8_t value) {
  Ports& p = ports();
  switch (port) {
    case 0x43:
      p.control = value;
      p.high_next = false;
      break;
    case 0x42:
      if (p.high_next) p.divisor = static_cast<uint16_t>((p.divisor & 0x00FF) | (value << 8));
      else p.divisor = static_cast<uint16_t>((p.divisor & 0xFF00) | value);
      p.high_next = !p.high_next;
      break;
    case 0x61:
      p.p61 = value;
      break;
    default:
      break;
  }
}

unsigned speaker_hz() {
  const Ports& p = ports();
  if ((p.p61 & 0x03) != 0x03) return 0;
  uint32_t div = p.divisor ? p.divisor : 65536u;
  return static_cast<unsigned>(1193180u / div);
}

}  // namespace plat
