#include "NSettingsIO.h"

NSettingsIO::NSettingsIO(QObject* parent) : QObject(parent) {}

NSettingsIO::~NSettingsIO() = default;

QVariant NSettingsIO::value(const QString& key, const QVariant& defaultValue) const {
    QMutexLocker lock(&mutex_);
    auto it = values_.constFind(key);
    return it == values_.cend() ? defaultValue : *it;
}

void NSettingsIO::setValue(const QString& key, const QVariant& value, const QString& comment) {
    QMutexLocker lock(&mutex_);
    auto it = values_.find(key);
    if (it == values_.end() || *it != value || it->metaType() != value.metaType()) {
        values_.insert(key, value);
        dirty_ = true;
    }
    if (!comment.isEmpty() && comments_.value(key) != comment) {
        comments_.insert(key, comment);
        dirty_ = true;
    }
}

bool NSettingsIO::hasKey(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return values_.contains(key);
}

bool NSettingsIO::removeKey(const QString& key) {
    QMutexLocker lock(&mutex_);
    comments_.remove(key);
    if (values_.remove(key) == 0) return false;
    dirty_ = true;
    return true;
}

QStringList NSettingsIO::keys(const QString& prefix) const {
    QMutexLocker lock(&mutex_);
    QStringList out;
    for (auto it = values_.lowerBound(prefix); it != values_.cend() && it.key().startsWith(prefix); ++it)
        out.append(it.key().mid(prefix.size()));
    return out;
}

QString NSettingsIO::comment(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return comments_.value(key);
}

QVariant& NSettingsIO::valueRef(const QString& key) {
    QMutexLocker lock(&mutex_);
    dirty_ = true;
    return values_[key];
}

void NSettingsIO::excludeKey(const QString& key) {
    QMutexLocker lock(&mutex_);
    excludedKeys_.insert(key);
}

void NSettingsIO::excludeTree(const QString& prefix) {
    QMutexLocker lock(&mutex_);
    if (!excludedTrees_.contains(prefix)) excludedTrees_.append(prefix);
}

bool NSettingsIO::isExcluded(const QString& key) const {
    QMutexLocker lock(&mutex_);
    if (excludedKeys_.contains(key)) return true;
    for (const QString& tree : excludedTrees_)
        if (key.startsWith(tree)) return true;
    return false;
}

QString NSettingsIO::path() {
    return QString();
}

bool NSettingsIO::load() {
    return true;
}

bool NSettingsIO::save() {
    setDirty(false);
    emit settingsFileSaved();
    return true;
}

QString NSettingsIO::errorString() const {
    QMutexLocker lock(&mutex_);
    return error_;
}

bool NSettingsIO::dirty() const {
    QMutexLocker lock(&mutex_);
    return dirty_;
}

void NSettingsIO::snapshot(QMap<QString, QVariant>& values, QMap<QString, QString>& comments) const {
    values.clear();
    comments.clear();
    QMutexLocker lock(&mutex_);
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
        bool excluded = excludedKeys_.contains(it.key());
        for (const QString& tree : excludedTrees_) excluded = excluded || it.key().startsWith(tree);
        if (excluded) continue;
        values.insert(it.key(), it.value());
        if (auto c = comments_.constFind(it.key()); c != comments_.cend()) comments.insert(it.key(), *c);
    }
}

void NSettingsIO::replaceAll(QMap<QString, QVariant> values, QMap<QString, QString> comments) {
    QMutexLocker lock(&mutex_);
    // Excluded keys never come from the file; what is set in memory stays.
    for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
        bool excluded = excludedKeys_.contains(it.key());
        for (const QString& tree : excludedTrees_) excluded = excluded || it.key().startsWith(tree);
        if (excluded) {
            values.insert(it.key(), it.value());
            if (auto c = comments_.constFind(it.key()); c != comments_.cend()) comments.insert(it.key(), *c);
        }
    }
    values_ = std::move(values);
    comments_ = std::move(comments);
    dirty_ = false;
}

void NSettingsIO::setDirty(bool dirty) {
    QMutexLocker lock(&mutex_);
    dirty_ = dirty;
}

void NSettingsIO::setErrorString(const QString& error) {
    QMutexLocker lock(&mutex_);
    error_ = error;
}
