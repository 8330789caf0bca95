#pragma once
// Value holders that refer to a value kept elsewhere (an item of a renderer parameter edit or a
// member of the object that made the parameter): editing the parameter edits that storage in
// place. The holder never owns or deletes the value, which must outlive it.

#include <QString>

#include "NsgGlobal.h"
#include "NsgValues.h"
#include "NsgVariant.h"

class vornShader;

namespace nsg {

template <typename T>
class NSG_EXPORT PointerVariant : public Variant {
public:
    explicit PointerVariant(T* value) : value_(value) {}
    ~PointerVariant() override;

    Type type() const override;
    // Always stores the value; answers whether it differed from the bound one.
    bool set(const void* value) override;
    void get(void* target) const override;
    // The target's answer for the bound value; false for a target of another type.
    bool copyTo(Variant& target) const override;

    T* pointer() const { return value_; }

private:
    T* value_;
};

extern template class NSG_EXPORT PointerVariant<float>;
extern template class NSG_EXPORT PointerVariant<vornShader*>;
extern template class NSG_EXPORT PointerVariant<bool>;
extern template class NSG_EXPORT PointerVariant<Color>;
extern template class NSG_EXPORT PointerVariant<Enumerable>;
extern template class NSG_EXPORT PointerVariant<QString>;

}  // namespace nsg
