#pragma once

#include <string>
#include <vector>

#include <boost/core/noncopyable.hpp>

#include "qbf/instrument.hpp"

namespace test {

/// Records, while it lives, the labels of the profiled steps of one thread in the order in which they start.
class ProfiledLabels : boost::noncopyable {
 public:
  ProfiledLabels() {
    qbf::get_InstrumentManager().instrument([this](auto const& label, auto const& step) {
      labels_.push_back(label.str());
      step();
    });
  }
  ~ProfiledLabels() { qbf::get_InstrumentManager().instrument(previous_); }

  std::vector<std::string> const& operator()() const { return labels_; }

 private:
  qbf::InstrumentManager::Instrument previous_ = qbf::get_InstrumentManager().instrument();
  std::vector<std::string> labels_;
};

}  // namespace test
