/*
 * Builds nested property-list dictionaries from the level settings markup, reading the text one
 * line at a time. toDict finds line ends with lineBreakAt and measures indentation with
 * levelOfString, which uses whiteSpaceAt. keyOfString and valueOfString split each line at its
 * first ": ". Before each entry, a path of open dictionary keys is cut back to that line's level,
 * so the entry goes into the innermost dictionary still open at that depth. Both helpers recognise
 * multi-byte UTF-8 sequences as well as ASCII characters.
 */
#include "level/ZMLReader.h"

#include <vector>

#include "platform/Log.h"

namespace {

// Length in bytes of the horizontal white-space character at `i`, or 0.
size_t whiteSpaceAt(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t') return 1;
    // Bytes past the end read as 0, so the multi-byte checks below never index beyond the view,
    // and a sequence cut short by the end of the text matches nothing.
    auto byte = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    if (c == 0xC2 && byte(1) == 0xA0) return 2;                                   // no-break space
    if (c == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;                // ogham space mark
    if (c == 0xE2 && byte(1) == 0x80 && (byte(2) <= 0x8A || byte(2) == 0xAF) && byte(2) >= 0x80) return 3;
    if (c == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;                // medium mathematical space
    if (c == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;                // ideographic space
    return 0;
}

// Length in bytes of the line break at `i`, or 0.
size_t lineBreakAt(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    auto byte = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    if (c == 0xC2 && byte(1) == 0x85) return 2;
    if (c == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9)) return 3;
    return 0;
}

}  // namespace

std::string_view ZMLReader::stringByTrimmingLeadingWhiteSpace(std::string_view text) {
    size_t i = 0;
    // Steps over whole characters, so a three-byte space advances the index by 3 and the substring
    // never starts inside a sequence.
    while (i < text.size()) {
        size_t n = whiteSpaceAt(text, i);
        if (n == 0) break;
        i += n;
    }
    return text.substr(i);
}

int ZMLReader::levelOfString(std::string_view line) {
    // Counts white-space characters, not bytes, so a three-byte space counts as one. An odd count
    // rounds down: three leading blanks make level 1, four make level 2. A tab counts the same as
    // a blank.
    int count = 0;
    size_t i = 0;
    while (i < line.size()) {
        size_t n = whiteSpaceAt(line, i);
        if (n == 0) break;
        i += n;
        ++count;
    }
    return count / 2;
}

std::string ZMLReader::keyOfString(std::string_view line) {
    // Only the first ": " splits, so a value may itself contain ": ". The key loses its leading
    // white space, but any blanks just before the separator stay part of the key.
    size_t sep = line.find(": ");
    std::string_view key = sep == std::string_view::npos ? line : line.substr(0, sep);
    return std::string(stringByTrimmingLeadingWhiteSpace(key));
}

std::string ZMLReader::valueOfString(std::string_view line) {
    size_t sep = line.find(": ");
    // A line without the separator has an empty value.
    if (sep == std::string_view::npos) return {};
    return std::string(line.substr(sep + 2));
}

bool ZMLReader::isDict(std::string_view line) {
    // Only the exact text "DICT" opens a dictionary; "DICT " with a trailing blank, or "dict",
    // stays a text value.
    return line.find(": ") != std::string_view::npos && valueOfString(line) == "DICT";
}

PlistValue ZMLReader::toDict(std::string_view text) {
    // Well inside what property lists may hold, so the result can always be written out.
    constexpr size_t kMaxNesting = Plist::kMaxDepth / 2;
    PlistValue result = PlistValue::dict();
    // Keys of the open dictionaries below the result, outermost first.
    std::vector<std::string> path;
    // If a key along the path is missing or no longer a dictionary, the walk stops there and the
    // entry goes into the deepest dictionary it reached.
    auto top = [&]() -> PlistValue& {
        PlistValue* d = &result;
        for (const std::string& key : path) {
            PlistValue* next = d->findMutable(key);
            if (!next || !next->isDict()) break;
            d = next;
        }
        return *d;
    };
    size_t start = 0;
    int lineNumber = 0;
    // `<=` lets a last line with no break after it be read. When the text ends in a break, one
    // more empty line is read and skipped; an empty text gives one empty line.
    while (start <= text.size()) {
        size_t end = start;
        size_t breakLength = 0;
        while (end < text.size() && (breakLength = lineBreakAt(text, end)) == 0) ++end;
        std::string_view line = text.substr(start, end - start);
        // At the end of the text there is no break to step over, so start moves one past the size
        // and the loop ends.
        start = end + (end < text.size() ? breakLength : 1);
        ++lineNumber;
        if (line.empty() || stringByTrimmingLeadingWhiteSpace(line).empty()) continue;
        if (line.find(": ") == std::string_view::npos) {
            zlog::warn("level settings line {}: no \": \" in \"{}\"; skipped", lineNumber, std::string(line.substr(0, 60)));
            continue;
        }
        int level = levelOfString(line);
        // A shallower line closes the dictionaries deeper than it: a line at level 1 with path [a,
        // b] leaves [a]. A line deeper than the open path opens nothing and goes into the current
        // top.
        if (level < static_cast<int>(path.size())) path.resize(static_cast<size_t>(level));
        std::string key = keyOfString(line);
        // Once kMaxNesting dictionaries are open, a "DICT" line is stored as the text "DICT", and
        // the lines indented under it land in the same dictionary as that line.
        if (isDict(line) && path.size() < kMaxNesting) {
            top().set(key, PlistValue::dict());
            path.push_back(key);
        } else {
            top().set(key, PlistValue(valueOfString(line)));
        }
    }
    return result;
}
