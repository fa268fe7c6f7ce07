// Reading skeleton JSON: the fixture's bones, slots, skins, events and animations, the scale,
// the alternative spellings of newer files, and refusal of broken files with a useful message.
#include <nlohmann/json.hpp>

#include "SkeletonTestSupport.h"

using nlohmann::json;
using skel::SkeletonJson;

// Reads the fixture with its atlas at scale 1. Bone and slot references come back as indices into
// the bone and slot lists, with -1 as the root's parent. Fields missing from the file take their
// defaults, such as the 1 checked for scaleX.
TEST(SkeletonJson, ReadsTheFixture) {
    auto data = skeltest::fixtureData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->hash, "test");
    ASSERT_EQ(data->bones.size(), 3u);
    EXPECT_EQ(data->bones[2].name, "arm");
    EXPECT_EQ(data->bones[2].parent, 1);
    EXPECT_EQ(data->bones[0].parent, -1);
    EXPECT_FLOAT_EQ(data->bones[2].x, 20);
    EXPECT_FLOAT_EQ(data->bones[2].rotation, -90);
    EXPECT_FLOAT_EQ(data->bones[1].scaleX, 1);  // default

    ASSERT_EQ(data->slots.size(), 4u);
    EXPECT_EQ(data->slots[1].bone, 2);
    EXPECT_EQ(data->slots[0].attachmentName, "body");
    // A slot with no setup attachment has an empty attachmentName, and the check reads it as
    // false.
    EXPECT_FALSE(data->slots[2].attachmentName);
    // Colours are read as bytes over 255, so an alpha byte of 128 gives about 0.502.
    EXPECT_FLOAT_EQ(data->slots[2].color.a, 128 / 255.f);

    ASSERT_GE(data->defaultSkin, 0);
    // defaultSkin is a signed index, so it is checked to be non-negative before it is cast and
    // used.
    const skel::Skin& skin = data->skins[size_t(data->defaultSkin)];
    // Attachments are looked up by slot index and attachment name, so the same name in another
    // slot is a different entry.
    const skel::Attachment* arm = skin.attachment(1, "arm");
    ASSERT_TRUE(arm);
    EXPECT_EQ(arm->path, "arm");
    EXPECT_FLOAT_EQ(arm->width, 16);
    EXPECT_EQ(skin.attachment(0, "arm"), nullptr);  // attachments belong to their slot

    // The cape: a mesh on the badge region, two vertices on the body, two shared with the arm.
    const skel::Attachment* cape = skin.attachment(3, "cape");
    ASSERT_TRUE(cape);
    EXPECT_EQ(cape->kind, skel::Attachment::Kind::Mesh);
    EXPECT_EQ(cape->vertexCount, 4);
    ASSERT_TRUE(cape->weighted());
    // The list holds, for each vertex, a bone count followed by that many bone indices: vertices 0
    // and 1 have one bone (1), and vertices 2 and 3 have two bones (1 and 2). That makes 6
    // influences, and weightData holds three floats for each of them.
    EXPECT_EQ(cape->weightBones, (std::vector<int>{1, 1, 1, 1, 2, 1, 2, 2, 1, 2}));
    EXPECT_EQ(cape->weightData.size(), 6u * 3u);
    EXPECT_EQ(cape->triangles, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // uvs over the region: (0, 1) is its bottom-left corner on the page.
    ASSERT_EQ(cape->uvs.size(), 8u);
    EXPECT_FLOAT_EQ(cape->uvs[0], 16 / 32.f);
    EXPECT_FLOAT_EQ(cape->uvs[1], 6 / 32.f);
    EXPECT_FLOAT_EQ(cape->uvs[4], 22 / 32.f);
    EXPECT_FLOAT_EQ(cape->uvs[5], 0);

    const skel::EventData* stomp = data->findEvent("STOMP");
    ASSERT_TRUE(stomp);
    EXPECT_EQ(stomp->intValue, 3);
    EXPECT_EQ(stomp->stringValue, "boom");

    const skel::Animation* wave = data->findAnimation("wave");
    ASSERT_TRUE(wave);
    EXPECT_FLOAT_EQ(wave->duration, 1.0f);
    ASSERT_EQ(wave->events.size(), 2u);
    EXPECT_EQ(wave->events[0].intValue, 3);  // the event's own value
    EXPECT_EQ(wave->events[1].intValue, 7);  // overridden by the key
    EXPECT_EQ(wave->events[1].stringValue, "boom");
    ASSERT_EQ(wave->rotate.size(), 1u);
    // curves[i] eases the span from key i to key i+1, so index 1 is the span that follows the
    // second key.
    EXPECT_EQ(wave->rotate[0].curves[1].type, skel::Curve::Type::Bezier);
    ASSERT_EQ(wave->translate.size(), 1u);
    EXPECT_EQ(wave->translate[0].curves[0].type, skel::Curve::Type::Stepped);
    ASSERT_EQ(wave->attachment.size(), 1u);
    // A key without a name has an empty entry, and that hides the attachment when played.
    EXPECT_FALSE(wave->attachment[0].names[1]);

    const skel::Animation* jump = data->findAnimation("jump");
    ASSERT_TRUE(jump);
    EXPECT_FLOAT_EQ(jump->duration, 0.5f);
    ASSERT_EQ(jump->drawOrder.orders.size(), 2u);
    // A draw-order key holds the whole slot order as slot indices; an empty order stands for the
    // setup order.
    EXPECT_EQ(jump->drawOrder.orders[0], (std::vector<int>{1, 2, 0, 3}));
    EXPECT_TRUE(jump->drawOrder.orders[1].empty());
}

// Scale 2 doubles bone x (20 to 40), length, attachment offsets and sizes (width 16 to 32) and
// translate keys. Rotations and scale keys stay as written.
TEST(SkeletonJson, ScaleMultipliesLengthsPositionsAndSizesOnly) {
    auto data = skeltest::fixtureData(2.0f);
    ASSERT_TRUE(data);
    EXPECT_FLOAT_EQ(data->bones[2].x, 40);
    EXPECT_FLOAT_EQ(data->bones[1].length, 40);
    EXPECT_FLOAT_EQ(data->bones[2].rotation, -90);
    const skel::Attachment* arm = data->skins[size_t(data->defaultSkin)].attachment(1, "arm");
    ASSERT_TRUE(arm);
    EXPECT_FLOAT_EQ(arm->x, 16);
    EXPECT_FLOAT_EQ(arm->width, 32);
    const skel::Animation* jump = data->findAnimation("jump");
    EXPECT_FLOAT_EQ(jump->translate[0].values[1][1], 20);  // translate keys scale
    EXPECT_FLOAT_EQ(jump->scale[0].values[1][0], 2);       // scale keys do not

    std::string error;
    // Zero, negative and NaN scales are each refused, and the error must mention the scale.
    for (float bad : {0.0f, -1.0f, std::nanf("")}) {
        EXPECT_FALSE(SkeletonJson::readSkeletonData(skeltest::fixtureText("test_skeleton.json"), nullptr, bad, &error));
        EXPECT_NE(error.find("scale"), std::string::npos);
    }
}

// The document is read with no atlas. It uses the array form of skins, a number-plus-c2/c3/c4
// curve and the "blend" key. It also carries parts the reader does not model (ik, inheritRotation,
// shearX, shear keys, deform), which must not stop the read.
TEST(SkeletonJson, NewerSpellingsAndUnsupportedPartsAreAccepted) {
    const char* text = R"({
      "bones": [ { "name": "root" }, { "name": "free", "parent": "root", "inheritRotation": false, "shearX": 3 } ],
      "ik": [ { "name": "reach", "bones": ["free"], "target": "root" } ],
      "slots": [ { "name": "s", "bone": "root", "attachment": "a", "blend": "additive" },
                 { "name": "m", "bone": "root", "attachment": "plain" } ],
      "skins": [ { "name": "default", "attachments": {
          "s": { "a": { "width": 4, "height": 4 } },
          "m": { "box": { "type": "boundingbox", "vertices": [0, 0] },
                 "plain": { "type": "mesh", "vertices": [0, 0, 2, 0, 0, 2], "uvs": [0, 1, 1, 1, 0, 0],
                            "triangles": [0, 1, 2] } } } },
        { "name": "red", "attachments": { "s": { "a": { "width": 8, "height": 8, "color": "ff0000ff" } } } } ],
      "animations": { "spin": {
          "bones": { "root": { "rotate": [ { "time": 0, "value": 10, "curve": 0.3, "c2": 0.1, "c3": 0.6, "c4": 1 },
                                           { "time": 2, "value": 20 } ],
                               "shear": [ { "time": 0 } ] } },
          "deform": {} } }
    })";
    std::string error;
    auto data = SkeletonJson::readSkeletonData(text, nullptr, 1, &error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->slots[0].blendMode, skel::BlendMode::Additive);
    ASSERT_EQ(data->skins.size(), 2u);
    // In the array form the default skin is the one named "default"; here it is at index 0.
    EXPECT_EQ(data->skins[size_t(data->defaultSkin)].name, "default");
    EXPECT_TRUE(data->skins[0].attachment(0, "a"));
    EXPECT_FALSE(data->skins[0].attachment(1, "box"));  // bounding boxes are left out
    const skel::Attachment* plain = data->skins[0].attachment(1, "plain");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->weighted());
    EXPECT_EQ(plain->vertices, (std::vector<float>{0, 0, 2, 0, 0, 2}));
    // Without an atlas there is no region to map into, so the final uvs equal the region uvs.
    EXPECT_EQ(plain->uvs, plain->regionUVs);  // no atlas: the uvs as written
    // "ff0000ff" has a green byte of 00, so green comes back as 0.
    EXPECT_FLOAT_EQ(data->skins[1].attachment(0, "a")->color.g, 0);
    const skel::Animation* spin = data->findAnimation("spin");
    ASSERT_TRUE(spin);
    // The duration is the time of the last key of any timeline: 2 here.
    EXPECT_FLOAT_EQ(spin->duration, 2);
    EXPECT_FLOAT_EQ(spin->rotate[0].values[0][0], 10);
    // A numeric "curve" together with c2, c3 and c4 gives cx1=0.3, cy1=0.1, cx2=0.6 and cy2=1.
    const skel::Curve& c = spin->rotate[0].curves[0];
    EXPECT_EQ(c.type, skel::Curve::Type::Bezier);
    EXPECT_FLOAT_EQ(c.cx1, 0.3f);
    EXPECT_FLOAT_EQ(c.cy2, 1.0f);
}

// Each case edits a fresh copy of the fixture, writes it back to text and reads it with the
// fixture atlas. The read must fail, and the error must contain the case's reason.
TEST(SkeletonJson, BrokenFilesAreRefusedWithWhereAndWhy) {
    const json base = json::parse(skeltest::fixtureText("test_skeleton.json"));
    auto atlas = skeltest::fixtureAtlas();
    // "what" labels the case in the test trace, "edit" breaks the document, and "reason" is a
    // substring the error must contain.
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        const char* reason;
    };
    // The fixture stores skins as an object keyed by skin name. Its bones are root, body and arm,
    // and its slots are body, arm, badge and cape. In the cape's weighted vertices, each vertex is
    // a count followed by (bone, x, y, weight) for each influence. That makes 5, 5, 9 and 9
    // numbers, 28 in all. So index 0 is a bone count, index 11 is a bone of vertex 2, and index 27
    // is the last number.
    const Case cases[] = {
        {"not an object", [](json& j) { j = json::array(); }, "expected an object"},
        {"no bones", [](json& j) { j.erase("bones"); }, "at least one bone"},
        {"bone without name", [](json& j) { j["bones"][1].erase("name"); }, "missing \"name\""},
        {"duplicate bone", [](json& j) { j["bones"][2]["name"] = "body"; }, "defined twice"},
        {"parent listed later", [](json& j) { j["bones"][1]["parent"] = "arm"; }, "not a bone listed before it"},
        {"number as text", [](json& j) { j["bones"][1]["x"] = "3"; }, "expected a number"},
        {"huge number", [](json& j) { j["bones"][1]["x"] = 1e300; }, "out of range"},
        {"slot on unknown bone", [](json& j) { j["slots"][0]["bone"] = "leg"; }, "bone \"leg\" is not defined"},
        {"bad colour", [](json& j) { j["slots"][1]["color"] = "ffzzffff"; }, "not rrggbbaa"},
        {"unknown blend", [](json& j) { j["slots"][1]["blend"] = "glow"; }, "unknown blend"},
        {"skin of unknown slot", [](json& j) { j["skins"]["default"]["leg"] = json::object(); }, "slot \"leg\" is not defined"},
        {"region not in atlas", [](json& j) { j["skins"]["default"]["arm"]["arm"]["path"] = "leg"; }, "not in the atlas"},
        {"attachment not an object", [](json& j) { j["skins"]["default"]["arm"]["arm"] = 5; }, "expected an object"},
        {"event not an object", [](json& j) { j["events"]["STOMP"] = "x"; }, "expected an object"},
        {"timeline of unknown bone", [](json& j) { j["animations"]["wave"]["bones"]["leg"] = json::object(); }, "not defined"},
        {"keys out of order",
         [](json& j) { j["animations"]["wave"]["bones"]["arm"]["rotate"][2]["time"] = 0.2; }, "out of time order"},
        {"negative time", [](json& j) { j["animations"]["wave"]["events"][0]["time"] = -1; }, "negative time"},
        {"unknown event", [](json& j) { j["animations"]["wave"]["events"][0]["name"] = "BOOM"; }, "is not defined"},
        {"unknown curve", [](json& j) { j["animations"]["wave"]["bones"]["arm"]["rotate"][0]["curve"] = "wobbly"; },
         "unknown curve"},
        {"short Bezier", [](json& j) { j["animations"]["wave"]["bones"]["arm"]["rotate"][0]["curve"] = {0.1, 0.2}; },
         "four numbers"},
        {"attachment name not text", [](json& j) { j["animations"]["wave"]["slots"]["badge"]["attachment"][0]["name"] = 3; },
         "expected a text"},
        {"draw order off the end",
         [](json& j) { j["animations"]["jump"]["drawOrder"][0]["offsets"][0]["offset"] = 5; }, "leaves the list"},
        {"draw order collision",
         [](json& j) {
             // Body (slot 0) at offset 1 moves to place 1, and arm (slot 1) at offset 0 also stays
             // at place 1, so both claim the same place.
             j["animations"]["jump"]["drawOrder"][0]["offsets"] =
                 json::parse(R"([{"slot": "body", "offset": 1}, {"slot": "arm", "offset": 0}])");
         },
         "collides"},
        {"draw order slot twice",
         [](json& j) {
             // The same slot named twice in one key is refused before any place is checked.
             j["animations"]["jump"]["drawOrder"][0]["offsets"] =
                 json::parse(R"([{"slot": "arm", "offset": 1}, {"slot": "arm", "offset": 0}])");
         },
         "listed twice"},
        {"mesh triangle past the vertices", [](json& j) { j["skins"]["default"]["cape"]["cape"]["triangles"][2] = 4; },
         "name a vertex that does not exist"},
        {"mesh uvs not in pairs", [](json& j) { j["skins"]["default"]["cape"]["cape"]["uvs"].push_back(0); },
         "must hold pairs"},
        {"mesh weight on a missing bone", [](json& j) { j["skins"]["default"]["cape"]["cape"]["vertices"][11] = 9; },
         "a bone that does not exist"},
        {"mesh bone count zero", [](json& j) { j["skins"]["default"]["cape"]["cape"]["vertices"][0] = 0; },
         "bad bone count"},
        {"mesh weights cut short", [](json& j) { j["skins"]["default"]["cape"]["cape"]["vertices"].erase(27); },
         "end too early"},
        {"mesh weights left over", [](json& j) { j["skins"]["default"]["cape"]["cape"]["vertices"].push_back(1); },
         "left over"},
        {"mesh uvs missing", [](json& j) { j["skins"]["default"]["cape"]["cape"].erase("uvs"); }, "list of numbers"},
        {"timeline not a list", [](json& j) { j["animations"]["jump"]["bones"]["root"]["translate"] = 1; }, "expected a list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy keeps each edit to its own case, so no edit carries into the next one.
        json j = base;
        c.edit(j);
        std::string error;
        EXPECT_FALSE(SkeletonJson::readSkeletonData(j.dump(), atlas.get(), 1, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(SkeletonJson::readSkeletonData("{\"bones\": [", atlas.get(), 1, &error));
    // A truncated document fails in the JSON parse itself and gives this exact message.
    EXPECT_EQ(error, "not a JSON document");
    // A document nested past the bound, or of more values than any skeleton holds, is refused
    // while it is read, not built first.
    const std::string deep = std::string(SkeletonJson::kMaxDepth + 1, '[') + std::string(SkeletonJson::kMaxDepth + 1, ']');
    EXPECT_FALSE(SkeletonJson::readSkeletonData(deep, atlas.get(), 1, &error));
    EXPECT_NE(error.find("nests deeper than"), std::string::npos) << error;
    std::string many = "[0";
    // "[0" plus kMaxValues copies of ",0" gives kMaxValues+1 numbers, one more than the bound.
    for (size_t i = 0; i < SkeletonJson::kMaxValues; ++i) many += ",0";
    many += "]";
    EXPECT_FALSE(SkeletonJson::readSkeletonData(many, atlas.get(), 1, &error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
}

// Files of major version 4 write a Bezier curve as absolute times and values of its two control
// points, four numbers per value of the key. They are turned into the eased fraction the runtime
// plays, exactly where every changing value eases alike; otherwise with one warning per file.
TEST(SkeletonJson, MajorVersionFourCurvesAreAbsoluteTimesAndValues) {
    // The helper builds a minimal file: a "skeleton.spine" version string, one root bone, and
    // animation "a" with rotate and translate keys on root.
    auto file = [](const std::string& version, const json& rotate, const json& translate) {
        json j = {{"skeleton", {{"spine", version}}},
                  {"bones", json::array({{{"name", "root"}}})},
                  {"animations", {{"a", {{"bones", {{"root", {{"rotate", rotate}, {"translate", translate}}}}}}}}}};
        return j.dump();
    };
    // Rotation 10 -> 110 over [0.5, 1.5], eased (0.25, 0) (0.75, 1); then a 270-degree turn.
    const json rotate = json::array({{{"time", 0.5}, {"value", 10}, {"curve", {0.75, 10, 1.25, 110}}},
                                     {{"time", 1.5}, {"value", 110}},
                                     {{"time", 2.5}, {"value", 380}}});
    // x 0 -> 10 and y 0 -> 20 over [0, 2], both eased (0.5, 0) (0.5, 1); y then stays with a flat curve.
    const json translate = json::array({{{"time", 0}, {"x", 0}, {"y", 0}, {"curve", {1, 0, 1, 10, 1, 0, 1, 20}}},
                                        {{"time", 2}, {"x", 10}, {"y", 20}, {"curve", {2.2, 12, 2.8, 18, 2.2, 20, 2.8, 20}}},
                                        {{"time", 3}, {"x", 20}, {"y", 20}}});
    // Stderr is captured here so the test can check that no "approximated" warning is printed; the
    // capture ends with GetCapturedStderr.
    testing::internal::CaptureStderr();
    std::string error;
    // Scale 2 doubles translate values, which the checks at the next lines expect.
    auto data = SkeletonJson::readSkeletonData(file("4.0.64", rotate, translate), nullptr, 2, &error);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("approximated"), std::string::npos);
    ASSERT_TRUE(data) << error;
    const skel::Animation* a = data->findAnimation("a");
    ASSERT_TRUE(a);
    const auto& rot = a->rotate[0];
    EXPECT_EQ(rot.curves[0].type, skel::Curve::Type::Bezier);
    // The key spans times 0.5 to 1.5 and values 10 to 110. That gives cx1=(0.75-0.5)/1=0.25,
    // cy1=(10-10)/100=0, cx2=(1.25-0.5)/1=0.75 and cy2=(110-10)/100=1.
    EXPECT_FLOAT_EQ(rot.curves[0].cx1, 0.25f);
    EXPECT_FLOAT_EQ(rot.curves[0].cy1, 0.0f);
    EXPECT_FLOAT_EQ(rot.curves[0].cx2, 0.75f);
    EXPECT_FLOAT_EQ(rot.curves[0].cy2, 1.0f);
    // The 270-degree turn is played as written, not the shorter way back.
    EXPECT_FALSE(rot.shorterWay);
    // The key at 1.5 has no curve, so it is linear: halfway from 110 to 380 is 110+135=245.
    EXPECT_NEAR(rot.valueAt(2.0, rot.shorterWay)[0], 245.0f, 1e-3f);
    const auto& move = a->translate[0];
    EXPECT_FLOAT_EQ(move.values[1][1], 40.0f);  // scaled by 2
    EXPECT_FLOAT_EQ(move.curves[0].cx1, 0.5f);
    EXPECT_FLOAT_EQ(move.curves[0].cy1, 0.0f);
    EXPECT_FLOAT_EQ(move.curves[0].cy2, 1.0f);
    // The key spans times 2 to 3 and x values 10 to 20. That gives cx1=(2.2-2)/1=0.2,
    // cy1=(12-10)/10=0.2 and cy2=(18-10)/10=0.8. The flat y is ignored because it does not change.
    EXPECT_FLOAT_EQ(move.curves[1].cx1, 0.2f);
    EXPECT_FLOAT_EQ(move.curves[1].cy1, 0.2f);
    EXPECT_FLOAT_EQ(move.curves[1].cy2, 0.8f);
    // Halfway through the first segment the eased value is halfway too (symmetric ease).
    EXPECT_NEAR(move.valueAt(1.0)[0], 10.0f, 1e-3f);

    // The same numbers in an older file are normalised control points: read as they stand.
    auto old = SkeletonJson::readSkeletonData(
        file("3.8.99", json::array({{{"time", 0}, {"value", 0}, {"curve", {0.1, 0.2, 0.3, 0.4}}}, {{"time", 1}, {"value", 5}}}),
             json::array()),
        nullptr, 1, &error);
    ASSERT_TRUE(old) << error;
    // With a 3.x version the four numbers are taken as normalised control points, so cy2 stays
    // 0.4, and rotation takes the shorter way.
    EXPECT_FLOAT_EQ(old->findAnimation("a")->rotate[0].curves[0].cy2, 0.4f);
    EXPECT_TRUE(old->findAnimation("a")->rotate[0].shorterWay);

    // x and y easing differently, and a value that leaves and comes back: one warning for the file;
    // the key takes the curve of its largest change (y here).
    const json differing = json::array({{{"time", 0}, {"x", 0}, {"y", 0}, {"curve", {0.25, 0, 0.75, 1, 0.5, 0, 0.5, 4}}},
                                        {{"time", 1}, {"x", 1}, {"y", 4}, {"curve", {1.25, 9, 1.75, 9, 1.5, 4, 1.5, 4}}},
                                        {{"time", 2}, {"x", 1}, {"y", 4}}});
    testing::internal::CaptureStderr();
    // Over [0, 1], x (0 to 1) normalises to (0.25, 0, 0.75, 1) and y (0 to 4) to (0.5, 0, 0.5, 1).
    // They differ, so y's curve is kept because it has the larger change. Over [1, 2] neither
    // value changes, and that key comes back linear.
    auto approx = SkeletonJson::readSkeletonData(file("4.1.17", json::array(), differing), nullptr, 1, &error);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(approx) << error;
    EXPECT_NE(log.find("approximated"), std::string::npos) << log;
    // The first and last match being at the same place means the warning was printed exactly once.
    EXPECT_EQ(log.find("approximated"), log.rfind("approximated")) << log;
    const auto& d = approx->findAnimation("a")->translate[0];
    EXPECT_FLOAT_EQ(d.curves[0].cx1, 0.5f);
    EXPECT_FLOAT_EQ(d.curves[0].cy2, 1.0f);
    EXPECT_EQ(d.curves[1].type, skel::Curve::Type::Linear);

    // Four numbers cannot ease two values.
    const json shortCurve = json::array({{{"time", 0}, {"curve", {0.25, 0, 0.75, 1}}}, {{"time", 1}, {"x", 1}}});
    // The translate key carries x and y but its curve has only four numbers, so the read is
    // refused.
    EXPECT_FALSE(SkeletonJson::readSkeletonData(file("4.0", json::array(), shortCurve), nullptr, 1, &error));
    EXPECT_NE(error.find("four numbers for each"), std::string::npos) << error;
}
