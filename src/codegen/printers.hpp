#pragma once

#include <span>
#include <string>

#include "codegen/print_context.hpp"

// The ZENTAK texts of expressions. Temporaries are numbered as they are made, so the order in which a printer
// prints its operands is part of the text: no statement may print more than one of them. A printer awaits
// each text it needs in a statement of its own.
namespace corvanta::compiler::core {

/// The way into all printers. Throws `CannotGenerateZENTAKFunctionInternal` for what cannot be written.
std::string print_text(PrintContext& context, Expression const& e);

/// The printer of any expression.
Text print_expression(PrintContext& context, Expression const& e);
/// The name of the temporary that holds `e`.
Text print_temporary(PrintContext& context, Expression const& e);
/// The text of `e` for a printer that writes it several times: its temporary, if it is very long.
Text print_repeatable(PrintContext& context, Expression const& e);
/// The texts of `expressions`, from the first to the last, with `separator` between them.
Text print_list(PrintContext& context, std::span<Expression const> expressions,
                std::string_view separator = ", ");

std::string format_double(double value);
std::string print_constant(lang::core::Constant const& constant);
/// "reshape(text, m, n)".
std::string reshaped(std::string const& text, lang::core::ArraySize const& size);

Text print_operator(PrintContext& context, mf::core::Op const& node);

Text print_block_index(PrintContext& context, mf::core::BlockIndex const& node);
Text print_array_index(PrintContext& context, mf::core::ArrayIndex const& node);
Text print_scalar_index(PrintContext& context, mf::core::ScalarIndex const& node);
Text print_extract(PrintContext& context, mf::core::Extract const& node);

Text print_conditional(PrintContext& context, mf::core::Conditional const& node);
Text print_array_conditional(PrintContext& context, mf::core::ArrayConditional const& node);

std::string print_colon(lang::core::Colon const& node);
std::string print_eye(lang::core::Eye const& node);
std::string print_uniform_array(lang::core::UniformArray const& node);
Text print_cat(PrintContext& context, mf::core::Concatenate const& node);
Text print_join(PrintContext& context, Expression const& join);
Text print_reshape(PrintContext& context, mf::core::Reshape const& node);
Text print_repmat(PrintContext& context, mf::core::Repmat const& node);
Text print_conversion(PrintContext& context, mf::core::Conversion const& node);
Text print_reduction(PrintContext& context, mf::core::Accum const& node);
Text print_extrema(PrintContext& context, mf::core::Extrema const& node);

Text print_call(PrintContext& context, mf::core::Call const& node);
Text print_external_call(PrintContext& context, mf::core::ExternalCall const& node);

}  // namespace corvanta::compiler::core
