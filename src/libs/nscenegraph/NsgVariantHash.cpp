#include "NsgVariantHash.h"

#include <QHash>

#include "NsgHash.h"
#include "NsgVariant.h"

namespace nsg {

namespace {

template <typename T>
T readValue(const Variant& v) {
    T value{};
    v.get(&value);
    return value;
}

uint64_t hashText(const QString& s) {
    return static_cast<uint64_t>(qHash(s, size_t(0)));
}

uint64_t hashRgb(const NColor& c) {
    const NColor::Float3 rgb = c.toRgb();
    return hash_floats(rgb.data(), 3);
}

uint64_t hashTriple(const vornColor& c) {
    const float v[3] = {c.r, c.g, c.b};
    return hash_floats(v, 3);
}

uint64_t valueHash(const Variant& v) {
    switch (v.type()) {
        case Type::Boolean: {
            const unsigned char b = readValue<bool>(v) ? 1 : 0;
            return hash_fnv(&b, 1);
        }
        case Type::Integer:
            return hash_int(readValue<int>(v));
        case Type::IntegerList: {
            uint64_t g = 0;
            for (int x : readValue<QList<int>>(v)) g = hash_combine(g, hash_int(x));
            return g;
        }
        case Type::Float:
            return hash_float(readValue<float>(v));
        case Type::Float2:
            return hash_vornVector2f(readValue<vornVector2f>(v));
        case Type::Float3:
            return hash_vornVectorf(readValue<vornVectorf>(v));
        case Type::Double:
            return hash_double(readValue<double>(v));
        case Type::Double3:
            return hash_vornVector(readValue<vornVector>(v));
        case Type::String:
            return hashText(readValue<QString>(v));
        case Type::StringList: {
            uint64_t g = 0;
            for (const QString& s : readValue<QList<QString>>(v)) g = hash_combine(g, hashText(s));
            return g;
        }
        case Type::FilePath:
            return hashText(readValue<FilePath>(v).toString());
        case Type::Matrix: {
            const vornMatrix m = readValue<vornMatrix>(v);
            uint64_t g = 16;
            for (double e : m.e) g = hash_combine(g, hash_double(e));
            return g;
        }
        case Type::Color: {
            const Color c = readValue<Color>(v);
            uint64_t g = 0;
            for (int i = 0; i < c.nColors(); ++i) g = hash_combine(g, hashRgb(c.getColor(i)));
            return g;
        }
        case Type::ColorAlpha: {
            const vornColor_rgba c = readValue<ColorAlpha>(v).rgba();
            const float f[4] = {c.r, c.g, c.b, c.a};
            return hash_floats(f, 4);
        }
        case Type::FloatArray: {
            uint64_t g = 0;
            for (float x : readValue<FloatArray>(v)) g = hash_combine(g, hash_float(x));
            return g;
        }
        case Type::ColorGradient: {
            const ColorGradient gradient = readValue<ColorGradient>(v);
            uint64_t g = gradient.getNStops();
            for (const ColorGradientStop& s : gradient.getStops()) {
                const vornColor_rgba c = s.getColor();
                const float f[4] = {c.r, c.g, c.b, c.a};
                uint64_t h = hash_floats(f, 4);
                h = hash_combine(h, hash_float(s.getLocation()));
                h = hash_combine(h, hash_float(s.getSlopeLeft()));
                h = hash_combine(h, hash_float(s.getSlopeRight()));
                g = hash_combine(g, h);
            }
            return g;
        }
        case Type::AnimationCurve: {
            const AnimationCurve curve = readValue<AnimationCurve>(v);
            uint64_t g = curve.keys().size();
            for (const vorn::AnimationKey& k : curve.keys()) {
                uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(k.type)));
                h = hash_combine(h, hash_vornVector2f(k.position));
                h = hash_combine(h, hash_vornVector2f(k.in));
                h = hash_combine(h, hash_vornVector2f(k.out));
                g = hash_combine(g, h);
            }
            return g;
        }
        case Type::AxaltaColor: {
            const AxaltaColor a = readValue<AxaltaColor>(v);
            uint64_t g = 0;
            g = hash_combine(g, hashTriple(a.getA()));
            g = hash_combine(g, hashTriple(a.getB()));
            g = hash_combine(g, hashTriple(a.getC()));
            return g;
        }
        case Type::WeavePattern:
            return readValue<WeavePattern>(v).hash();
        case Type::Enumerable: {
            uint64_t g = 0;
            for (const auto& item : readValue<Enumerable>(v)) g = hash_combine(g, hashText(item.second));
            return g;
        }
        default:
            return 0;
    }
}

}  // namespace

uint64_t hash_variant(const Variant* v) {
    if (!v) return 0;
    const uint64_t t = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v->type())));
    return hash_combine(t, valueHash(*v));
}

}  // namespace nsg
