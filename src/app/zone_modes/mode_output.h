#pragma once
// Where the zone modes' messages go: every message is one line; the error and warning lines
// ("Error: ...", "Aborting ...", "Warning: ...") go to the standard error, every other line (the
// banner, help, progress, notes and the closing "Done!") to the standard output, so that a script
// can keep the two apart.

#include <QByteArray>
#include <QIODevice>

class QTextStream;

namespace zone_modes {

class ModeOutput : public QIODevice {
public:
    ModeOutput();  // open for writing
    ~ModeOutput() override;

    // The next line goes to the standard error whatever it begins with (the reason that follows
    // an error line).
    void nextLineIsError() { nextIsError_ = true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void writeLine(const QByteArray& line);
    QByteArray pending_;
    bool nextIsError_ = false;
};

// For a stream on a ModeOutput: flushes it and sends its next line to the standard error. Any
// other stream (a test's string) keeps every line in one place.
void nextLineIsError(QTextStream& out);

}  // namespace zone_modes
