/*
 * Keeps the settings of eight lights and sends them to OpenGL, along with front material values.
 * The setters store a value and send it at once, so the stored copy can be sent again by InitPos
 * or ResendLights. Positions are sent under an identity modelview matrix, which ties the lights to
 * the eye rather than the scene. Installed lights shine only after EnableLights, and a light
 * number must lie between 0 and 7.
 */
#include "VeltGC/GlLight.h"

#include <GL/gl.h>

using namespace velt::base;

namespace velt::gc {

namespace {

void Store(float to[4], const Color4V& c)
{
    to[0] = c.r;
    to[1] = c.g;
    to[2] = c.b;
    to[3] = c.a;
}

Color4V ToColor(const float c[4])
{
    return Color4V(c[0], c[1], c[2], c[3]);
}

} // namespace

// Fills only the stored values; no GL call is made, so no context is needed yet.
GlLight::GlLight()
{
    // OpenGL's own defaults: light 0 white, the others dark, all
    // directional from +z.
    for (int n = 0; n < 8; ++n) {
        m_installed[n] = n == 0;
        m_glLight[n] = GL_LIGHT0 + n;
        const float level = n == 0 ? 1.0f : 0.0f;
        Store(m_ambient[n], Color4V(0.0f, 0.0f, 0.0f, 1.0f));
        Store(m_diffuse[n], Color4V(level, level, level, 1.0f));
        Store(m_specular[n], Color4V(level, level, level, 1.0f));
        m_position[n][0] = 0;
        m_position[n][1] = 0;
        m_position[n][2] = 1;
        // The fourth component is 0 for a directional light and 1 for one at a real place.
        m_position[n][3] = 0;
    }
}

GlLight::~GlLight() = default;

// GL transforms a position by the modelview matrix current at this call, so callers load the
// identity first.
void GlLight::SendAll(int n)
{
    glLightfv(m_glLight[n], GL_AMBIENT, m_ambient[n]);
    glLightfv(m_glLight[n], GL_DIFFUSE, m_diffuse[n]);
    glLightfv(m_glLight[n], GL_SPECULAR, m_specular[n]);
    glLightfv(m_glLight[n], GL_POSITION, m_position[n]);
}

void GlLight::SendPosition(int n, float dz)
{
    // The shift goes into a copy, so repeated calls do not add up.
    const float p[4] = {m_position[n][0], m_position[n][1], m_position[n][2] + dz, m_position[n][3]};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(m_glLight[n], GL_POSITION, p);
    glPopMatrix();
}

// Gives the eight lights the same colours and position, but marks only light 0 as installed. The
// others are ready to be switched on later.
void GlLight::Init(Color4V ambient, Color4V diffuse, Color4V specular, Vertex3D position)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (int n = 0; n < 8; ++n) {
        m_glLight[n] = GL_LIGHT0 + n;
        m_installed[n] = n == 0;
        m_position[n][3] = 0;
        Store(m_ambient[n], ambient);
        Store(m_diffuse[n], diffuse);
        Store(m_specular[n], specular);
        m_position[n][0] = static_cast<float>(position.x);
        m_position[n][1] = static_cast<float>(position.y);
        m_position[n][2] = static_cast<float>(position.z);
        SendAll(n);
    }
    glPopMatrix();
    // Only the flag is reset here; GL's own enable state is left alone.
    m_lightsEnabled = 0;
    m_useColorMaterial = 1;
}

void GlLight::InitSrc(LIGHT n, int installed, int local, Color4V ambient, Color4V diffuse, Color4V specular,
                      Vertex3D position)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    m_glLight[n] = GL_LIGHT0 + n;
    // Recorded only; the light is switched on by the next EnableLights.
    m_installed[n] = installed;
    m_position[n][3] = local ? 1.0f : 0.0f;
    Store(m_ambient[n], ambient);
    Store(m_diffuse[n], diffuse);
    Store(m_specular[n], specular);
    m_position[n][0] = static_cast<float>(position.x);
    m_position[n][1] = static_cast<float>(position.y);
    m_position[n][2] = static_cast<float>(position.z);
    SendAll(n);
    glPopMatrix();
}

void GlLight::SetAmbient(LIGHT n, Color4V c)
{
    Store(m_ambient[n], c);
    SetAmbient(n);
}

void GlLight::SetDiffuse(LIGHT n, Color4V c)
{
    Store(m_diffuse[n], c);
    SetDiffuse(n);
}

void GlLight::SetSpecular(LIGHT n, Color4V c)
{
    Store(m_specular[n], c);
    SetSpecular(n);
}

void GlLight::SetPosition(LIGHT n, Vertex3D p)
{
    m_position[n][0] = static_cast<float>(p.x);
    m_position[n][1] = static_cast<float>(p.y);
    m_position[n][2] = static_cast<float>(p.z);
    // The fourth component is untouched, so a light stays directional or local when it moves.
    SetPosition(n);
}

void GlLight::SetAmbient(LIGHT n)
{
    glLightfv(m_glLight[n], GL_AMBIENT, m_ambient[n]);
}

void GlLight::SetDiffuse(LIGHT n)
{
    glLightfv(m_glLight[n], GL_DIFFUSE, m_diffuse[n]);
}

void GlLight::SetSpecular(LIGHT n)
{
    glLightfv(m_glLight[n], GL_SPECULAR, m_specular[n]);
}

void GlLight::SetPosition(LIGHT n)
{
    SendPosition(n, 0);
}

void GlLight::SetPosition(LIGHT n, float dz)
{
    SendPosition(n, dz);
}

void GlLight::InitPos(float dz)
{
    for (int n = 0; n < 8; ++n) {
        // Only local lights are shifted, because for a directional light z is part of a direction.
        // With dz -5 a local light stored at z 2 is sent at -3, while the stored 2 remains.
        if (dz != 0 && m_position[n][3] != 0)
            SetPosition(static_cast<LIGHT>(n), dz);
        else
            SetPosition(static_cast<LIGHT>(n));
    }
}

void GlLight::EnableLights()
{
    glEnable(GL_LIGHTING);
    // Lights that are not installed are passed over, not switched off, so one uninstalled while
    // lit stays on until DisableLights.
    for (int n = 0; n < 8; ++n)
        if (m_installed[n])
            glEnable(m_glLight[n]);
    if (m_useColorMaterial) {
        glEnable(GL_COLOR_MATERIAL);
        // By GL default, colour material makes ambient and diffuse follow the current colour.
        // Specular and shininess do not follow it and are set here.
        glMaterialfv(GL_FRONT, GL_SPECULAR, m_cmSpecular);
        glMaterialf(GL_FRONT, GL_SHININESS, m_cmShininess);
    }
    m_lightsEnabled = 1;
}

void GlLight::DisableLights()
{
    glDisable(GL_COLOR_MATERIAL);
    // Switches off all eight, whatever m_installed says, and keeps those marks for the next
    // EnableLights.
    for (int n = 0; n < 8; ++n)
        glDisable(m_glLight[n]);
    glDisable(GL_LIGHTING);
    m_lightsEnabled = 0;
}

void GlLight::GetAmbient(LIGHT n, Color4V& c) const
{
    c = ToColor(m_ambient[n]);
}

void GlLight::GetDiffuse(LIGHT n, Color4V& c) const
{
    c = ToColor(m_diffuse[n]);
}

void GlLight::GetSpecular(LIGHT n, Color4V& c) const
{
    c = ToColor(m_specular[n]);
}

void GlLight::GetPosition(LIGHT n, Vertex3D& p) const
{
    // Gives the stored position without any dz, and does not tell whether the light is local.
    p = Vertex3D(m_position[n][0], m_position[n][1], m_position[n][2]);
}

void GlLight::SetMatSpecular4ColorMaterial(Color4V c)
{
    // Nothing is sent now; the colour takes effect at the next EnableLights with
    // m_useColorMaterial set.
    Store(m_cmSpecular, c);
}

namespace {
// One colour of the front material.
void FrontMaterial(GLenum what, Color4V c)
{
    float v[4];
    Store(v, c);
    // Back faces keep their own material, as only GL_FRONT is set.
    glMaterialfv(GL_FRONT, what, v);
}
} // namespace

void GlLight::SetMatAmbient(Color4V c)
{
    FrontMaterial(GL_AMBIENT, c);
}

void GlLight::SetMatDiffuse(Color4V c)
{
    FrontMaterial(GL_DIFFUSE, c);
}

void GlLight::SetMatAmbientDiffuse(Color4V c)
{
    FrontMaterial(GL_AMBIENT_AND_DIFFUSE, c);
}

void GlLight::SetMatSpecular(Color4V c)
{
    FrontMaterial(GL_SPECULAR, c);
}

void GlLight::SetMatEmission(Color4V c)
{
    FrontMaterial(GL_EMISSION, c);
}

void GlLight::SetMatShininess(float s)
{
    glMaterialf(GL_FRONT, GL_SHININESS, s);
}

// While colour material is on, GL ignores values set for the properties that follow the current
// colour, by default ambient and diffuse.
void GlLight::SetMaterial(Color4V ambient, Color4V diffuse, Color4V specular, float shininess)
{
    SetMatAmbient(ambient);
    SetMatDiffuse(diffuse);
    SetMatSpecular(specular);
    SetMatShininess(shininess);
}

// Restores colours and positions from the stored values, for instance in a new context. It does
// not enable lights or lighting; EnableLights does that.
void GlLight::ResendLights()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (int n = 0; n < 8; ++n)
        SendAll(n);
    glPopMatrix();
}

} // namespace velt::gc
