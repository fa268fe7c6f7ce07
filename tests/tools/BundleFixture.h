#pragma once
// Shared helpers of the content tests: one generated bundle per test program, plist reading and
// the small text parsers the checks need.
#include <plist/plist.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bundletest {

// The generated part of the bundle, made once a program into its temporary folder (removed with it).
const std::filesystem::path& generatedDir();
// The hand-written part: content/ of the source tree.
std::filesystem::path sourceContentDir();
// A bundle file from either part, or empty when neither holds it.
std::optional<std::filesystem::path> bundleFile(const std::string& name);

// Owning handle of a parsed property list.
struct Plist {
    plist_t root = nullptr;
    Plist() = default;
    explicit Plist(plist_t p) : root(p) {}
    Plist(const Plist&) = delete;
    Plist& operator=(const Plist&) = delete;
    Plist(Plist&& o) noexcept : root(o.root) { o.root = nullptr; }
    ~Plist() { if (root) plist_free(root); }
};
Plist readPlist(const std::filesystem::path& path);

// Text of a string node, or empty optional when the node is missing or not a string.
std::optional<std::string> str(plist_t node);
// Keys of a dictionary node, in file order.
std::vector<std::string> keys(plist_t dict);

// "{x, y}" with any one opening and closing character; empty optional when it does not read.
std::optional<std::pair<double, double>> vec(const std::string& text);
// "{{x,y},{w,h}}".
std::optional<std::vector<double>> rect(const std::string& text);

std::vector<std::string> readLines(const std::filesystem::path& path);

}  // namespace bundletest
