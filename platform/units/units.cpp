#include "units/units.hpp"

#include <cmath>
#include <mutex>
#include <optional>
#include <ostream>

#include <udunits2.h>

#include "qbf/exception.hpp"
#include "units/messages.hpp"

namespace unit_manager {
namespace {

/// UDUNITS-2 keeps its parser, its status and lazily made converters in globals; this guards every call.
std::mutex libraryMutex;

ut_system* database() {
  // Never freed: units may be destroyed while the process ends.
  static ut_system* const system = [] {
    ut_set_error_message_handler(ut_ignore);
    return ut_read_xml(CORVANTA_UDUNITS_DATABASE);
  }();
  if (!system) throw qbf::MessageException(messages::NoDatabase(CORVANTA_UDUNITS_DATABASE));
  return system;
}

/// The product of base units that `unit` scales or shifts; null for a logarithmic unit or a point in time.
ut_unit const* base_of(ut_unit const* unit) {
  static constexpr auto found = [](void* result, ut_unit const* base) {
    *static_cast<ut_unit const**>(result) = base;
    return UT_SUCCESS;
  };
  ut_visitor const visitor{
      [](ut_unit const* basic, void* result) { return found(result, basic); },
      [](ut_unit const* product, int, ut_unit const* const*, int const*, void* result) {
        return found(result, product);
      },
      [](ut_unit const*, double, ut_unit const* underlying, double, void* result) {
        return found(result, base_of(underlying));
      },
      [](ut_unit const*, ut_unit const*, double, void* result) { return found(result, nullptr); },
      [](ut_unit const*, double, ut_unit const*, void* result) { return found(result, nullptr); }};
  ut_unit const* base = nullptr;
  ut_accept_visitor(unit, &visitor, &base);
  return base;
}

std::optional<UnitConversion> linear_conversion(ut_unit const* from, ut_unit const* to) {
  cv_converter* const converter = ut_get_converter(const_cast<ut_unit*>(from), const_cast<ut_unit*>(to));
  if (!converter) return std::nullopt;
  // A converter can only be sampled. So far out the offset drops below the last digit, and leaves the factor
  // exact. A reciprocal or logarithmic rule is infinite at one of the two points.
  constexpr double far = 0x1p400;
  double const offset = cv_convert_double(converter, 0);
  double const linear = cv_convert_double(converter, far) / far;
  cv_free(converter);
  if (!std::isfinite(offset) || !std::isfinite(linear)) return std::nullopt;
  return UnitConversion(linear, offset);
}

qbf::TableString const& text_of_one() {
  static qbf::TableString const text = "1";
  return text;
}

}  // namespace

class UnitExpression::Unit {
 public:
  explicit Unit(qbf::TableString text) : text_(std::move(text)) {
    std::string trimmed = text_.str();
    std::lock_guard const lock(libraryMutex);
    if (trimmed.find('\0') == std::string::npos) {
      trimmed.erase(0, trimmed.find_first_not_of(" \t"));
      trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
      handle_ = ut_parse(database(), trimmed.c_str(), UT_UTF8);
    }
    if (!handle_) throw qbf::MessageException(messages::UnknownUnit(text_));
  }
  Unit(Unit const&) = delete;
  Unit& operator=(Unit const&) = delete;
  ~Unit() {
    std::lock_guard const lock(libraryMutex);
    ut_free(handle_);
  }

  qbf::TableString const& text() const { return text_; }
  ut_unit const* handle() const { return handle_; }

 private:
  qbf::TableString text_;
  ut_unit* handle_ = nullptr;
};

qbf::TableString const& UnitExpression::text() const { return unit_ ? unit_->text() : text_of_one(); }

UnitExpression::Unit const& UnitExpression::unit() const {
  if (unit_) return *unit_;
  static Unit const one(text_of_one());
  return one;
}

UnitConversion UnitExpression::getConversion(UnitExpression const& target, bool withOffset) const {
  if (*this == target) return {1, 0};
  ut_unit const* const from = unit().handle();
  ut_unit const* const to = target.unit().handle();
  std::lock_guard const lock(libraryMutex);
  std::optional<UnitConversion> const conversion = linear_conversion(from, to);
  if (!conversion) throw qbf::MessageException(messages::IncompatibleUnits(*this, target));
  return {conversion->linear(), withOffset ? conversion->offset() : 0};
}

UnitConversion UnitExpression::getFundamentalConversion() const {
  if (!unit_) return {1, 0};
  std::lock_guard const lock(libraryMutex);
  ut_unit const* const base = base_of(unit_->handle());
  std::optional<UnitConversion> const conversion =
      base ? linear_conversion(unit_->handle(), base) : std::nullopt;
  if (!conversion) throw qbf::MessageException(messages::NoBaseUnits(*this));
  return *conversion;
}

std::ostream& operator<<(std::ostream& out, UnitExpression const& unit) { return out << unit.text(); }

UnitExpression Parser::parse(qbf::TableString const& text) {
  // A model without units never pays for loading the database.
  if (text == text_of_one()) return {};
  if (UnitExpression const* const known = known_.lookup(text)) return *known;
  UnitExpression parsed;
  parsed.unit_ = std::make_shared<UnitExpression::Unit const>(text);
  known_.insert({text, parsed});
  return parsed;
}

DefaultContext const& DefaultContext::get() {
  static constexpr DefaultContext holder;
  return holder;
}

}  // namespace unit_manager
