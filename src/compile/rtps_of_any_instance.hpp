#pragma once

#include "corvanta_ds/rtp_sets.hpp"

namespace corvanta::compiler::core {

/// `find_systembundle_rtps`, but where a subsystem has several instances, a value of it is a run-time
/// parameter when the argument of any instance makes it one, so that no set leaves out a value that some
/// instance's run-time parameters set. Throws what `find_systembundle_rtps` throws.
RtpSets find_rtps_of_any_instance(mf::core::SystemBundle const& bundle);

}  // namespace corvanta::compiler::core
