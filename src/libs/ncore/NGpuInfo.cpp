#include "NGpuInfo.h"

#include <vorn/gpu_info.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>

namespace {
bool load_pending = true;
vornGPU_info* information = nullptr;
}  // namespace

NGpuInfo::NGpuInfo() {
    if (!load_pending) return;
    load_pending = false;
    QLibrary plugin(
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("vorngpupt.so")));
    if (!plugin.load()) {
        qDebug() << plugin.errorString();
        return;
    }
    // The library stays loaded for the rest of the process: the object belongs to it.
    if (auto entry = reinterpret_cast<vornGPU_info* (*)()>(plugin.resolve("vorn_gpu_info")))
        information = entry();
}

unsigned NGpuInfo::nvDriverVersion() const {
    return information ? information->nvDriverVersion() : 0u;
}

NGpuInfo::Status NGpuInfo::validDeviceStatus() const {
    if (!information) return StatusNoValidDevice;
    const int status = information->validDeviceStatus();
    return (status == 0 || status == 2 || status == 3) ? static_cast<Status>(status) : StatusNoValidDevice;
}

bool NGpuInfo::isValidDeviceStatusOk() const {
    return information && information->validDeviceStatus() == 0;
}

QList<QString> NGpuInfo::validDevices() const {
    QList<QString> names;
    if (!information) return names;
    for (const std::string& name : information->validDevices()) names.append(QString::fromUtf8(name.c_str()));
    return names;
}
