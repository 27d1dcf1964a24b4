// A small screen program for the real-terminal test: it draws framed boxes, the
// sixteen colours and a highlighted legend with the toolkit, then echoes the
// GETINPUT result of every key, button release or move on row 20 until 'Q' is typed;
// '!' ends it as a fatal error does, through the process exit with code 4; '~' shows
// "sleeping" and waits 20 seconds on the clock; '%' works for two seconds without
// waiting for input, as a search does, counting on row 18 ("working n"), then shows
// "worked".
#include <chrono>
#include <cstdio>

#include "KX_TOOLS/kx_tools.h"
#include "platform/process.h"

int main() {
  SETVMODE(3);
  SHOWBOX(0, 0, 0, 9, 39, 0x1F, 2, 2);
  SHOWSTR(0, 2, 3, 0x1E, "Probe");
  SHOWLINH(0, 4, 0, 39, 0x1F, 1, 2, 2);
  SHOWBOX(0, 0, 41, 6, 79, 0x4F, 1, 1);
  SHOWSTR(0, 3, 44, 0xCF, "blink");
  for (int c = 0; c < 16; ++c) SHOWCHAR(0, 12, static_cast<int16_t>(c * 2), static_cast<int16_t>(c), 0xDB);
  SHOWSTR(0, 13, 0, 0x70, "reverse");
  L_REVVID(0, 13, 0, 7);
  SHOWSTRH(0, 15, 0, 0x17, "\x04<F1>=HELP  \x01Quit", 0x1E);
  M_EXIST();
  M_CURSHO(1);
  SHOWSTR(0, 18, 0, 0x07, "ready");
  int count = 0;
  for (;;) {
    int16_t key, kind, h, v;
    GETINPUT(&key, &kind, &h, &v, 10);
    if (kind == 0 && key == 'Q') break;
    if (kind == 0 && key == '!') plat::exit_process(4);
    if (kind == 0 && key == '~') {
      SHOWSTR(0, 18, 0, 0x07, "sleeping");
      BOOP(0, 20000);
    }
    if (kind == 0 && key == '%') {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      volatile unsigned sum = 0;
      for (long n = 0; std::chrono::steady_clock::now() < until; ++n) {
        for (unsigned i = 0; i < 20000; ++i) sum = sum + i;
        char line[32];
        std::snprintf(line, sizeof line, "working %ld", n);
        SHOWSTR(0, 18, 0, 0x07, line);
      }
      SHOWSTR(0, 18, 0, 0x07, "worked              ");
    }
    char line[64];
    std::snprintf(line, sizeof line, "#%d kind=%d key=%d h=%d v=%d          ", ++count, kind, key, h, v);
    SHOWSTR(0, 20, 0, 0x07, line);
  }
  M_CURSHO(0);
  SHOWSTR(0, 18, 0, 0x07, "done ");
  CUR_SET(0, 22, 0);
  return 0;
}
