#include "diagnostics.h"

#include <QCoreApplication>
#include <QString>
#include <cstdarg>
#include <cstdio>
#include <vector>

unsigned char model_checks_enabled = 1;

namespace {
bool details = false;
trace_sink& sink() {
    static trace_sink s;
    return s;
}
message_hook& hook() {
    static message_hook h;
    return h;
}
busy_hook& busy() {
    static busy_hook b;
    return b;
}
QString& folder() {
    static QString f;
    return f;
}
}  // namespace

void set_model_trace_sink(trace_sink s) {
    sink() = std::move(s);
}

void model_trace(const char* format, ...) {
    if (!sink()) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        line.assign(buffer.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    sink()(line);
}

void set_developer_details(bool on) {
    details = on;
}

bool developer_details() {
    return details;
}

void set_message_hook(message_hook h) {
    hook() = std::move(h);
}

void show_user_message(message_kind kind, const QString& title, const QString& text, void* parent) {
    if (hook()) {
        hook()(kind, title, text, parent);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
}

void set_busy_hook(busy_hook b) {
    busy() = std::move(b);
}

busy_scope::busy_scope() {
    if (busy()) busy()(true);
}

busy_scope::~busy_scope() {
    if (busy()) busy()(false);
}

QString program_folder() {
    if (!folder().isEmpty()) return folder();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return {};
}

void set_program_folder(const QString& f) {
    folder() = f;
}
