/*
 * Implements a flat push button without keyboard focus that stores the encoded bytes of a normal
 * picture and an optional pressed one. Loading by resource id reads those bytes and hands them to
 * the byte overload. That overload accepts them only when the normal picture decodes, and it
 * records the pixel size that SizeToContent uses. Each paint decodes again the picture for the
 * current pressed state and draws it over the whole client rectangle.
 */
#include "platform/ui/windows/BitmapButton.h"

#include <QImage>
#include <QPushButton>

#include "platform/Resources.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Picture.h"
#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNAMIC(CBitmapButton, CButton)

BOOL CBitmapButton::Create(const std::string& text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    // FALSE when this object already has a window or the parent has none.
    if (GetSafeHwnd() || !parent || !parent->GetSafeHwnd()) return FALSE;
    auto* b = new QPushButton(platform::ui::ToQ(text), parent->GetSafeHwnd());
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    AttachOwned(b);
    SetDlgCtrlID(static_cast<int>(id));
    // Shown only when the style asks for it.
    if (style & WS_VISIBLE) b->show();
    return TRUE;
}

BOOL CBitmapButton::LoadBitmaps(UINT normalId, UINT selectedId) {
    std::vector<std::uint8_t> normal, selected;
    if (!platform::LoadBinaryResource("BITMAP", normalId, normal)) return FALSE;
    // A missing pressed resource leaves its bytes empty, so painting uses the normal picture.
    if (selectedId) platform::LoadBinaryResource("BITMAP", selectedId, selected);
    return LoadBitmaps(normal, selected);
}

BOOL CBitmapButton::LoadBitmaps(const std::vector<std::uint8_t>& normal,
                                const std::vector<std::uint8_t>& selected) {
    platform::ui::Picture picture;
    // Only the normal picture is decoded here; the pressed bytes are stored as given.
    if (!picture.LoadFromMemory(normal)) return FALSE;
    m_normal = normal;
    m_selected = selected;
    m_size = picture.PixelSize();
    return TRUE;
}

void CBitmapButton::SizeToContent() {
    QWidget* w = GetSafeHwnd();
    // Before any picture is loaded the size is zero, and the widget keeps its size.
    if (w && m_size.cx > 0 && m_size.cy > 0) w->resize(m_size.cx, m_size.cy);
}

void CBitmapButton::OnPaint() {
    auto* b = qobject_cast<QAbstractButton*>(GetSafeHwnd());
    if (!b) return;
    CPaintDC dc(this);
    platform::ui::Picture picture;
    // The pressed picture is used only while the button is held down and one was loaded.
    const auto& bytes = b->isDown() && !m_selected.empty() ? m_selected : m_normal;
    CRect client;
    GetClientRect(&client);
    // Bytes that do not decode draw nothing.
    if (picture.LoadFromMemory(bytes)) dc.DrawPicture(picture, client);
}
