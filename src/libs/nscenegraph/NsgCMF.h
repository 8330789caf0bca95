#pragma once
// The material-information (CMF) schema: which descriptive fields a material carries, in which
// order, which are shown and of which kind; its JSON file form; the manager that holds the
// built-in and the current schema; and the table of information keys.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NsgGlobal.h"

class QTextStream;

namespace nsg {

class ISceneGraph;

// Kind of an attribute: 0 text, 1 image, 3..6 colour values; 2 and 7 have no meaning here.
using NCMFAttributeKind = int;

class NSG_EXPORT NCMFAttribute {
public:
    NCMFAttribute() = default;
    NCMFAttribute(const QString& name, bool visible, NCMFAttributeKind kind)
        : name(name), visible(visible), kind(kind) {}

    static bool isColorValue(NCMFAttributeKind kind) { return kind >= 3 && kind <= 6; }
    static bool isExportable(NCMFAttributeKind kind) { return kind < 1 || kind > 7; }

    bool operator==(const NCMFAttribute& o) const {
        return name == o.name && visible == o.visible && kind == o.kind;
    }

    QString name;
    bool visible = true;
    NCMFAttributeKind kind = 0;
};

class NSG_EXPORT NCMFSchema {
public:
    struct LoadInfo {
        std::unique_ptr<NCMFSchema> schema;  // empty unless status is 0
        int status = 2;                      // 0 loaded, 2 failed
        QString error;
        QStringList warnings;  // dropped attributes; kept also when loading failed
    };

    NCMFSchema() = default;
    NCMFSchema(const QString& name, std::vector<NCMFAttribute> attributes)
        : name_(name), attributes_(std::move(attributes)) {}
    NCMFSchema(const NCMFSchema&) = default;
    NCMFSchema(NCMFSchema&&) = default;
    NCMFSchema& operator=(const NCMFSchema& o) {
        name_ = o.name_;
        if (this != &o) attributes_ = o.attributes_;
        return *this;
    }
    NCMFSchema& operator=(NCMFSchema&& o) noexcept {
        name_ = std::move(o.name_);
        if (this != &o) attributes_ = std::move(o.attributes_);
        return *this;
    }

    static int version() { return 1; }
    static LoadInfo load(QTextStream& in);
    void save(QTextStream& out) const;

    // Whether an attribute at a position other than index has exactly this name (-1: any).
    bool hasAttributeWithName(const QString& name, int index) const;

    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    const std::vector<NCMFAttribute>& attributes() const { return attributes_; }
    std::vector<NCMFAttribute>& attributes() { return attributes_; }

    // The built-in schema "default": Name, Color, Finish, Material, Vendor, Reference Image, Notes.
    static NCMFSchema defaultSchema();

private:
    QString name_;
    std::vector<NCMFAttribute> attributes_;
};

class NSG_EXPORT ICMFManager {
public:
    virtual ~ICMFManager();
    virtual const NCMFSchema& schema() const = 0;
    virtual void setSchema(const NCMFSchema& schema) = 0;

protected:
    ICMFManager() = default;
};

class NSG_EXPORT NCMFManager : public ICMFManager {
public:
    explicit NCMFManager(ISceneGraph* sceneGraph);
    ~NCMFManager() override;

    const NCMFSchema& schema() const override { return currentSchema_; }
    // Takes the schema (no checks) and posts a CMFSchemaChangedEvent, also for the same schema.
    void setSchema(const NCMFSchema& schema) override;
    const NCMFSchema& builtInSchema() const { return defaultSchema_; }

private:
    NCMFSchema defaultSchema_;
    NCMFSchema currentSchema_;
    ISceneGraph* sceneGraph_;
};

// The information ids of a material descriptor and their keys ("CMF::TEXT::NAME" ...). at()
// throws std::out_of_range ("invalid map<K, T> key") for an id outside 0..6.
class NSG_EXPORT CMFKeyTable {
public:
    CMFKeyTable();
    const std::string& at(int id) const;
    size_t size() const { return keys_.size(); }
    std::map<int, std::string>::const_iterator begin() const { return keys_.begin(); }
    std::map<int, std::string>::const_iterator end() const { return keys_.end(); }

private:
    std::map<int, std::string> keys_;
};

NSG_EXPORT extern const CMFKeyTable cmfKeyNames;

}  // namespace nsg
