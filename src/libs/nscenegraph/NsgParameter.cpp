/*
 * Builds parameters and gives typed access to their shared data. A Builder collects the settings,
 * and the Parameter constructor moves its value holder into a new ParameterData, takes limits from
 * the annotation and settles the flags. After that, handles only forward to this block, so a
 * change through one copy shows in the others. Values pass through getp and setp as untyped
 * pointers, which is why the public accessors compare types first.
 */
#include "NsgParameter.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>

#include "NsgNumberText_p.h"

namespace nsg {

namespace {
// The constructor handles these bits as plain integers, since the Flag enum has no names for them.
constexpr uint32_t kConnectionBit = 0x200;
constexpr uint32_t kConnectionShownBit = 0x800;
constexpr uint32_t kConnectionOnlyBit = 0x1000;

// Truncation toward zero, clamped to the int range (infinite limits are common in hints).
int toIntLimit(float v) {
    // NaN fails both comparisons below, and casting it to int is undefined, so it is caught first.
    if (std::isnan(v)) return 0;
    // float(INT_MAX) rounds up to 2147483648, which no int can hold, so equality must clamp too.
    // Values within the range lose their fraction: 7.9 gives 7 and -7.9 gives -7.
    if (v >= float(INT_MAX)) return INT_MAX;
    if (v <= float(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}
}  // namespace

// ---- Builder

Parameter::Builder::Builder(const QString& name, const QString& displayName)
    : name_(name), displayName_(displayName) {}
Parameter::Builder::Builder(Builder&&) noexcept = default;
Parameter::Builder& Parameter::Builder::operator=(Builder&&) noexcept = default;
Parameter::Builder::~Builder() = default;

Parameter::Builder& Parameter::Builder::type(Type t) {
    type_ = t;
    return *this;
}

// The holder's type replaces one set earlier, while a type() call made afterwards wins. A null
// holder replaces the whole flag set with Invalid, and a later flags() call would wipe that mark.
// Setting a second holder frees the first.
Parameter::Builder& Parameter::Builder::value(Variant* holder) {
    value_.reset(holder);
    if (holder)
        type_ = holder->type();
    else
        flags_ = Flags(Invalid);
    return *this;
}

Parameter::Builder& Parameter::Builder::limits(float minimum, float maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    hasLimits_ = true;
    return *this;
}

Parameter::Builder& Parameter::Builder::quantity(Quantity q) {
    quantity_ = q;
    return *this;
}

Parameter::Builder& Parameter::Builder::toolTip(const QString& text) {
    toolTip_ = text;
    return *this;
}

Parameter::Builder& Parameter::Builder::annotation(const char* text) {
    annotation_ = text;
    return *this;
}

// Replaces the set as a whole. The enabled state is kept apart and added by the constructor, so
// enabled(false) does not clear an Enabled bit passed in here.
Parameter::Builder& Parameter::Builder::flags(Flags f) {
    flags_ = f;
    return *this;
}

Parameter::Builder& Parameter::Builder::enabled(bool on) {
    enabled_ = on;
    return *this;
}

// ---- Parameter

ParameterData::~ParameterData() {
    // The block is the holder's only owner, so the holder goes when the last handle lets go of the
    // block.
    delete value;
}

Parameter::Parameter() = default;
Parameter::Parameter(QSharedPointer<ParameterData> data) : d_(std::move(data)) {}
Parameter::Parameter(const Parameter& other) = default;
Parameter& Parameter::operator=(const Parameter& other) = default;
Parameter::~Parameter() = default;

Parameter::Parameter(const Builder& b) : d_(new ParameterData) {
    ParameterData& d = *d_;
    d.name = b.name_;
    d.displayName = b.displayName_;
    d.toolTip = b.toolTip_;
    d.annotation = b.annotation_;
    // Taking the holder out of a const builder works because the field is mutable. A second
    // parameter from the same builder finds it empty and gets a fresh value from makeVariant
    // below, unless it is pure.
    d.value = b.value_.release();
    d.type = b.type_;
    d.flags = b.flags_;
    d.quantity = b.quantity_;
    if (b.enabled_) d.flags |= Enabled;
    d.hasLimits = b.hasLimits_;
    d.minimum = b.minimum_;
    d.maximum = b.maximum_;

    // Limits set on the builder take precedence over the hint. Both numbers must be found;
    // otherwise the parameter has no limits.
    if (!d.hasLimits && d.annotation) {
        if (const char* hint = std::strstr(d.annotation, "-limits")) {
            float v[2];
            if (detail::scanHint(hint, "-limits,", v, 2) == 2) {
                d.minimum = v[0];
                d.maximum = v[1];
                d.hasLimits = true;
            }
        }
    }
    d.modified = false;

    uint32_t bits = uint32_t(d.flags.toInt());
    // Pure implies the connection bit, and that bit implies the shown bit: Enabled with Pure,
    // 0x410, becomes 0x610 and then 0xE10. Types ordered after ShaderBase are forced to be pure,
    // so the order of the Type values matters here.
    if (bits & Pure) bits |= kConnectionBit;
    if (int32_t(d.type) > int32_t(Type::ShaderBase)) bits |= uint32_t(Pure) | kConnectionBit;
    if (bits & kConnectionBit) bits |= kConnectionShownBit;
    d.flags = Flags::fromInt(bits);

    // A pure parameter may go without a value. Any other gets a new one for its type, and is
    // invalid if makeVariant has none to offer.
    if (!(bits & Pure) && !d.value) {
        d.value = makeVariant(d.type);
        if (!d.value) d.flags |= Invalid;
    }
    // The connection-only bit is kept only together with the connection bit.
    if ((d.flags.toInt() & kConnectionOnlyBit) && !(d.flags.toInt() & kConnectionBit))
        d.flags = Flags::fromInt(d.flags.toInt() & ~kConnectionOnlyBit);
}

// This getter and those below accept a null handle and answer an empty or default value; the
// setters then do nothing.
QString Parameter::name() const {
    return d_ ? d_->name : QString();
}
QString Parameter::displayName() const {
    return d_ ? d_->displayName : QString();
}
QString Parameter::toolTip() const {
    return d_ ? d_->toolTip : QString();
}
Type Parameter::type() const {
    return d_ ? d_->type : Type::Null;
}
Parameter::Flags Parameter::flags() const {
    return d_ ? d_->flags : Flags();
}
Quantity Parameter::quantity() const {
    return d_ ? d_->quantity : Quantity::Numeric;
}
void Parameter::setQuantity(Quantity q) {
    if (d_) d_->quantity = q;
}
QVariant Parameter::metaData() const {
    return d_ ? d_->metaData : QVariant();
}
void Parameter::setMetaData(const QVariant& value) {
    if (d_) d_->metaData = value;
}
bool Parameter::isModified() const {
    return d_ && d_->modified;
}

bool Parameter::isValid() const {
    return d_ && !d_->flags.testFlag(Invalid);
}
bool Parameter::isPure() const {
    return d_ && d_->flags.testFlag(Pure);
}
bool Parameter::isEnabled() const {
    return d_ && d_->flags.testFlag(Enabled);
}

// NoFlag needs its own case: the mask test would be true for it whatever bits are set.
bool Parameter::hasFlag(Flag f) const {
    const uint32_t bits = uint32_t(flags().toInt());
    if (f == NoFlag) return bits == 0;
    return (bits & uint32_t(f)) == uint32_t(f);
}

// Asks for all the given bits, so an empty set always matches. containsFlags asks for at least
// one, so an empty set never does. With 0x410 set, a query for 0x4010 fails here but succeeds
// there.
bool Parameter::hasFlags(Flags f) const {
    return (flags() & f) == f;
}

bool Parameter::containsFlags(Flags f) const {
    return (flags() & f).toInt() != 0;
}

// Both overloads leave the outputs untouched when they answer false, and each serves exactly one
// type: an Integer parameter has no float limits, nor a Float one int limits.
bool Parameter::limits(int& minimum, int& maximum) const {
    if (!d_ || !d_->hasLimits || d_->type != Type::Integer) return false;
    minimum = toIntLimit(d_->minimum);
    maximum = toIntLimit(d_->maximum);
    return true;
}

bool Parameter::limits(float& minimum, float& maximum) const {
    if (!d_ || !d_->hasLimits || d_->type != Type::Float) return false;
    minimum = d_->minimum;
    maximum = d_->maximum;
    return true;
}

// The range comes from the annotation alone, not from limits(). "-spin" is tried first and must
// have all three numbers, though the step is not returned; an incomplete one ends the search
// without trying "-range".
bool Parameter::sliderRange(float& minimum, float& maximum) const {
    if (!isValid() || d_->type != Type::Float || !d_->annotation) return false;
    if (const char* spin = std::strstr(d_->annotation, "-spin")) {
        float v[3];  // minimum, maximum, step
        if (detail::scanHint(spin, "-spin,", v, 3) != 3) return false;
        minimum = v[0];
        maximum = v[1];
        return true;
    }
    if (const char* range = std::strstr(d_->annotation, "-range")) {
        float v[2];
        if (detail::scanHint(range, "-range,", v, 2) != 2) return false;
        minimum = v[0];
        maximum = v[1];
        return true;
    }
    return false;
}

// The closing dash is part of the match, so an annotation that ends in "-kelvin" does not count.
bool Parameter::useKelvin() const {
    return isValid() && d_->annotation && std::strstr(d_->annotation, "-kelvin-") != nullptr;
}

// getp writes through an untyped pointer, so each type needs a local of exactly its own class
// before the result becomes a Color.
Color Parameter::getColor() const {
    if (!d_) return Color();
    if (d_->type == Type::Color) {
        Color c;
        getp(&c);
        return c;
    }
    if (d_->type != Type::ColorAlpha) return Color();
    ColorAlpha c;
    getp(&c);
    return c;
}

const Variant* Parameter::variant() const {
    return d_ ? d_->value : nullptr;
}

bool Parameter::setColor(const Color& color) {
    if (!d_) return false;
    if (d_->type == Type::Color) return setp(&color);
    if (d_->type != Type::ColorAlpha) return false;
    const NColor::Float3 rgb = color.getActive().toRgb();
    vornColor_rgba c;
    c.r = rgb[0], c.g = rgb[1], c.b = rgb[2], c.a = 1.0f;
    const ColorAlpha opaque(c);
    return setp(&opaque);
}

// Typed access goes by the holder's own type, not the declared one, because the holder decides
// what is copied through the untyped pointer. Without a holder this is Null.
Type Parameter::holderType() const {
    return d_ && d_->value ? d_->value->type() : Type::Null;
}

void Parameter::getp(void* target) const {
    if (d_ && d_->value) d_->value->get(target);
}

// The modified mark is set only when the holder reports a change, so writing an equal value does
// not mark the parameter.
bool Parameter::setp(const void* value) {
    if (!d_ || !d_->value || !d_->value->set(value)) return false;
    d_->modified = true;
    return true;
}

std::ostream& operator<<(std::ostream& os, const Parameter& p) {
    const ParameterData* d = p.data();
    if (!d) return os << "Parameter()";
    os << "Parameter('" << d->name.toUtf8().constData() << "', " << typeName(d->type) << " ";
    // Purity is tested first, so a pure parameter prints "(pure)" even if it holds a value.
    if (p.isPure())
        os << "(pure)";
    else if (d->value)
        os << *d->value;
    else
        os << "(no value)";
    return os << ")";
}

}  // namespace nsg
