#include "platform/ui/windows/Seams.h"

#include <QAbstractItemModel>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QListView>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QXmlStreamReader>
#include <atomic>

#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/ui/windows/PrintSetupDialog.h"
#include "platform/ui/windows/UiInternal.h"

namespace platform::ui {

namespace {

// Lays the file dialog out so that its texts show whole in any language: the
// side bar of places as wide as its names (the toolkit's own width cuts
// "Computer" in most), the size, type and date columns of the detail list as
// wide as their contents, the names taking the rest (a long name is shortened
// there, as file dialogs do).
void FitFileDialog(QFileDialog& dlg) {
    if (auto* details = dlg.findChild<QTreeView*>("treeView"); details && details->header()->count() == 4) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < 4; ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    auto* places = dlg.findChild<QListView*>("sidebar");
    auto* splitter = dlg.findChild<QSplitter*>("splitter");
    if (!places || !splitter || !places->model() || splitter->count() != 2) return;
    int widest = 0;
    const QFontMetrics metrics = places->fontMetrics();
    for (int row = 0; row < places->model()->rowCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(
                                      places->model()->index(row, 0).data(Qt::DisplayRole).toString()));
    const int icon = places->iconSize().isValid() ? places->iconSize().width() : metrics.height();
    const int wanted =
        widest + icon + 4 * places->spacing() + 2 * places->frameWidth() + 3 * metrics.averageCharWidth();
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() != 2 || sizes[0] >= wanted) return;
    const int total = std::max(sizes[0] + sizes[1], 2 * wanted);
    splitter->setSizes({wanted, total - wanted});
}

// The comment of a MIME type in a locale's language, from the type's file of
// the shared MIME database (the toolkit gives it only in the default locale's
// language, which the programs keep as it is); the toolkit's when the file
// has none for the language.
QString MimeComment(const QMimeType& type, const QLocale& locale) {
    static QHash<QString, QString> cache; // the interface thread only
    const QString key = locale.name() + u'|' + type.name();
    if (auto found = cache.constFind(key); found != cache.constEnd()) return *found;
    QString comment;
    QFile file(QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime/" + type.name() + ".xml"));
    if (file.open(QIODevice::ReadOnly)) comment = MimeCommentInLanguage(file, locale);
    if (comment.isEmpty()) comment = type.comment();
    cache.insert(key, comment);
    return comment;
}

// The file dialog's size, type and date columns in the toolkit language's
// locale, through a proxy over its file model (the model writes them in the
// system's).
class LocalFileColumns : public QIdentityProxyModel {
public:
    LocalFileColumns(const QLocale& locale, QObject* parent)
        : QIdentityProxyModel(parent), m_locale(locale) {}
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case 1:
            return info.isDir() ? QIdentityProxyModel::data(index, role)
                                : QVariant(m_locale.formattedDataSize(files->size(source)));
        case 2:
            return info.isFile() ? QVariant(MimeComment(m_mimes.mimeTypeForFile(info), m_locale))
                                 : QIdentityProxyModel::data(index, role);
        default:
            return m_locale.toString(files->lastModified(source), QLocale::ShortFormat);
        }
    }

private:
    QLocale m_locale;
    QMimeDatabase m_mimes;
};

// The toolkit language's locale on the file dialog: its own texts come from
// the installed catalogue, its dates, sizes and type names from this.
void LocalizeFileDialog(QFileDialog& dlg) {
    const QLocale locale = ToolkitLocale();
    dlg.setLocale(locale);
    dlg.setProxyModel(new LocalFileColumns(locale, &dlg));
}

// The toolkit's save dialog reads a typed name that holds a double quote as
// a list of names ("q.xls" "r.xls") and would save under the first of them;
// it has no way to take such a name whole. So the name is refused in the
// dialog, naming it, and the dialog stays open for another.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(QWidget* parent, const QString& title, const QString& path, std::string refusal)
        : QFileDialog(parent, title, path), m_refusal(std::move(refusal)) {
        if (m_refusal.empty())
            m_refusal =
                "The file name %s holds a double quote (\"), which the file dialog reads as a list of "
                "names. Type the name without it.";
    }
    void accept() override {
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name && name->text().contains(u'"')) {
            AfxMessageBox(platform::FillPlaceholders(m_refusal, {FromQ(name->text())}), MB_ICONEXCLAMATION);
            name->setFocus();
            name->selectAll();
            return;
        }
        QFileDialog::accept();
    }

private:
    std::string m_refusal;
};

class RealCommonDialogs : public ICommonDialogs {
public:
    std::string BrowseForFolder(CWnd* owner, const std::string& title) override {
        QFileDialog dlg(owner ? owner->GetSafeHwnd() : nullptr, ToQ(title));
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        LocalizeFileDialog(dlg);
        FitFileDialog(dlg);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        return FromQ(dlg.selectedFiles().front());
    }
    BOOL ChooseColor(CWnd* owner, COLORREF initial, BOOL, COLORREF& chosen) override {
        QColor c = QColorDialog::getColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)),
                                          owner ? owner->GetSafeHwnd() : nullptr);
        if (!c.isValid()) return FALSE;
        chosen = RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
        return TRUE;
    }
    BOOL ChoosePrinter(CWnd* owner, QPrinter& printer) override {
        QPrintDialog dlg(&printer, owner ? owner->GetSafeHwnd() : nullptr);
        return dlg.exec() == QDialog::Accepted;
    }
    BOOL SetupPrinter(CWnd* owner, QPrinter& printer) override {
        PrintSetupDialog dlg(printer, owner ? owner->GetSafeHwnd() : nullptr);
        if (dlg.exec() != QDialog::Accepted) return FALSE;
        dlg.ApplyTo(printer);
        return TRUE;
    }
    void ShowPrintPreview(QPrintPreviewDialog& preview) override { preview.exec(); }
    std::vector<std::string> GetOpenFileNames(CWnd* owner, const std::string& title, const std::string& initialFolder,
                                              const std::string& filter, bool multiSelect) override {
        QFileDialog dlg(owner ? owner->GetSafeHwnd() : nullptr, ToQ(title), ToQ(initialFolder));
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dlg.setNameFilters(NameFilters(filter));
        LocalizeFileDialog(dlg);
        FitFileDialog(dlg);
        std::vector<std::string> chosen;
        if (dlg.exec() != QDialog::Accepted) return chosen;
        for (const QString& f : dlg.selectedFiles()) chosen.push_back(FromQ(f));
        return chosen;
    }
    std::string GetSaveFileName(CWnd* owner, const std::string& title, const std::string& initialPath,
                                const std::string& filter, const std::string& defaultExtension,
                                const std::string& quotedNameRefusal) override {
        SaveFileDialog dlg(owner ? owner->GetSafeHwnd() : nullptr, ToQ(title), ToQ(initialPath),
                           quotedNameRefusal);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilters(NameFilters(filter));
        dlg.setDefaultSuffix(ToQ(defaultExtension));
        LocalizeFileDialog(dlg);
        FitFileDialog(dlg);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        return FromQ(dlg.selectedFiles().front());
    }

private:
    static QStringList NameFilters(const std::string& filter) {
        QStringList list;
        for (const std::string& f : SplitFileFilter(filter)) list.push_back(ToQ(f));
        return list;
    }
};

std::atomic<ICommonDialogs*> g_common{nullptr};

RealCommonDialogs& RealCommon() {
    static RealCommonDialogs dialogs;
    return dialogs;
}

} // namespace

void ScriptedModalDialogs::Add(Script script) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts.push_back(std::move(script));
}

std::vector<std::string> ScriptedModalDialogs::Shown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

int ScriptedModalDialogs::RunModal(CDialog& dialog) {
    Script script;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back(dialog.GetTemplateName().empty() ? dialog.GetWindowText()
                                                           : dialog.GetTemplateName());
        if (!m_scripts.empty()) {
            script = std::move(m_scripts.front());
            m_scripts.pop_front();
        }
    }
    if (script) {
        script(dialog);
        ProcessPendingEvents();
    }
    if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
    return dialog.GetEndResult();
}

void SetCommonDialogs(ICommonDialogs* dialogs) {
    g_common = dialogs;
}

ICommonDialogs& CommonDialogs() {
    ICommonDialogs* d = g_common;
    return d ? *d : RealCommon();
}

namespace {

std::string TrimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// True for a list of patterns or extensions such as "*.txt;*.csv" or ".zoz ":
// every word begins with '*' or '.'.
bool ListsPatterns(const std::string& text) {
    bool any = false;
    bool wordStart = true;
    for (char c : text) {
        if (c == ' ' || c == ';' || c == ',') {
            wordStart = true;
            continue;
        }
        if (wordStart && c != '*' && c != '.') return false;
        wordStart = false;
        any = true;
    }
    return any;
}

} // namespace

std::vector<std::string> SplitFileFilter(const std::string& filter) {
    // Pairs of "shown name|patterns" (patterns separated by ';'), ended by an
    // empty name or an empty pattern list. The file dialog takes its patterns
    // from the parentheses that end a name filter, separated by blanks: the
    // shown name keeps its text, and the patterns of the pair replace a list
    // of patterns in parentheses at its end. "*.*" matches every file, as "*"
    // does here.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        size_t bar = filter.find('|', start);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::string> filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string name = TrimBlanks(parts[i]);
        std::string patterns;
        for (size_t p = 0; p <= parts[i + 1].size();) {
            size_t semicolon = parts[i + 1].find(';', p);
            if (semicolon == std::string::npos) semicolon = parts[i + 1].size();
            std::string pattern = TrimBlanks(parts[i + 1].substr(p, semicolon - p));
            p = semicolon + 1;
            if (pattern.empty()) continue;
            if (pattern == "*.*") pattern = "*";
            patterns += (patterns.empty() ? "" : " ") + pattern;
        }
        if (name.empty() || patterns.empty()) break;
        // "Runs (*.zoz)", "File ZOZ (.zoz )": a list of patterns or extensions
        // in the name's last parentheses gives way to the pair's own.
        if (name.back() == ')') {
            const size_t open = name.rfind('(');
            if (open != std::string::npos && ListsPatterns(name.substr(open + 1, name.size() - open - 2)))
                name = TrimBlanks(name.substr(0, open));
        }
        filters.push_back(name.empty() ? "(" + patterns + ")" : name + " (" + patterns + ")");
    }
    return filters;
}

void ScriptedCommonDialogs::AddOpenFiles(std::vector<std::string> files) {
    m_openFiles.push_back(std::move(files));
}

void ScriptedCommonDialogs::AddSaveFile(std::string path) {
    m_saveFiles.push_back(std::move(path));
}

std::vector<std::string> ScriptedCommonDialogs::GetOpenFileNames(CWnd*, const std::string& title, const std::string&,
                                                                 const std::string& filter, bool multiSelect) {
    m_titles.push_back(title);
    m_filters.push_back(filter);
    if (m_openFiles.empty()) return {};
    std::vector<std::string> files = std::move(m_openFiles.front());
    m_openFiles.pop_front();
    if (!multiSelect && files.size() > 1) files.resize(1);
    return files;
}

std::string ScriptedCommonDialogs::GetSaveFileName(CWnd*, const std::string& title, const std::string&,
                                                   const std::string& filter,
                                                   const std::string& defaultExtension, const std::string&) {
    m_titles.push_back(title);
    m_filters.push_back(filter);
    if (m_saveFiles.empty()) return {};
    std::string path = std::move(m_saveFiles.front());
    m_saveFiles.pop_front();
    if (!path.empty() && !defaultExtension.empty()) {
        size_t slash = path.find_last_of('/');
        size_t dot = path.find_last_of('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += "." + defaultExtension;
    }
    return path;
}

void ScriptedCommonDialogs::AddFolder(std::string folder) {
    m_folders.push_back(std::move(folder));
}

void ScriptedCommonDialogs::AddColor(BOOL ok, COLORREF color) {
    m_colors.emplace_back(ok, color);
}

std::string ScriptedCommonDialogs::BrowseForFolder(CWnd*, const std::string& title) {
    m_titles.push_back(title);
    if (m_folders.empty()) return {};
    std::string f = m_folders.front();
    m_folders.pop_front();
    return f;
}

BOOL ScriptedCommonDialogs::ChooseColor(CWnd*, COLORREF, BOOL, COLORREF& chosen) {
    if (m_colors.empty()) return FALSE;
    auto [ok, color] = m_colors.front();
    m_colors.pop_front();
    if (ok) chosen = color;
    return ok;
}

BOOL ScriptedCommonDialogs::ChoosePrinter(CWnd*, QPrinter& printer) {
    if (m_pdf.empty()) return FALSE;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ToQ(m_pdf));
    return TRUE;
}

BOOL ScriptedCommonDialogs::SetupPrinter(CWnd* owner, QPrinter& printer) {
    return ChoosePrinter(owner, printer);
}

void ScriptedCommonDialogs::ShowPrintPreview(QPrintPreviewDialog& preview) {
    // The preview is really built (its pages drawn), then closed at once.
    ++m_previews;
    preview.open();
    ProcessPendingEvents();
    preview.close();
}

} // namespace platform::ui

namespace platform::ui {

QString MimeCommentInLanguage(QIODevice& xmlFile, const QLocale& locale) {
    const QString full = locale.name();                 // "pt_BR"
    const QString shortName = full.section(u'_', 0, 0); // "pt"
    QString exact, language;
    QXmlStreamReader xml(&xmlFile);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"comment") continue;
        const QString lang = xml.attributes().value(QStringLiteral("xml:lang")).toString();
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (lang == full && exact.isEmpty()) exact = text;
        if (lang == shortName && language.isEmpty()) language = text;
    }
    return !exact.isEmpty() ? exact : language;
}

} // namespace platform::ui
