#pragma once
// A source of light: its texture, size, place and turn, and how it takes part in the light,
// shadow and fog passes.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

class SimpleRenderData;

class LightSource {
public:
    virtual ~LightSource() = default;
    virtual GLuint lightTexture() = 0;
    virtual float scale() = 0;
    virtual float scaleX() = 0;
    virtual float scaleY() = 0;
    virtual cpVect pos() = 0;
    virtual float rotation() = 0;
    // The shape that casts the light's shadow query, or none.
    virtual cpShape* shadowQueryShape() = 0;
    virtual bool castShadow() = 0;
    virtual bool affectFog() = 0;
    virtual bool castLight() = 0;
    virtual bool drawsLightPassSelf() = 0;
    // The light's own shape to draw in the light pass, or none.
    virtual SimpleRenderData* lighShapeRenderData() = 0;
};
