#pragma once
// Reads one level file (a property-list dictionary of sections of records by ID) into typed
// records, owns them, and answers the loader's questions: the records of one entity type tag that
// are included under the events fired so far, a record by ID, the records under a parent, the
// world rectangle. Its class operations are the game's parsers of vector, colour and gradient
// texts and its table of entity type tags.
//
// Records whose "disabled" or "editorOnly" is "true" are dropped at reading. Tag queries leave out
// records whose "includedIf" condition is false for the event memory at the time of the query;
// lookups by ID and the by-parent indexes ignore conditions. Every list handed out is in ascending
// order of record ID (byte-wise text order), whatever the order of the file.
#include <chipmunk/chipmunk.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/CCGeometry.h"
#include "level/BatchNodeData.h"
#include "level/ConstructData.h"
#include "level/DrawingData.h"
#include "level/PathData.h"
#include "level/SpriteData.h"
#include "level/SurfaceOutlineData.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class LogicToken;

class LevelDataReader : public Ref {
public:
    template <class T>
    using RecordDict = std::unordered_map<std::string, RefPtr<T>>;
    template <class T>
    using ByParent = std::map<std::string, std::vector<RefPtr<T>>>;

    static constexpr int kMaxTypeTag = 167;

    LevelDataReader();
    ~LevelDataReader() override;

    // Reads the bundle's "<level>.cpd". False when the file is missing or is not a property-list
    // dictionary: the reader then holds only the two built-in batch nodes (and the failure is
    // logged), so callers can tell a broken level from an empty one.
    bool initWithLevel(const std::string& levelName);
    // Reads a level from its root value. `source` names the level in warnings. False when the
    // root is not a dictionary (the reader then holds only the built-in batch nodes).
    bool initWithDict(const PlistValue& root, const std::string& source = "level");
    // A reader of the named level; none when the level file is missing or unreadable.
    static RefPtr<LevelDataReader> readerWithLevel(const std::string& levelName);
    // Whether a level was read (false before any init and after a failed one).
    bool levelRead() const { return levelRead_; }
    const std::string& sourceName() const { return sourceName_; }

    // Included records of a tag, ascending by ID.
    std::vector<SpriteData*> spritesForTag(int tag) const;
    std::vector<ConstructData*> constructsForTag(int tag) const;
    std::vector<DrawingData*> drawingsForTag(int tag) const;
    // Lookups by record key (no inclusion test).
    SpriteData* spriteForID(const std::string& key) const;
    ConstructData* constructForID(const std::string& key) const;
    PathData* pathForID(const std::string& key) const;
    // The sprite record of that key, else the construct record.
    GameEntityData* findDataForName(const std::string& key) const;
    SurfaceOutlineData* findSurfaceOutlineForName(const std::string& key) const;
    BatchNodeData* batchNodeForName(const std::string& key) const;
    // Every batch-node record, ascending by ID.
    std::vector<BatchNodeData*> allBatchNodes() const;

    bool currentlyIncluded(const GameEntityData& record) const;
    bool currentlyIncluded(const DrawingData& record) const;
    // A missing or empty condition is true; otherwise the condition over the event memory.
    bool currentlyIncludedLogicString(const std::optional<std::string>& condition) const;
    // "disabled" or "editorOnly" is "true".
    static bool disabled(const PlistValue& record);

    const RecordDict<ConstructData>& constructs() const { return constructs_; }
    const RecordDict<PathData>& paths() const { return paths_; }
    const RecordDict<SurfaceOutlineData>& surfaceOutlines() const { return surfaceOutlines_; }
    const RecordDict<SpriteData>& sprites() const { return sprites_; }
    const RecordDict<DrawingData>& drawings() const { return drawings_; }
    const RecordDict<BatchNodeData>& batchNodes() const { return batchNodes_; }
    // Records by their parentName, in reading order (every read record, whatever its condition).
    const ByParent<SpriteData>& spritesByParent() const { return spritesByParent_; }
    const ByParent<ConstructData>& constructsByParent() const { return constructsByParent_; }
    // Origin x, y and size of "level_info" / "world_size".
    const CCRect& worldBoundary() const { return worldBoundary_; }

    // ---- entity type tags ----
    // The tag's name, or none for 103, 104 and numbers outside 0..167.
    static std::optional<std::string> stringForType(int tag);
    // Exact, case-sensitive; 0 for unknown names and for the names the game never reads.
    static int findTypeTagForString(std::string_view name);
    static int findTypeTagForString(const PlistValue* v);
    // Whether the name is in the tag table (also the names read as 0).
    static bool isKnownTypeName(std::string_view name);
    // A record's "type": findTypeTagForString, with a warning for a name the table lacks.
    static int readTypeTag(const PlistValue* v);
    // Tags whose records never count as stationary.
    static bool notStationaryTag(int tag);

    // ---- value texts ----
    // "{x, y}": the first and last characters are dropped and the rest split at the first comma.
    // While the vector offset is on it is added. Malformed texts read as far as they parse (a
    // missing part is 0) with a warning.
    // A number that does not fit a 32-bit float makes the vector unreadable: the plain form then
    // reads (0, 0) (the value of an absent vector) with a warning, the checked form answers none.
    static cpVect vectForString(std::string_view text);
    static cpVect vectForString(const PlistValue* v);
    static std::optional<cpVect> readableVectForString(std::string_view text);
    static std::optional<cpVect> readableVectForString(const PlistValue* v);
    // The points of a list of vector texts; none, with a warning naming `what`, when one of them is
    // unreadable, so that no shape or outline is built with such a vertex.
    static std::optional<std::vector<cpVect>> readablePointList(const PlistValue& list, std::string_view what);
    static std::string stringForVect(cpVect v);
    // "{r, g, b, a}" with parts from 0 to 1, split at ", ". Missing parts read as 0 (warned).
    static ccColor4F glColorFromString(std::string_view text);
    static ccColor4F glColorFromString(const PlistValue* v);
    // The same times 255, truncated and held in 0..255.
    static ccColor4B colorFromString(std::string_view text);
    static ccColor4B colorFromString(const PlistValue* v);
    // "{{x, y}, {w, h}}"; all zero when it does not parse.
    static CCRect rectFromString(std::string_view text);
    static void setOffset(cpVect offset);
    static void removeOffset();
    // Gradient colours of a custom-data dictionary: a colour text, or a list of them of which the
    // current colour index picks one.
    static ccColor4F gradTopColor(const PlistValue& customData);
    static ccColor4F gradBottomColor(const PlistValue& customData);
    // Entry of a list picked by the colour index; nullptr for an empty or missing list.
    static const PlistValue* selectWithCurrentColorNdx(const PlistValue* list);
    static void prevColor();
    static void nextColor();
    static int colorNdx();

    // Where warnings about malformed values point: the file and record being read.
    static const std::string& warningContext();
    class WarningContext {
    public:
        WarningContext(const std::string& source, std::string_view section, std::string_view key);
        ~WarningContext();

    private:
        std::string previous_;
    };

    // Adds a record to a by-parent index.
    template <class T>
    static void addChild(T* record, ByParent<T>& dict) {
        if (!record || !record->parentName()) return;
        if (*record->parentName() == record->ID())
            zlog::warn("{}: the record names itself as its parent \"{}\"", warningContext(), record->ID());
        dict[*record->parentName()].push_back(RefPtr<T>(record));
    }

    void postProcess();
    void addAllwaysPresentSheets();

private:
    void reset();
    template <class T, class Make>
    void loadSection(const PlistValue& root, const char* section, RecordDict<T>& into, Make make);
    void loadPaths(const PlistValue& root);
    void loadConstructs(const PlistValue& root);
    void loadChains(const PlistValue& root);
    void loadSurfaceOutlines(const PlistValue& root);
    void loadSprites(const PlistValue& root);
    void loadBatchNodes(const PlistValue& root);
    void loadDrawings(const PlistValue& root);
    // Records of a dictionary ascending by ID (ties by record key).
    template <class T>
    static std::vector<T*> sortedRecords(const RecordDict<T>& dict);
    LogicToken* conditionToken(const std::string& condition) const;

    RecordDict<ConstructData> constructs_;
    RecordDict<PathData> paths_;
    RecordDict<SurfaceOutlineData> surfaceOutlines_;
    RecordDict<SpriteData> sprites_;
    RecordDict<DrawingData> drawings_;
    RecordDict<BatchNodeData> batchNodes_;
    ByParent<SpriteData> spritesByParent_;
    ByParent<ConstructData> constructsByParent_;
    CCRect worldBoundary_;
    std::string sourceName_;
    bool levelRead_ = false;
    // Records sorted by ID, made once the file is read (the reader does not change afterwards).
    std::vector<SpriteData*> sortedSprites_;
    std::vector<ConstructData*> sortedConstructs_;
    std::vector<DrawingData*> sortedDrawings_;
    mutable std::unordered_map<std::string, RefPtr<LogicToken>> conditions_;
};
