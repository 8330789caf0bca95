#include "NsgCMF.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <stdexcept>

#include "NsgEvents.h"
#include "NsgSceneGraph.h"

namespace nsg {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("NCMFSchema", text);
}

NCMFSchema::LoadInfo failure(NCMFSchema::LoadInfo&& info, const QString& error) {
    info.schema.reset();
    info.status = 2;
    info.error = error;
    return std::move(info);
}

}  // namespace

NCMFSchema NCMFSchema::defaultSchema() {
    return NCMFSchema("default", {{"Name", true, 0},
                                  {"Color", true, 0},
                                  {"Finish", true, 0},
                                  {"Material", true, 0},
                                  {"Vendor", true, 0},
                                  {"Reference Image", true, 1},
                                  {"Notes", true, 0}});
}

bool NCMFSchema::hasAttributeWithName(const QString& name, int index) const {
    for (size_t i = 0; i < attributes_.size(); ++i)
        if (static_cast<int>(i) != index && attributes_[i].name == name) return true;
    return false;
}

NCMFSchema::LoadInfo NCMFSchema::load(QTextStream& in) {
    LoadInfo info;
    QByteArray bytes = in.readAll().toUtf8();
    if (!bytes.startsWith('{')) {
        const qsizetype brace = bytes.indexOf('{');
        bytes = brace < 0 ? QByteArray() : bytes.mid(brace);
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(std::move(info),
                       tr("File does not contain a valid json. Error: %1").arg(parseError.errorString()));
    if (!doc.isObject())
        return failure(std::move(info), tr("File does not contain a json object at the root"));
    const QJsonObject root = doc.object();

    const QJsonValue version = root.value("version");
    if (!version.isDouble() || version.toInt(0) != NCMFSchema::version())
        return failure(std::move(info), tr("File format version is too old or unknown"));

    const QJsonValue attributes = root.value("attributes");
    if (!attributes.isArray() || attributes.toArray().isEmpty())
        return failure(std::move(info), tr("Schema attributes are incorrectly formatted"));

    const QJsonValue schemaName = root.value("schemaName");
    if (!schemaName.isString()) return failure(std::move(info), tr("Schema has no saved name"));

    const QJsonArray list = attributes.toArray();
    auto schema = std::make_unique<NCMFSchema>();
    schema->name_ = schemaName.toString();
    schema->attributes_.reserve(static_cast<size_t>(list.size()));
    for (const QJsonValue& element : list) {
        if (!element.isObject())
            return failure(std::move(info), tr("Schema attributes are incorrectly formatted"));
        const QJsonObject a = element.toObject();
        const QJsonValue nameValue = a.value("name");
        if (!nameValue.isString())
            return failure(std::move(info),
                           tr("The display name of an attribute is absent or is not a string."));
        QString name = nameValue.toString();
        name.remove(QLatin1Char('|'));
        if (schema->hasAttributeWithName(name, -1))
            return failure(std::move(info), tr("Two attributes have identical names: %1.").arg(name));
        const QJsonValue kindValue = a.value("kind");
        if (!kindValue.isDouble())
            return failure(std::move(info),
                           tr("The kind of an attribute is absent or is not encoded as a number."));
        const int kind = kindValue.toInt(0);
        if (kind >= 8) {
            info.warnings << QString(
                                 "Material Information Schema \"%1\" includes properties with invalid "
                                 "types, properties will be hidden.")
                                 .arg(schema->name_);
            continue;
        }
        const QJsonValue visible = a.value("visible");
        if (!visible.isBool())
            return failure(std::move(info),
                           tr("The visibility of an attribute is absent or is not a boolean."));
        schema->attributes_.emplace_back(name, visible.toBool(), kind);
    }
    info.schema = std::move(schema);
    info.status = 0;
    return info;
}

void NCMFSchema::save(QTextStream& out) const {
    QJsonArray list;
    for (const NCMFAttribute& a : attributes_) {
        QJsonObject o;
        o.insert("name", a.name);
        o.insert("kind", a.kind);
        o.insert("visible", a.visible);
        list.append(o);
    }
    QJsonObject root;
    root.insert("version", version());
    root.insert("attributes", list);
    root.insert("schemaName", name_);
    out << QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

ICMFManager::~ICMFManager() = default;

NCMFManager::NCMFManager(ISceneGraph* sceneGraph)
    : defaultSchema_(NCMFSchema::defaultSchema()), currentSchema_(defaultSchema_), sceneGraph_(sceneGraph) {}

NCMFManager::~NCMFManager() = default;

void NCMFManager::setSchema(const NCMFSchema& schema) {
    currentSchema_ = schema;  // the assignment keeps the attributes when schema is the current one
    if (sceneGraph_ && sceneGraph_->eventQueue())
        sceneGraph_->eventQueue()->postEvent(new CMFSchemaChangedEvent());
}

CMFKeyTable::CMFKeyTable()
    : keys_{{0, "CMF::TEXT::NAME"},      {1, "CMF::TEXT::COLOR"},  {2, "CMF::TEXT::MATERIAL"},
            {3, "CMF::TEXT::FINISH"},    {4, "CMF::TEXT::VENDOR"}, {5, "CMF::TEXT::NOTES"},
            {6, "CMF::IMAGE::THUMBNAIL"}} {}

const std::string& CMFKeyTable::at(int id) const {
    auto it = keys_.find(id);
    if (it == keys_.end()) throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

const CMFKeyTable cmfKeyNames;

}  // namespace nsg
