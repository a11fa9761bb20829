// The style's icons for extension buttons, child-window menu and maximise
// buttons and tab close buttons are the toolkit's own pictures, in every
// size, mode, state and direction, and the rest of the style is the toolkit's.
// The toolkit's internal picture resources the style reads are all there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/drawing/ImageBytes.h"
#include "platform/ui/drawing/ToolkitStyle.h"

namespace {

QImage Picture(const QIcon& icon, QSize size, QIcon::Mode mode = QIcon::Normal,
               QIcon::State state = QIcon::Off) {
    return icon.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(ToolkitStyle, ExtensionIconsAreTheToolkitsOwnPictures) {
    platform::ui::InstallToolkitStyle();
    platform::ui::InstallToolkitStyle(); // once only
    QStyle* style = QApplication::style();
    auto* proxy = qobject_cast<QProxyStyle*>(style);
    ASSERT_NE(proxy, nullptr);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
    ASSERT_NE(plain, nullptr);
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QStyleOption option;
        option.direction = direction;
        for (QStyle::StandardPixmap which :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
              QStyle::SP_TitleBarMenuButton, QStyle::SP_TitleBarMaxButton, QStyle::SP_TabCloseButton}) {
            SCOPED_TRACE(testing::Message() << direction << " " << which);
            const QIcon ours = style->standardIcon(which, &option);
            const QIcon theirs = plain->standardIcon(which, &option);
            ASSERT_FALSE(ours.isNull());
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                for (QIcon::State state : {QIcon::Off, QIcon::On}) {
                    ASSERT_EQ(ours.availableSizes(mode, state), theirs.availableSizes(mode, state))
                        << mode << state;
                    QList<QSize> sizes = theirs.availableSizes(mode, state);
                    sizes.append({24, 24}); // between the pictures: the same one chosen and scaled
                    for (QSize size : sizes)
                        EXPECT_EQ(Picture(ours, size, mode, state), Picture(theirs, size, mode, state))
                            << size.width() << "x" << size.height() << " mode " << mode << " state " << state;
                }
            // A copy given a picture of its own leaves the style's icon as it was.
            QIcon changed = style->standardIcon(which, &option);
            QPixmap extra(57, 57);
            extra.fill(Qt::red);
            changed.addPixmap(extra);
            EXPECT_EQ(Picture(changed, QSize(57, 57)),
                      extra.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
            EXPECT_EQ(Picture(style->standardIcon(which, &option), QSize(16, 16)),
                      Picture(theirs, QSize(16, 16)));
        }
    }
    // Other icons and metrics come from the toolkit's style unchanged.
    EXPECT_EQ(Picture(style->standardIcon(QStyle::SP_DialogOkButton), QSize(16, 16)),
              Picture(plain->standardIcon(QStyle::SP_DialogOkButton), QSize(16, 16)));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarExtensionExtent),
              plain->pixelMetric(QStyle::PM_ToolBarExtensionExtent));
    QMenuBar bar;
    QToolBar tools;
    EXPECT_EQ(bar.style(), style);
    EXPECT_EQ(tools.style(), style);
}

// The resources are the toolkit's internals, not its interface: an upgrade
// that renames or drops one must fail here rather than quietly give the
// toolkit's slower icons.
TEST(ToolkitStyle, EveryPictureItReadsIsInTheToolkitAndDecodes) {
    const std::vector<std::string> paths = platform::ui::ToolkitStylePictures();
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const QString name = QString::fromStdString(path);
        EXPECT_TRUE(path.rfind(":/", 0) == 0) << "a toolkit resource";
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing from the toolkit";
        const QByteArray bytes = file.readAll();
        QImage decoded;
        ASSERT_TRUE(platform::ui::DecodeImageBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                   static_cast<std::size_t>(bytes.size()), decoded));
        EXPECT_FALSE(decoded.isNull());
        EXPECT_FALSE(QImage(name).isNull()) << "the toolkit's own reader";
    }
}

} // namespace
