// The VGA stand-in behind the search program's graphics library: the registers its
// index/data ports reach, video memory seen through the window at A000h, the bank
// registers of five chipsets, the video BIOS ROM at C000h and the int 10h graphics calls.
#pragma once
#include <cstdint>

namespace plat {

// The adapter the stand-in pretends to be. The setting KX_VGA chooses it at first
// use: one of "ega", "vga" (the default), "paradise", "wd", "ati", "et3000", "et4000",
// "trident", "everex", optionally followed by ",<KB of video memory>" ("paradise,256").
enum class VgaAdapter { kEga, kVga, kParadise, kWesternDigital, kAti, kEt3000, kEt4000, kTrident, kEverex };

// Powers the adapter up afresh: mode 3, memory and DAC cleared, every register at
// its reset value, the adapter's own BIOS ROM image. memory_kb 0 takes the adapter's
// usual size (256 KB EGA and plain VGA, 1024 KB ET4000 and Trident, 512 KB the others).
void vga_select(VgaAdapter adapter, int memory_kb = 0);
VgaAdapter vga_adapter();

// ---- Port I/O --------------------------------------------------------------------
// Modelled: 3C4h/3C5h sequencer, 3CEh/3CFh graphics controller, 3D4h/3D5h CRT
// controller, 3C2h (write) / 3CCh (read) miscellaneous output, 3C7h/3C8h/3C9h the DAC,
// and the chip's own: 3CDh segment select (Tseng), 1CEh/1CFh extended registers (ATI).
// A register the pretended chip lacks reads FFh and ignores writes, as does every
// other port; the last byte written to any port is kept for vga_last_out.
uint8_t vga_inb(uint16_t port);
void vga_outb(uint16_t port, uint8_t value);
uint8_t vga_last_out(uint16_t port);   // 0 for a port never written

// ---- Memory ----------------------------------------------------------------------
// CPU reads and writes of A000h:offset. In the 16-colour modes they go through the
// planar logic (read map select and latches on a read; write modes 0, 1 and 2 with
// map mask, bit mask, set/reset and the logical function on a write; write mode 3
// and data rotation are not modelled, the library does not use them). Mode 13h sees
// the first 64 KB of memory whatever the bank registers hold; the chipsets' 256-colour
// modes see the 64 KB bank their bank registers select. Past the end of memory, and
// in text mode, reads give FFh and writes are lost.
uint8_t vga_read(uint16_t offset);
void vga_write(uint16_t offset, uint8_t value);

// C000h:offset, the video BIOS ROM (32 KB). Tests may rewrite the image.
uint8_t vga_rom(uint16_t offset);
uint8_t* vga_rom_image();
constexpr int kVgaRomBytes = 32768;

// ---- Video BIOS (int 10h) --------------------------------------------------------
struct VgaRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
};
// Served: 00h set mode (AL bit 7 keeps memory; a mode the adapter or its memory
// cannot show is ignored), with the Paradise memory query AL 7Fh BH 02h (CH gets the
// memory in 64 KB units) and the Everex extended set AL 70h (mode in BL); 0Fh get
// mode (AL mode, AH columns, BH 0); 10h/00h palette register (the attribute
// controller decodes only BL's low five bits), 10h/10h one DAC register (BX index,
// DH red, CH green, CL blue), 10h/13h colour paging (BL 0: BH 1 sixteen pages of 16,
// 0 four of 64; BL 1: select page BH). The DAC calls do nothing on an EGA.
void vga_int10(VgaRegs& regs);

// ---- What a display (or a test) reads ----------------------------------------------
int vga_mode();                                   // the BIOS mode now set
int vga_width();                                  // pixels of a row in that mode, 0 in text
int vga_height();
// The pixel's colour as the memory holds it, by the mode's layout (four planes of
// width / 8 bytes a row, or one byte a pixel from offset 0); 0 outside the screen.
uint8_t vga_pixel(int row, int col);
uint8_t vga_plane(int plane, uint32_t offset);     // planar memory, 0 past its end
uint8_t vga_ram(uint32_t address);                 // packed memory, 0 past its end
uint8_t vga_palette_reg(int index);               // attribute controller 00h-14h
void vga_dac(int index, uint8_t rgb[3]);          // 6-bit components
// The DAC register a colour reaches through the palette registers and colour paging
// (the colour itself in the 256-colour modes).
int vga_dac_index(int colour);
enum class VgaBlock { kSequencer, kGraphics, kCrtc, kAtiExtended };
uint8_t vga_reg(VgaBlock block, int index);

}  // namespace plat
