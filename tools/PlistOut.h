#pragma once
// A small tree of property-list values for the files the content tool writes (sprite-sheet frame
// definitions, the always-active sheet list). Serialised to XML through libplist, keys in the
// order they were added, so the output is byte-for-byte stable.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace content {

class PlistNode {
public:
    using Dict = std::vector<std::pair<std::string, PlistNode>>;
    using Array = std::vector<PlistNode>;

    PlistNode() : value_(Dict{}) {}
    static PlistNode string(std::string s) { PlistNode n; n.value_ = std::move(s); return n; }
    static PlistNode integer(int64_t v) { PlistNode n; n.value_ = v; return n; }
    static PlistNode boolean(bool v) { PlistNode n; n.value_ = v; return n; }
    static PlistNode array() { PlistNode n; n.value_ = Array{}; return n; }
    static PlistNode dict() { return PlistNode(); }

    // Adds a key to a dictionary node (replacing an earlier value of the same key); returns the value.
    PlistNode& set(const std::string& key, PlistNode value);
    // Appends to an array node.
    void append(PlistNode value);

    // XML text of the whole tree.
    std::string toXml() const;

private:
    friend struct PlistBuild;
    std::variant<Dict, Array, std::string, int64_t, bool> value_;
};

// Writes the XML form of `root` to `path`; false (logged) on failure.
bool writePlist(const std::filesystem::path& path, const PlistNode& root);

}  // namespace content
