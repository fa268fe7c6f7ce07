#include <gtest/gtest.h>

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
    EXPECT_FALSE(fs::exists(fs::path(p).concat(".tmp")));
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
