#include "PlistOut.h"

#include <plist/plist.h>

#include "ContentFiles.h"

namespace content {

struct PlistBuild {
    static plist_t make(const PlistNode& n) {
        if (auto* d = std::get_if<PlistNode::Dict>(&n.value_)) {
            plist_t dict = plist_new_dict();
            for (const auto& [k, v] : *d) plist_dict_set_item(dict, k.c_str(), make(v));
            return dict;
        }
        if (auto* a = std::get_if<PlistNode::Array>(&n.value_)) {
            plist_t arr = plist_new_array();
            for (const auto& v : *a) plist_array_append_item(arr, make(v));
            return arr;
        }
        if (auto* s = std::get_if<std::string>(&n.value_)) return plist_new_string(s->c_str());
        if (auto* i = std::get_if<int64_t>(&n.value_)) return plist_new_uint(static_cast<uint64_t>(*i));
        return plist_new_bool(std::get<bool>(n.value_) ? 1 : 0);
    }
};

PlistNode& PlistNode::set(const std::string& key, PlistNode value) {
    auto& d = std::get<Dict>(value_);
    for (auto& [k, v] : d) {
        if (k == key) {
            v = std::move(value);
            return v;
        }
    }
    d.emplace_back(key, std::move(value));
    return d.back().second;
}

void PlistNode::append(PlistNode value) { std::get<Array>(value_).push_back(std::move(value)); }

std::string PlistNode::toXml() const {
    plist_t root = PlistBuild::make(*this);
    char* xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(root, &xml, &len);
    std::string out = xml ? std::string(xml, len) : std::string();
    if (xml) plist_to_xml_free(xml);
    plist_free(root);
    return out;
}

bool writePlist(const std::filesystem::path& path, const PlistNode& root) {
    return writeFile(path, root.toXml());
}

}  // namespace content
