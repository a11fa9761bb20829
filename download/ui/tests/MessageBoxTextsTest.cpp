// The buttons of the download program's message boxes in its language.
#include <gtest/gtest.h>

#include "download/foundations/GestioneLingue.h"
#include "download/ui/DialogSupport.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/MessageBox.h"

using namespace scarvon;

namespace {

class DownloadMessageBoxTexts : public dlui::DownloadUiTest {};

TEST_F(DownloadMessageBoxTexts, ButtonsFollowTheProgramsLanguage) {
    // The scope starts from the current program language, so the Set calls below are undone when
    // it leaves scope.
    testsupport::ScopedProgramLanguage language(dlui::ProgramLanguage());
    struct Case {
        LONG language;
        std::string yes, no, cancel;
    } cases[] = {{3, "&Ja", "&Nein", "Abbrechen"}, {5, "はい(&Y)", "いいえ(&N)", "キャンセル"}, {1, "&Yes", "&No", "Cancel"}, {0, "&Sì", "&No", "Annulla"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        language.Set(c.language);
        // The button texts change only when ApplyMessageBoxTexts runs, so it is called after each
        // Set.
        ApplyMessageBoxTexts();
        EXPECT_EQ(platform::MessageBoxButtonText(IDYES), c.yes);
        EXPECT_EQ(platform::MessageBoxButtonText(IDNO), c.no);
        EXPECT_EQ(platform::MessageBoxButtonText(IDCANCEL), c.cancel);
        EXPECT_EQ(platform::MessageBoxButtonText(IDOK), "OK");
    }
    // The texts are cleared so that later tests do not keep the last case's Italian buttons.
    platform::SetMessageBoxButtonTexts({});
}

} // namespace
