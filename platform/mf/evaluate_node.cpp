/*
 * Computes the value of one node from the values of its operands. `evaluate_node` turns away nodes
 * that need more than that, takes the operand types from their values, has a typer give the result
 * type, and visits the node with a `NodeValue`. Apart from those that pick or bundle whole
 * operands, the overloads mostly supply a function of a linear element index, which `generate`
 * calls for every element of the result.
 */
#include <algorithm>
#include <cmath>

#include "lang/kernels.hpp"
#include "mf/evaluate.hpp"
#include "mf/messages.hpp"
#include "mf/typing.hpp"
#include "mf/walk.hpp"

namespace mf::core {
namespace {

using lang::core::ArraySize;
using lang::core::Type;
namespace op = lang::core::op;

/// The value of each kind of node that is a function of its operands. Each says what element i is.
class NodeValue {
 public:
  NodeValue(Expression const& e, Type type, std::span<Constant const> operands, std::span<Type const> types)
      : e_(e), type_(std::move(type)), operands_(operands), types_(types) {}

  Constant operator()(Constant const& constant) const { return constant; }
  Constant operator()(UniformArray const& array) const { return make_uniform(type_, array.value.element(0)); }
  Constant operator()(Op const& node) const { return lang::core::apply(node.id, operands_); }
  Constant operator()(Conditional const&) const { return operands_[operands_[0].element(0) != 0 ? 1 : 2]; }
  Constant operator()(Join const&) const { return lang::core::Tuple{{operands_.begin(), operands_.end()}}; }
  Constant operator()(Tag const&) const { return operands_[0]; }

  Constant operator()(Colon const& colon) const {
    return generate([&](std::size_t i) { return colon.start + i * colon.step; });
  }

  Constant operator()(Eye const& eye) const {
    // The first dimension runs fastest, so i % m is the row and i / m the column: for 2 by 3,
    // elements 0 and 3 are one.
    return generate([&](std::size_t i) { return i % eye.size.m() == i / eye.size.m(); });
  }

  Constant operator()(Accum const& node) const {
    op::Id const id = operator_of(node.kind);
    return generate([&](std::size_t i) {
      std::vector<double> const line = lineOf(i, node.dimension - 1);
      // An empty line has no first element to start from: product and logicalAnd give 1, every
      // other operator 0.
      if (line.empty()) return id == op::Id::product || id == op::Id::logicalAnd ? 1.0 : 0.0;
      double result = line.front();
      // Converting at each step, not once at the end, keeps the running result in the base type:
      // where `convert` saturates to 8-bit integers, 100, 100, -100 sums to 27, not 100.
      for (double const x : std::span(line).subspan(1))
        result = lang::core::convert(info(id).scalar(result, x), type_.base());
      return result;
    });
  }

  Constant operator()(Extrema const& node) const {
    double const sign = node.kind == lang::core::Extremum::min ? 1 : -1;
    // A number beats NaN, so NaN is chosen only in a line without numbers. Ties keep the first
    // position: for min, the line NaN, 3, 3 gives 2, counted from 1.
    auto const isBetter = [&](double a, double b) {
      return sign * a < sign * b || (std::isnan(b) && !std::isnan(a));
    };
    return generate([&](std::size_t i) {
      std::vector<double> const line = lineOf(i, node.dimension - 1);
      return std::min_element(line.begin(), line.end(), isBetter) - line.begin() + 1;
    });
  }

  Constant operator()(ArrayConditional const&) const {
    return generate([&](std::size_t i) { return spread(operands_[0].element(i) != 0 ? 1 : 2, i); });
  }

  Constant operator()(BlockIndex const&) const { return indexed(); }
  Constant operator()(ArrayIndex const&) const { return indexed(); }
  Constant operator()(ScalarIndex const&) const { return indexed(); }

  Constant operator()(Extract const& node) const {
    return operands_[0].get<lang::core::Tuple>().members[node.position - 1];
  }

  Constant operator()(Concatenate const& node) const {
    std::vector<double> elements;
    // Each part gives one run of elements to every slab of the dimensions above.
    for (std::size_t slab = 0; elements.size() < element_count(type_); ++slab) {
      for (std::size_t k = 0; k < operands_.size(); ++k) {
        // A 2 by 2 and a 1 by 2 part with `dimension` 0 have runs of 2 and 1, which alternate in
        // the result. A 2 by 0 part has a stride of 2 but no elements, hence the test of its
        // count.
        std::size_t const run = count(k) == 0 ? 0 : types_[k].size().stride(node.dimension + 1);
        for (std::size_t i = 0; i < run; ++i) elements.push_back(operands_[k].element(slab * run + i));
      }
    }
    return make_constant(type_, elements);
  }

  Constant operator()(Call const& call) const {
    // Operands are the axes, the table, then one query point per axis: with two axes the table is
    // operand 2 and the points are 3 and 4. `reals` reads raw storage, so axes and table must hold
    // doubles.
    std::size_t const axes = call.function.lookupAxes();
    auto const reals = [&](std::size_t k) { return static_cast<double const*>(operands_[k].data()); };
    return generate([&](std::size_t i) {
      auto const axis = [&](std::size_t k) {
        return lang::core::LookupAxis{reals(k), count(k), spread(axes + 1 + k, i), call.function.isSlope(k)};
      };
      return axes == 1 ? lookup(axis(0), reals(axes)) : lookup(axis(0), axis(1), reals(axes));
    });
  }

  Constant operator()(Repmat const&) const {
    ArraySize const& from = types_[0].size();
    ArraySize const& to = type_.size();
    return generate([&](std::size_t i) {
      std::size_t source = 0;
      // The remainder wraps each position back into the source. Tiling 2 by 2 to 4 by 2, i = 6 is
      // row 2, column 1 and reads row 0, column 1, which is source 2.
      for (std::size_t k = 0; k < from.size(); ++k) source += i / to.stride(k) % from(k) * from.stride(k);
      return operands_[0].element(source);
    });
  }

  Constant operator()(Reshape const&) const { return sameElements(); }
  Constant operator()(Conversion const&) const { return sameElements(); }
  Constant operator()(ToArray const&) const { return sameElements(); }

  template <class Other>
  Constant operator()(Other const&) const {
    qbf::throw_invalid_visit();
  }

 private:
  std::size_t count(std::size_t k) const { return element_count(types_[k]); }
  double spread(std::size_t k, std::size_t i) const { return operands_[k].element(count(k) == 1 ? 0 : i); }

  template <class F>
  Constant generate(F element) const {
    Few<double> elements(element_count(type_));
    for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = static_cast<double>(element(i));
    return make_constant(type_, {elements.data(), elements.size()});
  }

  Constant sameElements() const {
    return generate([&](std::size_t i) { return operands_[0].element(i); });
  }

  /// The elements of the operand that a reduction along `dimension` turns into element i.
  std::vector<double> lineOf(std::size_t i, std::size_t dimension) const {
    // In a 2 by 3 operand, reducing dimension 0 for i = 2 gives first = 4 and elements 4 and 5;
    // dimension 1 for i = 1 gives elements 1, 3 and 5.
    std::size_t const stride = types_[0].size().stride(dimension);
    std::vector<double> line(types_[0].size()(dimension));
    std::size_t const first = i % stride + i / stride * stride * line.size();
    for (std::size_t k = 0; k < line.size(); ++k) line[k] = operands_[0].element(first + k * stride);
    return line;
  }

  Constant indexed() const {
    ArraySize const& size = types_[0].size();
    std::size_t const indexCount = operands_.size() - 1;
    // Takes i apart like digits, the first index running fastest; indices count from 0. From a 3
    // by 4 operand with indices {0, 2} and {1, 3}, i = 3 picks 2 and 3, so source = 2 + 3 * 3 =
    // 11.
    return generate([&](std::size_t i) {
      std::size_t source = 0;
      for (std::size_t k = 0; k < indexCount; i /= count(++k)) {
        double const index = operands_[k + 1].element(i % count(k + 1));
        std::size_t const extent = size.indexExtent(k, indexCount);
        if (index < 0 || index >= static_cast<double>(extent))
          throw ModelError(messages::IndexOutOfRange(index, e_, extent));
        source += static_cast<std::size_t>(index) * size.stride(k);
      }
      return operands_[0].element(source);
    });
  }

  // This reference and the spans point into the caller's data, so the object must not outlive the
  // `evaluate_node` call that makes it.
  Expression const& e_;
  Type type_;
  std::span<Constant const> operands_;
  std::span<Type const> types_;
};

// Compares positions in `MF_EXPRESSION_KINDS`: a kind inserted before `toArray` passes as
// computable and needs an overload in `NodeValue`. `Call` lies in that range, so it is settled
// first.
bool depends_only_on_operands(Expression const& e) {
  if (auto const* const call = e.getIf<Call>()) return call->function.lookupAxes() != 0;
  return e.id() <= ExpressionKind::toArray || e.is<Tag>();
}

}  // namespace

boost::optional<Constant> evaluate_node(Expression const& e, std::span<Constant const> operands) {
  if (!depends_only_on_operands(e)) return boost::none;
  static ExpressionType const closedTyper;
  Few<Type> types;
  for (Constant const& operand : operands) types.push_back(value_type(operand));
  std::span<Type const> const typeSpan(types.data(), types.size());
  return visit(NodeValue(e, closedTyper.ofNode(e, typeSpan), operands, typeSpan), e);
}

}  // namespace mf::core
