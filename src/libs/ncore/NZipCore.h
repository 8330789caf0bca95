#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "NCoreGlobal.h"

class QIODevice;
class QFile;
class QuaZip;
class QuaZipFile;
struct QuaZipFileInfo64;

enum ZipError {
    NoError = 0,
    ZipFailed = 1,
    FileNotInArchive = 2,
    OpenFailed = 3,
    ReadOpenFailed = 4,
    WriteOpenFailed = 5,
    EntryReadFailed = 6,
    WriteFailed = 7,
    RemoveFailed = 8,
    DirNotFound = 9,
    SourceOpenFailed = 10,
    ExtractWriteFailed = 11,
    MetaDataTooLong = 12,
};

struct NCORE_EXPORT ZipEntry {
    QString name;
    QString comment;
    quint16 versionCreated = 0;
    quint16 versionNeeded = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 diskNumberStart = 0;
    quint16 internalAttr = 0;
    QDateTime dateTime;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint32 externalAttr = 0;
    QByteArray extra;

    explicit ZipEntry(QuaZipFileInfo64 info);
    ZipEntry(const ZipEntry&) = default;
    ZipEntry(ZipEntry&&) = default;
    ZipEntry& operator=(const ZipEntry&) = default;
    ZipEntry& operator=(ZipEntry&&) = default;
};

// One zip archive on a file name or on a device (the device stays the caller's and is not closed
// here). Entries written are complete only after close().
//
// Unpacking never writes outside the destination folder unless setAllowOutsideDest(true): entry
// names and link targets that leave it are skipped, and no entry is written through a symbolic
// link that leads out of it.
//
// Passwords: entries are protected with the Base64 text of the password's UTF-8 bytes. That form
// exists for compatibility with archives of earlier versions; it is obfuscation, not extra
// protection. Passwords are never logged.
class NCORE_EXPORT NZipCore : public QObject {
    Q_OBJECT
public:
    NZipCore(const QString& zipFileName, bool processEvents, bool excludeUserInput);
    NZipCore(QIODevice* device, bool processEvents, bool excludeUserInput);
    ~NZipCore() override;

    bool add(const QString& filePath, const QString& folderInArchive, int level);
    bool add(const QList<QString>& filePaths, const QString& folderInArchive, int level);
    bool addDir(const QString& folderPath, bool recursive, const QString& folderInArchive, int level);

    bool extract(const QString& entryName, const QString& destination, bool overwrite, bool flatten,
                 QFlags<QFileDevice::Permission> permissions);
    bool extract(const QString& destination, bool overwrite, const QString& excludePattern,
                 QFlags<QFileDevice::Permission> permissions);

    QList<ZipEntry> list();
    bool hasEntriesOutsideDestination(const QString& destination);

    bool isPasswordProtected();
    bool testPassword(const QString& password);
    void setPassword(const QString& password);

    void setMetaData(const QString& text);
    QString getMetaData();

    void close();
    void stop();

    ZipError lastError() const { return errorCode; }
    QString errorString() const { return errorText; }
    bool emitErrors() const { return logErrors; }
    void setEmitErrors(bool on) { logErrors = on; }
    bool allowOutsideDest() const { return allowOutside; }
    void setAllowOutsideDest(bool on) { allowOutside = on; }
    bool zip64() const;
    void setZip64(bool on);

    // Archives holding more entries than this are not unpacked or listed beyond it.
    static constexpr int maxEntries = 1 << 20;

signals:
    void zipProgress(int percent);
    void unzipProgress(int percent);

private:
    virtual bool shouldOverwritePath(QString& path);

    bool add(const QString& path, qint64& processed, qint64 total, const QString& folderInArchive, int level);
    bool prepareCompression();
    bool prepareDecompression();
    const char* getCompressPassword();
    const char* getDecompressPassword();
    bool testPassword(const QByteArray& bytes);
    bool containsDir(const QString& name);
    bool createSubDirsToFile(const QString& outputPath, const QString& destination);
    bool isInsideDir(const QString& path, const QString& folder) const;
    // Where an entry of that name is written: its folder followed through every existing link,
    // inside the destination; empty when it would land outside (or cannot be followed).
    QString resolveOutput(const QString& entryName, const QString& destination) const;
    bool isOutputAllowed(const QString& outputPath, const QString& destination) const;
    bool isLinkAllowed(const QString& outputPath, const QString& target, const QString& destination) const;
    bool exists(const QString& path);
    void setError(ZipError code, const QString& text);
    void warnError() const;
    static QFlags<QFileDevice::Permission> synthMinimumPerms(QFlags<QFileDevice::Permission> permissions);
    void initialize(bool processEvents, bool excludeUserInput);
    void progress(qint64 processed, qint64 total, int& last, bool zipping);
    bool writeLink(const QString& outputPath, const QByteArray& target, const QString& destination);
    // Copies an open entry into an open output in chunks, adding to `processed` and reporting
    // progress against `total`. `stoppable` lets a stop request end the copy.
    // BadChecksum: every byte came but they are not the entry's (a wrong password, damaged data);
    // a copy that gets that far closes the entry, since closing is where the checksum is checked.
    // Refused: the output could not be opened (this entry only).
    enum class CopyResult { Copied, WriteFailed, ShortRead, BadChecksum, Stopped, Refused };
    static QString unreadableEntry(const QString& name, CopyResult copy);
    CopyResult copyEntryData(QuaZipFile& entry, QIODevice& output, qint64& processed, qint64 total, int& last,
                             bool stoppable);
    // Writes an open entry onto the output through the one writer: an existing file is replaced
    // only by a whole one (a failure keeps it), a device or a pipe is written in place, a link to
    // a file inside the destination writes that file. Sets the error on WriteFailed and Refused.
    CopyResult writeEntry(QuaZipFile& entry, const QuaZipFileInfo64& info, const QString& outputPath,
                          const QString& destination, QFlags<QFileDevice::Permission> permissions,
                          qint64& processed, qint64 total, int& last, bool stoppable);

    QuaZip* archive = nullptr;
    bool processEvents = false;
    bool excludeUserInput = false;
    bool stopRequested = false;
    QSet<QString> addedFolders;
    QString password;
    QByteArray passwordBytes;
    bool logErrors = true;
    ZipError errorCode = NoError;
    QString errorText;
    bool allowOutside = false;
    bool decompressPasswordValid = false;
};
