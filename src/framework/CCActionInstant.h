#pragma once
// Instant actions: callbacks and visibility switches, mostly used inside sequences.
#include <functional>

#include "framework/CCAction.h"

class CCCallFunc : public CCActionInstant {
public:
    static RefPtr<CCCallFunc> actionWithBlock(std::function<void()> fn);
    void update(double t) override;

protected:
    std::function<void()> fn_;
};

// Calls back with the target node.
class CCCallFuncN : public CCActionInstant {
public:
    static RefPtr<CCCallFuncN> actionWithBlock(std::function<void(CCNode*)> fn);
    void update(double t) override;

private:
    std::function<void(CCNode*)> fn_;
};

// Calls back with the target node and a data pointer.
class CCCallFuncND : public CCActionInstant {
public:
    static RefPtr<CCCallFuncND> actionWithBlock(std::function<void(CCNode*, void*)> fn, void* data);
    void update(double t) override;

private:
    std::function<void(CCNode*, void*)> fn_;
    void* data_ = nullptr;
};

// Calls back with an object, which the action keeps until it is destroyed.
class CCCallFuncO : public CCActionInstant {
public:
    static RefPtr<CCCallFuncO> actionWithBlock(std::function<void(Ref*)> fn, Ref* object);
    void update(double t) override;

private:
    std::function<void(Ref*)> fn_;
    RefPtr<Ref> object_;
};

class CCShow : public CCActionInstant {
public:
    static RefPtr<CCShow> action();
    void update(double t) override;
};

class CCHide : public CCActionInstant {
public:
    static RefPtr<CCHide> action();
    void update(double t) override;
};

class CCPlace : public CCActionInstant {
public:
    static RefPtr<CCPlace> actionWithPosition(const CCPoint& p);
    void update(double t) override;

private:
    CCPoint position_;
};
