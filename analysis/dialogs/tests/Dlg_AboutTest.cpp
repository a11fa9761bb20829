// The About box: title, release line, credits and the web-site link.
#include "analysis/dialogs/Dlg_About.h"

#include <gtest/gtest.h>

#include "analysis/dialogs/tests/SettingsDialogsFixture.h"
#include "platform/ui/windows/MouseMessages.h"
#include "tests/support/UiTestSupport.h"

namespace {

using namespace trelvo;
using namespace trelvo::about;
using dialogstest::DialogFixture;

// Empty fixture that names the suite; the tests use its Script, OpenLanguages, languages and
// recorded shell calls.
class About : public DialogFixture {};

// With a null language pointer the texts are the English ones checked here. The script clicks the
// link near its top-left corner, then OK, so DoModal returns IDOK.
TEST_F(About, ShowsTheProgramReleaseAndCreditsAndTheLinkOpensTheSite) {
    CDlg_About dlg(nullptr, nullptr, "FennoTrelvo");
    Script([&](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), "FennoTrelvo");
        EXPECT_EQ(d.GetDlgItemText(IDC_STATIC_RELEASE), "FennoTrelvo   -  Release 1.01.07 build 100908");
        EXPECT_EQ(d.GetDlgItemText(IDC_STATIC_CREDITS), std::string("Developed by:\n\n") + kDeveloper +
                                                            "\n\nand all the Qir software developing crew.");
        CDlg_About& about = dynamic_cast<CDlg_About&>(d);
        EXPECT_EQ(about.Link().GetWindowText(), GetMakerSiteText());
        ASSERT_NE(about.Link().GetFont(), nullptr);
        EXPECT_EQ(about.Link().GetFont()->Log().lfUnderline, 1);
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_ABOUTBOX_en").empty());
        platform::ui::SimulateClick(about.Link(), CPoint(5, 5));
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const auto calls = shell.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(0), "open");
    EXPECT_EQ(calls[0].args.at(1), "http://" + GetMakerSiteText());
}

// Even with German loaded, the window title is the name passed to the constructor, while the
// credits come from the language database.
TEST_F(About, TitleStaysTheProgramNameWhateverTheLanguage) {
    OpenLanguages(dialogstest::kGerman);
    CDlg_About dlg(nullptr, &languages, "FennoTrelvo");
    Script([&](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), "FennoTrelvo"); // not the database's "Über das Programm"
        EXPECT_EQ(d.GetDlgItemText(IDC_STATIC_CREDITS),
                  std::string("Entwickelt von:\n\n") + kDeveloper +
                      "\n\nund der gesamten Mannschaft der Qir-Softwareentwicklung.");
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_ABOUTBOX_de").empty());
    });
    dlg.DoModal();
}

} // namespace
