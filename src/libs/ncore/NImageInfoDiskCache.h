#pragma once

#include <QString>
#include <memory>

#include "NCoreGlobal.h"
#include "NImageInfo.h"

class NImageCache;
class QIODevice;
class NImageInfoDiskCachePrivate;

// Keeps the descriptions and thumbnails of an image library between runs, in one file ("QSCF10").
// Entries inside the base folder are named relative to it, so that a library that moved as a whole
// is still found. Used from one thread at a time.
class NCORE_EXPORT NImageInfoDiskCache {
public:
    enum Status {
        Ok = 0,
        OpenError = 1,
        ReadError = 2,
        VersionError = 3,
        ChecksumError = 4,
        WriteError = 5,
    };

    NImageInfoDiskCache();
    ~NImageInfoDiskCache();
    NImageInfoDiskCache(const NImageInfoDiskCache&) = delete;
    NImageInfoDiskCache& operator=(const NImageInfoDiskCache&) = delete;

    // False (and nothing changed) when no folder exists at the path.
    bool setBasePath(const QString& path);
    // Ignores invalid descriptions and those without a thumbnail image.
    void addItem(const NImageInfo& info);
    // Puts every entry whose file still exists with its stored size into the cache's library group.
    void addValidImageInfo(NImageCache* cache) const;
    NImageInfo findItem(const QString& name);
    void clear();

    Status load(const QString& path);
    Status load(QIODevice* device);
    Status save(const QString& path) const;
    Status save(QIODevice* device) const;

private:
    std::unique_ptr<NImageInfoDiskCachePrivate> d_;
};
