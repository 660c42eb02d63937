/*
 * Holds the texts of the errors that the language core throws. Each entry pairs the shared
 * catalogue name with a key and a default text, and is called like a function with the values for
 * its placeholders. The order of those values is therefore part of each entry: `ZeroStep(start,
 * stop)` fills {0} and {1}.
 */
#pragma once

#include "qbf/message.hpp"

namespace lang::core::messages {

using resource_core::CatalogueEntry;
inline constexpr std::string_view catalogue = "quelbin:lang:core";

inline constexpr CatalogueEntry ArrayTooLarge{catalogue, "ArrayTooLarge",
                                              "An array has at most {0} dimensions and {1} elements."};
inline constexpr CatalogueEntry EmptyTuple{catalogue, "EmptyTuple",
                                           "A tuple without members stands where numbers are needed."};
inline constexpr CatalogueEntry WrongElementCount{catalogue, "WrongElementCount",
                                                  "A constant of type {0} cannot be made of {1} elements."};
inline constexpr CatalogueEntry InvalidOpArity{catalogue, "InvalidOpArity",
                                               "The operator '{0}' cannot take {1} operands."};
// {1} receives a single tuple type built from all operand types, so one placeholder serves any
// number of operands.
inline constexpr CatalogueEntry InvalidOperands{catalogue, "InvalidOperands",
                                                "The operator '{0}' cannot take operands of the types {1}."};
inline constexpr CatalogueEntry InvalidExpressions1{catalogue, "InvalidExpressions1",
                                                    "A list that needs at least one expression is empty."};
// Only the two ends are passed, since the step is 0 whenever this is thrown.
inline constexpr CatalogueEntry ZeroStep{catalogue, "ZeroStep", "The range from {0} to {1} has the step 0."};
inline constexpr CatalogueEntry UnknownFunction{
    catalogue, "UnknownFunction", "No external function '{0}' takes arguments of the types {1}."};

}  // namespace lang::core::messages
