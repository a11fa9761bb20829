// The programs' template tables, compiled by uic at build time: every Designer
// file of each program's folders is registered under its file name with the
// id its top widget carries and builds; a few representative templates keep
// their classes, object names, control ids and texts; a template of the same
// name in two programs stays each program's own; a missing name is refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/DialogTemplates.h"
#include "tests/support/ShippedSql.h"

// Generated from the folders below resources/ui.
void RegisterAnalysisUiTemplatesEmbedded();     // analysis
void RegisterAnalysisDialogTemplatesEmbedded(); // analysis/dialogs
void RegisterAnalysisViewTemplatesEmbedded();   // analysis/views
void RegisterDownloadUiTemplatesEmbedded();     // download
void RegisterInstallerTemplates();              // installer

namespace {

namespace fs = std::filesystem;

struct Folder {
    const char* folder; // below resources/ui
    void (*registerTemplates)();
};
constexpr Folder kFolders[] = {
    {"analysis", &RegisterAnalysisUiTemplatesEmbedded},
    {"analysis/dialogs", &RegisterAnalysisDialogTemplatesEmbedded},
    {"analysis/views", &RegisterAnalysisViewTemplatesEmbedded},
    {"download", &RegisterDownloadUiTemplatesEmbedded},
    {"installer", &RegisterInstallerTemplates},
};

std::vector<std::string> UiFilesOf(const char* folder) {
    std::vector<std::string> names;
    for (const auto& entry :
         fs::directory_iterator(fs::path(testsupport::SourceFolder()) / "resources/ui" / folder))
        if (entry.path().extension() == ".ui") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<QWidget> Build(const std::string& name) {
    std::string error;
    std::unique_ptr<QWidget> top(platform::ui::LoadDialogTemplate(name, nullptr, &error));
    EXPECT_NE(top, nullptr) << name << ": " << error;
    return top;
}

// A control of the template: its class, object name, id and text (or title;
// null: not checked).
struct Control {
    const char* className;
    const char* name;
    int id;
    const char* text;
};

void ExpectControls(const QWidget& top, const std::vector<Control>& controls) {
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        const auto* w = top.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.className);
        EXPECT_EQ(w->property("controlId").toInt(), c.id);
        const QByteArray textProperty = qstrcmp(c.className, "QGroupBox") == 0 ? "title" : "text";
        if (c.text) {
            EXPECT_EQ(w->property(textProperty).toString().toStdString(), c.text);
        }
    }
}

TEST(TemplateTable, EveryTemplateOfEveryProgramIsRegisteredWithItsIdAndBuilds) {
    int templates = 0;
    for (const Folder& folder : kFolders) {
        SCOPED_TRACE(folder.folder);
        folder.registerTemplates();
        const std::vector<std::string> files = UiFilesOf(folder.folder);
        ASSERT_FALSE(files.empty());
        const std::vector<std::string> registered = platform::ui::DialogTemplateNames();
        std::set<UINT> ids;
        for (const std::string& name : files) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(std::binary_search(registered.begin(), registered.end(), name));
            std::unique_ptr<QWidget> top = Build(name);
            ASSERT_NE(top, nullptr);
            ++templates;
            EXPECT_EQ(top->objectName().toStdString(), name);
            // The id the table gives is the one the top widget carries.
            EXPECT_EQ(platform::ui::DialogTemplateId(name), top->property("controlId").toUInt());
            // Within one program an id names one template (programs may share ids).
            const UINT id = platform::ui::DialogTemplateId(name);
            if (id != 0) {
                EXPECT_TRUE(ids.insert(id).second) << id;
                EXPECT_EQ(platform::ui::DialogTemplateId(platform::ui::DialogTemplateName(id)), id);
            }
        }
    }
    EXPECT_GE(templates, 28);
}

TEST(TemplateTable, RepresentativeTemplatesKeepTheirControls) {
    RegisterAnalysisUiTemplatesEmbedded();
    RegisterDownloadUiTemplatesEmbedded();
    RegisterInstallerTemplates();

    std::unique_ptr<QWidget> info = Build("IDD_DLG_INFO_RUN");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->metaObject()->className(), "QDialog");
    EXPECT_EQ(platform::ui::DialogTemplateId("IDD_DLG_INFO_RUN"), 255u);
    EXPECT_EQ(info->windowTitle().toStdString(), "Sessions in the logger");
    EXPECT_EQ(info->size(), QSize(800, 527));
    ExpectControls(*info, {{"QPushButton", "IDC_BUTTON_CHOOSE_FOLDER", 1001, "Choose folder"},
                           {"QLineEdit", "IDC_EDIT_ZOZ_FOLDER", 1016, ""},
                           {"QComboBox", "IDC_COMBO_SORT", 1012, ""},
                           {"QTableWidget", "IDC_GRID_INFO_RUN", 1002, ""},
                           {"QProgressBar", "IDC_PROGRESS_DOWNLOAD", 1369, nullptr},
                           {"QLabel", "IDC_STATIC_PERCENT", 1383, "0 %"},
                           {"QPushButton", "IDOK", IDOK, "OK"},
                           {"QPushButton", "IDCANCEL", IDCANCEL, "Annulla"}});
    EXPECT_TRUE(info->findChild<QWidget*>("IDOK")->property("default").toBool());

    std::unique_ptr<QWidget> usb = Build("IDD_SELECTDRIVERUSB");
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(platform::ui::DialogTemplateId("IDD_SELECTDRIVERUSB"), 104u);
    ExpectControls(*usb, {{"QCheckBox", "IDC_CHECK_522_0471", 1020, "   Install  5.22    ID = 0471"},
                          {"QCheckBox", "IDC_CHECK_1001_11CC", 1035, "   Install   Qir  10.01   ID = 11CC"},
                          {"QPushButton", "IDOK", IDOK, "START"}});
    // Controls the template hides stay hidden once the dialog is shown.
    usb->show();
    EXPECT_FALSE(usb->findChild<QWidget*>("IDC_CHECK_REINSTALL603")->isVisible());
    EXPECT_FALSE(usb->findChild<QWidget*>("IDC_STATIC1022")->isVisible());
    EXPECT_TRUE(usb->findChild<QWidget*>("IDC_CHECK_CLEAR")->isVisible());

    // The main frame: a main window with its menu bar, whose actions carry the command ids.
    std::unique_ptr<QWidget> frame = Build("IDR_MAINFRAME");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(platform::ui::DialogTemplateName(128), "IDR_MAINFRAME");
    auto* main = qobject_cast<QMainWindow*>(frame.get());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->menuBar(), nullptr);
    QStringList titles;
    for (QAction* a : main->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Data", "&View", "&Options", "Window", "&?"}));
    const QList<QAction*> fileMenu = main->menuBar()->actions().front()->menu()->actions();
    ASSERT_FALSE(fileMenu.isEmpty());
    EXPECT_EQ(fileMenu.front()->objectName(), "ID_FILE_PRINT");
    EXPECT_EQ(fileMenu.front()->property("commandId").toInt(), 57607);
    EXPECT_EQ(fileMenu.back()->objectName(), "ID_APP_EXIT");
    EXPECT_EQ(fileMenu.back()->text(), "E&xit");
    EXPECT_EQ(fileMenu.back()->property("commandId").toInt(), 57665);
    EXPECT_EQ(frame->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly).size(), 51);
}

// Both programs have an IDD_PARGARA_NEW (and an IDD_MODIFICA_TAB_DB) of their
// own, compiled into one test program here: each table builds its own.
TEST(TemplateTable, TemplatesOfTheSameNameStayEachProgramsOwn) {
    RegisterAnalysisDialogTemplatesEmbedded();
    EXPECT_EQ(platform::ui::DialogTemplateId("IDD_PARGARA_NEW"), 102u);
    {
        std::unique_ptr<QWidget> analysis = Build("IDD_PARGARA_NEW");
        ASSERT_NE(analysis, nullptr);
        EXPECT_EQ(analysis->property("controlId").toInt(), 102);
        ExpectControls(*analysis, {{"QLineEdit", "IDC_EDIT_TEST_NAME", 1003, ""},
                                   {"QComboBox", "IDC_COMBO_VEHICLE", 1340, ""},
                                   {"QPushButton", "IDC_BUTTON_VEHICLE", 1250, "Add / Modify"}});
        EXPECT_EQ(analysis->findChild<QWidget*>("IDC_PROGRESS1"), nullptr);
    }
    RegisterDownloadUiTemplatesEmbedded();
    EXPECT_EQ(platform::ui::DialogTemplateId("IDD_PARGARA_NEW"), 223u);
    EXPECT_EQ(platform::ui::DialogTemplateName(223), "IDD_PARGARA_NEW");
    std::unique_ptr<QWidget> download = Build("IDD_PARGARA_NEW");
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->property("controlId").toInt(), 223);
    ExpectControls(*download, {{"QGroupBox", "IDC_GROUP_PROGRESS", 0, ""},
                               {"QProgressBar", "IDC_PROGRESS1", 1369, nullptr},
                               {"QLineEdit", "IDC_EDIT_NAME", 1003, ""},
                               {"QComboBox", "IDC_COMBO_TRACK", 1177, ""}});
    EXPECT_EQ(download->findChild<QWidget*>("IDC_EDIT_TEST_NAME"), nullptr);
}

TEST(TemplateTable, AMissingTemplateIsRefused) {
    RegisterDownloadUiTemplatesEmbedded();
    std::string error;
    EXPECT_EQ(platform::ui::LoadDialogTemplate("IDD_NOT_THERE", nullptr, &error), nullptr);
    EXPECT_EQ(error, "no dialog template IDD_NOT_THERE");
    EXPECT_EQ(platform::ui::LoadDialogTemplate("", nullptr), nullptr);
    EXPECT_EQ(platform::ui::DialogTemplateId("IDD_NOT_THERE"), 0u);
    EXPECT_EQ(platform::ui::DialogTemplateName(4242), "");
    EXPECT_EQ(platform::ui::DialogTemplateName(0), "");
    // A dialog of an unknown name or id does not come up.
    CDialog byName("IDD_NOT_THERE");
    EXPECT_FALSE(byName.BuildWindow());
    CDialog byId(4242u);
    EXPECT_FALSE(byId.BuildWindow());
}

} // namespace
