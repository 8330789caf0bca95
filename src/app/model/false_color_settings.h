#pragma once
// Range and colour map with which result images are coloured.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>

class false_color_settings {
public:
    false_color_settings();
    void reset_illuminance();      // 0 to 500 lx, first predefined map
    void reset_dovuvuda_factor();  // 0 to 8 %, first predefined map
    void reset_percent();          // 0 to 100, map unchanged

    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    const QString& map_name() const { return map_name_; }
    void set_minimum(double v) { minimum_ = v; }
    void set_maximum(double v) { maximum_ = v; }

    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    // The predefined false-colour maps belong to the simulation front end, which hands the model
    // their names in order. Without them the default map name is empty and every name is kept.
    static void set_predefined_map_names(std::function<QStringList()> source);

private:
    double minimum_ = 0.0;
    double maximum_ = 500.0;
    QString map_name_;
};
