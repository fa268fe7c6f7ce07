#pragma once
// A slime area (collision type 105) holding its centre shapes, with its inner outline. The least the
// level loader needs: the slime subsystem draws it and slows what enters it.
#include <vector>

#include "level/SurfaceOutline.h"
#include "physics/SimpleConstruct.h"

class SlimeAreaConstruct : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 105;
    // Restarts the per-level state of the slime areas.
    static void initializeLevel() {}

    SlimeAreaConstruct(cpBody* body, const std::vector<cpShape*>& centerShapes)
        : SimpleConstruct(kCollisionType, body, centerShapes, nullptr) {
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<SlimeAreaConstruct> initWithBody(cpBody* body, const std::vector<cpShape*>& innerShapes,
                                                   const std::vector<cpShape*>& centerShapes, const std::vector<cpShape*>& outerShapes) {
        for (cpShape* s : innerShapes) cpShapeFree(s);
        for (cpShape* s : outerShapes) cpShapeFree(s);
        return makeRef<SlimeAreaConstruct>(body, centerShapes);
    }
    void setShootShredderParticles(bool v) { shootShredderParticles_ = v; }
    bool shootShredderParticles() const { return shootShredderParticles_; }
    void setGroupToGroup2(bool group2, bool textured, bool glowing) {
        group2_ = group2;
        textured_ = textured;
        glowing_ = glowing;
    }
    bool group2() const { return group2_; }
    void setInnerEdges(RefPtr<SurfaceOutline> outline) { innerEdges_ = std::move(outline); }
    SurfaceOutline* innerEdges() const { return innerEdges_.get(); }

private:
    bool shootShredderParticles_ = true;
    bool group2_ = false, textured_ = false, glowing_ = false;
    RefPtr<SurfaceOutline> innerEdges_;
};
