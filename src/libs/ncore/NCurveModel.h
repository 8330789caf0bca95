#pragma once
// Curve models as the curve editors see them: a list of vertices, each with a position and up to
// two tangent points, read and written by datum, and the curve itself as a painter path. Editors
// keep no curve data of their own; they hold vertex handles, which follow the model's vertex list
// as vertices come and go.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <cstddef>
#include <functional>
#include <memory>

#include "NCoreGlobal.h"

// What a vertex datum is: the vertex position, its two tangent points (all three QPointF in curve
// units), and one datum that is no point.
enum NVertexData { NVertexPosition = 0, NVertexTangent1 = 1, NVertexTangent2 = 2, NVertexOther = 3 };

class NCORE_EXPORT NCurveModel : public QObject {
    Q_OBJECT
public:
    // Handed to setVertexData by an editor: how lengths in curve units look on its screen.
    class NCORE_EXPORT ViewTransform {
    public:
        virtual ~ViewTransform();
        // `vector` rescaled so that its length on screen equals that of `reference`.
        virtual QPointF scaleToViewLength(const QPointF& vector, const QPointF& reference) const = 0;
    };

    explicit NCurveModel(QObject* parent = nullptr);
    ~NCurveModel() override;

    virtual int vertexCount() const = 0;
    virtual bool vertexHasData(int index, NVertexData datum) = 0;
    virtual QVariant vertexData(int index, NVertexData datum) = 0;
    // Writes the datum and emits changed(); the transform may be null.
    virtual void setVertexData(int index, NVertexData datum, const QVariant& value,
                               const ViewTransform* transform) = 0;
    // The curve in curve units; `rect` the shown section, or a null rectangle for all of it.
    virtual QPainterPath paintCurve(const QRectF& rect) = 0;
    // The base answers a null rectangle.
    virtual QRectF boundingRect();
    // Requests a new vertex at x; what the model makes of it is its own business.
    virtual void addVertex(float x) = 0;
    virtual void removeVertex(int index) = 0;

signals:
    void changed();
    void vertexRemoved(int index);
    void vertexAdded(int index);
    // The whole curve was replaced: every vertex handle must be rebuilt.
    void hardReset();
};

// One vertex of a model. Copies share the index object, which the model's persistent vertex
// handler keeps current; the empty handle is invalid.
class NCORE_EXPORT NVertexHandle {
public:
    NVertexHandle() = default;
    NVertexHandle(NCurveModel* model, std::shared_ptr<int> index);

    // The model is alive and the index is set and not negative.
    bool isValid() const;
    NCurveModel* model() const { return model_.data(); }
    int index() const { return index_ ? *index_ : -1; }

    QVariant data(NVertexData datum) const;
    bool hasData(NVertexData datum) const;
    void setData(NVertexData datum, const QVariant& value, const NCurveModel::ViewTransform* transform) const;
    void remove() const;

    // The same live model (or both without one) and the same index object.
    bool operator==(const NVertexHandle& other) const;
    bool operator!=(const NVertexHandle& other) const { return !(*this == other); }
    std::size_t hash() const;

private:
    QPointer<NCurveModel> model_;
    std::shared_ptr<int> index_;
};

NCORE_EXPORT size_t qHash(const NVertexHandle& handle, size_t seed = 0);

template <>
struct std::hash<NVertexHandle> {
    std::size_t operator()(const NVertexHandle& handle) const noexcept { return handle.hash(); }
};

Q_DECLARE_METATYPE(NVertexHandle)

// One handle per current vertex of a model, kept in step with the model's vertexAdded,
// vertexRemoved and hardReset. A child of the model.
class NCORE_EXPORT NPersistentVertexHandler : public QObject {
    Q_OBJECT
public:
    explicit NPersistentVertexHandler(NCurveModel* model);

    using const_iterator = QList<NVertexHandle>::const_iterator;
    const_iterator begin() const { return handles_.cbegin(); }
    const_iterator end() const { return handles_.cend(); }
    int size() const { return static_cast<int>(handles_.size()); }
    NVertexHandle at(int index) const { return handles_.value(index); }

signals:
    void vertexAdded(NVertexHandle handle);
    void vertexRemoved(NVertexHandle handle);

private:
    void onAdded(int index);
    void onRemoved(int index);
    void rebuild();
    // Sets the shared indices from `from` on to their list positions.
    void renumber(int from);

    QPointer<NCurveModel> model_;
    QList<NVertexHandle> handles_;
    QList<std::shared_ptr<int>> indices_;
};

// One point datum of a vertex (empty for the datum that is no point).
class NCORE_EXPORT NCurvePointHandle {
public:
    NCurvePointHandle() = default;
    NCurvePointHandle(const NVertexHandle& handle, NVertexData datum);

    bool isEmpty() const { return !handle_.model() && handle_.index() < 0; }
    const NVertexHandle& handle() const { return handle_; }
    NVertexData datum() const { return datum_; }
    QPointF data() const;
    void setData(const QPointF& point, const NCurveModel::ViewTransform* transform) const;

private:
    NVertexHandle handle_;
    NVertexData datum_ = NVertexOther;
};
