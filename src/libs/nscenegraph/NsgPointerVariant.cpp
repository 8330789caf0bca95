/*
 * Reads and writes go through a pointer to storage kept elsewhere, and a null pointer turns them
 * into no-ops that answer false. The template bodies stay here, so a bound type is usable only
 * when it is instantiated at the end.
 */
#include "NsgPointerVariant.h"

namespace nsg {

namespace {

template <typename T>
bool differs(const T& a, const T& b) {
    return !(a == b);
}
template <>
bool differs<float>(const float& a, const float& b) {
    return !(a == b);  // IEEE: a NaN always differs
}
template <>
bool differs<Enumerable>(const Enumerable& a, const Enumerable& b) {
    return !equals(a, b);  // the options; the selection does not count
}

}  // namespace

template <typename T>
PointerVariant<T>::~PointerVariant() = default;

template <typename T>
Type PointerVariant<T>::type() const {
    return TypeOf<T>::value;
}

template <typename T>
bool PointerVariant<T>::set(const void* value) {
    if (!value || !value_) return false;
    const T& v = *static_cast<const T*>(value);
    // Compared before the assignment, since afterwards both sides would match. Writing the same
    // options with selection 2 over selection 0 stores the 2 and still answers false.
    const bool changed = differs(*value_, v);
    *value_ = v;
    return changed;
}

template <typename T>
void PointerVariant<T>::get(void* target) const {
    if (target && value_) *static_cast<T*>(target) = *value_;
}

template <typename T>
bool PointerVariant<T>::copyTo(Variant& target) const {
    if (!value_ || target.type() != type()) return false;
    return target.set(value_);
}

template class PointerVariant<float>;
template class PointerVariant<vornShader*>;
template class PointerVariant<bool>;
template class PointerVariant<Color>;
template class PointerVariant<Enumerable>;
template class PointerVariant<QString>;

}  // namespace nsg
