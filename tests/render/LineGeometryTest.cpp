// Animated line geometry: fade limits, dash pattern, point delays, flipped lines and the
// triangles of a line.
#include <gtest/gtest.h>

#include <cmath>

#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "render/LineDataReader.h"

namespace {

RefPtr<ConstructData> lineRecord(const std::string& id, const std::string& custom) {
    const std::string xml = R"(<plist version="1.0"><dict><key>id</key><string>)" + id +
                            R"(</string><key>type</key><string>BRUSH_LINE_TAG</string><key>pos</key><string>{0, 0}</string>
<key>bezier_data</key><array>
<array><string>{0, 0}</string><string>{0, 0}</string><string>{0, 0}</string></array>
<array><string>{100, 0}</string><string>{100, 0}</string><string>{100, 0}</string></array>
<array><string>{1, 2}</string><string>oops</string></array>
</array><key>custom_data</key><dict>)" + custom + R"(</dict></dict></plist>)";
    auto data = Plist::parse(xml);
    EXPECT_TRUE(data);
    static RefPtr<LevelDataReader> reader = makeRef<LevelDataReader>();
    return ConstructData::initWithData(*data, reader.get());
}

}  // namespace

TEST(LineGeometry, FadeLimitsAndDelays) {
    EXPECT_EQ(LineDataReader::maxAForLength(0), 1);
    EXPECT_EQ(LineDataReader::maxAForLength(20), 1);
    EXPECT_FLOAT_EQ(LineDataReader::maxAForLength(45), 0.5f);
    EXPECT_EQ(LineDataReader::maxAForLength(70), 0);
    EXPECT_EQ(LineDataReader::maxAForLength(500), 0);
    auto piece = ZLLineSegment::initWithPoints({cpv(0, 0), cpv(30, 0), cpv(60, 0)}, 1);
    ASSERT_EQ(piece->delays().size(), 3u);
    EXPECT_FLOAT_EQ(piece->delays()[1], 1.1f);
    EXPECT_FLOAT_EQ(piece->delays()[2], 1.2f);
    EXPECT_FLOAT_EQ(piece->totalLength(), 60);
    EXPECT_EQ(piece->description(), "60");
}

TEST(LineGeometry, DashedLineOf44IsTwoFullDashesAroundAGap) {
    auto pieces = LineDataReader::splitToSegments({cpv(0, 0), cpv(20, 0), cpv(44, 0)}, true);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0]->totalLength(), 17, 1e-4);
    EXPECT_NEAR(pieces[1]->totalLength(), 17, 1e-4);
    EXPECT_NEAR(pieces[1]->points().front().x, 27, 1e-9);
    EXPECT_NEAR(pieces[1]->points().back().x, 44, 1e-9);
    // The timing runs on through the gap: the second dash starts at 27 units.
    EXPECT_NEAR(pieces[1]->delays().front(), 27.0 / 300, 1e-6);
    // Not dashed: one piece of every point.
    auto whole = LineDataReader::splitToSegments({cpv(0, 0), cpv(20, 0), cpv(44, 0)}, false);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0]->points().size(), 3u);
    // Both ends of a dashed line sit at the same place of the pattern.
    auto long1 = LineDataReader::splitToSegments({cpv(0, 0), cpv(100, 0)}, true);
    ASSERT_FALSE(long1.empty());
    EXPECT_NEAR(long1.front()->points().front().x, 100 - long1.back()->points().back().x, 1e-6);
}

TEST(LineGeometry, RecordsGiveSampledFlippedAndDashedLines) {
    auto plain = lineRecord("a", "");
    auto flipped = lineRecord("b", "<key>isFlipped</key><string>true</string><key>isDashed</key><true/>");
    auto reader = LineDataReader::initWithConstructDatas({plain.get(), flipped.get()});
    EXPECT_FALSE(reader->isDashed("a"));
    EXPECT_TRUE(reader->isDashed("b"));
    ASSERT_EQ(reader->bezierPointsByName().at("a").size(), 2u);  // the malformed triple is left out
    const std::vector<cpVect> a = reader->pathPointsOf("a"), b = reader->pathPointsOf("b");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.front().x, 0);
    EXPECT_EQ(a.back().x, 100);
    for (size_t i = 1; i + 1 < a.size(); ++i) EXPECT_NEAR(a[i].x - a[i - 1].x, 5, 0.2);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].x, b[b.size() - 1 - i].x);

    const auto& rd = reader->lineRenderDatasByName().at("a");
    EXPECT_NEAR(rd->length(), 100, 1e-3);
    const size_t parts = a.size() - 1;
    EXPECT_EQ(size_t(rd->nVerts()), parts * 6);
    EXPECT_EQ(size_t(rd->nZLVerts()), parts * 12 + 24);  // two strips per part and the two caps
    EXPECT_EQ(rd->colors().front().a, 0.5f);
    // The band starts fully visible and the far end has faded.
    EXPECT_EQ(rd->maxFadeAlphas().front(), 1);
    EXPECT_EQ(rd->maxFadeAlphas().back(), 0);
    // The start cap reaches two units behind the first point.
    EXPECT_NEAR(rd->zlVerts()[2].x, -2, 1e-4);

    LineDataReader::initInstance({plain.get()});
    ASSERT_TRUE(LineDataReader::instance());
    EXPECT_EQ(LineDataReader::instance()->lineRenderDatasByName().size(), 1u);
    LineDataReader::dropInstance();
    EXPECT_EQ(LineDataReader::instance(), nullptr);
}

TEST(LineGeometry, DashedLineFarLongerThanAnyLevelIsRefused) {
    EXPECT_TRUE(LineDataReader::splitToSegments({cpv(0, 0), cpv(3e30, 0)}, true).empty());
    EXPECT_TRUE(LineDataReader::splitToSegments({cpv(0, 0), cpv(INFINITY, 0)}, true).empty());
    EXPECT_EQ(LineDataReader::splitToSegments({cpv(0, 0), cpv(3e30, 0)}, false).size(), 1u);
}
