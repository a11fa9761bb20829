// The Run manager's test information dialog is the program's own dialog over
// the tests database: the run file's texts go in, the chosen names and codes come out.
#include <gtest/gtest.h>

#include "analysis/dialogs/Dlg_Properties.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/views/TestPropertiesDialogImpl.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Seams.h"

namespace rmtest {
namespace {

using trelvo::CDlg_Properties;

class TestPropertiesDialogTest : public RunManagerTest {};

TEST_F(TestPropertiesDialogTest, TheRunFilesTextsGoInAndTheChosenCodesComeOut) {
    trelvo::RegisterAnalysisUiTemplates(); // the program's dialog templates, as at start-up
    const LONG zed = AddLookup("TAB_PILOTI", "CODICE_PILOTA", "NOME_PILOTA", "Zed");
    trelvo::CTestPropertiesDialog dialog(&m_app->m_testDatabase, &m_app->m_languages);
    trelvo::tagTEST_PROPERTIES properties;
    properties.driver = "Zed";
    properties.testName = "Morning";
    properties.comments = "Dry";

    platform::ui::ScriptedModalDialogs modal;
    modal.Add([](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CDlg_Properties::IDC_TEST_NAME), "Morning");
        auto* driver = d.GetDlgItemAs<CComboBox>(CDlg_Properties::IDC_COMBO_DRIVER);
        ASSERT_NE(driver, nullptr);
        std::string chosen;
        driver->GetLBText(driver->GetCurSel(), chosen);
        EXPECT_EQ(chosen, "Zed");
        d.GetDlgItemAs<CEdit>(CDlg_Properties::IDC_TEST_NAME)->TypeText("Afternoon");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    platform::ui::SetModalRunner(&modal);
    const int result = dialog.DoModal(nullptr, properties);
    platform::ui::SetModalRunner(nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(properties.testName, "Afternoon");
    EXPECT_EQ(properties.comments, "Dry");
    EXPECT_EQ(properties.driver, "Zed");
    EXPECT_EQ(properties.CODICE_PILOTA, zed);

    // Cancel leaves the texts as they were.
    trelvo::tagTEST_PROPERTIES untouched = properties;
    platform::ui::ScriptedModalDialogs cancel;
    cancel.Add([](CDialog& d) { d.GetDlgItemAs<CButton>(IDCANCEL)->Click(); });
    platform::ui::SetModalRunner(&cancel);
    EXPECT_EQ(dialog.DoModal(nullptr, untouched), IDCANCEL);
    platform::ui::SetModalRunner(nullptr);
    EXPECT_EQ(untouched.testName, "Afternoon");
}

} // namespace
} // namespace rmtest
