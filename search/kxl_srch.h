// KXL_SRCH's own routines beside the entry points of kxlocate.h: the buffer merge
// that appends the gathered blocks as one run, and the duplicate removal at the end.
#pragma once

// Appends WB[0] (type 1), WB[0] and WB[1] (type 2) or WB[0] to WB[2] (type 3) as one
// sorted run to the current work file; any other type appends nothing.
void BufMerge(int type);
// Keeps the first entry of each record in leftside.vjd; returns the number of records.
long RemoveDups();
