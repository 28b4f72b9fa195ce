/*
 * Keeps the light state in arrays indexed by light number, next to the state that OpenGL holds, so
 * that a new rendering context can be given the same lights. Installing or uninstalling a light
 * and the inline colour-material setters only store a value; none of them reaches OpenGL by
 * itself. The inline accessors index the arrays unchecked, so a light number must stay within 0 to
 * 7.
 */
#pragma once
// The eight OpenGL lights, with a copy of their colours and positions, and
// the front-face material. Positions are sent under an identity model-view,
// so lights stay fixed to the eye.
#include "VeltBS/Color4V.h"
#include "VeltBS/Vertex3D.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class GlLight {
public:
    enum LIGHT { LIGHT0 = 0, LIGHT1, LIGHT2, LIGHT3, LIGHT4, LIGHT5, LIGHT6, LIGHT7 };

    GlLight();
    // Copies the stored values only and makes no OpenGL call, so the lights of the current context
    // stay as they were.
    GlLight(const GlLight& other) = default;
    GlLight& operator=(const GlLight& other) = default;
    virtual ~GlLight();

    void Init(velt::base::Color4V ambient, velt::base::Color4V diffuse, velt::base::Color4V specular,
              velt::base::Vertex3D position);
    void InitSrc(LIGHT n, int installed, int local, velt::base::Color4V ambient, velt::base::Color4V diffuse,
                 velt::base::Color4V specular, velt::base::Vertex3D position);

    void SetAmbient(LIGHT n, velt::base::Color4V c);
    void SetDiffuse(LIGHT n, velt::base::Color4V c);
    void SetSpecular(LIGHT n, velt::base::Color4V c);
    void SetPosition(LIGHT n, velt::base::Vertex3D p);
    void SetAmbient(LIGHT n);
    void SetDiffuse(LIGHT n);
    void SetSpecular(LIGHT n);
    void SetPosition(LIGHT n);
    // Sends the stored position moved by dz along z; the stored value stays.
    void SetPosition(LIGHT n, float dz);
    void InitPos(float dz);

    void EnableLights();
    void DisableLights();
    void InstallLight(LIGHT n) { m_installed[n] = 1; }
    void UninstallLight(LIGHT n) { m_installed[n] = 0; }
    int IsLightInstalled(LIGHT n) const { return m_installed[n]; }
    // The fourth coordinate decides: OpenGL takes w = 1 as a point in space and w = 0 as a
    // direction. The comparison is exact, so a stored 0.5 counts as not local.
    int IsLocalLight(LIGHT n) const { return m_position[n][3] == 1.0f; }
    int IsLightsEnabled() const { return m_lightsEnabled; }

    void GetAmbient(LIGHT n, velt::base::Color4V& c) const;
    void GetDiffuse(LIGHT n, velt::base::Color4V& c) const;
    void GetSpecular(LIGHT n, velt::base::Color4V& c) const;
    void GetPosition(LIGHT n, velt::base::Vertex3D& p) const;

    void UseColorMaterial(int use) { m_useColorMaterial = use; }
    void SetMatSpecular4ColorMaterial(velt::base::Color4V c);
    void SetMatShininess4ColorMaterial(float s) { m_cmShininess = s; }

    void SetMatAmbient(velt::base::Color4V c);
    void SetMatDiffuse(velt::base::Color4V c);
    void SetMatAmbientDiffuse(velt::base::Color4V c);
    void SetMatSpecular(velt::base::Color4V c);
    void SetMatEmission(velt::base::Color4V c);
    void SetMatShininess(float s);
    void SetMaterial(velt::base::Color4V ambient, velt::base::Color4V diffuse, velt::base::Color4V specular,
                     float shininess);

    // Sends every stored light again, into a new rendering context.
    void ResendLights();

private:
    void SendAll(int n);
    void SendPosition(int n, float dz);

    int m_lightsEnabled = 0;
    // These arrays have no initialiser here, so every constructor must fill them before a getter
    // reads them.
    int m_installed[8];
    int m_glLight[8];
    float m_ambient[8][4];
    float m_diffuse[8][4];
    float m_specular[8][4];
    float m_position[8][4];
    int m_useColorMaterial = 1;
    float m_cmSpecular[4] = {1, 1, 1, 1};
    // 128 is the upper end of the shininess range that OpenGL accepts; the inline setter stores
    // its argument without clamping.
    float m_cmShininess = 128;
};

} // namespace velt::gc

#pragma GCC visibility pop
