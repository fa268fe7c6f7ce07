/*
 * Tests LevelDataReader, which turns a level property list into sprite, construct, path, surface
 * outline, batch node and drawing records, reachable by ID, by tag and by parent. Most tests read
 * the fixture every_section.cpd once in SetUp with stderr captured, so they can check both the
 * fields and the warnings of that read. Tag queries consult the event memory when they are called,
 * so records with conditions come and go as events are remembered, and their results are ordered
 * by the bytes of the ID. The failure tests feed in missing files, wrong roots and malformed or
 * odd records, and expect defaults, the two built-in batch nodes and warnings that name the source
 * and the record.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "level/LevelDataReader.h"
#include "physics/PhysicsBody.h"
#include "level/LevelTestSupport.h"
#include "level/MovementData.h"
#include "platform/Files.h"

namespace {

// Collects each record's ID in the order given; the auto parameter makes this a template that
// accepts any range of record pointers.
std::vector<std::string> ids(const auto& records) {
    std::vector<std::string> out;
    for (const auto* r : records) out.push_back(r->ID());
    return out;
}

// clearEvents runs before the read and after each test, which keeps events fired by one test out
// of the next test's tag queries. The capture covers only initWithDict, so warnings_ holds that
// read's warnings alone.
class EverySectionTest : public testing::Test {
protected:
    void SetUp() override {
        clearEvents();
        reader_ = makeRef<LevelDataReader>();
        StderrCapture capture;
        ASSERT_TRUE(reader_->initWithDict(readFixture("every_section.cpd"), "every_section.cpd"));
        warnings_ = capture.text();
    }
    void TearDown() override { clearEvents(); }

    RefPtr<LevelDataReader> reader_;
    std::string warnings_;
};

TEST_F(EverySectionTest, ReadsEverySectionAndDropsDisabledAndEditorOnlyRecords) {
    const LevelDataReader& r = *reader_;
    EXPECT_TRUE(r.levelRead());
    // The boundary is an origin and a size: (-100, 50.5) with 3000 by 1200.
    EXPECT_EQ(r.worldBoundary(), CCRect(-100, 50.5, 3000, 1200));
    EXPECT_EQ(r.paths().size(), 1u);
    EXPECT_EQ(r.pathForID("off_route"), nullptr);
    EXPECT_EQ(r.constructForID("editor_guide"), nullptr);
    // Only the exact text "true" disables.
    ASSERT_NE(r.constructForID("not_disabled"), nullptr);
    EXPECT_EQ(r.constructsForTag(38).size(), 1u);
    EXPECT_EQ(r.surfaceOutlines().size(), 2u);
    EXPECT_EQ(r.sprites().size(), 10u);
    EXPECT_EQ(r.drawings().size(), 1u);
    // The chain of the same key replaced the construct.
    ConstructData* belt = r.constructForID("belt");
    ASSERT_NE(belt, nullptr);
    auto* chain = dynamic_cast<ChainConstructData2*>(belt);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->type(), 80);
    EXPECT_FLOAT_EQ(chain->chainSpeed(), 55.5f);
    EXPECT_FLOAT_EQ(chain->linkLength(), 12.0f);
    EXPECT_EQ(ids(r.constructsForTag(80)), std::vector<std::string>{"belt"});
    // The missing outline name and the missing path leader are the only complaints.
    EXPECT_NE(warnings_.find("no_such_outline"), std::string::npos) << warnings_;
    EXPECT_NE(warnings_.find("nobody"), std::string::npos) << warnings_;
    // The warning for the missing leader names the follower record itself, not only the leader it
    // could not find.
    EXPECT_NE(warnings_.find("lost_follower"), std::string::npos) << "warnings name the record: " << warnings_;
}

TEST_F(EverySectionTest, TagQueriesAreSortedByIdBytesAndFollowTheEventMemory) {
    const LevelDataReader& r = *reader_;
    // Capitals sort before lower case; digits compare as text.
    EXPECT_EQ(ids(r.spritesForTag(21)), (std::vector<std::string>{"B3", "b10", "b2"}));
    ASSERT_NE(r.spriteForID("bonus_star"), nullptr) << "lookups by ID ignore conditions";

    // bonus_star joins tag 21 once BONUS is remembered and leaves again once FAILED is, so its
    // condition depends on both events.
    fireRemembered("BONUS");
    EXPECT_EQ(ids(r.spritesForTag(21)), (std::vector<std::string>{"B3", "b10", "b2", "bonus_star"}));
    fireRemembered("FAILED");
    EXPECT_EQ(ids(r.spritesForTag(21)), (std::vector<std::string>{"B3", "b10", "b2"}));
    clearEvents();

    EXPECT_EQ(ids(r.constructsForTag(25)), (std::vector<std::string>{"ground", "lift"}));
    fireRemembered("SECRET_OPEN");
    EXPECT_EQ(ids(r.constructsForTag(25)), (std::vector<std::string>{"ground", "lift", "secret_wall"}));

    EXPECT_TRUE(r.drawingsForTag(85).empty());
    fireRemembered("MURAL");
    EXPECT_EQ(ids(r.drawingsForTag(85)), std::vector<std::string>{"mural"});

    // Both no condition and an empty condition count as included; a condition naming an event that
    // was never fired does not.
    EXPECT_TRUE(r.currentlyIncludedLogicString(std::nullopt));
    EXPECT_TRUE(r.currentlyIncludedLogicString(std::string()));
    EXPECT_FALSE(r.currentlyIncludedLogicString(std::string("NEVER_FIRED")));
}

TEST_F(EverySectionTest, ByParentIndexesKeepReadingOrder) {
    const LevelDataReader& r = *reader_;
    // spritesByParent maps a parent's name to its children in reading order: under lift, deco
    // comes before follower.
    auto sprites = r.spritesByParent().find("lift");
    ASSERT_NE(sprites, r.spritesByParent().end());
    std::vector<std::string> names;
    for (const auto& s : sprites->second) names.push_back(s->ID());
    EXPECT_EQ(names, (std::vector<std::string>{"deco", "follower"}));
    auto constructs = r.constructsByParent().find("ground");
    ASSERT_NE(constructs, r.constructsByParent().end());
    ASSERT_EQ(constructs->second.size(), 1u);
    EXPECT_EQ(constructs->second[0]->ID(), "lift");
}

TEST_F(EverySectionTest, SpriteRecordFields) {
    SpriteData* deco = reader_->spriteForID("deco");
    ASSERT_NE(deco, nullptr);
    EXPECT_EQ(deco->type(), 50);
    EXPECT_EQ(deco->spriteName(), "tree.png");
    EXPECT_EQ(deco->batchNodeName(), "tiles");
    EXPECT_EQ(deco->pos().x, 12.5);
    EXPECT_EQ(deco->pos().y, -3.0);
    EXPECT_EQ(deco->rotPos().x, deco->pos().x) << "an empty rotation centre means the position";
    EXPECT_NEAR(deco->rot().x, 0.0, 1e-6);
    EXPECT_NEAR(deco->rot().y, 1.0, 1e-6);
    EXPECT_EQ(deco->color(), (ccColor4B{255, 0, 0, 127}));
    EXPECT_TRUE(deco->flipX());
    EXPECT_FALSE(deco->flipY());
    EXPECT_EQ(deco->zOrder(), -20);
    EXPECT_FLOAT_EQ(static_cast<float>(deco->scaleVect().x), 1.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(deco->scaleVect().y), 0.2f);
    EXPECT_EQ(deco->addSat(), 10);
    EXPECT_EQ(deco->parentName(), "lift");
    // A "pathParent" key makes a waypoint movement even without speed: stationary, yet not static
    // because it moves with its parent.
    ASSERT_NE(deco->movementData(), nullptr);
    EXPECT_EQ(deco->movementData()->kind(), MovementData::Kind::Waypoint);
    EXPECT_TRUE(deco->isStationary());
    EXPECT_FALSE(deco->isStatic());

    // b2 has none of these keys and shows the defaults: opaque white, the rotation vector (1, 0),
    // not stationary and no path.
    SpriteData* star = reader_->spriteForID("b2");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->color(), (ccColor4B{255, 255, 255, 255}));
    EXPECT_EQ(star->rot().x, 1.0);
    EXPECT_EQ(star->rot().y, 0.0);
    EXPECT_FALSE(star->isStationary());
    EXPECT_EQ(star->path(), nullptr);

    EXPECT_TRUE(reader_->spriteForID("static_thing")->isStatic());
    EXPECT_EQ(reader_->spriteForID("old_kind")->type(), 0) << "retired names read as the default tag";
    // findDataForName searches both sprites and constructs, and gives null for an unknown name.
    EXPECT_EQ(reader_->findDataForName("deco"), deco);
    EXPECT_EQ(reader_->findDataForName("ground"), reader_->constructForID("ground"));
    EXPECT_EQ(reader_->findDataForName("nothing"), nullptr);
}

TEST_F(EverySectionTest, PathLeadersShareTheirPathAndAMissingLeaderChangesNothing) {
    SpriteData* mover = reader_->spriteForID("mover");
    SpriteData* follower = reader_->spriteForID("follower");
    ASSERT_NE(mover->path(), nullptr);
    EXPECT_EQ(mover->path(), reader_->pathForID("route"));
    // Followers share their leader's objects: the same path and the same movement data, compared
    // by pointer.
    EXPECT_EQ(follower->path(), mover->path());
    EXPECT_EQ(follower->movementData(), mover->movementData());

    SpriteData* lost = reader_->spriteForID("lost_follower");
    // lost_follower's leader is missing, so it keeps its own movement data, with a rotationSpeed
    // of π/2, and has no path.
    ASSERT_NE(lost->movementData(), nullptr);
    EXPECT_FLOAT_EQ(lost->movementData()->rotationSpeed(), static_cast<float>(M_PI / 2));
    EXPECT_EQ(lost->path(), nullptr);

    PathData* route = reader_->pathForID("route");
    ASSERT_EQ(route->pathPoints().size(), 3u);
    EXPECT_EQ(route->pathPoints()[2].x, 100.0);
    EXPECT_EQ(route->pathPoints()[2].y, 50.0);
}

TEST_F(EverySectionTest, ConstructRecordFields) {
    ConstructData* ground = reader_->constructForID("ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->type(), 25);
    EXPECT_FALSE(ground->isStatic()) << "shapes, not flagged stationary: a body of infinite mass";
    EXPECT_TRUE(reader_->constructForID("secret_wall")->isStatic()) << "no shapes: static";
    // One outline: convex pieces relative to the position, clockwise.
    ASSERT_FALSE(ground->shapePointLists().empty());
    // The scan starts from ±1e9 so that any real point replaces the start values; it finds x
    // running from -50 to 50 across all pieces.
    double minX = 1e9, maxX = -1e9;
    for (const auto& piece : ground->shapePointLists())
        for (cpVect p : piece) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    EXPECT_EQ(minX, -50.0);
    EXPECT_EQ(maxX, 50.0);
    // Two triangles over four distinct vertex texts.
    EXPECT_EQ(ground->trianglePoints().size(), 4u);
    // The indices 0, 1, 2 and 0, 2, 3 split the quad along its 0–2 diagonal, so vertices 0 and 2
    // are reused.
    EXPECT_EQ(ground->triangleIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(ground->surfaceOutlineDatas().size(), 2u);
    EXPECT_EQ(ground->surfaceOutlineDatas()[0]->ID(), "ground_outline");

    // lift, a child of ground, moves along route at a speed of 40, so it is neither stationary nor
    // static.
    ConstructData* lift = reader_->constructForID("lift");
    EXPECT_EQ(lift->parentName(), "ground");
    ASSERT_NE(lift->movementData(), nullptr);
    EXPECT_FLOAT_EQ(lift->movementData()->pathSpeed(), 40.0f);
    EXPECT_EQ(lift->path(), reader_->pathForID("route"));
    EXPECT_FALSE(lift->isStationary());
    EXPECT_FALSE(lift->isStatic());
}

TEST_F(EverySectionTest, SurfaceOutlinesInBothFormats) {
    // The current format gives a type, three points and the shape names; the old format gives a
    // list of edges, each with its own ID, type and end points.
    SurfaceOutlineData* current = reader_->findSurfaceOutlineForName("ground_outline");
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->deprecatedFormat());
    EXPECT_EQ(current->outlineType(), 25u);
    EXPECT_EQ(current->points().size(), 3u);
    EXPECT_EQ(current->shapeNames(), std::vector<std::string>{"ground"});

    SurfaceOutlineData* old = reader_->findSurfaceOutlineForName("old_outline");
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->deprecatedFormat());
    ASSERT_EQ(old->oldEdges().size(), 2u);
    EXPECT_EQ(old->oldEdges()[0].id, "e1");
    EXPECT_EQ(old->oldEdges()[1].type, 48);
    EXPECT_EQ(old->oldEdges()[1].v1.x, 10.0);
}

TEST_F(EverySectionTest, BatchNodesWithBuiltInsAndGradients) {
    // allBatchNodes is ordered by name. explotest and slime exist in every reader: a reader with
    // no level holds just those two.
    std::vector<std::string> names = ids(reader_->allBatchNodes());
    EXPECT_EQ(names, (std::vector<std::string>{"explotest", "front", "slime", "tiles"}));
    BatchNodeData* slime = reader_->batchNodeForName("slime");
    EXPECT_EQ(slime->sheetName(), "slime") << "the built-in slime sheet replaces a file record";
    EXPECT_EQ(slime->zOrder(), -1);
    EXPECT_EQ(slime->type(), 106);
    EXPECT_FALSE(slime->isBlack());
    EXPECT_TRUE(reader_->batchNodeForName("explotest")->neverBlack());
    EXPECT_FALSE(reader_->batchNodeForName("explotest")->isBlack());

    BatchNodeData* tiles = reader_->batchNodeForName("tiles");
    // pixelFormat 0 is the value that RGBA_8888 reads as in PixelFormatNames.
    EXPECT_EQ(tiles->pixelFormat(), 0);
    EXPECT_FALSE(tiles->isVisible());
    EXPECT_TRUE(tiles->useMultiTC());
    EXPECT_EQ(tiles->plistFileName(), "level_tiles.plist");
    EXPECT_FALSE(tiles->isBlack());
    // The gradient settings are read from the record's custom data by static helpers.
    EXPECT_TRUE(BatchNodeData::drawGradient(tiles->customData()));
    EXPECT_EQ(BatchNodeData::gradientTopColor(tiles->customData()), (ccColor4F{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(BatchNodeData::gradientbottomColor(tiles->customData()), (ccColor4F{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_FLOAT_EQ(BatchNodeData::gradientOffset(tiles->customData()), -300.0f);
    EXPECT_FLOAT_EQ(BatchNodeData::gradientLength(tiles->customData()), 600.5f);

    BatchNodeData* front = reader_->batchNodeForName("front");
    EXPECT_EQ(front->pixelFormat(), 6) << "no pixelFormat key: 16-bit RGBA";
    EXPECT_TRUE(front->isVisible());
    EXPECT_TRUE(front->isBlack());
}

TEST_F(EverySectionTest, DrawingRecordVertices) {
    // verts holds x, y pairs, so six floats make three vertices, and each vertex has a texture
    // coordinate pair and an appear delay.
    DrawingData* mural = reader_->drawings().at("mural").get();
    EXPECT_EQ(mural->zOrder(), -3);
    EXPECT_FLOAT_EQ(mural->animLength(), 2.5f);
    ASSERT_EQ(mural->renderDatas().size(), 1u);
    const DrawingRendering& r = mural->renderDatas()[0];
    EXPECT_EQ(r.spriteFrameName, "brush.png");
    ASSERT_EQ(r.nVerts(), 3u);
    EXPECT_EQ(r.verts, (std::vector<float>{0, 0, 10, 0, 10, 10}));
    EXPECT_EQ(r.texCoords, (std::vector<float>{0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(r.appearDelays, (std::vector<float>{0.5f, 0.75f, 1.0f}));
    // The drawable form: the same vertices, white with alpha 0, animation times 0.
    ASSERT_TRUE(r.renderData);
    ASSERT_EQ(r.renderData->nVerts(), 3);
    EXPECT_EQ(r.renderData->verts()[1].x, 10);
    EXPECT_EQ(r.renderData->texCoords()[2].v, 0);
    EXPECT_EQ(r.renderData->appearDelays()[2], 1.0f);
    EXPECT_EQ(r.renderData->animTimes()[0], 0.0f);
    EXPECT_EQ(r.renderData->colors()[0].r, 1.0f);
    EXPECT_EQ(r.renderData->colors()[0].a, 0.0f);
    EXPECT_EQ(r.renderData->texture(), r.texture);
}

TEST(LevelDataReaderFailures, MissingOrBrokenFilesAreReportedAsFailures) {
    // The bundle directory points at the fixtures for this test and is set back at the end, so
    // other tests find their own files.
    auto previous = Files::bundleDir();
    Files::setBundleDir(levelFixture(""));
    {
        StderrCapture capture;
        auto reader = makeRef<LevelDataReader>();
        // Without a file the reader fails and is marked unread; it keeps only the two built-in
        // batch nodes and an empty boundary.
        EXPECT_FALSE(reader->initWithLevel("no_such_level"));
        EXPECT_FALSE(reader->levelRead());
        EXPECT_EQ(ids(reader->allBatchNodes()), (std::vector<std::string>{"explotest", "slime"}));
        EXPECT_EQ(reader->worldBoundary(), CCRect());
        // readerWithLevel gives null for a missing file, for a file that is not a property list
        // and for one whose root is an array.
        EXPECT_EQ(LevelDataReader::readerWithLevel("no_such_level"), nullptr);
        EXPECT_EQ(LevelDataReader::readerWithLevel("not_a_plist"), nullptr);
        EXPECT_EQ(LevelDataReader::readerWithLevel("array_root"), nullptr);
        // The warning names the file, with the .cpd ending added to the level name.
        EXPECT_NE(capture.text().find("no_such_level.cpd"), std::string::npos) << capture.text();
    }
    auto reader = LevelDataReader::readerWithLevel("every_section");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sourceName(), "every_section.cpd");
    Files::setBundleDir(previous);
}

// Records and sections of the wrong shape are skipped with a warning naming the record; nothing
// else is lost.
TEST(LevelDataReaderFailures, MalformedRecordsGetTheSafeReading) {
    // The root has a bad world_size, paths given as an array, a sprite that is not a dictionary, a
    // sprite with out-of-range values of every kind, a construct with degenerate shapes and
    // triangles, and an outline whose edges dictionary is empty.
    const std::string doc = plistDoc(R"(<dict>
      <key>level_info</key><dict><key>world_size</key><string>{{1, 2}, {3}}</string></dict>
      <key>paths</key><array/>
      <key>sprites</key><dict>
        <key>not_a_dict</key><string>oops</string>
        <key>weird</key><dict>
          <key>id</key><string>weird</string>
          <key>type</key><string>NO_SUCH_TAG</string>
          <key>pos</key><string>{nan, inf}</string>
          <key>color</key><string>{2, -1, 0.5}</string>
          <key>z_order</key><string>99999999999</string>
          <key>rot</key><string>1e999</string>
          <key>custom_data</key><string>not a dict</string>
          <key>anchor_offset</key><integer>7</integer>
        </dict>
        <key>ok</key><dict><key>id</key><string>ok</string><key>type</key><string>SPRITE_TAG</string></dict>
      </dict>
      <key>constructs</key><dict>
        <key>bad_shapes</key><dict>
          <key>id</key><string>bad_shapes</string>
          <key>type</key><string>METAL_AREA_TAG</string>
          <key>pos</key><string>{0,0}</string>
          <key>shapes</key><array><array><string>{0, 0}</string><string>{0, 0}</string></array></array>
          <key>triangles</key><array><array><string>{0, 0}</string></array></array>
          <key>surface_outline_ids</key><string>not a list</string>
        </dict>
      </dict>
      <key>surface_outlines</key><dict>
        <key>o</key><dict><key>id</key><string>o</string><key>edgeType</key><string>METAL_AREA_TAG</string><key>edges</key><dict/></dict>
      </dict>
    </dict>)");
    StderrCapture capture;
    auto reader = makeRef<LevelDataReader>();
    ASSERT_TRUE(reader->initWithDict(parsePlist(doc), "malformed.cpd"));
    std::string log = capture.text();
    EXPECT_EQ(reader->worldBoundary(), CCRect());
    // not_a_dict is skipped, which leaves weird and ok.
    EXPECT_EQ(reader->sprites().size(), 2u);
    SpriteData* weird = reader->spriteForID("weird");
    ASSERT_NE(weird, nullptr);
    // The unknown tag reads as 0, and NaN and infinity in the position both read as 0.
    EXPECT_EQ(weird->type(), 0);
    EXPECT_EQ(weird->pos().x, 0.0);
    EXPECT_EQ(weird->pos().y, 0.0);
    // Colour parts are scaled by 255 and clamped: 2 becomes 255, -1 becomes 0, and 0.5 becomes
    // 127.5, cut to 127.
    EXPECT_EQ(weird->color(), (ccColor4B{255, 0, 127, 0})) << "clamped, and the missing alpha reads 0";
    // 99999999999 lies past the int32 range and is clamped to its top value, not wrapped.
    EXPECT_EQ(weird->zOrder(), INT32_MAX);
    EXPECT_TRUE(std::isfinite(weird->rot().x) && std::isfinite(weird->rot().y));
    EXPECT_FALSE(weird->hasCustomData());
    ConstructData* bad = reader->constructForID("bad_shapes");
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(bad->trianglePoints().empty());
    // The body is made only to try building shapes, and it is freed with PhysicsBody::freeBody
    // right after.
    cpBody* body = bad->createBody();
    EXPECT_TRUE(bad->createShapesWithBody(body).empty()) << "a degenerate outline makes no shape";
    PhysicsBody::freeBody(body);
    EXPECT_FALSE(reader->findSurfaceOutlineForName("o")->hasEdges());
    // The log must name the source file, each bad record and each bad section.
    for (const char* expected : {"malformed.cpd", "not_a_dict", "NO_SUCH_TAG", "weird", "paths", "world_size", "triangle"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << " missing from:\n" << log;
}

TEST(LevelDataReaderFailures, NonDictionaryRootIsAFailureWithBuiltInsOnly) {
    StderrCapture capture;
    auto reader = makeRef<LevelDataReader>();
    // A list as the root fails the read, yet the built-in batch nodes are still there and tag
    // queries return empty.
    EXPECT_FALSE(reader->initWithDict(PlistValue::array(), "list.cpd"));
    EXPECT_EQ(reader->allBatchNodes().size(), 2u);
    EXPECT_TRUE(reader->spritesForTag(0).empty());
}

// The bundled levels are well formed: they read without a single warning.
TEST(BundledLevels, ReadWithoutWarnings) {
    auto previous = Files::bundleDir();
    // Reads the real levels from the source tree's content directory, each level with its own
    // capture, so an empty log means not one warning; the bundle directory is restored after the
    // loop.
    Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
    for (const char* level : {"level01", "level02"}) {
        StderrCapture capture;
        RefPtr<LevelDataReader> reader = LevelDataReader::readerWithLevel(level);
        std::string log = capture.text();
        ASSERT_NE(reader, nullptr) << level;
        EXPECT_EQ(log, "") << level;
        EXPECT_FALSE(reader->constructsForTag(25).empty()) << level;
        EXPECT_GT(reader->worldBoundary().size.width, 0) << level;
    }
    Files::setBundleDir(previous);
}

}  // namespace

#include "app/Defaults.h"

namespace {

TEST(BatchNodeRecords, PixelFormatNames) {
    // Defaults is set up with a display size before any record is read and cleared at the end;
    // USE_PVRTC is replaced for each case and erased afterwards.
    Defaults::initWithDisplaySize(CCSize(1024, 768));
    struct Case {
        const char* entry;
        bool compressed;
        int format;
    };
    // No key and RGBA_4444 give 6; RGBA_8888 gives 0 whatever its case; ALPHA_8 gives 3; PVRTC
    // gives 8 only when USE_PVRTC is set, and 6 otherwise. An integer in place of a name gives 0.
    const Case cases[] = {
        {"", false, 6},
        {"<key>pixelFormat</key><string>RGBA_4444</string>", false, 6},
        {"<key>pixelFormat</key><string>RGBA_8888</string>", false, 0},
        {"<key>pixelFormat</key><string>ALPHA_8</string>", false, 3},
        {"<key>pixelFormat</key><string>PVRTC</string>", false, 6},
        {"<key>pixelFormat</key><string>PVRTC</string>", true, 8},
        {"<key>pixelFormat</key><string>rgba_8888</string>", false, 0},
        {"<key>pixelFormat</key><integer>1</integer>", false, 0},
    };
    for (const auto& c : cases) {
        Defaults::instance()->replacedValues()["USE_PVRTC"] = c.compressed;
        RefPtr<BatchNodeData> b = BatchNodeData::initWithData(parsePlist(plistDoc(std::string("<dict>") + c.entry + "</dict>")), nullptr);
        EXPECT_EQ(b->pixelFormat(), c.format) << c.entry << " compressed " << c.compressed;
    }
    Defaults::instance()->replacedValues().erase("USE_PVRTC");
    Defaults::clearDisplaySize();
}

}  // namespace

#include "core/EventSystem.h"

namespace {

// Events fired on the bus reach the memory the reader asks; they survive a new start of the same
// level and are forgotten when another level is entered.
TEST_F(EverySectionTest, ConditionsFollowEventsFiredInThisLevelAndItsEarlierAttempts) {
    // The reader consults the memory at each query, so firing SECRET_OPEN adds secret_wall to tag
    // 25 without reading the file again.
    EventSystem::initializeEventSystem();
    EventMemory::initializeLevel("every_section");
    EXPECT_TRUE(reader_->constructsForTag(25).size() == 2u);
    EventSystem::fire("SECRET_OPEN");
    EXPECT_EQ(reader_->constructsForTag(25).size(), 3u);

    EventSystem::teardown();
    EventSystem::initializeEventSystem();
    EventMemory::initializeLevel("every_section");
    EXPECT_EQ(reader_->constructsForTag(25).size(), 3u) << "a restart keeps the events of the earlier attempt";

    EventMemory::initializeLevel("another_level");
    EXPECT_EQ(reader_->constructsForTag(25).size(), 2u);
    EventSystem::teardown();
}

}  // namespace

namespace {

// IDs compare byte by byte: capitals, then "_", then lower case, then UTF-8 letters; the record
// key breaks ties between records with the same "id".
TEST(LevelDataReaderOrder, IdsCompareAsBytes) {
    std::string sprites;
    // Each pair is a record key and an ID. k6 comes before k5 in the file, yet both have the ID
    // "a", so the expected order of a@k5 before a@k6 comes from the key.
    const char* records[][2] = {{"k1", "z"}, {"k2", "\xC3\xA9t\xC3\xA9"}, {"k3", "Z"}, {"k4", "_x"}, {"k6", "a"}, {"k5", "a"}, {"k7", "a10"}, {"k8", "a9"}};
    for (auto& r : records)
        sprites += std::string("<key>") + r[0] + "</key><dict><key>id</key><string>" + r[1] +
                   "</string><key>type</key><string>COIN_TAG</string></dict>";
    auto reader = makeRef<LevelDataReader>();
    ASSERT_TRUE(reader->initWithDict(parsePlist(plistDoc("<dict><key>sprites</key><dict>" + sprites + "</dict></dict>")), "order.cpd"));
    std::vector<std::string> keys;
    // Records typed COIN_TAG are queried under tag 49. Here spriteForID finds k5 and k6 by record
    // key, so each "a" can be labelled with the key it came from; all other IDs get an empty
    // label.
    for (SpriteData* s : reader->spritesForTag(49)) keys.push_back(s->ID() + "@" + (s == reader->spriteForID("k5") ? "k5" : s == reader->spriteForID("k6") ? "k6" : ""));
    // By byte value, Z (0x5A) < _ (0x5F) < a (0x61) < z (0x7A), and the multibyte ID starts with
    // 0xC3, above every ASCII letter; "a10" sorts before "a9" because '1' < '9'.
    EXPECT_EQ(keys, (std::vector<std::string>{"Z@", "_x@", "a@k5", "a@k6", "a10@", "a9@", "z@", "\xC3\xA9t\xC3\xA9@"}));
}

}  // namespace

namespace {

// Records the reader keeps but that a level designer should hear about: each is read as before, with
// one warning naming the record.
TEST(LevelDataReaderWarnings, OddRecordsAreKeptWithAWarning) {
    // Each case puts one construct record under the given key and expects it kept or dropped, plus
    // a warning that contains the given text and the file name.
    struct Case {
        const char* name;
        const char* record;  // one construct record under the key given
        const char* key;
        bool kept;
        const char* warning;
    };
    // A boolean true for disabled still drops the record, with a warning; editorOnly given as a
    // number keeps the record; a record that names itself as pathParent is kept.
    const Case cases[] = {
        {"empty key", "<key>id</key><string>a</string>", "", true, "empty key"},
        {"empty ID", "<key>id</key><string></string>", "k", true, "no ID"},
        {"no ID", "<key>type</key><string>METAL_AREA_TAG</string>", "k", true, "no ID"},
        {"disabled as boolean true", "<key>id</key><string>k</string><key>disabled</key><true/>", "k", false,
         "not a text"},
        {"editorOnly as number", "<key>id</key><string>k</string><key>editorOnly</key><integer>1</integer>", "k", true,
         "not a text"},
        {"own parent",
         "<key>id</key><string>k</string><key>custom_data</key><dict><key>pathParent</key><string>k</string></dict>",
         "k", true, "names itself as its parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string doc = plistDoc(std::string("<dict><key>constructs</key><dict><key>") + c.key + "</key><dict>" +
                                   c.record + "</dict></dict></dict>");
        // A new reader and a new capture for each case keep each case's log apart.
        auto reader = makeRef<LevelDataReader>();
        StderrCapture log;
        ASSERT_TRUE(reader->initWithDict(parsePlist(doc), "odd.cpd"));
        EXPECT_EQ(reader->constructs().size(), c.kept ? 1u : 0u);
        std::string text = log.text();
        EXPECT_NE(text.find(c.warning), std::string::npos) << text;
        EXPECT_NE(text.find("odd.cpd"), std::string::npos) << text;
    }
}

}  // namespace
