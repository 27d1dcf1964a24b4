// KXL_OUT dialog: the output state shared with the writers, the cascade of output
// menus down the right edge (records, format, fields, options, destination) and
// the output file name prompt.
#include "search/kxl_out.h"
#include "search/kxlocate.h"

int OutRecs = 0;
long NumberOut = 0;
int KeepNulls = 0;
int MakeHdr = 0;
FILE* FP_Out = nullptr;
char FileName[80];
int ColorCode = 3;
