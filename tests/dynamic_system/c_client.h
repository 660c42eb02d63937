#pragma once

#include "engine/dynamic_system.h"

#ifdef __cplusplus
extern "C" {
#endif

/** F at the given states, in the row of the state element (`path`, `element`); NaN if there is none. */
double c_client_f_of(TvDynamicSystem const* system, double const* states, char const* path, uint64_t element);

#ifdef __cplusplus
}
#endif
