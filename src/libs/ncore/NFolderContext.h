#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "NCoreGlobal.h"

// The folders the program works with: fixed ones (program, configuration,
// resources), the last folders the user chose in file dialogs, and lists of content
// folders. Nothing here touches the disk; derived contexts fill the folders in.
class NCORE_EXPORT NFolderContext : public QObject {
    Q_OBJECT

public:
    struct Folder {
        QString path;
        quint64 flags = 0;
        bool operator==(const Folder&) const = default;
    };
    using FolderList = QList<Folder>;

    explicit NFolderContext(QObject* parent = nullptr);
    ~NFolderContext() override;

    QString applicationFolder() const { return applicationFolder_; }
    QString configRootFolder() const { return configRootFolder_; }
    QString resourceRootFolder() const { return resourceRootFolder_; }
    void setResourceRootFolder(QString folder) { resourceRootFolder_ = std::move(folder); }
    QString screenshotFolder() const { return screenshotFolder_; }
    QString sceneFolder() const { return sceneFolder_; }
    QString scriptsFolder() const { return scriptsFolder_; }
    QString templateFolder() const { return templateFolder_; }
    QString cmfFolder() const { return cmfFolder_; }
    QString animationFolder() const { return animationFolder_; }
    QString externalPluginFolder() const { return externalPluginFolder_; }
    QString downloadFolder() const { return downloadFolder_; }
    QString favoritesFolder() const { return favoritesFolder_; }

    QString lastOpenFolder() const { return lastOpenFolder_; }
    void setLastOpenFolder(QString folder) { lastOpenFolder_ = std::move(folder); }
    QString lastImportFolder() const { return lastImportFolder_; }
    void setLastImportFolder(QString folder) { lastImportFolder_ = std::move(folder); }
    QString lastEnvironmentFolder() const { return lastEnvironmentFolder_; }
    void setLastEnvironmentFolder(QString folder) { lastEnvironmentFolder_ = std::move(folder); }
    QString lastBackplateFolder() const { return lastBackplateFolder_; }
    void setLastBackplateFolder(QString folder) { lastBackplateFolder_ = std::move(folder); }
    QString lastTextureFolder() const { return lastTextureFolder_; }
    void setLastTextureFolder(QString folder) { lastTextureFolder_ = std::move(folder); }
    QString lastPackageFolder() const { return lastPackageFolder_; }
    void setLastPackageFolder(QString folder) { lastPackageFolder_ = std::move(folder); }

    FolderList materialFolders() const { return materialFolders_; }
    FolderList materialTemplateFolders() const { return materialTemplateFolders_; }
    FolderList textureFolders() const { return textureFolders_; }
    FolderList environmentImageFolders() const { return environmentImageFolders_; }
    FolderList backplateFolders() const { return backplateFolders_; }
    FolderList colorFolders() const { return colorFolders_; }
    FolderList assetsFolders() const { return assetsFolders_; }

protected:
    QString& applicationFolderRef() { return applicationFolder_; }
    QString& configRootFolderRef() { return configRootFolder_; }
    QString& resourceRootFolderRef() { return resourceRootFolder_; }
    QString& screenshotFolderRef() { return screenshotFolder_; }
    QString& sceneFolderRef() { return sceneFolder_; }
    QString& scriptsFolderRef() { return scriptsFolder_; }
    QString& templateFolderRef() { return templateFolder_; }
    QString& cmfFolderRef() { return cmfFolder_; }
    QString& animationFolderRef() { return animationFolder_; }
    QString& externalPluginFolderRef() { return externalPluginFolder_; }
    QString& downloadFolderRef() { return downloadFolder_; }
    QString& favoritesFolderRef() { return favoritesFolder_; }

    FolderList& materialFoldersRef() { return materialFolders_; }
    FolderList& materialTemplateFoldersRef() { return materialTemplateFolders_; }
    FolderList& textureFoldersRef() { return textureFolders_; }
    FolderList& environmentImageFoldersRef() { return environmentImageFolders_; }
    FolderList& backplateFoldersRef() { return backplateFolders_; }
    FolderList& colorFoldersRef() { return colorFolders_; }
    FolderList& assetsFoldersRef() { return assetsFolders_; }

private:
    QString applicationFolder_;
    QString configRootFolder_;
    QString resourceRootFolder_;
    QString screenshotFolder_;
    QString sceneFolder_;
    QString scriptsFolder_;
    QString templateFolder_;
    QString cmfFolder_;
    QString animationFolder_;
    QString externalPluginFolder_;
    QString downloadFolder_;
    QString favoritesFolder_;
    QString lastOpenFolder_;
    QString lastImportFolder_;
    QString lastEnvironmentFolder_;
    QString lastBackplateFolder_;
    QString lastTextureFolder_;
    QString lastPackageFolder_;

    FolderList materialFolders_;
    FolderList materialTemplateFolders_;
    FolderList textureFolders_;
    FolderList environmentImageFolders_;
    FolderList backplateFolders_;
    FolderList colorFolders_;
    FolderList assetsFolders_;
};
