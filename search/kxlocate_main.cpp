// KXLOCATE, the search and retrieval program: the process entry point over the
// modules of library kx_search.
#include "search/kxlocate.h"

int main(int argc, char** argv) { return KxlocateMain(argc, argv); }
