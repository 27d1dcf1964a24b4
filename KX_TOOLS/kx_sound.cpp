// BEEP, BOOP and GET_TIME: the bell, a timed tone through the timer's channel 2
// and port 61h, and the clock in hundredths of a second.
#include "KX_TOOLS/kx_sound.h"

#include "platform/sound.h"

void BEEP() { plat::sound_clock().bell(); }

void BOOP(int freq_hz, int duration_ms) {
  const uint16_t freq = static_cast<uint16_t>(freq_hz);
  uint16_t ms = static_cast<uint16_t>(duration_ms);
  if (freq == 0) {
    plat::sound_clock().wait_ms(ms);  // silence: no minimum, the port is not touched
    return;
  }
  if (ms < 75) ms = 75;
  // Channel 2, low byte then high byte, square wave, binary count. Divisors of
  // frequencies below 19 Hz pass 65535; only their low 16 bits reach the timer, as before.
  plat::port_out(0x43, 0xB6);
  const uint32_t divisor = 1193180u / freq;
  plat::port_out(0x42, static_cast<uint8_t>(divisor & 0xFF));
  plat::port_out(0x42, static_cast<uint8_t>((divisor >> 8) & 0xFF));
  const uint8_t kept = plat::port_in(0x61);
  plat::port_out(0x61, static_cast<uint8_t>(kept | 0x03));
  plat::sound_clock().tone(plat::speaker_hz(), ms);
  plat::port_out(0x61, kept);
}

int32_t GET_TIME() {
  const int64_t now = plat::program_clock_ms();
  const uint32_t s = static_cast<uint32_t>(now / 1000);
  const uint32_t m = static_cast<uint32_t>(now % 1000);
  return static_cast<int32_t>(s * 100u + m / 10u);  // wraps modulo 2^32 by design
}
