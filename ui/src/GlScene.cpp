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

GlScene::GlScene() : renderer_(std::make_unique<Renderer>())
{
}

GlScene::~GlScene()
{
    *alive_ = false;
    if (eventLoop_)
        eventLoop_->exit(1);
    if (host_) {
        // The widget may outlive us inside its parent: it must not call back.
        host_->SetCallbacks({});
        if (host_->context()) {
            host_->makeCurrent();
            renderer_->ContextLost(1);
            host_->doneCurrent();
        }
    }
}

platform::ui::GlHost* GlScene::Create(QWidget* parent)
{
    if (host_)
        return host_;
    auto* host = new platform::ui::GlHost(parent);
    host->setMouseTracking(true);
    host->SetCallbacks({[this]() {
                            if (renderer_->IsInitialized())
                                renderer_->ContextRecreated(KesEnv::GetSphereSlices());
                            else
                                renderer_->Init(KesEnv::GetSphereSlices());
                            for (int n = 0; n < 8; ++n) {
                                const KesEnv::LIGHTSRC* l = KesEnv::GetLightSrc(n);
                                if (!l)
                                    continue;
                                renderer_->InitSrc(static_cast<GlLight::LIGHT>(n), l->status, l->local,
                                                   Color4V(l->ambient[0], l->ambient[1], l->ambient[2], 1.0f),
                                                   Color4V(l->diffuse[0], l->diffuse[1], l->diffuse[2], 1.0f),
                                                   Color4V(l->specular[0], l->specular[1], l->specular[2], 1.0f),
                                                   Vertex3D(l->position[0], l->position[1], l->position[2]));
                            }
                            float r = 0, g = 0, b = 0, s = 0;
                            KesEnv::GetLightMSpecular(r, g, b);
                            KesEnv::GetLightShininess(s);
                            renderer_->SetMatSpecular4ColorMaterial(Color4V(r, g, b, 1.0f));
                            renderer_->SetMatShininess4ColorMaterial(s);
                        },
                        [this](int w, int h) {
                            renderer_->Viewport(0, 0, w, h);
                            width_ = w;
                            height_ = h;
                        },
                        [this]() { Paint(); }, [this]() { renderer_->ContextLost(1); }});
    host_ = host;
    return host;
}

bool GlScene::Init()
{
    return host_ && host_->MakeCurrent();
}

void GlScene::Draw()
{
    if (host_)
        host_->update();
}

void GlScene::Paint()
{
    if (!renderer_->IsInitialized())
        return;
    if (beforePaint)
        beforePaint();
    // A host without a drawable shows its background.
    renderer_->Draw(displayed_);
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
    w = host_ ? host_->DeviceWidth() : width_;
    h = host_ ? host_->DeviceHeight() : height_;
}

CPoint GlScene::Device(CPoint p) const
{
    const double r = host_ ? host_->devicePixelRatioF() : 1.0;
    return CPoint(static_cast<int>(p.x * r), static_cast<int>(p.y * r));
}

void GlScene::NameOnOff()
{
    if (!displayed_)
        return;
    Init();
    displayed_->EnableName(!displayed_->IsNameEnabled());
    Draw();
}

void GlScene::NumberOnOff()
{
    if (!displayed_)
        return;
    Init();
    displayed_->EnableNumber(!displayed_->IsNumberEnabled());
    Draw();
}

void GlScene::DepthCueOnOff()
{
    Init();
    GlOption* option = renderer_->GetOption(0, 0);
    if (option->IsDepthCued())
        option->DepthCueingOff();
    else
        option->DepthCueingOn();
    Draw();
}

void GlScene::SetStyle(int style)
{
    if (!displayed_)
        return;
    Init();
    displayed_->SetStyle(static_cast<GcComp::STYLE>(style));
    Draw();
}

void GlScene::MaterialOnOff()
{
    if (!displayed_)
        return;
    Init();
    displayed_->EnableMaterial(!displayed_->IsMaterialEnabled());
    Draw();
}

void GlScene::BackBlack()
{
    Init();
    renderer_->SetBackgroundColor(Color4V(0.0f, 0.0f, 0.0f, 1.0f));
    renderer_->SetForegroundColor(Color4V(1.0f, 1.0f, 1.0f, 1.0f));
    Draw();
}

void GlScene::BackWhite()
{
    Init();
    renderer_->SetBackgroundColor(Color4V(1.0f, 1.0f, 1.0f, 1.0f));
    renderer_->SetForegroundColor(Color4V(0.0f, 0.0f, 0.0f, 1.0f));
    Draw();
}

void GlScene::FourView()
{
    Init();
    if (renderer_->IsFourView())
        renderer_->OneView();
    else
        renderer_->FourView();
    Draw();
}

void GlScene::Parallel()
{
    Init();
    renderer_->GetView(0, 0)->Ortho3D();
    Draw();
}

void GlScene::Perspective()
{
    Init();
    renderer_->GetView(0, 0)->Perspective();
    Draw();
}

void GlScene::FitProjection()
{
    if (!displayed_)
        return;
    double size = 0;
    Vertex3D centre;
    displayed_->GetArea(size, centre);
    // An empty drawable has no area: the last projection stays.
    if (!(size > 0))
        return;
    renderer_->ProjectionArea(2 * size, 2 * size, centre);
}

void GlScene::RecordEvent(int code, CPoint point)
{
    eventCode_ = code;
    eventPoint_ = point;
    if (waiting_ && eventLoop_)
        eventLoop_->exit(1);
}

int GlScene::GetEvent(CPoint& point, CRect& rect)
{
    if (!host_ || waiting_)
        return 0;
    eventCode_ = 0;
    waiting_ = 1;
    std::shared_ptr<bool> alive = alive_;
    QEventLoop loop;
    eventLoop_ = &loop;
    QObject::connect(host_.data(), &QObject::destroyed, &loop, [&loop]() { loop.exit(1); });
    // Our own ends exit with 1; anything else is the program quitting.
    const int code = loop.exec();
    if (code != 1 && QCoreApplication::instance())
        QCoreApplication::exit(code);
    if (!*alive)
        return 0;
    waiting_ = 0;
    eventLoop_ = nullptr;
    if (!host_)
        return 0;
    point = eventPoint_;
    rect = CRect(0, 0, host_->width(), host_->height());
    return eventCode_;
}

} // namespace velt::wd
