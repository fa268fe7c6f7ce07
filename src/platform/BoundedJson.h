#pragma once
// A JSON reader for files the game did not necessarily write: the document is built with
// nlohmann's own builder, but the parse stops at the first value nested deeper than `maxDepth` or
// past the first `maxValues` values. A file of nothing but brackets or empty values would
// otherwise take some 30 times its size in memory. `check` applies the same rule without building
// anything, so that a writer can refuse a text its reader would refuse.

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
// What the limits bound, counted as a document is read: every value (a container included) and
// the depth of the open containers.
class Budget {
public:
    explicit Budget(Limits limits) : limits_(limits) {}

    // Why the parse stopped early; empty when it was not stopped by a limit.
    const std::string& limitHit() const { return limitHit_; }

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
    void left() { --depth_; }

private:
    Limits limits_;
    size_t values_ = 0;
    int depth_ = 0;
    std::string limitHit_;
};

class Document : public nlohmann::json_sax<nlohmann::json> {
public:
    Document(nlohmann::json& root, Limits limits) : dom_(root, false), budget_(limits) {}

    const std::string& limitHit() const { return budget_.limitHit(); }

    bool null() override { return budget_.counted() && dom_.null(); }
    bool boolean(bool v) override { return budget_.counted() && dom_.boolean(v); }
    bool number_integer(number_integer_t v) override { return budget_.counted() && dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) override { return budget_.counted() && dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) override {
        return budget_.counted() && dom_.number_float(v, s);
    }
    bool string(string_t& v) override { return budget_.counted() && dom_.string(v); }
    bool binary(binary_t& v) override { return budget_.counted() && dom_.binary(v); }
    bool start_object(std::size_t n) override { return budget_.entered() && dom_.start_object(n); }
    bool key(string_t& k) override { return dom_.key(k); }
    bool end_object() override {
        budget_.left();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) override { return budget_.entered() && dom_.start_array(n); }
    bool end_array() override {
        budget_.left();
        return dom_.end_array();
    }
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::json::exception& e) override {
        return dom_.parse_error(at, token, e);
    }

private:
    nlohmann::detail::json_sax_dom_parser<nlohmann::json> dom_;
    Budget budget_;
};

// The same read with nothing built: the values are counted and dropped.
class Walk : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit Walk(Limits limits) : budget_(limits) {}

    const std::string& limitHit() const { return budget_.limitHit(); }

    bool null() override { return budget_.counted(); }
    bool boolean(bool) override { return budget_.counted(); }
    bool number_integer(number_integer_t) override { return budget_.counted(); }
    bool number_unsigned(number_unsigned_t) override { return budget_.counted(); }
    bool number_float(number_float_t, const string_t&) override { return budget_.counted(); }
    bool string(string_t&) override { return budget_.counted(); }
    bool binary(binary_t&) override { return budget_.counted(); }
    bool start_object(std::size_t) override { return budget_.entered(); }
    bool key(string_t&) override { return true; }
    bool end_object() override {
        budget_.left();
        return true;
    }
    bool start_array(std::size_t) override { return budget_.entered(); }
    bool end_array() override {
        budget_.left();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    Budget budget_;
};

// A NUL byte is nowhere valid in JSON text; nlohmann's reader would take it as the end of the
// input and accept whatever follows it unread, so it is refused first. False, with the cause.
inline bool noNul(std::string_view text, std::string* why) {
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return true;
    if (why) *why = fmt::format("not valid JSON (a NUL byte at offset {})", nul);
    return false;
}
}  // namespace detail

// Parses `text` into `out`. False with the cause in *why ("not valid JSON", or the limit that
// stopped it) when the text is not a JSON document within the limits. A NUL byte anywhere is
// refused (see detail::noNul).
inline bool parse(std::string_view text, nlohmann::json& out, Limits limits, std::string* why) {
    out = nlohmann::json();
    if (!detail::noNul(text, why)) return false;
    detail::Document document(out, limits);
    if (nlohmann::json::sax_parse(text.begin(), text.end(), &document)) return true;
    if (why) *why = document.limitHit().empty() ? "not valid JSON" : document.limitHit();
    out = nlohmann::json();
    return false;
}

// True when parse would take `text` within the same limits, false with the same cause: parse's
// whole rule without building the document, so a writer can check its text at the cost of one
// pass over it before the text replaces a file.
inline bool check(std::string_view text, Limits limits, std::string* why) {
    if (!detail::noNul(text, why)) return false;
    detail::Walk walk(limits);
    if (nlohmann::json::sax_parse(text.begin(), text.end(), &walk)) return true;
    if (why) *why = walk.limitHit().empty() ? "not valid JSON" : walk.limitHit();
    return false;
}

}  // namespace BoundedJson
