// The script reader: one script read as each of the four kit programs reads and
// checks it.
#include <cstdio>
#include <string>

#include "build/common/kit.h"
#include "harness.h"
#include "platform/dosfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutParts(data, size, {"DB.SCR"});
  for (kit::ScriptReader who : {kit::ScriptReader::Chain, kit::ScriptReader::JobGen, kit::ScriptReader::Pluck,
                                kit::ScriptReader::Packer}) {
    kit::df_struct* table = kit::AllocFieldTable();
    FILE* f = plat::dos_fopen("DB.SCR", "rb");
    if (table == nullptr || f == nullptr) __builtin_trap();
    kit::ScriptResult r = kit::ReadScript(f, table, kit::ScriptOptionsFor(who));
    std::fclose(f);
    if (r.count < 0 || r.count > kit::kMaxFields) __builtin_trap();
    if (r.fault == kit::ScriptFault::None) r = kit::CheckFields(who, table, r.count);
    kit::FreeFieldTable(table);
  }
  return 0;
}
