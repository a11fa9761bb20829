#include "platform/ui/drawing/ToolkitStyle.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/ui/drawing/ImageBytes.h"

namespace platform::ui {

namespace {

constexpr const char* kCommon = ":/qt-project.org/styles/commonstyle/images/";

// One picture of a standard icon: the toolkit's resource file (in its common
// style's pictures unless a folder is given) and the mode and state it stands for.
struct Piece {
    const char* file;
    QIcon::Mode mode = QIcon::Normal;
    QIcon::State state = QIcon::Off;
    const char* folder = kCommon;

    QString Path() const { return QString::fromLatin1(folder) + QString::fromLatin1(file); }
};

// The toolkit's pictures of the standard icons its first widgets ask for:
// menu bars and toolbars (extension buttons), child windows (maximise button,
// menu button) and tab bars (close button).
const std::map<int, std::vector<Piece>>& Pieces() {
    static const std::map<int, std::vector<Piece>> pieces = {
        {QStyle::SP_ToolBarHorizontalExtensionButton,
         {{"toolbar-ext-h-8.png"}, {"toolbar-ext-h-16.png"}, {"toolbar-ext-h-32.png"}}},
        {-static_cast<int>(QStyle::SP_ToolBarHorizontalExtensionButton), // right to left
         {{"toolbar-ext-h-rtl-8.png"}, {"toolbar-ext-h-rtl-16.png"}, {"toolbar-ext-h-rtl-32.png"}}},
        {QStyle::SP_ToolBarVerticalExtensionButton,
         {{"toolbar-ext-v-5.png"}, {"toolbar-ext-v-10.png"}, {"toolbar-ext-v-20.png"}}},
        // The large picture of a child window's menu button; the small one is the style's own pixmap.
        {QStyle::SP_TitleBarMenuButton,
         {{"qtlogo-64.png", QIcon::Normal, QIcon::Off, ":/qt-project.org/qmessagebox/images/"}}},
        {QStyle::SP_TitleBarMaxButton,
         {{"titlebar-max-16.png"}, {"titlebar-max-32.png"}, {"titlebar-max-48.png"}}},
        {QStyle::SP_TabCloseButton,
         {{"standardbutton-closetab-16.png"},
          {"standardbutton-closetab-32.png"},
          {"standardbutton-closetab-down-16.png", QIcon::Normal, QIcon::On},
          {"standardbutton-closetab-down-32.png", QIcon::Normal, QIcon::On},
          {"standardbutton-closetab-hover-16.png", QIcon::Active, QIcon::Off},
          {"standardbutton-closetab-hover-32.png", QIcon::Active, QIcon::Off}}},
    };
    return pieces;
}

// Adds the picture of a resource file to icon when it decodes; gives whether it did.
bool AddPicture(QIcon& icon, const QString& path, QIcon::Mode mode, QIcon::State state) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    QImage image;
    if (!DecodeImageBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()), image))
        return false;
    icon.addPixmap(QPixmap::fromImage(image), mode, state);
    return true;
}

// An icon whose pictures are decoded when it is first drawn or measured. The
// first widgets ask for icons they may never show (a menu bar's extension
// button, a tabbed child window's menu); decoding them costs a start-up the
// reading of the picture format's library and code.
class LazyIconEngine final : public QIconEngine {
public:
    explicit LazyIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        Icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& file, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Icon().addFile(file, size, mode, state);
    }
    // Its pictures are known to be there: asking does not decode them.
    bool isNull() override { return m_loaded && m_icon.isNull(); }
    QString key() const override { return QStringLiteral("LazyIconEngine"); }
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

private:
    QIcon& Icon() {
        if (!m_loaded) {
            m_icon = m_make();
            m_loaded = true;
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
    bool m_loaded = false;
};

class ToolkitStyle final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option,
                       const QWidget* widget) const override {
        const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        const int key = pixmap == SP_ToolBarHorizontalExtensionButton && rtl ? -static_cast<int>(pixmap)
                                                                             : static_cast<int>(pixmap);
        const auto cached = m_icons.find(key);
        if (cached != m_icons.end()) return cached->second;
        // The pictures of one of the icons: checked to be there now, decoded when first needed.
        const auto it = Pieces().find(key);
        if (it == Pieces().end()) return QProxyStyle::standardIcon(pixmap, option, widget);
        const std::vector<Piece>& pieces = it->second; // the table lives as long as the program
        for (const Piece& p : pieces)
            if (!QFile::exists(p.Path()))
                return QProxyStyle::standardIcon(pixmap, option, widget); // one is missing
        const Qt::LayoutDirection direction = rtl ? Qt::RightToLeft : Qt::LeftToRight;
        QPointer<QStyle> base(baseStyle());
        QIcon icon(new LazyIconEngine([pixmap, &pieces, direction, base]() {
            QIcon made;
            if (pixmap == SP_TitleBarMenuButton && base)
                made.addPixmap(base->standardPixmap(pixmap, nullptr, nullptr));
            bool ok = true;
            for (const Piece& p : pieces)
                ok = ok && AddPicture(made, p.Path(), p.mode, p.state);
            if (ok || !base) return made;
            // A picture that does not decode: the style's own icon.
            QStyleOption option;
            option.direction = direction;
            return base->standardIcon(pixmap, &option, nullptr);
        }));
        m_icons.emplace(key, icon);
        return icon;
    }

private:
    mutable std::map<int, QIcon> m_icons;
};

} // namespace

void InstallToolkitStyle() {
    static QPointer<QStyle> installed; // gone with the application that owned it
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || installed) return;
    installed = new ToolkitStyle;
    QApplication::setStyle(installed); // the application owns it
}

std::vector<std::string> ToolkitStylePictures() {
    std::vector<std::string> paths;
    for (const auto& [key, pieces] : Pieces())
        for (const Piece& p : pieces)
            paths.push_back(p.Path().toStdString());
    return paths;
}

} // namespace platform::ui
