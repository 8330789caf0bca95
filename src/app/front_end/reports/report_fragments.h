#pragma once
// Entries of the zone report's script data, one copy per nation, zone or annual target; the
// placeholders are filled in the copy (html_template::insertBytes).

#include <QByteArray>
#include <QString>

extern const QByteArray nation_target_fragment;
extern const QByteArray nation_fraction_fragment;
extern const QByteArray half_dovuvuda_fractions_fragment;
extern const QByteArray zone_data_fragment;

// Page of the floating information box over a result picture: %1 the bold title, %2 the
// statistics table.
extern const QString info_page_frame;
