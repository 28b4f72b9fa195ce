#pragma once
// The fixture of the dialog tests: a temporary home and registry, the views
// library's resources and scripted message boxes.
#include "VeltWD/VeltWD.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"

#include <QLineEdit>
#include <QWidget>
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace wd_test {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::wd::VwdStartup());
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        velt::wd::VwdShutdown();
    }
    // Runs dlg modally; the driver acts while it is open.
    template <class D, class F>
    INT_PTR Run(D& dlg, F driver)
    {
        platform::ui::SetModalDriver([&](CWnd& w) {
            if (&w == &dlg)
                driver();
        });
        INT_PTR r = dlg.DoModal();
        platform::ui::SetModalDriver(nullptr);
        return r;
    }
    static void Click(CWnd& w, UINT id)
    {
        auto* b = w.GetDlgItemAs<CButton>(id);
        ASSERT_NE(nullptr, b) << "button " << id;
        b->Click();
    }

    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
};

} // namespace wd_test
