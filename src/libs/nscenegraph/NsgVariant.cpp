/*
 * Implements the owning holders, the factory that makes one from a type code, and the text output.
 * Values travel through untyped pointers, so the type code is what keeps them matched: copyTo
 * compares codes before calling the target's set(), and printing picks the C++ type to read from
 * the code. cloneValue combines the factory and copyTo. A new value type needs its name, factory
 * case and instantiation here; without a print case it shows just its name and brackets.
 */
#include "NsgVariant.h"

#include <QDir>
#include <ostream>

namespace nsg {

namespace {

template <typename T>
T detachedForCopy(const T& v) {
    return v;
}
// A colour handed to another holder is a private copy, so the two never share colour storage.
template <>
Color detachedForCopy<Color>(const Color& v) {
    return v.detachedClone();
}
// A specialization applies to its exact type, so the one for Color would not be picked here and
// the primary template would return a plain copy.
template <>
ColorAlpha detachedForCopy<ColorAlpha>(const ColorAlpha& v) {
    return ColorAlpha(v.detachedClone());
}

// T must be the type that v.type() stands for, because get() writes through an untyped pointer. If
// the holder writes nothing, as a PointerVariant bound to null does, the result is the
// value-initialized T.
template <typename T>
T readValue(const Variant& v) {
    T value{};
    v.get(&value);
    return value;
}

}  // namespace

const char* typeName(Type type) {
    // There is no default label, so compilers that warn about unhandled enumerators can point out
    // a code without a name. Numbers cast to Type from outside the table reach the return at the
    // end.
    switch (type) {
        case Type::Null:
            return "Null";
        case Type::Boolean:
            return "Boolean";
        case Type::Integer:
            return "Integer";
        case Type::IntegerList:
            return "IntegerList";
        case Type::Float:
            return "Float";
        case Type::Float2:
            return "Float2";
        case Type::Float3:
            return "Float3";
        case Type::Double:
            return "Double";
        case Type::Double3:
            return "Double3";
        case Type::String:
            return "String";
        case Type::StringList:
            return "StringList";
        case Type::FilePath:
            return "FilePath";
        case Type::Matrix:
            return "Matrix";
        case Type::Color:
            return "Color";
        case Type::ColorAlpha:
            return "ColorAlpha";
        case Type::FloatArray:
            return "FloatArray";
        case Type::ColorGradient:
            return "ColorGradient";
        case Type::AnimationCurve:
            return "AnimationCurve";
        case Type::AxaltaColor:
            return "AxaltaColor";
        case Type::WeavePattern:
            return "WeavePattern";
        case Type::Enumerable:
            return "Enumerable";
        case Type::Node:
            return "Node";
        case Type::ShaderBase:
            return "ShaderBase";
        case Type::ShaderSurface:
            return "ShaderSurface";
        case Type::ShaderLabel:
            return "ShaderLabel";
        case Type::ShaderBump:
            return "ShaderBump";
        case Type::ShaderGeometry:
            return "ShaderGeometry";
        case Type::ShaderUv:
            return "ShaderUv";
    }
    return "(invalid type)";
}

// On Windows "a/b" is kept as "a\b", so paths that differ only in separators compare equal there;
// on other platforms the text stays as it is.
FilePath::FilePath(const QString& path) : path_(QDir::toNativeSeparators(path)) {}

// ---- Variant

Variant::~Variant() = default;

// A plain Variant is the Null holder: it refuses writes, leaves read targets untouched and copies
// to nothing.
Type Variant::type() const {
    return Type::Null;
}

bool Variant::set(const void*) {
    return false;
}

void Variant::get(void*) const {}

bool Variant::copyTo(Variant&) const {
    return false;
}

Variant* Variant::cloneValue() const {
    Variant* clone = makeVariant(type());
    // The answer is ignored on purpose, since false can also mean "no change": cloning a float 0
    // writes 0 over the default 0, and the clone is already right. Through the virtual type() and
    // copyTo(), cloning a PointerVariant<float> gives an owning ValueVariant<float>.
    if (clone) copyTo(*clone);
    return clone;
}

// ---- ValueVariant

template <typename T>
ValueVariant<T>::ValueVariant() : value_() {}

template <typename T>
ValueVariant<T>::ValueVariant(const T& value) : value_(value) {}

// Uses T's own copy constructor; unlike copyTo, it does not detach colours first.
template <typename T>
ValueVariant<T>::ValueVariant(const ValueVariant& other) : Variant(other), value_(other.value_) {}

template <typename T>
ValueVariant<T>::ValueVariant(ValueVariant&& other) noexcept
    : Variant(other), value_(std::move(other.value_)) {}

template <typename T>
ValueVariant<T>& ValueVariant<T>::operator=(const ValueVariant& other) {
    if (this != &other) value_ = other.value_;
    return *this;
}

template <typename T>
ValueVariant<T>& ValueVariant<T>::operator=(ValueVariant&& other) noexcept {
    // Moving a holder onto itself could leave the value in a moved-from state, hence the check.
    if (this != &other) value_ = std::move(other.value_);
    return *this;
}

template <typename T>
ValueVariant<T>::~ValueVariant() = default;

template <typename T>
Type ValueVariant<T>::type() const {
    return TypeOf<T>::value;
}

template <typename T>
bool ValueVariant<T>::set(const void* value) {
    if (!value) return false;
    const T& v = *static_cast<const T*>(value);
    // An equal value is not stored: writing -0 over a float +0 answers false and keeps +0. A NaN
    // equals nothing, so each write of a float NaN is stored and answers true.
    if (equals<T>(value_, v)) return false;
    value_ = v;
    return true;
}

template <typename T>
void ValueVariant<T>::get(void* target) const {
    T* t = static_cast<T*>(target);
    // A null target is ignored, and so is the holder's own storage, which would only be assigned
    // to itself.
    if (t && t != &value_) *t = value_;
}

template <typename T>
bool ValueVariant<T>::copyTo(Variant& target) const {
    if (target.type() != type()) return false;
    const T v = detachedForCopy<T>(value_);
    // The answer is the target's, so false has two meanings: another type, or a target that
    // already held an equal value. The pointer refers to a local, so set() must copy the value
    // before it returns.
    return target.set(&v);
}

// The header declares these as extern templates and the bodies are visible only here, so a holder
// type missing from this list fails at link time.
template class ValueVariant<bool>;
template class ValueVariant<int>;
template class ValueVariant<QList<int>>;
template class ValueVariant<float>;
template class ValueVariant<vornVector2f>;
template class ValueVariant<vornVectorf>;
template class ValueVariant<double>;
template class ValueVariant<vornVector>;
template class ValueVariant<QString>;
template class ValueVariant<QList<QString>>;
template class ValueVariant<FilePath>;
template class ValueVariant<vornMatrix>;
template class ValueVariant<Color>;
template class ValueVariant<ColorAlpha>;
template class ValueVariant<FloatArray>;
template class ValueVariant<ColorGradient>;
template class ValueVariant<AnimationCurve>;
template class ValueVariant<AxaltaColor>;
template class ValueVariant<WeavePattern>;
template class ValueVariant<Enumerable>;

Variant* makeVariant(Type type) {
    switch (type) {
        case Type::Boolean:
            return new ValueVariant<bool>(false);
        case Type::Integer:
            return new ValueVariant<int>(0);
        case Type::IntegerList:
            return new ValueVariant<QList<int>>();
        case Type::Float:
            return new ValueVariant<float>(0.0f);
        case Type::Float2:
            return new ValueVariant<vornVector2f>(vornVector2f{0.0f, 0.0f});
        case Type::Float3:
            return new ValueVariant<vornVectorf>(vornVectorf(0.0f, 0.0f, 0.0f));
        case Type::Double:
            return new ValueVariant<double>(0.0);
        case Type::Double3:
            return new ValueVariant<vornVector>(vornVector(0.0, 0.0, 0.0));
        case Type::String:
            return new ValueVariant<QString>();
        case Type::StringList:
            return new ValueVariant<QList<QString>>();
        case Type::FilePath:
            return new ValueVariant<FilePath>();
        // Starts as the identity, so a new matrix holder describes a transform that changes
        // nothing.
        case Type::Matrix: {
            vornMatrix m;
            m.make_identity();
            return new ValueVariant<vornMatrix>(m);
        }
        case Type::Color:
            return new ValueVariant<Color>(Color(vornColor(0.0f, 0.0f, 0.0f)));
        case Type::ColorAlpha:
            // Black with alpha 1.
            return new ValueVariant<ColorAlpha>(ColorAlpha(0.0f, 0.0f, 0.0f, 1.0f));
        case Type::FloatArray:
            return new ValueVariant<FloatArray>();
        case Type::ColorGradient:
            return new ValueVariant<ColorGradient>();
        case Type::AnimationCurve:
            return new ValueVariant<AnimationCurve>();
        case Type::AxaltaColor:
            return new ValueVariant<AxaltaColor>();
        case Type::WeavePattern:
            return new ValueVariant<WeavePattern>();
        case Type::Enumerable:
            return new ValueVariant<Enumerable>();
        // cloneValue passes this null on to its caller, so a bound vornShader* cannot be cloned.
        default:
            return nullptr;
    }
}

// ---- printing

namespace {

std::ostream& printUtf8(std::ostream& os, const QString& s) {
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid while it is written. Output stops at the first null character in the text.
    return os << s.toUtf8().constData();
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Variant& v) {
    switch (v.type()) {
        case Type::Boolean:
            return os << readValue<bool>(v);
        case Type::Integer:
            return os << readValue<int>(v);
        case Type::IntegerList: {
            const QList<int> list = readValue<QList<int>>(v);
            // Eight numbers are still written out, as in "1, 2, 3"; nine give "9 elements". An
            // empty list prints nothing.
            if (list.size() > 8) return os << list.size() << " elements";
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (i) os << ", ";
                os << list[i];
            }
            return os;
        }
        case Type::Float:
            return os << readValue<float>(v);
        case Type::Double:
            return os << readValue<double>(v);
        case Type::Float2: {
            const auto p = readValue<vornVector2f>(v);
            return os << "<" << p.x << ", " << p.y << ">";
        }
        case Type::Float3: {
            const auto p = readValue<vornVectorf>(v);
            return os << "<" << p.x << ", " << p.y << ", " << p.z << ">";
        }
        case Type::Double3: {
            const auto p = readValue<vornVector>(v);
            return os << "<" << p.x << ", " << p.y << ", " << p.z << ">";
        }
        case Type::String:
            // The opening quote is written while the arguments are evaluated, so it comes before
            // the text. Quotes inside the text are not escaped.
            return printUtf8(os << '"', readValue<QString>(v)) << '"';
        case Type::StringList:
            // Gives the count alone, even for short lists.
            return os << readValue<QList<QString>>(v).size() << " elements";
        case Type::FilePath:
            return printUtf8(os << '"', readValue<FilePath>(v).toString()) << '"';
        case Type::Color: {
            const Color c = readValue<Color>(v);
            const NColor::Float3 rgb = c.getActive().toRgb();
            return os << "RGB(" << rgb[0] << ", " << rgb[1] << ", " << rgb[2] << ")";
        }
        case Type::ColorAlpha: {
            const vornColor_rgba c = readValue<ColorAlpha>(v).rgba();
            return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
        }
        default:
            // Types without a case above print no value: a matrix gives "Matrix()", a plain
            // Variant "Null()".
            return os << typeName(v.type()) << "()";
    }
}

}  // namespace nsg
