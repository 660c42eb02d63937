#include "method/error_sink.hpp"

#include "mf/messages.hpp"
#include "qbf/identifier.hpp"

namespace corvanta::compiler::core {

void ErrorSink::report(qbf::MessageException error) const {
  if (instance) {
    std::string path = instance->name;
    for (ErrorSink const* above = parent; above && above->instance; above = above->parent)
      path = qbf::join_dotted(above->instance->name, path);
    error.addCause(qbf::MessageException(mf::core::messages::InInstance(path, instance->subsystem)));
  }
  errors->push_back(std::move(error));
}

}  // namespace corvanta::compiler::core
