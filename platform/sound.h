// The speaker, the bell and the clock, behind one seam that tests replace:
// a test's SoundClock records tones and bells and runs a virtual clock.
#pragma once
#include <cstdint>

namespace plat {

class SoundClock {
 public:
  virtual ~SoundClock() = default;
  virtual void bell() = 0;                                   // the DOS bell character
  virtual void tone(unsigned freq_hz, unsigned ms) = 0;      // speaker on for ms, then off
  virtual void wait_ms(unsigned ms) = 0;                     // a busy wait on DOS
  virtual int64_t now_ms() = 0;                              // ms since 1 Jan 1970 (virtual in tests)
};

// The real one: bell to the terminal, tones as bells (a terminal has no speaker),
// waits with nanosleep, now_ms from a monotonic clock anchored at the wall clock at start.
SoundClock& real_sound_clock();
// The one in use; nullptr restores the real one.
void set_sound_clock(SoundClock* sc);
SoundClock& sound_clock();

// The clock as a program reads it to time something (GET_TIME): now_ms of the clock
// in use, noted, since the program may then be waiting on a time as well as on input:
// its next wait for input stays brief (take_clock_read is true once after a reading).
int64_t program_clock_ms();
bool take_clock_read();

// The speaker ports as the toolkit programs them: 43h control, 42h divisor bytes,
// 61h gate and data bits. A tone sounds while bits 0 and 1 of port 61h are both set.
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
// The frequency the speaker sounds now: 1193180 / the channel-2 divisor while
// both bits 0 and 1 of port 61h are set, else 0.
unsigned speaker_hz();

}  // namespace plat
