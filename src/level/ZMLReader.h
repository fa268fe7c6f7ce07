#pragma once
// Reads the level settings markup: one "key: value" entry a line, nesting by indentation (every
// two white-space characters are one level); a line whose value is exactly "DICT" opens a nested
// dictionary under its key. Values stay texts.
#include <string>
#include <string_view>

#include "platform/PropertyList.h"

class ZMLReader {
public:
    // The markup as nested dictionaries of texts. Lines without ": " are skipped with a warning;
    // lines of white space alone are skipped. Nesting deeper than the property-list limit is
    // kept as plain text.
    static PlistValue toDict(std::string_view text);
    static int levelOfString(std::string_view line);
    static bool isDict(std::string_view line);
    static std::string keyOfString(std::string_view line);
    static std::string valueOfString(std::string_view line);
    // The text without the horizontal white space at its start (blanks, tabs and the other
    // Unicode space separators).
    static std::string_view stringByTrimmingLeadingWhiteSpace(std::string_view text);
};
