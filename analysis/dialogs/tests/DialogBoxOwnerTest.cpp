// The dialogs' own message boxes shown by the window-backed box, as the
// running program shows them: each box belongs to the dialog that asks.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

#include "analysis/dialogs/Dlg_SelLanguage.h"
#include "analysis/dialogs/tests/SettingsDialogsFixture.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "tests/support/toolkit/ModalUser.h"

namespace {

using namespace trelvo;
using dialogstest::DialogFixture;

class DialogBoxOwner : public DialogFixture {
protected:
    void SetUp() override { OpenLanguages(0); }
};

TEST_F(DialogBoxOwner, LanguageOkShowsTheRestartNoticeOwnedByTheDialog) {
    platform::ui::WindowMessageBoxes windowBoxes;
    platform::ScopedMessageBoxHandler useWindowBoxes(windowBoxes);
    struct Seen {
        QString text;
        QWidget* parent = nullptr;
    };
    std::vector<Seen> seen;
    QWidget* dialogWindow = nullptr;
    // The user presses OK on the box when it shows (the user plays inside the box's own loop).
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        if (auto* box = u.Await<QMessageBox>("the restart notice")) {
            seen.push_back({box->text(), box->parentWidget()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    CDlg_SelLanguage dlg;
    Script([&](CDialog& d) {
        dialogWindow = d.GetSafeHwnd();
        d.GetDlgItemAs<CButton>(sel_language::kRadioIds[2])->Click(); // German
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.RunModal(&languages), IDOK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Bitte starten Sie das Programm neu, um die neue Sprache zu sehen.");
    ASSERT_NE(dialogWindow, nullptr);
    EXPECT_EQ(seen[0].parent, dialogWindow);
}

} // namespace
