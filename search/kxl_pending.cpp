// Weak stand-ins for the entry points whose modules are not in the program yet, so
// that KXLOCATE links and runs with the menus it has. Each owner deletes the stub of
// a routine in the same commit that adds the real one (a weak copy in the same
// library could otherwise be linked in place of it).
#include "search/kxlocate.h"

#define KX_PENDING __attribute__((weak))

// ---- KXL_GETS ------------------------------------------------------------------------------

// ---- KXL_HELP ------------------------------------------------------------------------------

// ---- KXL_SHOW ------------------------------------------------------------------------------

// ---- KXL_OUT -------------------------------------------------------------------------------
