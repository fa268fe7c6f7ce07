// Parses arbitrary bytes as a condition and evaluates the tree against a few name sets.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/LogickTokenizer.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zlog::setLevel(zlog::Level::Silent);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    RefPtr<LogicToken> tree = LogickTokenizer::tokenizeString(text);
    if (!tree) __builtin_trap();
    const std::set<std::string> sets[] = {{}, {"a"}, {"a", "b", "c"}, {std::string(text)}};
    for (const auto& names : sets) tree->trueInConditions(names);
    (void)tree->toString();
    (void)LogickTokenizer::isUnary(text);
    (void)LogickTokenizer::firstNdxOfTopLevelOperator(text);
    return 0;
}
