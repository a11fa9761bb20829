// Every dialog of the analysis and download programs in every language of
// the text sources: no control may cut its text off or lie on another one.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/ui/windows/DialogTemplates.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tools/langcheck/LanguageLayout.h"

void RegisterAnalysisDialogTemplatesEmbedded(); // generated from resources/ui/analysis/dialogs
void RegisterDownloadUiTemplatesEmbedded();     // generated from resources/ui/download

namespace {

namespace fs = std::filesystem;

// The window session of this test program.
[[maybe_unused]] ::testing::Environment* const g_env = testsupport::AddUiSession("fenno_langcheck_tests");

struct Program {
    const char* folder;   // below resources/ui
    const char* database; // the language database its dialogs read
    void (*registerTemplates)();
};
constexpr Program kPrograms[] = {
    {"analysis/dialogs", "LanguageFenno.mdb", &RegisterAnalysisDialogTemplatesEmbedded},
    {"download", "LanguageDownloaderFenno.mdb", &RegisterDownloadUiTemplatesEmbedded},
};
constexpr int kGerman = 3;
constexpr int kJapanese = 5;

std::vector<std::string> TemplatesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".ui") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Describe(const platform::ui::ControlTextFit& c) {
    std::ostringstream out;
    out << c.name << " (" << c.id << ") '" << c.text << "' needs " << c.needed.cx << "x" << c.needed.cy << ", has "
        << c.has.cx << "x" << c.has.cy;
    return out.str();
}

TEST(DialogFit, NoDialogCutsATextOffInAnyLanguage) {
    const textsource::TextSet texts = textsource::LoadTextFolder(testsupport::ShippedTextsFolder());
    ASSERT_TRUE(texts.Ok()) << texts.errors.front();
    const std::string pictures = testsupport::UiOutputFolder() + "/languages";
    std::ostringstream report;
    int dialogs = 0;
    for (const Program& program : kPrograms) {
        const fs::path folder = fs::path(testsupport::SourceFolder()) / "resources/ui" / program.folder;
        // Both programs have templates of the same name: each program's table
        // replaces the other's.
        program.registerTemplates();
        const std::vector<std::string> names = TemplatesOf(folder);
        ASSERT_FALSE(names.empty()) << folder;
        for (const std::string& name : names) {
            const long id = static_cast<long>(platform::ui::DialogTemplateId(name));
            if (langcheck::TemplateTable(texts, program.database, name, id).empty()) {
                ADD_FAILURE() << program.folder << "/" << name << ": no caption row in the text sources";
                continue;
            }
            ++dialogs;
            langcheck::DialogLayout widest;
            for (const auto& status : texts.languages) {
                if (!status.present) continue;
                const bool picture = status.number == textsource::kEnglish || status.number == kGerman ||
                                     status.number == kJapanese;
                const langcheck::DialogLayout layout =
                    langcheck::LayOutDialog(name, texts, program.database, status.number, picture ? pictures : "");
                EXPECT_FALSE(layout.controls.empty()) << name;
                for (const auto& cut : layout.Cut())
                    ADD_FAILURE() << program.folder << "/" << name << " in "
                                  << textsource::Languages()[static_cast<std::size_t>(status.number)].name
                                  << ": " << Describe(cut);
                for (const auto& overlap : layout.overlaps)
                    ADD_FAILURE() << program.folder << "/" << name << " in "
                                  << textsource::Languages()[static_cast<std::size_t>(status.number)].name << ": "
                                  << overlap.first << " lies "
                                  << (overlap.second.empty() ? "past the dialog's edge" : "on " + overlap.second);
                EXPECT_LE(layout.size.cx, 1024) << name << " is wider than a small screen";
                EXPECT_LE(layout.size.cy, 768) << name << " is higher than a small screen";
                // The widest language: the widest dialog, of equal ones the longest texts.
                if (layout.size.cx > widest.size.cx ||
                    (layout.size.cx == widest.size.cx && layout.TextWidth() > widest.TextWidth()))
                    widest = layout;
            }
            report << "  " << program.folder << "/" << name << ": widest in "
                   << textsource::Languages()[static_cast<std::size_t>(widest.language)].name << " ("
                   << widest.size.cx << "x" << widest.size.cy << ")\n";
        }
    }
    EXPECT_GE(dialogs, 15);
    std::cout << "Widest language per dialog:\n" << report.str() << "Pictures in " << pictures << "\n";
}

// The toolbar buttons of the analysis program take their texts from one
// table and stand side by side (the main bar beside a view's bar): in every
// language each button reads differently, or two commands look alike.
TEST(DialogFit, NoTwoToolbarButtonsReadAlikeInAnyLanguage) {
    const textsource::TextSet texts = textsource::LoadTextFolder(testsupport::ShippedTextsFolder());
    ASSERT_TRUE(texts.Ok()) << texts.errors.front();
    int buttons = 0;
    for (const auto& status : texts.languages) {
        if (!status.present) continue;
        const auto n = static_cast<std::size_t>(status.number);
        std::map<std::string, std::string> byText; // text -> key
        for (const auto& [key, languageTexts] : texts.rows) {
            if (key.database != "LanguageFenno.mdb" || key.table != "TOOLBAR") continue;
            ++buttons;
            const auto [at, added] = byText.emplace(languageTexts[n], key.key);
            EXPECT_TRUE(added) << textsource::Languages()[n].name << ": " << key.key << " and " << at->second
                               << " both read '" << languageTexts[n] << "'";
        }
    }
    EXPECT_GE(buttons, 17);
}

} // namespace
