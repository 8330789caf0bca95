#include "usage_pings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrlQuery>
#include <QUuid>

#include "config.h"

namespace {

const QString default_property_id = QStringLiteral("XB-0000000-0");
const QString default_page_location = QStringLiteral("https%3A%2F%2Fwww.skorbel.example%2Fsolmere%2F3");
const QString default_page_path = QStringLiteral("%2Fsolmere%2F3");

QNetworkAccessManager& network() {
    // Lives as long as the application object; the replies stay with it.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

}  // namespace

usage_ping_settings usage_ping_settings::from_config() {
    const config* c = config::instance();
    return {c->get_string(QStringLiteral("usage_ping_collector_url"), QString()),
            c->get_string(QStringLiteral("usage_ping_property_id"), default_property_id),
            c->get_string(QStringLiteral("usage_ping_page_location"), default_page_location),
            c->get_string(QStringLiteral("usage_ping_page_path"), default_page_path)};
}

std::optional<usage_ping_request> make_usage_ping(const QString& event, const usage_ping_settings& settings) {
    if (settings.collector_url.trimmed().isEmpty()) return std::nullopt;
    const QUrl collector(settings.collector_url.trimmed(), QUrl::StrictMode);
    // Only over TLS: a plain address would send every hit, and where it comes from, in clear text
    // to whoever answers for that host on the way.
    if (!collector.isValid() || collector.host().isEmpty() ||
        collector.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return std::nullopt;

    const QString title_suffix = event.isEmpty() ? QString() : QStringLiteral(" - %1").arg(event);
    const QString path_suffix = event.isEmpty() ? QString() : QStringLiteral("%2F%1").arg(event);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("t"), QStringLiteral("pageview"));
    query.addQueryItem(QStringLiteral("tid"), settings.property_id);
    query.addQueryItem(QStringLiteral("cid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    query.addQueryItem(QStringLiteral("dt"), QStringLiteral("Solmere") + title_suffix);
    // The stored escapes stand for the characters they encode.
    query.addQueryItem(QStringLiteral("dl"),
                       QUrl::fromPercentEncoding((settings.page_location + path_suffix).toUtf8()));
    query.addQueryItem(QStringLiteral("dp"),
                       QUrl::fromPercentEncoding((settings.page_path + path_suffix).toUtf8()));

    usage_ping_request ping{QNetworkRequest(collector), QByteArray()};
    ping.request.setHeader(QNetworkRequest::ContentTypeHeader,
                           QStringLiteral("application/x-www-form-urlencoded"));
    // Fully encoded, so "&", "=" and "/" inside a value cannot break the form.
    QString body;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!body.isEmpty()) body += u'&';
        body += QString::fromUtf8(QUrl::toPercentEncoding(key)) + u'=' +
                QString::fromUtf8(QUrl::toPercentEncoding(value));
    }
    ping.body = body.toUtf8();
    return ping;
}

void send_usage_ping(const QString& event) {
    const auto ping = make_usage_ping(event, usage_ping_settings::from_config());
    if (!ping) return;
    network().post(ping->request, ping->body);
}

void send_start_ping() {
    send_usage_ping(QString());
}

void send_interaction_ping(const QString& name) {
    send_usage_ping(name.isEmpty() ? QStringLiteral("unknown-interaction") : name);
}
