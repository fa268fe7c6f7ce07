#pragma once
// Nodes of a parsed condition: names, "!", "&" and "|". A tree is evaluated against the names
// that hold (the events fired so far, the open map states...). Trees are immutable once built.
#include <functional>
#include <set>
#include <string>

#include "platform/Ref.h"

class LogicToken : public Ref {
public:
    // Answers whether a name holds.
    using NameTest = std::function<bool(const std::string&)>;

    virtual bool trueInConditions(const NameTest& holds) const = 0;
    virtual std::string toString() const = 0;

    // The usual case: the names that hold are a set.
    bool trueInConditions(const std::set<std::string>& conditions) const {
        return trueInConditions(NameTest([&](const std::string& name) { return conditions.count(name) != 0; }));
    }
};

// The condition of an absent or empty text: always true.
class TrueToken : public LogicToken {
public:
    using LogicToken::trueInConditions;
    bool trueInConditions(const NameTest&) const override { return true; }
    std::string toString() const override { return "YES"; }
};

class LogickTokenBase : public LogicToken {
public:
    using LogicToken::trueInConditions;
    bool trueInConditions(const NameTest&) const override { return false; }
    std::string toString() const override { return {}; }
    // Names are not restricted: every text is accepted.
    virtual bool validateValueString(const std::string&) const { return true; }
};

// A name: true when it holds (exact, case-sensitive).
class UnaryStringToken : public LogickTokenBase {
public:
    explicit UnaryStringToken(std::string value);
    using LogicToken::trueInConditions;
    bool trueInConditions(const NameTest& holds) const override;
    std::string toString() const override { return value_; }
    const std::string& value() const { return value_; }

private:
    std::string value_;
};

// "&": the right operand is evaluated only when the left holds.
class AndOperator : public LogickTokenBase {
public:
    AndOperator(RefPtr<LogicToken> left, RefPtr<LogicToken> right);
    using LogicToken::trueInConditions;
    bool trueInConditions(const NameTest& holds) const override;
    std::string toString() const override;
    LogicToken* leftToken() const { return leftToken_.get(); }
    LogicToken* rightToken() const { return rightToken_.get(); }

protected:
    RefPtr<LogicToken> leftToken_;
    RefPtr<LogicToken> rightToken_;
};

// "|": the right operand is evaluated only when the left does not hold.
class OrOperator : public AndOperator {
public:
    using AndOperator::AndOperator;
    using LogicToken::trueInConditions;
    bool trueInConditions(const NameTest& holds) const override;
    std::string toString() const override;
};

// "!": the negation of its operand.
class NotOperator : public LogickTokenBase {
public:
    explicit NotOperator(RefPtr<LogicToken> token);
    using LogicToken::trueInConditions;
    bool trueInConditions(const NameTest& holds) const override;
    std::string toString() const override;
    LogicToken* token() const { return token_.get(); }

private:
    RefPtr<LogicToken> token_;
};
