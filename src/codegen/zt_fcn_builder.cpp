#include "corvanta_ds/zt_fcn_builder.hpp"

#include <set>
#include <vector>

#include "codegen/printers.hpp"
#include "corvanta_ds/messages.hpp"
#include "mf/search.hpp"
#include "qbf/text.hpp"

namespace corvanta::compiler::core {
namespace {

namespace model = mf::core;

/// The places of what a function cannot compute; an absent one is not known.
using Faults = std::set<boost::optional<model::Origin>>;

struct PrintedOutput {
  std::string text;
  bool hasSeveralRows;
};

constexpr char const* conditionalFunction =
    "function res = conditional(pred, trueBr, falseBr)\n"
    "  if(pred)\n"
    "    res = trueBr;\n"
    "  else\n"
    "    res = falseBr;\n"
    "  end\n"
    "end\n";

model::Propagator custom_propagator(model::Values const& values) {
  return [&values](model::GeneralValuePath const& path) {
    model::Value const& value = known_value(values, path.get<ValuePath>());
    return value.is<model::Mode>() || value.is<model::Intermediate>() ? defining_expression(value) : nullptr;
  };
}

bool is_table_lookup_call(Expression const& e) {
  auto const* const call = e.getIf<model::Call>();
  return call && qbf::to_text(call->function).find("tlu2") != std::string::npos;
}

bool is_empty_constant(Expression const& e) {
  auto const* const constant = e.getIf<lang::core::Constant>();
  return constant && empty(*constant);
}

Faults find_faults(model::Values const& values, Expressions const& outputs) {
  model::UsedValues collect;
  collect.propagator(custom_propagator(values));
  model::PathSet used;
  collect({outputs.begin(), outputs.end()}, used);

  Faults faults;
  auto const isForbidden =
      model::system_selector<true, model::SampleHit, model::Parameter, model::DerivedParameter,
                             model::Discrete, model::Delayed, model::DiscreteExplicit>(values);
  for (model::GeneralValuePath const& path : used) {
    if (isForbidden(path)) faults.insert(origin_of(values.at(path.get<ValuePath>())));
  }
  auto const hasLookup =
      contains_expression(is_table_lookup_call, values, true, model::ce_intermediate_propagator());
  for (Expression const& output : outputs) {
    if (hasLookup(output)) faults.insert(reportable_origin(output));
  }
  return faults;
}

[[noreturn]] void throw_cannot_generate(Faults const& faults, model::Notes const& notes) {
  std::u16string objects;
  for (auto const& origin : faults) {
    if (origin) objects += u'\'' + notes.note(origin->object) + u"'\n";
  }
  throw qbf::MessageException(ds::CannotGenerateZENTAKFunction(objects));
}

/// The statements of the function, between its first line and its "end".
std::string function_body(PrintContext const& context, std::string const& outputName,
                          std::vector<PrintedOutput> const& outputs) {
  std::string text = "\n";
  auto const assign = [&](std::string const& name, std::string const& value) {
    text += "  " + name + " = " + value + ";\n";
  };
  for (std::string const& name : context.definitionOrder) assign(name, context.definitions.at(name));
  text += '\n';

  std::string row;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    std::string const name = outputName + std::to_string(k + 1);
    assign(name, outputs[k].text);
    row += (k == 0 ? "" : " ") + name + (outputs[k].hasSeveralRows ? "(:)'" : "");
  }
  text += '\n';
  assign(outputName + "s", "[" + row + "]");
  return text + '\n';
}

}  // namespace

std::string ZtFcnBuilder::get(std::string const& functionName, std::string const& outputName,
                              Expressions const& outputs, model::Notes const& notes, bool withModes) const {
  if (Faults const faults = find_faults(*values_, outputs); !faults.empty())
    throw_cannot_generate(faults, notes);

  PrintContext context{
      .inputInfo = inputInfo_, .values = *values_, .exprType = *exprType_, .inlineModes = !withModes};
  std::vector<PrintedOutput> printed;
  for (Expression const& output : outputs) {
    if (is_empty_constant(output)) continue;
    // Printing comes first, so that what cannot be written is reported as that even if it is ill-typed too.
    std::string text = print_text(context, output);
    lang::core::Type const type = (*exprType_)(output);
    printed.push_back({std::move(text), type.isArray() && type.size().m() > 1});
  }
  if (printed.empty()) return {};

  return "function " + outputName + "s = " + functionName + (withModes ? "(x,u,t,m)\n" : "(x,u,t)\n") +
         function_body(context, outputName, printed) + "end\n" +
         (context.conditionalUsed ? conditionalFunction : "");
}

}  // namespace corvanta::compiler::core
