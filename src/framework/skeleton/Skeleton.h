#pragma once
// One posable instance of a SkeletonData: bones with their local pose and computed world
// transforms, slots with their colour and shown attachment, the draw order and the skin.
#include <string>
#include <vector>

#include "framework/skeleton/SkeletonData.h"
#include "platform/Ref.h"

namespace skel {

struct Bone {
    const BoneData* data = nullptr;
    int parent = -1;
    // Local pose, relative to the parent bone.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World transform (skeleton space): x' = a*x + b*y + worldX, y' = c*x + d*y + worldY.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    // Counter-clockwise degrees of the bone's x axis in skeleton space.
    float worldRotation() const;
    float worldScaleX() const;
    float worldScaleY() const;
    // A point of the bone's space in skeleton space.
    void localToWorld(float lx, float ly, float& wx, float& wy) const;
};

struct Slot {
    const SlotData* data = nullptr;
    int bone = 0;
    Color color;
    const Attachment* attachment = nullptr;
};

class Skeleton : public Ref {
public:
    explicit Skeleton(SkeletonData* data);

    SkeletonData* data() const { return data_.get(); }
    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    // Slot indices, first drawn first.
    std::vector<int>& drawOrder() { return drawOrder_; }
    const std::vector<int>& drawOrder() const { return drawOrder_; }

    // Skeleton-wide tint, multiplied into every slot's colour when drawn.
    Color color;

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // Computes every bone's world transform from the local poses (parents come first).
    void updateWorldTransform();

    Bone* findBone(const std::string& name);
    Slot* findSlot(const std::string& name);

    // Chooses a skin by name: attachments are looked up in it first, then in the default skin.
    // False (skin unchanged) when there is no such skin. Slots show the setup attachments again.
    bool setSkin(const std::string& name);
    const Skin* skin() const { return skin_; }
    // The attachment of that name for a slot, from the skin or the default skin; null when none.
    const Attachment* attachment(int slotIndex, const std::string& name) const;
    // Shows an attachment in a slot (an empty name hides it). False when either is unknown.
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);

private:
    RefPtr<SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<int> drawOrder_;
    const Skin* skin_ = nullptr;
};

}  // namespace skel
