#pragma once
// Typed value holders of scene-graph parameters. A holder reports its value type, copies its value
// in and out through untyped pointers and tells whether a write changed anything (by the type's
// exact equality, see nsg::equals). ValueVariant<T> owns its value.

#include <QList>
#include <QString>
#include <cstdint>
#include <iosfwd>

#include "NsgAnimationCurve.h"
#include "NsgColor.h"
#include "NsgGlobal.h"
#include "NsgGradient.h"
#include "NsgValues.h"
#include "NsgWeavePattern.h"
#include "vorn/matrix.h"

class vornShader;

namespace nsg {

enum class Type : int32_t {
    Null = 0,
    Boolean = 1,
    Integer = 2,
    IntegerList = 3,
    Float = 4,
    Float2 = 5,
    Float3 = 6,
    Double = 7,
    Double3 = 8,
    String = 9,
    StringList = 10,
    FilePath = 11,
    Matrix = 12,
    Color = 13,
    ColorAlpha = 14,
    FloatArray = 15,
    ColorGradient = 16,
    AnimationCurve = 17,
    AxaltaColor = 18,
    WeavePattern = 19,
    Enumerable = 20,
    Node = 0x1000,
    ShaderBase = 0x10000,
    ShaderSurface = 0x10001,
    ShaderLabel = 0x10002,
    ShaderBump = 0x10003,
    ShaderGeometry = 0x10004,
    ShaderUv = 0x10005,
};

// The display name of a type code; "(invalid type)" for codes outside the table.
NSG_EXPORT const char* typeName(Type type);

// A file path, kept with the platform's native separators.
class NSG_EXPORT FilePath {
public:
    FilePath() = default;
    explicit FilePath(const QString& path);
    QString toString() const { return path_; }
    bool operator==(const FilePath& o) const { return path_ == o.path_; }
    bool operator!=(const FilePath& o) const { return path_ != o.path_; }

private:
    QString path_;
};

// The type code of each value type a holder can carry.
template <typename T>
struct TypeOf;
#define NSG_TYPE_OF(T, code)                      \
    template <>                                   \
    struct TypeOf<T> {                            \
        static constexpr Type value = Type::code; \
    };
NSG_TYPE_OF(bool, Boolean)
NSG_TYPE_OF(int, Integer)
NSG_TYPE_OF(QList<int>, IntegerList)
NSG_TYPE_OF(float, Float)
NSG_TYPE_OF(vornVector2f, Float2)
NSG_TYPE_OF(vornVectorf, Float3)
NSG_TYPE_OF(double, Double)
NSG_TYPE_OF(vornVector, Double3)
NSG_TYPE_OF(QString, String)
NSG_TYPE_OF(QList<QString>, StringList)
NSG_TYPE_OF(nsg::FilePath, FilePath)
NSG_TYPE_OF(vornMatrix, Matrix)
NSG_TYPE_OF(nsg::Color, Color)
NSG_TYPE_OF(nsg::ColorAlpha, ColorAlpha)
NSG_TYPE_OF(nsg::FloatArray, FloatArray)
NSG_TYPE_OF(nsg::ColorGradient, ColorGradient)
NSG_TYPE_OF(nsg::AnimationCurve, AnimationCurve)
NSG_TYPE_OF(nsg::AxaltaColor, AxaltaColor)
NSG_TYPE_OF(nsg::WeavePattern, WeavePattern)
NSG_TYPE_OF(nsg::Enumerable, Enumerable)
NSG_TYPE_OF(vornShader*, ShaderBase)
#undef NSG_TYPE_OF

class NSG_EXPORT Variant {
public:
    Variant() = default;
    Variant(const Variant&) {}
    Variant& operator=(const Variant&) { return *this; }
    virtual ~Variant();

    virtual Type type() const;
    // value points to a value of the holder's own type (the pointer type is not checked: use
    // setValue where the type is not certain); true when the held value changed, false for null.
    virtual bool set(const void* value);
    // target points to an existing value of the holder's own type.
    virtual void get(void* target) const;
    // Writes the held value into a holder of the same type; false (nothing written) when the
    // target holds another type.
    virtual bool copyTo(Variant& target) const;

    // A new owning holder with a copy of the value (the caller owns it), or null for types without
    // a value holder.
    Variant* cloneValue() const;

    // Typed access: false (nothing done) when T is not the holder's type.
    template <typename T>
    bool setValue(const T& value) {
        return type() == TypeOf<T>::value && set(&value);
    }
    template <typename T>
    bool getValue(T& target) const {
        if (type() != TypeOf<T>::value) return false;
        get(&target);
        return true;
    }
};

template <typename T>
class NSG_EXPORT ValueVariant : public Variant {
public:
    ValueVariant();
    explicit ValueVariant(const T& value);
    ValueVariant(const ValueVariant& other);
    ValueVariant(ValueVariant&& other) noexcept;
    ValueVariant& operator=(const ValueVariant& other);
    ValueVariant& operator=(ValueVariant&& other) noexcept;
    ~ValueVariant() override;

    Type type() const override;
    bool set(const void* value) override;
    void get(void* target) const override;
    bool copyTo(Variant& target) const override;

    const T& value() const { return value_; }

private:
    T value_;
};

extern template class NSG_EXPORT ValueVariant<bool>;
extern template class NSG_EXPORT ValueVariant<int>;
extern template class NSG_EXPORT ValueVariant<QList<int>>;
extern template class NSG_EXPORT ValueVariant<float>;
extern template class NSG_EXPORT ValueVariant<vornVector2f>;
extern template class NSG_EXPORT ValueVariant<vornVectorf>;
extern template class NSG_EXPORT ValueVariant<double>;
extern template class NSG_EXPORT ValueVariant<vornVector>;
extern template class NSG_EXPORT ValueVariant<QString>;
extern template class NSG_EXPORT ValueVariant<QList<QString>>;
extern template class NSG_EXPORT ValueVariant<FilePath>;
extern template class NSG_EXPORT ValueVariant<vornMatrix>;
extern template class NSG_EXPORT ValueVariant<Color>;
extern template class NSG_EXPORT ValueVariant<ColorAlpha>;
extern template class NSG_EXPORT ValueVariant<FloatArray>;
extern template class NSG_EXPORT ValueVariant<ColorGradient>;
extern template class NSG_EXPORT ValueVariant<AnimationCurve>;
extern template class NSG_EXPORT ValueVariant<AxaltaColor>;
extern template class NSG_EXPORT ValueVariant<WeavePattern>;
extern template class NSG_EXPORT ValueVariant<Enumerable>;

// A new holder of the type with its default value (caller owns it); null for Null, Node, the
// shader kinds and unknown codes.
NSG_EXPORT Variant* makeVariant(Type type);

// Diagnostic text of the held value.
NSG_EXPORT std::ostream& operator<<(std::ostream& os, const Variant& v);

}  // namespace nsg
