// The lowest floor of an imported model, read from its horizontal surfaces.
#include "io/imported_floor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "io/imported_model.h"
#include "test_util.h"

namespace {

// The six faces of an axis-aligned box as OBJ text (vertices numbered from `first`).
QByteArray box(double x0, double y0, double z0, double x1, double y1, double z1, int& first) {
    QByteArray text;
    for (int k = 0; k < 8; ++k)
        text += QByteArray("v ") + QByteArray::number(k & 1 ? x1 : x0) + " " +
                QByteArray::number(k & 2 ? y1 : y0) + " " + QByteArray::number(k & 4 ? z1 : z0) + "\n";
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        text += "f " + QByteArray::number(first + f[0]) + " " + QByteArray::number(first + f[1]) + " " +
                QByteArray::number(first + f[2]) + " " + QByteArray::number(first + f[3]) + "\n";
    first += 8;
    return text;
}

float floor_of(const QByteArray& obj) {
    QTemporaryDir dir;
    const QString path = dir.filePath("model.obj");
    EXPECT_TRUE(put_file(path, obj));
    imported_model m;
    EXPECT_TRUE(m.import_obj(path));
    return lowest_floor_height(m);
}

}  // namespace

TEST(ImportedFloor, TheTopOfTheGroundSlabNotItsUndersideOrTheFoundations) {
    int v = 1;
    QByteArray obj;
    obj += box(-0.3, -0.3, -1.0, 10.3, 0.0, -0.25, v);  // strip footings, their bottom 1 m down
    obj += box(-0.3, 8.0, -1.0, 10.3, 8.3, -0.25, v);
    obj += box(-0.3, -0.3, -0.25, 10.3, 8.3, 0.0, v);  // the ground slab, 0.25 m
    obj += box(0.0, 0.0, 0.0, 0.2, 8.0, 5.5, v);       // a wall up to the roof
    obj += box(2.0, 2.0, 0.0, 3.0, 3.0, 0.18, v);      // a step
    obj += box(-0.3, -0.3, 2.75, 10.3, 8.3, 3.0, v);   // the upper floor's slab
    obj += box(-0.3, -0.3, 5.5, 10.3, 8.3, 5.8, v);    // a flat roof
    EXPECT_NEAR(floor_of(obj), 0.0f, 0.011f);
}

TEST(ImportedFloor, RaisedSurfacesOrNoneAtAll) {
    // One floor surface only, 1.2 m up (a model drawn as faces, on a plinth).
    QByteArray faces = "v 0 0 1.2\nv 6 0 1.2\nv 6 4 1.2\nv 0 4 1.2\nv 0 0 4\nv 0 4 4\nf 1 2 3 4\nf 1 4 6 5\n";
    EXPECT_NEAR(floor_of(faces), 1.2f, 0.011f);
    // Nothing horizontal: the bottom of the model.
    EXPECT_NEAR(floor_of("v 0 0 -0.5\nv 0 4 -0.5\nv 0 4 3\nv 0 0 3\nf 1 2 3 4\n"), -0.5f, 1e-6f);
}
