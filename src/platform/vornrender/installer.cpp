/*
 * Gives vornInstaller its base answers, a colour result with no parameters and no instance
 * storage, and looks up entries of an installer's parameter table. A name yields an index, and an
 * index yields the record from which type, offset and size are worked out. The scans here stop at
 * a record of type VORN_TYPE_NONE, so a table has to end with one.
 */
#include "vorn/installer.h"

#include <cstring>

namespace {
constexpr vornParameter_info kEmptyTable[] = {{}};
}

vornInstaller::~vornInstaller() = default;
int vornInstaller::version() const {
    return 1;
}
int vornInstaller::return_type() const {
    return VORN_TYPE_COLOR;
}
size_t vornInstaller::instance_size() const {
    return 0;
}
void* vornInstaller::construct(vornScene*, void*) const {
    return nullptr;
}
void* vornInstaller::build(vornScene*, void* instance) const {
    return instance;
}
const vornParameter_info* vornInstaller::parameter_info() const {
    return kEmptyTable;
}
int vornInstaller::parameter_offset() const {
    return static_cast<int>(sizeof(void*));
}
unsigned vornInstaller::flags() const {
    return 0;
}
int vornInstaller::availability() const {
    return 1;
}
const char* vornInstaller::output_name() const {
    return nullptr;
}
int vornInstaller::update(vornScene&, void*) const {
    return 0;
}
const char* vornInstaller::base_node_type() const {
    return nullptr;
}

int vorn_parameter_find(const vornInstaller* installer, const char* name) {
    if (!installer || !name) return -1;
    const vornParameter_info* table = installer->parameter_info();
    for (int i = 0; table && table[i].type != VORN_TYPE_NONE; ++i)
        if (table[i].name && std::strcmp(table[i].name, name) == 0) return i;
    return -1;
}

const vornParameter_info* vorn_parameter_record(const vornInstaller* installer, int index) {
    if (!installer || index < 0) return nullptr;
    const vornParameter_info* table = installer->parameter_info();
    // Walks instead of indexing, so an index past the end gives null: with two parameters, index 5
    // stops at the terminator in slot 2.
    for (int i = 0; table && table[i].type != VORN_TYPE_NONE; ++i)
        if (i == index) return &table[i];
    return nullptr;
}

bool vorn_parameter_data(const vornInstaller* installer, int index, const char** name, int* type, int* offset,
                         int* size) {
    const vornParameter_info* record = vorn_parameter_record(installer, index);
    if (!record) return false;
    // Null output pointers are skipped, and a failed lookup leaves all outputs untouched.
    if (name) *name = record->name;
    if (type) *type = record->type;
    if (offset)
        *offset =
            vorn_parameter_storage_offset(installer->parameter_info(), index, installer->parameter_offset());
    if (size) *size = vorn_type_size(record->type);
    return true;
}

const char* vorn_parameter_help(const vornInstaller* installer, const char* name) {
    // An unknown name arrives as index -1 and ends as null, while a known parameter without a
    // description gives an empty string.
    const vornParameter_info* record = vorn_parameter_record(installer, vorn_parameter_find(installer, name));
    return record ? (record->description ? record->description : "") : nullptr;
}
