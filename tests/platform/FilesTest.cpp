#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/Ref.h"

namespace fs = std::filesystem;

namespace {
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / fs::path("zent-test-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    static inline int counter = 0;
};
void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }
}  // namespace

TEST(Files, BundleLookupIgnoresFoldersAndSwapsExtension) {
    TempDir dir;
    touch(dir.path / "level1.cpd");
    touch(dir.path / "sheet.plist");
    Files::setBundleDir(dir.path);
    struct Case {
        const char* name;
        const char* ext;
        const char* found;
    } cases[] = {
        {"level1.cpd", "", "level1.cpd"},
        {"levels/deep/level1.cpd", "", "level1.cpd"},
        {"level1", "cpd", "level1.cpd"},
        {"art/sheet.png", "plist", "sheet.plist"},
        {"sheet", ".plist", "sheet.plist"},
        {"../level1.cpd", "", "level1.cpd"},
        {"missing.cpd", "", nullptr},
        {"..", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        auto p = Files::bundlePath(c.name, c.ext);
        if (c.found) {
            ASSERT_TRUE(p) << c.name;
            EXPECT_EQ(p->filename(), c.found) << c.name;
        } else {
            EXPECT_FALSE(p) << c.name;
        }
    }
}

TEST(Files, DocumentsPathStaysInsideFolderAndAtomicWriteKeepsBackup) {
    TempDir dir;
    Files::setDocumentsDir(dir.path / "docs");
    fs::path p = Files::documentsPath("../../etc/stats.data");
    EXPECT_EQ(p.parent_path(), dir.path / "docs");
    EXPECT_TRUE(fs::is_directory(dir.path / "docs"));

    ASSERT_TRUE(Files::writeAtomically(p, "first", 5));
    ASSERT_TRUE(Files::writeAtomically(p, "second", 6));
    EXPECT_EQ(*Files::readText(p), "second");
    fs::path bak = p;
    bak += ".bak";
    EXPECT_EQ(*Files::readText(bak), "first");
    // Nothing else is left in the folder: no temporary file, no half-made backup.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "docs"), fs::directory_iterator()), 2);
}

// Two programs saving the same file at once (two games on one documents folder): every save
// succeeds, the file and its backup always hold one whole save, and no temporary file is left.
TEST(Files, TwoWritersOfOneFileNeverShareATemporaryFile) {
    TempDir dir;
    const fs::path p = dir.path / "stats.data";
    constexpr int kSaves = 60;
    constexpr size_t kSize = 200000;
    std::vector<pid_t> children;
    for (char fill : {'a', 'b'}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string text(kSize, fill);
            int failed = 0;
            for (int i = 0; i < kSaves; ++i) failed += !Files::writeAtomically(p, text.data(), text.size());
            _exit(failed == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    // Whatever is in place while they write is one whole save.
    auto whole = [&](const fs::path& f) {
        std::optional<std::string> text = Files::readText(f);
        return !text || (text->size() == kSize && text->find_first_not_of(text->front()) == std::string::npos);
    };
    int partial = 0;
    std::vector<int> statuses;
    while (statuses.size() < children.size()) {
        partial += !whole(p) + !whole(fs::path(p).concat(".bak"));
        for (pid_t& c : children) {
            int status = 0;
            if (c > 0 && waitpid(c, &status, WNOHANG) == c) {
                statuses.push_back(status);
                c = 0;
            }
        }
    }
    for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    EXPECT_EQ(partial, 0);
    EXPECT_TRUE(whole(p) && whole(fs::path(p).concat(".bak")));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"stats.data", "stats.data.bak"}));
}

namespace {
struct Counted : Ref {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
}  // namespace

TEST(Ref, KeptAndWeakReferences) {
    WeakRef<Counted> weak;
    {
        RefPtr<Counted> a = makeRef<Counted>();
        RefPtr<Counted> b = a;
        EXPECT_EQ(a->retainCount(), 2u);
        weak = a.get();
        EXPECT_EQ(weak.get(), a.get());
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(weak.get(), nullptr);
}
