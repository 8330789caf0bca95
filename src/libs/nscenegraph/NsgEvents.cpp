/*
 * Builds the scene graph's events and delivers them synchronously to registered listeners. Each
 * event class passes its own EventType to the Event base, which draws an id from a process-wide
 * counter. NEventQueue maps each listener to the set of types it wants; postEvent() copies the
 * listeners under the lock, then asks wants() again just before each call. The event is gone once
 * postEvent() returns, so a listener must not keep the pointer.
 */
#include "NsgEvents.h"

#include <QDebug>
#include <QList>
#include <array>
#include <atomic>
#include <memory>

namespace nsg {

namespace {
// Ids are handed out in construction order; atomic because render-queue workers make events too.
std::atomic<uint32_t> nextEventId{0};
}  // namespace

const char* eventTypeString(EventType type) {
    // The enum value is the index, so the names must stay in the order of EventType, and a new
    // type needs a name here and a larger array size.
    static const std::array<const char*, 6> names = {"MaterialUpdated",    "MaterialDescriptionChanged",
                                                     "ShaderNodeChanged",  "CMFSchemaChanged",
                                                     "PaintLayersUpdated", "ViewportToolStarted"};
    const auto index = static_cast<uint32_t>(type);
    return index < names.size() ? names[index] : "Unknown event type";
}

// fetch_add returns the old value, so the first event gets id 0; the counter wraps to 0 after 2^32
// events.
Event::Event(EventType type) : type_(type), eventId_(nextEventId.fetch_add(1)) {}
Event::~Event() = default;

MaterialUpdatedEvent::MaterialUpdatedEvent(MaterialId id)
    : Event(EventType::MaterialUpdated), materialId_(id) {}
MaterialUpdatedEvent::~MaterialUpdatedEvent() = default;

MaterialDescriptionChangedEvent::MaterialDescriptionChangedEvent(MaterialId id)
    : Event(EventType::MaterialDescriptionChanged), materialId_(id) {}
MaterialDescriptionChangedEvent::~MaterialDescriptionChangedEvent() = default;

ShaderNodeChangedEvent::ShaderNodeChangedEvent(MaterialId material, ShaderNodeId node)
    : Event(EventType::ShaderNodeChanged), materialId_(material), shaderNodeId_(node) {}
ShaderNodeChangedEvent::~ShaderNodeChangedEvent() = default;

CMFSchemaChangedEvent::CMFSchemaChangedEvent() : Event(EventType::CMFSchemaChanged) {}
CMFSchemaChangedEvent::~CMFSchemaChangedEvent() = default;

PaintLayersUpdatedEvent::PaintLayersUpdatedEvent(vorn::SurfaceId surface)
    : Event(EventType::PaintLayersUpdated), surfaceId_(surface) {}
PaintLayersUpdatedEvent::~PaintLayersUpdatedEvent() = default;

ViewportToolStartedEvent::ViewportToolStartedEvent(ToolType tool)
    : Event(EventType::ViewportToolStarted), toolType_(tool) {}
ViewportToolStartedEvent::~ViewportToolStartedEvent() = default;

IEventListener::~IEventListener() = default;

IEventQueue::IEventQueue() : QObject(nullptr) {}
IEventQueue::~IEventQueue() = default;

NEventQueue::NEventQueue() = default;
NEventQueue::~NEventQueue() = default;

void NEventQueue::addListener(IEventListener* listener, EventType type) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The first registration creates the listener's set; repeating a type changes nothing.
    listeners_[listener].insert(static_cast<uint32_t>(type));
}

void NEventQueue::removeListener(IEventListener* listener) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    listeners_.remove(listener);
}

bool NEventQueue::wants(IEventListener* listener, EventType type) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The pointer is only looked up, not dereferenced, so one that was removed and destroyed after
    // the snapshot is simply not found.
    auto it = listeners_.constFind(listener);
    return it != listeners_.constEnd() && it->contains(static_cast<uint32_t>(type));
}

void NEventQueue::postEvent(Event* event) {
    if (!event) return;
    // Ownership is taken before anything else can fail, so the event is deleted even if a listener
    // throws.
    std::unique_ptr<Event> owned(event);
    qDebug() << "nsg event:" << eventTypeString(event->type());
    QList<IEventListener*> snapshot;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // QHash gives its keys in no defined order, so listeners must not count on one. A listener
        // added during the delivery first hears the next event.
        snapshot = listeners_.keys();
    }
    // The lock is not held while a listener runs: it may post, add or remove in turn.
    for (IEventListener* listener : snapshot)
        if (wants(listener, event->type())) listener->onEvent(event);
}

}  // namespace nsg
