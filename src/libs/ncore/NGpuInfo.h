#pragma once

#include <QList>
#include <QString>

#include "NCoreGlobal.h"

// Whether the machine has a GPU the GPU path tracer can use, asked of the tracer's plug-in
// ("vorngpupt.so" in the application folder) without starting the renderer. The plug-in is looked
// for once per process, by the first object made (on the GUI thread); without it every answer is
// "no valid device".
class NCORE_EXPORT NGpuInfo {
public:
    enum Status {
        StatusOk = 0,
        StatusNoValidDevice = 1,
        StatusDriverTooOld = 2,
        StatusDriverVersionUnreadable = 3,
    };

    NGpuInfo();

    // The display driver's version times 100, or 0.
    unsigned nvDriverVersion() const;
    Status validDeviceStatus() const;
    bool isValidDeviceStatusOk() const;
    QList<QString> validDevices() const;
};
