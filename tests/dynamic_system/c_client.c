/*
 * Evaluates F through the engine's C interface: the caller's states become an input vector, the
 * system allocates the result, and the row is found by comparing path and element with the records
 * of the variable elements.
 */
#include "c_client.h"

#include <math.h>
#include <string.h>

double c_client_f_of(TvDynamicSystem const* system, double const* states, char const* path,
                     uint64_t element) {
  TvDynamicSystemInput input = {0};
  input.vectors[TV_DS_INPUT_STATES] = (TvInputVector){system->counts.numVariableElements, states};
  QbRealVector* const f = system->allocators[TV_DS_METHOD_F](system, qb_default_allocator());

  /* NaN stays the answer both when the method returns a nonzero status and when no element
     matches. */
  double result = NAN;
  if (system->methods[TV_DS_METHOD_F](system, &input, f) == 0) {
    for (uint64_t i = 0; i < system->counts.numVariableElements; ++i) {
      TvVariableRecord const* const state = &system->variableElements[i];
      if (strcmp(state->path, path) == 0 && state->element == element) result = f->data[i];
    }
  }
  qb_destroy_real_vector(f, qb_default_allocator());
  return result;
}
