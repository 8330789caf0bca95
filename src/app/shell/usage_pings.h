#pragma once
// Page-view hits to the web-analytics collector: one when the main window is built and one after
// every update of an imported model. Nothing waits for them and nothing reports a failure.
// They are off while the collector address setting is empty, which is the built-in default, and
// go only to an encrypted (https) address.

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <optional>

struct usage_ping_settings {
    QString collector_url;  // empty: no pings
    QString property_id;
    QString page_location;  // percent-encoded
    QString page_path;      // percent-encoded, starting with "%2F"

    // The configuration's values ("usage_ping_collector_url", "usage_ping_property_id",
    // "usage_ping_page_location", "usage_ping_page_path"), the built-in defaults for missing keys.
    static usage_ping_settings from_config();
};

struct usage_ping_request {
    QNetworkRequest request;
    QByteArray body;
};

// The request of one hit, or none while the collector address is empty, invalid or not https.
std::optional<usage_ping_request> make_usage_ping(const QString& event, const usage_ping_settings& settings);

void send_usage_ping(const QString& event);
void send_start_ping();
// An empty name is sent as "unknown-interaction".
void send_interaction_ping(const QString& name);
