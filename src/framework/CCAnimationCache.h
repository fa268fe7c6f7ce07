/*
 * Declares a cache that maps names to animations, each held by RefPtr. Asking for a name that is
 * not in the cache gives null.
 */
#pragma once
// Animations by name.
#include <string>
#include <unordered_map>

#include "framework/CCAnimation.h"

class CCAnimationCache : public Ref {
public:
    static CCAnimationCache* sharedAnimationCache();
    static void purgeSharedAnimationCache();

    void addAnimation(CCAnimation* animation, const std::string& name);
    void removeAnimationByName(const std::string& name);
    // Null when no animation has that name.
    CCAnimation* animationByName(const std::string& name) const;

private:
    // Holding each animation by RefPtr keeps it alive while it stays in the map, even after the
    // caller drops its own reference.
    std::unordered_map<std::string, RefPtr<CCAnimation>> animations_;
};
