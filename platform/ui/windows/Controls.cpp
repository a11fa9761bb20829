#include "platform/ui/windows/Controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Text.h"
#include "platform/ui/drawing/QtText.h"

#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

using namespace platform::ui;

namespace {

// Connects a widget signal to a notification of the window, for as long as
// the window keeps this widget.
template <class Sender, class Signal> void Notify(CWnd* wnd, Sender* sender, Signal signal, WORD code) {
    if (!wnd->Hook()) return;
    std::weak_ptr<WndAlive> alive = wnd->AliveToken();
    QWidget* widget = wnd->GetSafeHwnd();
    QObject::connect(sender, signal, wnd->Hook(), [alive, widget, code] {
        if (auto a = alive.lock(); a && a->wnd && a->wnd->GetSafeHwnd() == widget) a->wnd->NotifyParent(code);
    });
}

bool InRange(int index, int count) {
    return index >= 0 && index < count;
}

} // namespace

namespace platform::ui {

std::unique_ptr<CWnd> WrapControl(QWidget* widget) {
    std::unique_ptr<CWnd> wnd;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
        qobject_cast<QTextEdit*>(widget))
        wnd = std::make_unique<CEdit>();
    else if (qobject_cast<QComboBox*>(widget))
        wnd = std::make_unique<CComboBox>();
    else if (qobject_cast<QListWidget*>(widget))
        wnd = std::make_unique<CListBox>();
    else if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QGroupBox*>(widget))
        wnd = std::make_unique<CButton>();
    else if (qobject_cast<QLabel*>(widget))
        wnd = std::make_unique<CStatic>();
    else if (qobject_cast<QProgressBar*>(widget))
        wnd = std::make_unique<CProgressCtrl>();
    else if (qobject_cast<QSpinBox*>(widget))
        wnd = std::make_unique<CSpinButtonCtrl>();
    else
        wnd = std::make_unique<CWnd>();
    wnd->Attach(widget);
    return wnd;
}

} // namespace platform::ui

// --- Edit.

void CEdit::OnAttached() {
    // A user's change: EN_UPDATE first (the handler may still correct the
    // text), then EN_CHANGE.
    for (WORD code : {EN_UPDATE, EN_CHANGE}) {
        if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd())) Notify(this, e, &QLineEdit::textEdited, code);
        // Multi-line boxes have no user-only signal: the program's own changes are blocked below.
        if (auto* p = qobject_cast<QPlainTextEdit*>(GetSafeHwnd()))
            Notify(this, p, &QPlainTextEdit::textChanged, code);
        if (auto* t = qobject_cast<QTextEdit*>(GetSafeHwnd())) Notify(this, t, &QTextEdit::textChanged, code);
    }
}

void CEdit::SetLimitText(UINT maxChars) {
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd()))
        e->setMaxLength(maxChars == 0 ? 32767 : static_cast<int>(std::min<UINT>(maxChars, 32767)));
}

namespace {

// A limit without a code page of its own counts in the file code page of the moment.
std::size_t TextBytes(const QString& text, std::optional<platform::CodePage> codePage) {
    return platform::Utf8ToCodePage(FromQ(text), codePage.value_or(platform::FileCodePage())).size();
}

// The text after an insertion of `inserted` QChars at `at`, with the end of
// the insertion dropped until the text fits maxBytes; `at + kept` is where the
// caret goes. A change that does not grow a text already too long stays whole.
QString FitInsertion(const QString& text, qsizetype at, qsizetype inserted, std::size_t maxBytes,
                     std::size_t bytesBefore, qsizetype& kept, std::optional<platform::CodePage> codePage) {
    kept = inserted;
    const std::size_t total = TextBytes(text, codePage);
    if (total <= maxBytes || total <= bytesBefore) return text;
    // The insertion's whole characters from its start, as far as they fit
    // beside the rest of the text (a character's bytes do not depend on its neighbours).
    const QString insertion = text.mid(at, inserted);
    const std::size_t without = total - TextBytes(insertion, codePage);
    const std::size_t room = std::max(maxBytes, bytesBefore);
    kept = room > without
               ? ToQ(platform::TruncateToCodePageBytes(
                         FromQ(insertion), codePage.value_or(platform::FileCodePage()), room - without))
                     .size()
               : 0;
    return text.left(at + kept) + text.mid(at + inserted);
}

// The range one edit replaced in a text: its start and the length of what it put there.
void ChangedRange(const QString& before, const QString& after, qsizetype& at, qsizetype& inserted) {
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    // Never split a surrogate pair at the start.
    if (prefix > 0 && after.at(prefix - 1).isHighSurrogate()) --prefix;
    at = prefix;
    inserted = after.size() - suffix - prefix;
}

// A one-line box's byte limit. The toolkit offers every change of the text
// to the validator, already made; the text before it is kept here. The
// program's own texts (set while programSets is on) are taken whole.
class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(QLineEdit* edit, std::size_t maxBytes, std::optional<platform::CodePage> codePage)
        : QValidator(edit), m_maxBytes(maxBytes), m_codePage(codePage), m_last(edit->text()) {}
    State validate(QString& input, int& pos) const override {
        if (!programSets) {
            qsizetype at = 0, inserted = 0;
            ChangedRange(m_last, input, at, inserted);
            qsizetype kept = inserted;
            const QString fitted = FitInsertion(input, at, inserted, m_maxBytes,
                                                TextBytes(m_last, m_codePage), kept, m_codePage);
            if (fitted != input) {
                input = fitted;
                pos = static_cast<int>(at + kept);
            }
        }
        m_last = input;
        return Acceptable;
    }
    bool programSets = false;

private:
    std::size_t m_maxBytes;
    std::optional<platform::CodePage> m_codePage;
    mutable QString m_last;
};

} // namespace

void CEdit::SetWindowText(std::string_view text) {
    if (!GetSafeHwnd()) return;
    QSignalBlocker block(GetSafeHwnd());
    auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd());
    auto* limit = e ? dynamic_cast<ByteLimitValidator*>(const_cast<QValidator*>(e->validator())) : nullptr;
    if (limit) limit->programSets = true;
    CWnd::SetWindowText(text);
    if (limit) limit->programSets = false;
}

void CEdit::SetLimitBytes(std::size_t maxBytes, std::optional<platform::CodePage> codePage) {
    m_limitBytes = maxBytes;
    m_limitCodePage = codePage;
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd())) {
        e->setMaxLength(32767);
        e->setValidator(new ByteLimitValidator(e, maxBytes, codePage));
        return;
    }
    QTextDocument* document = nullptr;
    if (auto* p = qobject_cast<QPlainTextEdit*>(GetSafeHwnd())) document = p->document();
    if (auto* t = qobject_cast<QTextEdit*>(GetSafeHwnd())) document = t->document();
    if (!document || !Hook()) return;
    // The document tells where each change went; once the box has taken it
    // (a user's change only: the program's own are made with the box's
    // signals blocked), the part of an insertion that does not fit goes.
    struct Pending {
        int at = 0, inserted = 0;
        std::size_t bytesBefore = 0;
        QString text;
    };
    auto pending = std::make_shared<Pending>();
    pending->text = document->toPlainText();
    // Every change passes here, the program's own too, so the text before the
    // next one is always known.
    QObject::connect(document, &QTextDocument::contentsChange, Hook(),
                     [pending, document, codePage](int at, int, int added) {
                         pending->at = at;
                         pending->inserted = added;
                         pending->bytesBefore = TextBytes(pending->text, codePage);
                         pending->text = document->toPlainText();
                     });
    QWidget* widget = GetSafeHwnd();
    const auto enforce = [pending, document, widget, maxBytes, codePage] {
        const QString text = document->toPlainText();
        qsizetype kept = 0;
        const qsizetype at = std::min<qsizetype>(pending->at, text.size());
        const qsizetype inserted = std::min<qsizetype>(pending->inserted, text.size() - at);
        const QString fitted =
            FitInsertion(text, at, inserted, maxBytes, pending->bytesBefore, kept, codePage);
        pending->inserted = 0;
        if (fitted == text) return;
        // Removed as a change of its own: the parent hears of the text it keeps.
        QTextCursor cursor(document);
        cursor.setPosition(static_cast<int>(at + kept));
        cursor.setPosition(static_cast<int>(at + inserted), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (auto* p = qobject_cast<QPlainTextEdit*>(widget)) p->setTextCursor(cursor);
        if (auto* t = qobject_cast<QTextEdit*>(widget)) t->setTextCursor(cursor);
    };
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget))
        QObject::connect(p, &QPlainTextEdit::textChanged, Hook(), enforce);
    if (auto* t = qobject_cast<QTextEdit*>(widget))
        QObject::connect(t, &QTextEdit::textChanged, Hook(), enforce);
}

void CEdit::SetReadOnly(BOOL readOnly) {
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd())) e->setReadOnly(readOnly);
    if (auto* p = qobject_cast<QPlainTextEdit*>(GetSafeHwnd())) p->setReadOnly(readOnly);
    if (auto* t = qobject_cast<QTextEdit*>(GetSafeHwnd())) t->setReadOnly(readOnly);
}

void CEdit::SetSel(int start, int end) {
    auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd());
    if (!e) return;
    if (start == 0 && end == -1)
        e->selectAll();
    else if (start < 0)
        e->deselect();
    else
        e->setSelection(start, std::max(0, end - start));
}

void CEdit::ReplaceSel(std::string_view text) {
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd())) {
        QSignalBlocker block(e);
        e->insert(ToQ(text));
    }
}

BOOL CEdit::LineScroll(int lines, int chars) {
    (void)chars; // multi-line boxes wrap no text sideways here
    QAbstractScrollArea* area = qobject_cast<QPlainTextEdit*>(GetSafeHwnd());
    int step = 1; // a plain text box scrolls by lines
    if (auto* t = qobject_cast<QTextEdit*>(GetSafeHwnd())) {
        area = t;
        step = std::max(1, t->fontMetrics().lineSpacing());
    }
    if (!area) return FALSE;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + lines * step);
    return TRUE;
}

int CEdit::GetFirstVisibleLine() const {
    if (auto* p = qobject_cast<QPlainTextEdit*>(GetSafeHwnd())) return p->verticalScrollBar()->value();
    if (auto* t = qobject_cast<QTextEdit*>(GetSafeHwnd()))
        return t->verticalScrollBar()->value() / std::max(1, t->fontMetrics().lineSpacing());
    return 0;
}

int CEdit::GetLineCount() const {
    if (auto* p = qobject_cast<QPlainTextEdit*>(GetSafeHwnd())) return p->document()->blockCount();
    if (auto* t = qobject_cast<QTextEdit*>(GetSafeHwnd())) return t->document()->blockCount();
    return 1;
}

void CEdit::TypeText(std::string_view text) {
    if (!GetSafeHwnd() || !IsWindowEnabled()) return;
    if (m_limitBytes > 0) {
        // Typed into a limited box: what does not fit is never taken.
        const QString before = ToQ(GetWindowText());
        const QString after = ToQ(text);
        qsizetype at = 0, inserted = 0, kept = 0;
        ChangedRange(before, after, at, inserted);
        CEdit::SetWindowText(FromQ(FitInsertion(after, at, inserted, m_limitBytes,
                                                TextBytes(before, m_limitCodePage), kept, m_limitCodePage)));
    } else {
        CEdit::SetWindowText(text);
    }
    NotifyParent(EN_UPDATE);
    NotifyParent(EN_CHANGE);
}

void CEdit::LeaveFocus() {
    if (GetSafeHwnd()) GetSafeHwnd()->clearFocus();
    OnFocusChanged(FALSE);
}

void CEdit::OnFocusChanged(BOOL gained) {
    NotifyParent(gained ? EN_SETFOCUS : EN_KILLFOCUS);
}

// --- Combo box.

void CComboBox::OnAttached() {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c) return;
    Notify(this, c, &QComboBox::activated, CBN_SELCHANGE);
    if (c->lineEdit()) Notify(this, c->lineEdit(), &QLineEdit::textEdited, CBN_EDITCHANGE);
}

void CComboBox::OnFocusChanged(BOOL gained) {
    NotifyParent(gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

int CComboBox::AddString(std::string_view text) {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c) return CB_ERR;
    QSignalBlocker block(c);
    int keep = c->currentIndex();
    c->addItem(ToQ(text));
    // A list box never selects an item by itself.
    if (keep < 0) c->setCurrentIndex(-1);
    return c->count() - 1;
}

int CComboBox::InsertString(int index, std::string_view text) {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c) return CB_ERR;
    if (index < 0 || index > c->count()) index = c->count();
    QSignalBlocker block(c);
    int keep = c->currentIndex();
    c->insertItem(index, ToQ(text));
    if (keep < 0) c->setCurrentIndex(-1);
    return index;
}

int CComboBox::DeleteString(UINT index) {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c || !InRange(static_cast<int>(index), c->count())) return CB_ERR;
    QSignalBlocker block(c);
    c->removeItem(static_cast<int>(index));
    return c->count();
}

void CComboBox::ResetContent() {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c) return;
    QSignalBlocker block(c);
    c->clear();
}

int CComboBox::GetCount() const {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    return (c && c->currentIndex() >= 0) ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c) return CB_ERR;
    QSignalBlocker block(c);
    if (!InRange(index, c->count())) {
        c->setCurrentIndex(-1);
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, std::string& text) const {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c || !InRange(index, c->count())) return CB_ERR;
    text = FromQ(c->itemText(index));
    return static_cast<int>(text.size());
}

std::string CComboBox::GetLBText(int index) const {
    std::string text;
    GetLBText(index, text);
    return text;
}

int CComboBox::GetLBTextLen(int index) const {
    std::string text;
    return GetLBText(index, text);
}

int CComboBox::FindStringExact(int startAfter, std::string_view text) const {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c) return CB_ERR;
    const int n = c->count();
    const QString q = ToQ(text);
    // The search starts after startAfter and wraps round, as the platform's does.
    for (int k = 1; k <= n; ++k) {
        int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
        if (c->itemText(i).compare(q, Qt::CaseInsensitive) == 0) return i;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int startAfter, std::string_view prefix) {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c) return CB_ERR;
    const int n = c->count();
    const QString q = ToQ(prefix);
    for (int k = 1; k <= n; ++k) {
        int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
        if (c->itemText(i).startsWith(q, Qt::CaseInsensitive)) return SetCurSel(i);
    }
    return CB_ERR;
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c || !InRange(index, c->count())) return CB_ERR;
    c->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    auto* c = qobject_cast<QComboBox*>(GetSafeHwnd());
    if (!c || !InRange(index, c->count())) return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(c->itemData(index).toULongLong());
}

void CComboBox::UserSelect(int index) {
    if (!GetSafeHwnd() || !IsWindowEnabled()) return;
    if (SetCurSel(index) != CB_ERR) NotifyParent(CBN_SELCHANGE);
}

// --- List box.

void CListBox::OnAttached() {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l) return;
    Notify(this, l, &QListWidget::itemSelectionChanged, LBN_SELCHANGE);
    Notify(this, l, &QListWidget::itemDoubleClicked, LBN_DBLCLK);
}

int CListBox::AddString(std::string_view text) {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l) return LB_ERR;
    QSignalBlocker block(l);
    l->addItem(ToQ(text));
    return l->count() - 1;
}

int CListBox::InsertString(int index, std::string_view text) {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l) return LB_ERR;
    if (index < 0 || index > l->count()) index = l->count();
    QSignalBlocker block(l);
    l->insertItem(index, ToQ(text));
    return index;
}

int CListBox::DeleteString(UINT index) {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l || !InRange(static_cast<int>(index), l->count())) return LB_ERR;
    QSignalBlocker block(l);
    delete l->takeItem(static_cast<int>(index));
    return l->count();
}

void CListBox::ResetContent() {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l) return;
    QSignalBlocker block(l);
    l->clear();
}

int CListBox::GetCount() const {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    return l ? l->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l) return LB_ERR;
    auto sel = l->selectedItems();
    return sel.isEmpty() ? LB_ERR : l->row(sel.first());
}

int CListBox::SetCurSel(int index) {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l) return LB_ERR;
    QSignalBlocker block(l);
    l->clearSelection();
    if (!InRange(index, l->count())) return LB_ERR;
    l->setCurrentRow(index);
    l->item(index)->setSelected(true);
    return index;
}

int CListBox::GetText(int index, std::string& text) const {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l || !InRange(index, l->count())) return LB_ERR;
    text = FromQ(l->item(index)->text());
    return static_cast<int>(text.size());
}

std::string CListBox::GetText(int index) const {
    std::string text;
    GetText(index, text);
    return text;
}

int CListBox::FindStringExact(int startAfter, std::string_view text) const {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l) return LB_ERR;
    const int n = l->count();
    const QString q = ToQ(text);
    for (int k = 1; k <= n; ++k) {
        int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
        if (l->item(i)->text().compare(q, Qt::CaseInsensitive) == 0) return i;
    }
    return LB_ERR;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l || !InRange(index, l->count())) return LB_ERR;
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l || !InRange(index, l->count())) return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::GetSelCount() const {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    return l ? static_cast<int>(l->selectedItems().size()) : LB_ERR;
}

int CListBox::SetSel(int index, BOOL select) {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l) return LB_ERR;
    QSignalBlocker block(l);
    if (index == -1) {
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setSelected(select != FALSE);
        return 0;
    }
    if (!InRange(index, l->count())) return LB_ERR;
    l->item(index)->setSelected(select != FALSE);
    return 0;
}

int CListBox::GetSel(int index) const {
    auto* l = qobject_cast<QListWidget*>(GetSafeHwnd());
    if (!l || !InRange(index, l->count())) return LB_ERR;
    return l->item(index)->isSelected() ? 1 : 0;
}

void CListBox::UserSelect(int index) {
    if (!GetSafeHwnd() || !IsWindowEnabled()) return;
    if (SetCurSel(index) != LB_ERR) NotifyParent(LBN_SELCHANGE);
}

// --- Buttons.

void CButton::OnAttached() {
    if (auto* b = qobject_cast<QAbstractButton*>(GetSafeHwnd()))
        Notify(this, b, &QAbstractButton::clicked, BN_CLICKED);
}

int CButton::GetCheck() const {
    auto* b = qobject_cast<QAbstractButton*>(GetSafeHwnd());
    if (auto* c = qobject_cast<QCheckBox*>(b)) {
        switch (c->checkState()) {
        case Qt::Checked:
            return BST_CHECKED;
        case Qt::PartiallyChecked:
            return BST_INDETERMINATE;
        default:
            return BST_UNCHECKED;
        }
    }
    if (auto* g = qobject_cast<QGroupBox*>(GetSafeHwnd()))
        return g->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return (b && b->isChecked()) ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    QWidget* w = GetSafeHwnd();
    if (!w) return;
    QSignalBlocker block(w);
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        if (check == BST_INDETERMINATE) c->setTristate(true);
        c->setCheckState(check == BST_CHECKED         ? Qt::Checked
                         : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                      : Qt::Unchecked);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->isCheckable()) b->setChecked(check == BST_CHECKED);
    }
}

void CButton::Click() {
    if (auto* b = qobject_cast<QAbstractButton*>(GetSafeHwnd())) b->click();
}

// --- Progress.

void CProgressCtrl::SetRange32(int lower, int upper) {
    if (auto* p = qobject_cast<QProgressBar*>(GetSafeHwnd())) p->setRange(lower, std::max(lower, upper));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    auto* p = qobject_cast<QProgressBar*>(GetSafeHwnd());
    lower = p ? p->minimum() : 0;
    upper = p ? p->maximum() : 0;
}

int CProgressCtrl::SetPos(int pos) {
    auto* p = qobject_cast<QProgressBar*>(GetSafeHwnd());
    if (!p) return 0;
    int old = GetPos();
    p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const {
    auto* p = qobject_cast<QProgressBar*>(GetSafeHwnd());
    return (p && p->value() >= p->minimum()) ? p->value() : (p ? p->minimum() : 0);
}

int CProgressCtrl::OffsetPos(int delta) {
    return SetPos(GetPos() + delta);
}

int CProgressCtrl::SetStep(int step) {
    int old = m_nStep;
    m_nStep = step;
    return old;
}

int CProgressCtrl::StepIt() {
    auto* p = qobject_cast<QProgressBar*>(GetSafeHwnd());
    if (!p) return 0;
    int old = GetPos();
    int next = old + m_nStep;
    // Past the end the bar starts again from its lower end.
    if (next > p->maximum()) next = p->minimum() + (next - p->maximum());
    p->setValue(std::clamp(next, p->minimum(), p->maximum()));
    return old;
}

// --- Spin.

void CSpinButtonCtrl::OnAttached() {
    if (auto* s = qobject_cast<QSpinBox*>(GetSafeHwnd()))
        Notify(this, s, qOverload<int>(&QSpinBox::valueChanged), UDN_DELTAPOS);
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    auto* s = qobject_cast<QSpinBox*>(GetSafeHwnd());
    if (!s) return;
    QSignalBlocker block(s);
    s->setRange(std::min(lower, upper), std::max(lower, upper));
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    auto* s = qobject_cast<QSpinBox*>(GetSafeHwnd());
    lower = s ? s->minimum() : 0;
    upper = s ? s->maximum() : 0;
}

int CSpinButtonCtrl::SetPos(int pos) {
    auto* s = qobject_cast<QSpinBox*>(GetSafeHwnd());
    if (!s) return 0;
    int old = s->value();
    QSignalBlocker block(s);
    s->setValue(pos);
    return old;
}

int CSpinButtonCtrl::GetPos() const {
    auto* s = qobject_cast<QSpinBox*>(GetSafeHwnd());
    return s ? s->value() : 0;
}

void CSpinButtonCtrl::UserStep(int steps) {
    auto* s = qobject_cast<QSpinBox*>(GetSafeHwnd());
    if (s && s->isEnabled()) s->stepBy(steps);
}
