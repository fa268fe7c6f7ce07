#pragma once
// The saved progress, as far as the world uses it.
#include <string>

class SavedStats {
public:
    virtual ~SavedStats() = default;
    static SavedStats* instance() { return current(); }
    static void setInstance(SavedStats* s) { current() = s; }
    virtual void noteLevelFailed(const std::string& levelName) { (void)levelName; }

private:
    static SavedStats*& current() {
        static SavedStats* c = nullptr;
        return c;
    }
};
