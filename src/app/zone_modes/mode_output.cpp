/*
 * Cuts the text written to it into lines and sends each to standard output or standard error,
 * judged by its opening words or a one-time mark.
 */
#include "mode_output.h"

#include <QTextStream>
#include <cstdio>

namespace zone_modes {

ModeOutput::ModeOutput() {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

ModeOutput::~ModeOutput() {
    // A last line without a newline is still printed.
    if (!pending_.isEmpty()) writeLine(pending_);
}

qint64 ModeOutput::writeData(const char* data, qint64 size) {
    pending_.append(data, size);
    // Incomplete text waits in pending_, so a line split over several writes is judged whole.
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        writeLine(pending_.left(end));
        pending_.remove(0, end + 1);
    }
    return size;
}

void ModeOutput::writeLine(const QByteArray& line) {
    const bool error = nextIsError_ || line.startsWith("Error: ") || line.startsWith("Aborting ") ||
                       line.startsWith("Warning: ");
    nextIsError_ = false;
    std::FILE* stream = error ? stderr : stdout;
    // Both streams are flushed line by line, so a terminal shows the lines in their order.
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void nextLineIsError(QTextStream& out) {
    // Flushing first keeps text already buffered in the stream from taking the mark.
    out.flush();
    if (auto* device = dynamic_cast<ModeOutput*>(out.device())) device->nextLineIsError();
}

}  // namespace zone_modes
