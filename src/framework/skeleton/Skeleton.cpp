/*
 * Holds the posable state of one skeleton built from shared data, with each bone and slot pointing
 * back at its setup entry. Local values come from the setup pose or from animations.
 * updateWorldTransform() composes those local values parent before child into a 2x2 matrix and
 * origin for each bone. Attachments are found by slot index and name, first in the chosen skin,
 * then in the default skin. World values reflect local changes only after updateWorldTransform()
 * runs again.
 */
#include "framework/skeleton/Skeleton.h"

#include <cmath>

namespace skel {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
}  // namespace

// The world matrix maps the bone's x axis to (a, c) and its y axis to (b, d), so rotation and
// scales are read from those columns.
float Bone::worldRotation() const { return std::atan2(c, a) * kRadToDeg; }
float Bone::worldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::worldScaleY() const { return std::sqrt(b * b + d * d); }

void Bone::localToWorld(float lx, float ly, float& wx, float& wy) const {
    wx = a * lx + b * ly + worldX;
    wy = c * lx + d * ly + worldY;
}

// Bones and slots keep pointers into data_'s vectors. The setup pose and world transform are set
// here, so a new skeleton has a complete pose at once.
Skeleton::Skeleton(SkeletonData* data) : data_(data) {
    bones_.resize(data_->bones.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        bones_[i].data = &data_->bones[i];
        bones_[i].parent = data_->bones[i].parent;
    }
    slots_.resize(data_->slots.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].data = &data_->slots[i];
        slots_[i].bone = data_->slots[i].bone;
    }
    setToSetupPose();
    updateWorldTransform();
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (auto& bone : bones_) {
        bone.x = bone.data->x;
        bone.y = bone.data->y;
        bone.rotation = bone.data->rotation;
        bone.scaleX = bone.data->scaleX;
        bone.scaleY = bone.data->scaleY;
    }
}

void Skeleton::setSlotsToSetupPose() {
    // Draw order is reset to slot order each time this runs, including from setSkin.
    drawOrder_.resize(slots_.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        slot.color = slot.data->color;
        slot.attachment = slot.data->attachmentName ? attachment(int(i), *slot.data->attachmentName) : nullptr;
        drawOrder_[i] = int(i);
    }
}

void Skeleton::updateWorldTransform() {
    // The reader only accepts parents listed before their children, so one pass in order works.
    for (auto& bone : bones_) {
        const float r = bone.rotation * kDegToRad;
        const float cs = std::cos(r), sn = std::sin(r);
        // The local matrix is rotation times scale: rotation 90 with scale (2, 1) gives a 0, b -1,
        // c 2, d 0.
        const float la = cs * bone.scaleX, lb = -sn * bone.scaleY;
        const float lc = sn * bone.scaleX, ld = cs * bone.scaleY;
        if (bone.parent < 0) {
            bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
            bone.worldX = bone.x;
            bone.worldY = bone.y;
            continue;
        }
        const Bone& p = bones_[size_t(bone.parent)];
        // A child's origin is its local position mapped by the parent's matrix and origin; its
        // matrix is the parent's matrix times the local one.
        bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
        bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
        bone.a = p.a * la + p.b * lc;
        bone.b = p.a * lb + p.b * ld;
        bone.c = p.c * la + p.d * lc;
        bone.d = p.c * lb + p.d * ld;
    }
}

Bone* Skeleton::findBone(const std::string& name) {
    const int i = data_->findBone(name);
    return i < 0 ? nullptr : &bones_[size_t(i)];
}

Slot* Skeleton::findSlot(const std::string& name) {
    const int i = data_->findSlot(name);
    return i < 0 ? nullptr : &slots_[size_t(i)];
}

// An unknown name keeps the current skin. A known one resets every slot's colour, attachment and
// draw order to setup, with attachments resolved through the new skin.
bool Skeleton::setSkin(const std::string& name) {
    const Skin* skin = data_->findSkin(name);
    if (!skin) return false;
    skin_ = skin;
    setSlotsToSetupPose();
    return true;
}

// The chosen skin wins. The default skin, when there is one, supplies names the chosen skin lacks.
const Attachment* Skeleton::attachment(int slotIndex, const std::string& name) const {
    if (skin_)
        if (const Attachment* a = skin_->attachment(slotIndex, name)) return a;
    if (data_->defaultSkin >= 0) return data_->skins[size_t(data_->defaultSkin)].attachment(slotIndex, name);
    return nullptr;
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& attachmentName) {
    const int i = data_->findSlot(slotName);
    if (i < 0) return false;
    // An empty name clears the slot. An unknown attachment leaves the slot as it is and returns
    // false.
    if (attachmentName.empty()) {
        slots_[size_t(i)].attachment = nullptr;
        return true;
    }
    const Attachment* a = attachment(i, attachmentName);
    if (!a) return false;
    slots_[size_t(i)].attachment = a;
    return true;
}

}  // namespace skel
