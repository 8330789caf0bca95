#include "NZipCore.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "NSaveFile.h"

namespace {
constexpr qint64 chunkSize = 65536;
// A password is tested on a whole entry up to this size (else on its first this many bytes).
constexpr qint64 wholePasswordTest = qint64(16) << 20;

bool isLinkEntry(const QuaZipFileInfo64& info) {
    return ((info.externalAttr >> 16) & 0xF000) == 0xA000;
}

// The largest entry extracted (16 GiB), and whether what an entry declares fits what it holds:
// deflate never expands by more than about 1:1032.
constexpr quint64 maxEntryBytes = quint64(1) << 34;
bool sizeClaimPossible(const QuaZipFileInfo64& info) {
    if (info.uncompressedSize > maxEntryBytes) return false;
    return info.method != Z_DEFLATED || info.uncompressedSize <= info.compressedSize * 1032 + 1024;
}

// Case matters on the file systems of this platform, so paths must compare case-sensitively.
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif

QString normalised(const QString& path) {
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir::toNativeSeparators(text));
}

// The most links one path may pass through (the system's own limit is of this order).
constexpr int maxLinks = 40;

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Follows `path` from the physical folder `from` component by component, as the system will
// when the path is used: a component that exists is taken through its links, one that does not
// exist yet is taken as a name, ".." goes to the physical parent. `..` after a name is refused
// (where it lands depends on what the name will be, and a later entry may make it a link), as
// are loops of links. The physical path reached, or empty.
QString followPath(QString from, const QString& path, int& links) {
    QString current = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : from;
    bool named = false;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (named) return QString();
            current = QFileInfo(current).path();
            continue;
        }
        named = true;
        const QString next = joined(current, part);
        const QByteArray native = QFile::encodeName(next);
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (++links > maxLinks) return QString();
            QByteArray target(4096, '\0');
            const ssize_t n = ::readlink(native.constData(), target.data(), size_t(target.size()));
            if (n <= 0 || n >= target.size()) return QString();
            target.resize(int(n));
            current = followPath(current, QFile::decodeName(target), links);
            if (current.isEmpty()) return QString();
        } else {
            current = next;
        }
    }
    return current;
}

// The physical form of a path the caller gave (absolute, or relative to the current folder;
// its own ".." taken as written), or empty.
QString physical(const QString& path) {
    int links = 0;
    const QString absolute = QFileInfo(path.isEmpty() ? QStringLiteral(".") : path).absoluteFilePath();
    return followPath(QDir::currentPath(), QDir::cleanPath(absolute), links);
}
}  // namespace

ZipEntry::ZipEntry(QuaZipFileInfo64 info)
    : name(info.name),
      comment(info.comment),
      versionCreated(info.versionCreated),
      versionNeeded(info.versionNeeded),
      flags(info.flags),
      method(info.method),
      diskNumberStart(info.diskNumberStart),
      internalAttr(info.internalAttr),
      dateTime(info.dateTime),
      crc(info.crc),
      compressedSize(quint32(info.compressedSize)),
      uncompressedSize(quint32(info.uncompressedSize)),
      externalAttr(info.externalAttr),
      extra(info.extra) {}

NZipCore::NZipCore(const QString& zipFileName, bool processEvents, bool excludeUserInput)
    : archive(new QuaZip(zipFileName)) {
    initialize(processEvents, excludeUserInput);
}

NZipCore::NZipCore(QIODevice* device, bool processEvents, bool excludeUserInput)
    : archive(new QuaZip(device)) {
    // The device is the caller's: it is neither closed nor committed here.
    archive->setAutoClose(false);
    initialize(processEvents, excludeUserInput);
}

NZipCore::~NZipCore() {
    close();
    delete archive;
}

void NZipCore::initialize(bool events, bool noUserInput) {
    processEvents = events;
    excludeUserInput = noUserInput;
    stopRequested = false;
    archive->setFileNameCodec("UTF-8");
    archive->setCommentCodec("UTF-8");
    archive->setZip64Enabled(true);
}

bool NZipCore::zip64() const {
    return archive->isZip64Enabled();
}

void NZipCore::setZip64(bool on) {
    archive->setZip64Enabled(on);
}

void NZipCore::close() {
    if (archive->isOpen()) archive->close();
}

void NZipCore::stop() {
    stopRequested = true;
}

bool NZipCore::shouldOverwritePath(QString&) {
    return true;
}

void NZipCore::setError(ZipError code, const QString& text) {
    errorCode = code;
    errorText = text;
    warnError();
}

void NZipCore::warnError() const {
    if (logErrors && !errorText.isEmpty()) qWarning() << "Zip:" << errorText.toLocal8Bit().constData();
}

QFlags<QFileDevice::Permission> NZipCore::synthMinimumPerms(QFlags<QFileDevice::Permission> permissions) {
    return permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
           QFileDevice::WriteUser | QFileDevice::ReadOther;
}

bool NZipCore::exists(const QString& path) {
    return QFileInfo::exists(path);
}

void NZipCore::progress(qint64 processed, qint64 total, int& last, bool zipping) {
    if (total <= 0) return;
    const int percent = int(double(processed) / double(total) * 100.0);
    if (percent - last < 1) return;
    last = percent;
    if (zipping)
        emit zipProgress(percent);
    else
        emit unzipProgress(percent);
    if (processEvents && QCoreApplication::instance()) {
        QCoreApplication::processEvents(excludeUserInput ? QEventLoop::ExcludeUserInputEvents
                                                         : QEventLoop::AllEvents);
    }
}

bool NZipCore::prepareCompression() {
    errorCode = NoError;
    errorText.clear();
    const QuaZip::Mode mode = archive->getMode();
    if (archive->isOpen() && (mode == QuaZip::mdCreate || mode == QuaZip::mdAdd || mode == QuaZip::mdAppend))
        return true;
    if (archive->isOpen()) archive->close();
    const QString name = archive->getZipName();
    const QuaZip::Mode openMode = !name.isEmpty() && QFile::exists(name) ? QuaZip::mdAdd : QuaZip::mdCreate;
    if (!archive->open(openMode)) {
        setError(WriteOpenFailed, tr("Could not open zip file: %1").arg(archive->getZipError()));
        return false;
    }
    return true;
}

bool NZipCore::prepareDecompression() {
    errorCode = NoError;
    errorText.clear();
    const QuaZip::Mode mode = archive->getMode();
    if (archive->isOpen()) {
        if (mode == QuaZip::mdCreate || mode == QuaZip::mdAdd || mode == QuaZip::mdAppend)
            archive->close();
        else
            return true;
    }
    if (!archive->open(QuaZip::mdUnzip)) {
        setError(ReadOpenFailed, tr("Could not open zip file: %1").arg(archive->getZipError()));
        return false;
    }
    return true;
}

const char* NZipCore::getCompressPassword() {
    if (password.isEmpty()) return nullptr;
    passwordBytes = password.toUtf8().toBase64();
    return passwordBytes.constData();
}

const char* NZipCore::getDecompressPassword() {
    if (password.isEmpty()) return nullptr;
    const QByteArray base64 = password.toUtf8().toBase64();
    if (testPassword(base64)) {
        qDebug() << "Zip: Validated base64 pw";
        passwordBytes = base64;
        return passwordBytes.constData();
    }
    const QByteArray local = password.toLocal8Bit();
    if (testPassword(local)) {
        qDebug() << "Zip: Validated local 8bit pw";
        passwordBytes = local;
        return passwordBytes.constData();
    }
    qWarning() << "Zip: Incorrect Password";
    return nullptr;
}

bool NZipCore::testPassword(const QByteArray& bytes) {
    if (!prepareDecompression()) return false;
    bool more = archive->goToFirstFile();
    QuaZipFileInfo64 info;
    while (more && (!archive->getCurrentFileInfo(&info) || info.uncompressedSize == 0))
        more = archive->goToNextFile();
    if (!more || archive->getCurrentFileName().isEmpty()) {
        qWarning() << "Zip: No non-empty file was found!";
        return false;
    }
    QuaZipFile entry(archive);
    if (!entry.open(QIODevice::ReadOnly, bytes.constData())) {
        setError(OpenFailed, tr("Could not open file to test password"));
        return false;
    }
    // The encryption header's check byte lets one wrong password in 256 through, and a byte or two
    // of garbage often still inflates: the entry is read whole and its checksum decides (for a
    // large entry a first part, which garbage rarely survives).
    const qint64 limit =
        info.uncompressedSize <= wholePasswordTest ? info.uncompressedSize + 1 : wholePasswordTest;
    QByteArray chunk(chunkSize, '\0');
    qint64 total = 0;
    bool ok = true;
    while (ok && total < limit) {
        const qint64 got = entry.read(chunk.data(), std::min<qint64>(chunk.size(), limit - total));
        if (got < 0) ok = false;
        if (got <= 0) break;
        total += got;
    }
    entry.close();
    if (info.uncompressedSize <= wholePasswordTest)
        ok = ok && total == static_cast<qint64>(info.uncompressedSize) && entry.getZipError() == UNZ_OK;
    return ok && total > 0;
}

bool NZipCore::testPassword(const QString& text) {
    if (testPassword(text.toUtf8().toBase64())) {
        qDebug() << "Zip: Validated b64 pw";
        return true;
    }
    if (testPassword(text.toLocal8Bit())) {
        qDebug() << "Zip: Validated local 8bit pw";
        return true;
    }
    return false;
}

void NZipCore::setPassword(const QString& text) {
    password = text;
}

bool NZipCore::isPasswordProtected() {
    const QString name = archive->getZipName();
    QFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        setError(OpenFailed, tr("Could not open zip!"));
        return false;
    }
    const QByteArray head = file.read(7);
    return head.size() == 7 && (quint8(head.at(6)) & 1) != 0;
}

QList<ZipEntry> NZipCore::list() {
    QList<ZipEntry> entries;
    if (!prepareDecompression()) return entries;
    for (bool more = archive->goToFirstFile(); more && entries.size() < maxEntries;
         more = archive->goToNextFile()) {
        QuaZipFileInfo64 info;
        if (archive->getCurrentFileInfo(&info)) entries.append(ZipEntry(info));
    }
    return entries;
}

bool NZipCore::isInsideDir(const QString& path, const QString& folder) const {
    const QString p = normalised(path);
    const QString d = normalised(folder);
    if (d.isEmpty()) return true;
    if (p.compare(d, pathCase) == 0) return true;
    if (p.startsWith(d + QLatin1Char('/'), pathCase)) return true;
    return d.endsWith(QLatin1Char('/')) && p.startsWith(d, pathCase);
}

QString NZipCore::resolveOutput(const QString& entryName, const QString& destination) const {
    const QString lexical = QDir::cleanPath(destination + QDir::separator() + entryName);
    if (allowOutside) return lexical;
    // Where the entry lands when every existing component is taken through its links: its folder
    // must be inside the destination; the entry's own name is never followed (an existing link of
    // that name is replaced).
    const QString dest = physical(destination);
    QStringList parts = entryName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (dest.isEmpty() || parts.isEmpty()) return QString();
    const QString name = parts.takeLast();
    if (name == QLatin1String("..")) return QString();
    int links = 0;
    const QString folder = followPath(dest, parts.join(QLatin1Char('/')), links);
    if (folder.isEmpty() || !isInsideDir(folder, dest)) return QString();
    return name == QLatin1String(".") ? folder : joined(folder, name);
}

bool NZipCore::isOutputAllowed(const QString& outputPath, const QString& destination) const {
    if (allowOutside) return true;
    const QString dest = physical(destination);
    const QString folder = physical(QFileInfo(outputPath).absolutePath());
    return !dest.isEmpty() && !folder.isEmpty() && isInsideDir(folder, dest);
}

bool NZipCore::isLinkAllowed(const QString& outputPath, const QString& target,
                             const QString& destination) const {
    if (allowOutside) return true;
    // The target as the system will follow it from the link's own (physical) folder.
    const QString dest = physical(destination);
    const QString folder = physical(QFileInfo(outputPath).absolutePath());
    if (dest.isEmpty() || folder.isEmpty() || target.isEmpty()) return false;
    int links = 0;
    const QString reached = followPath(folder, target, links);
    return !reached.isEmpty() && isInsideDir(reached, dest);
}

bool NZipCore::createSubDirsToFile(const QString& outputPath, const QString& destination) {
    const QString absolute = QFileInfo(outputPath).absoluteFilePath();
    const QString folder = absolute.left(absolute.lastIndexOf(QLatin1Char('/')) + 1);
    // Never make folders through a link that leaves the destination.
    if (!isOutputAllowed(absolute, destination) || !QDir().mkpath(folder)) {
        qWarning() << "Zip: Could not create path: " << folder;
        return false;
    }
    return true;
}

bool NZipCore::writeLink(const QString& outputPath, const QByteArray& target, const QString& destination) {
    const QString text = QString::fromUtf8(target);
    if (!isLinkAllowed(outputPath, text, destination)) {
        qWarning() << "Zip: Ignoring extraction of" << outputPath
                   << "which is outside destination:" << destination;
        return false;
    }
    const QFileInfo existing(outputPath);
    if (existing.isSymLink() || existing.isFile()) QFile::remove(outputPath);
    return QFile::link(text, outputPath);
}

bool NZipCore::containsDir(const QString& name) {
    if (archive->isOpen() && archive->getMode() == QuaZip::mdUnzip) {
        for (bool more = archive->goToFirstFile(); more; more = archive->goToNextFile()) {
            if (archive->getCurrentFileName() == name) return true;
        }
        return false;
    }
    return addedFolders.contains(name) || addedFolders.contains(name + QLatin1Char('/'));
}

bool NZipCore::add(const QString& filePath, const QString& folderInArchive, int level) {
    qint64 processed = 0;
    return add(filePath, processed, QFileInfo(filePath).size(), folderInArchive, level);
}

bool NZipCore::add(const QList<QString>& filePaths, const QString& folderInArchive, int level) {
    qint64 total = 0;
    for (const QString& path : filePaths) total += QFileInfo(path).size();
    qint64 processed = 0;
    bool ok = true;
    for (const QString& path : filePaths) ok = add(path, processed, total, folderInArchive, level) && ok;
    return ok;
}

bool NZipCore::addDir(const QString& folderPath, bool recursive, const QString& folderInArchive, int level) {
    const QFileInfo folderInfo(folderPath);
    if (!folderInfo.exists() || !folderInfo.isDir()) {
        setError(DirNotFound, tr("Failed to add nonexistent directory: %1").arg(folderPath));
        return false;
    }
    QString entry = folderInArchive;
    if (!entry.isEmpty() && !entry.endsWith(QLatin1Char('/'))) entry += QLatin1Char('/');
    entry += QDir(folderPath).dirName() + QLatin1Char('/');
    qint64 processed = 0;
    if (!add(entry, processed, QFileInfo(entry).size(), QString(), -1)) return false;

    const QFileInfoList items =
        QDir(folderPath)
            .entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                           QDir::Unsorted);
    for (const QFileInfo& item : items) {
        qint64 count = 0;
        bool ok;
        if (item.isSymLink() || !item.isDir()) {
            ok = add(item.absoluteFilePath(), count, item.size(), entry, level);
        } else if (recursive) {
            ok = addDir(item.absoluteFilePath(), true, entry, level);
        } else {
            ok = add(item.fileName() + QLatin1Char('/'), count, 0, entry, level);
        }
        if (!ok) return false;
    }
    return true;
}

bool NZipCore::add(const QString& path, qint64& processed, qint64 total, const QString& folderInArchive,
                   int level) {
    if (!prepareCompression()) return false;
    if (level < -1 || level > 9) {
        qWarning() << "Zip: Invalid compression level" << level << "defaulting to" << -1;
        level = -1;
    }
    QString prefix;
    if (!folderInArchive.isEmpty()) {
        prefix = folderInArchive;
        if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
        if (!containsDir(folderInArchive)) {
            qint64 count = 0;
            if (!add(prefix, count, QFileInfo(prefix).size(), QString(), -1)) return false;
        }
    }

    const QFileInfo info(path);
    const bool isLink = info.isSymLink();
    const bool isFolder = !isLink && (info.isDir() || path.endsWith(QLatin1Char('/')));
    QString name;
    QFile source(path);
    QByteArray linkData;
    if (isLink) {
        name = prefix + info.fileName();
        // Stored relative to the link's folder where both lie under a common folder.
        const QString target = info.symLinkTarget();
        const QString linkFolder = info.absolutePath();
        const QFileInfo targetInfo(target);
        const QString targetFolder = targetInfo.absolutePath();
        if (targetFolder == linkFolder) {
            linkData = targetInfo.fileName().toUtf8();
        } else {
            const QStringList f = linkFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            const QStringList g = targetFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            int k = 0;
            while (k < f.size() && k < g.size() && f[k] == g[k]) ++k;
            if (k == 0) {
                linkData = target.toUtf8();
            } else {
                QString text;
                for (int i = k; i < f.size(); ++i) text += QLatin1String("../");
                const QString rest = g.mid(k).join(QLatin1Char('/'));
                text += rest;
                if (!rest.isEmpty()) text += QLatin1Char('/');
                text += targetInfo.fileName();
                linkData = text.toUtf8();
            }
        }
    } else if (isFolder) {
        const QString fileName = info.fileName();
        name = prefix + (fileName.isEmpty() ? path : fileName + QLatin1Char('/'));
        addedFolders.insert(name);
    } else {
        name = prefix + info.fileName();
        if (!source.open(QIODevice::ReadOnly)) {
            setError(SourceOpenFailed, tr("Could not open file for reading: %1").arg(path));
            return false;
        }
    }

    QuaZipNewInfo newInfo(name, path);
    if (isFolder && !info.exists()) {
        newInfo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                               QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                               QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    QuaZipFile entry(archive);
    if (!entry.open(QIODevice::WriteOnly, newInfo, getCompressPassword(), 0, 8, level, false, -15, 8, 0)) {
        setError(OpenFailed, tr("Could not add file to archive: %1").arg(path));
        return false;
    }

    int last = 0;
    if (isLink) {
        entry.write(linkData);
    } else if (!isFolder) {
        const qint64 size = source.size();
        qint64 written = 0;
        QByteArray chunk = source.read(chunkSize);
        while (!chunk.isEmpty()) {
            if (stopRequested) {
                qWarning() << "Zip: Stopping archiving due to request.";
                return false;
            }
            const qint64 n = entry.write(chunk);
            if (n < chunk.size()) {
                setError(WriteFailed,
                         tr("Failed writing file data to archive %1: %2").arg(path, entry.errorString()));
                return false;
            }
            written += n;
            processed += n;
            progress(processed, total, last, true);
            chunk = source.read(chunkSize);
        }
        if (written != size) {
            setError(WriteFailed, tr("Failed to add all data of %1: %2").arg(path, entry.errorString()));
            return false;
        }
    }
    if (entry.getZipError() != 0) {
        setError(ZipFailed, tr("An error occurred while zipping: %1").arg(entry.getZipError()));
        return false;
    }
    entry.close();
    source.close();
    return true;
}

void NZipCore::setMetaData(const QString& text) {
    if (text.size() > 65513) {
        setError(MetaDataTooLong, tr("Can't store more than 65513 bytes as meta data!"));
        return;
    }
    if (!prepareCompression()) return;
    archive->setComment(text);
}

QString NZipCore::getMetaData() {
    if (!prepareDecompression()) return QString();
    return archive->getComment();
}

bool NZipCore::hasEntriesOutsideDestination(const QString& destination) {
    for (const ZipEntry& entry : list()) {
        const QString path =
            destination.isEmpty() ? entry.name : destination + QDir::separator() + entry.name;
        if (!isInsideDir(path, destination)) return true;
    }
    return false;
}

NZipCore::CopyResult NZipCore::copyEntryData(QuaZipFile& entry, QIODevice& output, qint64& processed,
                                             qint64 total, int& last, bool stoppable) {
    const qint64 size = entry.size();
    qint64 copied = 0;
    QByteArray chunk = entry.read(chunkSize);
    while (!chunk.isEmpty()) {
        if (stoppable && stopRequested) {
            qWarning() << "Zip: Stopping extracting due to request.";
            return CopyResult::Stopped;
        }
        // Bounded by the declared size: data beyond it is a damaged or hostile entry.
        if (output.write(chunk) != chunk.size() || copied + chunk.size() > size)
            return CopyResult::WriteFailed;
        copied += chunk.size();
        processed += chunk.size();
        progress(processed, total, last, false);
        chunk = entry.read(chunkSize);
    }
    if (copied != size) return CopyResult::ShortRead;
    entry.close();
    return entry.getZipError() == UNZ_OK ? CopyResult::Copied : CopyResult::BadChecksum;
}

NZipCore::CopyResult NZipCore::writeEntry(QuaZipFile& entry, const QuaZipFileInfo64& info,
                                          const QString& outputPath, const QString& destination,
                                          QFlags<QFileDevice::Permission> permissions, qint64& processed,
                                          qint64 total, int& last, bool stoppable) {
    // A link of that name is written through only when the file it leads to is inside.
    if (!allowOutside && QFileInfo(outputPath).isSymLink()) {
        const QString dest = physical(destination), reached = physical(outputPath);
        if (dest.isEmpty() || reached.isEmpty() || !isInsideDir(reached, dest)) {
            setError(
                ExtractWriteFailed,
                tr("Could not unzip to: %1: it is a link that leads out of the destination").arg(outputPath));
            return CopyResult::Refused;
        }
    }
    NSaveFile output(outputPath);
    if (!output.open()) {
        setError(ExtractWriteFailed, tr("Could not unzip to: %1: %2").arg(outputPath, output.errorString()));
        return CopyResult::Refused;
    }
    output.setPermissions(synthMinimumPerms(permissions | info.getPermissions()));
    const CopyResult copy = copyEntryData(entry, *output.device(), processed, total, last, stoppable);
    if (copy == CopyResult::Copied && output.commit()) return copy;
    if (copy == CopyResult::Copied || copy == CopyResult::WriteFailed) {
        // A write that failed is the disk's; bytes that could not be read (a wrong password, a
        // damaged entry) are the entry's, told by the caller.
        setError(ExtractWriteFailed,
                 tr("Failed to extract all data of %1: %2").arg(outputPath, output.errorString()));
        return CopyResult::WriteFailed;
    }
    output.cancel();
    return copy;
}

QString NZipCore::unreadableEntry(const QString& name, CopyResult copy) {
    if (copy == CopyResult::BadChecksum)
        return tr("Could not read internal zip file: %1: its checksum does not match (a wrong password or "
                  "damaged data).")
            .arg(name);
    return tr("Could not read internal zip file: %1.").arg(name);
}

bool NZipCore::extract(const QString& entryName, const QString& destination, bool overwrite, bool flatten,
                       QFlags<QFileDevice::Permission> permissions) {
    const char* pw = getDecompressPassword();
    if (!prepareDecompression()) return false;
    bool found = false;
    int seen = 0;
    for (bool more = archive->goToFirstFile(); more && seen < maxEntries;
         more = archive->goToNextFile(), ++seen) {
        QuaZipFileInfo64 info;
        if (!archive->getCurrentFileInfo(&info) || info.name != entryName) continue;
        found = true;
        if (!sizeClaimPossible(info)) {
            setError(EntryReadFailed,
                     tr("Damaged zip entry %1: it claims more data than it can hold.").arg(info.name));
            return false;
        }
        const QString name = flatten ? QFileInfo(info.name).fileName() : info.name;
        QString outputPath = resolveOutput(name, destination);
        if (outputPath.isEmpty()) {
            qWarning() << "Zip: Ignoring extraction of"
                       << QDir::cleanPath(destination + QDir::separator() + name)
                       << "which is outside destination:" << destination;
            continue;
        }
        if (!createSubDirsToFile(outputPath, destination)) continue;
        if (!overwrite && exists(outputPath) && !shouldOverwritePath(outputPath)) continue;
        // The override may have changed the path: test it again.
        if (!isOutputAllowed(outputPath, destination)) continue;

        QuaZipFile entry(archive);
        if (!entry.open(QIODevice::ReadOnly, pw)) {
            setError(EntryReadFailed, tr("Could not read internal zip file: %1.").arg(info.name));
            continue;
        }
        if (isLinkEntry(info)) {
            writeLink(outputPath, entry.read(4096), destination);
            entry.close();
            continue;
        }
        qint64 copied = 0;
        int last = 0;
        const CopyResult copy = writeEntry(entry, info, outputPath, destination, permissions, copied,
                                           qint64(info.uncompressedSize), last, true);
        if (copy == CopyResult::ShortRead || copy == CopyResult::BadChecksum)
            setError(EntryReadFailed, unreadableEntry(info.name, copy));
        if (copy != CopyResult::Copied) return false;
    }
    if (!found) {
        setError(FileNotInArchive, tr("Did not find file in archive: %1").arg(entryName));
        return false;
    }
    return true;
}

bool NZipCore::extract(const QString& destination, bool overwrite, const QString& excludePattern,
                       QFlags<QFileDevice::Permission> permissions) {
    const char* pw = getDecompressPassword();
    if (!prepareDecompression()) return false;
    const QRegularExpression exclude(excludePattern);
    auto excluded = [&](const QString& name) {
        return !excludePattern.isEmpty() && exclude.match(name).hasMatch();
    };

    qint64 total = 0;
    int seen = 0;
    for (bool more = archive->goToFirstFile(); more && seen < maxEntries;
         more = archive->goToNextFile(), ++seen) {
        QuaZipFileInfo64 info;
        if (!archive->getCurrentFileInfo(&info) || excluded(info.name) ||
            info.name.endsWith(QLatin1Char('/')))
            continue;
        QuaZipFile entry(archive);
        if (!entry.open(QIODevice::ReadOnly, pw)) {
            setError(EntryReadFailed, tr("Could not read internal zip file: %1.").arg(info.name));
            continue;
        }
        total += entry.size();
        entry.close();
    }

    QStringList written;
    qint64 processed = 0;
    int last = 0;
    seen = 0;
    for (bool more = archive->goToFirstFile(); more && seen < maxEntries;
         more = archive->goToNextFile(), ++seen) {
        QuaZipFileInfo64 info;
        if (!archive->getCurrentFileInfo(&info)) continue;
        if (excluded(info.name)) {
            qDebug() << "Zip: Exclude" << info.name;
            continue;
        }
        if (!sizeClaimPossible(info)) {
            setError(EntryReadFailed,
                     tr("Damaged zip entry %1: it claims more data than it can hold.").arg(info.name));
            continue;
        }
        QString outputPath = resolveOutput(info.name, destination);
        if (outputPath.isEmpty()) {
            qWarning() << "Zip: Ignoring extraction of"
                       << QDir::cleanPath(destination + QDir::separator() + info.name)
                       << "which is outside destination:" << destination;
            continue;
        }
        if (!createSubDirsToFile(outputPath, destination)) continue;
        const bool link = isLinkEntry(info);
        if (!link && info.name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(outputPath);
            continue;
        }
        if (!overwrite && exists(outputPath) && !shouldOverwritePath(outputPath)) continue;
        if (!isOutputAllowed(outputPath, destination)) continue;

        QuaZipFile entry(archive);
        if (!entry.open(QIODevice::ReadOnly, pw)) {
            setError(EntryReadFailed, tr("Could not read internal zip file: %1.").arg(info.name));
            continue;
        }
        if (link) {
            if (writeLink(outputPath, entry.read(4096), destination)) written << outputPath;
            entry.close();
            continue;
        }
        const CopyResult copy =
            writeEntry(entry, info, outputPath, destination, permissions, processed, total, last, false);
        if (copy == CopyResult::WriteFailed) return false;
        if (copy != CopyResult::Copied) {
            // An output that cannot be opened, or unreadable bytes (a wrong password, a damaged
            // entry), fail this entry only.
            if (copy != CopyResult::Refused) setError(EntryReadFailed, unreadableEntry(info.name, copy));
            if (entry.isOpen()) entry.close();
            continue;
        }
        written << outputPath;
    }

    bool ok = true;
    for (const QString& path : written) {
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) {
            qCritical() << "Zip: Path not extracted:" << path;
            ok = false;
        }
    }
    // An entry that failed (error set above) fails the whole extraction.
    return ok && errorCode == NoError;
}
