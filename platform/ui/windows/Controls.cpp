#include "platform/ui/windows/Controls.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleHints>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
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

// Gives an edit box the layer's own context menu (see EditMenu).
void InstallEditMenu(QWidget* box);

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
    QWidget* box = GetSafeHwnd();
    if (qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box) || qobject_cast<QTextEdit*>(box))
        InstallEditMenu(box);
}

void CEdit::SetLimitText(UINT maxChars) {
    if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd()))
        e->setMaxLength(maxChars == 0 ? 32767 : static_cast<int>(std::min<UINT>(maxChars, 32767)));
}

namespace {

// Characters a multi-line box keeps as a line break: its document turns each
// into one, and GetWindowText hands every break over as "\r\n".
bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
           c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

// A text as its box hands it over: in a multi-line box every break ("\r\n"
// typed or pasted is one) becomes "\r\n".
QString HandedOver(const QString& text, bool multiLine) {
    if (!multiLine) return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!IsLineBreak(c)) {
            out += c;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        out += QStringLiteral("\r\n");
    }
    return out;
}

// The same with each break as one '\n', as the box's document stores what is inserted.
QString AsInserted(const QString& text, bool multiLine) {
    if (!multiLine) return text;
    QString out = HandedOver(text, true);
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

// A byte limit counts a box's text as GetWindowText hands it over, in the
// code page of its file (without one, the file code page of the moment).
class TextCost {
public:
    // profileText: bytes count as a settings file keeps the text in UTF-8
    // (see CEdit::SetLimitProfileText) instead of in a code page.
    TextCost(bool multiLine, std::optional<platform::CodePage> codePage, bool profileText = false)
        : m_multiLine(multiLine), m_codePage(codePage), m_profile(profileText) {}

    std::size_t Bytes(const QString& text) const {
        if (m_profile) {
            std::size_t bytes = 0;
            for (qsizetype i = 0; i < text.size(); i = ProfileStep(text, i, bytes)) {
            }
            return bytes;
        }
        return platform::Utf8ToCodePage(FromQ(HandedOver(text, m_multiLine)), CodePage()).size();
    }

    // The longest start of an insertion, in whole characters and whole line
    // breaks, whose bytes are at most room.
    QString Fit(const QString& insertion, std::size_t room) const {
        if (m_profile) {
            std::size_t bytes = 0;
            qsizetype i = 0;
            while (i < insertion.size()) {
                std::size_t with = bytes;
                const qsizetype next = ProfileStep(insertion, i, with);
                if (with > room) break;
                bytes = with;
                i = next;
            }
            return insertion.left(i);
        }
        const std::string handed = FromQ(HandedOver(insertion, m_multiLine));
        const std::string kept = platform::TruncateToCodePageBytes(handed, CodePage(), room);
        if (kept.size() == handed.size()) return insertion;
        // Each character of the insertion is one UTF-8 sequence of `handed`,
        // a line break two ("\r\n"); keep those wholly inside `kept`.
        std::size_t at = 0;
        qsizetype i = 0;
        while (i < insertion.size()) {
            qsizetype next = i + 1;
            int sequences = 1;
            const QChar c = insertion.at(i);
            if (m_multiLine && IsLineBreak(c)) {
                if (c == u'\r' && next < insertion.size() && insertion.at(next) == u'\n') ++next;
                sequences = 2;
            } else if (c.isHighSurrogate() && next < insertion.size() &&
                       insertion.at(next).isLowSurrogate()) {
                ++next;
            }
            std::size_t end = at;
            for (int s = 0; s < sequences && end < handed.size(); ++s)
                end += SequenceLength(static_cast<unsigned char>(handed[end]));
            if (end > kept.size()) break;
            at = end;
            i = next;
        }
        return insertion.left(i);
    }

private:
    // Adds the bytes of the character (or line break) at i as a settings file
    // keeps it, a line break as the two of its escaped form; gives where the
    // next one starts. A backslash takes two in a text of several lines and
    // one in a text of one line: a multi-line box counts two (it may stop a
    // little before the file would), a one-line box one (a line break pasted
    // into it, shown as a blank, is its caller's to refuse).
    qsizetype ProfileStep(const QString& text, qsizetype i, std::size_t& bytes) const {
        const QChar c = text.at(i);
        // A one-line box keeps what a multi-line one would break as characters; only CR and LF are escaped.
        if (m_multiLine ? IsLineBreak(c) : (c == u'\r' || c == u'\n')) {
            bytes += 2;
            if (m_multiLine && c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') return i + 2;
            return i + 1;
        }
        if (c == u'\\') {
            bytes += m_multiLine ? 2 : 1;
            return i + 1;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            return i + 2;
        }
        bytes += c.unicode() < 0x80 ? 1 : (c.unicode() < 0x800 ? 2 : 3);
        return i + 1;
    }
    static std::size_t SequenceLength(unsigned char lead) {
        if (lead < 0xC0) return 1;
        if (lead < 0xE0) return 2;
        if (lead < 0xF0) return 3;
        return 4;
    }
    platform::CodePage CodePage() const { return m_codePage.value_or(platform::FileCodePage()); }

    bool m_multiLine;
    std::optional<platform::CodePage> m_codePage;
    bool m_profile;
};

QTextCursor BoxCursor(QWidget* box) {
    if (auto* p = qobject_cast<QPlainTextEdit*>(box)) return p->textCursor();
    if (auto* t = qobject_cast<QTextEdit*>(box)) return t->textCursor();
    return {};
}

void SetBoxCursor(QWidget* box, const QTextCursor& cursor) {
    if (auto* p = qobject_cast<QPlainTextEdit*>(box)) {
        p->setTextCursor(cursor);
        p->ensureCursorVisible();
    }
    if (auto* t = qobject_cast<QTextEdit*>(box)) {
        t->setTextCursor(cursor);
        t->ensureCursorVisible();
    }
}

bool BoxReadOnly(QWidget* box) {
    if (auto* l = qobject_cast<QLineEdit*>(box)) return l->isReadOnly();
    if (auto* p = qobject_cast<QPlainTextEdit*>(box)) return p->isReadOnly();
    if (auto* t = qobject_cast<QTextEdit*>(box)) return t->isReadOnly();
    return true;
}

// A one-line box starts a new undo step when its caret moves: so that an
// insertion is undone alone, as the box's own paste is.
void NewUndoStep(QLineEdit* line) {
    const int caret = line->cursorPosition();
    const int length = static_cast<int>(line->text().size());
    if (length == 0) return;
    const int start = line->selectionStart();
    const int selected = static_cast<int>(line->selectedText().size());
    line->setCursorPosition(caret > 0 ? caret - 1 : caret + 1);
    line->setCursorPosition(caret);
    if (start >= 0 && selected > 0)
        line->setSelection(caret == start ? start + selected : start, caret == start ? -selected : selected);
}

// Puts a text at the caret, over the selection, as one undo step (a
// multi-line box's breaks as its document keeps them: see AsInserted).
void InsertAsOneStep(QWidget* box, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        NewUndoStep(line);
        line->insert(text);
        NewUndoStep(line);
        return;
    }
    QTextCursor cursor = BoxCursor(box);
    if (cursor.isNull()) return;
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    SetBoxCursor(box, cursor);
}

void UndoOrRedoBox(QWidget* box, bool undo) {
    if (auto* l = qobject_cast<QLineEdit*>(box)) {
        undo ? l->undo() : l->redo();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(box)) {
        undo ? p->undo() : p->redo();
    } else if (auto* t = qobject_cast<QTextEdit*>(box)) {
        undo ? t->undo() : t->redo();
    }
}

// A box's byte limit. Every way a user inserts text (typing, the paste keys
// and the context menu's Paste, the middle button, dropping, an input
// method's commit) is shortened to what fits before the box takes it, so the
// box's own undo history records just what it kept: undo and redo work as in
// any box. The program's own texts are shown whole, and a text already
// longer than the field can still be shortened or changed without growing.
// Any other change that would pass the limit is refused: a one-line box's
// validator declines it (the box undoes it itself); in a multi-line box the
// end of the insertion is taken away at once. A box that takes insertions
// whole refuses all of one that does not fit, and tells the user.
class ByteLimit : public QValidator {
public:
    ByteLimit(QWidget* box, std::size_t maxBytes, std::optional<platform::CodePage> codePage,
              bool profileText, std::optional<QString> wholeRefusal)
        : QValidator(box), m_box(box), m_line(qobject_cast<QLineEdit*>(box)), m_max(maxBytes),
          m_cost(!m_line, codePage, profileText), m_wholeRefusal(std::move(wholeRefusal)) {
        setObjectName(QStringLiteral("fennoByteLimit"));
        box->installEventFilter(this);
        // A multi-line box takes the mouse, drops and its menu on its viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(box)) {
            m_viewport = area->viewport();
            m_viewport->installEventFilter(this);
        }
        if (m_line) {
            m_last = m_line->text();
            m_line->setMaxLength(32767);
            m_line->setValidator(this);
        } else if (QTextDocument* document = Document()) {
            WatchDocument(document);
        }
    }

    static ByteLimit* Of(QWidget* box) {
        return box ? box->findChild<ByteLimit*>(QStringLiteral("fennoByteLimit"), Qt::FindDirectChildrenOnly)
                   : nullptr;
    }

    // Changes the program makes itself are taken whole.
    bool programSets = false;

    // The text a user's typing of `typed` over the whole text leaves (what
    // fits of it; a longer text already there may be replaced by one as long).
    QString FitReplacingAll(const QString& typed) const {
        return m_cost.Fit(AsInserted(typed, !m_line), Room(Text(), Text()));
    }

    State validate(QString& input, int&) const override {
        // A text set whole (the box's history starts again) is the program's own.
        const bool userChange = !programSets && !m_history && m_line->isUndoAvailable();
        const std::size_t bytes = m_cost.Bytes(input);
        if (userChange && bytes > m_max && bytes > m_cost.Bytes(m_last)) return Invalid;
        m_last = input;
        return Acceptable;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((watched != m_box && (!m_viewport || watched != m_viewport)) || m_forwarding || ReadOnly())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return OnKey(static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            return OnInputMethod(static_cast<QInputMethodEvent*>(event));
        case QEvent::Drop:
            return OnDrop(watched, static_cast<QDropEvent*>(event));
        case QEvent::MouseButtonRelease:
            return OnMiddleButton(static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }

private:
    QTextDocument* Document() const {
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_box)) return p->document();
        if (auto* t = qobject_cast<QTextEdit*>(m_box)) return t->document();
        return nullptr;
    }
    QTextCursor Cursor() const { return BoxCursor(m_box); }
    void SetCursor(const QTextCursor& cursor) const { SetBoxCursor(m_box, cursor); }
    bool ReadOnly() const { return BoxReadOnly(m_box); }
    bool TakesTabs() const {
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_box)) return !p->tabChangesFocus();
        if (auto* t = qobject_cast<QTextEdit*>(m_box)) return !t->tabChangesFocus();
        return false;
    }
    QString Text() const { return m_line ? m_line->text() : Document()->toPlainText(); }
    QString Selected() const { return m_line ? m_line->selectedText() : Cursor().selectedText(); }

    // Bytes an insertion may take in place of `removed`, a part of `text`.
    std::size_t Room(const QString& text, const QString& removed) const {
        const std::size_t total = m_cost.Bytes(text);
        const std::size_t stays = total - std::min(total, m_cost.Bytes(removed));
        return std::max(m_max, total) - stays;
    }
    bool Fits(const QString& insertion, std::size_t room) const { return m_cost.Bytes(insertion) <= room; }
    // What of an insertion that does not fit goes in: what fits of it, or
    // nothing in a box that takes insertions whole (the user is told).
    QString Fitted(const QString& insertion, std::size_t room) const {
        if (!m_wholeRefusal) return m_cost.Fit(insertion, room);
        QApplication::beep();
        QToolTip::showText(m_box->mapToGlobal(QPoint(0, m_box->height())), *m_wholeRefusal, m_box);
        return {};
    }

    // Puts what fits of an insertion at the caret, over the selection, as one undo step.
    void Insert(const QString& fitted) { InsertAsOneStep(m_box, fitted); }

    // An insertion from the user: taken by the box itself when it fits whole,
    // else what fits of it goes in; nothing when nothing of it fits.
    bool Offer(const QString& insertion) {
        const QString inserted = AsInserted(insertion, !m_line);
        const std::size_t room = Room(Text(), Selected());
        if (Fits(inserted, room)) return false;
        const QString fitted = Fitted(inserted, room);
        if (!fitted.isEmpty()) Insert(fitted);
        return true;
    }

    // A paste: the clipboard (or the selection) is read once, here, and what
    // fits of it goes in through this filter, whole when it fits. The box
    // never reads it a second time: an owner that answers one request has
    // nothing left by then, and the box's own insertion of what is gone can
    // bring the program down. As the box's own paste, an empty one takes
    // away a one-line box's selection.
    bool Paste(QClipboard::Mode mode) {
        PasteText(QGuiApplication::clipboard()->text(mode));
        return true;
    }

public:
    // Pastes a text read already (the context menu's, read when it opened).
    void PasteText(const QString& text) {
        const QString inserted = AsInserted(text, !m_line);
        if (inserted.isEmpty()) {
            if (m_line && m_line->hasSelectedText()) Insert(QString());
            return;
        }
        const std::size_t room = Room(Text(), Selected());
        const QString fitted = Fits(inserted, room) ? inserted : Fitted(inserted, room);
        if (!fitted.isEmpty()) Insert(fitted);
    }
    // Undo and redo bring back texts the box had: never refused.
    void UndoOrRedo(bool undo) {
        AsHistory([&] { UndoOrRedoBox(m_box, undo); });
    }

private:
    template <class Act> void AsHistory(Act act) {
        const bool before = m_history;
        m_history = true;
        act();
        m_history = before;
    }
    // Hands an event on to the box (or its viewport) while this filter stands aside.
    void Forward(QEvent* event, QObject* to = nullptr) {
        const bool before = m_forwarding;
        m_forwarding = true;
        QCoreApplication::sendEvent(to ? to : m_box, event);
        m_forwarding = before;
    }

    bool OnKey(QKeyEvent* key) {
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Undo and redo bring back texts the box had: never refused.
            AsHistory([&] { Forward(key); });
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            const bool selection = key->key() == Qt::Key_Insert &&
                                   key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   QGuiApplication::clipboard()->supportsSelection();
            return Paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
        }
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        if (!m_line && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            return Offer(QStringLiteral("\n"));
        const QString text = key->text();
        if (text.isEmpty() || !(text.at(0).isPrint() || (text.at(0) == u'\t' && TakesTabs()))) return false;
        return Offer(text);
    }

    bool OnInputMethod(QInputMethodEvent* im) {
        if (im->commitString().isEmpty()) return false;
        // What the commit replaces: the selection, then the event's own range around the caret.
        QString text = Text();
        qsizetype caret = m_line ? m_line->cursorPosition() : Cursor().position();
        if (m_line ? m_line->hasSelectedText() : Cursor().hasSelection()) {
            const qsizetype start = m_line ? m_line->selectionStart() : Cursor().selectionStart();
            const qsizetype length =
                m_line ? m_line->selectedText().size() : Cursor().selectionEnd() - Cursor().selectionStart();
            text.remove(start, length);
            caret = start;
        }
        if (im->replacementLength() > 0) {
            const qsizetype from = std::clamp<qsizetype>(caret + im->replacementStart(), 0, text.size());
            text.remove(from, std::min<qsizetype>(im->replacementLength(), text.size() - from));
        }
        const std::size_t total = m_cost.Bytes(Text());
        const std::size_t room = std::max(m_max, total) - std::min(total, m_cost.Bytes(text));
        const QString commit = AsInserted(im->commitString(), !m_line);
        if (Fits(commit, room)) return false;
        QInputMethodEvent fitted(im->preeditString(), im->attributes());
        fitted.setCommitString(Fitted(commit, room), im->replacementStart(), im->replacementLength());
        Forward(&fitted);
        im->setAccepted(fitted.isAccepted());
        return true;
    }

    bool OnDrop(QObject* target, QDropEvent* drop) {
        const QMimeData* data = drop->mimeData();
        if (!data || !data->hasText()) return false;
        // Dropped text is inserted where it falls; nothing of the box is
        // replaced. It is read once: the box is handed what was read (what
        // fits of it), never the source's data to read again.
        const QString text = AsInserted(data->text(), !m_line);
        const std::size_t room = Room(Text(), QString());
        QMimeData fittedData;
        fittedData.setText(Fits(text, room) ? text : Fitted(text, room));
        QDropEvent fitted(drop->position(), drop->possibleActions(), &fittedData, drop->buttons(),
                          drop->modifiers(), drop->type());
        fitted.setDropAction(drop->dropAction());
        Forward(&fitted, target);
        drop->setDropAction(fitted.dropAction());
        drop->setAccepted(fitted.isAccepted());
        return true;
    }

    // The middle button pastes the selection: a one-line box where it was
    // pressed (the caret is there already), a multi-line box where it is released.
    bool OnMiddleButton(QMouseEvent* mouse) {
        if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        if (m_line) m_line->deselect();
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_box))
            SetCursor(p->cursorForPosition(mouse->position().toPoint()));
        if (auto* t = qobject_cast<QTextEdit*>(m_box))
            SetCursor(t->cursorForPosition(mouse->position().toPoint()));
        return Paste(QClipboard::Selection);
    }

    // A multi-line box: the document tells where each change went; a user's
    // change that still passes the limit loses the end of its insertion.
    void WatchDocument(QTextDocument* document) {
        m_last = document->toPlainText();
        connect(document, &QTextDocument::contentsChange, this, [this, document](int at, int, int added) {
            m_pending = {at, added, m_cost.Bytes(m_last)};
            m_last = document->toPlainText();
        });
        const auto enforce = [this, document] {
            const Change change = std::exchange(m_pending, Change{});
            if (m_history || change.inserted == 0) return;
            const QString text = document->toPlainText();
            const std::size_t total = m_cost.Bytes(text);
            if (total <= m_max || total <= change.bytesBefore) return;
            const qsizetype at = std::min<qsizetype>(change.at, text.size());
            const qsizetype inserted = std::min<qsizetype>(change.inserted, text.size() - at);
            const QString insertion = text.mid(at, inserted);
            const std::size_t rest = total - std::min(total, m_cost.Bytes(insertion));
            const std::size_t room = std::max(m_max, change.bytesBefore);
            const qsizetype kept =
                room > rest && !m_wholeRefusal ? m_cost.Fit(insertion, room - rest).size() : 0;
            if (m_wholeRefusal) Fitted(insertion, 0);
            QTextCursor cursor(document);
            cursor.setPosition(static_cast<int>(at + kept));
            cursor.setPosition(static_cast<int>(at + inserted), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            SetCursor(cursor);
        };
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_box))
            connect(p, &QPlainTextEdit::textChanged, this, enforce);
        if (auto* t = qobject_cast<QTextEdit*>(m_box)) connect(t, &QTextEdit::textChanged, this, enforce);
    }

    struct Change {
        int at = 0, inserted = 0;
        std::size_t bytesBefore = 0;
    };

    QWidget* m_box;
    QWidget* m_viewport = nullptr;
    QLineEdit* m_line;
    std::size_t m_max;
    TextCost m_cost;
    std::optional<QString> m_wholeRefusal; // insertions go in whole, or this tells the user
    mutable QString m_last; // the text before the next change
    Change m_pending;
    bool m_history = false;    // an undo or redo is under way
    bool m_forwarding = false; // an event this filter handed on
};

// The words of a box's menu follow its shortcuts, as in the toolkit's own menus.
QString ShortcutText(QKeySequence::StandardKey key) {
    if (key == QKeySequence::UnknownKey || !QGuiApplication::styleHints()->showShortcutsInContextMenus() ||
        QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        return {};
    const QKeySequence keys(key);
    return keys.isEmpty() ? QString() : u'\t' + keys.toString(QKeySequence::NativeText);
}

// A box's own context menu. The toolkit's menu reads the clipboard to enable
// its Paste, and its Paste reads it again: an owner that answers one request
// leaves that Paste with nothing. This menu reads the clipboard once, when
// it opens, and its Paste inserts that very text: in a limited box through
// the byte limit, as the paste keys (what fits of it), else at the caret as
// the box's own paste, one undo step. The actions, their words (the
// toolkit's, in its language), order and enabling are the toolkit's own.
class EditMenu : public QObject {
public:
    static void Install(QWidget* box) {
        if (!box->findChild<EditMenu*>(QStringLiteral("fennoEditMenu"), Qt::FindDirectChildrenOnly))
            new EditMenu(box);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu || (watched != m_box && watched != m_viewport) ||
            m_box->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        Open(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

private:
    explicit EditMenu(QWidget* box) : QObject(box), m_box(box), m_line(qobject_cast<QLineEdit*>(box)) {
        setObjectName(QStringLiteral("fennoEditMenu"));
        box->installEventFilter(this);
        // A multi-line box takes its menu on its viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(box)) {
            m_viewport = area->viewport();
            m_viewport->installEventFilter(this);
        }
    }

    void Open(const QPoint& at) {
        const char* context = m_line ? "QLineEdit" : "QWidgetTextControl";
        const bool editable = !BoxReadOnly(m_box);
        const QString text = Text();
        const QString selected = m_line ? m_line->selectedText() : BoxCursor(m_box).selectedText();
        // A password box gives nothing away.
        const bool copies = !selected.isEmpty() && (!m_line || m_line->echoMode() == QLineEdit::Normal);
        auto* menu = new QMenu(m_box);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const auto add = [&](const char* name, const char* word, QKeySequence::StandardKey key, bool enabled,
                             auto act) {
            QAction* action = menu->addAction(QCoreApplication::translate(context, word) + ShortcutText(key));
            action->setObjectName(QString::fromLatin1(name));
            const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
            if (!icon.isNull()) action->setIcon(icon);
            action->setEnabled(enabled);
            connect(action, &QAction::triggered, this, act);
        };
        if (editable) {
            add("edit-undo", "&Undo", QKeySequence::Undo, UndoAvailable(true), [this] { UndoOrRedo(true); });
            add("edit-redo", "&Redo", QKeySequence::Redo, UndoAvailable(false),
                [this] { UndoOrRedo(false); });
            menu->addSeparator();
            add("edit-cut", "Cu&t", QKeySequence::Cut, copies, [this] { Cut(); });
        }
        add("edit-copy", "&Copy", QKeySequence::Copy, copies, [this] { Copy(); });
        if (editable) {
            // The one reading of the clipboard: what Paste inserts.
            const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
            add("edit-paste", "&Paste", QKeySequence::Paste, !pasted.isEmpty(),
                [this, pasted] { Paste(pasted); });
            add("edit-delete", "Delete", QKeySequence::UnknownKey, !selected.isEmpty(), [this] { Delete(); });
        }
        menu->addSeparator();
        // A one-line box offers it while something is left to select, a multi-line one while it has text.
        add("select-all", "Select All", QKeySequence::SelectAll,
            !text.isEmpty() && (!m_line || selected.size() < text.size()), [this] { SelectAll(); });
        menu->popup(at);
    }

    QString Text() const {
        if (m_line) return m_line->text();
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_box)) return p->document()->toPlainText();
        if (auto* t = qobject_cast<QTextEdit*>(m_box)) return t->document()->toPlainText();
        return {};
    }
    bool UndoAvailable(bool undo) const {
        const QTextDocument* document = nullptr;
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_box)) document = p->document();
        if (auto* t = qobject_cast<QTextEdit*>(m_box)) document = t->document();
        if (m_line) return undo ? m_line->isUndoAvailable() : m_line->isRedoAvailable();
        return document && (undo ? document->isUndoAvailable() : document->isRedoAvailable());
    }

    void UndoOrRedo(bool undo) {
        if (ByteLimit* limit = ByteLimit::Of(m_box))
            limit->UndoOrRedo(undo);
        else
            UndoOrRedoBox(m_box, undo);
    }
    void Paste(const QString& text) {
        if (ByteLimit* limit = ByteLimit::Of(m_box))
            limit->PasteText(text);
        else
            InsertAsOneStep(m_box, AsInserted(text, !m_line));
    }
    void Cut() {
        if (m_line) m_line->cut();
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_box)) p->cut();
        if (auto* t = qobject_cast<QTextEdit*>(m_box)) t->cut();
    }
    void Copy() {
        if (m_line) m_line->copy();
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_box)) p->copy();
        if (auto* t = qobject_cast<QTextEdit*>(m_box)) t->copy();
    }
    void Delete() {
        if (m_line) {
            if (m_line->hasSelectedText()) m_line->del();
            return;
        }
        QTextCursor cursor = BoxCursor(m_box);
        if (cursor.isNull() || !cursor.hasSelection()) return;
        cursor.removeSelectedText();
        SetBoxCursor(m_box, cursor);
    }
    void SelectAll() {
        if (m_line) m_line->selectAll();
        if (auto* p = qobject_cast<QPlainTextEdit*>(m_box)) p->selectAll();
        if (auto* t = qobject_cast<QTextEdit*>(m_box)) t->selectAll();
    }

    QWidget* m_box;
    QLineEdit* m_line;
    QWidget* m_viewport = nullptr;
};

void InstallEditMenu(QWidget* box) {
    EditMenu::Install(box);
}

} // namespace

void CEdit::SetWindowText(std::string_view text) {
    if (!GetSafeHwnd()) return;
    QSignalBlocker block(GetSafeHwnd());
    ByteLimit* limit = ByteLimit::Of(GetSafeHwnd());
    const bool before = limit && limit->programSets;
    if (limit) limit->programSets = true;
    CWnd::SetWindowText(text);
    if (limit) limit->programSets = before;
}

void CEdit::SetLimitBytes(std::size_t maxBytes, std::optional<platform::CodePage> codePage) {
    m_limitBytes = maxBytes;
    m_limitCodePage = codePage;
    m_limitProfileText = false;
    ApplyLimit();
}

void CEdit::SetLimitProfileText(std::size_t maxBytes) {
    m_limitBytes = maxBytes;
    m_limitCodePage.reset();
    m_limitProfileText = true;
    ApplyLimit();
}

void CEdit::SetLimitWhole(std::string_view refusal) {
    m_limitWhole = true;
    m_limitRefusal = std::string(refusal);
    if (m_limitBytes > 0) ApplyLimit();
}

void CEdit::ApplyLimit() {
    QWidget* box = GetSafeHwnd();
    if (!box || !(qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box) ||
                  qobject_cast<QTextEdit*>(box)))
        return;
    if (auto* line = qobject_cast<QLineEdit*>(box)) line->setValidator(nullptr);
    delete ByteLimit::Of(box);
    new ByteLimit(box, m_limitBytes, m_limitCodePage, m_limitProfileText,
                  m_limitWhole ? std::optional<QString>(ToQ(m_limitRefusal)) : std::nullopt);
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
        ByteLimit* limit = ByteLimit::Of(e);
        const bool before = limit && limit->programSets;
        if (limit) limit->programSets = true;
        e->insert(ToQ(text));
        if (limit) limit->programSets = before;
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
    // As a user who selects the whole text and types this one: in a limited
    // box, what does not fit is never taken.
    if (ByteLimit* limit = m_limitBytes > 0 ? ByteLimit::Of(GetSafeHwnd()) : nullptr)
        CEdit::SetWindowText(FromQ(limit->FitReplacingAll(ToQ(text))));
    else
        CEdit::SetWindowText(text);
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
