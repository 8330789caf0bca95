#pragma once
// A named, typed, user-editable setting of a shader node, material or brush. Parameters are cheap
// handles: copies share one ParameterData, so a write through one copy is seen through all.

#include <QFlags>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <iosfwd>
#include <memory>

#include "NsgGlobal.h"
#include "NsgVariant.h"
#include "Quantity.h"

namespace nsg {

class ParameterData;

class NSG_EXPORT Parameter {
public:
    enum Flag : uint32_t {
        NoFlag = 0,
        Enabled = 0x10,
        // 0x200, 0x800 and 0x1000 are connection bits kept for the shader editor.
        Pure = 0x400,
        Invalid = 0x4000,
    };
    Q_DECLARE_FLAGS(Flags, Flag)
    static constexpr int HighestFlagBit = 21;

    class NSG_EXPORT Builder {
    public:
        Builder(const QString& name, const QString& displayName);
        Builder(Builder&&) noexcept;
        Builder& operator=(Builder&&) noexcept;
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;
        ~Builder();

        Builder& type(Type t);
        // Takes ownership; the parameter built from this builder owns the holder, so one builder
        // hands a holder to one parameter only. A null holder makes the parameter invalid.
        Builder& value(Variant* holder);
        Builder& limits(float minimum, float maximum);
        Builder& quantity(Quantity q);
        Builder& toolTip(const QString& text);
        // The text is not copied: it must outlive every parameter built from it.
        Builder& annotation(const char* text);
        Builder& flags(Flags f);
        Builder& enabled(bool on);

    private:
        friend class Parameter;
        Type type_ = Type::Null;
        const char* annotation_ = nullptr;
        Quantity quantity_ = Quantity::Numeric;
        Flags flags_;
        bool enabled_ = true;
        QString name_, displayName_, toolTip_;
        mutable std::unique_ptr<Variant> value_;
        bool hasLimits_ = false;
        float minimum_ = 0.0f, maximum_ = 0.0f;
    };

    Parameter();
    explicit Parameter(const Builder& builder);
    explicit Parameter(QSharedPointer<ParameterData> data);
    Parameter(const Parameter& other);
    Parameter& operator=(const Parameter& other);
    ~Parameter();

    QString name() const;
    QString displayName() const;
    QString toolTip() const;
    Type type() const;
    Flags flags() const;
    Quantity quantity() const;
    void setQuantity(Quantity q);
    QVariant metaData() const;
    void setMetaData(const QVariant& value);
    bool isModified() const;

    bool isValid() const;
    bool isPure() const;
    bool isEnabled() const;
    bool hasFlag(Flag f) const;
    bool hasFlags(Flags f) const;
    bool containsFlags(Flags f) const;

    bool limits(int& minimum, int& maximum) const;
    bool limits(float& minimum, float& maximum) const;
    bool sliderRange(float& minimum, float& maximum) const;
    bool useKelvin() const;

    // Only for Color and ColorAlpha parameters.
    Color getColor() const;
    // Only for colour parameters: a ColorAlpha parameter takes the active entry as an opaque
    // colour. Answers whether the value changed.
    bool setColor(const Color& color);

    bool hasType(Type t) const { return type() == t; }
    bool isColorType() const { return type() == Type::Color || type() == Type::ColorAlpha; }
    bool isNull() const { return !isValid(); }

    // Typed access: false when the parameter has no value or T is not its type. setValue answers
    // whether the value changed (and then marks the parameter modified).
    template <typename T>
    bool getValue(T& target) const {
        return holderType() == TypeOf<T>::value && (getp(&target), true);
    }
    template <typename T>
    bool setValue(const T& value) {
        return holderType() == TypeOf<T>::value && setp(&value);
    }

    const Variant* variant() const;
    const ParameterData* data() const { return d_.data(); }

private:
    Type holderType() const;
    void getp(void* target) const;
    bool setp(const void* value);
    QSharedPointer<ParameterData> d_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Parameter::Flags)

class NSG_EXPORT ParameterData {
public:
    ParameterData() = default;
    ParameterData(const ParameterData&) = delete;  // it owns its holder
    ParameterData& operator=(const ParameterData&) = delete;
    virtual ~ParameterData();

    QString name;
    QString displayName;
    QString toolTip;
    Type type = Type::Null;
    bool modified = false;
    Quantity quantity = Quantity::Numeric;
    Variant* value = nullptr;
    bool hasLimits = false;
    float minimum = 0.0f;
    float maximum = 0.0f;
    Parameter::Flags flags;
    const char* annotation = nullptr;
    QVariant metaData;
};

NSG_EXPORT std::ostream& operator<<(std::ostream& os, const Parameter& p);

}  // namespace nsg
