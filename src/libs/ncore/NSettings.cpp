#include "NSettings.h"

#include "NSettingsIO.h"
#include "NSoftAssert.h"

NSettings::NSettings() = default;

NSettings::NSettings(const QString& prefix) : prefix_(prefix) {
    if (!prefix_.isEmpty() && !prefix_.endsWith(QLatin1Char('.'))) prefix_ += QLatin1Char('.');
}

NSettings::NSettings(const NSettings& other) = default;
NSettings::NSettings(NSettings&& other) noexcept = default;
NSettings& NSettings::operator=(const NSettings& other) = default;
NSettings& NSettings::operator=(NSettings&& other) noexcept = default;
NSettings::~NSettings() = default;

std::shared_ptr<NSettingsIO>& NSettings::backend() {
    static std::shared_ptr<NSettingsIO> instance;
    return instance;
}

QVariant NSettings::value(const QString& key, const QVariant& defaultValue) const {
    const auto& io = backend();
    return io ? io->value(prefix_ + key, defaultValue) : defaultValue;
}

void NSettings::setValue(const QString& key, const QVariant& value, const QString& comment) {
    const auto& io = backend();
    if (N_SOFT_ASSERT(io != nullptr)) io->setValue(prefix_ + key, value, comment);
}

bool NSettings::hasKey(const QString& key) const {
    const auto& io = backend();
    return io && io->hasKey(prefix_ + key);
}

bool NSettings::removeKey(const QString& key) {
    const auto& io = backend();
    return io && io->removeKey(prefix_ + key);
}

QStringList NSettings::keys() const {
    const auto& io = backend();
    return io ? io->keys(prefix_) : QStringList();
}

QVariant& NSettings::operator[](const QString& key) {
    const auto& io = backend();
    if (!N_SOFT_ASSERT(io != nullptr)) {
        // Somewhere to assign to that goes nowhere.
        thread_local QVariant scratch;
        scratch = QVariant();
        return scratch;
    }
    return io->valueRef(prefix_ + key);
}

bool NSettings::save() {
    const auto& io = backend();
    return N_SOFT_ASSERT(io != nullptr) && io->save();
}
