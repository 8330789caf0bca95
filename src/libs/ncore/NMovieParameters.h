#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>

#include "NCoreGlobal.h"

// One movie to be made from rendered frames: output name and format, where the
// frames lie and how their files are named, frame rate and an optional frame range,
// and the ffmpeg argument lists that make it.
class NCORE_EXPORT NMovieParameters {
    Q_DECLARE_TR_FUNCTIONS(NMovieParameters)

public:
    enum MovieFormat : qint32 {
        AviMpeg4 = 0,
        AviUncompressed = 1,
        Mp4H264 = 2,
        MovH264 = 3,
        FlvFlashVideo = 4,
        AnimatedGif = 5,
    };

    NMovieParameters();
    NMovieParameters(const NMovieParameters&);
    NMovieParameters(NMovieParameters&&) noexcept;
    NMovieParameters& operator=(const NMovieParameters&);
    NMovieParameters& operator=(NMovieParameters&&) noexcept;
    ~NMovieParameters();

    // Appends a dot and the format's extension when the name's suffix is not it.
    void setMovieName(const QString& name, MovieFormat format);
    QString movieName() const { return movieName_; }
    MovieFormat movieFormat() const { return format_; }

    // The folder of the frames and their file-name pattern, a name with one number
    // placeholder such as "frame%04d.png".
    void setInputFrames(const QString& folder, const QString& pattern);
    QString inputFolder() const { return inputFolder_; }
    QString inputPattern() const { return inputPattern_; }

    void setFps(float fps) { fps_ = fps; }
    float fps() const { return fps_; }
    // -1 leaves that side open.
    void setFrameRange(int first, int last);
    int firstFrame() const { return firstFrame_; }
    int lastFrame() const { return lastFrame_; }

    // Frame number to absolute path of the frames in the folder that match the
    // pattern and lie in the range.
    QMap<int, QString> frameMap() const;

    // The argument lists of the ffmpeg runs that make the movie. ffmpeg runs in a
    // folder that holds the frames under their bare numbers ("7.png").
    QList<QList<QString>> getFFMPEGArguments(const QMap<int, QString>& frames, const QString& output) const;

    static QString getDescriptiveName(MovieFormat format);
    static QString getExtension(MovieFormat format);
    static bool isValid(MovieFormat format);
    static MovieFormat getFormatFromExt(const QString& extension);

private:
    static QString getCodec(MovieFormat format);
    bool includedInFrameRange(int frame) const;

    QString movieName_;
    QString inputPattern_;
    QString inputFolder_;
    MovieFormat format_ = AviMpeg4;
    float fps_ = 30.0f;
    int firstFrame_ = -1;
    int lastFrame_ = -1;
};
