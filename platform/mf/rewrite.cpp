/*
 * Applies a rule to an expression from the leaves up, by supplying the generic walk with the step
 * that rebuilds a node.
 */
#include "mf/rewrite.hpp"

#include "mf/walk.hpp"

namespace mf::core {

class Rewrite::Walker : public Walk<Walker, Expression> {
 public:
  explicit Walker(Rule const& rule) : rule_(rule) {}
  bool isCheap(Expression const& e, Expression const& result) { return result.address() == e.address(); }
  Expression combine(Expression const& e, std::span<Expression> rewritten) {
    // The rule sees a node only after its operands were replaced, so it can rely on them being
    // finished.
    return rewritten.empty() ? rule_(e) : rule_(operands(e, rewritten));
  }

 private:
  Rule const& rule_;
};

Expression Rewrite::operator()(Expression const& e) const { return walker_.get(rule_).walk(e); }

Expression remove_tags(Expression const& e, TagKind kind) {
  return Rewrite([kind](Expression const& node) {
    auto const* const tag = node.getIf<Tag>();
    // Nested tags of the kind all go: in Tag(Tag(x)) the inner one yields x, then the outer one,
    // rebuilt around x, yields x too.
    return tag && tag->data.id() == kind ? tag->in() : node;
  })(e);
}

}  // namespace mf::core
