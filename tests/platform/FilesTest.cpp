#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A save killed part way leaves "<name>.tmp-<pid>-<n>" (and maybe its ".bak" link) behind. The
// sweep at start removes those of writers that are gone or that sat untouched for long, and
// nothing else: not a live writer's fresh file, not look-alike names, not other folders.
TEST(Files, StaleTemporaryFilesOfKilledSavesAreSwept) {
    TempDir dir;
    // A process id that is certainly gone: a child that has exited and been reaped.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    const std::string alive = std::to_string(::getpid());
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);

    struct Case {
        std::string name;
        bool oldFile;
        bool swept;
    };
    const std::vector<Case> cases = {
        {"stats.data.tmp-" + gone + "-0", false, true},
        {"stats.data.tmp-" + gone + "-3.bak", false, true},
        {"settings.plist.tmp-" + gone + "-12", false, true},
        {"stats.data.tmp-" + alive + "-7", false, false},  // a save in progress
        {"stats.data.tmp-" + alive + "-8", true, true},    // untouched for hours: the id was reused
        {"stats.data", true, false},
        {"stats.data.bak", true, false},
        {"stats.data.tmp", true, false},
        {"stats.data.tmp-" + gone, true, false},
        {"stats.data.tmp-" + gone + "-", true, false},
        {"stats.data.tmp-" + gone + "-1x", true, false},
        {"stats.data.tmp-x-1", true, false},
        {".tmp-" + gone + "-1", true, false},
        {"notes.txt", true, false},
    };
    for (const Case& c : cases) {
        touch(dir.path / c.name);
        if (c.oldFile) fs::last_write_time(dir.path / c.name, old);
    }
    // A folder and a link of that pattern, and a file of that pattern one folder down, stay.
    const std::string folderName = "x.tmp-" + gone + "-1";
    const std::string linkName = "y.tmp-" + gone + "-1";
    fs::create_directories(dir.path / folderName / "sub");
    fs::create_symlink(dir.path / "notes.txt", dir.path / linkName);
    fs::create_directories(dir.path / "sub");
    touch(dir.path / "sub" / ("stats.data.tmp-" + gone + "-0"));

    int expected = 0;
    for (const Case& c : cases) expected += c.swept;
    EXPECT_EQ(Files::removeStaleTemporaryFiles(dir.path), expected);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.path / c.name), !c.swept) << c.name;
    EXPECT_TRUE(fs::is_directory(dir.path / folderName));
    EXPECT_TRUE(fs::is_symlink(dir.path / linkName));
    EXPECT_TRUE(fs::exists(dir.path / "sub" / ("stats.data.tmp-" + gone + "-0")));
    EXPECT_EQ(Files::removeStaleTemporaryFiles(dir.path / "missing"), 0);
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
