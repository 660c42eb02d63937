#include "exec/schedule.hpp"

#include <algorithm>
#include <unordered_map>

#include "exec/runtime.hpp"
#include "qbf/sequence_map.hpp"

namespace exec::core {
namespace {

/// From this many elements on, copying a run is quicker than a step for each.
constexpr std::size_t longRun = 16;
constexpr std::uint32_t notKept = UINT32_MAX;

/// Where the result of a routine goes instead of its scratch space: `to`, for the bytes from `from` on.
struct Placement {
  std::size_t from;
  Operand to;
};
using Placements = std::unordered_map<std::uint32_t, Placement>;

/// The routines whose callees can write their results where the goal wants them, by node. Such a result is
/// an array of doubles that the goal takes whole, in order, where no other element goes.
Placements place_results(Graph const& graph, Goal const& goal) {
  Placements placements;
  auto const calleeRoutine = [&](Operand e) -> Routine const* {
    if (e.area != Area::scratch || e.storage != Storage::real) return nullptr;
    Step const& step = graph.nodes()[e.number].step;
    if (step.opcode != Opcode::routine) return nullptr;
    Routine const& routine = graph.routines()[step.detail];
    bool const isStart = e.byteOffset() == routine.result.byteOffset();
    return routine.callee && isStart && !placements.contains(e.number) ? &routine : nullptr;
  };
  for (std::size_t member = 0; member < goal.results.size(); ++member) {
    lang::core::Type const& type = goal.type.isTuple() ? goal.type.members()[member] : goal.type;
    if (storage_of(type.base()) != Storage::real) continue;
    Elements const& elements = goal.results[member];
    for (std::size_t i = 0; i < elements.size(); ++i) {
      Operand const first = elements[i];
      Routine const* const routine = calleeRoutine(first);
      if (!routine) continue;
      std::size_t const count = routine->resultBytes / sizeof(double);
      std::size_t k = 0;
      while (k < count && i + k < elements.size() && elements[i + k] == first + k) ++k;
      if (k < count) continue;
      placements.insert({first.number, {first.byteOffset(), {Area::result, member, Storage::real, i}}});
      i += count - 1;
    }
  }
  return placements;
}

class Scheduler {
 public:
  Scheduler(Graph& graph, Goal const& goal, std::size_t expectedSteps)
      : graph_(graph), placements_(place_results(graph, goal)) {
    steps_.reserve(expectedSteps);
  }

  /// Appends the steps of a node, after those that it needs.
  void run(std::uint32_t id) {
    states_.resize(graph_.nodes().size());
    tasks_.push_back({id, Phase::reach});
    while (!tasks_.empty()) {
      Task const task = tasks_.back();
      tasks_.pop_back();
      carryOut(task.phase, graph_.nodes()[task.id]);
    }
  }

  void write(Elements const& elements, lang::core::type::Id base, std::size_t member) {
    Operand const to(Area::result, member, storage_of(base));
    auto const isInPlace = [&](std::size_t i) { return kept(elements[i]) == to + i; };
    for (std::size_t first = 0; first < elements.size();) {
      if (isInPlace(first)) {
        ++first;
        continue;
      }
      std::size_t end = endOfRun(elements, first, to.storage);
      for (std::size_t i = first + 1; i < end; ++i) end = isInPlace(i) ? i : end;
      if (end - first >= std::min(longRun, elements.size())) {
        Operand const from = source(elements, first, end, base);
        resources_.copies.push_back({kept(from), to + first, (end - first) * size_of(to.storage)});
        first = end;
      } else {
        for (std::size_t const last = std::max(end, first + 1); first < last; ++first)
          store(elements[first], to + first);
      }
    }
  }

  Program finish(Goal const& goal) {
    std::size_t mostArguments = 0;
    std::size_t calleeBytes = 0;
    bool passesSinks = false;
    for (Routine const& routine : resources_.routines) {
      mostArguments = std::max(mostArguments, routine.arguments.size() + (routine.callee ? 1 : 0));
      if (routine.callee) calleeBytes = std::max(calleeBytes, routine.callee->workBytes());
      passesSinks = passesSinks || routine.instance;
    }
    std::size_t const nodeWords = passesSinks ? sizeof(SinkNode) / sizeof(void*) : 0;
    resources_.routineArguments =
        graph_.reserve((mostArguments + nodeWords) * sizeof(void*), Storage::uint64);
    if (passesSinks) resources_.sinkNode = resources_.routineArguments + mostArguments;
    // Callees run one after the other, so they share theirs.
    resources_.calleeScratch = graph_.scratchBytes();
    graph_.reserve(calleeBytes, Storage::boolean);
    resources_.scratchBytes = graph_.scratchBytes();
    resources_.tableArgument = goal.tableArgument;
    resources_.resultIsTuple = goal.type.isTuple();
    return {std::move(steps_), graph_.nodes().size(), graph_.functions(), std::move(lookups_),
            std::make_shared<Resources const>(std::move(resources_))};
  }

 private:
  enum class Phase : std::uint8_t { reach, emit, endWhen, endOnce };
  struct Task {
    std::uint32_t id;
    Phase phase;
  };
  enum class State : std::uint8_t {
    absent,
    conditional,  ///< Its steps are in a block that may not have run.
    done
  };

  void carryOut(Phase phase, Graph::Node const& node) {
    switch (phase) {
      case Phase::reach: return reach(node);
      case Phase::emit: return emit(node);
      case Phase::endWhen: return endBlock({Opcode::end});
      case Phase::endOnce: return endBlock({Opcode::end, onceWords_.at(node.step.id)});
    }
  }

  void reach(Graph::Node const& node) {
    std::uint32_t const id = node.step.id;
    State const state = states_[id];
    if (state == State::done) return;
    bool const isConditional = node.isOrdered && depth_ > 0;
    states_[id] = isConditional ? State::conditional : State::done;
    if (state == State::conditional) {
      return (isConditional ? blocks_ : steps_)
          .push_back({.opcode = Opcode::again, .a = onceWords_.at(id), .id = id});
    }
    if (isConditional && node.isShared) beginOnce(id);

    if (node.step.opcode == Opcode::end) {
      std::span<std::uint32_t const> const members = graph_.members(node);
      for (std::size_t i = members.size(); i-- > 0;) tasks_.push_back({members[i], Phase::reach});
      return;
    }
    tasks_.push_back({id, Phase::emit});
    if (node.step.opcode == Opcode::routine) {
      for (Operand const argument : graph_.routines()[node.step.detail].arguments) need(argument);
    }
    if (gives_value(node.step.opcode)) need(node.step.b);
    need(node.step.a);
  }

  /// An ordered operand is left to the effect that holds it, which has come before.
  void need(Operand operand) {
    if (!operand.isComputed() || states_[operand.number] == State::done) return;
    if (!graph_.nodes()[operand.number].isOrdered) tasks_.push_back({operand.number, Phase::reach});
  }

  void emit(Graph::Node const& node) {
    Step step = node.step;
    if (step.opcode == Opcode::when) {
      tasks_.push_back({step.id, Phase::endWhen});
      tasks_.push_back({std::exchange(step.b, {}).number, Phase::reach});
      ++depth_;
    } else if (step.opcode == Opcode::routine) {
      Routine& routine = graph_.routines()[std::exchange(step.detail, resources_.routines.size())];
      for (Operand& argument : routine.arguments) argument = kept(argument);
      routine.result = kept(routine.result);
      resources_.routines.push_back(std::move(routine));
    } else if (step.opcode == Opcode::lookUp) {
      step.detail = keptLookup(step.detail);
    }
    step.a = kept(step.a);
    step.b = kept(step.b);
    (node.isOrdered && depth_ > 0 ? blocks_ : steps_).push_back(step);
  }

  void beginOnce(std::uint32_t id) {
    Operand const word = graph_.reserve(sizeof(double), Storage::real);
    onceWords_.insert({id, word});
    steps_.push_back({Opcode::store, kept(graph_.literal(0.0)), word});
    blocks_.push_back({.opcode = Opcode::once, .a = word, .id = id});
    tasks_.push_back({id, Phase::endOnce});
    ++depth_;
  }

  void endBlock(Step const& end) {
    blocks_.push_back(end);
    if (--depth_ > 0) return;
    steps_.insert(steps_.end(), blocks_.begin(), blocks_.end());
    blocks_.clear();
  }

  void store(Operand from, Operand to) {
    from = graph_.asReal(from);
    // All effects have happened by now, so the load of what one of them gave may come here.
    if (Graph::Effect const load = graph_.takeEffect(); load != Graph::noEffect) run(load);
    if (from.isComputed() && !graph_.nodes()[from.number].isOrdered) run(from.number);
    steps_.push_back({Opcode::store, kept(from), to});
  }

  /// Where the elements from `first` on stop being constants, or neighbours in memory of this storage.
  std::size_t endOfRun(Elements const& elements, std::size_t first, Storage storage) const {
    Operand const start = elements[first];
    if (elements.isContiguous() && start.storage == storage) return elements.size();
    std::size_t end = first;
    if (graph_.known(start)) {
      while (end < elements.size() && graph_.known(elements[end])) ++end;
    } else if (start.isInArray() && start.storage == storage) {
      while (end < elements.size() && elements[end] == start + (end - first)) ++end;
    }
    return end;
  }

  /// Where a run is copied from.
  Operand source(Elements const& elements, std::size_t first, std::size_t end, lang::core::type::Id base) {
    Operand const start = elements[first];
    if (start.area == Area::scratch && !graph_.nodes()[start.number].isOrdered) run(start.number);
    if (!graph_.known(start) || (elements.isContiguous() && start.storage == storage_of(base))) return start;
    // The second element keeps even a single one in an array, and so in its own storage.
    std::vector<double> values(std::max<std::size_t>(end - first, 2));
    for (std::size_t i = first; i < end; ++i) values[i - first] = *graph_.known(elements[i]);
    return graph_.constant(make_constant(lang::core::matrix_type(values.size(), 1, base), values))[0];
  }

  /// `operand` as the program names it: literals and constants are numbered in the order of their first use,
  /// and a placed result is where it is wanted.
  Operand kept(Operand operand) {
    if (operand.area == Area::scratch) {
      auto const placed = placements_.find(operand.number);
      if (placed == placements_.end()) return operand;
      auto const& [from, to] = placed->second;
      std::size_t const byte = to.byteOffset() + operand.byteOffset() - from;
      return {Area::result, to.number, operand.storage, byte / size_of(operand.storage)};
    }
    if (operand.area == Area::literal) {
      operand.index = keep(operand.index, graph_.literals(), literalNumbers_, resources_.literals);
    } else if (operand.area == Area::constant) {
      operand.number = keep(operand.number, graph_.constants(), constantNumbers_, resources_.constants);
    }
    return operand;
  }

  /// Lookup `i` of the graph as the program numbers it, with its arrays as the program names them.
  std::uint32_t keptLookup(std::size_t i) {
    std::size_t const known = lookups_.size();
    std::uint32_t const number = keep(i, graph_.lookups(), lookupNumbers_, lookups_);
    if (lookups_.size() > known) {
      lookups_.back().grid = kept(lookups_.back().grid);
      lookups_.back().values = kept(lookups_.back().values);
    }
    return number;
  }

  template <class T>
  static std::uint32_t keep(std::size_t i, std::vector<T> const& all, std::vector<std::uint32_t>& numbers,
                            std::vector<T>& used) {
    if (i >= numbers.size()) numbers.resize(all.size(), notKept);
    if (numbers[i] == notKept) {
      numbers[i] = used.size();
      used.push_back(all[i]);
    }
    return numbers[i];
  }

  Graph& graph_;
  Placements const placements_;
  std::vector<Task> tasks_;
  std::vector<State> states_;
  std::vector<Step> steps_;
  /// The open blocks. The pure steps that they need go before them, where later steps can use them too.
  std::vector<Step> blocks_;
  std::size_t depth_ = 0;
  qbf::SequenceMap<std::uint32_t, Operand> onceWords_;
  Resources resources_;
  std::vector<std::uint32_t> literalNumbers_;
  std::vector<std::uint32_t> constantNumbers_;
  std::vector<TableLookup> lookups_;
  std::vector<std::uint32_t> lookupNumbers_;
};

}  // namespace

Program schedule(Graph graph, Goal const& goal) {
  std::size_t expectedSteps = graph.nodes().size();
  for (Elements const& result : goal.results) expectedSteps += result.isContiguous() ? 0 : result.size();
  Scheduler scheduler(graph, goal, expectedSteps);
  if (goal.effect != Graph::noEffect) scheduler.run(goal.effect);
  for (std::size_t member = 0; member < goal.results.size(); ++member) {
    lang::core::Type const& type = goal.type.isTuple() ? goal.type.members()[member] : goal.type;
    scheduler.write(goal.results[member], type.base(), member);
  }
  return scheduler.finish(goal);
}

}  // namespace exec::core
