#pragma once
// What IFC++'s reader and geometry tell while they work.

#include <cstddef>
#include <string>
#include <vector>

#include "ifcpp_model.h"

namespace ifc_sdk::detail {

class FractionMeter;
struct StepIndex;

// What the reader tells while it composes the entities: progress for the meter, and the first
// errors (with the line of the instance they concern) for the user.
struct ReaderListener {
    FractionMeter* meter = nullptr;
    const StepIndex* index = nullptr;
    std::vector<std::string>* problems = nullptr;
    std::size_t more = 0;
};

void on_reader_message(void* target, shared_ptr<StatusCallback::Message> m);
// For messages nobody needs (the geometry's, the model's).
void swallow_message(void*, shared_ptr<StatusCallback::Message>);

}  // namespace ifc_sdk::detail
