#pragma once
// Parses condition texts such as "a & !(b | c)" into LogicToken trees.
//
// The language has names, "!" (not), "&" (and), "|" (or) and parentheses, with no precedence: a
// text is split at its first operator outside parentheses, so both operators group to the right
// ("a & b | c" is "a & (b | c)"). An absent or empty condition is true. Names are not validated:
// any text without "&" and "|" is a name, blanks included.
//
// Parenthesised groups: a pair is removed only when it encloses the whole text ("(a) & (b)" is
// two operands), any number of enclosing pairs is removed ("((a))" is a), and "!" before a group
// negates the group wherever it stands ("!(a | b)", "!(a)"). Malformed texts never fail: unbalanced
// parentheses or nesting deeper than kMaxDepth leave the rest as one name (false) and log a warning.
#include <optional>
#include <string>
#include <string_view>

#include "core/LogicToken.h"

class LogickTokenizer {
public:
    static constexpr int kMaxDepth = 256;

    // The tree of a condition; a TrueToken when the text is absent or empty.
    static RefPtr<LogicToken> tokenizeString(const std::optional<std::string>& text);
    static RefPtr<LogicToken> tokenizeString(std::string_view text);
    static RefPtr<LogicToken> tokenizeString(const std::string& text) { return tokenizeString(std::string_view(text)); }
    // A null text is an absent condition.
    static RefPtr<LogicToken> tokenizeString(const char* text) {
        return text ? tokenizeString(std::string_view(text)) : tokenizeString(std::optional<std::string>());
    }
    // Parses one operand or expression.
    static RefPtr<LogicToken> tokenizeSubstring(std::string_view text);

    // YES when the text begins with "(" and ends with ")".
    static bool hasParenthesis(std::string_view text);
    // YES when the text's first "(" is closed by its last character.
    static bool hasEnclosingParenthesis(std::string_view text);
    // YES when the trimmed text, without its enclosing pairs, has neither "|" nor "&".
    static bool isUnary(std::string_view text);
    // Index in `text` of the first "&" or "|" outside parentheses (inside, when one pair encloses
    // the whole text), or -1.
    static int firstNdxOfTopLevelOperator(std::string_view text);

private:
    static RefPtr<LogicToken> parse(std::string_view text, int depth);
};
