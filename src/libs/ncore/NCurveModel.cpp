#include "NCurveModel.h"

#include "NSoftAssert.h"

NCurveModel::ViewTransform::~ViewTransform() = default;

NCurveModel::NCurveModel(QObject* parent) : QObject(parent) {}

NCurveModel::~NCurveModel() = default;

QRectF NCurveModel::boundingRect() {
    return QRectF();
}

NVertexHandle::NVertexHandle(NCurveModel* model, std::shared_ptr<int> index)
    : model_(model), index_(std::move(index)) {}

bool NVertexHandle::isValid() const {
    return !model_.isNull() && index_ && *index_ >= 0;
}

QVariant NVertexHandle::data(NVertexData datum) const {
    if (!N_SOFT_ASSERT(isValid())) return QVariant();
    return model_->vertexData(*index_, datum);
}

bool NVertexHandle::hasData(NVertexData datum) const {
    if (!N_SOFT_ASSERT(isValid())) return false;
    return model_->vertexHasData(*index_, datum);
}

void NVertexHandle::setData(NVertexData datum, const QVariant& value,
                            const NCurveModel::ViewTransform* transform) const {
    if (!N_SOFT_ASSERT(isValid())) return;
    model_->setVertexData(*index_, datum, value, transform);
}

void NVertexHandle::remove() const {
    if (!N_SOFT_ASSERT(isValid())) return;
    model_->removeVertex(*index_);
}

bool NVertexHandle::operator==(const NVertexHandle& other) const {
    return model_.data() == other.model_.data() && index_.get() == other.index_.get();
}

std::size_t NVertexHandle::hash() const {
    const std::size_t a = std::hash<const void*>()(model_.data());
    const std::size_t b = std::hash<const void*>()(index_.get());
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

size_t qHash(const NVertexHandle& handle, size_t seed) {
    return ::qHash(static_cast<quint64>(handle.hash()), seed);
}

NPersistentVertexHandler::NPersistentVertexHandler(NCurveModel* model) : QObject(model), model_(model) {
    if (!model) return;
    connect(model, &NCurveModel::vertexAdded, this, &NPersistentVertexHandler::onAdded);
    connect(model, &NCurveModel::vertexRemoved, this, &NPersistentVertexHandler::onRemoved);
    connect(model, &NCurveModel::hardReset, this, &NPersistentVertexHandler::rebuild);
    rebuild();
}

void NPersistentVertexHandler::renumber(int from) {
    for (int i = from; i < indices_.size(); ++i) *indices_[i] = i;
}

void NPersistentVertexHandler::onAdded(int index) {
    if (index < 0 || index > indices_.size()) {
        // Out of step with the model: start again from what it holds now.
        rebuild();
        return;
    }
    auto shared = std::make_shared<int>(index);
    const NVertexHandle handle(model_.data(), shared);
    indices_.insert(index, shared);
    handles_.insert(index, handle);
    renumber(index + 1);
    emit vertexAdded(handle);
}

void NPersistentVertexHandler::onRemoved(int index) {
    if (index < 0 || index >= indices_.size()) {
        rebuild();
        return;
    }
    const NVertexHandle handle = handles_.takeAt(index);
    *indices_.takeAt(index) = -1;
    renumber(index);
    emit vertexRemoved(handle);
}

void NPersistentVertexHandler::rebuild() {
    for (const std::shared_ptr<int>& index : indices_) *index = -1;
    indices_.clear();
    handles_.clear();
    const int count = model_ ? model_->vertexCount() : 0;
    for (int i = 0; i < count; ++i) {
        auto shared = std::make_shared<int>(i);
        indices_.append(shared);
        handles_.append(NVertexHandle(model_.data(), shared));
    }
}

NCurvePointHandle::NCurvePointHandle(const NVertexHandle& handle, NVertexData datum)
    : handle_(datum == NVertexOther ? NVertexHandle() : handle), datum_(datum) {}

QPointF NCurvePointHandle::data() const {
    return handle_.data(datum_).toPointF();
}

void NCurvePointHandle::setData(const QPointF& point, const NCurveModel::ViewTransform* transform) const {
    handle_.setData(datum_, QVariant(point), transform);
}
