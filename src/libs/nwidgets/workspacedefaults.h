#pragma once

#include <QByteArray>
#include <QDirIterator>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "nwidgets_export.h"

class NSettingsIO;

// One shipped default workspace: its id (also its settings key), display name and layout blob.
struct NWIDGETS_EXPORT DefaultWorkSpaceInfo {
    QString id;
    QString name;
    QByteArray data;
};

// A source of default-workspace bundle files.
class NWIDGETS_EXPORT WorkSpaceDefaultsFileIterator {
public:
    struct FileItem {
        QString path;
        std::function<QByteArray()> contents;
    };
    virtual ~WorkSpaceDefaultsFileIterator();
    virtual bool hasNext() = 0;
    virtual FileItem next() = 0;
};

// The bundles the program carries in ":/res/workspaces_bundled_defaults".
class NWIDGETS_EXPORT WorkSpaceDefaultsResourceIterator : public WorkSpaceDefaultsFileIterator {
public:
    WorkSpaceDefaultsResourceIterator();
    bool hasNext() override;
    FileItem next() override;

private:
    QDirIterator m_iterator;
};

// Reads every bundle once, keeps all that load and takes the newest as the current defaults.
class NWIDGETS_EXPORT WorkSpaceDefaultsPrivate {
public:
    struct DefaultsBundle {
        int major = -1;
        int minor = -1;
        QMap<QString, DefaultWorkSpaceInfo> defaults;
    };
    struct WorkSpaceBundleLoadError {
        enum Type { None = 0, LoadFailed = 1, BadName = 2 };
        int type = None;
        QString message;
    };

    explicit WorkSpaceDefaultsPrivate(WorkSpaceDefaultsFileIterator& fileIterator);

    void setErrorHandler(std::function<void(const QString&)> handler);
    QMap<QString, DefaultWorkSpaceInfo> getCurrentDefaults();
    bool isWorkSpaceDataEqualToOneOfPreviousDefaults(const QString& id, const QByteArray& data);
    int currentMajor() const { return m_major; }
    int currentMinor() const { return m_minor; }

private:
    void loadAll();
    void tryToLoadFileAndHandleErrors(const WorkSpaceDefaultsFileIterator::FileItem& item);
    static DefaultsBundle loadBundleFromFile(const WorkSpaceDefaultsFileIterator::FileItem& item,
                                             WorkSpaceBundleLoadError& error);
    static QMap<QString, DefaultWorkSpaceInfo> parseFileContents(const QByteArray& contents,
                                                                 WorkSpaceBundleLoadError& error);

    WorkSpaceDefaultsFileIterator& m_iterator;
    int m_major = -1;
    int m_minor = -1;
    QMap<QString, DefaultWorkSpaceInfo> m_current;
    QList<DefaultsBundle> m_bundles;
    std::function<void(const QString&)> m_errorHandler;
    bool m_loaded = false;
};

// The program's shipped default workspaces, and the one-time replacement of the user's
// workspaces that still equal a shipped default by the newest one.
class NWIDGETS_EXPORT WorkSpaceDefaults {
public:
    WorkSpaceDefaults();
    ~WorkSpaceDefaults();
    WorkSpaceDefaults(const WorkSpaceDefaults&) = delete;
    WorkSpaceDefaults& operator=(const WorkSpaceDefaults&) = delete;

    QMap<QString, DefaultWorkSpaceInfo> getCurrentDefaults() const;
    bool isWorkSpaceDataEqualToOneOfPreviousDefaults(const QString& id, const QByteArray& data) const;
    void updateSettingsIfNotAlreadyDone(NSettingsIO* settingsBackend);

private:
    WorkSpaceDefaultsResourceIterator m_iterator;
    std::unique_ptr<WorkSpaceDefaultsPrivate> d;
};
