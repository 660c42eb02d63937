#include "method/node_lowering.hpp"

#include <algorithm>

#include "exec/arithmetic.hpp"
#include "exec/routines.hpp"
#include "method/error_sink.hpp"
#include "mf/messages.hpp"
#include "mf/model_error.hpp"
#include "mf/walk.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using exec::core::Elements;
using exec::core::Graph;
using exec::core::Operand;
using exec::core::Storage;
using lang::core::ArraySize;
using lang::core::Type;
using Ground = lang::core::type::Id;
using OpId = lang::core::op::Id;

Lowered lower_constant(Graph& graph, Constant const& constant, Type type) {
  if (!type.isTuple()) return {std::move(type), graph.constant(constant)};
  std::vector<Lowered> members;
  for (Constant const& member : constant.get<lang::core::Tuple>().members) {
    members.push_back(lower_constant(graph, member, value_type(member)));
  }
  return tuple_of(std::move(type), std::move(members));
}

/// The rule of each kind of node. Most say what element i is.
class NodeLowering {
 public:
  NodeLowering(Graph& graph, ErrorSite const& site, Expression const& e, Type& type,
               std::span<Lowered> operands)
      : graph_(graph), arithmetic_(graph), site_(site), e_(e), type_(type), operands_(operands) {}

  Lowered operator()(Constant const& constant) { return lower_constant(graph_, constant, std::move(type_)); }

  Lowered operator()(Colon const& colon) {
    return constantOf([&](std::size_t i) { return colon.start + i * colon.step; });
  }
  Lowered operator()(Eye const& eye) {
    return constantOf([&](std::size_t i) { return i % eye.size.m() == i / eye.size.m(); });
  }
  Lowered operator()(UniformArray const& array) {
    return result(graph_.constant(make_uniform(type_, array.value.element(0))));
  }

  Lowered operator()(Op const& node) {
    lang::core::op::Info const& op = info(node.id);
    if (op.domain == lang::core::op::Domain::matrix) return matrixOperation(node.id);
    return generate([&](std::size_t i) {
      Operand value = op.arity == 1 ? apply(node.id, spread(0, i)) : spread(0, i);
      for (std::size_t k = 1; k < operands_.size(); ++k) value = apply(node.id, value, spread(k, i));
      return value;
    });
  }

  Lowered operator()(Accum const& node) {
    OpId const id = operator_of(node.kind);
    return generate([&](std::size_t i) {
      Elements const line = lineOf(i, node.dimension - 1);
      if (line.size() == 0) return graph_.literal(id == OpId::product || id == OpId::logicalAnd);
      Operand value = line[0];
      for (std::size_t k = 1; k < line.size(); ++k) value = apply(id, value, line[k]);
      return value;
    });
  }

  Lowered operator()(Extrema const& node) {
    OpId const id = node.kind == lang::core::Extremum::min ? OpId::min : OpId::max;
    return generate([&](std::size_t i) {
      Elements const line = lineOf(i, node.dimension - 1);
      Operand best = line[0];
      Operand position = graph_.literal(1);
      for (std::size_t k = 1; k < line.size(); ++k) {
        // The extremum moves when it changes, unless it is still NaN.
        Operand const next = arithmetic_.apply(id, best, line[k]);
        Operand const changes = arithmetic_.apply(OpId::notEqual, next, best);
        Operand const moves =
            arithmetic_.apply(OpId::logicalAnd, changes, arithmetic_.apply(OpId::equal, next, next));
        position = arithmetic_.select(moves, number(k + 1), position);
        best = next;
      }
      return position;
    });
  }

  Lowered operator()(Conditional const&) { return choose(operands_[1], operands_[2]); }
  Lowered operator()(ArrayConditional const&) {
    return generate(
        [&](std::size_t i) { return arithmetic_.select(spread(0, i), spread(1, i), spread(2, i)); });
  }

  Lowered operator()(BlockIndex const&) { return indexed(); }
  Lowered operator()(ArrayIndex const&) { return indexed(); }
  Lowered operator()(ScalarIndex const&) { return indexed(); }

  Lowered operator()(Extract const& node) { return (*operands_[0].members)[node.position - 1]; }
  Lowered operator()(Join const&) { return tuple_of(std::move(type_), {operands_.begin(), operands_.end()}); }

  Lowered operator()(Concatenate const& node) {
    if (operands_.size() == 1) return sameElements();
    std::vector<Operand> all;
    all.reserve(element_count(type_));
    // A slab is everything below one position of the higher dimensions.
    for (std::size_t slab = 0; all.size() < element_count(type_); ++slab) {
      for (Lowered const& part : operands_) {
        std::size_t const length =
            part.elements.size() == 0 ? 0 : part.type.size().stride(node.dimension + 1);
        for (std::size_t i = slab * length; i < (slab + 1) * length; ++i) all.push_back(part.elements[i]);
      }
    }
    return result(Elements(std::move(all)));
  }

  Lowered operator()(Call const& call) {
    std::size_t const axisCount = call.function.lookupAxes();
    std::vector<exec::core::LookupQueries> axes;
    for (std::size_t k = 0; k < axisCount; ++k) {
      axes.push_back({elements(k), elements(axisCount + 1 + k), call.function.isSlope(k)});
    }
    return result(look_up(graph_, axes, elements(axisCount), element_count(type_)));
  }

  Lowered operator()(Repmat const&) {
    return generate([&, from = size(0), to = type_.size()](std::size_t i) {
      std::size_t position = 0;
      for (std::size_t k = 0; k < from.size(); ++k) position += i / to.stride(k) % from(k) * from.stride(k);
      return elements(0)[position];
    });
  }

  Lowered operator()(Conversion const& node) {
    Ground const from = operands_[0].type.base();
    if (from == node.type || from == Ground::boolean || node.type == Ground::real) return sameElements();
    return generate([&](std::size_t i) { return arithmetic_.convert(elements(0)[i], node.type); });
  }

  Lowered operator()(Reshape const&) { return sameElements(); }
  Lowered operator()(ToArray const&) { return sameElements(); }

  Lowered operator()(Assertion const& node) {
    reportUnless(reduce(OpId::logicalAnd, elements(1)), {},
                 [text = node.message](void const*) { return messages::AssertionFailed(text); });
    return std::move(operands_[0]);
  }

  template <class Other>
  Lowered operator()(Other const&) {
    qbf::throw_invalid_visit();
  }

  /// Lets the effects of the operands happen: those of a branch only if an element takes it.
  void performOperands() {
    if (!e_.is<Conditional>() && !e_.is<ArrayConditional>()) {
      for (Lowered const& operand : operands_) graph_.perform(operand.effect);
      return;
    }
    graph_.perform(operands_[0].effect);
    if (operands_[1].effect != Graph::noEffect)
      graph_.performWhen(reduce(OpId::logicalOr, elements(0)), operands_[1].effect);
    if (operands_[2].effect != Graph::noEffect)
      graph_.performWhen(isFalse(reduce(OpId::logicalAnd, elements(0))), operands_[2].effect);
  }

 private:
  Elements const& elements(std::size_t k) const { return operands_[k].elements; }
  ArraySize const& size(std::size_t k) const { return operands_[k].type.size(); }
  Operand spread(std::size_t k, std::size_t i) const { return elements(k).spread(i); }
  Operand number(std::size_t n) { return graph_.literal(static_cast<double>(n)); }

  Lowered result(Elements elements) { return {std::move(type_), std::move(elements)}; }
  Lowered sameElements() { return result(std::move(operands_[0].elements)); }

  template <class F>
  Lowered generate(F element) {
    return result(Elements::generate(element_count(type_), element));
  }

  template <class F>
  Lowered constantOf(F element) {
    Few<double> values(element_count(type_));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(element(i));
    return result(graph_.constant(make_constant(type_, {values.data(), values.size()})));
  }

  /// An operator whose result has the ground type of this node.
  Operand apply(OpId id, Operand a, Operand b = {}) {
    Operand const value = arithmetic_.apply(id, a, b);
    return type_.base() == Ground::boolean ? value : arithmetic_.convert(value, type_.base());
  }

  Operand isFalse(Operand predicate) { return arithmetic_.apply(OpId::logicalNot, predicate); }

  /// Whether all, or any, of some booleans are true.
  Operand reduce(OpId id, Elements const& booleans) {
    Operand value = graph_.literal(id == OpId::logicalAnd);
    for (std::size_t i = 0; i < booleans.size(); ++i) value = arithmetic_.apply(id, value, booleans[i]);
    return value;
  }

  /// The elements of the operand that a reduction along `dimension` turns into element i.
  Elements lineOf(std::size_t i, std::size_t dimension) const {
    std::size_t const stride = size(0).stride(dimension);
    std::size_t const length = size(0)(dimension);
    std::size_t const start = i / stride * stride * length + i % stride;
    return Elements::generate(length, [&](std::size_t k) { return elements(0)[start + k * stride]; });
  }

  Lowered matrixOperation(OpId id) {
    std::size_t const m = size(0).m();
    std::size_t const n = size(0).n();
    if (id == OpId::inverse) return result(invert(graph_, elements(0), m, n));
    if (id == OpId::transpose) return generate([&](std::size_t i) { return elements(0)[i % n * m + i / n]; });
    return generate([&](std::size_t i) {
      Operand sum = graph_.literal(n == 0 ? 0.0 : -0.0);  // Adding to -0.0 changes no bit.
      for (std::size_t k = 0; k < n; ++k) {
        sum = apply(OpId::sum, sum,
                    apply(OpId::product, elements(0)[i % m + k * m], elements(1)[i / m * n + k]));
      }
      return sum;
    });
  }

  Lowered choose(Lowered const& ifTrue, Lowered const& ifFalse) {
    if (!ifTrue.type.isTuple()) {
      return {ifTrue.type, Elements::generate(ifTrue.elements.size(), [&](std::size_t i) {
                return arithmetic_.select(elements(0)[0], ifTrue.elements[i], ifFalse.elements[i]);
              })};
    }
    std::vector<Lowered> members;
    for (std::size_t k = 0; k < ifTrue.members->size(); ++k)
      members.push_back(choose((*ifTrue.members)[k], (*ifFalse.members)[k]));
    return tuple_of(ifTrue.type, std::move(members));
  }

  std::size_t indexCount() const { return operands_.size() - 1; }

  Lowered indexed() {
    if (element_count(type_) == 0) return result({});
    if (indicesAreKnownToFit()) {
      return generate([&](std::size_t i) {
        std::size_t position = 0;
        forEachIndex(i, [&](Operand index, std::size_t stride) {
          position += static_cast<std::size_t>(*graph_.known(index)) * stride;
        });
        return elements(0)[position];
      });
    }
    for (std::size_t k = 0; k < indexCount(); ++k) operands_[k + 1].elements = checked(k);
    if (elements(0).size() == 0) return result(graph_.constant(make_constant(type_)));
    Elements const positions = Elements::generate(element_count(type_), [&](std::size_t i) {
      Operand position = graph_.literal(-0.0);
      forEachIndex(i, [&](Operand index, std::size_t stride) {
        position =
            arithmetic_.apply(OpId::sum, position, arithmetic_.apply(OpId::product, index, number(stride)));
      });
      return position;
    });
    return result(pick(graph_, elements(0), positions));
  }

  /// Calls `f` with each index of element i of the result, and the stride that goes with it.
  template <class F>
  void forEachIndex(std::size_t i, F f) const {
    for (std::size_t k = 0; k < indexCount(); ++k) {
      Elements const& index = elements(k + 1);
      f(index[i % index.size()], size(0).stride(k));
      i /= index.size();
    }
  }

  bool indicesAreKnownToFit() const {
    for (std::size_t k = 0; k < indexCount(); ++k) {
      auto const extent = static_cast<double>(size(0).indexExtent(k, indexCount()));
      for (std::size_t i = 0; i < elements(k + 1).size(); ++i) {
        std::optional<double> const index = graph_.known(elements(k + 1)[i]);
        if (!index || *index < 0 || *index >= extent) return false;
      }
    }
    return true;
  }

  /// Index k, with 0 in place of each element that is reported as out of range.
  Elements checked(std::size_t k) {
    std::size_t const extent = size(0).indexExtent(k, indexCount());
    auto const message = [text = qbf::TableString(qbf::to_text(e_)), extent](void const* index) {
      return messages::IndexOutOfRange(*static_cast<double const*>(index), text, extent);
    };
    return Elements::generate(elements(k + 1).size(), [&](std::size_t i) {
      Operand const index = elements(k + 1)[i];
      Operand const isBelow = arithmetic_.apply(OpId::less, index, number(extent));
      Operand const fits = arithmetic_.apply(OpId::logicalAnd, isBelow,
                                             arithmetic_.apply(OpId::greaterEqual, index, number(0)));
      reportUnless(fits, index, message);
      return arithmetic_.select(fits, index, number(0));
    });
  }

  /// `message` gets the address of `details`, as doubles.
  template <class F>
  void reportUnless(Operand holds, Elements const& details, F message) {
    if (graph_.known(holds) == 1.0) return;
    auto const origin = site_.origin ? std::optional(*site_.origin) : std::nullopt;
    auto const report = [message, origin, notes = site_.notes](void*, void const* arguments) {
      auto const* const addresses = static_cast<void const* const*>(arguments);
      ModelError error(message(addresses[1]));
      if (origin) error.locate(*origin);
      error.explain(notes);
      static_cast<ErrorSink const*>(addresses[0])->report(error);
    };
    Operand const fails = isFalse(holds);
    graph_.runWhen(fails, report, {site_.sink, graph_.inMemory(details, Storage::real)}, 0);
  }

  Graph& graph_;
  exec::core::Arithmetic arithmetic_;
  ErrorSite const& site_;
  Expression const& e_;
  Type& type_;
  std::span<Lowered> operands_;
};

}  // namespace

Lowered lower_node(Graph& graph, ErrorSite const& site, Expression const& e, Type type,
                   std::span<Lowered> operands) {
  NodeLowering lowering(graph, site, e, type, operands);
  lowering.performOperands();
  return visit(lowering, e);
}

}  // namespace corvanta::compiler::core
