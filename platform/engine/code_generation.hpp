#pragma once

#include <map>
#include <string>

namespace torvik_engine {

/// What the engine asks of a code generator. A dynamic system only passes it on.
struct CgParams {
  std::string name;  ///< The stem of the names in the generated code.
};

/// What a code generator hands back.
struct CgResults {
  std::map<std::string, std::string> files;  ///< Their texts, by name.
};

}  // namespace torvik_engine
