/*
 * Builds the indented text of an exception with causes, and gives the header's templates and
 * inline code plain functions to throw through.
 */
#include "qbf/exception.hpp"

#include <stdexcept>

#include <boost/core/demangle.hpp>

namespace qbf {

void Exception::addCause(Exception const& cause) {
  // Cloning first lets an exception be added to itself: the loop reads the copy while `what_`
  // grows.
  std::shared_ptr<Exception const> const copy = cause.clone();
  causes_.push_back(copy);
  what_ += "\n  ";
  for (char const c : copy->what_) {
    what_ += c;
    if (c == '\n') what_ += "  ";
  }
}

BadGet::BadGet(std::type_info const& expectedType) : BadGet(boost::core::demangle(expectedType.name())) {}

void throw_bad_get(std::type_info const& expectedType) { throw BadGet(expectedType); }

void throw_invalid_visit() { throw std::logic_error("invalid visit"); }

void throw_bad_visit() { throw std::logic_error("bad visit"); }

}  // namespace qbf
