/*
 * Finds the content tests' bundle files in two folders and reads them. The two folders are the
 * generated one, made on first use, and content/ of the source tree. XML property lists go through
 * libplist into an owning handle, string nodes and dictionary keys become std strings, and point,
 * rectangle and line texts become numbers. Every lookup through bundleFile calls generatedDir, so
 * the first lookup in a program runs the content generator.
 */
#include "BundleFixture.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "ContentGenerator.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace bundletest {

const fs::path& generatedDir() {
    // In the program's own temporary folder, which goes with everything in it when the program ends
    // (tests/support/HeadlessEnvironment.cpp). A generator that fails fails the test that asked
    // (GoogleTest reports the exception), and the next test asks again.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "generated_bundle";
        std::error_code ec;
        // Clears what an earlier run left; the error code swallows failures such as the folder not
        // existing yet.
        fs::remove_all(d, ec);
        if (!content::generateAll(d)) throw std::runtime_error("the content generator failed writing " + d.string());
        return d;
    }();
    return dir;
}

fs::path sourceContentDir() { return fs::path(ZENT_SOURCE_DIR) / "content"; }

std::optional<fs::path> bundleFile(const std::string& name) {
    // The generated folder is searched first, so a generated file hides a hand-written one of the
    // same name.
    for (const fs::path& dir : {generatedDir(), sourceContentDir()}) {
        if (fs::is_regular_file(dir / name)) return dir / name;
    }
    return std::nullopt;
}

Plist readPlist(const fs::path& path) {
    auto text = Files::readText(path);
    // An unreadable file gives a handle with a null root, which callers check before using it.
    if (!text) return Plist();
    plist_t root = nullptr;
    plist_from_xml(text->data(), uint32_t(text->size()), &root);
    return Plist(root);
}

std::optional<std::string> str(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char* s = nullptr;
    // libplist hands back its own copy of the text, freed below once it is copied into the
    // std::string.
    plist_get_string_val(node, &s);
    std::string out = s ? s : "";
    free(s);
    return out;
}

std::vector<std::string> keys(plist_t dict) {
    std::vector<std::string> out;
    if (!dict || plist_get_node_type(dict) != PLIST_DICT) return out;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    for (;;) {
        char* key = nullptr;
        plist_t val = nullptr;
        plist_dict_next_item(dict, it, &key, &val);
        // A null key means the iterator has passed the last entry.
        if (!key) break;
        out.emplace_back(key);
        free(key);
    }
    free(it);
    return out;
}

std::optional<std::pair<double, double>> vec(const std::string& text) {
    static const std::regex re(R"(^[\{\(]\s*(-?[0-9.]+(?:e-?[0-9]+)?)\s*,\s*(-?[0-9.]+(?:e-?[0-9]+)?)\s*[\}\)]$)");
    std::smatch m;
    // For example "{1.5, -2}" gives (1.5, -2) and "(3e-2,4)" gives (0.03, 4).
    if (!std::regex_match(text, m, re)) return std::nullopt;
    return std::make_pair(std::stod(m[1]), std::stod(m[2]));
}

std::optional<std::vector<double>> rect(const std::string& text) {
    static const std::regex re(
        R"(^\{\s*\{\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\}\s*,\s*\{\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\}\s*\}$)");
    std::smatch m;
    if (!std::regex_match(text, m, re)) return std::nullopt;
    return std::vector<double>{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

std::vector<std::string> readLines(const fs::path& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Drops a Windows line end so CRLF files give the same lines; a file that will not open
        // gives no lines at all.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

}  // namespace bundletest
