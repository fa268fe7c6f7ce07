#pragma once
// What the running scene shows: the first of its children of a given class (the world map, the
// credits, the dark world's opening), found the way the game's own screens are stacked in it.
//
// Header only: only the test programs that link the application include it.
#include "framework/CCDirector.h"
#include "framework/CCScene.h"

namespace testsupport {

// The first child of the running scene that is a T, or null (also without a running scene).
template <class T>
T* runningSceneChild() {
    CCScene* scene = CCDirector::sharedDirector()->runningScene();
    if (!scene) return nullptr;
    for (const RefPtr<CCNode>& c : scene->children())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

}  // namespace testsupport
