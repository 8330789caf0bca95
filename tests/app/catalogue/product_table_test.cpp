#include "product_table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "mesh/product_roles.h"
#include "product_codes.h"
#include "product_model.h"
#include "product_models_writer.h"
#include "solmere_test_paths.h"
#include "special_targets.h"

namespace {

QStringList family_names(const std::vector<catalogue::product_family>& families) {
    QStringList names;
    for (const auto& f : families) names << f.name;
    return names;
}

TEST(ProductTable, FamiliesInMenuOrder) {
    const auto& table = catalogue::products();
    const QStringList expected = {"Centre-pivot roof windows",
                                  "Top-hung roof windows",
                                  "Roof windows with fixed lower element",
                                  "Roof-window combinations",
                                  "Vertical elements",
                                  "Flat-roof windows",
                                  "Flat-roof domes",
                                  "Light shafts",
                                  "Facade windows",
                                  "Doors",
                                  "Home furniture",
                                  "Office furniture",
                                  "School furniture"};
    EXPECT_EQ(family_names(table), expected);
    const std::uint32_t kinds[] = {0x1,  0x1, 0x81, 0x1,    0x201,  0x101, 0x8001,
                                   0x41, 0x2, 0x4,  0x1000, 0x2000, 0x4000};
    for (std::size_t i = 0; i < table.size() && i < std::size(kinds); ++i) {
        EXPECT_EQ(table[i].kind, kinds[i]) << table[i].name.toStdString();
        EXPECT_EQ(table[i].furniture, i >= 10);
        EXPECT_FALSE(table[i].products.empty());
        for (const auto& p : table[i].products) {
            EXPECT_EQ(p.element.kind, kinds[i]);
            EXPECT_GE(p.colours.size(), 2u);
        }
    }
    ASSERT_EQ(table.size(), 13u);
    EXPECT_EQ(table[10].products.size() + table[11].products.size() + table[12].products.size(), 11u);
}

TEST(ProductTable, OldProjectsFindTheDefaultRoofWindow) {
    const auto& centre = catalogue::products().at(0);
    bool found = false;
    for (const auto& p : centre.products)
        found = found || (p.element.name == catalogue::default_roof_window_code() && p.element.kind == 0x1);
    EXPECT_TRUE(found);
}

TEST(ProductTable, EveryModelAndVariantLoads) {
    int models = 0;
    for (const auto& f : catalogue::products()) {
        for (const auto& p : f.products) {
            for (int generation : {0, 1}) {
                VuoDBElement e = p.element;
                e.generation = generation;
                const QString path = e.model_file();
                SCOPED_TRACE(path.toStdString());
                EXPECT_EQ(path.endsWith(QLatin1String("_V22.obj")), generation == 1);
                product_model m;
                ASSERT_TRUE(m.load_resource(path));
                ASSERT_FALSE(m.vertices.empty());
                ++models;
                if (f.furniture) {
                    for (int axis = 0; axis < 3; ++axis)
                        EXPECT_NEAR((&m.size.x)[axis], p.dimensions[axis], 0.01) << "axis " << axis;
                    continue;
                }
                EXPECT_TRUE(m.lining_count == 4 || m.lining_count == 6);
                bool glass = false;
                for (const auto& g : m.groups)
                    for (const auto& part : g.parts)
                        glass = glass || role_of_material(part.material) == product_role::glass;
                EXPECT_EQ(glass, e.name != QLatin1String("DRS100"));
                EXPECT_FALSE(m.stretch_x.empty());
                EXPECT_FALSE(m.stretch_z.empty());
                // The frame is exactly as wide as the glass reductions, the lining box as the inset.
                const auto& fr = e.frames[generation];
                EXPECT_NEAR(m.size.x - m.lining_size.x, fr.width_inset / 1000.0, 1e-4);
            }
        }
    }
    EXPECT_EQ(models, 2 * (23 + 11));
}

// The committed table and models are exactly what the generator writes.
TEST(ProductTable, CommittedModelsMatchTheGenerator) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QString error;
    ASSERT_TRUE(catalogue::write_product_models(out.path(), &error)) << error.toStdString();
    const QString committed = QStringLiteral(SOLMERE_SOURCE_DIR "/src/app/catalogue/res");
    auto files = [](const QString& root) {
        QStringList list;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) list << QDir(root).relativeFilePath(it.next());
        list.sort();
        return list;
    };
    const QStringList generated = files(out.path());
    EXPECT_EQ(generated, files(committed));
    for (const QString& name : generated) {
        QFile a(out.path() + "/" + name), b(committed + "/" + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(a.readAll() == b.readAll()) << name.toStdString() << " differs: run make_product_models";
    }
}

// The generator's files are written as every save is: a pipe or a device in place, a link's file
// through it, a link to anything else refused, a full disk failing with the old file kept.
TEST(ProductTable, TheGeneratorWritesDevicesPipesAndLinksWhereTheyLead) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const std::string table = "catalogue/products.json";
    special_targets::expect_kept(out.path().toStdString(), table, [&](const std::string& path) {
        QString error;
        const bool ok = catalogue::write_product_models(
            QString::fromStdString(path.substr(0, path.size() - table.size() - 1)), &error);
        EXPECT_TRUE(ok || error.startsWith(QString::fromStdString(path) + ": ") ||
                    error.contains("File too large"))
            << error.toStdString();
        return ok;
    });
}

QByteArray one_product(const QByteArray& product) {
    return R"({"format": 1, "families": [{"name": "F", "folder": "f", "kind": 1, "products": [)" + product +
           "]}]}";
}

const QByteArray good = R"({"name": "X1", "kind": 1, "model": ":/catalogue/centre_pivot/CPR104.obj",
    "colours": [{"name": "White", "r": 255, "g": 255, "b": 255}], "frames": [[40, 30, 150, 180], [30, 20, 120, 140]],
    "linings": [{"value": 0, "name": "L"}], "sizes": [[780, 1180]], "min_pitch": 15, "max_pitch": 90})";

TEST(ProductTable, DamagedTablesAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        QByteArray json;
        std::size_t families, products;
        const char* message;  // part of the message, empty for none
    } cases[] = {
        {"good", one_product(good), 1, 1, ""},
        {"not json", "{\"format\": 1, \"families\": [", 0, 0, "damaged table"},
        {"not an object", "[1, 2]", 0, 0, "damaged table"},
        {"unknown format", R"({"format": 7, "families": []})", 0, 0, "damaged table"},
        {"unknown kind bits", one_product(QByteArray(good).replace("\"kind\": 1", "\"kind\": 9")), 1, 0,
         "unknown kind bits 0x9"},
        {"missing model", one_product(QByteArray(good).replace("CPR104.obj", "CPR999.obj")), 1, 0,
         "is missing"},
        {"path out of the resources", one_product(QByteArray(good).replace(":/catalogue/", "/etc/../")), 1, 0,
         "bad model path"},
        {"huge size", one_product(QByteArray(good).replace("[780, 1180]", "[780, 1e12]")), 1, 0, "bad size"},
        {"negative frame", one_product(QByteArray(good).replace("[40, 30, 150, 180]", "[40, -30, 150, 180]")),
         1, 0, "bad frame values"},
        {"frame wider than product",
         one_product(QByteArray(good).replace("[40, 30, 150, 180]", "[40, 30, 900, 180]")), 1, 0,
         "frame wider"},
        {"too many linings",
         one_product(QByteArray(good).replace("[{\"value\": 0, \"name\": \"L\"}]",
                                              "[{\"value\":0,\"name\":\"a\"},{\"value\":1,\"name\":\"b\"},"
                                              "{\"value\":2,\"name\":\"c\"},{\"value\":3,\"name\":\"d\"},"
                                              "{\"value\":4,\"name\":\"e\"}]")),
         1, 0, "too many lining"},
        {"no colours",
         one_product(
             QByteArray(good).replace("{\"name\": \"White\", \"r\": 255, \"g\": 255, \"b\": 255}", "")),
         1, 0, "no colours"},
        {"colour out of range", one_product(QByteArray(good).replace("\"r\": 255", "\"r\": 300")), 1, 0,
         "bad colour"},
        {"pitch range reversed",
         one_product(QByteArray(good).replace("\"min_pitch\": 15", "\"min_pitch\": 95")), 1, 0, "bad pitch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString messages;
        const auto table = catalogue::read_products(c.json, &messages);
        ASSERT_EQ(table.size(), c.families);
        if (c.families) {
            EXPECT_EQ(table[0].products.size(), c.products);
        }
        if (*c.message) {
            EXPECT_TRUE(messages.contains(QLatin1String(c.message))) << messages.toStdString();
            EXPECT_EQ(messages.count(QLatin1Char('\n')), 0) << "one message per refusal";
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.toStdString();
        }
    }
}

TEST(ProductTable, TooManyEntriesAreRefused) {
    QByteArray sizes = "[";
    for (int i = 0; i < 65; ++i) sizes += (i ? ",[780,1180]" : "[780,1180]");
    sizes += "]";
    QString messages;
    auto table =
        catalogue::read_products(one_product(QByteArray(good).replace("[[780, 1180]]", sizes)), &messages);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_TRUE(table[0].products.empty());
    EXPECT_TRUE(messages.contains(QLatin1String("too many")));

    QByteArray families = R"({"format": 1, "families": [)";
    for (int i = 0; i < 65; ++i) families += (i ? ",{}" : "{}");
    families += "]}";
    EXPECT_TRUE(catalogue::read_products(families, &messages).empty());
}

}  // namespace
