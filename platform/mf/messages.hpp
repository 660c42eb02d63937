/*
 * Defines the texts of the faults and places that the model code reports. Each entry is a constant
 * that is called with its arguments to make a message, which an exception then carries either as
 * its own text or as a cause. Arguments fill the placeholders by number, so an entry and its
 * callers must change together.
 */
#pragma once

#include "qbf/message.hpp"

namespace mf::core::messages {

using resource_core::CatalogueEntry;
// The entries below share this catalogue, and each has its constant's own name as its key, so a
// renamed constant needs its string renamed too.
inline constexpr std::string_view catalogue = "quelbin:mf:core";

// Places, which are the causes of other messages.
inline constexpr CatalogueEntry AtLine{catalogue, "AtLine", "In '{0}', at {1}:{2}."};
inline constexpr CatalogueEntry InFile{catalogue, "InFile", "In '{0}', in {1}."};
inline constexpr CatalogueEntry UnknownOrigin{catalogue, "UnknownOrigin", "At a place without an origin."};
// Added by `ModelError::locate` for a value path, at most once for each error.
inline constexpr CatalogueEntry InDefinition{catalogue, "InDefinition", "In the definition of '{0}'."};
// Of an object that has no path; its position in the system's list of its kind counts from 0.
inline constexpr CatalogueEntry InListedObject{catalogue, "InListedObject", "In the {0} at position {1}."};
// Used in place of the entry above when the object's expression is short enough to quote;
// `listed_object_cause` decides.
inline constexpr CatalogueEntry InListedObjectText{catalogue, "InListedObjectText",
                                                   "In the {0} at position {1}, '{2}'."};
// Of a subsystem of a bundle, which is compiled once for all its instances.
inline constexpr CatalogueEntry InSubsystem{
    catalogue, "InSubsystem", "In the subsystem '{0}', of which the bundle has the instances {1}."};
// Of one instance, by its path from the top, as a method that runs finds it.
inline constexpr CatalogueEntry InInstance{catalogue, "InInstance",
                                           "In the instance '{0}', of the subsystem '{1}'."};

inline constexpr CatalogueEntry UnknownNote{catalogue, "UnknownNote", "The system has no note number {0}."};
inline constexpr CatalogueEntry EmptyExpression{catalogue, "EmptyExpression", "An expression is missing."};
// The expected count comes before the count found.
inline constexpr CatalogueEntry WrongOperandCount{catalogue, "WrongOperandCount",
                                                  "'{0}' takes {1} operands, not {2}."};
inline constexpr CatalogueEntry DuplicateName{catalogue, "DuplicateName", "'{0}' is declared twice."};
// {0} has no quotes here because the caller supplies them: it passes either a quoted expression or
// words such as "a node of the kind ...".
inline constexpr CatalogueEntry DerivativeOfNonPath{
    catalogue, "DerivativeOfNonPath",
    "A time derivative is taken of {0}, which is not the path of a value: 'dot' takes a value path."};
// Typing also reports this when it has been given no function to look symbols up with.
inline constexpr CatalogueEntry UndefinedPath{catalogue, "UndefinedPath", "'{0}' is not defined."};
inline constexpr CatalogueEntry CyclicDefinition{catalogue, "CyclicDefinition",
                                                 "'{0}' is defined in terms of itself."};
// {0} is the text the function was made with, and {1} the first foreign node that the check meets.
inline constexpr CatalogueEntry OpenFunctionBody{
    catalogue, "OpenFunctionBody",
    "The body of the function '{0}' uses '{1}', which is none of its parameters."};
// {1} is one tuple type that holds all the operand types, and {2} is the broken rule, worded as a
// clause without a capital or a full stop because it ends this sentence.
inline constexpr CatalogueEntry IllTyped{catalogue, "IllTyped",
                                         "The operands of '{0}' have the types {1}, which do not fit: {2}."};
// {1} is the whole text of another message, so it follows the full stop and gets none of its own.
inline constexpr CatalogueEntry Untypable{catalogue, "Untypable", "'{0}' cannot be typed. {1}"};
// {0} opens the sentence, so it must be passed with a capital.
inline constexpr CatalogueEntry WrongType{catalogue, "WrongType",
                                          "{0} '{1}' has the type {2}, but must be {3}."};
// {2} is an exclusive bound on an index that counts from 0: for an extent of 3, index 2 is
// accepted and 3 is refused.
inline constexpr CatalogueEntry IndexOutOfRange{
    catalogue, "IndexOutOfRange", "The index {0} of '{1}' is out of range: it must be below {2}."};
inline constexpr CatalogueEntry AssertionFailed{catalogue, "AssertionFailed", "Assertion failed: {0}"};
inline constexpr CatalogueEntry NotConstant{catalogue, "NotConstant", "'{0}' has no constant value."};
// The placeholders stand out of order: the first argument is what must be removed, and the second
// is the expression that is quoted first.
inline constexpr CatalogueEntry NotDifferentiable{
    catalogue, "NotDifferentiable",
    "'{1}' cannot be differentiated: an earlier stage must remove every {0}."};
// The text is two adjacent literals, so the space that ends the first one is needed to keep the
// words apart.
inline constexpr CatalogueEntry OutOfReach{
    catalogue, "OutOfReach",
    "The instance '{0}' is of the subsystem '{1}', of whose values a parent reads only the continuous "
    "variables: {2}."};
inline constexpr CatalogueEntry UnknownSubsystem{
    catalogue, "UnknownSubsystem",
    "The instance '{0}' is of the subsystem '{1}', which the bundle does not hold."};
inline constexpr CatalogueEntry RecursiveSubsystem{catalogue, "RecursiveSubsystem",
                                                   "The subsystem '{0}' contains itself."};
inline constexpr CatalogueEntry MissingTransform{catalogue, "MissingTransform",
                                                 "The transform '{0}' needs '{1}' to have run before it."};

}  // namespace mf::core::messages
