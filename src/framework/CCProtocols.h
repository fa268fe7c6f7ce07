#pragma once
// Interfaces of nodes that have a colour and opacity, or a blend function. Colour actions
// (fades, tints) act on targets that implement CCRGBAProtocol.
#include <cstdint>

#include "framework/CCGeometry.h"

class CCRGBAProtocol {
public:
    virtual ~CCRGBAProtocol() = default;
    virtual void setColor(const ccColor3B& color) = 0;
    virtual ccColor3B color() const = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual uint8_t opacity() const = 0;
    // With premultiplied textures the colour is multiplied by the opacity.
    virtual void setOpacityModifyRGB(bool) {}
    virtual bool doesOpacityModifyRGB() const { return false; }
};

class CCBlendProtocol {
public:
    virtual ~CCBlendProtocol() = default;
    virtual void setBlendFunc(const ccBlendFunc& f) = 0;
    virtual ccBlendFunc blendFunc() const = 0;
};
