#pragma once
// Entries of the zone report's script data, one copy per nation, zone or annual target; the
// placeholders are filled in the copy (html_template::insertBytes).

#include <QByteArray>

extern const QByteArray nation_target_fragment;
extern const QByteArray nation_fraction_fragment;
extern const QByteArray half_dovuvuda_fractions_fragment;
extern const QByteArray zone_data_fragment;
