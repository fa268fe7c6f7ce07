/*
 * Each operator answers through the same name test its operands get, and toString rebuilds a fully
 * parenthesised text: the tree of "a & b | c" prints as "(a & (b | c))".
 */
#include "core/LogicToken.h"

#include <utility>

UnaryStringToken::UnaryStringToken(std::string value) : value_(std::move(value)) { validateValueString(value_); }

bool UnaryStringToken::trueInConditions(const NameTest& holds) const { return holds(value_); }

AndOperator::AndOperator(RefPtr<LogicToken> left, RefPtr<LogicToken> right)
    : leftToken_(std::move(left)), rightToken_(std::move(right)) {}

bool AndOperator::trueInConditions(const NameTest& holds) const {
    return leftToken_->trueInConditions(holds) && rightToken_->trueInConditions(holds);
}

std::string AndOperator::toString() const {
    return "(" + leftToken_->toString() + " & " + rightToken_->toString() + ")";
}

bool OrOperator::trueInConditions(const NameTest& holds) const {
    return leftToken_->trueInConditions(holds) || rightToken_->trueInConditions(holds);
}

std::string OrOperator::toString() const {
    return "(" + leftToken_->toString() + " | " + rightToken_->toString() + ")";
}

NotOperator::NotOperator(RefPtr<LogicToken> token) : token_(std::move(token)) {}

bool NotOperator::trueInConditions(const NameTest& holds) const { return !token_->trueInConditions(holds); }

// No parentheses are added here; a negated group shows only the ones its operand prints, so the
// tree of "!(a | b)" prints "!(a | b)" and a negated name prints "!a".
std::string NotOperator::toString() const { return "!" + token_->toString(); }
