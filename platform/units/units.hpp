#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "qbf/sequence_map.hpp"
#include "qbf/table_string.hpp"

/// Physical units, written as UDUNITS-2 reads them: "m/s^2", "kOhm", "degC". Safe from any thread.
namespace unit_manager {

/// Takes a value v to `linear() * v + offset()`.
class UnitConversion {
 public:
  UnitConversion(double linear, double offset) : linear_(linear), offset_(offset) {}

  double linear() const { return linear_; }
  double offset() const { return offset_; }
  bool identity() const { return linear_ == 1 && offset_ == 0; }

 private:
  double linear_;
  double offset_;
};

/// A unit that is known to be valid, with its text as it was written. Copies share it.
class UnitExpression {
 public:
  /// The unit "1".
  UnitExpression() = default;

  qbf::TableString const& text() const;
  std::string str() const { return text().str(); }

  /// Takes a value in this unit to `target`. Without `withOffset` it takes a difference of two values.
  /// Throws a `qbf::MessageException` that quotes both units if no linear rule leads from one to the other.
  UnitConversion getConversion(UnitExpression const& target, bool withOffset) const;
  /// Takes a value in this unit to SI base units, the offset included. Throws for a logarithmic unit.
  UnitConversion getFundamentalConversion() const;

  friend bool operator==(UnitExpression const& a, UnitExpression const& b) { return a.text() == b.text(); }

 private:
  friend class Parser;
  class Unit;
  Unit const& unit() const;

  std::shared_ptr<Unit const> unit_;
};

std::ostream& operator<<(std::ostream& out, UnitExpression const& unit);

/// Reads units. It remembers the texts that it has read, and so serves one thread.
class Parser {
 public:
  /// The empty text is read as "1". Throws a `qbf::MessageException` that quotes a text which is no unit.
  UnitExpression parse(qbf::TableString const& text);

 private:
  friend class Context;
  Parser() = default;

  qbf::SequenceMap<qbf::TableString, UnitExpression> known_;
};

/// The units that a compile knows: those of the database, which is loaded when it is first needed.
class Context {
 public:
  std::unique_ptr<Parser> createParser() const { return std::unique_ptr<Parser>(new Parser); }
};

/// Holds the context of those who bring none. It lives as long as the process.
class DefaultContext {
 public:
  static DefaultContext const& get();
  Context const& context() const { return context_; }

 private:
  Context context_;
};

}  // namespace unit_manager
