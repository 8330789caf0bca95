#pragma once
// The material and shader versions a renderer material file needs, read from its header lines
// ("//--vorn:mat:%d--" and "//--vorn:shader:%d:%d--" among its first ten lines).

#include <QString>
#include <QVersionNumber>

#include "NCoreGlobal.h"

class NCORE_EXPORT NMaterialInfo {
public:
    explicit NMaterialInfo(const QString& path);
    NMaterialInfo(const NMaterialInfo&) = default;
    NMaterialInfo(NMaterialInfo&&) = default;
    NMaterialInfo& operator=(const NMaterialInfo&) = default;
    NMaterialInfo& operator=(NMaterialInfo&&) = default;

    QVersionNumber version() const { return version_; }
    QVersionNumber shaderVersion() const { return shaderVersion_; }
    // The greater of the two; the material version when they compare equal.
    QVersionNumber requiredVersion() const;
    bool valid() const { return valid_; }
    QString path() const { return path_; }

private:
    void matchLine(QString&& line);

    QString path_;
    bool valid_ = false;
    QVersionNumber version_;
    QVersionNumber shaderVersion_;
};
