#pragma once

#include <boost/unordered/unordered_map.hpp>
#include <boost/unordered/unordered_set.hpp>

#include "mf/differentiate.hpp"

namespace corvanta::compiler::core {

using ValuePathSet = boost::unordered_set<lang::core::ValuePath>;

/// A block row of a mass matrix: the coefficient of each state's time derivative, by the state's path.
/// Blocks that are zero throughout are left out.
using MassCoefficients = boost::unordered_map<lang::core::ValuePath, mf::core::Expression>;

/// The differentiator by the time derivatives of the states.
mf::core::Differentiate derivative_differentiator(ValuePathSet const& statePaths,
                                                  mf::core::ExpressionType const& types,
                                                  mf::core::IdDifferentiator const& idDifferentiator);

/// The coefficients in `term`, an array that is linear in the time derivatives.
MassCoefficients mass_coefficients(mf::core::Differentiate const& derivativeDifferentiator,
                                   mf::core::Expression const& term);

}  // namespace corvanta::compiler::core
