#pragma once
// The part of the window that nothing covers, and texts kept inside it.
//
// Positions are scene coordinates (y up; the scene's size is CCDirector::winSize()). What covers the
// window in a level is the HUD: the clock and stars disc of the level timer. A text of the level
// (a lesson text in the world) sits at its place in the level; UncoveredNode moves it, each time it
// is drawn, just as far as it must to stay clear of the covered areas and, while any part of its
// place is in the window, whole inside the window. Under the level-end menu it is not drawn.
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCNode.h"

class UncoveredArea {
public:
    // The window in scene coordinates.
    static CCRect window();
    // What the running level's HUD covers (in scene coordinates): the timer's disc with its
    // stars and time, while the timer is on stage and shown. Empty outside levels.
    static std::vector<CCRect> levelCovers();
    // The box of a node and everything drawn under it, in scene coordinates (empty nodes and hidden
    // ones add nothing); a zero rectangle when nothing is drawn.
    static CCRect sceneBox(CCNode* node);

    // How far a box must move to lie inside `window` and clear of every one of `covers`.
    // Along each axis the box is pushed whole into the window while any part of it is inside (a
    // text whose place the window only just shows stands whole against the edge); once the box is
    // wholly outside it keeps that push until it is its own size out, so a text scrolling out of
    // view leaves with the world, without a jump. A box that overlaps a covered area is then pushed
    // out of it the shortest way that takes it no further out of the window (the shortest way when
    // every way does).
    static CCPoint fitShift(const CCRect& box, const CCRect& window, const std::vector<CCRect>& covers);
    // How far a box must move to lie whole inside `area` (a box larger than the area is aligned with
    // its lower left corner).
    static CCPoint insideShift(const CCRect& box, const CCRect& area);
    // YES when the two boxes share more than their edges.
    static bool overlap(const CCRect& a, const CCRect& b);
};

// A node that keeps its children in the uncovered part of the window: it stands at its home
// position (in its parent's space) unless what it draws would be covered or cut by the window,
// and it draws nothing while the level-end menu shows.
class UncoveredNode : public CCNode {
public:
    // Scene points kept free around what the node draws.
    static constexpr double kMargin = 6;

    static RefPtr<UncoveredNode> initAt(const CCPoint& home);

    const CCPoint& home() const { return home_; }
    void setHome(const CCPoint& p) { home_ = p; }
    // Places the node for the window and covers of now (visit() does it before each drawing).
    void place();
    void visit() override;

private:
    CCPoint home_;
};
