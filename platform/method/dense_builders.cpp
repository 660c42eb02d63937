#include "method/dense_builders.hpp"

#include "mf/arithmetic.hpp"
#include "mf/messages.hpp"
#include "mf/model_error.hpp"
#include "mf/search.hpp"

namespace corvanta::compiler::core {
namespace {

[[noreturn]] void throw_unaccepted(Expression const& value, lang::core::Type const& type,
                                   mf::core::TypeSet const& accepted) {
  std::string names;
  for (lang::core::type::Id const id : lang::core::type::all) {
    if (accepted.has(id)) names += (names.empty() ? "" : " or ") + qbf::to_text(id);
  }
  mf::core::ModelError error(
      mf::core::messages::WrongType("The value", value, type, "a scalar or an array of " + names));
  if (auto const origin = reportable_origin(value)) error.locate(*origin);
  throw error;
}

}  // namespace

NumericMethodBuilder::NumericMethodBuilder(ValuesFcn values, ExpressionTypeFcn types,
                                           lang::core::type::Id elementType,
                                           mf::core::TypeSet const& accepted, DenseComposition composition)
    : values_(std::move(values)),
      types_(std::move(types)),
      elementType_(elementType),
      accepted_(accepted),
      composition_(std::move(composition)) {}

NumericMethodBuilder::NumericMethodBuilder(ValuesFcn values, ExpressionTypeFcn types,
                                           lang::core::type::Id elementType, DenseComposition composition)
    : NumericMethodBuilder(std::move(values), std::move(types), elementType, mf::core::TypeSet::allTypes(),
                           std::move(composition)) {}

MethodBuildResult NumericMethodBuilder::operator()(boost::any const& context,
                                                   DependencyValues const& dependencies,
                                                   SubsystemMethodInfos const& infos) const {
  return build(context, dependencies, infos, nullptr);
}

MethodBuildResult NumericMethodBuilder::build(boost::any const& context, DependencyValues const& dependencies,
                                              SubsystemMethodInfos const& infos, SizedValues* arrays) const {
  Expressions const values = values_(context, dependencies);
  mf::core::ExpressionType const& types = types_(context);
  Expressions pieces;
  for (Expression value : values) {
    lang::core::Type const type = types(value);
    if (type.isTuple() || !accepted_.has(type.base())) throw_unaccepted(value, type, accepted_);
    if (type.base() != elementType_) value = mf::core::Conversion(value, elementType_);

    std::size_t const count = element_count(type);
    if (arrays) arrays->push_back({as_array(value, type), count});
    if (count != 0) pieces.push_back(type.size().n() == 1 ? value : mf::core::Reshape(value, {count, 1}));
  }
  CompostionResult<Expressions> const composed = composition_(pieces, context, dependencies, infos);
  return {.value = concatenate_pieces(composed.value, elementType_), .intermediates = composed.intermediates};
}

RealMethodBuilder::RealMethodBuilder(ValuesFcn values, ExpressionTypeFcn types, DenseComposition composition)
    : NumericMethodBuilder(std::move(values), std::move(types), lang::core::type::Id::real,
                           std::move(composition)) {}

MethodBuildResult RealMethodBuilder::operator()(boost::any const& context,
                                                DependencyValues const& dependencies,
                                                SubsystemMethodInfos const& infos) const {
  SizedValues arrays;
  MethodBuildResult result = build(context, dependencies, infos, &arrays);
  result.dependencyValue = std::move(arrays);
  return result;
}

}  // namespace corvanta::compiler::core
