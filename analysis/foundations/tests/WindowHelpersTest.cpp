// The window helpers of the foundations over the window layer: fonts, the
// folder browser, the colour choice, translations of real dialogs, form views
// and menus, combo boxes filled from a section, application messages, pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/foundations/QirGestioneColori.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/foundations/QirPicture.h"
#include "analysis/foundations/WindowLanguageTargets.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/DialogTemplates.h"
#include "platform/ui/frames/Frame.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/TempDir.h"

using trelvo::CQirGestioneLingue;

// Declared here and defined elsewhere. Each SetUp calls it before any dialog or form view is built
// from the name IDD_HELPERS_TEST.
void RegisterFoundationsTestTemplates(); // generated from tests/ui

namespace {

// One interface session for this test program.
void EnsureUi() {
    // The arguments are static because the session is built from them and has to outlive this
    // call. argv ends with a null entry after its single name.
    static int argc = 1;
    static char arg0[] = "window-helpers";
    static char* argv[] = {arg0, nullptr};
    // A function-local static, so the session is built on the first SetUp only and kept until the
    // program ends.
    static platform::ui::UiSession session(argc, argv);
}

// Creates a table named after the section, with a counter key, the control id and name, and ten
// language columns. Each tuple fills the id, the name, the English text and the Italian text, and
// the other eight languages get empty strings. The section name is spliced into the SQL text,
// while the row values are bound as parameters.
void CreateSection(CDatabase& db, const std::string& section,
                   const std::vector<std::tuple<LONG, std::string, std::string, std::string>>& rows) {
    db.ExecuteSQL(
        "CREATE TABLE [" + section +
        "] (CONTATORE INTEGER PRIMARY KEY, CONTROL_ID INTEGER, CONTROL_NAME TEXT, ENGLISH_STRING TEXT,"
        " ITALIAN_STRING TEXT, SPANISH_STRING TEXT, GERMAN_STRING TEXT, FRENCH_STRING TEXT,"
        " JAPANESE_STRING TEXT, MILANESE_STRING TEXT, FINNISH_STRING TEXT, DUTCH_STRING TEXT,"
        " PORTOGUESE_STRING TEXT)");
    for (const auto& [id, name, english, italian] : rows)
        db.ExecuteSQL(
            "INSERT INTO [" + section +
                "] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, ITALIAN_STRING, SPANISH_STRING,"
                " GERMAN_STRING, FRENCH_STRING, JAPANESE_STRING, MILANESE_STRING, FINNISH_STRING,"
                " DUTCH_STRING, PORTOGUESE_STRING) VALUES (?, ?, ?, ?, '', '', '', '', '', '', '', '')",
            {id, name, english, italian});
}

class WindowHelpers : public ::testing::Test {
protected:
    // The order matters. The interface session and templates come first, then the scripted
    // dialogs. The language file is written, filled and closed before OpenLanguageDatabase reads
    // it.
    void SetUp() override {
        EnsureUi();
        RegisterFoundationsTestTemplates(); // IDD_HELPERS_TEST (tests/ui)
        platform::ui::SetCommonDialogs(&m_dialogs);
        m_languages = m_dir.Path() + "/LANGUAGES/";
        std::filesystem::create_directory(m_languages);
        m_dir.Write("LANGUAGES/LanguageFenno.mdb", "");
        CDatabase db;
        db.OpenEx("DBQ=" + m_languages + "LanguageFenno.mdb");
        // Two rows carry CONTROL_ID 0. The dialog test still expects the caption and IDOK to each
        // get their own text.
        CreateSection(db, "DIALOG_HELPERS",
                      {{0, "IDD_HELPERS_TEST", "Helpers", "Aiutanti"},
                       {1001, "IDC_VERSION", "Version", "Versione"},
                       {0, "IDOK", "OK", "Conferma"}});
        // The rows are inserted out of CONTROL_ID order (3, 1, 2), so the combo test can see them
        // sorted. U2 differs between English and Italian, so the combo shows which column was
        // read.
        CreateSection(db, "UNITS",
                      {{3, "U3", "m/s", "m/s"}, {1, "U1", "km/h", "km/h"}, {2, "U2", "mph", "mi/h"}});
        CreateSection(db, "APP_MESSAGES", {{0, "MSG_HELLO", "Hello", "Ciao"}});
        CreateSection(db, "MENU_IDENTIFIED", {{32841, "ID_A", "Run manager", "Gestione prove"}});
        CreateSection(db, "MENU_UNIDENTIFIED",
                      {{1, "M1", "File", "Archivio"}, {1002, "M1002", "Open", "Apri"}});
        db.Close();
        std::string error;
        // An ASSERT failure here ends the test before its body runs, and the error text is added
        // to the failure report.
        ASSERT_EQ(m_lingue.OpenLanguageDatabase(m_languages, error, "LanguageFenno.dsn", "LanguageFenno.mdb",
                                                FALSE),
                  1)
            << error;
        // After language 0 is set, every test below expects the ITALIAN_STRING texts.
        m_lingue.SetLanguage(0);
    }
    // Clears the scripted-dialog pointer before m_dialogs, which it points at, is destroyed.
    void TearDown() override { platform::ui::SetCommonDialogs(nullptr); }

    testsupport::TempDir m_dir;
    // Members are built in declaration order. m_env reads m_dir.Path(), so m_dir must come first.
    testsupport::ScopedEnv m_env{"FENNO_PROGRAM_FOLDER", m_dir.Path().c_str()};
    platform::ui::ScriptedCommonDialogs m_dialogs;
    platform::ScriptedMessageBoxes m_boxes;
    // Refers to m_boxes, which is declared just before it and so is built first.
    platform::ScopedMessageBoxHandler m_boxHandler{m_boxes};
    std::string m_languages;
    CQirGestioneLingue m_lingue;
};

TEST_F(WindowHelpers, JapaneseFontsAreArialHeight14WithTheShiftJisSet) {
    CFont font;
    EXPECT_EQ(trelvo::CQirGestioneUtility::CreateDefaultFont(font), 1);
    LOGFONT lf;
    ASSERT_EQ(font.GetLogFont(&lf), 1);
    EXPECT_EQ(lf.lfHeight, 14);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    // 128 is the Shift-JIS character set named in the test.
    EXPECT_EQ(lf.lfCharSet, 128);
    EXPECT_EQ(lf.lfFaceName, "Arial");
    // A second call on a font that already holds one gives 0.
    EXPECT_EQ(trelvo::CQirGestioneUtility::CreateDefaultFont(font), 0); // already holds one
}

TEST_F(WindowHelpers, FolderBrowserAndColourChoice) {
    // Scripted answers are used in the order they are added. An empty folder makes BrowseForFolder
    // give "".
    m_dialogs.AddFolder("/data/runs");
    m_dialogs.AddFolder(""); // cancelled
    EXPECT_EQ(trelvo::CQirGestioneUtility::BrowseForFolder("Choose a folder"), "/data/runs");
    EXPECT_EQ(trelvo::CQirGestioneUtility::BrowseForFolder("Again"), "");
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Choose a folder", "Again"}));
    m_dialogs.AddColor(TRUE, RGB(1, 2, 3));
    // A FALSE answer makes PickColor give back the colour it was passed.
    m_dialogs.AddColor(FALSE, RGB(9, 9, 9));
    EXPECT_EQ(trelvo::CQirGestioneColori::PickColor(RGB(255, 0, 0)), RGB(1, 2, 3));
    EXPECT_EQ(trelvo::CQirGestioneColori::PickColor(RGB(255, 0, 0)), RGB(255, 0, 0)); // cancelled: unchanged
}

TEST_F(WindowHelpers, RealDialogTranslatedAndComboFilledFromASection) {
    CDialog dlg("IDD_HELPERS_TEST");
    ASSERT_TRUE(dlg.BuildWindow());
    trelvo::CWndLangTarget target(dlg);
    EXPECT_EQ(m_lingue.TranslateDialog("DIALOG_HELPERS", "IDD_HELPERS_TEST", 140, &target), 1);
    EXPECT_EQ(dlg.GetWindowText(), "Aiutanti");
    EXPECT_EQ(dlg.GetDlgItemText(1001), "Versione");
    EXPECT_EQ(dlg.GetDlgItemText(IDOK), "Conferma");
    // An id with no control in the dialog gives false.
    EXPECT_FALSE(target.SetControlText(4711, "nowhere"));
    auto* combo = dlg.GetDlgItemAs<CComboBox>(1002);
    ASSERT_NE(combo, nullptr);
    // "old" is added first. The count of 3 after filling shows that FillComboFromSection empties
    // the combo before adding the rows.
    combo->AddString("old");
    EXPECT_EQ(m_lingue.FillComboFromSection("UNITS", combo), 1);
    ASSERT_EQ(combo->GetCount(), 3);
    // U1 (km/h) has CONTROL_ID 1 and U2 (mi/h) has 2, so they come first in spite of the insert
    // order 3, 1, 2.
    EXPECT_EQ(combo->GetLBText(0), "km/h"); // CONTROL_ID order
    EXPECT_EQ(combo->GetLBText(1), "mi/h");
    EXPECT_EQ(combo->GetCurSel(), 0);
    // A null combo gives 0.
    EXPECT_EQ(m_lingue.FillComboFromSection("UNITS", nullptr), 0);
    dlg.DestroyWindow();
}

// Declared dynamically creatable so the frame's create context can build the view from
// RUNTIME_CLASS.
class CHelpersForm : public CFormView {
    DECLARE_DYNCREATE(CHelpersForm)
public:
    CHelpersForm() : CFormView("IDD_HELPERS_TEST") {}
};
IMPLEMENT_DYNCREATE(CHelpersForm, CFormView)

TEST_F(WindowHelpers, FormViewTranslationSetsItsFrameCaption) {
    CFrameWnd* frame = new CFrameWnd;
    // With auto-delete on, DestroyWindow at the end deletes the frame, so the test never calls
    // delete.
    frame->m_bAutoDelete = TRUE;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CHelpersForm);
    ASSERT_TRUE(frame->LoadFrame(0, nullptr, &context));
    auto* view = dynamic_cast<CFormView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(m_lingue.TranslateFormView("DIALOG_HELPERS", "IDD_HELPERS_TEST", 140, view), 1);
    // For a form view, the dialog caption goes to the parent frame's title.
    EXPECT_EQ(frame->GetWindowText(), "Aiutanti");
    EXPECT_EQ(view->GetDlgItemText(1001), "Versione");
    // A null view gives 0.
    EXPECT_EQ(m_lingue.TranslateFormView("DIALOG_HELPERS", "IDD_HELPERS_TEST", 140, nullptr), 0);
    frame->DestroyWindow();
}

TEST_F(WindowHelpers, MenuTranslatedByCommandAndByPositionKeepsIds) {
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    CMenu file;
    ASSERT_TRUE(file.CreatePopupMenu());
    file.AppendMenu(MF_STRING, 32841, "Run manager");
    file.AppendMenu(MF_STRING | MF_GRAYED, 32842, "Open");
    bar.AppendPopup(file, "&File");
    trelvo::CMenuLangTarget target(bar);
    // MENU_IDENTIFIED rows are matched by command id: 32841 finds "Run manager".
    EXPECT_EQ(m_lingue.TranslateMenu(&target, "MENU_IDENTIFIED"), 1);
    // Here the rows of MENU_UNIDENTIFIED (CONTROL_IDs 1 and 1002) reach the bar's first item and
    // the second item of its popup, as the checks below show.
    EXPECT_EQ(m_lingue.TranslateMenuByPosition(&target, 0, "MENU_UNIDENTIFIED"), 1);
    EXPECT_EQ(bar.GetMenuString(0, MF_BYPOSITION), "Archivio");
    EXPECT_EQ(bar.GetMenuString(32841, MF_BYCOMMAND), "Gestione prove");
    CMenu* sub = bar.GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetMenuString(1, MF_BYPOSITION), "Apri");
    // Renaming by position keeps the item's command id, 32842, and its grayed state.
    EXPECT_EQ(sub->GetMenuItemID(1), 32842u);
    EXPECT_TRUE(sub->GetMenuState(1, MF_BYPOSITION) & MF_GRAYED); // its state stays
    // A drop-down position the bar does not have gives false.
    EXPECT_FALSE(target.SetDropDownItemText(5, 0, "none"));
}

TEST_F(WindowHelpers, ApplicationMessagesFallBackToTheStringTable) {
    // Lookup order: the APP_MESSAGES row by name, then the string table by id, then the text
    // "MESSAGE NOT FOUND".
    EXPECT_EQ(m_lingue.LookupAppMessage(61000, "MSG_HELLO"), "Ciao");
    platform::SetStringResource(61001, "Default from the string table");
    EXPECT_EQ(m_lingue.LookupAppMessage(61001, "MSG_MISSING"), "Default from the string table");
    EXPECT_EQ(m_lingue.LookupAppMessage(61002, "MSG_MISSING"), "MESSAGE NOT FOUND");
}

TEST_F(WindowHelpers, PictureHolderFitsAndCentres) {
    // A 200 x 100 BMP at 96 dpi, written byte by byte.
    std::vector<unsigned char> bmp(54 + 200 * 100 * 3, 0);
    // Writes v little-endian into four bytes starting at offset at.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    // The file size goes at offset 2 and the pixel offset 54 at offset 10. The 40-byte info header
    // follows, with width at 18, height at 22, 1 plane and 24 bits per pixel.
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 200);
    put32(22, 100);
    bmp[26] = 1, bmp[28] = 24;
    // 3780 pixels per metre is about 96 dpi.
    put32(38, 3780);
    put32(42, 3780);
    std::string path = m_dir.Write("logo.bmp", bmp);
    // 200 x 100 fitted into 100 x 100 scales by 0.5 to 100 x 50, centred at top 25. An empty rect
    // draws at the natural 200 x 100. A 400 x 100 rect is limited by its height, so the picture
    // keeps 200 x 100 and is centred at left 100.
    struct Case {
        CRect rect, drawn;
    } cases[] = {
        {{0, 0, 100, 100}, {0, 25, 100, 75}},
        {{0, 0, 0, 0}, {0, 0, 200, 100}},
        {{0, 0, 400, 100}, {100, 0, 300, 100}},
    };
    trelvo::CQirPicture picture;
    ASSERT_EQ(picture.LoadFromFile(path), 1);
    LONG w = 0, h = 0;
    picture.GetHimetricSize(w, h);
    // At 96 dpi, 200 pixels are 200 / 96 * 2540, which is about 5291.7 hundredths of a millimetre.
    EXPECT_NEAR(w, 5292, 2);
    EXPECT_EQ(picture.GetImageSize(nullptr), CSize(200, 100));
    for (const Case& c : cases) {
        CRecordingDC dc;
        EXPECT_EQ(picture.DrawFitted(dc, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom), 1);
        ASSERT_EQ(dc.Ops().size(), 1u);
        EXPECT_EQ(dc.Ops()[0].rect, c.drawn);
    }
    // A 100 x 200 picture (the resource) in a square.
    std::vector<unsigned char> tall = bmp;
    put32(18, 100);
    put32(22, 200);
    std::swap(tall, bmp);
    platform::SetBinaryResource("image", 7, std::vector<std::uint8_t>(tall.begin(), tall.end()));
    ASSERT_EQ(picture.LoadFromResource(7), 1);
    CRecordingDC dc;
    picture.DrawFitted(dc, 0, 0, 100, 100);
    ASSERT_EQ(dc.Ops().size(), 1u);
    // 100 x 200 fitted into 100 x 100 becomes 50 x 100, centred at left 25.
    EXPECT_EQ(dc.Ops()[0].rect, CRect(25, 0, 75, 100));
    // Not a picture: 0, and the picture held before is gone; drawing then draws nothing.
    std::string junk = m_dir.Write("junk.bmp", "BM not really a picture");
    // A failed load gives 0 and drops the picture loaded before.
    EXPECT_EQ(picture.LoadFromFile(junk), 0);
    EXPECT_FALSE(picture.HasPicture());
    // Resource 8 was never set, so the load gives 0.
    EXPECT_EQ(picture.LoadFromResource(8), 0);
    CRecordingDC empty;
    // With no picture, drawing still gives 1 but records no operation.
    EXPECT_EQ(picture.DrawFitted(empty, 0, 0, 10, 10), 1);
    EXPECT_TRUE(empty.Ops().empty());
}

} // namespace
