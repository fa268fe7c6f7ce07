#pragma once
// Physical parts made from the template levels: one ready-made part (body, shapes, sprites,
// constraints) and a whole template made of such parts. Plain data holders.
#include <chipmunk/chipmunk.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/CCSprite.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class TemplateData : public Ref {
public:
    static RefPtr<TemplateData> init() { return makeRef<TemplateData>(); }

    const std::string& ID() const { return ID_; }
    void setID(std::string s) { ID_ = std::move(s); }
    const std::string& originalID() const { return originalID_; }
    void setOriginalID(std::string s) { originalID_ = std::move(s); }
    cpVect originalPos() const { return originalPos_; }
    void setOriginalPos(cpVect p) { originalPos_ = p; }
    // Not owned: the body, shapes and constraints belong to the object built from the part.
    cpBody* body() const { return body_; }
    void setBody(cpBody* b) { body_ = b; }
    const std::vector<cpShape*>& shapes() const { return shapes_; }
    void setShapes(std::vector<cpShape*> s) { shapes_ = std::move(s); }
    const std::vector<RefPtr<CCSprite>>& sprites() const { return sprites_; }
    void setSprites(std::vector<RefPtr<CCSprite>> s) { sprites_ = std::move(s); }
    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = r; }
    const PlistValue& customData() const { return customData_; }
    void setCustomData(PlistValue d) { customData_ = std::move(d); }
    std::vector<cpConstraint*>& constraints() { return constraints_; }
    void setConstraints(std::vector<cpConstraint*> c) { constraints_ = std::move(c); }
    // Per other part's ID, how many constraints join it to this part.
    std::map<std::string, int>& connections() { return connections_; }
    void setConnections(std::map<std::string, int> c) { connections_ = std::move(c); }

private:
    std::string ID_;
    std::string originalID_;
    cpVect originalPos_ = cpvzero;
    cpBody* body_ = nullptr;
    std::vector<cpShape*> shapes_;
    std::vector<RefPtr<CCSprite>> sprites_;
    float radius_ = 0;
    PlistValue customData_;
    std::vector<cpConstraint*> constraints_;
    std::map<std::string, int> connections_;
};

class ExplosionTemplateData : public Ref {
public:
    static RefPtr<ExplosionTemplateData> initWithAliases(std::map<std::string, std::string> aliases,
                                                         std::vector<RefPtr<TemplateData>> parts,
                                                         std::vector<PlistValue> deformedLimbs) {
        auto t = makeRef<ExplosionTemplateData>();
        t->aliases_ = std::move(aliases);
        t->templateParts_ = std::move(parts);
        t->deformedLimbs_ = std::move(deformedLimbs);
        return t;
    }

    // Template-level record name to the ID of the part made from it.
    const std::map<std::string, std::string>& aliases() const { return aliases_; }
    void setAliases(std::map<std::string, std::string> a) { aliases_ = std::move(a); }
    const std::vector<RefPtr<TemplateData>>& templateParts() const { return templateParts_; }
    void setTemplateParts(std::vector<RefPtr<TemplateData>> p) { templateParts_ = std::move(p); }
    // Custom data of the template's deformed-limb records.
    const std::vector<PlistValue>& deformedLimbs() const { return deformedLimbs_; }
    void setDeformedLimbs(std::vector<PlistValue> d) { deformedLimbs_ = std::move(d); }
    std::map<std::string, RefPtr<CCSprite>>& spritesByNames() { return spritesByNames_; }
    void setSpritesByNames(std::map<std::string, RefPtr<CCSprite>> s) { spritesByNames_ = std::move(s); }

private:
    std::map<std::string, std::string> aliases_;
    std::vector<RefPtr<TemplateData>> templateParts_;
    std::vector<PlistValue> deformedLimbs_;
    std::map<std::string, RefPtr<CCSprite>> spritesByNames_;
};
