#pragma once
// The boss machine (collision type 89) with its follower shredders (158) and rotators (159), as far as
// the level loader makes them. The least the loader needs: the boss subsystem makes them fight.
#include <vector>

#include "level/SpriteData.h"
#include "physics/SimpleConstruct.h"

class DizerIzaruzaza;

class BTTShredder : public SimpleConstruct {
public:
    BTTShredder(cpBody* body) : SimpleConstruct(158, body, {}, nullptr) {
        setFreeMovement(true);
        postInit();
    }
    static RefPtr<BTTShredder> initWithData(const SpriteData&, cpBody* body) { return makeRef<BTTShredder>(body); }
    void onRegisteredWithBTT(DizerIzaruzaza* machine) { machine_ = machine; }
    DizerIzaruzaza* machine() const { return machine_; }

private:
    DizerIzaruzaza* machine_ = nullptr;
};

class BTTRotator : public SimpleConstruct {
public:
    BTTRotator(cpBody* body) : SimpleConstruct(159, body, {}, nullptr) {
        setFreeMovement(true);
        postInit();
    }
    static RefPtr<BTTRotator> initWithData(const SpriteData&, cpBody* body) { return makeRef<BTTRotator>(body); }
    void onRegisteredWithBTT(DizerIzaruzaza* machine) { machine_ = machine; }

private:
    DizerIzaruzaza* machine_ = nullptr;
};

class DizerIzaruzaza : public SimpleConstruct {
public:
    explicit DizerIzaruzaza(cpBody* body) : SimpleConstruct(89, body, {}, nullptr) {
        current() = this;
        postInit();
    }
    ~DizerIzaruzaza() override {
        if (current() == this) current() = nullptr;
    }
    static RefPtr<DizerIzaruzaza> initWithData(const SpriteData&, cpBody* body) { return makeRef<DizerIzaruzaza>(body); }
    // The machine made last, or null.
    static DizerIzaruzaza* instance() { return current(); }

    void registerFollowerShredder(PhysConstruct* c) {
        if (auto* s = dynamic_cast<BTTShredder*>(c)) {
            shredders_.emplace_back(s);
            s->onRegisteredWithBTT(this);
        }
    }
    void registerFollowerRotator(PhysConstruct* c) {
        if (auto* r = dynamic_cast<BTTRotator*>(c)) {
            rotators_.emplace_back(r);
            r->onRegisteredWithBTT(this);
        }
    }
    const std::vector<WeakRef<BTTShredder>>& shredders() const { return shredders_; }
    const std::vector<WeakRef<BTTRotator>>& rotators() const { return rotators_; }

    // What the machine's sounds read: where it is, whether it sweeps along x (else along y), and how
    // fast it moves.
    cpVect bttPos() { return pos(); }
    bool horizontalMode() const { return horizontalMode_; }
    void setHorizontalMode(bool horizontal) { horizontalMode_ = horizontal; }
    float currentSpeed() { return static_cast<float>(cpvlength(velocity())); }

private:
    static DizerIzaruzaza*& current() {
        static DizerIzaruzaza* c = nullptr;
        return c;
    }
    std::vector<WeakRef<BTTShredder>> shredders_;
    std::vector<WeakRef<BTTRotator>> rotators_;
    bool horizontalMode_ = true;
};
