#include <gtest/gtest.h>

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/ui/Seams.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

TEST(DialogTemplates, EmbeddedTemplatesAreRegisteredWithTheirIds) {
    EXPECT_EQ(platform::ui::DialogTemplateId("IDD_UI_SAMPLE"), 9100u);
    EXPECT_EQ(platform::ui::DialogTemplateName(9100), "IDD_UI_SAMPLE");
}

} // namespace
