#pragma once

#include <boost/unordered/unordered_map.hpp>
#include <boost/unordered/unordered_set.hpp>

#include "corvanta_ds/export.hpp"
#include "mf/system.hpp"

namespace corvanta::compiler::core {

/// The run-time parameters of the systems of a bundle, by subsystem name; the top system has the empty name.
using RtpSets = boost::unordered_map<qbf::BasicZtIdPath<0>, boost::unordered_set<lang::core::ValuePath>>;

/// Finds the values whose numbers are supplied only when the compiled bundle runs: every parameter of the top
/// system, and each value of a subsystem whose argument uses a run-time parameter of the instance's holder.
/// Of several instances of one subsystem the last decides, depth first; one without instances gets no entry.
///
/// Throws `qbf::BadGet` for an argument that uses a value of another instance, with the refusal that names
/// the instance and the argument as its cause; `std::out_of_range` for an unknown subsystem; and a
/// `qbf::MessageException` that names a subsystem which contains itself.
CORVANTA_DS_API RtpSets find_systembundle_rtps(mf::core::SystemBundle const& bundle);

}  // namespace corvanta::compiler::core
