#pragma once
// The game's texts in ten languages. The language is chosen once, from the environment's
// preferred languages; in English texts pass through unchanged, otherwise every shown text is
// looked up in the bundle's table "localisations_escaped.csv".
//
// Table format (UTF-8): records separated by "***", the first one a header; fields separated by
// "==="; field 1 is the English text (its lower-case form is the key), fields 2..10 the
// languages "it", "pt", "fr", "de", "zh", "es", "ja", "ko", "ru"; "---" in a translation is a
// line break.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ref.h"

// What a translated label shows: its text, the system font and the adjusted size.
struct LocalisedLabel {
    std::string text;
    std::string fontName;
    int fontSize = 0;
};

class Localisations : public Ref {
public:
    static constexpr int kLanguageCount = 10;

    // The instance, made (and the table read) on first use.
    static Localisations* instance();
    // Replaces the instance: used by tests and tools.
    static void setInstance(RefPtr<Localisations> localisations);

    // A table for the given language index, read from `tableText` (none: the file was missing).
    Localisations(int languageNdx, const std::optional<std::string>& tableText);

    int languageNdx() const { return languageNdx_; }
    bool inEnglish() const { return inEnglish_; }
    const std::map<std::string, int>& supportedLanguages() const { return supportedLanguages_; }
    const std::map<std::string, std::string>& texts() const { return texts_; }

    // In English the text itself; otherwise the table's entry in upper case, or "" when missing.
    std::string translate(std::string_view text) const;
    // The label to show a text: translate() in the font "Thonburi" at calcFontSizeFor().
    LocalisedLabel translate(std::string_view text, int fontSize) const;
    LocalisedLabel translateBasic(std::string_view text) const { return translate(text, 22); }
    int calcFontSizeFor(std::string_view text, int originalSize) const;
    std::optional<int> findSizeForText(std::string_view text) const;

    // The lookup key of a shown text: lower case, a final ".png" removed, line breaks as blanks.
    static std::string sanitizeTranslated(std::string_view text);
    // Index of the part of a language code before its first "-" ("pt-BR" -> 2), or -1.
    static int findNdxOfLanguageCode(std::string_view code);
    // Index of the first supported language of the list, 0 (English) when none.
    static int findLanguageNdx(const std::vector<std::string>& preferredLanguages);
    // The same over the environment's preferred languages (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG).
    static int findLanguageNdx();
    static std::vector<std::string> preferredLanguagesFromEnvironment();

    // Unicode-aware case changes of UTF-8 text.
    static std::string toLower(std::string_view text);
    static std::string toUpper(std::string_view text);

private:
    void readTable(const std::string& table);

    std::map<std::string, int> supportedLanguages_;
    int languageNdx_ = 0;
    bool inEnglish_ = true;
    std::map<std::string, std::string> texts_;
    std::array<std::map<std::string, int>, kLanguageCount> fontSizesDicts_;
};
