// The terminal backends (work in progress: presentation follows).
#include "platform/terminal.h"

namespace plat {
namespace {
class NullBackend : public ScreenBackend {
 public:
  void present() override {}
  void pump(int) override {}
  void shutdown() override {}
};
}  // namespace

ScreenBackend& terminal_backend() {
  static NullBackend b;
  return b;
}
ScreenBackend& pipe_backend() {
  static NullBackend b;
  return b;
}
std::string FrameEncoder::encode(const Frame&) { return ""; }
std::string sgr_for_attr(uint8_t) { return ""; }

}  // namespace plat
