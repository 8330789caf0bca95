#include "NExternalConfig.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

#include "NSettings.h"
#include "NSettingsIO.h"

#ifndef SOLMERE_EXTERNAL_CONFIG_CHECK
#define SOLMERE_EXTERNAL_CONFIG_CHECK "solmere-external-config-1"
#endif

namespace {

const QString file_name = QStringLiteral("vorn_config.json");

bool loopback_host(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || host == QStringLiteral("::1"))
        return true;
    // 127.0.0.0/8, written as four numbers.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.first() != QStringLiteral("127")) return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok);
        if (!ok || v < 0 || v > 255) return false;
    }
    return true;
}

// The text of a service address, or empty with a warning when it would travel in the clear.
std::optional<QString> service_url(const QJsonObject& section, const char* key) {
    const QString name = QString::fromLatin1(key);
    if (!section.contains(name)) return std::nullopt;
    const QString text = section.value(name).toString();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QStringLiteral("https") ||
                          (scheme == QStringLiteral("http") && loopback_host(url.host()))))
        return text;
    qWarning() << "External config: ignoring" << name << "without https:" << text;
    return QString();
}

}  // namespace

QString NExternalConfig::checkValue() {
    return QStringLiteral(SOLMERE_EXTERNAL_CONFIG_CHECK);
}

NExternalConfig::NExternalConfig(QFlags<Config> flags) : m_flags(flags) {
    load();
}

NExternalConfig::~NExternalConfig() = default;

bool NExternalConfig::load() {
    QStringList folders = {QDir::currentPath(), QDir::homePath()};
    if (const std::shared_ptr<NSettingsIO>& backend = NSettings::backend()) {
        const QString settings = backend->path();
        if (!settings.isEmpty()) folders.append(QFileInfo(settings).absolutePath());
    }
    for (const QString& folder : folders)
        if (parse(QDir(folder).absoluteFilePath(file_name))) return true;
    return false;
}

bool NExternalConfig::parse(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isNull() || document.isEmpty() || !document.isObject()) return false;
    const QJsonObject top = document.object();
    if (top.isEmpty()) return false;
    const QJsonValue secret = top.value(QStringLiteral("secret"));
    if (!secret.isString() || secret.toString() != checkValue()) return false;

    if (m_flags.testFlag(ConfigCloudLibrary)) m_cloudLibrary = parseCloudLibrary(top);
    if (m_flags.testFlag(ConfigCloudStorage)) m_cloudStorage = parseCloudStorage(top);
    if (m_flags.testFlag(ConfigSingleSignOn)) m_sso = parseSso(top);
    if (m_flags.testFlag(ConfigLog)) m_log = parseLog(top);
    if (m_flags.testFlag(ConfigAnalytics)) m_analytics = parseAnalytics(top);
    qInfo() << "Parsed external config:" << path;
    return true;
}

std::optional<NExternalConfig::CloudLibrary> NExternalConfig::parseCloudLibrary(const QJsonObject& top) {
    const QJsonValue value = top.value(QStringLiteral("cloud_library"));
    if (!value.isObject()) return std::nullopt;
    const QJsonObject section = value.toObject();
    CloudLibrary result;
    result.rootUrl = service_url(section, "root_url");
    if (section.contains(QStringLiteral("oauth_host")))
        result.oauthHost = section.value(QStringLiteral("oauth_host")).toString();
    if (section.contains(QStringLiteral("oauth_port")))
        result.oauthPort = section.value(QStringLiteral("oauth_port")).toInt(0);
    return result;
}

std::optional<NExternalConfig::CloudStorage> NExternalConfig::parseCloudStorage(const QJsonObject& top) {
    const QJsonValue value = top.value(QStringLiteral("cloud_storage"));
    if (!value.isObject()) return std::nullopt;
    CloudStorage result;
    result.rootUrl = service_url(value.toObject(), "root_url");
    return result;
}

std::optional<NExternalConfig::SingleSignOn> NExternalConfig::parseSso(const QJsonObject& top) {
    const QJsonValue value = top.value(QStringLiteral("sso"));
    if (!value.isObject()) return std::nullopt;
    SingleSignOn result;
    result.configBaseUrl = service_url(value.toObject(), "config_base_url");
    return result;
}

std::optional<NExternalConfig::Log> NExternalConfig::parseLog(const QJsonObject& top) {
    const QJsonValue value = top.value(QStringLiteral("log"));
    if (!value.isObject()) return std::nullopt;
    const QJsonObject section = value.toObject();
    Log result;
    if (section.contains(QStringLiteral("level"))) {
        const QString text = section.value(QStringLiteral("level")).toString().toLower();
        static const QList<QPair<QStringList, LogLevel>> levels = {
            {{"0", "debug", "trace"}, Debug},
            {{"1", "info"}, Info},
            {{"2", "warn", "warning"}, Warning},
            {{"3", "crit", "critical"}, Critical},
            {{"4", "fatal"}, Fatal},
        };
        for (const auto& level : levels)
            if (level.first.contains(text)) result.level = level.second;
    }
    return result;
}

std::optional<NExternalConfig::Analytics> NExternalConfig::parseAnalytics(const QJsonObject& top) {
    const QJsonValue value = top.value(QStringLiteral("analytics"));
    if (!value.isObject()) return std::nullopt;
    const QJsonObject section = value.toObject();
    Analytics result;
    result.endpoint = service_url(section, "endpoint");
    if (section.contains(QStringLiteral("secondsBetweenSending")))
        result.secondsBetweenSending = section.value(QStringLiteral("secondsBetweenSending")).toInteger(0);
    return result;
}
