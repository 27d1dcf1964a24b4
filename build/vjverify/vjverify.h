// VJVERIFY, the tagged-text checker: reports the data field tags of a tagged text
// file and the faults that would spoil a build (stray brackets, long tag names,
// long records, control characters), then a table of tag occurrences.
#pragma once

// The whole run, with the program's arguments (argv[0] the program). Faults of the
// run end the process with exit code 0 (plat::exit_process); a finished run
// returns 1 when the file holds a fault (or the report could not be written), else 0.
int VjVerify(int argc, char** argv);
