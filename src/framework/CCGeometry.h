/*
 * Plain value types for 2D layout and drawing: points, sizes and rectangles in double precision,
 * 8-bit and float colours, blend factors and GL vertex pieces, plus a few free helpers for length
 * and angle conversion. Equality compares member by member with exact floating-point ==, so two
 * points reached by different arithmetic may compare unequal.
 */
#pragma once
// Value types of the 2D framework: points, sizes, rectangles, colours and blend functions.
// Coordinates are points with y up; the game calls them pixels.
#include <cmath>
#include <cstdint>

struct CCPoint {
    double x = 0, y = 0;
    constexpr CCPoint() = default;
    constexpr CCPoint(double x_, double y_) : x(x_), y(y_) {}
    constexpr CCPoint operator+(const CCPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr CCPoint operator-(const CCPoint& o) const { return {x - o.x, y - o.y}; }
    constexpr CCPoint operator*(double s) const { return {x * s, y * s}; }
    constexpr CCPoint operator-() const { return {-x, -y}; }
    constexpr bool operator==(const CCPoint& o) const { return x == o.x && y == o.y; }
};
constexpr CCPoint ccp(double x, double y) { return {x, y}; }
constexpr CCPoint CCPointZero{0, 0};

struct CCSize {
    double width = 0, height = 0;
    constexpr CCSize() = default;
    constexpr CCSize(double w, double h) : width(w), height(h) {}
    constexpr bool operator==(const CCSize& o) const { return width == o.width && height == o.height; }
};
constexpr CCSize CCSizeZero{0, 0};

struct CCRect {
    CCPoint origin;
    CCSize size;
    constexpr CCRect() = default;
    constexpr CCRect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}
    constexpr CCRect(CCPoint o, CCSize s) : origin(o), size(s) {}
    constexpr double minX() const { return origin.x; }
    constexpr double maxX() const { return origin.x + size.width; }
    constexpr double minY() const { return origin.y; }
    constexpr double maxY() const { return origin.y + size.height; }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    // Edges count as inside. For CCRect(0,0,10,10) the point (10,10) is contained and (10.001,5)
    // is not.
    constexpr bool containsPoint(const CCPoint& p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Rectangles that only share an edge intersect. (0,0,10,10) and (10,0,5,5) give true, because
    // neither maxX 10 < minX 10 nor the reverse holds.
    constexpr bool intersectsRect(const CCRect& r) const {
        return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
    }
    constexpr bool operator==(const CCRect& o) const { return origin == o.origin && size == o.size; }
};
constexpr CCRect CCRectZero{0, 0, 0, 0};

struct ccColor3B {
    uint8_t r = 0, g = 0, b = 0;
    constexpr bool operator==(const ccColor3B& o) const { return r == o.r && g == o.g && b == o.b; }
};
struct ccColor4B {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const ccColor4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
struct ccColor4F {
    // A default-built value has a of 0, so it is fully transparent.
    float r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const ccColor4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
constexpr ccColor3B ccWHITE{255, 255, 255};
constexpr ccColor3B ccBLACK{0, 0, 0};

struct ccBlendFunc {
    // The default pair, one and one-minus-source-alpha, blends colour that is already
    // premultiplied by alpha, which is how the image loaders produce it.
    uint32_t src = 1;      // GL_ONE
    uint32_t dst = 0x303;  // GL_ONE_MINUS_SRC_ALPHA
    constexpr bool operator==(const ccBlendFunc& o) const { return src == o.src && dst == o.dst; }
};

struct ccTex2F {
    float u = 0, v = 0;
};
struct ccVertex2F {
    float x = 0, y = 0;
};
struct ccVertex3F {
    float x = 0, y = 0, z = 0;
};

// Euclidean length. ccpDistance(a,b) is the length of a-b, so (0,0) to (3,4) gives 5.
inline double ccpLength(const CCPoint& p) { return std::sqrt(p.x * p.x + p.y * p.y); }
inline double ccpDistance(const CCPoint& a, const CCPoint& b) { return ccpLength(a - b); }
// These are π/180 and 180/π, so 90 degrees gives about 1.5708 radians.
constexpr double CC_DEGREES_TO_RADIANS(double d) { return d * 0.017453292519943295; }
constexpr double CC_RADIANS_TO_DEGREES(double r) { return r * 57.29577951308232; }
