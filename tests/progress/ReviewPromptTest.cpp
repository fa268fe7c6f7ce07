// The store's review prompt: asked at most once per launch and once per installation, remembered
// by the saved progress across launches and progress resets, with the rotation locked meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/MyNavigationController.h"
#include "framework/CCDirector.h"
#include "platform/Files.h"
#include "services/ReviewPromptService.h"
#include "progress/SavedStats.h"
#include "ui/UiStatics.h"

namespace fs = std::filesystem;

namespace {

class ReviewPromptTest : public testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        oldDocuments = Files::documentsDir();
        dir = fs::temp_directory_path() / ("zent_review_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Files::setDocumentsDir(dir);
        SavedStats::setInstance(nullptr);
        ReviewRequester::resetLaunchFlag();
        auto p = std::make_unique<LocalReviewPrompt>();
        prompt = p.get();
        ReviewPromptService::setInstance(std::move(p));
    }
    void TearDown() override {
        SavedStats::setInstance(nullptr);
        ReviewRequester::resetLaunchFlag();
        ReviewPromptService::setInstance(nullptr);
        Files::setDocumentsDir(oldDocuments);
        fs::remove_all(dir);
    }
    // A new launch: the progress is read from its file again.
    static void relaunch() {
        SavedStats::setInstance(nullptr);
        ReviewRequester::resetLaunchFlag();
    }

    fs::path oldDocuments, dir;
    LocalReviewPrompt* prompt = nullptr;
};

TEST_F(ReviewPromptTest, AskedOnceAcrossLaunchesEvenAfterTheProgressIsCleared) {
    ReviewRequester::requestReview();
    ReviewRequester::requestReview();  // a second boss fight in the same launch
    EXPECT_EQ(prompt->timesAsked(), 1);
    EXPECT_TRUE(SavedStats::instance()->reviewRequested());

    relaunch();
    EXPECT_TRUE(SavedStats::instance()->reviewRequested());
    ReviewRequester::requestReview();
    EXPECT_EQ(prompt->timesAsked(), 1);

    SavedStats::instance()->clear();
    relaunch();
    ReviewRequester::requestReview();
    EXPECT_EQ(prompt->timesAsked(), 1);
}

TEST_F(ReviewPromptTest, EachLaunchDecidesOnlyOnce) {
    SavedStats::instance()->setReviewRequested(true);
    ReviewRequester::requestReview();  // decided: already asked before
    EXPECT_TRUE(ReviewRequester::askedThisLaunch());
    SavedStats::instance()->setReviewRequested(false);
    ReviewRequester::requestReview();  // the launch has decided already
    EXPECT_EQ(prompt->timesAsked(), 0);
}

TEST_F(ReviewPromptTest, TheRotationStaysLockedUntilTheNextLevelSetUp) {
    CCDirector::purgeSharedDirector();
    RefPtr<MyNavigationController> nav = MyNavigationController::initWithRootViewController(CCDirector::sharedDirector());
    ASSERT_EQ(MyNavigationController::instance(), nav.get());
    nav->setRotationLocked(false);
    ReviewRequester::requestReview();
    EXPECT_EQ(prompt->timesAsked(), 1);
    EXPECT_TRUE(nav->rotationLocked());
    ReviewRequester::resetRotations();
    EXPECT_FALSE(nav->rotationLocked());
    nav = nullptr;
    CCDirector::purgeSharedDirector();
}

}  // namespace
