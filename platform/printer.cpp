// The printer stand-in: KX_PRN (a host file path, read once) takes the place of
// the parallel port, so the BIOS status and the device PRN both look at that file.
#include "platform/printer.h"

#include <cstdlib>

namespace plat {
namespace {

struct PrinterSetting {
  bool read = false;
  std::string path;
};

PrinterSetting& setting() {
  static PrinterSetting s;
  if (!s.read) {
    s.read = true;
    const char* env = std::getenv("KX_PRN");
    if (env != nullptr) s.path = env;
  }
  return s;
}

}  // namespace

void set_printer_file(const std::string& host_path) {
  PrinterSetting& s = setting();
  s.path = host_path;
}

int printer_status(int port) {
  constexpr int kNotReady = PRN_IO_ERROR | PRN_TIMEOUT;
  if (port != 0) return kNotReady;
  const std::string& path = setting().path;
  if (path.empty()) return kNotReady;
  FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return kNotReady;
  std::fclose(f);
  return PRN_NOT_BUSY | PRN_SELECTED;
}

FILE* prn_open() {
  const std::string& path = setting().path;
  if (path.empty()) return nullptr;
  return std::fopen(path.c_str(), "ab");
}

}  // namespace plat
