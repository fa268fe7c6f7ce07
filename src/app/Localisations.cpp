/*
 * Holds the game's translated texts for one language and looks them up by a normalised English
 * key. The texts are read once, from the bundle's localisations_escaped.csv, on the first call to
 * instance(). The table is checked as UTF-8 and cut into records and fields. Each record's column
 * for the chosen language is stored under its lowercased English text. translate normalises the
 * asked text the same way, through sanitizeTranslated, and upper-cases the hit. The language comes
 * from the environment's locale variables through findLanguageNdx, and English skips the table
 * entirely. Case is mapped one code point at a time by the UTF-8 helpers here.
 */
#include "app/Localisations.h"

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale.h>

#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// Indexed by language number: a language's translation sits in field number index + 1 of each
// record, and the index also selects its fontSizesDicts_ entry.
const char* const kLanguageCodes[Localisations::kLanguageCount] = {"en", "it", "pt", "fr", "de",
                                                                   "zh", "es", "ja", "ko", "ru"};

RefPtr<Localisations>& current() {
    static RefPtr<Localisations> instance;
    return instance;
}

// Splits at every occurrence of a separator; n separators give n + 1 parts.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    // "a***b" gives "a" and "b"; a trailing separator adds an empty last part.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t start = 0;
    while (true) {
        size_t at = text.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// Decodes one UTF-8 sequence at `i`; -1 for an invalid one (which then counts as one byte).
long decodeAt(std::string_view s, size_t i, size_t& length) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // The length is set to 1 first, so every invalid sequence advances by one byte.
    length = 1;
    if (c < 0x80) return c;
    int extra;
    long cp;
    long minimum;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + static_cast<size_t>(extra) >= s.size()) return -1;
    for (int k = 1; k <= extra; ++k) {
        unsigned char n = byte(i + k);
        if ((n & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (n & 0x3F);
    }
    // Rejects overlong forms (0xC0 0x80 for 0), values past 0x10FFFF and UTF-16 surrogates, so a
    // decoded value is always one that encode can write back.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    length = static_cast<size_t>(extra) + 1;
    return cp;
}

void encode(long cp, std::string& out) {
    // Expects a valid scalar value; the branches pick 1 to 4 bytes by its size.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t length;
        if (decodeAt(s, i, length) < 0) return false;
        i += length;
    }
    return true;
}

locale_t utf8Locale() {
    // Made once; when the system has no C.UTF-8 locale it is null, and non-ASCII letters keep
    // their case.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

template <class Map>
std::string mapCase(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length;
        long cp = decodeAt(text, i, length);
        if (cp < 0) {
            out += text[i];  // not UTF-8: kept as it is
        } else {
            encode(map(cp), out);
        }
        i += length;
    }
    return out;
}

}  // namespace

std::string Localisations::toLower(std::string_view text) {
    return mapCase(text, [](long cp) -> long {
        // ASCII is mapped without the locale, so it changes case even when the UTF-8 locale is
        // missing.
        if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
        locale_t loc = utf8Locale();
        return loc ? static_cast<long>(towlower_l(static_cast<wint_t>(cp), loc)) : cp;
    });
}

std::string Localisations::toUpper(std::string_view text) {
    return mapCase(text, [](long cp) -> long {
        if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
        locale_t loc = utf8Locale();
        return loc ? static_cast<long>(towupper_l(static_cast<wint_t>(cp), loc)) : cp;
    });
}

Localisations* Localisations::instance() {
    // Built on first use only; setInstance replaces it without reading the bundle.
    if (!current()) {
        int ndx = findLanguageNdx();
        std::optional<std::string> table;
        if (auto path = Files::bundlePath("localisations_escaped", "csv")) {
            table = Files::readText(*path);
            if (!table) zlog::error("texts: cannot read {}", path->string());
        } else if (ndx != 0) {
            zlog::error("texts: the bundle has no localisations_escaped.csv; texts stay empty");
        }
        current() = makeRef<Localisations>(ndx, table);
    }
    return current().get();
}

void Localisations::setInstance(RefPtr<Localisations> localisations) { current() = std::move(localisations); }

Localisations::Localisations(int languageNdx, const std::optional<std::string>& tableText) {
    for (int i = 0; i < kLanguageCount; ++i) supportedLanguages_[kLanguageCodes[i]] = i;
    // An out-of-range index falls back to English, which then reads no table.
    if (languageNdx < 0 || languageNdx >= kLanguageCount) {
        zlog::warn("texts: language index {} is not supported; using English", languageNdx);
        languageNdx = 0;
    }
    languageNdx_ = languageNdx;
    inEnglish_ = languageNdx == 0;
    if (inEnglish_) return;
    if (tableText) readTable(*tableText);
    // Non-English instances also get a fixed font size of 12 for the key "tap" in language 9 (ru).
    fontSizesDicts_[9]["tap"] = 12;
}

void Localisations::readTable(const std::string& table) {
    // A table with any invalid sequence is dropped whole, so every translation comes back empty.
    if (!isValidUtf8(table)) {
        zlog::error("texts: localisations_escaped.csv is not valid UTF-8; texts stay empty");
        return;
    }
    std::vector<std::string_view> records = split(table, "***");
    size_t field = static_cast<size_t>(languageNdx_) + 1;
    int short_ = 0;
    // Record 0, whatever precedes the first "***", is skipped. In each record fields[1] is the
    // English key and field index + 1 the translation: for Italian (index 1), "x===Play===Gioca"
    // stores "Gioca" under "play".
    for (size_t r = 1; r < records.size(); ++r) {
        std::vector<std::string_view> fields = split(records[r], "===");
        if (fields.size() < 2 || fields[1].empty()) continue;
        if (fields.size() <= field) {
            ++short_;  // no column for this language: the text stays untranslated
            continue;
        }
        // A later record with the same key overwrites an earlier one, and "---" in a translation
        // becomes a line break.
        texts_[toLower(fields[1])] = replaceAll(fields[field], "---", "\n");
    }
    if (short_ > 0)
        zlog::warn("texts: {} record(s) of localisations_escaped.csv have no column for \"{}\"", short_,
                   kLanguageCodes[languageNdx_]);
    if (records.size() < 2) zlog::warn("texts: localisations_escaped.csv has no records");
}

std::string Localisations::translate(std::string_view text) const {
    if (inEnglish_) return std::string(text);
    auto it = texts_.find(sanitizeTranslated(text));
    // An unknown text translates to an empty string, not to the English text.
    if (it == texts_.end()) return {};
    return toUpper(it->second);
}

LocalisedLabel Localisations::translate(std::string_view text, int fontSize) const {
    return {translate(text), "Thonburi", calcFontSizeFor(text, fontSize)};
}

int Localisations::calcFontSizeFor(std::string_view text, int originalSize) const {
    // A fixed size for the text wins. Otherwise zh, ja and ko shrink by 2 and every other
    // language, English included, by 4, so 20 becomes 18 or 16.
    if (auto size = findSizeForText(text)) return *size;
    switch (languageNdx_) {
    case 5:  // zh
    case 7:  // ja
    case 8:  // ko
        return originalSize - 2;
    default: return originalSize - 4;
    }
}

std::optional<int> Localisations::findSizeForText(std::string_view text) const {
    const auto& sizes = fontSizesDicts_[static_cast<size_t>(languageNdx_)];
    auto it = sizes.find(sanitizeTranslated(text));
    if (it == sizes.end()) return std::nullopt;
    return it->second;
}

std::string Localisations::sanitizeTranslated(std::string_view text) {
    std::string key = toLower(text);
    // Keys are lowercased first, so a trailing ".PNG" is dropped as well, and line breaks become
    // spaces: "Tap\nNOW.PNG" looks up "tap now".
    if (key.size() >= 4 && key.compare(key.size() - 4, 4, ".png") == 0) key.resize(key.size() - 4);
    for (char& c : key)
        if (c == '\n') c = ' ';
    return key;
}

int Localisations::findNdxOfLanguageCode(std::string_view code) {
    size_t dash = code.find('-');
    // Only the part before the first dash counts, and the match is case-sensitive: "pt-BR" gives
    // 2, "PT" gives -1.
    std::string_view base = code.substr(0, dash);
    for (int i = 0; i < kLanguageCount; ++i)
        if (base == kLanguageCodes[i]) return i;
    return -1;
}

int Localisations::findLanguageNdx(const std::vector<std::string>& preferredLanguages) {
    for (const auto& code : preferredLanguages) {
        int ndx = findNdxOfLanguageCode(code);
        // The first supported language in the list wins; when none is supported, English (0) is
        // used.
        if (ndx >= 0) return ndx;
    }
    return 0;
}

int Localisations::findLanguageNdx() { return findLanguageNdx(preferredLanguagesFromEnvironment()); }

std::vector<std::string> Localisations::preferredLanguagesFromEnvironment() {
    // A POSIX locale name "de_AT.UTF-8@euro" becomes the language code "de-AT".
    auto toCode = [](std::string_view locale) {
        locale = locale.substr(0, locale.find_first_of(".@"));
        std::string code(locale);
        for (char& c : code)
            if (c == '_') c = '-';
        return code;
    };
    std::vector<std::string> codes;
    auto env = [](const char* name) -> std::string_view {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    // The locale that decides messages: LC_ALL, else LC_MESSAGES, else LANG.
    std::string_view locale = env("LC_ALL");
    if (locale.empty()) locale = env("LC_MESSAGES");
    if (locale.empty()) locale = env("LANG");
    // LANGUAGE lists the preferred languages in order; it is ignored for the "C" locale.
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        // With only LANG="it_IT.UTF-8" and LANGUAGE="fr:de" set, the list is fr, de, it-IT; the
        // locale itself always comes last when set.
        for (std::string_view item : split(env("LANGUAGE"), ":"))
            if (!item.empty()) codes.push_back(toCode(item));
    }
    if (!locale.empty()) codes.push_back(toCode(locale));
    return codes;
}
