#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/LogickTokenizer.h"

namespace {

using Names = std::set<std::string>;

bool eval(const std::string& condition, const Names& names) {
    return LogickTokenizer::tokenizeString(condition)->trueInConditions(names);
}

TEST(LogickTokenizer, AbsentOrEmptyConditionIsTrue) {
    EXPECT_TRUE(LogickTokenizer::tokenizeString(std::optional<std::string>())->trueInConditions(Names{}));
    EXPECT_TRUE(eval("", {}));
    EXPECT_EQ(LogickTokenizer::tokenizeString("")->toString(), "YES");
    // Blanks only: a name made of nothing, which never holds.
    EXPECT_FALSE(eval("  \t ", {}));
    EXPECT_FALSE(eval("  \t ", {"a"}));
}

// Each condition against sets that hold and sets that do not.
TEST(LogickTokenizer, TruthTable) {
    struct Case {
        const char* condition;
        Names names;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"a", {}, false},
        {"a", {"a"}, true},
        {"a", {"A"}, false},  // case-sensitive
        {"!a", {}, true},
        {"!a", {"a"}, false},
        {"a & b | c", {"a", "c"}, true},  // a & (b | c)
        {"a & b | c", {"c"}, false},
        {"a | b & c", {"a"}, true},  // a | (b & c)
        {"a | b & c", {"b"}, false},
        {"(a & b) | c", {"c"}, true},
        {"(a & b) | c", {"a"}, false},
        {"(a)", {"a"}, true},
        {"(a | b)", {"b"}, true},
        {"(a | b)", {}, false},
        {"!(a | b) & c", {"c"}, true},
        {"!(a | b) & c", {"a", "c"}, false},
        {"a & !b | c", {"a", "c"}, false},  // a & !(b | c)
        {"a & !b | c", {"a"}, true},
        {"a & ! b", {"a"}, true},  // a blank after "!" of an operand does not matter
        {"level one & RUN_1", {"level one", "RUN_1"}, true},  // blanks inside names stay
        {"\ta\t&\tb ", {"a", "b"}, true},
        // Forms where the text has several groups or nested pairs.
        {"(a) & (b)", {"a", "b"}, true},
        {"(a) & (b)", {"a"}, false},
        {"(a | b) & (c | d)", {"b", "d"}, true},
        {"(a | b) & (c | d)", {"a"}, false},
        {"((a | b))", {"b"}, true},
        {"((a))", {"a"}, true},
        {"!(a | b)", {}, true},
        {"!(a | b)", {"b"}, false},
        {"!(a)", {"a"}, false},
        {"!(a)", {}, true},
        {"(!(a | b))", {}, true},
        {"c & (!(a & b))", {"c", "a"}, true},
        {"((a & b) | (c & d)) & !e", {"c", "d"}, true},
        {"((a & b) | (c & d)) & !e", {"c", "d", "e"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(c.condition, c.names), c.expected) << '"' << c.condition << '"';
    }
}

TEST(LogickTokenizer, PrintedForms) {
    struct Case {
        const char* condition;
        const char* printed;
    };
    const Case cases[] = {
        {"a & !b | c", "(a & !(b | c))"},
        {"a & b | c", "(a & (b | c))"},
        {"(a & b) | c", "((a & b) | c)"},
        {"!a", "!a"},
        {"! a", "! a"},  // a lone operand keeps the blank in its name
        {"!!a", "!!a"},
        {"(a) & (b)", "(a & b)"},
        {"!(a | b)", "!(a | b)"},
        {"((a))", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogickTokenizer::tokenizeString(c.condition)->toString(), c.printed) << c.condition;
    auto lone = LogickTokenizer::tokenizeString("! a");
    EXPECT_TRUE(lone->trueInConditions(Names{"a"}));  // the name is " a", not "a"
    EXPECT_FALSE(lone->trueInConditions(Names{" a"}));
}

TEST(LogickTokenizer, EvaluationStopsEarly) {
    std::vector<std::string> asked;
    auto test = [&](const Names& names) {
        return LogicToken::NameTest([&, names](const std::string& n) {
            asked.push_back(n);
            return names.count(n) != 0;
        });
    };
    EXPECT_FALSE(LogickTokenizer::tokenizeString("a & b")->trueInConditions(test({})));
    EXPECT_EQ(asked, (std::vector<std::string>{"a"}));
    asked.clear();
    EXPECT_TRUE(LogickTokenizer::tokenizeString("a | b")->trueInConditions(test({"a"})));
    EXPECT_EQ(asked, (std::vector<std::string>{"a"}));
    asked.clear();
    EXPECT_TRUE(LogickTokenizer::tokenizeString("a | b")->trueInConditions(test({"b"})));
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b"}));
}

TEST(LogickTokenizer, Helpers) {
    EXPECT_TRUE(LogickTokenizer::hasParenthesis("(a) & (b)"));
    EXPECT_FALSE(LogickTokenizer::hasEnclosingParenthesis("(a) & (b)"));
    EXPECT_TRUE(LogickTokenizer::hasEnclosingParenthesis("((a) & (b))"));
    EXPECT_FALSE(LogickTokenizer::hasParenthesis("(a"));
    EXPECT_TRUE(LogickTokenizer::isUnary(" (a b) "));
    EXPECT_FALSE(LogickTokenizer::isUnary("a|b"));
    EXPECT_EQ(LogickTokenizer::firstNdxOfTopLevelOperator("a & b | c"), 2);
    EXPECT_EQ(LogickTokenizer::firstNdxOfTopLevelOperator("(a & b) | c"), 8);
    EXPECT_EQ(LogickTokenizer::firstNdxOfTopLevelOperator("(a | b)"), 3);
    EXPECT_EQ(LogickTokenizer::firstNdxOfTopLevelOperator("abc"), -1);
    EXPECT_EQ(LogickTokenizer::firstNdxOfTopLevelOperator(""), -1);
}

TEST(LogickTokenizer, MalformedConditionsGiveATreeAndNeverFail) {
    const char* bad[] = {"(a & b", "a) & b", "&", "|", "a &", "& a", "!", "!!", "(", ")", "()", "(&)", "((a | b)", "a | (b"};
    for (const char* text : bad) {
        auto tree = LogickTokenizer::tokenizeString(text);
        ASSERT_TRUE(tree) << text;
        tree->trueInConditions(Names{"a", "b"});
        (void)tree->toString();
    }
    // A stray ")" does not hide the operator that follows it.
    EXPECT_TRUE(eval("a) & b", {"a)", "b"}));
    // An unclosed group is one name, which does not hold.
    EXPECT_FALSE(eval("(a & b", {"a", "b"}));
    // Very deep nesting and long chains are cut at a safe depth.
    std::string deep(5000, '(');
    deep += "a";
    deep += std::string(5000, ')');
    EXPECT_TRUE(eval(deep, {"a"}));
    std::string chain = "a";
    for (int i = 0; i < 2000; ++i) chain += " & a";
    EXPECT_FALSE(eval(chain, {"a"}));  // the part beyond the depth limit is one name
    std::string shortChain = "a";
    for (int i = 0; i < 100; ++i) shortChain += " | b" + std::to_string(i);
    EXPECT_TRUE(eval(shortChain, {"b99"}));
    std::string negations(3000, '!');
    EXPECT_NO_THROW(eval(negations + "(a)", {}));
}

}  // namespace
