#pragma once
// The OpenGL surface material of one drawable.
#include "VeltBS/Color4V.h"
#include "VeltDB/MaterialEnv.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class Renderer;

class GcMaterial {
public:
    GcMaterial() = default;
    GcMaterial(const GcMaterial& other) = default;
    // Copies colours and shininess, not the name.
    GcMaterial& operator=(const GcMaterial& other) = default;
    virtual ~GcMaterial();

    // Ambient, diffuse, specular and shininess into the renderer's lights.
    void SetMaterial(Renderer* renderer) const;
    // c as ambient and diffuse, white specular, the own shininess: a
    // selected lit solid in the selection colour with the material's gloss.
    void SetMaterial(Renderer* renderer, velt::base::Color4V c) const;

    velt::db::MaterialEnv m_material;
};

} // namespace velt::gc

#pragma GCC visibility pop
