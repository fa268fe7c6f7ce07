#pragma once
// The world's drawing delegate (the level scene): told of every construct and entity that enters or
// leaves the world.
class PhysConstruct;
class Entity;
class CCNode;

class RendererDelegate {
public:
    virtual ~RendererDelegate() = default;
    virtual void onConstructAdded(PhysConstruct* construct) = 0;
    virtual void onConstructRemoved(PhysConstruct* construct) = 0;
    virtual void onEntityAdded(Entity* entity) = 0;
    virtual void onEntityRemoved(Entity* entity) = 0;
    // The display layer that holds the world's sprites.
    virtual CCNode* layer() { return nullptr; }
};
