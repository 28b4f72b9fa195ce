#include "VeltWD/GlScene.h"

#include "VeltBS/Color4V.h"
#include "VeltBS/Vertex3D.h"
#include "VeltDB/KesEnv.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/Renderer.h"

#include <QCoreApplication>
#include <QEventLoop>

using namespace velt::base;
using namespace velt::db;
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
    host->SetCallbacks({[this]() {
                            if (m_renderer->IsInitialized())
                                m_renderer->ContextRecreated(KesEnv::GetSphereSlices());
                            else
                                m_renderer->Init(KesEnv::GetSphereSlices());
                            for (int n = 0; n < 8; ++n) {
                                const KesEnv::LIGHTSRC* l = KesEnv::GetLightSrc(n);
                                if (!l)
                                    continue;
                                m_renderer->InitSrc(static_cast<GlLight::LIGHT>(n), l->status, l->local,
                                                    Color4V(l->ambient[0], l->ambient[1], l->ambient[2], 1.0f),
                                                    Color4V(l->diffuse[0], l->diffuse[1], l->diffuse[2], 1.0f),
                                                    Color4V(l->specular[0], l->specular[1], l->specular[2], 1.0f),
                                                    Vertex3D(l->position[0], l->position[1], l->position[2]));
                            }
                            float r = 0, g = 0, b = 0, s = 0;
                            KesEnv::GetLightMSpecular(r, g, b);
                            KesEnv::GetLightShininess(s);
                            m_renderer->SetMatSpecular4ColorMaterial(Color4V(r, g, b, 1.0f));
                            m_renderer->SetMatShininess4ColorMaterial(s);
                        },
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
    if (!m_displayed)
        return;
    Init();
    m_displayed->EnableName(!m_displayed->IsNameEnabled());
    Draw();
}

void GlScene::NumberOnOff()
{
    if (!m_displayed)
        return;
    Init();
    m_displayed->EnableNumber(!m_displayed->IsNumberEnabled());
    Draw();
}

void GlScene::DepthCueOnOff()
{
    Init();
    GlOption* option = m_renderer->GetOption(0, 0);
    if (option->IsDepthCued())
        option->DepthCueingOff();
    else
        option->DepthCueingOn();
    Draw();
}

void GlScene::SetStyle(int style)
{
    if (!m_displayed)
        return;
    Init();
    m_displayed->SetStyle(static_cast<GcComp::STYLE>(style));
    Draw();
}

void GlScene::MaterialOnOff()
{
    if (!m_displayed)
        return;
    Init();
    m_displayed->EnableMaterial(!m_displayed->IsMaterialEnabled());
    Draw();
}

void GlScene::BackBlack()
{
    Init();
    m_renderer->SetBackgroundColor(Color4V(0.0f, 0.0f, 0.0f, 1.0f));
    m_renderer->SetForegroundColor(Color4V(1.0f, 1.0f, 1.0f, 1.0f));
    Draw();
}

void GlScene::BackWhite()
{
    Init();
    m_renderer->SetBackgroundColor(Color4V(1.0f, 1.0f, 1.0f, 1.0f));
    m_renderer->SetForegroundColor(Color4V(0.0f, 0.0f, 0.0f, 1.0f));
    Draw();
}

void GlScene::FourView()
{
    Init();
    if (m_renderer->IsFourView())
        m_renderer->OneView();
    else
        m_renderer->FourView();
    Draw();
}

void GlScene::Parallel()
{
    Init();
    m_renderer->GetView(0, 0)->Ortho3D();
    Draw();
}

void GlScene::Perspective()
{
    Init();
    m_renderer->GetView(0, 0)->Perspective();
    Draw();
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
