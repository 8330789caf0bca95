#pragma once

#include <QFlags>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "NCoreGlobal.h"

// An optional JSON file, "vorn_config.json", naming outside services and a log level. It is
// looked for in the working folder, the home folder and the folder of the settings file, and the
// first acceptable one is read when the object is made.
//
// A file is accepted only when its "secret" equals the configuration check value. That value
// marks the file's format; it is no secret and protects nothing (it is a build setting,
// SOLMERE_EXTERNAL_CONFIG_CHECK). Service addresses must use https (http only for a loopback
// host): any other address is left empty with a warning, so a planted file cannot send sign-in
// or analytics traffic in the clear.
class NCORE_EXPORT NExternalConfig {
public:
    enum Config {
        ConfigCloudLibrary = 0x02,
        ConfigSingleSignOn = 0x04,
        ConfigLog = 0x08,
        ConfigCloudStorage = 0x10,
        ConfigAnalytics = 0x20,
    };
    Q_DECLARE_FLAGS(Configs, Config)

    enum LogLevel : qint32 { Debug = 0, Info = 1, Warning = 2, Critical = 3, Fatal = 4 };

    struct CloudLibrary {
        std::optional<QString> rootUrl;
        std::optional<QString> oauthHost;
        std::optional<int> oauthPort;
    };
    struct CloudStorage {
        std::optional<QString> rootUrl;
    };
    struct SingleSignOn {
        std::optional<QString> configBaseUrl;
    };
    struct Log {
        std::optional<LogLevel> level;
    };
    struct Analytics {
        std::optional<QString> endpoint;
        std::optional<qint64> secondsBetweenSending;
    };

    explicit NExternalConfig(QFlags<Config> flags = QFlags<Config>(ConfigCloudLibrary | ConfigSingleSignOn |
                                                                   ConfigLog | ConfigCloudStorage |
                                                                   ConfigAnalytics));
    NExternalConfig(const NExternalConfig&) = default;
    NExternalConfig& operator=(const NExternalConfig&) = default;
    virtual ~NExternalConfig();

    // Reads the first acceptable file; false when there is none.
    bool load();

    const std::optional<Analytics>& analytics() const { return m_analytics; }
    const std::optional<CloudLibrary>& cloudLibrary() const { return m_cloudLibrary; }
    const std::optional<CloudStorage>& cloudStorage() const { return m_cloudStorage; }
    const std::optional<Log>& log() const { return m_log; }
    const std::optional<SingleSignOn>& sso() const { return m_sso; }

    // The text a file's "secret" must hold.
    static QString checkValue();

private:
    bool parse(const QString& path);
    static std::optional<Analytics> parseAnalytics(const QJsonObject& top);
    static std::optional<CloudLibrary> parseCloudLibrary(const QJsonObject& top);
    static std::optional<CloudStorage> parseCloudStorage(const QJsonObject& top);
    static std::optional<Log> parseLog(const QJsonObject& top);
    static std::optional<SingleSignOn> parseSso(const QJsonObject& top);

    QFlags<Config> m_flags;
    std::optional<CloudLibrary> m_cloudLibrary;
    std::optional<CloudStorage> m_cloudStorage;
    std::optional<SingleSignOn> m_sso;
    std::optional<Log> m_log;
    std::optional<Analytics> m_analytics;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NExternalConfig::Configs)
