#pragma once

#include <string>

#include "context/build_context.hpp"
#include "method/system_info.hpp"

// What the mode-function service is told of a system. Both functions throw what `ZtFcnBuilder::get` does.
namespace corvanta::compiler::core {

/// The text of the function "compute_modes"; empty for a system without modes.
/// Throws the message `ds::BoolModesOnly`, with their origins, if some modes are not boolean.
std::string build_compute_modes(BuildContext const& context);

/// Builds every method of the list, and registers with `KvModeFcn` the texts of M, A, B, C, F, Y, DXF, DUF,
/// DXY and DUY and the patterns of the matrices among them. After a failure, what was registered before it
/// stays.
void generate_mode_fcn_code(SystemInfo const& systemInfo, ExternalFunctionResolver const& resolver);

}  // namespace corvanta::compiler::core
