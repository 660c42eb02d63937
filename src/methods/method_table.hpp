#pragma once

#include "registry/adapters.hpp"
#include "registry/dense_composition.hpp"
#include "registry/method_registry.hpp"
#include "registry/sparse_composition.hpp"

namespace corvanta::compiler::core {

/// Registers methods, each with the composition of its own id.
///
/// `coupling` gives the entries that a system's rows have in the columns of a subsystem instance. A matrix
/// whose one column is time needs none, since all systems share that column: it passes `sharedTimeColumn`.
class MethodTable {
 public:
  struct SharedTimeColumn {};

  /// How a matrix goes on in the subsystem instances.
  struct Coupling {
    template <std::invocable<mf::core::SubsystemInstances const&, BuildContext const&,
                             DependencyValues const&, SubsystemMethodInfos const&>
                  F>
    Coupling(F function) : matrixInfo(std::move(function)) {}
    Coupling(SharedTimeColumn) : sharesColumn(true) {}

    SubsystemMatrixInfoFcn matrixInfo;
    bool sharesColumn = false;
  };

  explicit MethodTable(MethodBuildInfoSequenceBuilder& registry) : registry_(registry) {}

  /// A column of `elementType`, from values of any ground type or only of those accepted.
  void numeric(TvDsMethodIdTag id, ValuesFcn values, lang::core::type::Id elementType);
  void numeric(TvDsMethodIdTag id, ValuesFcn values, lang::core::type::Id elementType,
               mf::core::TypeSet accepted);
  /// A real column, of which derivatives can be taken.
  void real(TvDsMethodIdTag id, ValuesFcn values);
  /// A column that is known at compile time. `Builder` is a `ConstantMethodBuilder`.
  template <class Builder>
  void constant(TvDsMethodIdTag id, ValuesFcn values) {
    constant<Builder>(id, std::move(values), DsMethodComposition{id});
  }
  /// The same, composed over the instances by `composition`.
  template <class Builder>
  void constant(TvDsMethodIdTag id, ValuesFcn values, DenseComposition composition) {
    register_method(registry_, id, Builder(std::move(values), std::move(composition)));
  }

  /// The stored entries of a matrix.
  void sparse(TvDsMethodIdTag id, MatrixInfoFcn matrixInfo, Coupling coupling,
              lang::core::type::Id elementType = lang::core::type::Id::real);
  /// The stored entries of the derivative of the real method `of`.
  void derivative(TvDsMethodIdTag id, TvDsMethodIdTag of, PairsFcn by, Coupling coupling);
  /// The same, in the rows that are affine in the nonlinear intermediates.
  void extendedDerivative(TvDsMethodIdTag id, TvDsMethodIdTag of, PairsFcn by, Coupling coupling);
  /// The stored entries of the derivative of the stored entries of a mass matrix.
  void massDerivative(TvDsMethodIdTag id, RowMapsFcn of, PairsFcn by, Coupling coupling);
  /// The pattern of the matrix method `of`.
  void pattern(TvDsMethodIdTag id, TvDsMethodIdTag of);
  /// The pattern of a total derivative; see `TotalDerivativeBuilder`.
  void totalDerivative(TvDsMethodIdTag id, SizedValuesFcn of, PairsFcn by, bool modeDependenciesOnly,
                       Coupling coupling);

 private:
  MethodBuildInfoSequenceBuilder& registry_;
};

// The words of the rows.
using Ground = lang::core::type::Id;
inline constexpr MethodTable::SharedTimeColumn sharedTimeColumn;
inline constexpr ExtractPairs<TV_DS_INPUT_STATES> byStates;
inline constexpr ExtractPairs<TV_DS_INPUT_INPUTS> byInputs;
inline constexpr ExtractPairs<TV_DS_INPUT_TIME> byTime;
inline constexpr ExtractPairs<TV_DS_INPUT_REAL_DISCRETES> byDiscretes;
inline constexpr ExtractPairs<TV_DS_INPUT_DELAYED> byDelayed;
inline constexpr ExtractPairs<TV_DS_INPUT_REAL_PARAMETERS> byParameters;
inline constexpr mf::core::TypeSet booleans(Ground::boolean);
inline constexpr mf::core::TypeSet reals(Ground::real);
inline constexpr mf::core::TypeSet cardinals = mf::core::TypeSet::cardinalTypes();

/// The coupling of the derivative of a real method by the states; by default its rows are what that method
/// hands to its dependents.
MethodTable::Coupling coupled_derivative(JacobianMethodBuilder::SizedValuesFcn rows);
MethodTable::Coupling coupled_derivative();
/// The coupling of its derivative by anything else, which the parent cannot name.
MethodTable::Coupling uncoupled_derivative();

// The families of methods, each in a file of its own, in the order in which they are registered.
void register_assert_methods(MethodTable& table);
void register_constraint_methods(MethodTable& table);
void register_delay_methods(MethodTable& table);
void register_discrete_methods(MethodTable& table);
void register_equation_methods(MethodTable& table);
void register_initial_value_methods(MethodTable& table);
void register_initial_equation_methods(MethodTable& table);
void register_initial_range_methods(MethodTable& table);
void register_logging_methods(MethodTable& table);
void register_mass_matrix_methods(MethodTable& table);
void register_mode_methods(MethodTable& table);
void register_observable_methods(MethodTable& table);
void register_derived_parameter_methods(MethodTable& table);
void register_regularization_methods(MethodTable& table);
void register_tolerance_methods(MethodTable& table);
void register_variable_mask_methods(MethodTable& table);
void register_output_methods(MethodTable& table);
void register_zero_crossing_methods(MethodTable& table);

}  // namespace corvanta::compiler::core
