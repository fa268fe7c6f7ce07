/*
 * Turns condition texts into LogicToken trees by recursive splitting. parse trims the text and
 * strips whole-text pairs, then makes a name or a negated name or group, or splits at the first
 * top-level operator and parses both sides one level deeper. Each split adds a level, so a chain
 * of more than kMaxDepth operators also ends in one name.
 */
#include "core/LogickTokenizer.h"

#include "platform/Log.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Index of the first "&" or "|" at depth 0 from `from`; -1 when there is none. A stray ")"
// never makes the depth negative, so "a) & b" still splits at its operator.
int topLevelOperator(std::string_view s) {
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth > 0) --depth;
        } else if ((c == '&' || c == '|') && depth == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string_view stripEnclosing(std::string_view s) {
    while (LogickTokenizer::hasEnclosingParenthesis(s)) s = trim(s.substr(1, s.size() - 2));
    return s;
}

RefPtr<LogicToken> nameToken(std::string_view s) { return makeRef<UnaryStringToken>(std::string(s)); }

}  // namespace

bool LogickTokenizer::hasParenthesis(std::string_view text) {
    return text.size() >= 2 && text.front() == '(' && text.back() == ')';
}

bool LogickTokenizer::hasEnclosingParenthesis(std::string_view text) {
    if (!hasParenthesis(text)) return false;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')') {
            // The depth back at zero marks where the first "(" closes; in "(a) & (b)" that is at
            // index 2, not the end, so the pair does not enclose the text.
            if (--depth == 0) return i + 1 == text.size();
        }
    }
    return false;
}

bool LogickTokenizer::isUnary(std::string_view text) {
    std::string_view s = stripEnclosing(trim(text));
    return s.find_first_of("&|") == std::string_view::npos;
}

int LogickTokenizer::firstNdxOfTopLevelOperator(std::string_view text) {
    if (hasEnclosingParenthesis(text)) {
        int inner = topLevelOperator(text.substr(1, text.size() - 2));
        // The search runs inside the pair, so 1 turns its index back into one of `text`: "(a&b)"
        // gives inner 1, answer 2.
        return inner < 0 ? -1 : inner + 1;
    }
    return topLevelOperator(text);
}

RefPtr<LogicToken> LogickTokenizer::tokenizeString(const std::optional<std::string>& text) {
    if (!text) return makeRef<TrueToken>();
    return tokenizeString(std::string_view(*text));
}

RefPtr<LogicToken> LogickTokenizer::tokenizeString(std::string_view text) {
    if (text.empty()) return makeRef<TrueToken>();
    return parse(text, 0);
}

RefPtr<LogicToken> LogickTokenizer::tokenizeSubstring(std::string_view text) { return parse(text, 0); }

RefPtr<LogicToken> LogickTokenizer::parse(std::string_view text, int depth) {
    std::string_view s = stripEnclosing(trim(text));
    if (depth > kMaxDepth) {
        zlog::warn("condition nested too deeply; \"{:.40}...\" is read as one name", s);
        return nameToken(s);
    }
    if (s.find_first_of("&|") == std::string_view::npos) {
        if (!s.empty() && s.front() == '!') {
            std::string_view rest = s.substr(1);
            // A negated group; otherwise the rest is the name, blanks and all.
            if (hasEnclosingParenthesis(trim(rest))) return makeRef<NotOperator>(parse(rest, depth + 1));
            return makeRef<NotOperator>(nameToken(rest));
        }
        return nameToken(s);
    }
    int at = topLevelOperator(s);
    // "!(a | b)" lands here too, since its "|" lies inside its group; the check below makes it
    // Not(parse("(a | b)")).
    if (at < 0) {
        // The operators are all inside groups that do not close.
        if (!s.empty() && s.front() == '!' && hasEnclosingParenthesis(trim(s.substr(1))))
            return makeRef<NotOperator>(parse(s.substr(1), depth + 1));
        // For a text such as "(a & b" no split exists, so the whole text stays one name; the log
        // shows at most 80 characters of it.
        zlog::warn("condition \"{:.80}\" has unbalanced parentheses; it is read as one name", s);
        return nameToken(s);
    }
    // A leading "!" binds only to its own operand: "!a & b" gives And(Not(a), b).
    auto operand = [&](std::string_view part) -> RefPtr<LogicToken> {
        part = trim(part);
        if (!part.empty() && part.front() == '!') return makeRef<NotOperator>(parse(part.substr(1), depth + 1));
        return parse(part, depth + 1);
    };
    // In "a & b | c" the operator is at 2: the left is "a " and the right " b | c" becomes Or(b,
    // c).
    RefPtr<LogicToken> left = operand(s.substr(0, static_cast<size_t>(at)));
    RefPtr<LogicToken> right = operand(s.substr(static_cast<size_t>(at) + 1));
    if (s[static_cast<size_t>(at)] == '|') return makeRef<OrOperator>(std::move(left), std::move(right));
    return makeRef<AndOperator>(std::move(left), std::move(right));
}
