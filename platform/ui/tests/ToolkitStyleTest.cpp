// The style's extension-button icons are the toolkit's own pictures, in every
// size and direction, and the rest of the style is the toolkit's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>

#include <memory>

#include "platform/ui/ToolkitStyle.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

QImage Picture(const QIcon& icon, QSize size) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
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
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            SCOPED_TRACE(testing::Message() << direction << " " << which);
            const QIcon ours = style->standardIcon(which, &option);
            const QIcon theirs = plain->standardIcon(which, &option);
            ASSERT_FALSE(ours.isNull());
            ASSERT_EQ(ours.availableSizes(), theirs.availableSizes());
            for (QSize size : theirs.availableSizes())
                EXPECT_EQ(Picture(ours, size), Picture(theirs, size)) << size.width() << "x" << size.height();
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

} // namespace
