/*
 * Small value types shared by the parameter holders, together with equals(), which decides whether
 * a write counts as a change. The generic equals() uses the type's own ==, and the specializations
 * cover types that need a field, element or byte comparison. Ids with different tags do not
 * convert implicitly into each other, although they all wrap the same kind of word.
 */
#pragma once
// Ids, enumerables, float arrays, the scene graph's creation record and the exact equality
// family used to tell whether a parameter value changed.

#include <QList>
#include <QString>
#include <cstring>
#include <utility>

#include "NsgColor.h"
#include "NsgGlobal.h"
#include "NsgGradient.h"
#include "vorn/color.h"
#include "vorn/matrix.h"
#include "vorn/values.h"
#include "vorn/vector.h"

class vornRT_api;
class NTaskQueue;
class NUndoStack;

namespace nsg {

// A 32-bit id; all bits set means "no id".
template <typename Tag>
class IdValue {
public:
    IdValue() = default;
    // Implicit, so a plain number can be passed where an id is expected. 0 is a valid id; only
    // 0xFFFFFFFF is not.
    IdValue(unsigned int v) : value_(v) {}
    bool isValid() const { return value_ != 0xFFFFFFFFu; }
    unsigned int toUint() const { return value_; }
    bool operator==(const IdValue& o) const { return value_ == o.value_; }
    bool operator!=(const IdValue& o) const { return value_ != o.value_; }
    // Orders by the raw word, so "no id" sorts after each valid id.
    bool operator<(const IdValue& o) const { return value_ < o.value_; }
    bool operator<=(const IdValue& o) const { return value_ <= o.value_; }
    bool operator>(const IdValue& o) const { return value_ > o.value_; }
    bool operator>=(const IdValue& o) const { return value_ >= o.value_; }

protected:
    unsigned int value_ = 0xFFFFFFFFu;
};

class MaterialId : public IdValue<struct MaterialTag> {
public:
    MaterialId() = default;
    MaterialId(unsigned int v) : IdValue(v) {}
    MaterialId(vorn::MaterialId v) : IdValue(static_cast<unsigned int>(v)) {}
    vorn::MaterialId toVorn() const { return static_cast<vorn::MaterialId>(value_); }
    operator vorn::MaterialId() const { return toVorn(); }
};
using ShaderNodeId = IdValue<struct ShaderNodeTag>;
using ShaderEdgeId = IdValue<struct ShaderEdgeTag>;
static_assert(sizeof(MaterialId) == 4 && sizeof(ShaderNodeId) == 4, "ids are one 32-bit word");

// A list of number and text options plus a selection number. The selection is stored as given: it
// is neither checked against the options nor adjusted when they change.
class Enumerable : public QList<std::pair<int, QString>> {
public:
    using Base = QList<std::pair<int, QString>>;
    using Base::Base;
    Enumerable() = default;
    Enumerable(const Enumerable&) = default;
    // The cast moves just the list part; the selection is copied, so the source keeps its number.
    Enumerable(Enumerable&& o) noexcept : Base(std::move(static_cast<Base&>(o))), selection_(o.selection_) {}
    Enumerable& operator=(const Enumerable&) = default;
    Enumerable& operator=(Enumerable&& o) noexcept {
        Base::operator=(std::move(static_cast<Base&>(o)));
        selection_ = o.selection_;
        return *this;
    }
    int getSelection() const { return selection_; }
    void setSelection(int s) { selection_ = s; }

private:
    int selection_ = 0;
};

class FloatArray : public QList<float> {
public:
    using QList<float>::QList;
    FloatArray() = default;
};

// Carries borrowed pointers into ISceneGraph::create and frees none of them.
struct SceneGraphPars {
    vornRT_api* rtApi = nullptr;
    void* materialContext = nullptr;
    NTaskQueue* taskQueue = nullptr;
    NUndoStack* undoStack = nullptr;
};

// Exact equality: floats as IEEE numbers (NaN equals nothing, +0 equals -0), no tolerance.
template <typename T>
bool equals(const T& a, const T& b) {
    return a == b;
}

template <>
inline bool equals<vornColor_rgba>(const vornColor_rgba& a, const vornColor_rgba& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

template <>
inline bool equals<vornVector2f>(const vornVector2f& a, const vornVector2f& b) {
    return a.x == b.x && a.y == b.y;
}

template <>
inline bool equals<Enumerable>(const Enumerable& a, const Enumerable& b) {
    // Order counts: the options (0, "a"), (1, "b") differ from the same two swapped. Comparing
    // sizes first keeps b[i] within range.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || a[i].second != b[i].second) return false;
    return true;
}

// Same length and the same bytes: +0 and -0 differ, identical NaNs are equal.
template <>
inline bool equals<FloatArray>(const FloatArray& a, const FloatArray& b) {
    // Two empty arrays are equal without reaching memcmp, which must not be given null pointers
    // even for a length of zero.
    return a.size() == b.size() &&
           (a.isEmpty() || std::memcmp(a.constData(), b.constData(), sizeof(float) * size_t(a.size())) == 0);
}

template <>
inline bool equals<QList<int>>(const QList<int>& a, const QList<int>& b) {
    return a.size() == b.size() &&
           (a.isEmpty() || std::memcmp(a.constData(), b.constData(), sizeof(int) * size_t(a.size())) == 0);
}

}  // namespace nsg
