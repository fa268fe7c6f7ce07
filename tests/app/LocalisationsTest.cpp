/*
 * Tests language choice, translation, font sizes and text helpers of Localisations against CSV
 * fixtures. Most tests build an instance through inLanguage, from a language index and the escaped
 * table. Language choice is checked both from explicit lists and from the locale environment
 * variables. The environment test puts the variables back at its end, so later tests run in a
 * known locale.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Localisations.h"
#include "platform/Files.h"

namespace {

// A missing fixture fails the current test with its name and gives an empty text, so the test goes
// on.
std::string fixture(const char* name) {
    auto text = Files::readText(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/app/fixtures" / name);
    EXPECT_TRUE(text) << name;
    return text.value_or("");
}

// An unknown code gives index -1, which is then passed to the constructor as it stands.
RefPtr<Localisations> inLanguage(const char* code) {
    return makeRef<Localisations>(Localisations::findNdxOfLanguageCode(code), fixture("localisations_escaped.csv"));
}

TEST(Localisations, LanguageChoice) {
    using V = std::vector<std::string>;
    // "sv" has no index, so the next listed language decides: 4 is the index "de_AT" gets in the
    // environment test, while "fr" gets 3. An empty list or only unknown languages gives 0.
    EXPECT_EQ(Localisations::findLanguageNdx(V{"sv", "de-AT", "fr"}), 4);
    EXPECT_EQ(Localisations::findLanguageNdx(V{"sv"}), 0);
    EXPECT_EQ(Localisations::findLanguageNdx(V{}), 0);
    EXPECT_EQ(Localisations::findNdxOfLanguageCode("pt-BR"), 2);
    EXPECT_EQ(Localisations::findNdxOfLanguageCode("zh-Hans"), 5);
    EXPECT_EQ(Localisations::findNdxOfLanguageCode("ru"), 9);
    EXPECT_EQ(Localisations::findNdxOfLanguageCode(""), -1);
    EXPECT_EQ(Localisations::findNdxOfLanguageCode("EN"), -1);
}

TEST(Localisations, LanguageFromEnvironment) {
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang;
        int expected;
    };
    // The expected values show the order of precedence. LC_ALL beats LC_MESSAGES, and LC_MESSAGES
    // beats LANG, as the "ja" row giving 7 over "fr" and "de" shows. A LANGUAGE list beats LANG,
    // and its first known entry wins ("pt_BR", 2). A C locale, an empty environment or an unknown
    // language gives 0.
    const Case cases[] = {
        {"", "", "", "de_AT.UTF-8", 4},
        {"", "", "fr_FR.UTF-8", "de_DE.UTF-8", 3},
        {"", "ja_JP.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", 7},
        {"sv:pt_BR:de", "", "", "en_US.UTF-8", 2},
        {"ru", "C", "", "", 0},  // the C locale ignores the language list
        {"", "", "", "C.UTF-8", 0},
        {"", "", "", "", 0},
        {"", "", "", "sv_SE@euro", 0},
    };
    auto set = [](const char* name, const char* value) {
        if (*value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const auto& c : cases) {
        set("LANGUAGE", c.language);
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        EXPECT_EQ(Localisations::findLanguageNdx(), c.expected) << c.language << "|" << c.lcAll << "|" << c.lang;
    }
    // LANG is left as "C.UTF-8" rather than unset, so later tests run in the C locale, which this
    // test shows resolves to 0.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C.UTF-8", 1);
}

TEST(Localisations, EnglishPassesTextsThrough) {
    // In English the table is not loaded and texts pass through unchanged. A requested size of 30
    // comes back as 26 in the default font, and findSizeForText finds no size of its own for
    // "tap".
    auto en = inLanguage("en");
    EXPECT_TRUE(en->inEnglish());
    EXPECT_TRUE(en->texts().empty());
    EXPECT_EQ(en->translate("Play Again"), "Play Again");
    LocalisedLabel label = en->translate("Play", 30);
    EXPECT_EQ(label.text, "Play");
    EXPECT_EQ(label.fontName, "Thonburi");
    EXPECT_EQ(label.fontSize, 26);
    EXPECT_EQ(en->translateBasic("x").fontSize, 18);
    EXPECT_FALSE(en->findSizeForText("tap"));
}

TEST(Localisations, TranslationsFromTheTable) {
    struct Case {
        const char* language;
        const char* text;
        const char* expected;
    };
    // An expected empty string means no translation was found, so translate returns "" rather than
    // the English text.
    const Case cases[] = {
        {"de", "Play", "NOCHMAL"},                            // a later record replaces an earlier one
        {"de", "PLAY", "NOCHMAL"},                            // keys ignore case
        {"fr", "Say \"hi\"", "DIS \"SALUT\""},                // quotes are plain characters
        {"ru", "Say \"hi\"", "СКАЖИ «ПРИВЕТ»"},               // Cyrillic is upper-cased too
        {"fr", "Tap to\nstart", "TOUCHEZ\nPOUR COMMENCER"},   // line break in the text, "---" in the table
        {"it", "Tap", "PREMI\nQUI"},                          // a raw line break inside a field is kept
        {"de", "play.png", "NOCHMAL"},                        // an image name finds its caption
        {"de", "Play.PNG", "NOCHMAL"},
        {"es", "level_title", "TÍTULO"},
        {"ja", "Level_Title", ""},  // record without a Japanese column
        {"de", "Never heard of", ""},
        {"de", "only one field", ""},
        {"de", "", ""},  // the record with an empty English field is skipped
        {"zh", "Play", "开始"},
    };
    for (const auto& c : cases) {
        auto l = inLanguage(c.language);
        EXPECT_FALSE(l->inEnglish());
        EXPECT_EQ(l->translate(c.text), c.expected) << c.language << ": " << c.text;
    }
}

TEST(Localisations, FontSizes) {
    struct Case {
        const char* language;
        const char* text;
        int asked, expected;
    };
    // Most languages shrink a size of 30 to 26, and "ja" and "zh" to 28. The table's own size for
    // "tap" in "ru" wins over whatever was asked, 30 or 80, while in "de" "tap" is scaled like any
    // other text.
    const Case cases[] = {
        {"es", "Play", 30, 26}, {"ja", "Play", 30, 28}, {"zh", "Play", 30, 28}, {"ko", "Play", 20, 18},
        {"de", "Play", 30, 26}, {"ru", "Play", 30, 26}, {"ru", "tap", 30, 12},  {"ru", "TAP", 80, 12},
        {"de", "tap", 30, 26},
    };
    for (const auto& c : cases) {
        auto l = inLanguage(c.language);
        EXPECT_EQ(l->calcFontSizeFor(c.text, c.asked), c.expected) << c.language << ": " << c.text;
    }
}

TEST(Localisations, BadOrMissingTableGivesEmptyTexts) {
    // A missing table, invalid UTF-8 or a header with no records all leave the table empty, so
    // translate gives "". An index past the table's languages counts as English.
    auto missing = makeRef<Localisations>(4, std::nullopt);
    EXPECT_EQ(missing->translate("Play"), "");
    auto bad = makeRef<Localisations>(4, fixture("bad_utf8.csv"));
    EXPECT_TRUE(bad->texts().empty());
    EXPECT_EQ(bad->translate("a"), "");
    auto noRecords = makeRef<Localisations>(4, std::string("just a header"));
    EXPECT_TRUE(noRecords->texts().empty());
    auto outOfRange = makeRef<Localisations>(42, fixture("localisations_escaped.csv"));
    EXPECT_TRUE(outOfRange->inEnglish());
}

TEST(Localisations, SanitizeAndCase) {
    // Sanitising lower-cases the text, turns the line break into a space and drops a trailing
    // ".png". "png" without its dot is kept. ß stays as it is under toUpper, and bytes that are
    // not valid UTF-8 pass through untouched.
    EXPECT_EQ(Localisations::sanitizeTranslated("Tap To\nStart.PNG"), "tap to start");
    EXPECT_EQ(Localisations::sanitizeTranslated("png"), "png");
    EXPECT_EQ(Localisations::sanitizeTranslated(".png"), "");
    EXPECT_EQ(Localisations::toUpper("straße äöü"), "STRAßE ÄÖÜ");
    EXPECT_EQ(Localisations::toLower("ÄÖÜ ИГРА"), "äöü игра");
    EXPECT_EQ(Localisations::toUpper(std::string("a\xff" "b")), std::string("A\xff" "B"));  // invalid bytes kept
}

}  // namespace
