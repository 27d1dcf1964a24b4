// The PC's first parallel printer: the BIOS status byte (interrupt 17h, function 2)
// and the DOS device PRN. The host has no printer; the setting KX_PRN names a host
// file that receives PRN's bytes, appended. Without it the printer is not ready.
#pragma once
#include <cstdio>
#include <string>

namespace plat {

// BIOS printer status bits.
enum : int { PRN_TIMEOUT = 0x01, PRN_IO_ERROR = 0x08, PRN_SELECTED = 0x10,
             PRN_OUT_OF_PAPER = 0x20, PRN_ACK = 0x40, PRN_NOT_BUSY = 0x80 };

// Status of parallel port `port` (0 = LPT1). LPT1 is ready (not busy, selected)
// when KX_PRN names a file that can be opened for appending; otherwise, and for
// every other port, the status holds the input/output error and time-out bits.
int printer_status(int port);

// Opens PRN for writing: the KX_PRN file, appended, bytes passed unchanged (no
// LF to CR LF turn, since the writers already end their lines with CR LF).
// nullptr when the printer is not ready.
FILE* prn_open();

// Replaces the KX_PRN setting for this process (tests); "" means no printer.
void set_printer_file(const std::string& host_path);

}  // namespace plat
