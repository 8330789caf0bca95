// A client of the delivered scene-graph library: public headers and the shared library only.
// Builds a parameter of every value type, writes a value through it and prints its hash.

#include <cinttypes>
#include <cstdio>

#include "NsgParameter.h"
#include "NsgVariantHash.h"

using namespace nsg;

namespace {

template <typename T>
bool write(Parameter& p, const T& value) {
    return p.setValue(value);
}

bool writeValue(Parameter& p) {
    switch (p.type()) {
        case Type::Boolean:
            return write(p, true);
        case Type::Integer:
            return write(p, 42);
        case Type::IntegerList:
            return write(p, QList<int>{1, 2, 3});
        case Type::Float:
            return write(p, 0.5f);
        case Type::Float2:
            return write(p, vornVector2f{1.0f, 2.0f});
        case Type::Float3:
            return write(p, vornVectorf(1.0f, 2.0f, 3.0f));
        case Type::Double:
            return write(p, 2.25);
        case Type::Double3:
            return write(p, vornVector(1.0, 2.0, 3.0));
        case Type::String:
            return write(p, QString("text"));
        case Type::StringList:
            return write(p, QList<QString>{"a", "b"});
        case Type::FilePath:
            return write(p, FilePath(QString("dir/file.ior")));
        case Type::Matrix: {
            vornMatrix m;
            m.e[12] = 3.0;
            return write(p, m);
        }
        case Type::Color:
            return write(p, Color(0.2f, 0.4f, 0.6f));
        case Type::ColorAlpha:
            return write(p, ColorAlpha(0.2f, 0.4f, 0.6f, 0.5f));
        case Type::FloatArray:
            return write(p, FloatArray{400.0f, 1.5f, 0.1f});
        case Type::ColorGradient: {
            ColorGradient g;
            g.addColorStop({1.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f);
            g.addColorStop({0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0.0f, 0.0f);
            return write(p, g);
        }
        case Type::AnimationCurve: {
            AnimationCurve c;
            c.insertKey(0.5f);
            return write(p, c);
        }
        case Type::AxaltaColor: {
            const double a[3] = {50.0, 40.0, 30.0}, b[3] = {10.0, 10.0, 10.0}, c[3] = {1.0, 0.5, -0.5};
            return write(p, AxaltaColor(a, b, c));
        }
        case Type::WeavePattern:
            return write(p, WeavePattern::makeSatin(5, 2));
        case Type::Enumerable: {
            Enumerable e{{0, "low"}, {1, "high"}};
            e.setSelection(1);
            return write(p, e);
        }
        default:
            return false;
    }
}

}  // namespace

int main() {
    int failures = 0;
    for (int code = 1; code <= 20; ++code) {
        Parameter p(Parameter::Builder(QString("p%1").arg(code), "P").type(Type(code)));
        const bool written = p.isValid() && writeValue(p);
        if (!written) ++failures;
        std::printf("%d %s %d %016" PRIx64 "\n", code, typeName(p.type()), written ? 1 : 0,
                    hash_variant(p.variant()));
    }
    return failures == 0 ? 0 : 1;
}
