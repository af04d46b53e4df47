/*
 * Checks how the interface language and the bot count are chosen, stored and switched, with a
 * temporary folder standing in for both the installation and the per-user folder. A service reads
 * its settings and catalogue when it is built, so the tests write the files first and construct it
 * afterwards; a second service built later plays the part of a restart. The locale behind tr() and
 * locale() is shared by the whole process and belongs to no service, so several tests check it
 * apart from the service's own language.
 */
#include "shell/localization.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "core/translation.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

// An installation folder with a small catalogue, and a per-user folder beside it.
class LocalizationTest : public test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // Both roots are redirected before any service exists: settings of a plain build land
        // under root_, those of exported builds under its user folder.
        set_install_dir_override(root_.string());
        ::setenv("XDG_DATA_HOME", at("user").c_str(), 1);
        make_dirs(at("assets/i18n"));
        // Two sources share the translation "Exit" and one value is a number. source_for is tested
        // on both, so the order of these entries matters.
        write_file_atomic(at("assets/i18n/en.json"),
                          R"({"Dil": "Language", "Çıkış": "Exit", "Terk et": "Exit", "Sayı": 7})");
    }
    void TearDown() override {
        // The override and the environment variable outlive the fixture object. Left set, they
        // would point later tests at a folder that is gone.
        set_install_dir_override(std::nullopt);
        ::unsetenv("XDG_DATA_HOME");
        TempFolderTest::TearDown();
    }
    // Writes the settings file where a build without tags looks for it; web builds read another
    // folder.
    void store(const std::string& text) {
        make_dirs(at("Kayitlar"));
        write_file_atomic(at("Kayitlar/dil.cfg"), text);
    }

    ScopedTranslations translations_;
};

TEST_F(LocalizationTest, StartsInTheStoredLanguageAndFallsBackToTurkish) {
    struct Case {
        const char* stored;  // null: no settings file
        const char* language;
    };
    // The value may be quoted or bare, but it must be exactly "tr" or "en" under [ui]. An unknown
    // code, another letter case, a missing key or a foreign section all give Turkish.
    const std::vector<Case> cases = {
        {nullptr, "tr"},
        {"[ui]\nlanguage=\"en\"\n", "en"},
        {"[ui]\nlanguage = en\n", "en"},
        {"[ui]\nlanguage=\"de\"\n", "tr"},
        {"[ui]\n", "tr"},
        {"[other]\nlanguage=\"en\"\n", "tr"},
        {"[ui]\nlanguage=\"EN\"\n", "tr"},
    };
    for (const Case& c : cases) {
        // No case may see the file of the one before, whatever order the table has.
        remove_file(at("Kayitlar/dil.cfg"));
        if (c.stored) store(c.stored);
        Localization service({});
        EXPECT_EQ(service.language, c.language) << (c.stored ? c.stored : "no file");
        // Building the service must also switch the global locale, not just fill in its own field.
        EXPECT_EQ(locale(), c.language);
    }
}

TEST_F(LocalizationTest, OnlyAWebPageAddressWithTrOrEnOverridesTheStoredChoice) {
    struct Case {
        BuildTags tags;
        const char* lang;
        const char* language;
    };
    store("[ui]\nlanguage=\"tr\"\n");
    const std::vector<Case> cases = {
        {{BuildTags::WEB}, "en", "en"},
        {{BuildTags::WEB}, "fr", "tr"},
        {{BuildTags::WEB}, "", "tr"},
        {{}, "en", "tr"},  // a desktop build has no page
    };
    for (const Case& c : cases) {
        Localization::Options options;
        options.tags = c.tags;
        std::vector<std::string> asked;
        // The callback holds references to asked and c. Both are declared before the service and
        // so outlive it.
        options.page_parameter = [&](std::string_view name) {
            asked.emplace_back(name);
            return std::string(c.lang);
        };
        // Web builds keep their choice in the per-user folder.
        if (c.tags.has(BuildTags::WEB)) {
            make_dirs(at("user/vortana"));
            write_file_atomic(at("user/vortana/dil.cfg"), "[ui]\nlanguage=\"tr\"\n");
        }
        Localization service(options);
        EXPECT_EQ(service.language, c.language) << c.lang;
        if (c.tags.has(BuildTags::WEB)) {
            // The page is asked exactly once, and for no other parameter than "lang".
            EXPECT_EQ(asked, std::vector<std::string>{"lang"});
        }
    }
}

TEST_F(LocalizationTest, SettingsLiveInTheInstallationFolderUnlessTheBuildIsExported) {
    EXPECT_EQ(Localization({}).settings_path, at("Kayitlar/dil.cfg"));
    for (std::string_view tag : {BuildTags::STANDALONE, BuildTags::ANDROID, BuildTags::WEB}) {
        Localization::Options options;
        options.tags = {tag};
        EXPECT_EQ(Localization(options).settings_path, at("user/vortana/dil.cfg")) << tag;
    }
    Localization::Options exported;
    exported.tags = {BuildTags::STANDALONE};
    Localization service(exported);
    // Nothing in this test makes the user/vortana folder, so the file can be read back only if the
    // service creates the folder itself.
    service.set_language("en");
    EXPECT_EQ(read_file(at("user/vortana/dil.cfg")).value_or(""), "[ui]\nlanguage=\"en\"\n");
    EXPECT_EQ(Localization(exported).language, "en");
}

TEST_F(LocalizationTest, EverySwitchWritesTheFileAndRaisesTheEventEvenToTheSameLanguage) {
    Localization service({});
    std::vector<std::string> events;
    service.language_changed.connect([&](const std::string& l) { events.push_back(l); });

    service.set_language("en");
    EXPECT_EQ(tr("Dil"), "Language");
    // With the file gone, choosing the same language again must write it anew; a shortcut for an
    // unchanged language would fail here.
    remove_file(at("Kayitlar/dil.cfg"));
    service.set_language("en");
    EXPECT_EQ(read_file(at("Kayitlar/dil.cfg")).value_or(""), Localization::settings_text("en"));
    EXPECT_EQ(events, (std::vector<std::string>{"en", "en"}));

    // A refused code changes nothing: the language, the number of events and the file all stay as
    // they were.
    for (const char* refused : {"EN", "de", ""}) {
        service.set_language(refused);
    }
    EXPECT_EQ(service.language, "en");
    EXPECT_EQ(events.size(), 2U);
    EXPECT_EQ(read_file(at("Kayitlar/dil.cfg")).value_or(""), Localization::settings_text("en"));

    service.set_language("tr");
    // The Turkish texts are the catalogue's keys, so in Turkish a text comes back as it is.
    EXPECT_EQ(tr("Dil"), "Dil");
    EXPECT_EQ(Localization({}).language, "tr");
}

TEST_F(LocalizationTest, TheBotCountIsKeptBesideTheLanguageAcrossARestart) {
    {
        // The block ends this service before the next one is built, so the values below can only
        // have come from the file.
        Localization service({});
        service.set_language("en");
        service.set_bots(3);
        service.set_bots(9);  // out of range: refused
        EXPECT_EQ(service.bots, 3);
    }
    Localization again({});
    EXPECT_EQ(again.bots, 3);
    EXPECT_EQ(again.language, "en");
    again.set_language("tr");  // a language switch keeps the count in the file
    EXPECT_EQ(Localization({}).bots, 3);
    const struct {
        const char* file;
        int bots;
    } cases[] = {{"[ui]\nlanguage=\"en\"\n", 1},      {"[ui]\nbots=4\n", 4},
                 {"[ui]\nbots=0\n", 1},                 {"[ui]\nbots=2x\n", 1},
                 {"[other]\nbots=2\n", 1},              {"[ui]\nbots=\"2\"\n", 2}};
    // The count falls back to 1 when the key is missing, stands in another section, is 0 or has
    // trailing characters as in "2x". Quotes around the number are accepted.
    for (const auto& k : cases) EXPECT_EQ(Localization::bots_in(k.file), k.bots) << k.file;
}

TEST_F(LocalizationTest, AFailedWriteStillSwitchesForTheRun) {
    Localization service({});
    // A plain file takes the place of the settings folder, so the folder cannot be made and the
    // write must fail whatever rights the test runs with.
    write_file_atomic(at("blocked"), "a file where a folder should be");
    service.settings_path = at("blocked/dil.cfg");
    int events = 0;
    service.language_changed.connect([&](const std::string&) { ++events; });
    service.set_language("en");
    EXPECT_EQ(service.language, "en");
    EXPECT_EQ(locale(), "en");
    EXPECT_EQ(events, 1);
}

TEST_F(LocalizationTest, SourceForTakesTheFirstSourceInCatalogueOrder) {
    Localization service({});
    // "Terk et" also translates to "Exit", but "Çıkış" stands first in the catalogue and wins.
    EXPECT_EQ(service.source_for("Exit"), "Çıkış");
    EXPECT_EQ(service.source_for("Language"), "Dil");
    EXPECT_EQ(service.source_for("7"), "Sayı");  // a number is kept as its text
    // A text that is nobody's translation comes back unchanged, even when it is itself a source.
    EXPECT_EQ(service.source_for("Dil"), "Dil");
    EXPECT_EQ(service.source_for("Nothing"), "Nothing");
}

TEST_F(LocalizationTest, WithoutACatalogueEveryTextStaysTurkish) {
    for (const char* bad : {"", "[\"a list\"]", "{not json"}) {
        remove_file(at("assets/i18n/en.json"));
        // The empty entry means no file at all. The others are valid JSON of the wrong kind, a
        // list, and text that does not parse.
        if (*bad) write_file_atomic(at("assets/i18n/en.json"), bad);
        store("[ui]\nlanguage=\"en\"\n");
        Localization service({});
        EXPECT_TRUE(service.catalog_en.empty()) << bad;
        // The stored language is still honoured; only the texts stay Turkish for want of
        // translations.
        EXPECT_EQ(service.language, "en");
        EXPECT_EQ(tr("Dil"), "Dil");
        EXPECT_EQ(service.source_for("Language"), "Language");
    }
}

TEST_F(LocalizationTest, TheRawLocaleSwitchRaisesNothing) {
    Localization service({});
    int events = 0;
    service.language_changed.connect([&](const std::string&) { ++events; });
    {
        ScopedLocale room("en");  // what the room does per command
        EXPECT_EQ(tr("Dil"), "Language");
    }
    // Unlike set_language, this touches the global locale alone: the service keeps its language,
    // raises no event and writes no file.
    set_locale("en");
    EXPECT_EQ(events, 0);
    EXPECT_EQ(service.language, "tr");
    EXPECT_FALSE(file_exists(at("Kayitlar/dil.cfg")));
}

}  // namespace
}  // namespace vortana
