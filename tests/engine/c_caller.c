/* Compiled as C99, this checks the layouts of all records in that language. */
#include "engine/dynamic_system.h"

size_t c_size_of_dynamic_system(void) { return sizeof(TvDynamicSystem); }
