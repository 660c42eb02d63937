#include "method/error_sink.hpp"

#include "mf/messages.hpp"
#include "qbf/identifier.hpp"

namespace corvanta::compiler::core {

void ErrorSink::report(qbf::MessageException error) const {
  if (caller) {
    std::string path = caller->instance;
    for (ErrorSink const* above = parent; above && above->caller; above = above->parent)
      path = qbf::join_dotted(above->caller->instance, path);
    error.addCause(qbf::MessageException(mf::core::messages::InInstance(path, caller->subsystem)));
  }
  errors->push_back(std::move(error));
}

}  // namespace corvanta::compiler::core
