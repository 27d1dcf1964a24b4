// KXANNUAL, the year-table maker: pairs each entry of XTRACTED.TXT with its line
// of YEARS.DAT and writes the database's year table db_name.YRS.
#pragma once

// The whole run: the start screen, the prefix prompt, the table. Faults end the
// process with exit code 0 (plat::exit_process); a finished run returns 0.
int KxAnnual();
