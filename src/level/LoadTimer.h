#pragma once
// Times the loading stages of a level; timing only, nothing depends on it.
#include <string>

class LoadTimer {
public:
    static LoadTimer* instance() {
        static LoadTimer timer;
        return &timer;
    }
    void startGroup(const std::string& name) { (void)name; }
    void startLoadingOf(const std::string& stage) { (void)stage; }
    void stopGroup(const std::string& name) { (void)name; }
};
