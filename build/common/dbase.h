// dBASE III file names shared by the converter that reads tables and the search
// program that writes them: where a table's memo file lies.
#pragma once
#include <string>

namespace kit {

// The memo file of a table: the table's name with its extension (the part of the
// file's own name from its last '.') replaced by ".DBT", or ".DBT" added when the
// name has none. A lower-case extension gives ".dbt": readers on a file system
// that tells cases apart look for out.dbt beside out.dbf and show every memo
// empty when only out.DBT is there. Readers look for the memo file there and
// nowhere else.
std::string MemoFileName(const std::string& table_name);

// The file beside a table that names the code page of its text (GDAL writes
// one): the table's name with its extension replaced by ".CPG".
std::string CodePageFileName(const std::string& table_name);

// True when a name's extension is DBT (in any case): such a table and its memo
// file would be one file.
bool HasMemoExtension(const std::string& name);

}  // namespace kit
