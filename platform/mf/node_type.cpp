/*
 * Computes the type of one expression node from the types of its operands, which the caller has
 * already worked out. `ExpressionType::ofNode` visits the node with a short-lived rule object that
 * has one overload for each kind of node. A rule checks its operands and then builds the result,
 * and a broken rule throws a `ModelError` that quotes the node and its operand types. Symbols and
 * external functions are resolved through the callbacks of the typer, and a call to a function
 * with a body starts a nested typer on that body.
 */
#include <algorithm>

#include "mf/messages.hpp"
#include "mf/typing.hpp"
#include "mf/walk.hpp"

namespace mf::core {
namespace {

using lang::core::ArraySize;
using lang::core::ArrayType;
using lang::core::Reduction;
using lang::core::TupleType;
using lang::core::Type;
using lang::core::Types;
using Ground = lang::core::type::Id;

/// The typing rule of each kind of node.
class NodeType {
 public:
  // Nothing is copied: the typer, the node and the operand types must outlive this object.
  NodeType(ExpressionType const& typer, Expression const& e, std::span<Type const> operands)
      : typer_(typer), e_(e), operands_(operands) {}

  Type operator()(Constant const& constant) const { return value_type(constant); }
  Type operator()(Colon const& colon) const {
    return lang::core::matrix_type(colon.count(), 1, Ground::uint32);
  }

  Type operator()(Eye const& eye) const {
    require(eye.size.size() == 2, "an identity matrix has two dimensions");
    return ArrayType(eye.type, eye.size);
  }

  Type operator()(UniformArray const& array) const {
    Type const element = value_type(array.value);
    require(element.isScalar(), "the value of a uniform array is a scalar");
    return ArrayType(element.base(), array.size);
  }

  // An empty result means that the operands do not fit, so it must be tested before it is
  // dereferenced.
  Type operator()(Op const& node) const {
    std::optional<Type> type = result_type(node.id, operands_);
    require(type.has_value(), "an operator needs matching sizes and one ground type that it is defined for");
    return std::move(*type);
  }

  Type operator()(Accum const& node) const {
    bool const isLogical = node.kind == Reduction::any || node.kind == Reduction::all;
    bool const isExtremum = node.kind == Reduction::min || node.kind == Reduction::max;
    // One comparison covers both directions: `any` over numbers is refused, and so is a sum over
    // booleans.
    require(isLogical == (array(0).base() == Ground::boolean),
            "any and all take booleans, and the rest numbers");
    return ArrayType(array(0).base(), reducedSize(node.dimension, isExtremum));
  }

  Type operator()(Extrema const& node) const {
    require(array(0).base() != Ground::boolean, "only numbers have an extremum");
    return ArrayType(Ground::uint32, reducedSize(node.dimension, true));
  }

  // The branches are read without `array`, so they may be tuples. The predicate may be an array as
  // long as it has one element.
  Type operator()(Conditional const&) const {
    requireChoice();
    require(element_count(array(0)) == 1, "the predicate must have one element");
    return operands_[1];
  }

  // Scalar branches spread over the predicate: a 3x1 predicate with scalar branches gives 3x1.
  // `requireChoice` has made the branch types equal, so looking at one branch is enough.
  Type operator()(ArrayConditional const&) const {
    requireChoice();
    require(array(1).isScalar() || array(1).size() == array(0).size(),
            "the branches must be scalars or have the predicate's size");
    return ArrayType(array(1).base(), array(0).size());
  }

  // The result has the shape of the index and the ground type of the array: a 3x4 real array with
  // a 2x1 index gives 2x1 real.
  Type operator()(BlockIndex const&) const {
    requireIndices();
    return array(1).withBase(array(0).base());
  }

  // Each index contributes its element count as one extent, whatever its own shape: indices of 2
  // and 3 elements give 2x3.
  Type operator()(ArrayIndex const& node) const {
    requireIndices();
    ArraySize size;
    for (std::size_t k = 0; k < node.indices().size(); ++k) size = size.with(k, element_count(array(k + 1)));
    return ArrayType(array(0).base(), size);
  }

  Type operator()(ScalarIndex const&) const {
    requireIndices();
    for (Type const& index : operands_.subspan(1))
      require(element_count(index) == 1, "each index is one number");
    return array(0).base();
  }

  // Positions count from 1, so position 2 reads `members[1]`; position 0 is refused before the
  // subtraction can wrap.
  Type operator()(Extract const& node) const {
    require(operands_[0].isTuple(), "only a tuple has members");
    Types const& members = operands_[0].members();
    require(node.position >= 1 && node.position <= members.size(),
            "the tuple has no member at that position");
    return members[node.position - 1];
  }

  // `across` is the size of a part with the joined extent set to 1, so that only the other extents
  // are compared. Joining 2x3 and 4x3 along dimension 0 gives 1x3 for both, and `along` grows to
  // 6, hence 6x3. The dimension counts from 0 here, unlike in reductions.
  Type operator()(Concatenate const& node) const {
    std::optional<ArraySize> across;
    std::size_t along = 0;
    for (std::size_t i = 0; i < operands_.size(); ++i) {
      require(array(i).base() == array(0).base(), "the parts must have one ground type");
      ArraySize const& size = array(i).size();
      // Empty parts need not match in size, but their ground type has been checked by now. If all
      // parts are empty, the result takes the size of the first.
      if (size.numElements() == 0) continue;
      require(!across || *across == size.with(node.dimension, 1),
              "the other extents of the parts must agree");
      across = size.with(node.dimension, 1);
      along += size(node.dimension);
    }
    return ArrayType(array(0).base(), across ? across->with(node.dimension, along) : array(0).size());
  }

  Type operator()(Join const&) const { return TupleType(operandTypes()); }

  // The count is checked first because both branches index the operands without testing that they
  // are there.
  Type operator()(Call const& call) const {
    check_argument_count(call);
    return call.function.lookupAxes() == 0 ? bodyType(call.function) : lookupType(call.function.lookupAxes());
  }

  Type operator()(Reshape const& node) const {
    require(element_count(array(0)) == node.size.numElements(), "reshaping must keep the number of elements");
    return ArrayType(array(0).base(), node.size);
  }

  // Extents multiply one by one: 2x3 with counts 2 and 1 gives 4x3.
  Type operator()(Repmat const& node) const {
    ArraySize size = array(0).size();
    for (std::size_t k = 0; k < node.counts.size(); ++k) size = size.with(k, size(k) * node.counts(k));
    return ArrayType(array(0).base(), size);
  }

  Type operator()(Conversion const& node) const { return array(0).withBase(node.type); }
  Type operator()(ToArray const&) const { return ArrayType(array(0).base(), array(0).size()); }

  // The node has the type of the asserted value, operand 0, which may be a tuple; the predicate is
  // operand 1.
  Type operator()(Assertion const&) const {
    require(array(1).base() == Ground::boolean, "the predicate must be boolean");
    return operands_[0];
  }

  // A resolver set on the typer replaces the language's default entirely; there is no falling back
  // from one to the other.
  Type operator()(ExternalCall const& call) const {
    if (!typer_.functionTypeFcn())
      return lang::core::default_resolver(call.function, operandTypes()).returnType();
    return typer_.functionTypeFcn()(call.function, operandTypes());
  }

  Type operator()(Tag const&) const { return operands_[0]; }

  // Initial events and samples are boolean whatever they hold; the other nodes of this family pass
  // on the type of their first operand.
  template <std::size_t N>
  Type operator()(EarlyNode<N> const&) const {
    return e_.is<InitialEvent>() || e_.is<Sample>() ? Ground::boolean : operands_[0];
  }

  Type operator()(ValuePath const& path) const { return symbolType(typer_.symbolTypeFcn(), path); }
  Type operator()(SubsystemValuePath const& path) const {
    return symbolType(typer_.subsystemSymbolTypeFcn(), path);
  }
  Type operator()(StartTime const&) const { return Ground::real; }
  Type operator()(Time const&) const { return Ground::real; }

  Type operator()(Dot const&) const {
    require(operands_[0].isReal(), "only what is real has a time derivative");
    return operands_[0];
  }

 private:
  Types operandTypes() const { return {operands_.begin(), operands_.end()}; }

  void require(bool holds, char const* rule) const {
    if (!holds) refuse(rule);
  }

  [[noreturn]] void refuse(char const* rule) const {
    throw ModelError(messages::IllTyped(e_, Type(TupleType(operandTypes())), rule));
  }

  /// The type of an operand that must be a scalar or an array.
  Type const& array(std::size_t i) const {
    // Going through here is what keeps tuples out. A rule that reads `operands_` directly accepts
    // them unless it tests for itself.
    require(!operands_[i].isTuple(), "a tuple cannot stand here");
    return operands_[i];
  }

  template <class Lookup, class Path>
  static Type symbolType(Lookup const& lookup, Path const& path) {
    if (!lookup) throw ModelError(messages::UndefinedPath(path));
    return lookup(path);
  }

  // Dimension 1 is extent 0: reducing 3x4 along dimension 1 gives 1x4. Only the reduced extent
  // must be nonzero for an extremum, so 0x4 is refused along dimension 1 but gives 0x1 along
  // dimension 2. A sum of 0x4 along dimension 1 gives 1x4.
  ArraySize reducedSize(std::size_t dimension, bool needsAnElement) const {
    require(dimension >= 1, "dimensions count from 1 here");
    ArraySize const& size = array(0).size();
    require(!needsAnElement || size(dimension - 1) > 0, "there is no extremum of no elements");
    return size.with(dimension - 1, 1);
  }

  void requireChoice() const {
    require(array(0).base() == Ground::boolean, "the predicate must be boolean");
    require(operands_[1] == operands_[2], "both branches must have the same type");
  }

  // Operand 0 is the array, so index k is operand k + 1. The bound depends on how many indices
  // there are, which is why `count` goes along with k.
  void requireIndices() const {
    std::size_t const count = operands_.size() - 1;
    for (std::size_t k = 0; k < count; ++k) {
      Ground const base = array(k + 1).base();
      require(base == Ground::int32 || base == Ground::uint32, "an index must be an integer");
      // Tags are stripped first, since a tagged literal would otherwise not be recognised and its
      // bound not tested.
      requireLiteralBelow(untagged(e_.operands()[k + 1]), array(0).size().indexExtent(k, count));
    }
  }

  // Only literal ranges and constants have values to test at this stage; an index of another kind
  // passes with just its type checked.
  void requireLiteralBelow(Expression const& index, std::size_t extent) const {
    // Comparing as doubles keeps a negative index negative, where a conversion to the unsigned
    // extent type would wrap it.
    auto const check = [&](double i) {
      if (i < 0 || i >= static_cast<double>(extent))
        throw ModelError(messages::IndexOutOfRange(i, e_, extent));
    };
    // The element tested is the last one: start 2, step 3 and three elements give 2 + 2 * 3 = 8,
    // which needs an extent of at least 9. An empty range has no last element and is skipped.
    if (auto const* const colon = index.getIf<Colon>(); colon && colon->count() > 0) {
      check(static_cast<double>(colon->start + (colon->count() - 1) * colon->step));
    } else if (auto const* const constant = index.getIf<Constant>()) {
      for (std::size_t i = 0, n = element_count(value_type(*constant)); i < n; ++i)
        check(constant->element(i));
    }
  }

  // The body is typed anew for the arguments of this call, so one function can be called with
  // different sizes. The search finds its path because the constructor of `Function` refuses
  // foreign ones, and the argument count has been checked. The lambda captures by reference, which
  // holds since `inner` does not outlive this call.
  Type bodyType(Function const& function) const {
    auto const& parameters = function.parameters();
    ExpressionType inner;
    inner.functionTypeFcn(typer_.functionTypeFcn());
    inner.symbolTypeFcn([&](ValuePath const& path) {
      return operands_[std::find(parameters.begin(), parameters.end(), path) - parameters.begin()];
    });
    return inner(function.body());
  }

  // The operands are the grids, then the table, then the queries. With two axes the grids are 0
  // and 1, the table is 2, and the queries start at 3.
  Type lookupType(std::size_t axes) const {
    for (Type const& operand : operands_) require(operand.isReal(), "a lookup takes real arguments");
    ArraySize const& table = array(axes).size();
    for (std::size_t axis = 0; axis < axes; ++axis) {
      require(element_count(array(axis)) >= 2, "a grid has two points or more");
      require(table.indexExtent(axis, axes) == element_count(array(axis)), "the table must match its grids");
    }
    // Lookups work element by element on the queries, so the size rules of a sum give the size of
    // the result.
    std::optional<Type> type = result_type(lang::core::op::Id::sum, operands_.subspan(axes + 1));
    require(type.has_value(), "the queries must have matching sizes");
    return std::move(*type);
  }

  ExpressionType const& typer_;
  Expression const& e_;
  std::span<Type const> operands_;
};

}  // namespace

Type ExpressionType::ofNode(Expression const& e, std::span<Type const> operandTypes) const {
  // `ModelError` is itself a `MessageException`, so its handler must come first. Otherwise a
  // nested fault would be wrapped again and lose the origin it had learned.
  try {
    return visit(NodeType(*this, e, operandTypes), e);
  } catch (ModelError const&) {
    throw;
  } catch (qbf::MessageException const& error) {
    // The language's checks, of sizes and of external functions, know no expression: say which it is, and
    // let the walk tell where.
    ModelError located(messages::Untypable(e, error.message().text()));
    // The new error starts without causes, so those of the language's error are carried over by
    // hand.
    for (std::size_t i = 0; i < error.numCauses(); ++i) located.addCause(error.cause(i));
    throw located;
  }
}

}  // namespace mf::core
