#include "lang/constant.hpp"

#include <cmath>
#include <cstring>
#include <ostream>

#include "lang/messages.hpp"
#include "qbf/hash.hpp"
#include "qbf/one_of.hpp"

namespace lang::core {
namespace {

constexpr std::size_t groundTypeCount = type::all.size();

/// Calls `f` with a zero of the C++ type that stores `base`.
template <class F>
auto with_element_type(type::Id base, F f) {
  switch (base) {
    case type::Id::boolean: return f(false);
    case type::Id::int32: return f(0);
    case type::Id::uint32: return f(0UL);
    case type::Id::real: return f(0.0);
  }
  qbf::throw_invalid_visit();
}

template <class T, class F>
Constant generate(Type const& type, F element) {
  return type.isScalar() ? Constant(static_cast<T>(element(0))) : Constant(Array<T>(type.size(), element));
}

Tuple const* as_tuple(Constant const& constant) { return std::get_if<Tuple>(&constant.value()); }

std::size_t byte_count(Type const& type) { return element_count(type) * element_size(type.base()); }

void write_scalar(std::ostream& out, bool value) { out << (value ? "true" : "false"); }
void write_scalar(std::ostream& out, int value) { out << std::to_string(value); }
void write_scalar(std::ostream& out, unsigned long value) { out << std::to_string(value) << 'u'; }
void write_scalar(std::ostream& out, double value) { out << qbf::number_text(value); }

}  // namespace

double Constant::element(std::size_t i) const {
  return std::visit(
      qbf::Overloaded{[](auto scalar) { return static_cast<double>(scalar); },
                      [i]<class T>(Array<T> const& array) { return static_cast<double>(array[i]); },
                      [](Tuple const&) -> double { throw qbf::UnexpectedIndex(); }},
      value_);
}

void const* Constant::data() const {
  return std::visit(
      qbf::Overloaded{[](auto const& scalar) -> void const* { return &scalar; },
                      []<class T>(Array<T> const& array) -> void const* { return array.begin(); },
                      [](Tuple const&) -> void const* { throw qbf::UnexpectedIndex(); }},
      value_);
}

bool operator==(Constant const& a, Constant const& b) {
  if (a.id() != b.id()) return false;
  if (Tuple const* const tuple = as_tuple(a)) return tuple->members == as_tuple(b)->members;
  Type const type = value_type(a);
  return type == value_type(b) &&
         (a.data() == b.data() || std::memcmp(a.data(), b.data(), byte_count(type)) == 0);
}

std::size_t hash_value(Constant const& constant) {
  auto hash = static_cast<std::size_t>(constant.id());
  if (Tuple const* const tuple = as_tuple(constant)) {
    for (Constant const& member : tuple->members) hash = qbf::hash_mix(hash, hash_value(member));
    return hash;
  }
  Type const type = value_type(constant);
  return qbf::hash_mix(hash + 16 * type.size().m(), qbf::hash_bytes(constant.data(), byte_count(type)));
}

std::ostream& operator<<(std::ostream& out, Constant const& constant) {
  auto const writeAll = [&](auto const& elements, auto write) {
    char const* separator = "";
    for (auto const& element : elements) {
      out << std::exchange(separator, ", ");
      write(element);
    }
  };
  std::visit(qbf::Overloaded{[&](auto scalar) { write_scalar(out, scalar); },
                             [&]<class T>(Array<T> const& array) {
                               out << "reshape([";
                               writeAll(array, [&](T element) { write_scalar(out, element); });
                               out << "], " << array.size().m() << ", " << array.size().n() << ')';
                             },
                             [&](Tuple const& tuple) {
                               out << '{';
                               writeAll(tuple.members, [&](Constant const& member) { out << member; });
                               out << '}';
                             }},
             constant.value());
  return out;
}

Type value_type(Constant const& constant) {
  type::Id const base = type::all[constant.value().index() % groundTypeCount];
  return std::visit(
      qbf::Overloaded{[&](auto) { return Type(base); },
                      [&]<class T>(Array<T> const& array) { return Type(ArrayType(base, array.size())); },
                      [](Tuple const& tuple) {
                        Types types;
                        for (Constant const& member : tuple.members) types.push_back(value_type(member));
                        return Type(TupleType(std::move(types)));
                      }},
      constant.value());
}

bool empty(Constant const& constant) {
  return !as_tuple(constant) && element_count(value_type(constant)) == 0;
}

bool is_zero(Constant const& constant) {
  return std::visit(qbf::Overloaded{[](auto scalar) { return scalar == 0; },
                                    []<class T>(Array<T> const& array) {
                                      return std::all_of(array.begin(), array.end(),
                                                         [](T x) { return x == 0; });
                                    },
                                    [](Tuple const& tuple) {
                                      return std::all_of(tuple.members.begin(), tuple.members.end(), is_zero);
                                    }},
                    constant.value());
}

Constant make_constant(Type const& type) {
  if (!type.isTuple()) return make_uniform(type, 0.0);
  return Tuple{qbf::transformed(type.members(), [](Type const& member) { return make_constant(member); })};
}

Constant make_constant(Type const& type, std::span<double const> elements) {
  if (elements.size() != element_count(type)) {
    throw qbf::MessageException(messages::WrongElementCount(type, elements.size()));
  }
  type::Id const base = type.base();
  return with_element_type(base, [&]<class T>(T) {
    return generate<T>(type, [&](std::size_t i) { return convert(elements[i], base); });
  });
}

Constant make_uniform(Type const& type, double element) {
  double const converted = convert(element, type.base());
  return with_element_type(
      type.base(), [&]<class T>(T) { return generate<T>(type, [&](std::size_t) { return converted; }); });
}

Constant read_constant(Type const& type, void const* data) {
  return with_element_type(type.base(), [&]<class T>(T) {
    return generate<T>(type, [&](std::size_t i) { return static_cast<T const*>(data)[i]; });
  });
}

Constant make_matrix(std::size_t rows, std::size_t columns, std::vector<double> const& elements) {
  return make_constant(matrix_type(rows, columns), elements);
}

std::vector<double> elements_of(Constant const& constant) {
  std::vector<double> elements(element_count(value_type(constant)));
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = constant.element(i);
  return elements;
}

std::size_t element_size(type::Id base) {
  return with_element_type(base, [](auto zero) { return sizeof zero; });
}

double convert(double value, type::Id to) {
  if (to == type::Id::real) return value;
  if (to == type::Id::boolean) return value != 0 ? 1.0 : 0.0;
  if (std::isnan(value)) return 0.0;
  bool const isSigned = to == type::Id::int32;
  // Adding zero turns -0.0 into 0.0.
  return std::clamp<double>(std::round(value), isSigned ? INT32_MIN : 0, isSigned ? INT32_MAX : UINT32_MAX) +
         0.0;
}

}  // namespace lang::core
