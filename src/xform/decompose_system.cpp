/*
 * Rewrites a system so that each residual becomes a Join of mass, linear and remaining terms, and
 * can also judge how linear observables are without changing them. A run is a chain of splits:
 * derivatives come off first, then terms with constant coefficients, and what is left is tried
 * with mode and then discrete coefficients to set the flags. The splits that name pieces of
 * intermediates must add them to the working system before the next pass can look them up. Along
 * the way, two sets gather the continuous values of mass terms and of equations that are not
 * affine with constant coefficients.
 */
#include "xform/decompose_system.hpp"

#include <algorithm>

#include "mf/arithmetic.hpp"
#include "mf/passes.hpp"
#include "xform/affine_pieces.hpp"
#include "xform/term_tests.hpp"

namespace mf::core {

using namespace corvanta::compiler::core;
using Level = variability::Id;

namespace {

bool is_present(boost::optional<Expression> const& term) { return term.has_value(); }

// The list has no absent entries and follows the iteration order of `system.observables`. Callers
// rely on both when they match results by index or dereference an entry.
Terms flagged_observables(System const& system, ObservableFlag flag) {
  Terms expressions;
  for (auto const& [path, observable] : system.observables) {
    if (observable.flags.has(flag)) expressions.push_back(observable.expression);
  }
  return expressions;
}

/// The split into states, subsystem values, inputs and time, with coefficients up to `level`.
AffinePieces extract_dynamic_terms(Terms const& inputs, AnalysedSystem const& analysed, Level level,
                                   SecondaryVariableFactory* pieces = nullptr) {
  return extract_affine_pieces(inputs, analysed, variability_at_most(level, analysed.variabilities),
                               is_dynamic_leaf(analysed.system.values), pieces);
}

/// One run of the decomposition, on a system that gains the pieces of its intermediates from pass to pass.
class Decomposition {
 public:
  explicit Decomposition(AnalysedSystem analysed)
      : working_(std::move(analysed)), pieces_(SecondaryVariableFactory::build(working_.system, "piece")) {}

  System run(PathSet& lvVariables, PathSet& slvVariables) {
    // These stay valid to the end, because the passes add values but leave the equations of
    // `working_` alone.
    Terms const residuals = residuals_of(working_.system.equations);
    derivatives_ = keepingPieces(extract_derivative_terms(residuals, working_, &pieces_));
    requireAffineMassTerms(lvVariables, slvVariables);
    // The mass terms are out by now: of der(x) - 3*x, only -3*x is split here.
    constant_ = splitForGood(derivatives_.independentParts);
    decomposeObservables();
    // These two passes only classify, so their pieces need no names.
    switched_ = extract_dynamic_terms(constant_.remainderParts, working_, Level::mode);
    discrete_ = extract_dynamic_terms(switched_.remainderParts, working_, Level::discrete);

    // An equation that is not affine even with mode coefficients gives the continuous values of
    // its whole residual to both sets, while one that needs modes or parameters to be affine gives
    // them to `lvVariables` alone. Thus x*x puts x in both, and p*x with a non-constant parameter
    // p puts it in the first.
    addToBoth(with_remainder(residuals, switched_), lvVariables, slvVariables);
    add_continuous_values(terms_where(residuals, [&](std::size_t i) { return isSwitched(i); }), values(),
                          lvVariables);

    // Copied after the last named pass, so that it holds all the pieces and the split observables.
    System result = working_.system;
    result.equations = {};
    for (std::size_t i = 0; i < residuals.size(); ++i) result.equations.push_back({residual(i), flags(i)});
    return result;
  }

 private:
  Values const& values() const { return working_.system.values; }

  /// Makes the pieces that a pass has named known to the next one.
  AffinePieces keepingPieces(AffinePieces parts) {
    // The pieces go into a copy, so that the sizes below tell whether any were added. If so, the
    // system is analysed anew, as the old types and variabilities do not cover the new paths.
    System system = working_.system;
    pieces_.incorporate(system.values);
    if (system.values.size() != values().size()) {
      working_ = analyse(system, working_.resolver, working_.types.subsystemSymbolTypeFcn());
    }
    return parts;
  }

  /// The split with constant coefficients, whose parts go into the result.
  AffinePieces splitForGood(Terms const& inputs) {
    return keepingPieces(extract_dynamic_terms(inputs, working_, Level::constant, &pieces_));
  }

  void addToBoth(Terms const& terms, PathSet& lvVariables, PathSet& slvVariables) const {
    PathSet used;
    add_continuous_values(terms, values(), used);
    lvVariables.insert(used.begin(), used.end());
    slvVariables.insert(used.begin(), used.end());
  }

  /// The sets gain the values of the mass terms up to the first equation at fault.
  void requireAffineMassTerms(PathSet& lvVariables, PathSet& slvVariables) const {
    Terms const& remainders = derivatives_.remainderParts;
    // Without any remainder this equals the number of equations, so all mass terms count and
    // nothing is thrown. If equation 1 of three is the first at fault, only equation 0 adds its
    // values before the throw.
    std::size_t const fault = std::ranges::find_if(remainders, is_present) - remainders.begin();
    addToBoth(terms_where(derivatives_.affineParts, [&](std::size_t i) { return i < fault; }), lvVariables,
              slvVariables);
    if (fault < remainders.size()) {
      throw unsupported_mass_matrix_exception(
          *remainders[fault], working_.system.notes,
          {"equation", fault, working_.system.equations[fault].expression});
    }
  }

  void decomposeObservables() {
    Terms const expressions = flagged_observables(working_.system, ObservableFlag::decomposed);
    if (expressions.empty()) return;
    AffinePieces const parts = splitForGood(expressions);
    // Counts the flagged observables only, in the order in which the list was made. The loop has
    // to start after the split, which can replace `working_` and its observables with it.
    std::size_t i = 0;
    for (auto& [path, observable] : working_.system.observables) {
      if (!observable.flags.has(ObservableFlag::decomposed)) continue;
      // Read before the expression is overwritten, since the zeros for an absent part take their
      // type from it.
      lang::core::Type const type = working_.types(observable.expression);
      observable.expression = Join({value_or_constant(parts.independentParts[i], type),
                                    value_or_constant(parts.affineParts[i], type)});
      ++i;
    }
  }

  // What the constant split could not place joins the terms without a leaf. For der(x) - 3*x +
  // sin(x) + 1, the mass term is der(x), the linear one -3*x, and the rest 1 + sin(x).
  Expression residual(std::size_t i) const {
    auto const& mass = derivatives_.affineParts[i];
    auto const& linear = constant_.affineParts[i];
    boost::optional<Expression> rest = constant_.independentParts[i];
    if (auto const& remainder = constant_.remainderParts[i]) rest = rest ? *rest + *remainder : *remainder;
    // Every term has the type of the residual, and the first tends to be the smallest.
    lang::core::Type const type = working_.types(mass ? *mass : linear ? *linear : rest.value());
    return Join(
        {value_or_constant(mass, type), value_or_constant(linear, type), value_or_constant(rest, type)});
  }

  /// Whether the terms without a derivative are affine with coefficients that rest on modes or parameters.
  bool isSwitched(std::size_t i) const { return constant_.remainderParts[i] && !switched_.remainderParts[i]; }

  // Adds to the flags that the equation already has. Without a derivative, p*x with a non-constant
  // parameter p gets both, d*x with a discrete d gets the second alone, and x*x gets neither. An
  // equation such as 2*x also gets the second, since nothing is left of it after the constant
  // split.
  Flags flags(std::size_t i) const {
    Flags flags = working_.system.equations[i].flags;
    if (!derivatives_.affineParts[i] && isSwitched(i)) flags.push_back(slf_flag_id());
    if (!discrete_.remainderParts[i]) flags.push_back(switched_linear_flag_id());
    return flags;
  }

  AnalysedSystem working_;
  // Initialised from the system in `working_`, so it has to be declared after it.
  SecondaryVariableFactory pieces_;
  // Each of these passes splits what the one before it left over.
  AffinePieces derivatives_;
  AffinePieces constant_;
  // Of this split and the next, only the remainders are read.
  AffinePieces switched_;
  AffinePieces discrete_;
};

}  // namespace

qbf::ZtId const& slf_flag_id() {
  static qbf::ZtId const id("SLF");
  return id;
}

qbf::ZtId const& switched_linear_flag_id() {
  static qbf::ZtId const id("SWITCHED_LINEAR");
  return id;
}

System DecomposeSystem::operator()(System const& system, PathSet& lvVariables, PathSet& slvVariables) const {
  AnalysedSystem analysed = analyse(system, resolver_, typer_);
  // Runs on the system as given, before anything is rewritten.
  check_system(system, analysed.types);
  return Decomposition(std::move(analysed)).run(lvVariables, slvVariables);
}

System DecomposeSystem::operator()(System const& system) const {
  PathSet lvVariables;
  PathSet slvVariables;
  return (*this)(system, lvVariables, slvVariables);
}

std::pair<bool, bool> DecomposeSystem::observableLinearity(AnalysedSystem const& analysed) {
  Terms const outputs = flagged_observables(analysed.system, ObservableFlag::output);
  auto const areAffine = [&](Level level) {
    return std::ranges::none_of(extract_dynamic_terms(outputs, analysed, level).remainderParts, is_present);
  };
  // What fails with discrete coefficients fails with constant ones too, so the second split is
  // spared. An output 2*x gives {true, true}, p*x with a non-constant parameter p {false, true},
  // and x*x {false, false}; having no outputs counts as affine.
  if (!areAffine(Level::discrete)) return {false, false};
  return {areAffine(Level::constant), true};
}

std::vector<unsigned char> DecomposeSystem::observableStateLinearity(AnalysedSystem const& analysed) {
  Terms const selected = flagged_observables(analysed.system, ObservableFlag::selected);
  AffinePieces const parts =
      extract_affine_pieces(selected, analysed, variability_at_most(Level::constant, analysed.variabilities),
                            is_continuous_leaf(analysed.system.values));
  std::vector<unsigned char> flags;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    // The flag is repeated for each scalar of the observable: an affine vector of three followed
    // by a nonlinear scalar gives 1, 1, 1, 0.
    flags.insert(flags.end(), scalar_count(analysed.types(*selected[i])), !parts.remainderParts[i]);
  }
  return flags;
}

}  // namespace mf::core
