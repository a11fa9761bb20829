/*
 * Backs CToolBar with a QToolBar placed in the top area of a host main window. m_ids mirrors the
 * bar's actions one for one, so an index names the same button in both. SetButtons works only
 * after Create has made the bar, and it rebuilds every action. Pressing a button sends WM_COMMAND
 * with its id to the frame. Images are cut by SetButtonImage from a strip picture loaded by path
 * or bytes, decoded once and shared.
 */
#include "platform/ui/frames/ToolBar.h"

#include <QAction>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>

#include "platform/ui/drawing/ImageBytes.h"
#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNAMIC(CToolBar, CWnd)

using namespace platform::ui;

BOOL CToolBar::Create(CWnd* frame, BOOL visible, UINT id) {
    auto* main = frame ? qobject_cast<QMainWindow*>(frame->GetSafeHwnd()) : nullptr;
    auto* host = dynamic_cast<IToolBarHost*>(frame);
    // Create fails unless the frame is a QMainWindow that is also a toolbar host, and it also
    // fails when this object already has a window.
    if (!main || !host || GetSafeHwnd()) return FALSE;
    auto* bar = new QToolBar(main);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    main->addToolBar(Qt::TopToolBarArea, bar);
    AttachOwned(bar);
    SetDlgCtrlID(static_cast<int>(id));
    m_pFrame = frame;
    host->AddToolBar(this);
    bar->setVisible(visible != FALSE);
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    auto* bar = qobject_cast<QToolBar*>(GetSafeHwnd());
    if (!bar || count < 0 || (count > 0 && !ids)) return FALSE;
    // The old actions go before m_ids is replaced, so the two lists cannot get out of step.
    bar->clear();
    m_ids.assign(ids, ids + count);
    // Each action captures a weak token of the frame rather than the frame pointer, so a press
    // after the frame is gone sends nothing.
    std::weak_ptr<WndAlive> alive = m_pFrame ? m_pFrame->AliveToken() : std::weak_ptr<WndAlive>();
    for (int i = 0; i < count; ++i) {
        if (ids[i] == ID_SEPARATOR) {
            // addSeparator also adds an action, which keeps m_ids indexes equal to bar->actions()
            // indexes.
            bar->addSeparator();
            continue;
        }
        QAction* a = bar->addAction(QString());
        a->setProperty(kCommandIdProperty, ids[i]);
        const UINT id = ids[i];
        QObject::connect(a, &QAction::triggered, Hook(), [alive, id] {
            if (auto p = alive.lock(); p && p->wnd)
                p->wnd->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
        });
    }
    return TRUE;
}

namespace {

QAction* ActionAt(QWidget* w, int index) {
    auto* bar = qobject_cast<QToolBar*>(w);
    if (!bar || index < 0 || index >= bar->actions().size()) return nullptr;
    return bar->actions()[index];
}

} // namespace

BOOL CToolBar::SetButtonText(int index, std::string_view text) {
    QAction* a = ActionAt(GetSafeHwnd(), index);
    if (!a || a->isSeparator()) return FALSE;
    a->setText(ToQ(text));
    a->setToolTip(LabelText(ToQ(text)));
    return TRUE;
}

std::string CToolBar::GetButtonText(int index) const {
    QAction* a = ActionAt(GetSafeHwnd(), index);
    return a ? FromQ(a->text()) : std::string();
}

UINT CToolBar::GetItemID(int index) const {
    // Reads m_ids rather than the bar, so it answers even before Create has made a window.
    return (index >= 0 && index < static_cast<int>(m_ids.size())) ? m_ids[static_cast<std::size_t>(index)]
                                                                  : ID_SEPARATOR;
}

int CToolBar::CommandToIndex(UINT id) const {
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id && id != ID_SEPARATOR) return static_cast<int>(i);
    return -1;
}

int CToolBar::GetCount() const {
    return static_cast<int>(m_ids.size());
}

BOOL CToolBar::LoadImageStrip(const std::string& picturePath, int imageWidth, int imageHeight) {
    auto strip = std::make_shared<QImage>(ToQ(picturePath));
    // The picture is decoded before any member changes, so a failed load leaves the previous strip
    // and sizes in place.
    if (strip->isNull() || imageWidth <= 0 || imageHeight <= 0) return FALSE;
    m_stripPath = picturePath;
    m_stripBytes.clear();
    m_strip = std::move(strip);
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    // The icon size follows the cell size, so each cut image is shown at its own size.
    if (auto* bar = qobject_cast<QToolBar*>(GetSafeHwnd())) bar->setIconSize(QSize(imageWidth, imageHeight));
    return TRUE;
}

BOOL CToolBar::LoadImageStrip(const std::vector<std::uint8_t>& pictureBytes, int imageWidth,
                              int imageHeight) {
    auto strip = std::make_shared<QImage>();
    if (imageWidth <= 0 || imageHeight <= 0 || !DecodeImageBytes(pictureBytes.data(), pictureBytes.size(), *strip))
        return FALSE;
    // Only one source is kept: the path is cleared here, and the bytes were cleared by the path
    // overload.
    m_stripPath.clear();
    m_stripBytes = pictureBytes;
    m_strip = std::move(strip);
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    if (auto* bar = qobject_cast<QToolBar*>(GetSafeHwnd())) bar->setIconSize(QSize(imageWidth, imageHeight));
    return TRUE;
}

void CToolBar::SetSizes(CSize button, CSize image) {
    (void)button; // the toolkit sizes buttons to their image and text
    // Non-positive image sizes are ignored and leave the previous cell size.
    if (image.cx <= 0 || image.cy <= 0) return;
    m_imageWidth = image.cx;
    m_imageHeight = image.cy;
    if (auto* bar = qobject_cast<QToolBar*>(GetSafeHwnd())) bar->setIconSize(QSize(image.cx, image.cy));
}

BOOL CToolBar::GetItemRect(int index, CRect* rect) const {
    auto* bar = qobject_cast<QToolBar*>(GetSafeHwnd());
    QAction* a = ActionAt(GetSafeHwnd(), index);
    QWidget* w = bar && a ? bar->widgetForAction(a) : nullptr;
    if (!w || !rect) return FALSE;
    const QRect g = w->geometry();
    *rect = CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
    return TRUE;
}

BOOL CToolBar::SetButtonImage(int index, int image) {
    QAction* a = ActionAt(GetSafeHwnd(), index);
    // Without a loaded strip no image can be set; index -1 then clears the icon.
    if (!a || (m_stripPath.empty() && m_stripBytes.empty())) return FALSE;
    if (image < 0) {
        a->setIcon(QIcon());
        return TRUE;
    }
    // With no decoded strip held, it is decoded from whichever source was kept.
    if (!m_strip) {
        m_strip = std::make_shared<QImage>();
        if (!m_stripBytes.empty())
            DecodeImageBytes(m_stripBytes.data(), m_stripBytes.size(), *m_strip);
        else
            m_strip->load(ToQ(m_stripPath));
    }
    const QImage& strip = *m_strip;
    // The cells lie in one row from x 0. With width 16 and a 64-wide strip, image 3 ends at
    // (3+1)*16 = 64 and fits, while image 4 would need 80 and fails.
    if (strip.isNull() || (image + 1) * m_imageWidth > strip.width()) return FALSE;
    a->setIcon(QIcon(QPixmap::fromImage(strip.copy(image * m_imageWidth, 0, m_imageWidth, m_imageHeight))));
    return TRUE;
}

void CToolBar::GetWindowRect(CRect* rect) const {
    CWnd::GetWindowRect(rect);
    auto* bar = qobject_cast<QToolBar*>(GetSafeHwnd());
    if (!rect || !bar) return;
    // Only the length along the bar's orientation is clipped to its size hint; the other side
    // keeps the window's extent.
    if (bar->orientation() == Qt::Horizontal)
        rect->right = std::min<LONG>(rect->right, rect->left + bar->sizeHint().width());
    else
        rect->bottom = std::min<LONG>(rect->bottom, rect->top + bar->sizeHint().height());
}

BOOL CToolBar::IsVisible() const {
    return GetSafeHwnd() && !GetSafeHwnd()->isHidden();
}

BOOL CToolBar::IsButtonEnabled(int index) const {
    QAction* a = ActionAt(GetSafeHwnd(), index);
    return a && a->isEnabled();
}

BOOL CToolBar::IsButtonChecked(int index) const {
    QAction* a = ActionAt(GetSafeHwnd(), index);
    return a && a->isChecked();
}

void CToolBar::PressButton(int index) {
    QAction* a = ActionAt(GetSafeHwnd(), index);
    // trigger() fires the same triggered connection as a click, so the command reaches the frame;
    // disabled buttons and separators do nothing.
    if (a && a->isEnabled() && !a->isSeparator()) a->trigger();
}

void CToolBar::SetWindowText(std::string_view text) {
    if (GetSafeHwnd()) GetSafeHwnd()->setWindowTitle(ToQ(text));
}

std::string CToolBar::GetWindowText() const {
    return GetSafeHwnd() ? FromQ(GetSafeHwnd()->windowTitle()) : std::string();
}
