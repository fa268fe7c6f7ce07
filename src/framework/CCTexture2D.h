#pragma once
// A GL texture with its size, texel format and premultiplied-alpha flag. Textures are made from
// decoded images (PNG, PVR) in the default pixel format, or from raw texels.
#include <cstdint>
#include <string>

#include "framework/CCGeometry.h"
#include "framework/CCImage.h"
#include "platform/Ref.h"

struct ccTexParams {
    uint32_t minFilter;
    uint32_t magFilter;
    uint32_t wrapS;
    uint32_t wrapT;
};

class CCTexture2D : public Ref {
public:
    CCTexture2D() = default;
    ~CCTexture2D() override;
    CCTexture2D(const CCTexture2D&) = delete;
    CCTexture2D& operator=(const CCTexture2D&) = delete;

    // Uploads texels already in `format` (rows top first). False, with a logged error, for a
    // format GL cannot take or an empty size.
    bool initWithData(const void* data, int format, int pixelsWide, int pixelsHigh, const CCSize& contentSize);
    // Converts the decoded image into `format` (the default pixel format when omitted) and
    // uploads it; colour stays premultiplied.
    bool initWithImage(const CCImage& image);
    bool initWithImage(const CCImage& image, int format);
    // Uploads every level of a PVR container.
    bool initWithPVRImage(const CCPVRImage& pvr);
    // Reads a PNG or PVR file (chosen by content). False, with the reason logged, when the file
    // is missing or cannot be decoded: a bad file never turns into an empty texture.
    bool initWithFile(const std::string& path);

    // Factories; null on failure.
    static RefPtr<CCTexture2D> textureWithFile(const std::string& path);
    static RefPtr<CCTexture2D> textureWithImage(const CCImage& image);

    uint32_t name() const { return name_; }
    int pixelsWide() const { return pixelsWide_; }
    int pixelsHigh() const { return pixelsHigh_; }
    int pixelFormat() const { return format_; }
    CCSize contentSize() const { return contentSize_; }
    CCSize contentSizeInPixels() const { return contentSize_; }
    // Fraction of the texture the content covers (textures are not padded, so 1).
    float maxS() const { return maxS_; }
    float maxT() const { return maxT_; }
    bool hasPremultipliedAlpha() const { return premultiplied_; }
    void setHasPremultipliedAlpha(bool on) { premultiplied_ = on; }
    bool hasMipmaps() const { return hasMipmaps_; }
    unsigned bitsPerPixelForFormat() const { return ccBitsPerPixelForFormat(format_); }

    // Filters and wrapping; the texture is bound on unit 0 while they are set.
    void setTexParameters(const ccTexParams& params);
    void setAntiAliasTexParameters();  // linear filters (mipmapped minification when mipmaps exist)
    void setAliasTexParameters();      // nearest filters
    void generateMipmap();

    // Pixel format for textures made from images from now on.
    static void setDefaultAlphaPixelFormat(int format);
    static int defaultAlphaPixelFormat();
    // When on, every texture made from a PVR container counts as premultiplied whatever its header
    // flag says; when off (the default) the header flag decides.
    static void PVRImagesHavePremultipliedAlpha(bool on);
    static bool PVRImagesHavePremultipliedAlpha();

    // A short description for logs.
    std::string description() const;

private:
    void release_();

    uint32_t name_ = 0;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    int format_ = kCCTexture2DPixelFormat_RGBA8888;
    CCSize contentSize_;
    float maxS_ = 1, maxT_ = 1;
    bool premultiplied_ = false;
    bool hasMipmaps_ = false;
};
