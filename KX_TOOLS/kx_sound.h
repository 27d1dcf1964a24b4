// The toolkit's bell, speaker tone and hundredths-of-a-second clock: BEEP, BOOP
// and GET_TIME, over the platform's sound-and-clock seam (platform/sound.h).
#pragma once
#include <cstdint>

void BEEP();
// A square wave of freq_hz for at least 75 ms (both taken as unsigned 16-bit);
// frequency 0 only waits, with no minimum.
void BOOP(int freq_hz, int duration_ms);
// Hundredths of a second since 1 Jan 1970, wrapping in 32 bits; only the
// difference of two readings means anything.
int32_t GET_TIME();
