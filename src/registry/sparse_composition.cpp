#include "registry/sparse_composition.hpp"

#include "method/dense_builders.hpp"
#include "registry/instance_calls.hpp"

namespace corvanta::compiler::core {
namespace {

/// The entries that the parent's rows have in the columns of the interface variables of all instances.
struct Coupling {
  SparseMatrixPOD pattern;
  Expression values;
};

/// From a column of one instance's own matrix to that of the coupling.
using ColumnMap = boost::unordered_map<std::size_t, std::size_t>;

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

ColumnPiece coupled_entries(Coupling const& coupling, ColumnMap const& columns, std::size_t instanceColumn) {
  auto const found = columns.find(instanceColumn);
  if (found == columns.end()) return {};
  auto const& starts = coupling.pattern.jc;
  return slice_pattern_column(coupling.values, coupling.pattern, starts.at(found->second),
                              starts.at(found->second + 1), 0);
}

void merge_subsystem_pattern(Gathered& gathered, Coupling const& coupling, ColumnMap const& columns,
                             Expression const& values, SparseMatrixPOD const& own, bool sharesColumn) {
  SparseMatrixPOD& all = gathered.pattern;
  // The instance's entries are cut only where the parent has some in between, so the pieces are few.
  std::size_t taken = 0;
  if (sharesColumn) {
    all.jc.back() += own.jc.back();
  } else {
    for (std::size_t j = 0; j < own.columns; ++j) {
      ColumnPiece const above = coupled_entries(coupling, columns, j);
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

Coupling make_coupling(qbf::ZtId const& methodName, MatrixInfo const& matrixInfo, lang::core::type::Id type,
                       IntermediateValues& intermediates) {
  if (matrixInfo.columns.empty()) return {};
  auto const matrix = construct_matrix(matrixInfo, type);
  SparseMatrixPOD pattern = from(matrix.pattern);
  if (pattern.ir.empty()) return {};
  Expression const values =
      add_intermediate(intermediates, qbf::join_dotted(subsystem_call_path(methodName, "all").view(), "rt"),
                       matrix.value, lang::core::matrix_type(pattern.ir.size(), 1, type));
  return {std::move(pattern), values};
}

/// The columns of the next instance, which begin at `next`; that is moved past them.
ColumnMap take_columns(SystemIOInfo const& instance, std::size_t& next) {
  ColumnMap columns;
  for (auto const& [path, variable] : instance.interfaceVariables) {
    auto const [first, end] = span(variable.range);
    for (std::size_t position = first; position < end; ++position) columns[position] = next++;
  }
  return columns;
}

}  // namespace

CompostionResult<SparseMatrixConstructor::SparseMatrix> compose_sparse_subsystem_method(
    qbf::ZtId const& methodName, SparseMatrixConstructor::SparseMatrix const& base,
    SubsystemMatrixInfoFcn const& subsystemMatrixInfo, BuildContext const& context,
    DependencyValues const& dependencies, SubsystemMethodInfos const& infos, bool sharesColumn,
    lang::core::type::Id elementType) {
  mf::core::SubsystemInstances const& instances = context.system().subsystemInstances;
  if (instances.empty()) {
    return {
        {base.pieces.empty() ? zero_size_array_of_type(elementType) : base.value, base.pieces, base.pattern}};
  }

  IntermediateValues intermediates;
  Gathered gathered{base.pieces, from(base.pattern)};
  Coupling const coupling =
      sharesColumn ? Coupling()
                   : make_coupling(methodName, subsystemMatrixInfo(instances, context, dependencies, infos),
                                   elementType, intermediates);
  std::size_t nextColumn = 0;
  for (InstanceCall const& call : instance_calls(methodName, context, infos)) {
    SparseMatrixPOD const& own = call.info.patterns.at(methodName);
    elementType = own.type;
    Expression values;
    if (!own.ir.empty()) {
      values = add_intermediate(intermediates, call.resultPath, call.expression(),
                                lang::core::matrix_type(own.ir.size(), 1, own.type));
    }
    ColumnMap const columns =
        coupling.values.empty() ? ColumnMap() : take_columns(call.info.ioInfo, nextColumn);
    merge_subsystem_pattern(gathered, coupling, columns, values, own, sharesColumn);
  }
  return {{concatenate_pieces(gathered.pieces, elementType), gathered.pieces, {from(gathered.pattern)}},
          intermediates};
}

}  // namespace corvanta::compiler::core
