/*
 * Opens a toolkit dialog through the caller's action and, from a ModalUser ticking every 10 ms
 * inside the modal loop, waits for the dialog to be the active modal widget. It then fills a
 * ToolkitDialogLook with the visible texts, each text or cell that does not fit, and a picture.
 * The step stops the user before rejecting the dialog; open then returns and the look is handed
 * back.
 */
#include "tests/support/toolkit/ToolkitDialogLook.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <iostream>

#include "platform/ui/drawing/QtText.h"
#include "tests/support/UiOutput.h"
#include "tests/support/WaitFor.h"
#include "tests/support/toolkit/ModalUser.h"

namespace testsupport {

using platform::ui::ControlTextFit;
using platform::ui::ToQ;

namespace {

std::string Plain(const QString& text) {
    QString out = text;
    // Drops each '&' that is followed by another character: "&Open" gives "Open", and "a && b"
    // gives "a & b".
    out.remove(QRegularExpression("&(?=[^&])"));
    return out.toStdString();
}

void Look(QDialog& dialog, const std::string& picturePath, ToolkitDialogLook& look) {
    look.shown = true;
    look.title = dialog.windowTitle().toStdString();
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // isVisibleTo(&dialog) counts a child that would show with the dialog, so hidden pages
        // give no text.
        if (!w->isVisibleTo(&dialog)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) look.texts.push_back(Plain(label->text()));
        if (auto* button = qobject_cast<QAbstractButton*>(w)) look.texts.push_back(Plain(button->text()));
        if (auto* box = qobject_cast<QGroupBox*>(w)) look.texts.push_back(Plain(box->title()));
    }
    for (QAction* action : dialog.findChildren<QAction*>())
        look.texts.push_back(Plain(action->text()));
    for (const auto& fit : platform::ui::MeasureDialogTexts(dialog))
        if (!fit.Fits()) look.cut.push_back(fit);
    // The rows of a visible list (the file dialog's places): the width the
    // list's delegate asks for each row against the list's visible width.
    // A tool bar too narrow for its commands shows its extension button.
    for (QWidget* w : dialog.findChildren<QWidget*>("qt_toolbar_ext_button")) {
        if (!w->isVisibleTo(&dialog)) continue;
        // The extension button has no width to compare, so the fit gets only a name and a text.
        ControlTextFit fit;
        fit.name = "tool bar";
        fit.text = "commands behind the extension button";
        look.cut.push_back(fit);
    }
    // The cells of a visible detail list (the file dialog's files): the width
    // each asks against its column's. A column that takes the room the others
    // leave (the file names, the user's own) is not measured.
    for (QTreeView* tree : dialog.findChildren<QTreeView*>()) {
        if (!tree->isVisibleTo(&dialog) || !tree->model()) continue;
        QStyleOptionViewItem option;
        // The option starts from the tree's palette and font; without a valid iconSize, the
        // style's small icon size is used.
        option.initFrom(tree);
        const int small = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(small, small);
        QAbstractItemModel* model = tree->model();
        for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
            for (int column = 0; column < model->columnCount(tree->rootIndex()); ++column) {
                if (tree->isColumnHidden(column) ||
                    tree->header()->sectionResizeMode(column) == QHeaderView::Stretch)
                    continue;
                const QModelIndex index = model->index(row, column, tree->rootIndex());
                const QSize needed = tree->itemDelegateForIndex(index)->sizeHint(option, index);
                const int has = tree->columnWidth(column);
                // For example, a cell needing 140 px in a 120 px column is reported with needed
                // 140 and has 120, with its own height for both.
                if (needed.width() <= has) continue;
                ControlTextFit fit;
                fit.name = tree->objectName().toStdString();
                fit.text = index.data(Qt::DisplayRole).toString().toStdString();
                fit.needed = CSize(needed.width(), needed.height());
                fit.has = CSize(has, needed.height());
                look.cut.push_back(fit);
            }
        }
    }
    for (QListView* list : dialog.findChildren<QListView*>()) {
        // Icon-mode lists are skipped; only ListMode rows are measured.
        if (!list->isVisibleTo(&dialog) || !list->model() || list->viewMode() != QListView::ListMode)
            continue;
        QStyleOptionViewItem option;
        option.initFrom(list);
        const int small = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
        option.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(small, small);
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = list->model()->index(row, list->modelColumn(), list->rootIndex());
            const QSize needed = list->itemDelegateForIndex(index)->sizeHint(option, index);
            // The spacing counts on both sides of the row: with spacing 2, a 196 px row fits a 200
            // px viewport, while a 197 px one does not.
            if (needed.width() + 2 * list->spacing() <= list->viewport()->width()) continue;
            ControlTextFit fit;
            fit.name = list->objectName().toStdString();
            fit.text = index.data(Qt::DisplayRole).toString().toStdString();
            fit.needed = CSize(needed.width(), needed.height());
            fit.has = CSize(list->viewport()->width(), needed.height());
            look.cut.push_back(fit);
        }
    }
    // The path is kept only when the grab was saved, so an empty picture means no file.
    if (dialog.grab().save(ToQ(picturePath))) look.picture = picturePath;
}

} // namespace

bool ToolkitDialogLook::Shows(const std::string& text) const {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

ToolkitDialogLook LookAtToolkitDialog(const std::function<void()>& open, const std::string& name) {
    const std::string picturePath = UiOutputFolder() + "/" + name + ".png";
    ToolkitDialogLook look;
    // The modal widget from before open is noted, so that a modal dialog already open is not taken
    // for the new one.
    QWidget* before = QApplication::activeModalWidget();
    int waited = 0;
    ModalUser user(
        [&](ModalUser& u) {
            auto* dialog = u.Await<QDialog>("the toolkit's dialog (" + name + ")", [&](QDialog* d) {
                return d != before && d == QApplication::activeModalWidget();
            });
            // A null dialog means Await is still waiting; after the bound the user gives up and
            // rejects it, and shown stays false.
            if (!dialog) return;
            // A file dialog reads its folder in the background: its files are
            // waited for (a folder without files for a bounded number of turns).
            if (auto* files = dialog->findChild<QTreeView*>("treeView");
                files && files->model() && files->model()->rowCount(files->rootIndex()) == 0 &&
                ++waited < 200)
                return;
            QApplication::processEvents(); // laid out at its shown size
            Look(*dialog, picturePath, look);
            // Stopping before reject keeps the timer from ticking once the modal loop ends.
            u.Stop();
            dialog->reject();
        },
        std::chrono::milliseconds(10));
    open();
    // Stopped again for the case where open returns without the step reaching its end, as after
    // giving up.
    user.Stop();
    if (!look.picture.empty()) std::cout << "screenshot: " << look.picture << "\n";
    return look;
}

} // namespace testsupport
