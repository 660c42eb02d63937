#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "engine/method_ids.h"
#include "lang/external_function.hpp"
#include "mf/nodes.hpp"
#include "qbf/sequence_map.hpp"
#include "qbf/shared_vector.hpp"

// The names that every part of the compiler uses.
namespace corvanta::compiler::core {

using lang::core::ExternalFunctionResolver;
using lang::core::ValuePath;
using mf::core::Expression;
using mf::core::Expressions;

/// Variables, each with its number of elements: the columns of a matrix.
using VarSizePairs = qbf::SharedVector<std::pair<mf::core::Var, std::size_t>>;
/// Expressions, each with its number of elements: the rows of a matrix.
using SizedValues = qbf::SharedVector<std::pair<Expression, std::size_t>>;

/// What the methods that a method depends on hand to it, in the order of its dependencies.
using DependencyValues = std::vector<boost::any>;

/// The definitions and types of the named expressions that a method may use.
using IntermediateValues = qbf::SequenceMap<ValuePath, std::pair<Expression, lang::core::Type>>;

/// A constant that compiled code reads through the constant table.
using LargeConstant = std::pair<lang::core::Constant, lang::core::Type>;
using LargeNamedConstants = qbf::SequenceMap<ValuePath, LargeConstant>;

/// The engine's name of a method. It may be asked for while the process is being loaded.
qbf::ZtId const& method_name(TvDsMethodIdTag id);

}  // namespace corvanta::compiler::core
