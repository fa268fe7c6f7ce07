#include "framework/skeleton/SkeletonData.h"

#include <algorithm>
#include <cmath>

namespace skel {

namespace {

float bezierAxis(float s, float c1, float c2) {
    const float r = 1 - s;
    return 3 * r * r * s * c1 + 3 * r * s * s * c2 + s * s * s;
}

}  // namespace

float Curve::apply(float t) const {
    if (!(t > 0)) return 0;
    if (t >= 1) return type == Type::Stepped ? 0 : 1;
    switch (type) {
    case Type::Linear: return t;
    case Type::Stepped: return 0;
    case Type::Bezier: {
        // Find the curve parameter whose x is t by halving the interval (x grows with the
        // parameter when the control points' x lie in [0, 1], which the reader ensures).
        float lo = 0, hi = 1;
        for (int i = 0; i < 24; ++i) {
            const float mid = (lo + hi) * 0.5f;
            if (bezierAxis(mid, cx1, cx2) < t) lo = mid;
            else hi = mid;
        }
        return bezierAxis((lo + hi) * 0.5f, cy1, cy2);
    }
    }
    return t;
}

int keyIndex(const std::vector<float>& times, double time) {
    const double t = time + kKeyTimeEpsilon;
    const auto it = std::upper_bound(times.begin(), times.end(), t, [](double a, float b) { return a < double(b); });
    return int(it - times.begin()) - 1;
}

template <size_t N>
std::array<float, N> KeyedTimeline<N>::valueAt(double time, bool angles) const {
    const int found = keyIndex(times, time);
    if (found < 0) return values.front();
    const size_t i = size_t(found);
    if (i + 1 >= times.size()) return values[i];
    const double span = double(times[i + 1]) - double(times[i]);
    const float fraction = span > 0 ? float(std::clamp((time - double(times[i])) / span, 0.0, 1.0)) : 0.0f;
    const float p = curves[i].apply(fraction);
    std::array<float, N> out;
    for (size_t k = 0; k < N; ++k) {
        float delta = values[i + 1][k] - values[i][k];
        if (angles) {
            delta = std::fmod(delta, 360.0f);
            if (delta > 180) delta -= 360;
            else if (delta < -180) delta += 360;
        }
        out[k] = values[i][k] + delta * p;
    }
    return out;
}

template struct KeyedTimeline<1>;
template struct KeyedTimeline<2>;
template struct KeyedTimeline<4>;

void Attachment::updateOffset(const AtlasRegion& region) {
    // The attachment's width x height is the whole original image; the packed region covers only
    // the part left after stripping transparent borders, at its offset from the lower-left corner.
    const float toUnitsX = width / float(region.originalWidth);
    const float toUnitsY = height / float(region.originalHeight);
    const float left = (-width / 2 + float(region.offsetX) * toUnitsX) * scaleX;
    const float bottom = (-height / 2 + float(region.offsetY) * toUnitsY) * scaleY;
    const float right = left + float(region.width) * toUnitsX * scaleX;
    const float top = bottom + float(region.height) * toUnitsY * scaleY;
    const float radians = rotation * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    auto put = [&](int corner, float lx, float ly) {
        offset[size_t(corner * 2)] = lx * c - ly * s + x;
        offset[size_t(corner * 2 + 1)] = lx * s + ly * c + y;
    };
    put(0, left, bottom);
    put(1, left, top);
    put(2, right, top);
    put(3, right, bottom);

    if (region.rotate) {
        // Packed a quarter turn counter-clockwise: the image's top-left corner lies at the packed
        // rectangle's bottom-left, its top-right at the packed top-left, and so on.
        uvs = {region.u2, region.v2, region.u, region.v2, region.u, region.v, region.u2, region.v};
    } else {
        uvs = {region.u, region.v2, region.u, region.v, region.u2, region.v, region.u2, region.v2};
    }
}

void Attachment::updateMeshUVs(const AtlasRegion& region) {
    uvs.resize(regionUVs.size());
    const float du = region.u2 - region.u, dv = region.v2 - region.v;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        const float s = regionUVs[i], t = regionUVs[i + 1];
        if (region.rotate) {
            // Packed a quarter turn counter-clockwise: the image's x runs up the page, its y right.
            uvs[i] = region.u + t * du;
            uvs[i + 1] = region.v2 - s * dv;
        } else {
            uvs[i] = region.u + s * du;
            uvs[i + 1] = region.v + t * dv;
        }
    }
}

const Attachment* Skin::attachment(int slot, const std::string& name) const {
    auto it = attachments.find({slot, name});
    return it == attachments.end() ? nullptr : it->second.get();
}

int SkeletonData::findBone(const std::string& name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return int(i);
    return -1;
}

int SkeletonData::findSlot(const std::string& name) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return int(i);
    return -1;
}

const Skin* SkeletonData::findSkin(const std::string& name) const {
    for (const auto& s : skins)
        if (s.name == name) return &s;
    return nullptr;
}

const EventData* SkeletonData::findEvent(const std::string& name) const {
    for (const auto& e : events)
        if (e->name == name) return e.get();
    return nullptr;
}

const Animation* SkeletonData::findAnimation(const std::string& name) const {
    for (const auto& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

}  // namespace skel
