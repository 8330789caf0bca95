#pragma once

#include <QObject>
#include <QString>

#include "NCoreGlobal.h"

class IProgressObserver;
class NMovieParameters;

// Makes a movie from rendered frames with the outside program ffmpeg: the one in the
// program's folder when there is one, else the one on the PATH.
class NCORE_EXPORT NMovieCompressor : public QObject {
    Q_OBJECT

public:
    NMovieCompressor();
    // The observer (not owned, may be null) is told the progress and can cancel.
    explicit NMovieCompressor(IProgressObserver* observer, QObject* parent = nullptr);
    ~NMovieCompressor() override;

    // Blocks until the movie is written over the parameters' movie name. The old file
    // stays as it was unless the whole compression succeeded.
    bool performCompression(const NMovieParameters& parameters);
    QString errorString();

    QString ffmpegPath() const { return ffmpegPath_; }
    // Overrides where ffmpeg is looked for.
    void setFfmpegPath(const QString& path) { ffmpegPath_ = path; }

    static QString findFfmpeg();

private:
    bool fail(const QString& error);
    bool report(int percent);
    bool moveOver(const QString& from, const QString& to, QString* error);

    IProgressObserver* observer_ = nullptr;
    QString ffmpegPath_;
    QString error_;
};
