#pragma once
// What a renderer scene file is, read from its head without loading it: the file version and the
// product version that belongs to it, the offline render engine and the embedded icon. Text
// scenes ("//---tarvell:mzl:%d---") are scanned line by line, binary ones through the record
// reader.

#include <QByteArray>
#include <QImage>
#include <QString>

#include "NCoreGlobal.h"

class QIODevice;
class vornMZB_io;

class NCORE_EXPORT NMzbInfo {
public:
    // A file that cannot be opened leaves every value at 0 or empty.
    explicit NMzbInfo(const QString& path);
    // The device must be open for reading; the first probe reads from its current position,
    // everything after it from position 0.
    explicit NMzbInfo(QIODevice& device);
    NMzbInfo(const NMzbInfo&) = default;
    NMzbInfo(NMzbInfo&&) = default;
    NMzbInfo& operator=(const NMzbInfo&) = default;
    NMzbInfo& operator=(NMzbInfo&&) = default;

    // 0 when the data is no scene file, -1 when its header line has no known version.
    int version() const { return version_; }
    int productVersion() const { return productVersion_; }
    bool valid() const { return productVersion_ > 0; }
    bool canIgnoreGeometry() const { return version_ >= 7; }
    bool offlineUseGpu() const { return offlineRenderEngine_ == 3 || offlineRenderEngine_ == 4; }
    bool hasIcon() const { return !iconData_.isEmpty() && iconSize_ > 0; }
    // Null without an icon; the image format is detected from the data.
    QImage icon() const;
    QString path() const { return path_; }

private:
    friend class NMzbInfoReader;

    void read(vornMZB_io& io);
    void scanText(vornMZB_io& io);
    void readBinary(vornMZB_io& io);

    int id() const { return id_; }
    int importVersion() const { return importVersion_; }
    int benchmarkCpuInfo() const { return benchmarkCpuInfo_; }
    bool isImport() const { return importVersion_ > 0; }

    QString path_;
    QByteArray iconData_;
    quint64 iconSize_ = 0;
    char iconFormat_ = 0;
    bool iconIsHex_ = false;
    int renderEngine_ = 0;
    int offlineRenderEngine_ = 0;
    int version_ = 0;
    int productVersion_ = 0;
    // Carried for callers of the format; no reader of this library fills them.
    int id_ = -1;
    int importVersion_ = -1;
    int benchmarkCpuInfo_ = -1;
    int reserved_ = -1;
    bool flag_ = false;
    QByteArray extra_;
};
