/*
 * Turns the text of an AngelCode .fnt file into a CCBMFontConfiguration and caches loaded
 * configurations by file name. parse reads one line at a time. splitLine splits a line into a tag
 * and key=value views, and readInt converts each value and checks its range. Each known tag then
 * fills padding, line metrics, page names, glyphs or kerning pairs. configurationWithFNTFile
 * returns a cached entry if there is one; otherwise it reads the bundle file, parses it and stores
 * the result, so later calls share one object until purgeCachedData empties the map.
 * ccUTF8ToCodepoints turns label text into the code points that glyph and kerning lookups use.
 */
#include "framework/CCBMFontConfiguration.h"

#include <charconv>
#include <cmath>

#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// These caps bound memory and numbers from a malformed file. Every coordinate, size and offset
// must lie within ±kMaxCoord, and page ids run from 0 to kMaxPages - 1.
constexpr int kMaxPages = 64;
constexpr int kMaxGlyphs = 70000;
constexpr int kMaxKernings = 200000;
constexpr int kMaxCoord = 16384;

// The error pointer is optional; when it is null, the caller gets no failure reason.
void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// key=value pairs of one line; values may be quoted (quotes removed).
struct Line {
    // The tag is the first word of the line, taken after any leading spaces, tabs or carriage
    // returns.
    std::string_view tag;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    // The search is linear and the first match wins, so if a key appears twice on a line, the
    // later value is ignored.
    std::optional<std::string_view> get(std::string_view key) const {
        for (auto& [k, v] : pairs)
            if (k == key) return v;
        return std::nullopt;
    }
};

// Example: `char id=65 page="a b"` gives tag "char" and the pairs (id, 65) and (page, a b). Every
// view points into s, so it is only valid while the caller's text lives.
Line splitLine(std::string_view s) {
    Line line;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    };
    skipSpace();
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') ++i;
    line.tag = s.substr(start, i - start);
    while (i < s.size()) {
        skipSpace();
        if (i >= s.size()) break;
        size_t ks = i;
        while (i < s.size() && s[i] != '=' && s[i] != ' ' && s[i] != '\t') ++i;
        std::string_view key = s.substr(ks, i - ks);
        // A word with no '=' is skipped. The loop goes back to skipSpace from the whitespace that
        // ended the word.
        if (i >= s.size() || s[i] != '=') continue;  // a bare word: ignore
        ++i;
        std::string_view value;
        // A quoted value may hold spaces. If the closing quote is missing, the value runs to the
        // end of the line.
        if (i < s.size() && s[i] == '"') {
            size_t vs = ++i;
            while (i < s.size() && s[i] != '"') ++i;
            value = s.substr(vs, i - vs);
            // Steps past the closing quote so that scanning resumes with the next pair.
            if (i < s.size()) ++i;
        } else {
            size_t vs = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') ++i;
            value = s.substr(vs, i - vs);
        }
        line.pairs.emplace_back(key, value);
    }
    return line;
}

// The whole view must be consumed, so "12px" and "" both fail. A value out of the long long range
// also fails, because from_chars reports an error for it.
bool toInt(std::string_view v, long long& out) {
    if (v.empty()) return false;
    auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// Reads key as an integer in [lo, hi]; absent keys give `def`.
bool readInt(const Line& line, std::string_view key, long long lo, long long hi, long long def, long long& out,
             std::string* error) {
    auto v = line.get(key);
    if (!v) {
        out = def;
        return true;
    }
    // On failure, out may already hold the parsed value. Callers stop at the first false, so that
    // value is never used.
    if (!toInt(*v, out) || out < lo || out > hi) {
        setError(error, fmt::format("bad value '{}' for {} on a '{}' line", *v, key, line.tag));
        return false;
    }
    return true;
}

// The map is a function-local static built on first use. Each cached configuration stays alive
// until purgeCachedData clears the map.
std::unordered_map<std::string, RefPtr<CCBMFontConfiguration>>& cache() {
    static std::unordered_map<std::string, RefPtr<CCBMFontConfiguration>> c;
    return c;
}

}  // namespace

// The lead byte sets how many continuation bytes follow. Example: é is C3 A9. C3 gives cp = 0x03
// with one extra byte, then (0x03 << 6) | (0xA9 & 0x3F) = 0xE9.
std::vector<uint32_t> ccUTF8ToCodepoints(std::string_view s) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = uint8_t(s[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { out.push_back(0xFFFD); ++i; continue; }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // On a truncated sequence or a bad continuation byte, one U+FFFD is emitted and only
            // the lead byte is skipped, so the next bytes are read again as new lead bytes. A
            // stray continuation byte, or a byte of 0xF8 or above, takes the final else branch and
            // is replaced the same way.
            if (i + k >= s.size() || (uint8_t(s[i + k]) & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
        }
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        static const uint32_t minFor[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms (for example C0 80, which decodes to 0 below the 0x80 minimum), values
        // above 0x10FFFF and surrogates each become U+FFFD. Unlike malformed sequences, these
        // still consume the whole sequence.
        if (cp < minFor[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

std::optional<CCBMFontConfiguration> CCBMFontConfiguration::parse(std::string_view text, std::string* error) {
    CCBMFontConfiguration conf;
    // The 'common' line is the only required line; without it the whole parse fails at the end.
    bool sawCommon = false;
    // This counts kerning lines, not distinct pairs, so repeated pairs still count toward
    // kMaxKernings.
    int kernings = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may have no trailing newline. A trailing '\r' is dropped because splitLine
        // treats it as whitespace.
        if (end == std::string_view::npos) end = text.size();
        Line line = splitLine(text.substr(pos, end - pos));
        pos = end + 1;
        long long a, b, c, d, e, f, g, h;
        if (line.tag == "info") {
            // Example: padding=1,2,3,4 gives left 4, top 1, right 2, bottom 3. With "1,2", the
            // loop stops once k passes the end, and the missing fields stay 0. An empty field, as
            // in "1," or "1,,2", fails toInt and rejects the file.
            if (auto p = line.get("padding")) {
                int vals[4] = {0, 0, 0, 0};
                size_t k = 0, n = 0;
                std::string_view pv = *p;
                while (n < 4 && k <= pv.size()) {
                    size_t comma = pv.find(',', k);
                    if (comma == std::string_view::npos) comma = pv.size();
                    long long v;
                    if (!toInt(pv.substr(k, comma - k), v) || v < -kMaxCoord || v > kMaxCoord) {
                        setError(error, "bad padding on the 'info' line");
                        return std::nullopt;
                    }
                    vals[n++] = int(v);
                    k = comma + 1;
                }
                conf.padding = {vals[3], vals[0], vals[1], vals[2]};  // file order: up, right, down, left
            }
        } else if (line.tag == "common") {
            // A lineHeight default of -1 can never pass the range check, so it flags that the key
            // is absent. pages defaults to 1.
            if (!readInt(line, "lineHeight", 0, kMaxCoord, -1, a, error) ||
                !readInt(line, "base", -kMaxCoord, kMaxCoord, 0, b, error) ||
                !readInt(line, "scaleW", 0, kMaxCoord, 0, c, error) ||
                !readInt(line, "scaleH", 0, kMaxCoord, 0, d, error) ||
                !readInt(line, "pages", 0, kMaxPages, 1, e, error))
                return std::nullopt;
            if (a < 0) {
                setError(error, "'common' line without lineHeight");
                return std::nullopt;
            }
            conf.commonHeight = int(a);
            conf.base = int(b);
            conf.scaleW = int(c);
            conf.scaleH = int(d);
            // Resizing keeps page names already set for lower ids but drops any beyond the new
            // count, including names from earlier 'page' lines.
            conf.pages.resize(size_t(e));
            sawCommon = true;
        } else if (line.tag == "page") {
            // An id default of -1 marks a missing id. The file name must also be present and
            // non-empty.
            if (!readInt(line, "id", 0, kMaxPages - 1, -1, a, error)) return std::nullopt;
            auto file = line.get("file");
            if (a < 0 || !file || file->empty()) {
                setError(error, "'page' line without id or file");
                return std::nullopt;
            }
            // A page id beyond the declared count grows the vector, so 'pages' acts only as a
            // minimum.
            if (size_t(a) >= conf.pages.size()) conf.pages.resize(size_t(a) + 1);
            conf.pages[size_t(a)] = std::string(*file);
        } else if (line.tag == "char") {
            if (!readInt(line, "id", 0, 0x10FFFF, -1, a, error) || !readInt(line, "x", 0, kMaxCoord, 0, b, error) ||
                !readInt(line, "y", 0, kMaxCoord, 0, c, error) ||
                !readInt(line, "width", 0, kMaxCoord, 0, d, error) ||
                !readInt(line, "height", 0, kMaxCoord, 0, e, error) ||
                !readInt(line, "xoffset", -kMaxCoord, kMaxCoord, 0, f, error) ||
                !readInt(line, "yoffset", -kMaxCoord, kMaxCoord, 0, g, error) ||
                !readInt(line, "xadvance", -kMaxCoord, kMaxCoord, 0, h, error))
                return std::nullopt;
            long long page;
            if (!readInt(line, "page", 0, kMaxPages - 1, 0, page, error)) return std::nullopt;
            if (a < 0) {
                setError(error, "'char' line without id");
                return std::nullopt;
            }
            // The size is checked before the insert, so even a duplicate id is rejected once the
            // table holds kMaxGlyphs entries.
            if (conf.fontDefDictionary.size() >= kMaxGlyphs) {
                setError(error, "too many glyphs");
                return std::nullopt;
            }
            ccBMFontDef def;
            def.charID = uint32_t(a);
            def.rect = CCRect(double(b), double(c), double(d), double(e));
            def.xOffset = int(f);
            def.yOffset = int(g);
            def.xAdvance = int(h);
            def.page = int(page);
            // A later 'char' line with the same id replaces the earlier definition.
            conf.fontDefDictionary[def.charID] = def;
        } else if (line.tag == "kerning") {
            if (!readInt(line, "first", 0, 0x10FFFF, -1, a, error) ||
                !readInt(line, "second", 0, 0x10FFFF, -1, b, error) ||
                !readInt(line, "amount", -kMaxCoord, kMaxCoord, 0, c, error))
                return std::nullopt;
            if (a < 0 || b < 0) {
                setError(error, "'kerning' line without first or second");
                return std::nullopt;
            }
            if (++kernings > kMaxKernings) {
                setError(error, "too many kerning pairs");
                return std::nullopt;
            }
            // The first code point goes in the high 32 bits and the second in the low 32 bits. A
            // repeated pair overwrites the earlier amount.
            conf.kerningDictionary[uint64_t(a) << 32 | uint64_t(b)] = int(c);
        }
        // "chars", "kernings" and unknown lines carry nothing the label needs.
    }
    if (!sawCommon) {
        setError(error, "no 'common' line");
        return std::nullopt;
    }
    // Page 0 is required because atlasName, the image the label draws from, is taken from it.
    if (conf.pages.empty() || conf.pages[0].empty()) {
        setError(error, "no page 0 image");
        return std::nullopt;
    }
    conf.atlasName = conf.pages[0];
    return conf;
}

CCBMFontConfiguration* CCBMFontConfiguration::configurationWithFNTFile(const std::string& fntFile) {
    auto& c = cache();
    // A cache hit returns the same object without reading the file again. Failures are not cached,
    // so each later call retries the load and logs again.
    if (auto it = c.find(fntFile); it != c.end()) return it->second.get();
    auto path = Files::bundlePath(fntFile);
    if (!path) {
        zlog::error("bitmap font {} not found in the bundle", fntFile);
        return nullptr;
    }
    auto text = Files::readText(*path);
    if (!text) {
        zlog::error("bitmap font {} cannot be read", fntFile);
        return nullptr;
    }
    std::string why;
    auto conf = parse(*text, &why);
    if (!conf) {
        zlog::error("bitmap font {} is malformed: {}", fntFile, why);
        return nullptr;
    }
    auto ref = makeRef<CCBMFontConfiguration>(std::move(*conf));
    // The cache's reference keeps the returned pointer valid at least until purgeCachedData runs.
    // Callers that need it longer must hold their own reference.
    c[fntFile] = ref;
    return ref.get();
}

// Configurations still referenced elsewhere survive the purge. The next request for any file reads
// and parses it again.
void CCBMFontConfiguration::purgeCachedData() { cache().clear(); }

int CCBMFontConfiguration::kerningAmount(uint32_t first, uint32_t second) const {
    // The key uses the same packing as parse. A pair that is not in the table gives 0.
    auto it = kerningDictionary.find(uint64_t(first) << 32 | second);
    return it == kerningDictionary.end() ? 0 : it->second;
}

const ccBMFontDef* CCBMFontConfiguration::definition(uint32_t charID) const {
    auto it = fontDefDictionary.find(charID);
    // The pointer refers to the entry inside the map. It stays valid while that entry is not
    // erased and the configuration is alive.
    return it == fontDefDictionary.end() ? nullptr : &it->second;
}
