// The search program's fuzz frame: the fixed database on drive C (C:\DB\DB.*, the
// configuration C:\KXFORGE\DB.CFG), one of its files replaced by the input, a
// start-up of the real program over it, and a search through its own dialogs.
#pragma once
#include <string>

namespace plat {
class Headless;
}

namespace kxfuzz {

// The files of the fixed database, with `bytes` in place of the one named `replaced`
// ("DB.LV2", "DB.CFG", ...; "" replaces none).
void PutDatabase(const std::string& replaced = "", const std::string& bytes = "");
// Starts the search program ("kxlocate DB C" in C:\KXFORGE) on the screen given;
// true when start-up finished.
bool StartSearch();
// Frees what start-up and the session took.
void EndSearch();
// Through the term dialog, the first term of each index (at most three) joined by OR,
// then SearchAndShow.
void SearchFirstTerms(plat::Headless& screen);
// The search of the sets in the query, then with hits the browser and a full record.
void SearchAndShow(plat::Headless& screen);

}  // namespace kxfuzz
