#pragma once
// A JSON reader for files the game did not necessarily write: the document is built with
// nlohmann's own builder, but the parse stops at the first value nested deeper than `maxDepth` or
// past the first `maxValues` values. A file of nothing but brackets or empty values would
// otherwise take some 30 times its size in memory.

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace BoundedJson {

struct Limits {
    size_t maxValues;
    int maxDepth;
};

namespace detail {
class Document : public nlohmann::json_sax<nlohmann::json> {
public:
    Document(nlohmann::json& root, Limits limits) : dom_(root, false), limits_(limits) {}

    // Why the parse stopped early; empty when it was not stopped by a limit.
    const std::string& limitHit() const { return limitHit_; }

    bool null() override { return counted() && dom_.null(); }
    bool boolean(bool v) override { return counted() && dom_.boolean(v); }
    bool number_integer(number_integer_t v) override { return counted() && dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) override { return counted() && dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) override { return counted() && dom_.number_float(v, s); }
    bool string(string_t& v) override { return counted() && dom_.string(v); }
    bool binary(binary_t& v) override { return counted() && dom_.binary(v); }
    bool start_object(std::size_t n) override { return entered() && dom_.start_object(n); }
    bool key(string_t& k) override { return dom_.key(k); }
    bool end_object() override {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) override { return entered() && dom_.start_array(n); }
    bool end_array() override {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::json::exception& e) override {
        return dom_.parse_error(at, token, e);
    }

private:
    bool counted() {
        if (++values_ <= limits_.maxValues) return true;
        limitHit_ = fmt::format("it holds more than {} values", limits_.maxValues);
        return false;
    }
    bool entered() {
        if (!counted()) return false;
        if (++depth_ <= limits_.maxDepth) return true;
        limitHit_ = fmt::format("it nests deeper than {} levels", limits_.maxDepth);
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<nlohmann::json> dom_;
    Limits limits_;
    size_t values_ = 0;
    int depth_ = 0;
    std::string limitHit_;
};
}  // namespace detail

// Parses `text` into `out`. False with the cause in *why ("not valid JSON", or the limit that
// stopped it) when the text is not a JSON document within the limits. A NUL byte is nowhere valid
// in JSON text; nlohmann's reader would take it as the end of the input and accept whatever
// follows it unread, so it is refused first.
inline bool parse(std::string_view text, nlohmann::json& out, Limits limits, std::string* why) {
    out = nlohmann::json();
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        if (why) *why = fmt::format("not valid JSON (a NUL byte at offset {})", nul);
        return false;
    }
    detail::Document document(out, limits);
    if (nlohmann::json::sax_parse(text.begin(), text.end(), &document)) return true;
    if (why) *why = document.limitHit().empty() ? "not valid JSON" : document.limitHit();
    out = nlohmann::json();
    return false;
}

}  // namespace BoundedJson
