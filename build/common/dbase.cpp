// dBASE III file names: the memo file and the code-page file that belong to a table.
#include "build/common/dbase.h"

#include <cctype>

namespace kit {

namespace {

// Position of the dot that starts the file's own extension, npos when it has none.
size_t ExtensionDot(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t sep = name.find_last_of("\\/:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}

}  // namespace

std::string MemoFileName(const std::string& table_name) {
  const size_t dot = ExtensionDot(table_name);
  if (dot == std::string::npos) return table_name + ".DBT";
  bool lower = false, upper = false;
  for (size_t i = dot + 1; i < table_name.size(); ++i) {
    lower = lower || std::islower(static_cast<unsigned char>(table_name[i]));
    upper = upper || std::isupper(static_cast<unsigned char>(table_name[i]));
  }
  return table_name.substr(0, dot) + (lower && !upper ? ".dbt" : ".DBT");
}

std::string CodePageFileName(const std::string& table_name) {
  const size_t dot = ExtensionDot(table_name);
  return (dot == std::string::npos ? table_name : table_name.substr(0, dot)) + ".CPG";
}

bool HasMemoExtension(const std::string& name) {
  const size_t dot = ExtensionDot(name);
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  static const char kExt[] = "DBT";
  for (size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[dot + 1 + i])) != kExt[i]) return false;
  return true;
}

}  // namespace kit
