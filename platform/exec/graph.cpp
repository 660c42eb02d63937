/*
 * Turns requests for values, arrays and routines into nodes, reusing an equal pure node where
 * findOrAppend knows one. Whatever is computed from an ordered node is ordered too; it skips that
 * search and its id joins pending_, in the order of the calls. joinPending turns that list into
 * one effect, which performWhen can put under a condition. Ids are positions in nodes_, and a
 * scratch operand carries the id of the node that fills it, so appends must keep their order where
 * an id is worked out ahead.
 */
#include "exec/graph.hpp"

#include <algorithm>

#include "exec/messages.hpp"
#include "exec/reach.hpp"

namespace exec::core {
namespace {

constexpr std::uint32_t noUser = UINT32_MAX;

/// `count`, if an operand can have that number.
std::uint32_t checked_number(std::size_t count, char const* what) {
  constexpr std::size_t limit = std::size_t{1} << Operand::numberBits;
  if (count >= limit) throw qbf::MessageException(messages::FunctionTooLarge(limit, what));
  return count;
}

}  // namespace

// Compares bit patterns, not values, so 0.0 and -0.0 stay two literals and a NaN finds its own
// earlier entry.
Operand Graph::literal(double value) {
  auto const bits = std::bit_cast<std::uint64_t>(value);
  std::size_t const hash = qbf::hash_mix(0, bits);
  std::size_t index = literalIndex_.find(
      hash, [&](std::size_t i) { return std::bit_cast<std::uint64_t>(literals_[i]) == bits; });
  if (index == qbf::HashIndex::npos) {
    index = literals_.size();
    literals_.push_back(value);
    literalIndex_.insert(hash, index);
  }
  return {Area::literal, 0, Storage::real, index};
}

Elements Graph::constant(lang::core::Constant const& constant) {
  lang::core::Type const type = value_type(constant);
  std::size_t const count = element_count(type);
  if (count == 0) return {};
  if (count == 1) return literal(constant.element(0));
  Operand const first(Area::constant, checked_number(constants_.size(), "arrays"), storage_of(type.base()));
  constants_.push_back(constant);
  return {first, count};
}

Operand Graph::asReal(Operand operand) {
  if (operand.area == Area::constant) return literal(*known(operand));
  return operand.storage == Storage::real ? operand : value({Opcode::load, operand});
}

Operand Graph::compute(Opcode opcode, Operand a, Operand b) {
  a = asReal(a);
  b = asReal(b);
  // One order for both spellings, with a literal last.
  auto const rank = [](Operand x) { return std::pair(x.area == Area::literal, x.bits()); };
  // For 2 + x the literal ranks higher, so the operands swap and findOrAppend meets the same step
  // as for x + 2. This needs asReal first, which turns elements of constant arrays into literals.
  if (is_commutative(opcode) && rank(b) < rank(a)) std::swap(a, b);
  return value({opcode, a, b});
}

Operand Graph::call(ScalarFunction function, Operand a, Operand b) {
  auto const index = static_cast<std::uint32_t>(std::ranges::find(functions_, function) - functions_.begin());
  if (index == functions_.size()) functions_.push_back(function);
  return value({Opcode::call, asReal(a), asReal(b), index});
}

Operand Graph::lookUp(TableLookup const& table, Operand query) {
  std::size_t const hash =
      qbf::hash_mix(qbf::hash_mix(table.grid.bits(), table.values.bits()), table.size * 2 + table.slope);
  std::size_t index = lookupIndex_.find(hash, [&](std::size_t i) { return lookups_[i] == table; });
  if (index == qbf::HashIndex::npos) {
    index = checked_number(lookups_.size(), "tables");
    lookups_.push_back(table);
    lookupIndex_.insert(hash, index);
  }
  return value({Opcode::lookUp, asReal(query), {}, static_cast<std::uint32_t>(index)});
}

std::uint32_t Graph::append(Step step, bool isOrdered) {
  step.id = checked_number(nodes_.size(), "operations");
  nodes_.push_back({step, isOrdered});
  firstUsers_.push_back(noUser);
  return step.id;
}

Operand Graph::value(Step const& step) {
  if (!isOrdered(step.a) && !isOrdered(step.b)) return {Area::value, findOrAppend(step)};
  perform(append(step, true));
  return {Area::value, pending_.back()};
}

std::uint32_t Graph::findOrAppend(Step const& step) {
  auto const matches = [&](std::size_t i) {
    Step const& other = nodes_[i].step;
    return other.opcode == step.opcode && other.a == step.a && other.b == step.b &&
           other.detail == step.detail;
  };
  // Most values have one user. Keeping it beside the value spares a visit to a table that outgrows the cache.
  bool const isSecondLater =
      step.b.area == Area::value && (step.a.area != Area::value || step.b.number > step.a.number);
  // The latest operand is the value with the higher id: of values 3 and 7 it is 7. An equal step
  // would have the same latest operand, so an empty entry proves that there is none and saves the
  // search.
  if (Operand const latest = isSecondLater ? step.b : step.a; latest.area == Area::value) {
    std::uint32_t const user = firstUsers_[latest.number];
    // append may move firstUsers_ as it grows, but an assignment evaluates its right side first,
    // so the entry is located afterwards.
    if (user == noUser) return firstUsers_[latest.number] = append(step, false);
    if (matches(user)) return user;
  }
  // Different steps may share this sum, as 3 + 1 and 4 + 0 do; matches still tells them apart.
  std::size_t const kind = static_cast<std::size_t>(step.opcode) + step.detail;
  std::size_t const hash = qbf::hash_mix(qbf::hash_mix(kind, step.a.bits()), step.b.bits());
  if (std::size_t const id = otherValues_.find(hash, matches); id != qbf::HashIndex::npos) return id;
  otherValues_.insert(hash, append(step, false));
  return nodes_.back().step.id;
}

Operand Graph::reserve(std::size_t bytes, Storage storage, std::size_t producer) {
  Operand const first(Area::scratch, producer, storage, scratchBytes_ / size_of(storage));
  // Rounds up to whole doubles: with 8-byte doubles, 3 bytes take 8. Each block thus starts at a
  // multiple of 8, which the index above counts in elements of `storage`.
  scratchBytes_ += (bytes + sizeof(double) - 1) / sizeof(double) * sizeof(double);
  // The code reaches every byte of it from the start.
  checked_displacement(static_cast<std::int64_t>(scratchBytes_), "bytes to work in");
  return first;
}

Operand Graph::inMemory(Elements const& elements, Storage storage) {
  if (elements.size() == 0) return {};
  Operand const first = elements[0];
  if (!elements.list_) {
    return first.area != Area::value && first.storage == storage ? first : gather(elements, storage);
  }
  Operand& gathered = elements.list_->gathered;
  if (gathered.area == Area::none || gathered.storage != storage) gathered = gather(elements, storage);
  // A gather kept from an earlier call may belong to an effect already taken, perhaps one under a
  // condition, so it must be performed here as well. Just after a new gather this adds nothing,
  // since the same id is last in pending_.
  if (isOrdered(gathered)) perform(gathered.number);
  return gathered;
}

Operand Graph::gather(Elements const& elements, Storage storage) {
  std::vector<Operand> sources(elements.size());
  // asReal may append loads, so it has to finish before the id of the sequence is predicted below.
  // With 10 nodes by then and 3 sources, the stores become 10 to 12 and the sequence 13.
  for (std::size_t i = 0; i < sources.size(); ++i) sources[i] = asReal(elements[i]);
  if (storage == Storage::real && std::ranges::all_of(sources, [&](Operand x) { return !!known(x); })) {
    return constant(
        lang::core::Array<double>({sources.size(), 1}, [&](std::size_t i) { return *known(sources[i]); }))[0];
  }

  bool const ordered = std::ranges::any_of(sources, [&](Operand x) { return isOrdered(x); });
  // The sequence comes right after its stores.
  Operand const first = reserve(sources.size() * size_of(storage), storage, nodes_.size() + sources.size());
  std::vector<std::uint32_t> stores(sources.size());
  for (std::size_t i = 0; i < stores.size(); ++i)
    stores[i] = append({Opcode::store, sources[i], first + i}, ordered);
  std::uint32_t const all = sequence(stores, ordered);
  if (ordered) perform(all);
  return first;
}

Operand Graph::appendRoutine(Routine routine, std::size_t resultBytes, bool hasEffect) {
  bool const ordered =
      hasEffect || std::ranges::any_of(routine.arguments, [&](Operand x) { return isOrdered(x); });
  // The step itself has no operands, so what the arguments depend on shows only in the routine.
  // Its `detail` is the index that the routine takes in routines_ at the end.
  std::uint32_t const id =
      append({.opcode = Opcode::routine, .detail = static_cast<std::uint32_t>(routines_.size())}, ordered);
  routine.result = reserve(resultBytes, Storage::boolean, id);
  routine.resultBytes = resultBytes;
  return routines_.emplace_back(std::move(routine)).result;
}

Operand Graph::run(Routine::Function function, std::vector<Operand> arguments, std::size_t resultBytes) {
  Operand const result = appendRoutine({std::move(function), std::move(arguments)}, resultBytes, false);
  if (isOrdered(result)) perform(result.number);
  return result;
}

Operand Graph::runWhen(Operand condition, Routine::Function function, std::vector<Operand> arguments,
                       std::size_t resultBytes, Executable const* callee,
                       std::shared_ptr<void const> instance) {
  Operand const result = appendRoutine(
      {std::move(function), std::move(arguments), {}, 0, callee, std::move(instance)}, resultBytes, true);
  performWhen(condition, result.number);
  return result;
}

void Graph::performWhen(Operand condition, Effect effect) {
  // An unknown condition compares unequal to 0.0 and passes on to the `when` below. A known NaN is
  // not zero either, so its effect is performed unconditionally.
  if (effect == noEffect || known(condition) == 0.0) return;
  if (known(condition)) return perform(effect);
  hold(effect);
  perform(append({Opcode::when, asReal(condition), {Area::value, effect}}, true));
}

// exchange returns the old isHeld: the first hold leaves isShared false, and each later one sets
// it.
void Graph::hold(Effect effect) { nodes_[effect].isShared = std::exchange(nodes_[effect].isHeld, true); }

std::uint32_t Graph::sequence(std::span<std::uint32_t const> members, bool isOrdered) {
  // Members 4 and 5, added when members_ has 10 entries, are stored as 2, 4, 5 from index 10, and
  // `detail` is 10.
  auto const start = static_cast<std::uint32_t>(members_.size());
  members_.push_back(members.size());
  members_.insert(members_.end(), members.begin(), members.end());
  for (std::uint32_t const member : members) hold(member);
  return append({.opcode = Opcode::end, .detail = start}, isOrdered);
}

Graph::Effect Graph::joinPending() {
  // A single pending effect needs no sequence around it and is returned as it is, without being
  // held.
  Effect const effect = pending_.size() == 1 ? pending_.front() : sequence(pending_, true);
  pending_.clear();
  return effect;
}

}  // namespace exec::core
