#pragma once
// The counts of an OBJ file as an indented JSON document (the -dumpjson command mode).

#include <QByteArray>

class obj_mesh;

QByteArray model_statistics_json(const obj_mesh& mesh);
