#include "reader_messages.h"

#include <cctype>
#include <cstdlib>

#include "ifc_sdk/ifc_sdk.h"
#include "kit_runtime.h"
#include "step_prescan.h"

namespace ifc_sdk::detail {

void on_reader_message(void* target, shared_ptr<StatusCallback::Message> m) {
    if (!m) return;
    auto* l = static_cast<ReaderListener*>(target);
    if (m->m_message_type == StatusCallback::MESSAGE_TYPE_PROGRESS_VALUE) {
        if (m->m_progress_value >= 0 && l->meter) l->meter->to(m->m_progress_value);
        return;
    }
    if (m->m_message_type != StatusCallback::MESSAGE_TYPE_ERROR || !l->problems) return;
    if (l->problems->size() >= max_read_problems) {
        ++l->more;
        return;
    }
    std::string text = to_utf8(m->m_message_text);
    // The instance the message is about: given, or named at its start ("#34=...").
    int id = m->m_entity ? m->m_entity->m_entity_id : 0;
    if (!id && text.size() > 1 && text[0] == '#')
        id = static_cast<int>(std::strtol(text.c_str() + 1, nullptr, 10));
    std::string where;
    if (id > 0 && l->index) {
        const auto it = l->index->line.find(id);
        if (it != l->index->line.end()) where = "line " + std::to_string(it->second) + ": ";
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.size() > 200) text.resize(200);
    l->problems->push_back(where + text);
}

void swallow_message(void*, shared_ptr<StatusCallback::Message>) {}

}  // namespace ifc_sdk::detail
