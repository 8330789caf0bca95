/*
 * Turns the JSON product table into families and products, checking each field before it is used.
 * read_products handles the table and its families, and read_product fills one product or returns
 * the reason it cannot be used. A fault in the layout empties the catalogue, a fault in a family
 * drops that family, and a fault in a product drops just that product. products() runs this once
 * on the built-in resource and keeps the result for the rest of the run.
 */
#include "product_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>
#include <QStringList>
#include <cmath>

#include "product_kinds.h"

namespace catalogue {
namespace {

constexpr qsizetype max_table_bytes = 4 * 1024 * 1024;
constexpr qsizetype max_families = 64;
constexpr qsizetype max_products = 256;  // per family
constexpr qsizetype max_list = 64;       // sizes, colours
constexpr qsizetype max_linings = 4;
constexpr int max_mm = 10000;
// The bits 0x8, 0x10 and 0x20 are not in this mask, so a kind such as 0x9 is refused. A new kind
// has to be added here before the table may use it.
constexpr std::uint32_t known_kinds =
    product_kind::roof_window | product_kind::facade_window | product_kind::facade_door |
    product_kind::light_shaft | product_kind::lower_element | product_kind::flat_roof_1 |
    product_kind::vertical_element | product_kind::facade_line_1 | product_kind::facade_line_2 |
    product_kind::furniture | product_kind::flat_roof_2;

const QString table_name = QStringLiteral("products.json");

// Integer field within [lo, hi]; false when missing, not a whole number or out of range.
bool read_int(const QJsonObject& o, const char* key, int lo, int hi, int& out, bool required = true) {
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing optional field leaves out untouched, so the default in the struct stands: without
    // "max_pitch" the limit stays 90. A JSON null is not undefined and fails below.
    if (v.isUndefined()) return !required;
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // Range and wholeness are tested before the cast, because converting a double that does not
    // fit into int is undefined.
    if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return false;
    out = static_cast<int>(d);
    return true;
}

// Reads a text of at most 200 characters. A required text must not be empty, an optional one may
// be. When the length test fails, out has already been overwritten, so callers drop the whole
// entry.
bool read_text(const QJsonObject& o, const char* key, QString& out, bool required = true) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return !required;
    if (!v.isString()) return false;
    out = v.toString();
    return out.size() <= 200 && (!required || !out.isEmpty());
}

// One product; an empty reason means it was read.
QString read_product(const QJsonObject& o, product& p) {
    VuoDBElement& e = p.element;
    if (!read_text(o, "name", e.name) || e.name.size() > 64) return QStringLiteral("no usable name");
    if (!read_text(o, "description", p.description, false)) return QStringLiteral("bad description");
    int kind = 0;
    if (!read_int(o, "kind", 1, 0xFFFF, kind)) return QStringLiteral("bad kind bits");
    if (static_cast<std::uint32_t>(kind) & ~known_kinds)
        return QStringLiteral("unknown kind bits 0x%1").arg(kind, 0, 16);
    e.kind = static_cast<std::uint32_t>(kind);
    const bool furniture = (e.kind & product_kind::furniture) != 0;
    if (!read_int(o, "columns", 1, 4, e.columns, false) || !read_int(o, "rows", 1, 4, e.rows, false))
        return QStringLiteral("bad grid of units");
    if (!read_int(o, "lower_height", 0, max_mm, e.lower_height, false))
        return QStringLiteral("bad lower height");
    // The order of the two limits is tested after both reads, so a lone "min_pitch" is compared
    // with the default maximum of 90.
    if (!read_int(o, "min_pitch", 0, 90, e.min_pitch, false) ||
        !read_int(o, "max_pitch", 0, 90, e.max_pitch, false) || e.min_pitch > e.max_pitch)
        return QStringLiteral("bad pitch range");
    // A missing value, or one that is not a boolean, counts as glazed.
    p.glazed = o.value(QLatin1String("glazed")).toBool(true);
    if (!read_int(o, "max_shaft_length", 1, 100000, p.max_shaft_length, false))
        return QStringLiteral("bad shaft length");
    // The path must stay inside the resources, and the ".obj" ending is what
    // VuoDBElement::model_file replaces to find the "_V22" variant.
    if (!read_text(o, "model", e.model_path) || !e.model_path.startsWith(QLatin1String(":/")) ||
        !e.model_path.endsWith(QLatin1String(".obj")) || e.model_path.contains(QLatin1String("..")))
        return QStringLiteral("bad model path");
    if (!QResource(e.model_path).isValid()) return QStringLiteral("model %1 is missing").arg(e.model_path);

    // toArray gives an empty array for a missing or wrongly typed value, so one test covers these
    // cases as well.
    const QJsonArray colours = o.value(QLatin1String("colours")).toArray();
    if (colours.isEmpty() || colours.size() > max_list) return QStringLiteral("no colours or too many");
    for (const QJsonValue& v : colours) {
        const QJsonObject c = v.toObject();
        product_colour pc;
        if (!read_text(c, "name", pc.name) || !read_int(c, "r", 0, 255, pc.r) ||
            !read_int(c, "g", 0, 255, pc.g) || !read_int(c, "b", 0, 255, pc.b))
            return QStringLiteral("bad colour");
        p.colours.push_back(pc);
    }
    // The first colour is the default; front() is valid because an empty list was refused above.
    e.colour = p.colours.front();

    // Furniture ends here: it has a fixed size in metres, and its frame values, linings and
    // selected size keep their defaults.
    if (furniture) {
        const QJsonArray d = o.value(QLatin1String("dimensions")).toArray();
        if (d.size() != 3) return QStringLiteral("bad dimensions");
        for (int i = 0; i < 3; ++i) {
            // The default of -1 makes an entry that is not a number fail the range test.
            const double v = d[i].toDouble(-1.0);
            if (!std::isfinite(v) || v <= 0.0 || v > 20.0) return QStringLiteral("bad dimensions");
            p.dimensions[i] = static_cast<float>(v);
        }
        return {};
    }

    // The outer index is the generation by which VuoDBElement::frame() picks its values, so the
    // order of the two entries matters.
    const QJsonArray frames = o.value(QLatin1String("frames")).toArray();
    if (frames.size() != 2) return QStringLiteral("frame values for two generations needed");
    for (int g = 0; g < 2; ++g) {
        const QJsonArray f = frames[g].toArray();
        if (f.size() != 4) return QStringLiteral("bad frame values");
        int values[4];
        for (int i = 0; i < 4; ++i) {
            const double v = f[i].toDouble(-1.0);
            if (!std::isfinite(v) || v != std::floor(v) || v < 0 || v > 1000)
                return QStringLiteral("bad frame values");
            values[i] = static_cast<int>(v);
        }
        // The order follows frame_values: [40, 50, 90, 100] means insets of 40 and 50 and glass
        // reductions of 90 and 100, width before height.
        e.frames[g] = {values[0], values[1], values[2], values[3]};
    }

    const QJsonArray linings = o.value(QLatin1String("linings")).toArray();
    if (linings.size() > max_linings) return QStringLiteral("too many lining choices");
    for (const QJsonValue& v : linings) {
        lining_choice l;
        if (!read_int(v.toObject(), "value", 0, 16, l.value) || !read_text(v.toObject(), "name", l.name))
            return QStringLiteral("bad lining choice");
        p.linings.push_back(l);
    }
    // Other kinds may come without linings; their lining_value then stays 0.
    if ((e.kind & product_kind::roof_window) && p.linings.empty()) return QStringLiteral("no lining choice");
    if (!p.linings.empty()) e.lining_value = p.linings.front().value;

    // The presence of "sizes" decides how the size is chosen. An empty p.sizes later tells the
    // dialog to show entry boxes, so an empty list in the table is refused rather than stored.
    if (o.contains(QLatin1String("sizes"))) {
        const QJsonArray sizes = o.value(QLatin1String("sizes")).toArray();
        if (sizes.isEmpty() || sizes.size() > max_list) return QStringLiteral("no sizes or too many");
        for (const QJsonValue& v : sizes) {
            const QJsonArray s = v.toArray();
            // A pair of the wrong length becomes -1 and fails the range test below.
            const double w = s.size() == 2 ? s[0].toDouble(-1.0) : -1.0,
                         h = s.size() == 2 ? s[1].toDouble(-1.0) : -1.0;
            if (!(w >= 1 && w <= max_mm && h >= 1 && h <= max_mm) || w != std::floor(w) || h != std::floor(h))
                return QStringLiteral("bad size");
            p.sizes.emplace_back(static_cast<int>(w), static_cast<int>(h));
        }
        e.selected_width = p.sizes.front().first;
        e.selected_height = p.sizes.front().second;
    } else {
        const QJsonObject r = o.value(QLatin1String("size_range")).toObject();
        // Besides each value being in range, min <= default <= max must hold in both directions,
        // since the dialog uses these values as the limits and start of its entry boxes. With
        // widths 500 to 2400 a default of 400 is refused.
        if (!read_int(r, "min_width", 1, max_mm, p.min_width) ||
            !read_int(r, "max_width", 1, max_mm, p.max_width) ||
            !read_int(r, "min_height", 1, max_mm, p.min_height) ||
            !read_int(r, "max_height", 1, max_mm, p.max_height) ||
            !read_int(r, "width", 1, max_mm, p.default_width) ||
            !read_int(r, "height", 1, max_mm, p.default_height) || p.min_width > p.max_width ||
            p.min_height > p.max_height || p.default_width < p.min_width || p.default_width > p.max_width ||
            p.default_height < p.min_height || p.default_height > p.max_height)
            return QStringLiteral("bad size range");
        if (!read_int(o, "interior_distance", 0, max_mm, e.interior_distance, false))
            return QStringLiteral("bad interior distance");
        e.selected_width = p.default_width;
        e.selected_height = p.default_height;
    }
    for (int g = 0; g < 2; ++g) {
        const VuoDBElement::frame_values& f = e.frames[g];
        const int smallest_w = p.sizes.empty() ? p.min_width : p.sizes.front().first;
        if (f.glass_width_reduction >= smallest_w * e.columns || f.width_inset >= smallest_w)
            return QStringLiteral("frame wider than the product");
    }
    return {};
}

// The text goes through "%s" because names from the table may contain percent signs, which would
// otherwise be read as format codes.
void report(const QString& text, QStringList& log) {
    qWarning("%s", qPrintable(text));
    log << text;
}

}  // namespace

std::vector<product_family> read_products(const QByteArray& json, QString* messages) {
    QStringList log;
    std::vector<product_family> out;
    // All returns go through here, so *messages is also overwritten, with an empty string, when
    // there is nothing to report.
    auto finish = [&]() {
        if (messages) *messages = log.join(QLatin1Char('\n'));
        return out;
    };
    // Tested before parsing, so an oversized table never reaches the parser.
    if (json.size() > max_table_bytes) {
        report(QStringLiteral("%1: the table is too large; the catalogue is empty").arg(table_name), log);
        return finish();
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Reading before the error check is harmless: after a failed parse the document is empty and
    // so is this array.
    const QJsonArray families = doc.object().value(QLatin1String("families")).toArray();
    // A missing "format" reads as 0 and is refused like any other number than 1.
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        doc.object().value("format").toInt() != 1 || families.size() > max_families) {
        report(QStringLiteral("%1: damaged table (%2); the catalogue is empty")
                   .arg(table_name, error.error != QJsonParseError::NoError
                                        ? error.errorString()
                                        : QStringLiteral("unexpected layout")),
               log);
        return finish();
    }
    for (const QJsonValue& fv : families) {
        const QJsonObject fo = fv.toObject();
        product_family f;
        int kind = 0;
        const QJsonArray products = fo.value(QLatin1String("products")).toArray();
        if (!read_text(fo, "name", f.name) || !read_text(fo, "folder", f.folder) ||
            !read_int(fo, "kind", 1, 0xFFFF, kind) || (static_cast<std::uint32_t>(kind) & ~known_kinds) ||
            products.size() > max_products) {
            report(QStringLiteral("%1: family \"%2\" is damaged; left out").arg(table_name, f.name), log);
            continue;
        }
        f.kind = static_cast<std::uint32_t>(kind);
        // family_offered goes by the kind bits, not by this flag.
        f.furniture = fo.value(QLatin1String("furniture")).toBool(false);
        for (const QJsonValue& pv : products) {
            // A fresh product each round, so nothing read for a refused one carries over to the
            // next.
            product p;
            const QString reason = read_product(pv.toObject(), p);
            if (!reason.isEmpty()) {
                report(QStringLiteral("%1: product \"%2\" of \"%3\": %4; left out")
                           .arg(table_name, pv.toObject().value("name").toString(), f.name, reason),
                       log);
                continue;
            }
            f.products.push_back(std::move(p));
        }
        // A family stays in the list even when all its products were left out.
        out.push_back(std::move(f));
    }
    return finish();
}

// The table is built on the first call and never changes or moves afterwards. The dialog relies on
// this: it keeps pointers to families and products and compares products by address. A failed read
// is kept as well and not tried again.
const std::vector<product_family>& products() {
    static const std::vector<product_family> table = [] {
        const QResource r(QStringLiteral(":/catalogue/products.json"));
        if (!r.isValid()) {
            qWarning("%s", "products.json: the product table is missing; the catalogue is empty");
            return std::vector<product_family>{};
        }
        return read_products(r.uncompressedData());
    }();
    return table;
}

}  // namespace catalogue
