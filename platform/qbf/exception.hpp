#pragma once

#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "qbf/message.hpp"

namespace qbf {

/// The base of the family's exceptions: an id for programs, a text for people, and causes.
class Exception : public std::exception {
 public:
  /// The text, then the `what()` of each cause, indented on lines of its own.
  char const* what() const noexcept override { return what_.c_str(); }
  std::string const& id() const { return id_; }
  std::size_t numCauses() const { return causes_.size(); }
  Exception const& cause(std::size_t i) const { return *causes_.at(i); }
  /// A copy of the same dynamic type.
  virtual std::unique_ptr<Exception> clone() const = 0;

 protected:
  Exception(std::string id, std::string text) : id_(std::move(id)), what_(std::move(text)) {}
  void addCause(Exception const& cause);

 private:
  std::string id_;
  std::string what_;
  std::vector<std::shared_ptr<Exception const>> causes_;
};

/// Derives `Derived` from the exception class `Base` and writes its `clone`.
template <class Derived, class Base>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Exception> clone() const override {
    return std::make_unique<Derived>(static_cast<Derived const&>(*this));
  }
};

/// An exception to which its catchers may add causes.
class AttributedException : public Exception {
 public:
  using Exception::addCause;

 protected:
  using Exception::Exception;
};

/// An error in what the user gave. Its id is that of its message.
class MessageException : public Cloneable<MessageException, AttributedException> {
 public:
  explicit MessageException(Message message)
      : Cloneable(message.id().str(), message.text()), message_(std::move(message)) {}
  Message const& message() const { return message_; }

 private:
  Message message_;
};

/// A request that the software cannot serve. The id names the class; `detail` may say more.
class InternalException : public Cloneable<InternalException, Exception> {
 public:
  explicit InternalException(std::string const& id, std::string const& detail = {})
      : Cloneable(id, detail.empty() ? id : id + ": " + detail) {}
};

/// An object was asked for a kind that it does not hold. `what()` is the name of the expected type.
class BadGet : public Cloneable<BadGet, Exception> {
 public:
  explicit BadGet(std::string expectedType) : Cloneable("BadGet", std::move(expectedType)) {}
  explicit BadGet(std::type_info const& expectedType);
};

/// A `std::bad_variant_access` with the text "Unexpected index".
class UnexpectedIndex : public std::bad_variant_access {
 public:
  char const* what() const noexcept override { return "Unexpected index"; }
};

[[noreturn]] void throw_bad_get(std::type_info const& expectedType);

/// `*object`. Throws `BadGet` naming `T` if it is null.
template <class T>
T const& expect(T const* object) {
  if (!object) throw_bad_get(typeid(T));
  return *object;
}

/// Throws the `std::logic_error` "invalid visit" of a kind number that no enumerator has.
[[noreturn]] void throw_invalid_visit();

/// Throws the `std::logic_error` "bad visit" of an operator or element type number that no enumerator has.
[[noreturn]] void throw_bad_visit();

}  // namespace qbf
