#pragma once
// The counts of an OBJ file as an indented JSON document (the -dumpjson command mode): "ntri"
// triangles, "nv" vertices, "nobj" the objects listed in "objs" (a part per group or material
// switch that holds triangles), "nmat" the material names listed in "mats".

#include <QByteArray>

class obj_mesh;

QByteArray model_statistics_json(const obj_mesh& mesh);
