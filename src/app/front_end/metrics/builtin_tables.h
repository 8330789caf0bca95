#pragma once
// Fixed tables the program builds before main and only reads afterwards, from any thread: the
// national daylight targets of EN 17037 and the quantile levels of the value statistics.

#include <QString>
#include <map>
#include <vector>

// One nation's row: its median external diffuse illuminance and the daylight factors (as
// fractions, 0.006 meaning 0.6 %) that reach 100, 300, 500 and 750 lux.
struct national_dovuvuda_target {
    QString nation;
    float median_ext_diff_illuminance = 0.0f;  // lux
    float d100lx = 0.0f;
    float d300lx = 0.0f;
    float d500lx = 0.0f;
    float d750lx = 0.0f;
};

// The 34 nations in report order, from "Cyprus" to "Ukraine".
extern const std::vector<national_dovuvuda_target> en17037_national_targets;

// Level index 0 … 18 to the levels 0.05, 0.10, … 0.95.
extern const std::map<int, float> quantile_levels;
