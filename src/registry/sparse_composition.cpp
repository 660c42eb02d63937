#include "registry/sparse_composition.hpp"

#include "method/dense_builders.hpp"
#include "registry/instance_calls.hpp"

namespace corvanta::compiler::core {
namespace {

/// The entries that the parent's rows have in the columns of an instance.
struct Coupling {
  SparseMatrixPOD pattern;
  Expression values;
  /// From a column of the instance's own matrix to that of `pattern`, for its interface variables.
  boost::unordered_map<std::size_t, std::size_t> columnOf;
};

/// Neighbouring entries of a matrix, and the rows that they have in the composed one.
struct ColumnPiece {
  Expression expression;  ///< Empty if there are no rows.
  std::vector<std::int32_t> rows;
};

/// The composed matrix so far.
struct Gathered {
  void append(ColumnPiece const& piece) {
    if (piece.rows.empty()) return;
    pattern.ir.insert(pattern.ir.end(), piece.rows.begin(), piece.rows.end());
    pieces.push_back({piece.expression, piece.rows.size()});
  }

  SizedValues pieces;
  SparseMatrixPOD pattern;
};

ColumnPiece slice_pattern_column(Expression const& values, SparseMatrixPOD const& pattern, std::size_t first,
                                 std::size_t end, std::size_t rowOffset) {
  if (first == end) return {};
  bool const isWhole = end - first == pattern.ir.size();
  ColumnPiece piece{isWhole ? values : mf::core::ArrayIndex(values, Expression(mf::core::Colon(first, end)))};
  for (std::size_t k = first; k < end; ++k) {
    piece.rows.push_back(static_cast<std::int32_t>(pattern.ir[k] + rowOffset));
  }
  return piece;
}

ColumnPiece coupled_entries(Coupling const& coupling, std::size_t instanceColumn) {
  auto const found = coupling.columnOf.find(instanceColumn);
  if (found == coupling.columnOf.end()) return {};
  auto const& starts = coupling.pattern.jc;
  return slice_pattern_column(coupling.values, coupling.pattern, starts.at(found->second),
                              starts.at(found->second + 1), 0);
}

void merge_subsystem_pattern(Gathered& gathered, Coupling const& coupling, Expression const& values,
                             SparseMatrixPOD const& own, bool sharesColumn) {
  SparseMatrixPOD& all = gathered.pattern;
  // The instance's entries are cut only where the parent has some in between, so the pieces are few.
  std::size_t taken = 0;
  if (sharesColumn) {
    all.jc.back() += own.jc.back();
  } else {
    for (std::size_t j = 0; j < own.columns; ++j) {
      ColumnPiece const above = coupled_entries(coupling, j);
      if (!above.rows.empty()) {
        gathered.append(slice_pattern_column(values, own, taken, own.jc[j], all.rows));
        gathered.append(above);
        taken = own.jc[j];
      }
      all.jc.push_back(all.jc.back() + static_cast<std::int32_t>(above.rows.size()) + own.jc[j + 1] -
                       own.jc[j]);
    }
    all.columns += own.columns;
  }
  gathered.append(slice_pattern_column(values, own, taken, own.ir.size(), all.rows));
  all.rows += own.rows;
}

Coupling make_coupling(InstanceCall const& call, MatrixInfo const& matrixInfo, lang::core::type::Id type,
                       IntermediateValues& intermediates) {
  if (matrixInfo.columns.empty()) return {};
  auto const matrix = construct_matrix(matrixInfo, type);
  Coupling coupling{from(matrix.pattern)};
  if (coupling.pattern.ir.empty()) return {};

  coupling.values = add_intermediate(intermediates, qbf::join_dotted(call.resultPath, "rt"), matrix.value,
                                     lang::core::matrix_type(coupling.pattern.ir.size(), 1, type));
  std::size_t column = 0;
  for (auto const& [path, variable] : call.info.ioInfo.interfaceVariables) {
    auto const [first, end] = span(variable.range);
    for (std::size_t position = first; position < end; ++position) coupling.columnOf[position] = column++;
  }
  return coupling;
}

}  // namespace

CompostionResult<SparseMatrixConstructor::SparseMatrix> compose_sparse_subsystem_method(
    qbf::ZtId const& methodName, SparseMatrixConstructor::SparseMatrix const& base,
    SubsystemMatrixInfoFcn const& subsystemMatrixInfo, BuildContext const& context,
    DependencyValues const& dependencies, SubsystemMethodInfos const& infos, bool sharesColumn,
    lang::core::type::Id elementType) {
  if (context.system().subsystemInstances.empty()) {
    return {
        {base.pieces.empty() ? zero_size_array_of_type(elementType) : base.value, base.pieces, base.pattern}};
  }

  IntermediateValues intermediates;
  Gathered gathered{base.pieces, from(base.pattern)};
  bool mayCouple = !sharesColumn;
  for (InstanceCall const& call : instance_calls(methodName, context, infos)) {
    SparseMatrixPOD const& own = call.info.patterns.at(methodName);
    elementType = own.type;
    Expression values;
    if (!own.ir.empty()) {
      values = add_intermediate(intermediates, call.resultPath, call.expression(),
                                lang::core::matrix_type(own.ir.size(), 1, own.type));
    }

    Coupling coupling;
    if (mayCouple) {
      MatrixInfo const info =
          subsystemMatrixInfo(call.subsystem, call.instance, context, dependencies, infos);
      coupling = make_coupling(call, info, own.type, intermediates);
      // Each answer costs a pass over the parent's rows, which is saved once it is known to have no columns.
      mayCouple = !info.columns.empty() || call.info.ioInfo.interfaceVariables.empty();
    }
    merge_subsystem_pattern(gathered, coupling, values, own, sharesColumn);
  }
  return {{concatenate_pieces(gathered.pieces, elementType), gathered.pieces, {from(gathered.pattern)}},
          intermediates};
}

}  // namespace corvanta::compiler::core
