#pragma once
// Error assertions with a replaceable handler. Nothing in the game asserts through them today.
#include <string>
#include <string_view>

#include "platform/Ref.h"

class DLErrorHandler : public Ref {
public:
    virtual void onError(const std::string& text) = 0;
};

// Writes the text to the log as an error.
class DLDefaultErrorHandler : public DLErrorHandler {
public:
    void onError(const std::string& text) override;
};

class DLErrors {
public:
    // When `condition` is false, passes `message` to the handler (the default one is made on
    // first use). Named with both keywords because `assert` is a macro.
    static void assertMessage(bool condition, std::string_view message);
    static void initDefaultErrorHandler();
    // Replaces the handler, keeping the new one and releasing the old; null goes back to the
    // default handler at the next assertion.
    static void setErrorHandler(DLErrorHandler* handler);
    static DLErrorHandler* errorHandler();
};
