/*
 * Rewrites the derived parameters of a system so that none of their expressions reads another
 * derived parameter. The call operator walks each such expression with one `Recompute`:
 * `definition` tells the walk what stands behind a path, and `combine` gets the rewritten
 * definition back and decides whether a new intermediate takes the path's place. The new
 * intermediates gather in a factory and join the system's values at the end.
 */
#include "method/pre_compilation_xform.hpp"

#include <optional>

#include "mf/secondary.hpp"
#include "mf/walk.hpp"

namespace corvanta::compiler::core {
namespace {

using mf::core::DerivedParameter;

/// Replaces each derived parameter, and each intermediate that rests on one, by a new intermediate that does
/// not.
class Recompute : public mf::core::Walk<Recompute, Expression> {
 public:
  explicit Recompute(mf::core::System const& system) : system_(system) {}

  // A null result makes the path a leaf, which `combine` then sees with empty `results` and leaves
  // as it is.
  Expression const* definition(Expression const& e) {
    auto const* const path = e.getIf<ValuePath>();
    if (!path) return nullptr;
    mf::core::Value const& value = value_of(system_.values, *path);
    return value.is<DerivedParameter>() || value.is<mf::core::Intermediate>() ? defining_expression(value)
                                                                              : nullptr;
  }

  Expression combine(Expression const& e, std::span<Expression> results) {
    auto const* const path = e.getIf<ValuePath>();
    if (!path) return operands(e, results);
    if (results.empty()) return e;

    mf::core::Value const& value = value_of(system_.values, *path);
    // Expressions are compared by address, so the same node coming back means that nothing beneath
    // it was replaced.
    bool const isUnchanged = results.front().address() == defining_expression(value)->address();
    // A derived parameter is replaced even if its definition is unchanged, an intermediate only if
    // something beneath it was. With `b = a + 1` and `a = 2 * p`, walking `b` puts a new
    // intermediate for `2 * p` in the place of `a`.
    if (isUnchanged && !value.is<DerivedParameter>()) return e;
    if (!factory_) factory_ = mf::core::SecondaryVariableFactory::build(system_, "derived_parameter");
    return (*factory_)(mf::core::Intermediate{std::move(results.front()), origin_of(value)});
  }

  /// Null while nothing was replaced.
  mf::core::SecondaryVariableFactory const* factory() const { return factory_ ? &*factory_ : nullptr; }

 private:
  mf::core::System const& system_;
  std::optional<mf::core::SecondaryVariableFactory> factory_;
};

}  // namespace

mf::core::System PreCompilationXform::operator()(mf::core::System system) const {
  // The walk and the loop read this copy, so overwriting entries of `system` cannot change what
  // later expressions are built from.
  mf::core::System const original = system;
  Recompute recompute(original);
  for (auto const& [path, value] : original.values) {
    auto const* const derived = value.getIf<DerivedParameter>();
    if (!derived) continue;
    Expression const recomputed =
        with_notes(original.notes, [&] { return recompute.walk(derived->expression); });
    if (recomputed.address() != derived->expression.address()) {
      system.values.find(path)->second = DerivedParameter{recomputed, derived->origin};
    }
  }
  // The rewritten expressions already refer to the new intermediates, so the system is complete
  // only after this step.
  if (recompute.factory()) recompute.factory()->incorporate(system.values);
  return system;
}

}  // namespace corvanta::compiler::core
