// Touch dispatch: priorities, claiming and swallowing, standard delegates, cancellation, and
// delegates that change the dispatcher while a touch is being delivered.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "framework/CCTouch.h"
#include "framework/CCTouchDispatcher.h"

namespace {

using Log = std::vector<std::string>;

// Records each callback as "name event id" in a shared log. claim is what ccTouchBegan answers.
// onBegan runs inside ccTouchBegan, letting a test change the dispatcher mid-delivery.
struct Targeted : CCTargetedTouchDelegate {
    std::string name;
    Log* log;
    bool claim = true;
    std::function<void()> onBegan;
    Targeted(std::string n, Log* l, bool c = true) : name(std::move(n)), log(l), claim(c) {}
    // The log entry is pushed before onBegan runs, so the call shows even if the hook removes this
    // delegate.
    bool ccTouchBegan(CCTouch* t, CCEvent*) override {
        log->push_back(name + " began " + std::to_string(t->id()));
        if (onBegan) onBegan();
        return claim;
    }
    void ccTouchMoved(CCTouch* t, CCEvent*) override { log->push_back(name + " moved " + std::to_string(t->id())); }
    void ccTouchEnded(CCTouch* t, CCEvent*) override { log->push_back(name + " ended " + std::to_string(t->id())); }
    void ccTouchCancelled(CCTouch* t, CCEvent*) override { log->push_back(name + " cancelled " + std::to_string(t->id())); }
};

struct Standard : CCStandardTouchDelegate {
    std::string name;
    Log* log;
    Standard(std::string n, Log* l) : name(std::move(n)), log(l) {}
    // Concatenates the ids without separators, so touches 1 and 2 log as "12". The ids in these
    // tests are single digits.
    std::string ids(const CCTouchSet& s) {
        std::string out;
        for (auto* t : s) out += std::to_string(t->id());
        return out;
    }
    void ccTouchesBegan(const CCTouchSet& s, CCEvent*) override { log->push_back(name + " began " + ids(s)); }
    void ccTouchesMoved(const CCTouchSet& s, CCEvent*) override { log->push_back(name + " moved " + ids(s)); }
    void ccTouchesEnded(const CCTouchSet& s, CCEvent*) override { log->push_back(name + " ended " + ids(s)); }
    void ccTouchesCancelled(const CCTouchSet& s, CCEvent*) override { log->push_back(name + " cancelled " + ids(s)); }
};

// Priorities are overlay -129, menu -128, late 0 and the standard delegate -1000. Overlay is
// lowest, claims and swallows, so nobody else sees begin, move or end, even the standard delegate
// with the lowest number.
TEST(TouchDispatcher, LowerPriorityIsAskedFirstAndSwallowingHidesTheTouchFromLaterDelegates) {
    CCTouchDispatcher d;
    Log log;
    Targeted menu("menu", &log), overlay("overlay", &log), late("late", &log);
    Standard all("all", &log);
    d.addTargetedDelegate(&late, 0, true);
    d.addTargetedDelegate(&menu, -128, true);
    d.addStandardDelegate(&all, -1000);  // standard delegates always come after targeted ones
    d.addTargetedDelegate(&overlay, -129, true);
    auto t = makeRef<CCTouch>(1, 10, 10);
    d.touchesBegan({t.get()});
    d.touchesMoved({t.get()});
    d.touchesEnded({t.get()});
    EXPECT_EQ(log, (Log{"overlay began 1", "overlay moved 1", "overlay ended 1"}));
}

TEST(TouchDispatcher, UnclaimedAndNonSwallowedTouchesFlowOn) {
    CCTouchDispatcher d;
    Log log;
    // refuses answers false, so each touch passes on to watcher. watcher claims without
    // swallowing, so the standard delegate still gets both touches.
    Targeted refuses("refuses", &log, false), watcher("watcher", &log, true);
    Standard all("all", &log);
    d.addTargetedDelegate(&refuses, -10, true);
    d.addTargetedDelegate(&watcher, 0, false);  // claims but does not swallow
    d.addStandardDelegate(&all, 0);
    auto t1 = makeRef<CCTouch>(1, 0, 0), t2 = makeRef<CCTouch>(2, 0, 0);
    // Each touch is offered to the targeted delegates one at a time. The standard delegate then
    // receives the set in one call ("all began 12").
    d.touchesBegan({t1.get(), t2.get()});
    // Only the claimer and the standard delegate hear the end. refuses never claimed touch 1, so
    // it gets nothing.
    d.touchesEnded({t1.get()});
    d.touchesCancelled({t2.get()});
    EXPECT_EQ(log, (Log{"refuses began 1", "watcher began 1", "refuses began 2", "watcher began 2", "all began 12",
                        "watcher ended 1", "all ended 1", "watcher cancelled 2", "all cancelled 2"}));
}

TEST(TouchDispatcher, OnlyTheClaimingDelegateGetsMovesAndEndsOfATouch) {
    CCTouchDispatcher d;
    Log log;
    Targeted a("a", &log), b("b", &log);
    d.addTargetedDelegate(&a, 0, true);
    d.addTargetedDelegate(&b, 1, true);
    auto t1 = makeRef<CCTouch>(1, 0, 0);
    // a has priority 0 and claims touch 1, so b at priority 1 is never asked.
    d.touchesBegan({t1.get()});
    // A priority change after the touch began does not move the touch to another delegate.
    d.setPriority(5, &a);
    d.touchesMoved({t1.get()});
    d.touchesEnded({t1.get()});
    d.touchesEnded({t1.get()});  // a second end for a finished touch reaches nobody
    EXPECT_EQ(log, (Log{"a began 1", "a moved 1", "a ended 1"}));
    // The new priority is stored even though it did not reroute the touch.
    EXPECT_EQ(d.priorityOf(&a), 5);
}

TEST(TouchDispatcher, DelegatesRemovedDuringDispatchGetNothingMoreAndAddedOnesWaitForTheNextEvent) {
    CCTouchDispatcher d;
    Log log;
    Targeted first("first", &log, false), second("second", &log, true), added("added", &log, true);
    d.addTargetedDelegate(&first, 0, true);
    d.addTargetedDelegate(&second, 1, true);
    // During touch 1, first refuses and its hook removes second and adds added. The log shows
    // second is not asked, though it was next in line, and added is not asked either.
    first.onBegan = [&] {
        d.removeDelegate(&second);
        d.addTargetedDelegate(&added, -5, true);
    };
    auto t1 = makeRef<CCTouch>(1, 0, 0);
    d.touchesBegan({t1.get()});
    // The hook is cleared so touch 2 does not remove and add again. For touch 2, added at -5 is
    // asked before first, then claims and swallows it.
    first.onBegan = nullptr;
    auto t2 = makeRef<CCTouch>(2, 0, 0);
    d.touchesBegan({t2.get()});
    EXPECT_EQ(log, (Log{"first began 1", "added began 2"}));
    EXPECT_FALSE(d.hasDelegate(&second));

    // A delegate may remove itself from inside its own callback.
    log.clear();
    // added clears every delegate, itself included, inside its own callback. Its earlier claim on
    // touch 2 goes too, so ending touch 2 logs nothing.
    added.onBegan = [&] { d.removeAllDelegates(); };
    auto t3 = makeRef<CCTouch>(3, 0, 0);
    d.touchesBegan({t3.get()});
    d.touchesEnded({t2.get()});
    EXPECT_EQ(log, (Log{"added began 3"}));
}

TEST(TouchDispatcher, DispatchCanBeSwitchedOffAndDuplicatesAreRefused) {
    CCTouchDispatcher d;
    Log log;
    Targeted a("a", &log);
    d.addTargetedDelegate(&a, 0, true);
    // A second add of the same delegate is ignored: priorityOf still reports the first priority,
    // 0.
    d.addTargetedDelegate(&a, -50, true);
    EXPECT_EQ(d.priorityOf(&a), 0);
    d.setDispatchEvents(false);
    auto t = makeRef<CCTouch>(1, 0, 0);
    d.touchesBegan({t.get()});
    EXPECT_TRUE(log.empty());
    d.setDispatchEvents(true);
    // The null entry in the touch set is passed over without a callback.
    d.touchesBegan({t.get(), nullptr});
    EXPECT_EQ(log, (Log{"a began 1"}));
}

TEST(Touch, KeepsThePreviousLocationAndConvertsToGL) {
    // Purged first and last, so this test neither sees nor leaves a shared director.
    CCDirector::purgeSharedDirector();
    CCDirector::sharedDirector()->setGLEnabled(false);
    CCDirector::sharedDirector()->reshapeProjection(CCSize(1024, 768));
    CCTouch t;
    // The first setTouchInfo makes the previous location equal to the current one.
    t.setTouchInfo(4, 10, 20);
    EXPECT_EQ(t.previousLocationInView(), ccp(10, 20));
    t.setTouchInfo(4, 15, 30);
    EXPECT_EQ(t.previousLocationInView(), ccp(10, 20));
    EXPECT_EQ(t.locationInView(), ccp(15, 30));
    // location() flips y against the 768-high projection: 768 - 30 = 738.
    EXPECT_EQ(t.location(), ccp(15, 738));
    CCDirector::purgeSharedDirector();
}

// Layers register with the director's dispatcher only while they are on stage.
TEST(TouchLayer, RegistersWhileRunningInItsModeAndPriority) {
    CCDirector::purgeSharedDirector();
    CCDirector* director = CCDirector::sharedDirector();
    director->setGLEnabled(false);
    CCTouchDispatcher* d = director->touchDispatcher();

    // In one-by-one mode the pad answers as a targeted delegate. In all-at-once mode it answers
    // through ccTouchesBegan.
    struct Pad : CCLayer {
        Log* log;
        bool ccTouchBegan(CCTouch*, CCEvent*) override {
            log->push_back("pad began");
            return true;
        }
        void ccTouchesBegan(const CCTouchSet&, CCEvent*) override { log->push_back("pad all"); }
    };
    Log log;
    auto pad = makeRef<Pad>();
    pad->init();
    pad->log = &log;
    pad->setTouchMode(kCCTouchesOneByOne);
    pad->setTouchPriority(-129);
    pad->setIsTouchEnabled(true);
    // Touch is enabled, but the layer is not yet on stage, so it is not registered.
    EXPECT_FALSE(d->hasDelegate(static_cast<CCTargetedTouchDelegate*>(pad.get())));

    auto scene = CCScene::node();
    scene->addChild(pad);
    director->runWithScene(scene);
    director->drawScene();
    // Once the scene is run and drawn, the pad is registered at the priority set before it went on
    // stage.
    EXPECT_TRUE(d->hasDelegate(static_cast<CCTargetedTouchDelegate*>(pad.get())));
    EXPECT_EQ(d->priorityOf(static_cast<CCTargetedTouchDelegate*>(pad.get())), -129);
    // A priority change while registered is passed straight to the dispatcher.
    pad->setTouchPriority(-130);
    EXPECT_EQ(d->priorityOf(static_cast<CCTargetedTouchDelegate*>(pad.get())), -130);

    auto t = makeRef<CCTouch>(1, 5, 5);
    d->touchesBegan({t.get()});
    // Switching mode while registered takes effect by the next touch, which reaches
    // ccTouchesBegan.
    pad->setTouchMode(kCCTouchesAllAtOnce);
    d->touchesBegan({t.get()});
    EXPECT_EQ(log, (Log{"pad began", "pad all"}));

    pad->removeFromParentAndCleanup(true);
    // The check uses the standard-delegate form because the pad is in all-at-once mode when it
    // leaves.
    EXPECT_FALSE(d->hasDelegate(static_cast<CCStandardTouchDelegate*>(pad.get())));
    CCDirector::purgeSharedDirector();
}

}  // namespace

namespace {

// A layer that registers itself its own way, as overlays do, is still unregistered when it
// leaves the stage, and layers outliving the director that ran them go away quietly.
TEST(TouchLayer, CustomRegistrationIsUndoneOnExitAndLayersMayOutliveTheDirector) {
    CCDirector::purgeSharedDirector();
    CCDirector* director = CCDirector::sharedDirector();
    director->setGLEnabled(false);
    struct Overlay : CCLayer {
        // Registers itself targeted and swallowing at -129 instead of using the layer's mode and
        // priority settings.
        void registerWithTouchDispatcher() override {
            CCDirector::sharedDirector()->touchDispatcher()->addTargetedDelegate(this, -129, true);
        }
        bool ccTouchBegan(CCTouch*, CCEvent*) override { return true; }
    };
    auto overlay = makeRef<Overlay>();
    overlay->init();
    overlay->setIsTouchEnabled(true);
    auto scene = CCScene::node();
    scene->addChild(overlay);
    director->runWithScene(scene);
    director->drawScene();
    CCTouchDispatcher* d = director->touchDispatcher();
    EXPECT_EQ(d->priorityOf(static_cast<CCTargetedTouchDelegate*>(overlay.get())), -129);
    overlay->removeFromParentAndCleanup(true);
    // Leaving the stage removes even this custom registration.
    EXPECT_FALSE(d->hasDelegate(static_cast<CCTargetedTouchDelegate*>(overlay.get())));

    scene->addChild(overlay);
    // Adding the layer back to a running scene registers it again at once.
    EXPECT_TRUE(d->hasDelegate(static_cast<CCTargetedTouchDelegate*>(overlay.get())));
    CCDirector::purgeSharedDirector();
    // Purging the director stops the layer that is still on stage.
    EXPECT_FALSE(overlay->isRunning());
    scene = nullptr;
    overlay = nullptr;  // destroyed after its director: nothing to unregister from
}

}  // namespace
