/*
 * Declares the interface for a section of a surface outline: it holds a list of edges and a link
 * back to its parent outline. OutlineSectionImpl keeps the edges as strong references and the
 * parent as a weak reference, so a section never keeps its outline alive.
 */
#pragma once
// A run of consecutive edges of one type around a surface loop.
#include <vector>

#include "platform/Ref.h"

class Edge;
class SurfaceOutline;

class OutlineSection : public Ref {
public:
    // Sets up a new section for its outline; OutlineSectionImpl's postInit does nothing, so with
    // that class there is nothing extra to call afterwards.
    virtual void initWithParent(SurfaceOutline* parent) = 0;
    virtual void postInit() = 0;
    virtual const std::vector<RefPtr<Edge>>& edges() const = 0;
    virtual void setEdges(std::vector<RefPtr<Edge>> edges) = 0;
    virtual SurfaceOutline* parentOutline() const = 0;
    virtual void setParentOutline(SurfaceOutline* parent) = 0;
    // Appends one edge to the run.
    virtual void addEdge(Edge* edge) = 0;
};

class OutlineSectionImpl : public OutlineSection {
public:
    static RefPtr<OutlineSectionImpl> sectionWithParent(SurfaceOutline* parent);

    void initWithParent(SurfaceOutline* parent) override;
    void postInit() override {}
    const std::vector<RefPtr<Edge>>& edges() const override { return edges_; }
    // Replaces the whole edge list at once; addEdge appends to it.
    void setEdges(std::vector<RefPtr<Edge>> edges) override { edges_ = std::move(edges); }
    SurfaceOutline* parentOutline() const override { return parentOutline_.get(); }
    void setParentOutline(SurfaceOutline* parent) override;
    void addEdge(Edge* edge) override;

private:
    std::vector<RefPtr<Edge>> edges_;
    // Weak, so parentOutline() can return null once the outline is gone.
    WeakRef<SurfaceOutline> parentOutline_;
};
