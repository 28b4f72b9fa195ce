// A dialog of another program kept above the window that started it: the
// window's id travels in the environment, and the dialog becomes its
// transient, still after it is shown. Needs an X server.
#include "platform/ui/Application.h"
#include "platform/ui/TopLevel.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <string>

TEST(OwnerWindowTest, ADialogOfAStartedProgramStaysAboveTheOfferingWindow)
{
    platform::ui::EnsureApplication();
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs the X11 platform";
    QWidget owner;
    owner.show();
    platform::ui::OfferOwnerWindow(&owner);
    const char* offered = std::getenv(platform::ui::kOwnerWindowVariable);
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(std::string(offered), std::to_string(static_cast<unsigned long long>(owner.winId())));

    QWidget dialog(nullptr, Qt::Dialog);
    ASSERT_TRUE(platform::ui::KeepAboveOwner(&dialog));
    dialog.show();
    QCoreApplication::processEvents();
    const QWindow* parent = dialog.windowHandle()->transientParent();
    ASSERT_NE(parent, nullptr) << "the transient parent went when the dialog was shown";
    EXPECT_EQ(parent->winId(), owner.winId());

    // No window offered, or a value that names none: nothing changes.
    for (const char* value : {"", "12x", "0"}) {
        ::setenv(platform::ui::kOwnerWindowVariable, value, 1);
        QWidget other(nullptr, Qt::Dialog);
        EXPECT_FALSE(platform::ui::KeepAboveOwner(&other)) << value;
    }
    ::unsetenv(platform::ui::kOwnerWindowVariable);
    QWidget alone(nullptr, Qt::Dialog);
    EXPECT_FALSE(platform::ui::KeepAboveOwner(&alone));
}
