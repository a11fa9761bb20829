/*
 * Changes how the application style supplies the extension-button icons of toolbars and menu bars.
 * A QProxyStyle answers those two standard pixmaps from the toolkit's built-in resource pictures,
 * decoded by DecodeImageBytes, and passes every other request to the base style. Each of three
 * icons (horizontal, horizontal right-to-left and vertical) is built on first request and cached
 * in the style object.
 */
#include "platform/ui/ToolkitStyle.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include "platform/ui/ImageBytes.h"

namespace platform::ui {

namespace {

// The toolkit's extension-button pictures, in every size it has.
constexpr const char* kImages = ":/qt-project.org/styles/commonstyle/images/";
constexpr const char* kHorizontal[] = {"toolbar-ext-h-8.png", "toolbar-ext-h-16.png", "toolbar-ext-h-32.png"};
constexpr const char* kHorizontalRtl[] = {"toolbar-ext-h-rtl-8.png", "toolbar-ext-h-rtl-16.png",
                                          "toolbar-ext-h-rtl-32.png"};
constexpr const char* kVertical[] = {"toolbar-ext-v-5.png", "toolbar-ext-v-10.png", "toolbar-ext-v-20.png"};

// An icon of the pictures that decode; null when none does.
QIcon IconOf(const char* const (&files)[3]) {
    // Files that fail to open or decode are skipped, so the icon holds only the sizes that loaded.
    QIcon icon;
    for (const char* file : files) {
        QFile f(QString::fromLatin1(kImages) + QString::fromLatin1(file));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        QImage image;
        if (DecodeImageBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()), image))
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

class ToolkitStyle final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override {
        if (pixmap == SP_ToolBarHorizontalExtensionButton || pixmap == SP_ToolBarVerticalExtensionButton) {
            // The direction comes from the style option when one is given, otherwise from the
            // application's layout direction.
            const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
            QIcon& icon = pixmap == SP_ToolBarVerticalExtensionButton ? m_vertical
                          : rtl                                       ? m_horizontalRtl
                                                                      : m_horizontal;
            // A failed load leaves the cache null, so the load is tried again on the next request.
            if (icon.isNull())
                icon = IconOf(pixmap == SP_ToolBarVerticalExtensionButton ? kVertical
                              : rtl                                       ? kHorizontalRtl
                                                                          : kHorizontal);
            // When no picture loaded, the base style's own icon is used.
            if (!icon.isNull()) return icon;
        }
        return QProxyStyle::standardIcon(pixmap, option, widget);
    }

private:
    mutable QIcon m_horizontal, m_horizontalRtl, m_vertical;
};

} // namespace

void InstallToolkitStyle() {
    static QPointer<QStyle> installed; // gone with the application that owned it
    // Nothing happens without a QApplication or while the installed style is still alive. The
    // QPointer clears when the application deletes the style, so a later application gets a fresh
    // one.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || installed) return;
    installed = new ToolkitStyle;
    QApplication::setStyle(installed); // the application owns it
}

} // namespace platform::ui
