#pragma once
// Commands that call an operation on a receiver object.
//   SelectorCommand                       keeps the receiver; calls an operation without arguments,
//                                         optionally after a trigger operation with one argument;
//   SelectorCommandWithData               keeps receiver and argument; calls an operation with it;
//   UnretainingSelectorCommandWithData    keeps neither: its maker keeps them alive until it has run.
//                                         If the receiver (or a given argument) is gone by then, the
//                                         command does nothing instead of calling a dead object.
#include <functional>
#include <utility>

#include "core/ChipmunkCommand.h"
#include "platform/Ref.h"

class SelectorCommand : public ChipmunkCommand {
public:
    template <class T>
    static RefPtr<SelectorCommand> selectorCommandWithDelegate(T* delegate, void (T::*selector)()) {
        auto c = RefPtr<SelectorCommand>(new SelectorCommand());
        c->delegate_ = delegate;
        c->selector_ = [selector](Ref* d) { (static_cast<T*>(d)->*selector)(); };
        return c;
    }
    // With a trigger operation performed first with its argument; the trigger's answer is not used.
    template <class T, class D, class R>
    static RefPtr<SelectorCommand> selectorCommandWithDelegate(T* delegate, void (T::*selector)(),
                                                               R (T::*runTrigger)(D*), D* triggerData) {
        auto c = selectorCommandWithDelegate(delegate, selector);
        if (runTrigger) {
            c->runTriggerData_ = triggerData;
            c->runTrigger_ = [runTrigger](Ref* d, Ref* data) {
                (static_cast<T*>(d)->*runTrigger)(static_cast<D*>(data));
            };
        }
        return c;
    }

    void execute() override {
        if (!delegate_) return;
        if (runTrigger_) runTrigger_(delegate_.get(), runTriggerData_.get());
        if (selector_) selector_(delegate_.get());
    }
    Ref* delegate() const { return delegate_.get(); }
    Ref* runTriggerData() const { return runTriggerData_.get(); }
    bool hasRunTrigger() const { return static_cast<bool>(runTrigger_); }

protected:
    SelectorCommand() = default;
    RefPtr<Ref> delegate_;
    std::function<void(Ref*)> selector_;
    std::function<void(Ref*, Ref*)> runTrigger_;
    RefPtr<Ref> runTriggerData_;
};

class SelectorCommandWithData : public SelectorCommand {
public:
    template <class T, class D>
    static RefPtr<SelectorCommandWithData> selectorCommandWithDelegate(T* delegate, void (T::*selector)(D*), D* data) {
        auto c = RefPtr<SelectorCommandWithData>(new SelectorCommandWithData());
        c->delegate_ = delegate;
        c->data_ = data;
        c->selectorWithData_ = [selector](Ref* d, Ref* a) { (static_cast<T*>(d)->*selector)(static_cast<D*>(a)); };
        return c;
    }
    // Only the operation with the argument runs; the trigger of the base form is not used.
    void execute() override {
        if (delegate_ && selectorWithData_) selectorWithData_(delegate_.get(), data_.get());
    }
    Ref* data() const { return data_.get(); }

private:
    SelectorCommandWithData() = default;
    RefPtr<Ref> data_;
    std::function<void(Ref*, Ref*)> selectorWithData_;
};

class UnretainingSelectorCommandWithData : public ChipmunkCommand {
public:
    template <class T, class D>
    static RefPtr<UnretainingSelectorCommandWithData> selectorCommandWithDelegate(T* delegate, void (T::*selector)(D*),
                                                                                 D* data) {
        auto c = RefPtr<UnretainingSelectorCommandWithData>(new UnretainingSelectorCommandWithData());
        c->delegate_ = delegate;
        c->data_ = data;
        c->hadData_ = data != nullptr;
        c->call_ = [selector](Ref* d, Ref* a) { (static_cast<T*>(d)->*selector)(static_cast<D*>(a)); };
        return c;
    }
    void execute() override {
        Ref* d = delegate_.get();
        Ref* a = data_.get();
        if (!d || (hadData_ && !a)) return;
        call_(d, a);
    }

private:
    UnretainingSelectorCommandWithData() = default;
    WeakRef<Ref> delegate_;
    WeakRef<Ref> data_;
    bool hadData_ = false;
    std::function<void(Ref*, Ref*)> call_;
};
