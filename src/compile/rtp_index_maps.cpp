#include <array>

#include <boost/variant/get.hpp>
#include <boost/variant/variant.hpp>

#include "compile/argument_refusals.hpp"
#include "compile/instance_walk.hpp"
#include "compile/messages.hpp"
#include "corvanta_ds/rtp_map_data.hpp"
#include "mf/rewrite.hpp"
#include "mf/search.hpp"

namespace corvanta::compiler::core {
namespace {

using lang::core::Constant;
using mf::core::InstanceArgument;
using Ground = lang::core::type::Id;

/// Where the numbers of a parameter come from.
using Source = boost::variant<Constant, TopRtp>;

/// A parameter of the top system or of one instance.
struct Slot {
  Ground type;
  std::size_t count;
  boost::optional<Source> source;
};
using Slots = qbf::SequenceMap<ValuePath, Slot>;

/// The top system or one instance.
struct Scope {
  std::string path;  ///< From the top.
  Slots parameters;
};

/// The parameters of a compiled system, each class in the order of its input, as yet without sources.
Slots slots_of(SystemIOInfo const& ioInfo) {
  Slots slots;
  // A default `RtpMapData` knows no inputs at all.
  if (ioInfo.inputInfos.empty()) return slots;
  for (Ground const type : lang::core::type::all) {
    auto const& input = ioInfo.inputInfos.at(input_id(mf::core::ValueKind::parameter, type));
    for (auto const& [variable, count] : input.pairs()) {
      slots.insert({variable.get<mf::core::GeneralValuePathVar>().path.get<ValuePath>(), {type, count}});
    }
  }
  return slots;
}

std::size_t count_of(Source const& source) {
  auto const* const slice = boost::get<TopRtp>(&source);
  return slice ? slice->length() : element_count(value_type(boost::get<Constant>(source)));
}

/// The literal that `e` is under its origins and comments, or null.
boost::optional<Constant> literal_of(Expression const& e) {
  using mf::core::TagKind;
  Expression const bare = remove_tags(remove_tags(e, TagKind::origin), TagKind::comment);
  return bare.is<Constant>() ? boost::make_optional(bare.get<Constant>()) : boost::none;
}

/// `constant` as an array.
Constant literal_array(Constant const& constant) {
  lang::core::Type const type = value_type(constant);
  if (type.isTuple()) throw qbf::UnexpectedIndex();
  return type.isArray() ? constant
                        : read_constant(lang::core::matrix_type(1, 1, type.base()), constant.data());
}

/// The path that `e` is, under nodes that leave its elements and their order as they are; or null.
ValuePath const* unchanged_value(Expression const& e) {
  Expression const* inner = &e;
  while (inner->is<mf::core::Tag>() || inner->is<mf::core::ToArray>() || inner->is<mf::core::Reshape>()) {
    inner = &inner->operands().front();
  }
  return inner->getIf<ValuePath>();
}

[[noreturn]] void refuse(InstanceArgument const& argument, resource_core::BaseMsgID message) {
  throw argument_refusal(argument, std::move(message));
}

/// Refuses an argument that is neither a literal nor a parameter. One that uses no value, such as `time`, or
/// several, such as `p + q`, would have been a literal, and one that uses a value of an instance a parameter,
/// so these raise the `qbf::BadGet` that a caller may know them by.
[[noreturn]] void refuse_computed(InstanceArgument const& argument, std::string const& instance) {
  mf::core::PathSet const used = mf::core::UsedValues::topLevelValues(argument.value);
  if (used.size() != 1)
    throw ArgumentOfAnotherKind(typeid(Constant), unsupported_argument(argument, instance));
  if (!used.begin()->getIf<ValuePath>()) refuse_value_of_instance(argument, instance);
  throw unsupported_argument(argument, instance);
}

/// What `argument` passes from the parameters of `holder` to one of the ground type `type` of `instance`.
Source source_of(InstanceArgument const& argument, Ground type, std::string const& instance,
                 Scope const& holder) {
  if (auto const literal = literal_of(argument.value)) return literal_array(*literal);

  ValuePath const* const path = unchanged_value(argument.value);
  Slot const* const passed = path ? holder.parameters.lookup(*path) : nullptr;
  if (!passed) refuse_computed(argument, instance);
  if (passed->type != type) {
    refuse(argument, ds::ArgumentOfWrongType(instance, argument.name, passed->type, type));
  }
  return *passed->source;
}

/// Gives a parameter of `instance` the source that `argument` names.
void bind_argument(InstanceArgument const& argument, Scope& instance, Scope const& holder) {
  auto const found = instance.parameters.find(argument.name);
  if (found == instance.parameters.end()) {
    refuse(argument, ds::ArgumentOfNoParameter(instance.path, argument.name));
  }
  Slot& slot = found->second;
  slot.source = source_of(argument, slot.type, instance.path, holder);
  if (std::size_t const count = count_of(*slot.source); count != slot.count) {
    refuse(argument, ds::ArgumentOfWrongSize(instance.path, argument.name, count, slot.count));
  }
}

/// The refusal of an instance that leaves a parameter of its subsystem without an argument.
class UnsetParameter : public qbf::Cloneable<UnsetParameter, mf::core::ModelError> {
 public:
  using Cloneable::Cloneable;
};

/// Lays the parameters of one system after another into the four flat vectors.
class FlatLayout {
 public:
  /// Where the next parameter of a ground type will start.
  std::size_t size(Ground type) const { return classes_[static_cast<std::size_t>(type)].size; }

  /// Appends a parameter that has its source.
  void append(Slot const& slot) {
    auto& [map, size] = classes_[static_cast<std::size_t>(slot.type)];
    auto const* const slice = boost::get<TopRtp>(&*slot.source);
    (slice ? map.slices[*slice] : map.constants[boost::get<Constant>(*slot.source)]).push_back(size);
    size += slot.count;
  }

  TotalRtpIndexMap finish() && {
    auto& [logical, integer, index, real] = classes_;
    return {.real = std::move(real.map),
            .logical = std::move(logical.map),
            .integer = std::move(integer.map),
            .index = std::move(index.map)};
  }

 private:
  struct Class {
    RtpIndexMap map;
    std::size_t size = 0;
  };
  std::array<Class, lang::core::type::all.size()> classes_;
};

}  // namespace

TopRtp::Body::Body(std::size_t index, std::size_t length) : length(length), index(index) {
  boost::hash_combine(hash, index);
  boost::hash_combine(hash, length);
}

TopRtp::TopRtp(std::size_t index, std::size_t length) : body_(new Body(index, length)) {}

RtpMapData::RtpMapData(mf::core::SystemBundle const& bundle, SystemIOInfo const& topIoInfo,
                       SubsystemIoInfos const& subsystemIoInfos)
    : bundle_(bundle),
      topIoInfo_(topIoInfo),
      subsystemIoInfos_(subsystemIoInfos),
      totalRtpIndexMap_(systemBundleTotalRtpIndexMap()) {}

TotalRtpIndexMap RtpMapData::systemBundleTotalRtpIndexMap() const {
  FlatLayout layout;
  // The top system comes first, so its parameters lie in the flat vectors where they do in the engine's.
  Scope top{"", slots_of(topIoInfo_)};
  for (auto& [path, slot] : top.parameters) {
    slot.source = Source(TopRtp(layout.size(slot.type), slot.count));
    layout.append(slot);
  }
  auto const enter = [&](auto const& id, auto const& instance, Scope const& holder) {
    Scope scope{qbf::join_dotted(holder.path, id.view()),
                slots_of(subsystemIoInfos_.at(instance.subsystemName))};
    for (InstanceArgument const& argument : instance.initList) bind_argument(argument, scope, holder);
    for (auto const& [path, slot] : scope.parameters) {
      if (!slot.source) throw UnsetParameter(ds::MissingArgument(scope.path, path, instance.subsystemName));
      layout.append(slot);
    }
    return scope;
  };
  try {
    walk_instances(bundle_, std::move(top), enter);
  } catch (UnsetParameter const&) {
    // Callers know a missing argument by the error of the lookup that fails; the refusal, which by now has
    // the instance's origin, lies nested in it.
    qbf::throw_missing_key_with_cause();
  }
  return std::move(layout).finish();
}

}  // namespace corvanta::compiler::core
