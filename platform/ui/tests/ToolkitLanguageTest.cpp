// The toolkit's own dialogs in the language installed for them: the file,
// colour and print preview dialogs and the print setup show the catalogue's
// texts, English where a catalogue lacks a text or no catalogue is found, and
// nothing is cut off. Pictures of each are saved to be looked at.
#include <gtest/gtest.h>

#include <iostream>

#include <functional>

#include <QFileDialog>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/windows/PrintSetupDialog.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/windows/ToolkitLanguage.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ModalUser.h"
#include "tests/support/toolkit/ToolkitDialogLook.h"

namespace {

using platform::ui::ToolkitLanguage;
using testsupport::ToolkitDialogLook;

using testsupport::LookAtToolkitDialog;

class ToolkitLanguageTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ui::UseToolkitLanguage(ToolkitLanguage::kEnglish); }
    testsupport::TempDir dir;
};

void ExpectNothingCut(const ToolkitDialogLook& look) {
    EXPECT_TRUE(look.shown);
    EXPECT_FALSE(look.picture.empty());
    for (const auto& fit : look.cut)
        ADD_FAILURE() << look.title << ": '" << fit.text << "' needs " << fit.needed.cx << "x"
                      << fit.needed.cy << ", has " << fit.has.cx << "x" << fit.has.cy;
}

// The four dialogs as a program opens them, through the common dialogs.
struct Looks {
    ToolkitDialogLook file, colour, setup, preview;
};

Looks LookAtTheDialogs(const std::string& folder, const std::string& name) {
    Looks looks;
    // A folder and a run to list, with their types and dates.
    std::filesystem::create_directories(folder + "/DATA");
    std::ofstream(folder + "/Qualifying.zoz") << "run";
    platform::ui::ICommonDialogs& dialogs = platform::ui::CommonDialogs();
    looks.file = LookAtToolkitDialog(
        [&] { dialogs.GetOpenFileNames(nullptr, "", folder, "Runs (*.zoz)|*.zoz||", false); },
        "file-dialog-" + name);
    looks.colour = LookAtToolkitDialog(
        [&] {
            COLORREF chosen = 0;
            dialogs.ChooseColor(nullptr, RGB(255, 0, 0), TRUE, chosen);
        },
        "colour-dialog-" + name);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder + "/never.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    looks.setup = LookAtToolkitDialog([&] { dialogs.SetupPrinter(nullptr, printer); }, "print-setup-" + name);
    QPrintPreviewDialog preview(&printer);
    preview.resize(800, 600);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [](QPrinter* p) {
        QPainter painter(p);
        painter.drawText(QPointF(200, 200), "Lap 1");
    });
    looks.preview = LookAtToolkitDialog([&] { dialogs.ShowPrintPreview(preview); }, "print-preview-" + name);
    return looks;
}

TEST_F(ToolkitLanguageTest, TheDialogsShowTheCataloguesTexts) {
    struct Case {
        ToolkitLanguage language;
        const char* name;
        // file dialog: folder label, Cancel; colour dialog: red; print setup:
        // the printer, paper and orientation boxes, portrait, the PDF entry;
        // print preview: title, its page setup action.
        const char *lookIn, *cancel, *red, *printer, *paper, *orientation, *portrait, *pdf, *previewTitle,
            *pageSetup;
    } cases[] = {
        {ToolkitLanguage::kGerman, "german", "Suchen in:", "Abbrechen", "Rot:", "Drucker", "Papier",
         "Ausrichtung", "Hochformat", "In PDF-Datei drucken", "Druckvorschau", "Seite einrichten"},
        {ToolkitLanguage::kJapanese, "japanese", "アドレス:", "キャンセル", "赤(R):", "プリンタ", "用紙",
         "印刷の向き", "縦 (ポートレート)", "PDF ファイルに出力", "印刷のプレビュー", "ページ設定"},
        {ToolkitLanguage::kItalian, "italian", "Cerca in:", "Annulla", "Rosso:", "Stampante", "Carta",
         "Orientamento", "Verticale", "Stampa su file (PDF)", "Anteprima di stampa", "Impostazione pagina"},
        {ToolkitLanguage::kEnglish, "english", "Look in:", "Cancel", "Red:", "Printer", "Paper",
         "Orientation", "Portrait", "PDF file", "Print Preview", "Page setup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::ui::UseToolkitLanguage(c.language));
        EXPECT_EQ(platform::ui::CurrentToolkitLanguage(), c.language);
        const Looks looks = LookAtTheDialogs(dir.Path(), c.name);
        EXPECT_TRUE(looks.file.Shows(c.lookIn));
        EXPECT_TRUE(looks.file.Shows(c.cancel));
        EXPECT_TRUE(looks.colour.Shows(c.red));
        for (const char* text : {c.printer, c.paper, c.orientation, c.portrait})
            EXPECT_TRUE(looks.setup.Shows(text)) << text;
        EXPECT_EQ(looks.preview.title, c.previewTitle);
        EXPECT_TRUE(looks.preview.Shows(c.pageSetup));
        for (const ToolkitDialogLook* look : {&looks.file, &looks.colour, &looks.setup, &looks.preview})
            ExpectNothingCut(*look);

        // The PDF entry carries the language's name and still prints to a file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::NativeFormat);
        platform::ui::PrintSetupDialog setup(printer);
        EXPECT_EQ(setup.PrinterNames().back().toStdString(), c.pdf);
        setup.SelectPrinter(platform::ui::PrintSetupDialog::kPdfEntry);
        setup.SelectLandscape(true);
        setup.ApplyTo(printer);
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    }
}

TEST_F(ToolkitLanguageTest, WithoutACatalogueTheDialogsAreEnglish) {
    ASSERT_TRUE(platform::ui::UseToolkitLanguage(ToolkitLanguage::kGerman));
    // A folder without the toolkit's catalogues: English, the German one gone.
    EXPECT_FALSE(platform::ui::UseToolkitLanguage(ToolkitLanguage::kFrench, dir.Path()));
    EXPECT_EQ(platform::ui::CurrentToolkitLanguage(), ToolkitLanguage::kEnglish);
    ToolkitDialogLook file = LookAtToolkitDialog(
        [&] { platform::ui::CommonDialogs().GetOpenFileNames(nullptr, "", dir.Path(), "", false); },
        "file-dialog-no-catalogue");
    EXPECT_TRUE(file.Shows("Look in:"));
    EXPECT_TRUE(file.Shows("Cancel"));
    EXPECT_FALSE(file.Shows("Abbrechen"));

    // One language replaces the other: Japanese after German shows no German.
    ASSERT_TRUE(platform::ui::UseToolkitLanguage(ToolkitLanguage::kGerman));
    ASSERT_TRUE(platform::ui::UseToolkitLanguage(ToolkitLanguage::kJapanese));
    file = LookAtToolkitDialog(
        [&] { platform::ui::CommonDialogs().GetOpenFileNames(nullptr, "", dir.Path(), "", false); },
        "file-dialog-after-german");
    EXPECT_TRUE(file.Shows("アドレス:"));
    EXPECT_FALSE(file.Shows("Suchen in:"));
}

// The file dialog's size, type and date columns speak the toolkit's language
// too, set on the dialog only: the default locale, which the programs'
// numbers follow, stays as it was.
TEST_F(ToolkitLanguageTest, TheFileDialogsColumnsSpeakTheLanguage) {
    const std::string file = dir.Path() + "/Qualifying.zoz";
    std::ofstream(file, std::ios::binary) << std::string("\x00\x01\x02\xFF", 4); // no known type
    const QLocale defaultBefore;
    struct Case {
        ToolkitLanguage language;
        const char* name;
        QLocale locale;
        const char* unknownType;
    } cases[] = {
        {ToolkitLanguage::kGerman, "german", QLocale(QLocale::German, QLocale::Germany), "unbekannt"},
        {ToolkitLanguage::kJapanese, "japanese", QLocale(QLocale::Japanese, QLocale::Japan),
         "\xE4\xB8\x8D\xE6\x98\x8E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::ui::UseToolkitLanguage(c.language));
        std::vector<std::string> row; // name, size, type, date as shown
        testsupport::ModalUser user([&](testsupport::ModalUser& u) {
            auto* dialog = u.Await<QFileDialog>("the file dialog");
            if (!dialog) return;
            dialog->setViewMode(QFileDialog::Detail);
            auto* details = dialog->findChild<QTreeView*>("treeView");
            if (!u.Until("the run listed in the detail view",
                         details && details->model() && details->model()->rowCount(details->rootIndex()) > 0))
                return;
            const QModelIndex first = details->model()->index(0, 0, details->rootIndex());
            // The size, type and date come once the file's details are read.
            if (!u.Until("the run's size, type and date in the detail view",
                         !details->model()->index(0, 1, details->rootIndex()).data().toString().isEmpty()))
                return;
            row.clear();
            for (int column = 0; column < 4; ++column)
                row.push_back(details->model()
                                  ->index(first.row(), column, details->rootIndex())
                                  .data()
                                  .toString()
                                  .toStdString());
            dialog->resize(900, 400);
            dialog->grab().save(QString::fromStdString(testsupport::UiOutputFolder() +
                                                       "/file-dialog-details-" + c.name + ".png"));
            u.Stop();
            dialog->reject();
        });
        platform::ui::CommonDialogs().GetOpenFileNames(nullptr, "", dir.Path(), "", false);
        user.Stop();
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0], "Qualifying.zoz");
        EXPECT_EQ(row[1], c.locale.formattedDataSize(4).toStdString());
        EXPECT_EQ(row[2], c.unknownType);
        const QDateTime modified = QFileInfo(QString::fromStdString(file)).lastModified();
        EXPECT_EQ(row[3], c.locale.toString(modified, QLocale::ShortFormat).toStdString());
        EXPECT_NE(row[3], QLocale::system().toString(modified, QLocale::ShortFormat).toStdString());
        EXPECT_EQ(QLocale(), defaultBefore);
    }
}

} // namespace

// A language index's toolkit language: Milanese has Italian's, an index
// outside the ten English.
TEST(ToolkitLanguageOfIndex, MilaneseIsItalianAndUnknownIndexesEnglish) {
    const struct {
        long index;
        ToolkitLanguage language;
    } cases[] = {{0, ToolkitLanguage::kItalian},    {1, ToolkitLanguage::kEnglish},
                 {5, ToolkitLanguage::kJapanese},   {6, ToolkitLanguage::kItalian},
                 {9, ToolkitLanguage::kPortuguese}, {-1, ToolkitLanguage::kEnglish},
                 {10, ToolkitLanguage::kEnglish}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::ui::ToolkitLanguageOfIndex(c.index), c.language) << c.index;
}
