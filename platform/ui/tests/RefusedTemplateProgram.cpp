// A test program in which one module declares a dialog template id twice: the
// test support must fail it although its only test passes (see the
// PlatformUiRefusedTemplateFails test in CMakeLists.txt).
#include "platform/ui/DialogTemplate.h"

#include <gtest/gtest.h>

namespace {

const bool first = platform::ui::RegisterDialogTemplate("ModuleA", {93001, "First", false, {}});
const bool second = platform::ui::RegisterDialogTemplate("ModuleA", {93001, "Second", false, {}});

TEST(RefusedTemplateProgram, OnlyTheFirstDeclarationHoldsTheId)
{
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_STREQ(platform::ui::FindDialogTemplate(93001)->caption, "First");
}

} // namespace
