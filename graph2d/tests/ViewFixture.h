#pragma once
// A graph view of 400 x 300 pixels on screen showing one curve through
// (0, 1), (1, 2), (2, 3), (3, 4), drawn over x 0..3 and y 1..4, so that
// the points stand at pixels (60, 240), (147, 165), (233, 90), (320, 15).
// Mouse events are posted to the view and handed to the tools in order.
#include "GraphFixture.h"

#include "Velt2D/GLView.h"
#include "Velt2D/Velt2D.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace g2dtest {

const QPoint kPoints[4] = {{60, 240}, {147, 165}, {233, 90}, {320, 15}};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::g2d::V2dStartup());
        velt::g2d::GcGraph& g = graphs.Graph();
        g.setHminHmax(0, 3);
        g.setVminVmax(1, 4);
        graphs.Line({{0, 1}, {1, 2}, {2, 3}, {3, 4}});
        view.Create(nullptr, kWidth, kHeight);
        view.GetWidget()->show();
        view.GetRenderer()->deleteGraph();
        view.GetRenderer()->set(&graphs.Config());
        view.Init();
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        velt::g2d::V2dShutdown();
    }
    void Post(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
    {
        QWidget* w = view.GetWidget();
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QCoreApplication::postEvent(
            w, new QMouseEvent(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier));
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        Post(QEvent::MouseMove, at);
        Post(QEvent::MouseButtonPress, at, button);
        Post(QEvent::MouseButtonRelease, at, button);
    }
    // Runs dlg modally; the driver acts while it is open.
    template <class D, class F>
    INT_PTR Run(D& dlg, F driver)
    {
        platform::ui::SetModalDriver([&](CWnd& w) {
            if (&w == &dlg)
                driver();
        });
        const INT_PTR r = dlg.DoModal();
        platform::ui::SetModalDriver(nullptr);
        return r;
    }

    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    TestGraphs graphs;
    velt::g2d::CGLView view;
};

} // namespace g2dtest
