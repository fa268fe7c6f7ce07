/*
 * Checks how DLErrors holds its error handler: it keeps one reference to the handler it is given
 * and sends failed assertions only to the current one. When none is set, it makes a default
 * handler on first use. A handler that replaces itself inside onError stays alive until that call
 * returns. TearDown sets the handler back to null so each test starts without one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DLErrors.h"

namespace {
class Recorder : public DLErrorHandler {
public:
    void onError(const std::string& text) override { seen.push_back(text); }
    std::vector<std::string> seen;
};

struct DLErrorsTest : ::testing::Test {
    // Clearing the handler drops the reference DLErrors keeps, so a Recorder from one test never
    // hears the next test's failures.
    void TearDown() override { DLErrors::setErrorHandler(nullptr); }
};
}  // namespace

TEST_F(DLErrorsTest, FailedAssertionsGoToTheReplacedHandlerOnly) {
    RefPtr<Recorder> first = makeRef<Recorder>();
    RefPtr<Recorder> second = makeRef<Recorder>();
    DLErrors::setErrorHandler(first.get());
    EXPECT_EQ(first->retainCount(), 2u);  // the test's and the one kept by DLErrors
    DLErrors::assertMessage(true, "fine");
    DLErrors::assertMessage(false, "broken 1");
    DLErrors::setErrorHandler(second.get());
    EXPECT_EQ(first->retainCount(), 1u) << "the old handler is released";
    DLErrors::assertMessage(false, "broken 2");
    // A false expression counts like a literal false, so this goes to the second handler as well.
    DLErrors::assertMessage(1 + 1 == 3, "broken 3");
    EXPECT_EQ(first->seen, std::vector<std::string>{"broken 1"});
    EXPECT_EQ(second->seen, (std::vector<std::string>{"broken 2", "broken 3"}));
}

TEST_F(DLErrorsTest, DefaultHandlerIsMadeOnFirstUse) {
    DLErrors::setErrorHandler(nullptr);
    EXPECT_EQ(DLErrors::errorHandler(), nullptr);
    DLErrors::assertMessage(true, "nothing to report");
    EXPECT_NE(dynamic_cast<DLDefaultErrorHandler*>(DLErrors::errorHandler()), nullptr);
    DLErrors::assertMessage(false, "logged by the default handler");
}

TEST_F(DLErrorsTest, HandlerMayReplaceItselfWhileReporting) {
    struct SelfReplacing : DLErrorHandler {
        int calls = 0;
        void onError(const std::string&) override {
            ++calls;
            DLErrors::setErrorHandler(nullptr);  // drops the last kept reference to this handler
        }
    };
    // The handler is made with new and never wrapped in a RefPtr, so the reference DLErrors keeps
    // is the only one; the weak reference shows whether it was freed.
    auto* h = new SelfReplacing();
    WeakRef<SelfReplacing> weak(h);
    DLErrors::setErrorHandler(h);
    DLErrors::assertMessage(false, "x");
    EXPECT_FALSE(weak) << "released after the call returned";
}
