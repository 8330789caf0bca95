#pragma once
// A one-room house written by the program's own project writer: outer walls (0.3 m thick) round
// the 4 m x 4 m rectangle (0, 0)-(4, 4), 2.5 m high under a flat roof, and one facade window of
// 1.5 m x 1.2 m (sill at 0.9 m) in the middle of the south wall (y = 0), its product model one
// glass pane. The genzonedcm benchmark runs on it, and on an open-plan floor of 10 m x 8 m with
// three such windows of 2 m x 1.5 m (two in the south wall, one in the east wall).

#include <QString>

namespace zone_modes_test {

// Builds the house and writes it to path; false when it could not be built or written.
bool write_one_room_house(const QString& path);
// The open-plan floor, 2.7 m high.
bool write_open_plan_floor(const QString& path);

}  // namespace zone_modes_test
