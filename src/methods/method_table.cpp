/*
 * Turns the short registration calls of the method families into entries of the method registry,
 * and runs all the families once during static initialisation. Each `MethodTable` function wraps
 * its value or matrix functions in a builder, adds a composition that carries the method's own id,
 * and hands both to `register_method`. A method that is derived from another also passes the id
 * `of`, and its builder then works on what that method hands on. The coupling functions at the end
 * describe how the rows go on in the columns of subsystem instances.
 */
#include "methods/method_table.hpp"

#include "methods/empty_subsystem_matrix_info.hpp"
#include "methods/matrix_flatten.hpp"
#include "methods/total_derivative.hpp"

namespace corvanta::compiler::core {
namespace {

// Joins id and coupling into the composition of a sparse method. For `sharedTimeColumn`,
// `matrixInfo` stays empty and `sharesColumn` is true; for a function it is the other way round.
DsSparseMethodComposition composition(TvDsMethodIdTag id, MethodTable::Coupling coupling,
                                      Ground elementType = Ground::real) {
  // Only `matrixInfo` is moved from, so `sharesColumn` can still be read after it.
  return {id, std::move(coupling.matrixInfo), coupling.sharesColumn, elementType};
}

// The one initialiser, so that the order of the methods does not depend on that of linking.
[[maybe_unused]] bool const areMethodsRegistered = [] {
  // A family takes part only if it is called here, and the order of the calls is the order of
  // registration, so a new one needs its line both here and among the declarations in the header.
  MethodTable table(method_registry());
  register_assert_methods(table);
  register_constraint_methods(table);
  register_delay_methods(table);
  register_discrete_methods(table);
  register_equation_methods(table);
  register_initial_value_methods(table);
  register_initial_equation_methods(table);
  register_initial_range_methods(table);
  register_logging_methods(table);
  register_mass_matrix_methods(table);
  register_mode_methods(table);
  register_observable_methods(table);
  register_derived_parameter_methods(table);
  register_regularization_methods(table);
  register_tolerance_methods(table);
  register_variable_mask_methods(table);
  register_output_methods(table);
  register_zero_crossing_methods(table);
  return true;
}();

}  // namespace

void MethodTable::numeric(TvDsMethodIdTag id, ValuesFcn values, Ground elementType) {
  register_method(registry_, id,
                  AdaptedNumericMethodBuilder(std::move(values), elementType, DsMethodComposition{id}));
}

// Unlike the overload above, this one hands the accepted ground types to the builder.
void MethodTable::numeric(TvDsMethodIdTag id, ValuesFcn values, Ground elementType,
                          mf::core::TypeSet accepted) {
  register_method(
      registry_, id,
      AdaptedNumericMethodBuilder(std::move(values), elementType, accepted, DsMethodComposition{id}));
}

void MethodTable::real(TvDsMethodIdTag id, ValuesFcn values) {
  register_method(registry_, id, AdaptedRealMethodBuilder(std::move(values), DsMethodComposition{id}));
}

void MethodTable::sparse(TvDsMethodIdTag id, MatrixInfoFcn matrixInfo, Coupling coupling,
                         Ground elementType) {
  // The element type goes to both the composition and the builder, so that the parent's own
  // entries and those of the instances have the same type.
  AdaptedSparseMethodBuilder const builder(std::move(matrixInfo),
                                           composition(id, std::move(coupling), elementType), elementType);
  register_method(registry_, id, builder);
}

// The builder has no rows of its own: it differentiates the value of `of`, which reaches it as a
// dependency.
void MethodTable::derivative(TvDsMethodIdTag id, TvDsMethodIdTag of, PairsFcn by, Coupling coupling) {
  AdaptedRealMethodDerivativeBuilderRegular const builder(std::move(by),
                                                          composition(id, std::move(coupling)));
  register_method(registry_, id, builder, of);
}

void MethodTable::extendedDerivative(TvDsMethodIdTag id, TvDsMethodIdTag of, PairsFcn by, Coupling coupling) {
  AdaptedRealMethodDerivativeBuilderExtended const builder(std::move(by),
                                                           composition(id, std::move(coupling)));
  register_method(registry_, id, builder, of);
}

// No method id is passed as a dependency, since the builder lists the mass matrix's entries itself
// from the row maps `of`.
void MethodTable::massDerivative(TvDsMethodIdTag id, RowMapsFcn of, PairsFcn by, Coupling coupling) {
  MassMatrixDerivativeBuilder const builder(std::move(by), {std::move(of)},
                                            composition(id, std::move(coupling)));
  register_method(registry_, id, builder);
}

void MethodTable::pattern(TvDsMethodIdTag id, TvDsMethodIdTag of) {
  register_method(registry_, id, SparseMethodPatternBuilder(), of);
}

// Here `of` is a function that gives the rows from the context, not a method id, so nothing is
// registered as a dependency.
void MethodTable::totalDerivative(TvDsMethodIdTag id, SizedValuesFcn of, PairsFcn by,
                                  bool modeDependenciesOnly, Coupling coupling) {
  register_method(registry_, id,
                  TotalDerivativeBuilder{std::move(of), std::move(by), modeDependenciesOnly,
                                         composition(id, std::move(coupling))});
}

// The rows given here must be those of the derivative itself, in the same order, since the
// instances' entries continue them; `SVPVarsizeExtractor` supplies the columns.
MethodTable::Coupling coupled_derivative(JacobianMethodBuilder::SizedValuesFcn rows) {
  return AdaptedSubsystemRealMatrixInfoFcnRegular(std::move(rows), SVPVarsizeExtractor());
}

// Takes the rows from the first dependency, so it suits only methods that are registered with an
// `of` whose value is the column to differentiate.
MethodTable::Coupling coupled_derivative() {
  return coupled_derivative([](boost::any const& context, DependencyValues const& dependencies) {
    return first_dependency_value(build_context(context), dependencies);
  });
}

// Also reads its rows from the first dependency, but contributes no entries in the instances'
// columns.
MethodTable::Coupling uncoupled_derivative() { return EmptySubsystemMatrixInfo{first_dependency_value}; }

}  // namespace corvanta::compiler::core
