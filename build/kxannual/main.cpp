// The year-table maker's program entry; it takes no arguments.
#include "build/kxannual/kxannual.h"

int main() { return KxAnnual(); }
