#pragma once

#include "NSettingsIO.h"

// Settings back end kept in an XML file:
//   <settings version="1.0.0">
//     <value key="ui.stylesheet" type="string" comment="...">dark</value>
//   </settings>
// load() reports a damaged file instead of treating it as empty; the next save keeps
// a copy of the damaged file beside it ("<file>.damaged") before replacing it.
class NCORE_EXPORT NSettingsXML : public NSettingsIO {
    Q_OBJECT

public:
    explicit NSettingsXML(QObject* parent = nullptr);
    explicit NSettingsXML(const QString& filePath, QObject* parent = nullptr);
    ~NSettingsXML() override;

    QString path() override;
    void setPath(const QString& filePath);
    QString rootIdentifier();
    QString formatVersion() const { return formatVersion_; }

    // Reads the file. A missing file is an empty, valid settings file. On a damaged
    // file the settings in memory stay as they were and errorString() says why.
    bool load() override;
    // Writes the file atomically; a failed write leaves the old file intact.
    bool save() override;

    // Largest settings file that load() accepts.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

private:
    bool fail(const QString& error);

    QString formatVersion_;
    QString filePath_;
    QString rootIdentifier_;
    bool loadFailed_ = false;
};
