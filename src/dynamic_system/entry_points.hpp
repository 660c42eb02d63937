#pragma once

#include "engine/dynamic_system.h"
#include "lang/type.hpp"

namespace corvanta::compiler::core {

/// Fills the `methods` and `allocators` of the record of a block.
void install_entry_points(TvDynamicSystem& record);

/// A new container for a result of `type`: a vector for an array, a pattern for the tuple (columns, rows, jc,
/// ir). Null for a scalar or a uint32 array, which have none, and if the allocator has no memory.
void* create_output_for_type(QbAllocator* allocator, lang::core::Type const& type);

}  // namespace corvanta::compiler::core
