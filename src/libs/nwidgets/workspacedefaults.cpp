#include "workspacedefaults.h"

#include <NSettingsIO.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

namespace {

const QString bundleFolder = QStringLiteral(":/res/workspaces_bundled_defaults");
const QString namePattern = QStringLiteral("vantor(\\d+)\\.(\\d+)\\.json");
const QString migrationFlagKey = QStringLiteral("WorkSpaces.hasUpdatedWorkspacesAfterV91");

QString jsonTypeName(QJsonValue::Type type) {
    switch (type) {
        case QJsonValue::Null:
            return QStringLiteral("Null");
        case QJsonValue::Bool:
            return QStringLiteral("Bool");
        case QJsonValue::Double:
            return QStringLiteral("Double");
        case QJsonValue::String:
            return QStringLiteral("String");
        case QJsonValue::Array:
            return QStringLiteral("Array");
        case QJsonValue::Object:
            return QStringLiteral("Object");
        default:
            return QStringLiteral("Unknown (%1)").arg(int(type));
    }
}

// Reads one string member; false with the error set when it is missing or not a string.
bool readString(const QJsonObject& object, const QString& key, const QString& missing, const QString& what,
                QString& out, WorkSpaceDefaultsPrivate::WorkSpaceBundleLoadError& error) {
    const auto it = object.constFind(key);
    if (it == object.constEnd()) {
        error = {WorkSpaceDefaultsPrivate::WorkSpaceBundleLoadError::LoadFailed, missing};
        return false;
    }
    if (!it->isString()) {
        error = {WorkSpaceDefaultsPrivate::WorkSpaceBundleLoadError::LoadFailed,
                 QStringLiteral("Invalid type for %1: expected string but found type: ").arg(what) +
                     jsonTypeName(it->type())};
        return false;
    }
    out = it->toString();
    return true;
}

}  // namespace

WorkSpaceDefaultsFileIterator::~WorkSpaceDefaultsFileIterator() = default;

WorkSpaceDefaultsResourceIterator::WorkSpaceDefaultsResourceIterator() : m_iterator(bundleFolder) {}

bool WorkSpaceDefaultsResourceIterator::hasNext() {
    return m_iterator.hasNext();
}

WorkSpaceDefaultsFileIterator::FileItem WorkSpaceDefaultsResourceIterator::next() {
    const QString path = m_iterator.next();
    return {path, [path] {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                    qWarning().noquote() << "Could not open file " + path;
                    return QByteArray();
                }
                return file.readAll();
            }};
}

WorkSpaceDefaultsPrivate::WorkSpaceDefaultsPrivate(WorkSpaceDefaultsFileIterator& fileIterator)
    : m_iterator(fileIterator),
      m_errorHandler([](const QString& message) { qWarning().noquote() << message; }) {}

void WorkSpaceDefaultsPrivate::setErrorHandler(std::function<void(const QString&)> handler) {
    m_errorHandler = std::move(handler);
}

QMap<QString, DefaultWorkSpaceInfo> WorkSpaceDefaultsPrivate::getCurrentDefaults() {
    loadAll();
    return m_current;
}

bool WorkSpaceDefaultsPrivate::isWorkSpaceDataEqualToOneOfPreviousDefaults(const QString& id,
                                                                           const QByteArray& data) {
    loadAll();
    for (const DefaultsBundle& bundle : m_bundles) {
        const auto it = bundle.defaults.constFind(id);
        if (it != bundle.defaults.constEnd() && it->data == data) return true;
    }
    return false;
}

void WorkSpaceDefaultsPrivate::loadAll() {
    if (m_loaded) return;
    while (m_iterator.hasNext()) tryToLoadFileAndHandleErrors(m_iterator.next());
    DefaultsBundle latest;
    for (const DefaultsBundle& bundle : m_bundles) {
        if (bundle.major > latest.major || (bundle.major == latest.major && bundle.minor > latest.minor))
            latest = bundle;
    }
    m_major = latest.major;
    m_minor = latest.minor;
    m_current = latest.defaults;
    m_loaded = true;
}

void WorkSpaceDefaultsPrivate::tryToLoadFileAndHandleErrors(
    const WorkSpaceDefaultsFileIterator::FileItem& item) {
    WorkSpaceBundleLoadError error;
    DefaultsBundle bundle = loadBundleFromFile(item, error);
    if (error.type == WorkSpaceBundleLoadError::None) {
        m_bundles << bundle;
    } else if (error.type == WorkSpaceBundleLoadError::LoadFailed) {
        if (m_errorHandler)
            m_errorHandler(QStringLiteral("Failed to load file: ") + item.path + QStringLiteral(" Error: ") +
                           error.message);
    } else if (m_errorHandler) {
        m_errorHandler(
            QStringLiteral(
                "The resource directory for workspaces defaults contains a file that does not match "
                "the naming pattern: ") +
            item.path + QStringLiteral(" Naming pattern: ") + error.message);
    }
}

WorkSpaceDefaultsPrivate::DefaultsBundle WorkSpaceDefaultsPrivate::loadBundleFromFile(
    const WorkSpaceDefaultsFileIterator::FileItem& item, WorkSpaceBundleLoadError& error) {
    DefaultsBundle bundle;
    static const QRegularExpression pattern(namePattern, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(item.path);
    if (!match.hasMatch()) {
        error = {WorkSpaceBundleLoadError::BadName, namePattern};
        return bundle;
    }
    bool ok = false;
    bundle.major = match.captured(1).toInt(&ok);
    if (!ok) {
        bundle.major = bundle.minor = -1;
        error = {WorkSpaceBundleLoadError::BadName, namePattern};
        return bundle;
    }
    bundle.minor = match.captured(2).toInt(&ok);
    if (!ok) {
        bundle.minor = -1;
        error = {WorkSpaceBundleLoadError::BadName, namePattern};
        return bundle;
    }
    const QByteArray contents = item.contents ? item.contents() : QByteArray();
    if (contents.isEmpty()) {
        error = {WorkSpaceBundleLoadError::LoadFailed, QStringLiteral("Error loading file contents")};
        return bundle;
    }
    bundle.defaults = parseFileContents(contents, error);
    return bundle;
}

QMap<QString, DefaultWorkSpaceInfo> WorkSpaceDefaultsPrivate::parseFileContents(
    const QByteArray& contents, WorkSpaceBundleLoadError& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = {WorkSpaceBundleLoadError::LoadFailed,
                 QStringLiteral("File does not contain a valid json: ") + parseError.errorString()};
        return {};
    }
    if (!document.isObject()) {
        error = {WorkSpaceBundleLoadError::LoadFailed,
                 QStringLiteral("File does not contain a json object at the root")};
        return {};
    }
    QMap<QString, DefaultWorkSpaceInfo> defaults;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        const QString id = it.key();
        const QJsonValue value = it.value();
        if (!value.isObject()) {
            error = {
                WorkSpaceBundleLoadError::LoadFailed,
                QStringLiteral("One of the top level elements does not have a value of type object. Key ") +
                    id + QStringLiteral(" has value ") + value.toVariant().toString()};
            return {};
        }
        const QJsonObject member = value.toObject();
        DefaultWorkSpaceInfo info;
        info.id = id;
        QString data;
        if (!readString(member, QStringLiteral("name"), QStringLiteral("Missing name"),
                        QStringLiteral("name"), info.name, error) ||
            !readString(member, QStringLiteral("data"), QStringLiteral("Missing data field"),
                        QStringLiteral("data"), data, error))
            return {};
        info.data = QByteArray::fromBase64(data.toLatin1());
        defaults.insert(id, info);
    }
    return defaults;
}

WorkSpaceDefaults::WorkSpaceDefaults() : d(std::make_unique<WorkSpaceDefaultsPrivate>(m_iterator)) {}

WorkSpaceDefaults::~WorkSpaceDefaults() {
    d.reset();
}

QMap<QString, DefaultWorkSpaceInfo> WorkSpaceDefaults::getCurrentDefaults() const {
    return d->getCurrentDefaults();
}

bool WorkSpaceDefaults::isWorkSpaceDataEqualToOneOfPreviousDefaults(const QString& id,
                                                                    const QByteArray& data) const {
    return d->isWorkSpaceDataEqualToOneOfPreviousDefaults(id, data);
}

void WorkSpaceDefaults::updateSettingsIfNotAlreadyDone(NSettingsIO* settingsBackend) {
    if (!settingsBackend) return;
    if (settingsBackend->value(migrationFlagKey, false).toBool()) return;
    const QMap<QString, DefaultWorkSpaceInfo> current = getCurrentDefaults();
    const QStringList ids = settingsBackend->value(QStringLiteral("WorkSpaces.ids")).toStringList();
    for (const QString& id : ids) {
        const QString key = QStringLiteral("WorkSpaces.") + id;
        const QByteArray stored = settingsBackend->value(key).toByteArray();
        const auto it = current.constFind(id);
        if (it != current.constEnd() && isWorkSpaceDataEqualToOneOfPreviousDefaults(id, stored))
            settingsBackend->setValue(key, it->data, QString());
    }
    settingsBackend->setValue(migrationFlagKey, true, QString());
}
