#pragma once
// A handler of the record reader that writes down every statement it gets, one line each, so
// that tests compare whole statement lists.

#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

#include "NMzbReader.h"

namespace mzb_test {

// Value bytes of a scalar parameter type, or of one element of an array type; 0 for texts.
uint32_t valueSize(uint32_t type);

class Recorder : public vornMZB_handler {
public:
    std::vector<std::string> lines;
    // Answer of parameterType.
    uint32_t typeAnswer = 0;
    // Answer of onRecord31.
    bool record31Answer = true;

    void onFlagged42(const char* t, int f) override { add("42", t, f); }
    void onRecord44() override { add("44"); }
    void onFlagged37(const char* t, int f) override { add("37", t, f); }
    void onRecord39() override { add("39"); }
    void onRecord45(const char* t) override { add("45", t); }
    void onRecord46() override { add("46"); }
    void onRecord51(const char* a, const char* b) override { add("51", a, b); }
    void onRecord52() override { add("52"); }
    bool beginModule(const char* name) override {
        add("beginModule", name);
        return true;
    }
    void endModule() override { add("endModule"); }
    void onRecord35() override { add("35"); }
    void onRecord36() override { add("36"); }
    void onRecord1(const char* t) override { add("1", t ? t : "(null)"); }
    void onRecord2() override { add("2"); }
    void onRecord9() override { add("9"); }
    void onRecord10() override { add("10"); }
    void onRecord49(const char* a, const char* b, const char* c) override { add("49", a, b, c); }
    void onRecord50() override { add("50"); }
    void onRecord40(const char* t) override { add("40", t); }
    void onRecord41() override { add("41"); }
    void onRecord57(const uint8_t* d) override { add("57", hex(d, 128)); }
    void onRecord47(const char* t) override { add("47", t); }
    void onRecord48() override { add("48"); }
    void onFlagged5(const char* t, int f) override { add("5", t, f); }
    void onRecord55(uint32_t v) override { add("55", v); }
    void onRecord7() override { add("7"); }
    void onRecord8(uint32_t a, uint32_t b) override { add("8", a, b); }
    void onRecord3(const char* t, uint32_t v) override { add("3", t, v); }
    void onRecord4() override { add("4"); }
    bool parameter(const char* name, uint32_t type, const void* value) override;
    void onRecord25(const char* t, uint32_t v) override { add("25", t, v); }
    void beginList(const char* name) override { add("beginList", name); }
    void endList() override { add("endList"); }
    void listItem(uint32_t type, const int32_t* v) override { add("listItem", type, *v); }
    uint32_t parameterType(const char* name) override {
        add("parameterType", name);
        return typeAnswer;
    }
    void onRecord30(const char* second, const char* first) override { add("30", second, first); }
    void onRecord72(const char* name, float v) override { add("72", name, std::to_string(v)); }
    void blob(const uint8_t* d, uint64_t n) override { add("blob", hex(d, n)); }
    void onRecord28(uint32_t v) override { add("28", v); }
    void onRecord29(const uint8_t* d) override { add("29", hex(d, 4)); }
    void onRecord33(uint32_t v, std::vector<uint8_t>&& d) override { add("33", v, hex(d.data(), d.size())); }
    void onRecord34() override { add("34"); }
    void onRecord56(uint32_t v) override { add("56", v); }
    bool onRecord31(const char* a, uint32_t v, const char* b) override {
        add("31", a, v, b ? b : "(null)");
        return record31Answer;
    }
    void onRecord32() override { add("32"); }
    void include(const char* path) override { add("include", path); }
    void onRecord77(const char* t, uint32_t v) override { add("77", t, v); }

    static std::string hex(const void* data, uint64_t n);

private:
    template <typename... A>
    void add(const char* what, A... args) {
        std::string line = what;
        ((line += ' ', line += text(args)), ...);
        lines.push_back(line);
    }
    static std::string text(const char* s) { return s; }
    static std::string text(const std::string& s) { return s; }
    static std::string text(int v) { return std::to_string(v); }
    static std::string text(uint32_t v) { return std::to_string(v); }
};

}  // namespace mzb_test
