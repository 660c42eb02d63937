/*
 * Grows random expressions from the top down. A caller names a type and a depth, and operator()
 * passes them to one of several helpers, which work out operand types that yield the wanted type
 * and ask operator() for those operands with less depth, until leaf() ends the branch. Nodes kept
 * in made_ can be picked up by later requests for an equal type, so the result is a graph rather
 * than a tree. Parameters, constants and intermediates are declared in the shared model under
 * names from count_.
 */
#include "any_expressions.hpp"

#include <limits>

namespace test {
namespace {

using namespace mf::core;
using lang::core::ArraySize;
using lang::core::ArrayType;
using lang::core::matrix_type;
using lang::core::Reduction;
using lang::core::Type;
namespace op = lang::core::op;

Type resized(Type const& type, std::size_t dimension, std::size_t extent) {
  return ArrayType(type.base(), type.size().with(dimension, extent));
}

}  // namespace

Type AnyExpressions::type() {
  return shaped(random_.oneIn(2) ? Ground::real : random_.pick(lang::core::type::all));
}

Type AnyExpressions::shaped(Ground base) {
  if (random_.oneIn(2)) return base;
  // The extents below reach at most 3 × 3 × 2, or 18 elements, so this column of 20 is the longest
  // array made here.
  if (random_.oneIn(30)) return matrix_type(20, 1, base);
  return ArrayType(base, {1 + random_.below(3), 1 + random_.below(3), random_.oneIn(8) ? 2U : 1U});
}

Constant AnyExpressions::constant(Type const& type) {
  using Limits = std::numeric_limits<double>;
  constexpr double special[] = {0.0,
                                -0.0,
                                1,
                                -1,
                                2,
                                0.5,
                                -2.5,
                                3e9,
                                -3e9,
                                5e9,
                                Limits::infinity(),
                                -Limits::infinity(),
                                Limits::quiet_NaN()};
  std::vector<double> elements(element_count(type));
  for (double& x : elements) {
    x = type.base() == Ground::boolean ? random_.oneIn(2)
        : random_.oneIn(4)             ? random_.pick(special)
                                       : random_.between(-3, 6);
  }
  return make_constant(type, elements);
}

ValuePath AnyExpressions::newName() { return "v" + std::to_string(count_++); }

Expression AnyExpressions::operator()(Type const& type, int depth) {
  // Searches from the newest node back, with falling odds: where made_.size() - i is 20, the last
  // draw passes once in 1 + 20 / 8 = 3 times, while for the newest seven it does not hold anything
  // back.
  for (std::size_t i = made_.size(); i-- > 0;) {
    if (made_[i].first == type && random_.oneIn(12) && random_.oneIn(1 + (made_.size() - i) / 8))
      return made_[i].second;
  }
  if (depth <= 0) return leaf(type);
  Expression e;
  switch (random_.below(10)) {
    case 0:
    case 1:
    case 2: e = wrapped(type, depth - 1); break;
    case 3: e = indexed(type, depth - 1); break;
    case 4: e = type.isScalar() ? operation(type, depth - 1) : arranged(type, depth - 1); break;
    case 5: e = type.isScalar() ? operation(type, depth - 1) : reduced(type, depth - 1); break;
    case 6: e = type.isReal() && random_.oneIn(2) ? lookedUp(type, depth - 1) : leaf(type); break;
    default: e = operation(type, depth - 1);
  }
  // Recorded after its operands are finished, so a node cannot be found while it is still being
  // built, and no cycle can arise.
  return made_.emplace_back(type, e).second;
}

Expression AnyExpressions::leaf(Type const& type) {
  if (type.isScalar() && type.isReal() && random_.oneIn(8))
    return random_.oneIn(2) ? Expression(Time()) : Expression(StartTime());
  ArraySize const& size = type.size();
  switch (random_.below(type.isScalar() ? 6 : 9)) {
    case 0:
    case 1: return constant(type);
    case 2: return model_.constant(newName(), constant(type));
    case 6: return UniformArray{constant(type.base()), size};
    // The stop is exclusive: for 3 elements Colon(1, 2, 7) counts 1, 3, 5, just as many as the
    // reshape needs.
    case 7: return Conversion(Reshape(Colon(1, 2, 1 + 2 * size.numElements()), size), type.base());
    case 8: return Reshape(Eye{{size.m(), size.n()}, type.base()}, size);
    default: return model_.parameter(newName(), type);
  }
}

/// The kinds that pass a value on.
Expression AnyExpressions::wrapped(Type const& type, int depth) {
  auto const same = [&] { return (*this)(type, depth); };
  auto const predicate = [&] { return (*this)(Ground::boolean, depth); };
  auto const echo = [&](Expression const& e) { return ExternalCall("echo", {Constant(count_++), e}); };
  Expression const a = same();
  // Cases 8 to 11 hold the assertions and external calls, so the range ends before them if effects
  // are not wanted.
  switch (random_.below(hasEffects_ ? 14 : 8)) {
    case 0: return model_.intermediate(newName(), a);
    case 1: return Tag(a, qbf::TableString("a comment"));
    case 2:
      // Both branches are pairs of the wanted type, so either element, counted from 1, fits
      // whichever branch is taken.
      return Extract(Conditional{predicate(), Join({a, same()}), Join({same(), a})}, 1 + random_.below(2));
    case 3: {
      Expression const body = Conditional{ValuePath("p"), ValuePath("a"), constant(type)};
      return Call(Function({"a", "p"}, body, "f {}"), {a, predicate()});
    }
    case 4:
      return Conversion((*this)(type.withBase(random_.pick(lang::core::type::all)), depth), type.base());
    case 5:
      if (type.isScalar()) return a;
      return ArrayConditional{(*this)(type.withBase(Ground::boolean), depth), a, same()};
    case 8:
    case 9: return Assertion(a, (*this)(shaped(Ground::boolean), depth), newName().text());
    case 10: return echo(a);
    // The echo passes a nested tuple on; the inner Extract takes the pair (7, a) from it, and the
    // outer one takes a.
    case 11: return Extract(Extract(echo(Join({predicate(), Join({Constant(7UL), a})})), 2), 2);
    default: return Conditional{predicate(), a, same()};
  }
}

Expression AnyExpressions::operation(Type const& type, int depth) {
  // Operand types are guessed, and the draw is repeated until the rule yields exactly the wanted
  // type. Operands are built only after that test, so a rejected draw adds nothing to made_ or to
  // the model.
  for (;;) {
    // Half are those that are written out as instructions.
    op::Info const& rule = info(static_cast<op::Id>(
        random_.below(random_.oneIn(2) ? op::count : static_cast<std::size_t>(op::Id::inverse))));
    // The result of a comparison does not tell the base of its operands, so one is drawn. The
    // parameter hides the method, hence this->.
    Ground const base = rule.domain == op::Domain::comparison ? this->type().base() : type.base();
    lang::core::Types types(rule.accumulates ? 1 + random_.below(3) : rule.arity, type.withBase(base));
    if (rule.id == op::Id::matrixProduct && type.isArray()) {
      std::size_t const inner = 1 + random_.below(3);
      // With an inner extent of 1, a 2 × 3 result comes from a 2 × 1 and a 1 × 3 operand.
      types = {resized(type, 1, inner), resized(type, 0, inner)};
    } else if (rule.domain == op::Domain::matrix && type.isArray()) {
      types = {matrix_type(type.size().n(), type.size().m(), base)};
    } else if (types.size() > 1 && random_.oneIn(3)) {
      types[random_.below(types.size())] = base;
    }
    if (result_type(rule.id, types) != type) continue;
    return Op(rule.id, qbf::transformed(types, [&](Type const& operand) { return (*this)(operand, depth); }));
  }
}

Expression AnyExpressions::arranged(Type const& type, int depth) {
  ArraySize const& size = type.size();
  std::size_t const dimension = random_.below(3);
  std::size_t const extent = size(dimension);
  if (size.numElements() == 1) return ToArray((*this)(type.base(), depth));
  if (extent == 1) return Reshape((*this)(matrix_type(1, size.numElements(), type.base()), depth), size);
  if (random_.oneIn(3))
    return Repmat((*this)(resized(type, dimension, 1), depth), ArraySize().with(dimension, extent));
  // The extent must be at least 2 here, so that both parts get a slice: for 3 the split is 1 or 2.
  // With 0, extent - 1 would wrap around.
  std::size_t const split = 1 + random_.below(extent - 1);
  return Concatenate({(*this)(resized(type, dimension, split), depth), zeros(matrix_type(0, 1, type.base())),
                      (*this)(resized(type, dimension, extent - split), depth)},
                     dimension);
}

// Takes the first dimension of extent 1 and reduces a source that is 1 to 4 long there: a 2 × 1
// type can come from a 2 × 4 source along dimension 1, which Accum counts as 2. The search relies
// on a size answering 1 past its last dimension, as for 3 × 2 × 2.
Expression AnyExpressions::reduced(Type const& type, int depth) {
  std::size_t dimension = 0;
  while (type.size()(dimension) != 1) ++dimension;
  if (dimension > 3) return arranged(type, depth);
  Type const source = resized(type, dimension, 1 + random_.below(4));
  if (type.base() == Ground::uint32 && random_.oneIn(2)) {
    Expression const numbers =
        (*this)(source.withBase(random_.oneIn(3) ? Ground::int32 : Ground::real), depth);
    return Extrema(numbers, dimension + 1,
                   random_.oneIn(2) ? lang::core::Extremum::min : lang::core::Extremum::max);
  }
  using enum Reduction;
  Reduction const kind = type.base() == Ground::boolean ? random_.pick(std::array{any, all})
                                                        : random_.pick(std::array{sum, product, min, max});
  // Sum, product, any and all have a neutral element to give for no input; min and max have none.
  bool const isEmpty = kind != min && kind != max && random_.oneIn(10);
  return Accum(isEmpty ? zeros(resized(type, dimension, 0)) : (*this)(source, depth), dimension + 1, kind);
}

Expression AnyExpressions::indexed(Type const& type, int depth) {
  Type const source = shaped(type.base());
  Expression const object = (*this)(source, depth);
  if (random_.oneIn(2)) return BlockIndex(object, index(type, element_count(source), depth));
  std::size_t const count = type.isScalar() ? 1 + random_.below(3) : type.size().size();
  Expressions indices;
  for (std::size_t k = 0; k < count; ++k) {
    indices.push_back(index(type.isScalar() ? type : matrix_type(type.size()(k)),
                            source.size().indexExtent(k, count), depth));
  }
  return type.isScalar() ? Expression(ScalarIndex(object, indices)) : ArrayIndex(object, indices);
}

Expression AnyExpressions::index(Type const& shape, std::size_t extent, int depth) {
  Type const type = shape.withBase(random_.oneIn(2) ? Ground::int32 : Ground::uint32);
  Expression const any = random_.oneIn(2) ? constant(type) : (*this)(type, depth);
  // With effects, an index may stay unreduced and so out of range. Otherwise mod() has to bring it
  // into 0 to extent - 1, for negative numbers too.
  if (hasEffects_ && random_.oneIn(25)) return +any;
  return mod(any, lang::core::make_uniform(type.base(), static_cast<double>(extent)));
}

Expression AnyExpressions::lookedUp(Type const& type, int depth) {
  std::size_t const axes = 1 + random_.below(2);
  Function function = axes == 1 ? Function::lookup1d() : Function::lookup2d();
  if (random_.oneIn(3)) function = function.slope(random_.below(axes));
  Expressions arguments{lang::core::make_matrix(4, 1, {-1, 0, 2, 2.5})};
  if (axes == 2) arguments.push_back(column({-1.0, abs((*this)(Ground::real, depth)), 9.0}));
  arguments.push_back((*this)(matrix_type(4, axes == 1 ? 1 : 3), std::min(depth, 1)));
  if (axes == 2) arguments.push_back((*this)(random_.oneIn(2) ? type : Ground::real, depth));
  // The last query has the full type, so the result has it too, even where the query before it is
  // a scalar.
  arguments.push_back((*this)(type, depth));
  return Call(function, arguments);
}

}  // namespace test
