#pragma once
// The core's string set: texts (copied) with one pointer each, found again by text. The scene
// writer uses it to write every search path once.
//
// Construction with a table size, destruction, find and add are the core's; the default
// construction (table size 2048) and the assignment are supplied by the program that uses the
// record (src/app/rt_api, also linked by renderer plug-ins). A copy of the record shares the
// table with the original; the table goes with the last record that refers to it.

#include <memory>

#include "vorn/types.h"

class VORN_API vornString_db {
public:
    vornString_db();  // table size 2048
    explicit vornString_db(int table_size);
    ~vornString_db();
    vornString_db(const vornString_db& other);
    vornString_db& operator=(const vornString_db& other);

    // The pointer stored with the text, or null when the text is not in the set.
    void* find(const char* text) const;
    // Stores the text (copied) with the pointer; a text already in the set gets the new pointer.
    // A null text is ignored.
    void add(const char* text, void* pointer);

    struct table;

private:
    std::shared_ptr<table> table_;
};
