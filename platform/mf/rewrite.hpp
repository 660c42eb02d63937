#pragma once

#include <functional>

#include "mf/memo.hpp"
#include "mf/nodes.hpp"

namespace mf::core {

/// Rebuilds expressions from the leaves up: each node gets its rewritten operands and then goes through the
/// rule, which returns it or its replacement. What does not change stays the same node.
/// One object serves one thread, and changes a node that several of its inputs share only once.
class Rewrite {
 public:
  using Rule = std::function<Expression(Expression const&)>;

  explicit Rewrite(Rule rule) : rule_(std::move(rule)) {}
  Expression operator()(Expression const& e) const;

 private:
  class Walker;
  Rule rule_;
  Memo<Walker> walker_;
};

/// `e` without its tags of one kind.
Expression remove_tags(Expression const& e, TagKind kind);

}  // namespace mf::core
