/*
 * Types each name in turn into the toolkit's save dialog and presses Save, recording for each
 * press whether the dialog was still there afterwards. The record is true when a later tick finds
 * it visible after the press ran, and false when open returns with a press outstanding. After the
 * last name, the dialog is rejected. The press is queued, so that any box it opens runs its loop
 * outside the step.
 */
#include "tests/support/toolkit/ToolkitFileDialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>

#include "tests/support/toolkit/ModalUser.h"

namespace testsupport {

std::vector<bool> TypeNamesIntoSaveDialog(const std::function<void()>& open,
                                          const std::vector<std::string>& names) {
    std::vector<bool> stayedOpen;
    std::size_t next = 0;
    bool pressed = false, clicked = false;
    ModalUser user([&](ModalUser& u) {
        auto* dialog = u.Await<QFileDialog>("the save dialog");
        if (!dialog) return;
        if (pressed) {
            // While pressed is set and clicked is not, the queued call has not run yet, so the
            // dialog's state says nothing about the press.
            if (!clicked) return; // the press is still on its way
            stayedOpen.push_back(true);
            pressed = false;
        }
        if (next == names.size()) {
            u.Stop();
            dialog->reject();
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QAbstractButton* save = nullptr;
        for (QAbstractButton* b : buttons ? buttons->buttons() : QList<QAbstractButton*>())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) save = b;
        if (!u.Until("the save dialog's name box and Save button", name && save)) return;
        // The text is set only when it differs, so a name already in place is not set again on
        // every tick.
        if (name->text() != QString::fromStdString(names[next]))
            name->setText(QString::fromStdString(names[next]));
        if (!u.Until("Save enabled for " + names[next], save->isEnabled())) return;
        ++next;
        pressed = true;
        clicked = false;
        // Queued, so that what the press opens runs outside the step.
        QPointer<QAbstractButton> button(save);
        QMetaObject::invokeMethod(
            save,
            [button, &clicked] {
                clicked = true;
                if (button) button->click();
            },
            Qt::QueuedConnection);
    });
    open();
    user.Stop();
    if (pressed) stayedOpen.push_back(false);
    return stayedOpen;
}

} // namespace testsupport
