#include "method/mode_fcn.hpp"

namespace corvanta::compiler::core {

KvModeFcn& KvModeFcn::get() {
  static KvModeFcn service;
  return service;
}

std::vector<KvModeFcn::Entry> KvModeFcn::entries() const {
  std::lock_guard const lock(mutex_);
  return entries_;
}

void KvModeFcn::clear() {
  std::lock_guard const lock(mutex_);
  entries_.clear();
}

void KvModeFcn::add(Entry entry) {
  std::lock_guard const lock(mutex_);
  std::erase_if(entries_, [&](Entry const& old) { return old.name == entry.name; });
  entries_.push_back(std::move(entry));
}

}  // namespace corvanta::compiler::core
