#include <array>
#include <bit>
#include <string_view>

#include <boost/variant/get.hpp>

#include "compile/records.hpp"
#include "corvanta_ds/messages.hpp"
#include "corvanta_ds/system_method_compiler.hpp"

namespace corvanta::compiler::core {
namespace {

/// Appends the records of a subsystem to a parent's tables, as those of one instance.
class RecordMerger {
 public:
  RecordMerger(StringTable& strings, lang::core::ContainerPath const& instance,
               std::u16string const& instanceNote, std::u16string const& subsystemNote)
      : strings_(strings),
        instance_(instance.str()),
        instanceNote_(qbf::ustring_to_utf8_string(instanceNote)),
        subsystemNote_(qbf::ustring_to_utf8_string(subsystemNote)) {}

  template <class Record>
  void append(std::vector<Record>& table, std::vector<Record> const& records) {
    for (Record record : records) {
      adopt(record);
      append_record(table, record);
    }
  }

  /// Appends records together with the origins that they count into.
  template <class Record>
  void append(std::vector<Record>& table, std::vector<Record> const& records,
              std::vector<OriginRecord>& originTable, std::vector<OriginRecord> const& origins) {
    std::size_t const first = table.size();
    append(table, records);
    for (std::size_t i = first; i < table.size(); ++i) table[i].firstOrigin += originTable.size();
    append(originTable, origins);
  }

 private:
  // Each `adopt` must replace every text of its record, as the subsystem's strings may not outlive the call.

  void adopt(IoRecord& record) {
    record.path = strings_(instance_ + '.' + record.path);
    record.name = strings_(instance_ + '.' + record.name);
    keep(record.unit);
  }

  void adopt(VariableRecord& record) {
    record.description = strings_(insert_instance_prefix(record.description, record.path));
    rename(record.path, record.object);
    keep(record.unit);
  }

  void adopt(DiscreteRecord& record) {
    rename(record.path, record.object);
    keep(record.description);
  }

  void adopt(ObservableRecord& record) {
    rename(record.path, record.object);
    keep(record.unit, record.compUnit, record.description);
  }

  void adopt(ZeroCrossingRecord& record) {
    rename(record.location, record.object);
    keep(record.file);
  }

  void adopt(AssertRecord& record) {
    rename(record.location, record.object);
    keep(record.file, record.message, record.messageId);
  }

  void adopt(EquationRecord& record) {
    rename(record.name, record.object);
    keep(record.unit);
  }

  void adopt(CerRecord& record) { rename(record.name, record.object); }
  void adopt(IcrRecord& record) { rename(record.name, record.object); }

  void adopt(ParameterRecord& record) {
    rename(record.path, record.object);
    keep(record.description);
    // The engine sets only the parameters of the top system.
    record.flag = false;
  }

  void adopt(OriginRecord& record) { keep(record.file); }

  void keep(auto&... texts) { ((texts = strings_(texts)), ...); }

  void rename(char const*& path, char const*& object) {
    path = strings_(qbf::join_dotted(instance_, path));
    object = strings_(replace_note_prefix(object));
  }

  std::string replace_note_prefix(std::string object) const {
    if (object.starts_with(subsystemNote_)) object.replace(0, subsystemNote_.size(), instanceNote_);
    return object;
  }

  /// `description` with the instance before its first mention of the container of `path`.
  std::string insert_instance_prefix(std::string description, std::string_view path) const {
    std::size_t const dot = path.rfind('.');
    std::size_t const at = dot == std::string_view::npos ? dot : description.find(path.substr(0, dot));
    if (at != std::string::npos) description.insert(at, instance_ + '.');
    return description;
  }

  StringTable& strings_;
  std::string instance_;  ///< Never empty.
  std::string instanceNote_;
  std::string subsystemNote_;
};

void add_counts(TvCounts& sum, TvCounts const& addend) {
  using Words = std::array<std::uint64_t, sizeof(TvCounts) / sizeof(std::uint64_t)>;
  auto words = std::bit_cast<Words>(sum);
  auto const added = std::bit_cast<Words>(addend);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] += added[i];
  sum = std::bit_cast<TvCounts>(words);
}

void merge_converted_data(ConvertedData& to, ConvertedData const& from, RecordMerger merger) {
  add_counts(to, from);
  to.outputAnalysisFlag1 = to.outputAnalysisFlag1 && from.outputAnalysisFlag1;
  to.outputAnalysisFlag2 = to.outputAnalysisFlag2 && from.outputAnalysisFlag2;
  to.isScalableBuild = to.isScalableBuild || from.isScalableBuild;

  using Data = ConvertedData;
  auto const merge = [&](auto table) { merger.append(to.*table, from.*table); };
  auto const mergeWithOrigins = [&](auto table, auto origins) {
    merger.append(to.*table, from.*table, to.*origins, from.*origins);
  };
  merge(&Data::inputs);
  merge(&Data::outputs);
  merge(&Data::variableElements);
  merge(&Data::realDiscreteElements);
  merge(&Data::nonRealDiscreteElements);
  merge(&Data::observables);
  mergeWithOrigins(&Data::zeroCrossingElements, &Data::zeroCrossingOrigins);
  mergeWithOrigins(&Data::dynamicAsserts, &Data::dynamicAssertOrigins);
  mergeWithOrigins(&Data::parameterAsserts, &Data::parameterAssertOrigins);
  mergeWithOrigins(&Data::initialAsserts, &Data::initialAssertOrigins);
  mergeWithOrigins(&Data::equationElements, &Data::equationOrigins);
  mergeWithOrigins(&Data::cerElements, &Data::cerOrigins);
  mergeWithOrigins(&Data::icrElements, &Data::icrOrigins);
  for (std::size_t g = 0; g < to.parameterElements.size(); ++g) {
    merger.append(to.parameterElements[g], from.parameterElements[g]);
  }

  // The copies share their elements with the originals, so the pointers hold for them too.
  std::ranges::copy(from.largeConstants, std::back_inserter(to.largeConstants));
  std::ranges::copy(from.largeConstantData, std::back_inserter(to.largeConstantData));
}

}  // namespace

void SystemMethodCompiler::propagateSubsystemData(CompileResult& parent,
                                                  mf::core::SubsystemId const& instance,
                                                  std::u16string const& instanceNote,
                                                  std::u16string const& subsystemNote,
                                                  CompileResult const& subsystem) {
  lang::core::ContainerPath const container = mf::core::from(instance);
  merge_converted_data(
      parent.convertedData, subsystem.convertedData,
      RecordMerger(parent.convertedData.stringTable, container, instanceNote, subsystemNote));

  using logging::core::SystemLoggingSetup;
  auto* const setup = boost::get<SystemLoggingSetup>(&parent.logging);
  if (!setup) throw qbf::MessageException(ds::InvalidScalableBuildLoggingType());
  setup->append(container, boost::get<SystemLoggingSetup>(subsystem.logging));
}

}  // namespace corvanta::compiler::core
