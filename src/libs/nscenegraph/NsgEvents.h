#pragma once
// Scene-graph events, their listeners and the event queue that delivers them.
//
// Producers make an event with new and hand it to IEventQueue::postEvent, which calls every
// listener registered for the event's type at once, on the posting thread, and then deletes it.

#include <QHash>
#include <QObject>
#include <QSet>
#include <cstdint>
#include <mutex>

#include "NsgGlobal.h"
#include "NsgValues.h"

namespace nsg {

enum class EventType : uint32_t {
    MaterialUpdated = 0,
    MaterialDescriptionChanged = 1,
    ShaderNodeChanged = 2,
    CMFSchemaChanged = 3,
    PaintLayersUpdated = 4,
    ViewportToolStarted = 5,
};

// "MaterialUpdated" ... "ViewportToolStarted"; "Unknown event type" for any other value.
NSG_EXPORT const char* eventTypeString(EventType type);

class NSG_EXPORT Event {
public:
    virtual ~Event();
    Event(const Event&) = default;  // a copy keeps the id of its source
    Event& operator=(const Event&) = default;

    EventType type() const { return type_; }
    uint32_t eventId() const { return eventId_; }

protected:
    // Takes the next id of the process-wide counter.
    explicit Event(EventType type);

private:
    EventType type_;
    uint32_t eventId_;
};

class NSG_EXPORT MaterialUpdatedEvent : public Event {
public:
    explicit MaterialUpdatedEvent(MaterialId id);
    MaterialUpdatedEvent(const MaterialUpdatedEvent&) = default;
    MaterialUpdatedEvent& operator=(const MaterialUpdatedEvent&) = default;
    ~MaterialUpdatedEvent() override;
    MaterialId materialId() const { return materialId_; }

private:
    MaterialId materialId_;
};

class NSG_EXPORT MaterialDescriptionChangedEvent : public Event {
public:
    explicit MaterialDescriptionChangedEvent(MaterialId id);
    MaterialDescriptionChangedEvent(const MaterialDescriptionChangedEvent&) = default;
    MaterialDescriptionChangedEvent& operator=(const MaterialDescriptionChangedEvent&) = default;
    ~MaterialDescriptionChangedEvent() override;
    MaterialId materialId() const { return materialId_; }

private:
    MaterialId materialId_;
};

class NSG_EXPORT ShaderNodeChangedEvent : public Event {
public:
    ShaderNodeChangedEvent(MaterialId material, ShaderNodeId node);
    ShaderNodeChangedEvent(const ShaderNodeChangedEvent&) = default;
    ShaderNodeChangedEvent& operator=(const ShaderNodeChangedEvent&) = default;
    ~ShaderNodeChangedEvent() override;
    MaterialId materialId() const { return materialId_; }
    ShaderNodeId shaderNodeId() const { return shaderNodeId_; }

private:
    MaterialId materialId_;
    ShaderNodeId shaderNodeId_;
};

class NSG_EXPORT CMFSchemaChangedEvent : public Event {
public:
    CMFSchemaChangedEvent();
    CMFSchemaChangedEvent(const CMFSchemaChangedEvent&) = default;
    CMFSchemaChangedEvent& operator=(const CMFSchemaChangedEvent&) = default;
    ~CMFSchemaChangedEvent() override;
};

class NSG_EXPORT PaintLayersUpdatedEvent : public Event {
public:
    explicit PaintLayersUpdatedEvent(vorn::SurfaceId surface);
    PaintLayersUpdatedEvent(const PaintLayersUpdatedEvent&) = default;
    PaintLayersUpdatedEvent& operator=(const PaintLayersUpdatedEvent&) = default;
    ~PaintLayersUpdatedEvent() override;
    vorn::SurfaceId surfaceId() const { return surfaceId_; }

private:
    vorn::SurfaceId surfaceId_;
};

class NSG_EXPORT ViewportToolStartedEvent : public Event {
public:
    // Stored as given; the library does not interpret it.
    enum ToolType : uint32_t {};
    explicit ViewportToolStartedEvent(ToolType tool);
    ViewportToolStartedEvent(const ViewportToolStartedEvent&) = default;
    ViewportToolStartedEvent& operator=(const ViewportToolStartedEvent&) = default;
    ~ViewportToolStartedEvent() override;
    ToolType toolType() const { return toolType_; }

private:
    ToolType toolType_;
};

class NSG_EXPORT IEventListener {
public:
    IEventListener() = default;
    IEventListener(const IEventListener&) = default;
    IEventListener& operator=(const IEventListener&) = default;
    virtual ~IEventListener();
    virtual void onEvent(Event* event) = 0;
};

class NSG_EXPORT IEventQueue : public QObject {
public:
    IEventQueue();
    ~IEventQueue() override;
    // Registers the listener for one more type (a listener may register for several).
    virtual void addListener(IEventListener* listener, EventType type) = 0;
    // Drops the listener with all its types; an unknown listener changes nothing.
    virtual void removeListener(IEventListener* listener) = 0;
    // Takes ownership of the event (made with new), delivers it and deletes it.
    virtual void postEvent(Event* event) = 0;
};

// The scene graph's queue. Listeners may add or remove listeners (themselves included) from
// onEvent: a delivery walks a snapshot and calls a listener only while it is still registered
// for the type. The map is guarded so that events posted by render-queue workers may meet
// registrations made on the GUI thread.
class NSG_EXPORT NEventQueue : public IEventQueue {
public:
    NEventQueue();
    ~NEventQueue() override;
    void addListener(IEventListener* listener, EventType type) override;
    void removeListener(IEventListener* listener) override;
    void postEvent(Event* event) override;

private:
    bool wants(IEventListener* listener, EventType type) const;

    mutable std::recursive_mutex mutex_;
    QHash<IEventListener*, QSet<uint32_t>> listeners_;
};

}  // namespace nsg
