// The print setup: printer, paper and orientation with OK and Cancel, shown
// through the common dialogs; it changes the printer only on OK and prints nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "platform/MessageBox.h"
#include "platform/ui/windows/PrintSetupDialog.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tests/support/toolkit/ModalUser.h"

namespace {

using platform::ui::PrintSetupDialog;

// A PDF printer on A4 portrait, its file in dir (never written by the setup).
void StartPrinter(QPrinter& printer, const std::string& file) {
    // PDF output keeps the test off any real printer; the file is only checked later for not
    // existing.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
}

TEST(PrintSetupDialog, OffersPrinterPaperAndOrientationWithOkAndCancel) {
    testsupport::TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    StartPrinter(printer, dir.File("out.pdf"));
    // Landscape differs from StartPrinter's portrait, so a checked landscape button shows that the
    // dialog started from the printer and not from a default.
    printer.setPageOrientation(QPageLayout::Landscape);
    PrintSetupDialog dlg(printer);
    // The PDF entry is expected to be the last one in the printer list.
    EXPECT_EQ(dlg.PrinterNames().back(), PrintSetupDialog::kPdfEntry);
    const std::vector<QPageSize> papers = dlg.PaperSizes();
    // These three sizes must be among the offered papers; other sizes may be offered as well.
    for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::A3})
        EXPECT_TRUE(std::any_of(papers.begin(), papers.end(), [&](const QPageSize& p) { return p.id() == id; }))
            << QPageSize::name(id).toStdString();
    // It starts from the printer: landscape checked.
    auto* landscape = dlg.findChild<QRadioButton*>("landscape");
    ASSERT_NE(landscape, nullptr);
    EXPECT_TRUE(landscape->isChecked());
    // OK and Cancel, and no Print button.
    auto* buttons = dlg.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        EXPECT_FALSE(button->text().contains("Print")) << button->text().toStdString();

    // The dialog is shown and events are processed before grab, so the picture shows the laid-out,
    // painted dialog; the PNG is saved to the UI output folder to be looked at.
    dlg.show();
    QApplication::processEvents();
    const std::string png = testsupport::UiOutputFolder() + "/print-setup.png";
    ASSERT_TRUE(dlg.grab().save(QString::fromStdString(png)));
    std::cout << "screenshot: " << png << "\n";
}

TEST(PrintSetupDialog, TheCommonDialogKeepsThePrinterOnCancelAndTakesTheChoiceOnOk) {
    testsupport::TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    StartPrinter(printer, dir.File("out.pdf"));
    // The texts set for message box buttons are expected on the setup dialog's Cancel too; Reset's
    // destructor clears them when the test ends, even after a failed ASSERT, so later tests see no
    // German button text.
    platform::SetMessageBoxButtonTexts({{IDOK, "OK"}, {IDCANCEL, "Abbrechen"}});
    struct Reset {
        ~Reset() { platform::SetMessageBoxButtonTexts({}); }
    } reset;
    bool ok = false;
    std::vector<std::string> cancelTexts;
    // The user runs while SetupPrinter's modal loop runs: it waits for the PrintSetupDialog,
    // chooses Letter and landscape in both rounds, then clicks Cancel or OK according to the
    // shared flag ok.
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        const auto isSetup = [](QDialog* d) { return dynamic_cast<PrintSetupDialog*>(d) != nullptr; };
        auto* dlg = dynamic_cast<PrintSetupDialog*>(u.Await<QDialog>("the print setup dialog", isSetup));
        // A null result means the wait failed, and the step ends without touching any dialog.
        if (!dlg) return;
        auto* buttons = dlg->findChild<QDialogButtonBox*>();
        // One text is noted per round, so two entries are expected after both rounds.
        cancelTexts.push_back(buttons->button(QDialogButtonBox::Cancel)->text().toStdString());
        dlg->SelectPaper(QPageSize::Letter);
        dlg->SelectLandscape(true);
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });

    // First round, ok is false: Cancel is clicked after Letter and landscape were chosen, so
    // SetupPrinter returns false and the printer keeps A4 portrait.
    EXPECT_FALSE(platform::ui::CommonDialogs().SetupPrinter(nullptr, printer));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);

    ok = true;
    // Second round clicks OK: the same choices reach the printer, and it stays a PDF printer.
    EXPECT_TRUE(platform::ui::CommonDialogs().SetupPrinter(nullptr, printer));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    // The buttons speak the program's language; nothing was printed.
    EXPECT_EQ(cancelTexts, (std::vector<std::string>{"Abbrechen", "Abbrechen"}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.pdf")));
}

} // namespace
