#include "VeltWD/GlScene.h"

#include "VeltWD/DisplaySwitches.h"

#include "VeltBS/Vertex3D.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/Renderer.h"

#include <QCoreApplication>
#include <QEventLoop>

using namespace velt::base;
using namespace velt::gc;

namespace velt::wd {

GlScene::GlScene() : m_renderer(std::make_unique<Renderer>())
{
}

GlScene::~GlScene()
{
    *m_alive = false;
    if (m_eventLoop)
        m_eventLoop->exit(1);
    if (m_host) {
        // The widget may outlive us inside its parent: it must not call back.
        m_host->SetCallbacks({});
        if (m_host->context()) {
            m_host->makeCurrent();
            m_renderer->ContextLost(1);
            m_host->doneCurrent();
        }
    }
}

platform::ui::GlHost* GlScene::Create(QWidget* parent)
{
    if (m_host)
        return m_host;
    auto* host = new platform::ui::GlHost(parent);
    host->setMouseTracking(true);
    host->SetCallbacks({[this]() { StartRendererContext(*m_renderer); },
                        [this](int w, int h) {
                            m_renderer->Viewport(0, 0, w, h);
                            m_width = w;
                            m_height = h;
                        },
                        [this]() { Paint(); }, [this]() { m_renderer->ContextLost(1); }});
    m_host = host;
    return host;
}

bool GlScene::Init()
{
    return m_host && m_host->MakeCurrent();
}

void GlScene::Draw()
{
    if (m_host)
        m_host->update();
}

void GlScene::Paint()
{
    if (!m_renderer->IsInitialized())
        return;
    if (beforePaint)
        beforePaint();
    // A host without a drawable shows its background.
    m_renderer->Draw(m_displayed);
    if (afterPaint)
        afterPaint();
}

void GlScene::Redraw()
{
    Init();
    Draw();
}

void GlScene::GetClientSize(int& w, int& h) const
{
    // Before its first frame the widget has a size but no viewport yet.
    w = m_host ? m_host->DeviceWidth() : m_width;
    h = m_host ? m_host->DeviceHeight() : m_height;
}

CPoint GlScene::Device(CPoint p) const
{
    const double r = m_host ? m_host->devicePixelRatioF() : 1.0;
    return CPoint(static_cast<int>(p.x * r), static_cast<int>(p.y * r));
}

void GlScene::NameOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::Names);
}
void GlScene::NumberOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::Numbers);
}
void GlScene::DepthCueOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::DepthCue);
}
void GlScene::SetStyle(int style)
{
    SwitchDisplay(*this, DisplaySwitch::Style, style);
}
void GlScene::MaterialOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::Material);
}
void GlScene::BackBlack()
{
    SwitchDisplay(*this, DisplaySwitch::BackBlack);
}
void GlScene::BackWhite()
{
    SwitchDisplay(*this, DisplaySwitch::BackWhite);
}
void GlScene::FourView()
{
    SwitchDisplay(*this, DisplaySwitch::FourView);
}
void GlScene::Parallel()
{
    SwitchDisplay(*this, DisplaySwitch::Parallel);
}
void GlScene::Perspective()
{
    SwitchDisplay(*this, DisplaySwitch::Perspective);
}

void GlScene::FitProjection()
{
    if (!m_displayed)
        return;
    double size = 0;
    Vertex3D centre;
    m_displayed->GetArea(size, centre);
    // An empty drawable has no area: the last projection stays.
    if (!(size > 0))
        return;
    m_renderer->ProjectionArea(2 * size, 2 * size, centre);
}

void GlScene::RecordEvent(int code, CPoint point)
{
    m_eventCode = code;
    m_eventPoint = point;
    if (m_waiting && m_eventLoop)
        m_eventLoop->exit(1);
}

int GlScene::GetEvent(CPoint& point, CRect& rect)
{
    if (!m_host || m_waiting)
        return 0;
    m_eventCode = 0;
    m_waiting = 1;
    std::shared_ptr<bool> alive = m_alive;
    QEventLoop loop;
    m_eventLoop = &loop;
    QObject::connect(m_host.data(), &QObject::destroyed, &loop, [&loop]() { loop.exit(1); });
    // Our own ends exit with 1; anything else is the program quitting.
    const int code = loop.exec();
    if (code != 1 && QCoreApplication::instance())
        QCoreApplication::exit(code);
    if (!*alive)
        return 0;
    m_waiting = 0;
    m_eventLoop = nullptr;
    if (!m_host)
        return 0;
    point = m_eventPoint;
    rect = CRect(0, 0, m_host->width(), m_host->height());
    return m_eventCode;
}

} // namespace velt::wd
