#include <gtest/gtest.h>

#include <functional>

#include "NsgEvents.h"
#include "scene_graph_support.h"

using namespace nsg;
using nsg_test::DebugLog;
using nsg_test::RecordingListener;

namespace {

// A listener that runs an action from inside onEvent, then records the event.
class ActingListener : public RecordingListener {
public:
    std::function<void()> action;
    void onEvent(Event* event) override {
        RecordingListener::onEvent(event);
        if (action) action();
    }
};

// Counts its destructions, to see that the queue deletes what it was given.
class CountedEvent : public MaterialUpdatedEvent {
public:
    explicit CountedEvent(int* deleted) : MaterialUpdatedEvent(MaterialId(3u)), deleted_(deleted) {}
    ~CountedEvent() override { ++*deleted_; }

private:
    int* deleted_;
};

}  // namespace

TEST(Events, ListenerHearsOnlyItsTypes) {
    NEventQueue queue;
    RecordingListener listener;
    queue.addListener(&listener, EventType::MaterialUpdated);
    queue.addListener(&listener, EventType::PaintLayersUpdated);
    queue.addListener(&listener, EventType::PaintLayersUpdated);  // again: no second delivery
    queue.postEvent(new PaintLayersUpdatedEvent(17));
    queue.postEvent(new CMFSchemaChangedEvent());
    const auto heard = listener.heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].type, EventType::PaintLayersUpdated);
    EXPECT_EQ(heard[0].payload, 17u);

    queue.removeListener(&listener);
    queue.postEvent(new PaintLayersUpdatedEvent(18));
    EXPECT_EQ(listener.count(), 1u);
    queue.removeListener(&listener);  // harmless
    queue.removeListener(nullptr);
}

TEST(Events, IdsAreConsecutiveAndCopiesKeepThem) {
    const MaterialUpdatedEvent a(MaterialId(1u));
    const ShaderNodeChangedEvent b(MaterialId(1u), ShaderNodeId(2u));
    EXPECT_EQ(b.eventId(), a.eventId() + 1);
    const ShaderNodeChangedEvent copy(b);
    EXPECT_EQ(copy.eventId(), b.eventId());
    EXPECT_EQ(copy.type(), EventType::ShaderNodeChanged);
    EXPECT_EQ(copy.shaderNodeId(), ShaderNodeId(2u));
    PaintLayersUpdatedEvent assigned(1);
    assigned = PaintLayersUpdatedEvent(9);
    EXPECT_EQ(assigned.surfaceId(), 9u);
    EXPECT_EQ(assigned.eventId(), b.eventId() + 2);  // made after 1: the assigned one has 9's id
}

TEST(Events, TypeNames) {
    const char* names[] = {"MaterialUpdated",  "MaterialDescriptionChanged", "ShaderNodeChanged",
                           "CMFSchemaChanged", "PaintLayersUpdated",         "ViewportToolStarted"};
    for (uint32_t t = 0; t < 6; ++t) EXPECT_STREQ(eventTypeString(static_cast<EventType>(t)), names[t]);
    EXPECT_STREQ(eventTypeString(static_cast<EventType>(6)), "Unknown event type");
    EXPECT_STREQ(eventTypeString(static_cast<EventType>(0xFFFFFFFFu)), "Unknown event type");
    EXPECT_EQ(ViewportToolStartedEvent(static_cast<ViewportToolStartedEvent::ToolType>(42)).type(),
              EventType::ViewportToolStarted);
}

TEST(Events, EveryPostIsLoggedAndUnwantedEventsAreDeleted) {
    NEventQueue queue;
    int deleted = 0;
    DebugLog log;
    queue.postEvent(new CountedEvent(&deleted));
    queue.postEvent(new CMFSchemaChangedEvent());
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"nsg event: MaterialUpdated", "nsg event: CMFSchemaChanged"}));
}

TEST(Events, ListenersMayChangeTheQueueDuringDelivery) {
    NEventQueue queue;
    ActingListener self, other, late;
    // Whichever runs first removes itself and the other and adds a third listener.
    auto action = [&] {
        queue.removeListener(&self);
        queue.removeListener(&other);
        queue.addListener(&late, EventType::MaterialUpdated);
    };
    self.action = action;
    other.action = action;
    queue.addListener(&self, EventType::MaterialUpdated);
    queue.addListener(&other, EventType::MaterialUpdated);
    queue.postEvent(new MaterialUpdatedEvent(MaterialId(1u)));
    EXPECT_EQ(self.count() + other.count(), 1u) << "the first listener takes the other out";
    EXPECT_EQ(late.count(), 0u) << "added during the delivery: not part of it";

    queue.postEvent(new MaterialUpdatedEvent(MaterialId(2u)));
    EXPECT_EQ(self.count() + other.count(), 1u);
    EXPECT_EQ(late.count(), 1u);
}
