/*
 * Hands a stored material's colours and shininess to the renderer's light state.
 */
#include "VeltGC/GcMaterial.h"

#include "VeltGC/Renderer.h"

using namespace velt::base;

namespace velt::gc {

GcMaterial::~GcMaterial() = default;

void GcMaterial::SetMaterial(Renderer* renderer) const
{
    renderer->GlLight::SetMaterial(m_material.m_ambient, m_material.m_diffuse, m_material.m_specular,
                                   m_material.m_shininess);
}

void GcMaterial::SetMaterial(Renderer* renderer, Color4V c) const
{
    // c serves as ambient and diffuse, specular is white, and the stored shininess stays.
    renderer->GlLight::SetMaterial(c, c, Color4V(1.0f, 1.0f, 1.0f, 1.0f), m_material.m_shininess);
}

} // namespace velt::gc
