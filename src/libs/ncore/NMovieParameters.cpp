#include "NMovieParameters.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct FormatInfo {
    const char* name;
    const char* extension;
    const char* codec;
};

constexpr FormatInfo formats[] = {
    {QT_TRANSLATE_NOOP("NMovieParameters", "AVI (MPEG4)"), "avi", "mpeg4"},
    {QT_TRANSLATE_NOOP("NMovieParameters", "AVI (uncompressed)"), "avi", "rawvideo"},
    {QT_TRANSLATE_NOOP("NMovieParameters", "MP4 (H.264)"), "mp4", "h264"},
    {QT_TRANSLATE_NOOP("NMovieParameters", "MOV (H.264)"), "mov", "h264"},
    {QT_TRANSLATE_NOOP("NMovieParameters", "FLV (Flash Video)"), "flv", "flv"},
    {QT_TRANSLATE_NOOP("NMovieParameters", "Animated GIF"), "gif", "gif"},
};

QString fpsText(double fps) {
    return QString::number(fps, 'g', 6);
}

}  // namespace

NMovieParameters::NMovieParameters() = default;
NMovieParameters::NMovieParameters(const NMovieParameters&) = default;
NMovieParameters::NMovieParameters(NMovieParameters&&) noexcept = default;
NMovieParameters& NMovieParameters::operator=(const NMovieParameters&) = default;
NMovieParameters& NMovieParameters::operator=(NMovieParameters&&) noexcept = default;
NMovieParameters::~NMovieParameters() = default;

void NMovieParameters::setMovieName(const QString& name, MovieFormat format) {
    format_ = format;
    const QString extension = getExtension(format);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    movieName_ = suffix == extension ? name : name + QLatin1Char('.') + extension;
}

void NMovieParameters::setInputFrames(const QString& folder, const QString& pattern) {
    inputFolder_ = folder;
    inputPattern_ = pattern;
}

void NMovieParameters::setFrameRange(int first, int last) {
    firstFrame_ = first;
    lastFrame_ = last;
}

bool NMovieParameters::includedInFrameRange(int frame) const {
    return (firstFrame_ == -1 || frame >= firstFrame_) && (lastFrame_ == -1 || lastFrame_ >= frame);
}

QMap<int, QString> NMovieParameters::frameMap() const {
    QMap<int, QString> frames;
    QString wildcard = inputPattern_;
    wildcard.replace(QRegularExpression(QStringLiteral("%(0\\d)?d")), QStringLiteral("*"));

    const QDir dir(inputFolder_);
    const QStringList files = dir.entryList({wildcard}, QDir::Files | QDir::Hidden, QDir::NoSort);
    if (files.isEmpty()) {
        qCritical() << "No frames matched frames wildcard filter:" << wildcard;
        return frames;
    }

    QString pattern = QRegularExpression::escape(wildcard);
    pattern.replace(QStringLiteral("\\*"), QStringLiteral("(\\d+)"));
    const QRegularExpression re(pattern);
    if (!re.isValid()) {
        qCritical() << "Invalid regular expression for frames:" << pattern;
        return frames;
    }
    for (const QString& file : files) {
        const QRegularExpressionMatch m = re.match(file);
        if (!m.hasMatch()) continue;
        bool ok = false;
        const int number = m.captured(1).toInt(&ok, 10);
        if (ok && includedInFrameRange(number))
            frames.insert(number, QFileInfo(dir, file).absoluteFilePath());
    }
    return frames;
}

QList<QList<QString>> NMovieParameters::getFFMPEGArguments(const QMap<int, QString>& frames,
                                                           const QString& output) const {
    const int start = firstFrame_ != -1 ? firstFrame_ : (frames.isEmpty() ? 0 : frames.firstKey());
    const QString startText = QString::number(start);

    float minimumFps = 10.0f;
    if (format_ == AviMpeg4 || format_ == FlvFlashVideo) {
        minimumFps = 1.0f;
        qDebug() << "Overriding minimum FPS to" << 1;
    }
    const QString input = QStringLiteral("%d.") + QFileInfo(inputPattern_).suffix();

    if (format_ == AnimatedGif) {
        return {
            {QStringLiteral("-start_number"), startText, QStringLiteral("-i"), input, QStringLiteral("-vf"),
             QStringLiteral("palettegen=reserve_transparent=1"), QStringLiteral("palette.png")},
            {QStringLiteral("-v"), QStringLiteral("16"), QStringLiteral("-r"), fpsText(fps_),
             QStringLiteral("-start_number"), startText, QStringLiteral("-i"), input, QStringLiteral("-i"),
             QStringLiteral("palette.png"), QStringLiteral("-lavfi"),
             QStringLiteral("paletteuse=alpha_threshold=128"), QStringLiteral("-gifflags"),
             QStringLiteral("-offsetting"), QStringLiteral("-y"), output},
        };
    }

    QList<QString> args{QStringLiteral("-v"),
                        QStringLiteral("16"),
                        QStringLiteral("-r"),
                        fpsText(fps_),
                        QStringLiteral("-start_number"),
                        startText,
                        QStringLiteral("-i"),
                        input,
                        QStringLiteral("-f"),
                        getExtension(format_),
                        QStringLiteral("-q:v"),
                        QStringLiteral("2"),
                        QStringLiteral("-c:v"),
                        getCodec(format_)};
    if (format_ == AviUncompressed) args << QStringLiteral("-pix_fmt") << QStringLiteral("bgr24");
    if (format_ == Mp4H264 || format_ == MovH264)
        args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (minimumFps > fps_) {
        qDebug() << "Overriding FPS used" << fps_ << "->" << minimumFps;
        args << QStringLiteral("-r") << fpsText(minimumFps);
    }
    args << QStringLiteral("-y") << output;
    return {args};
}

QString NMovieParameters::getDescriptiveName(MovieFormat format) {
    return isValid(format) ? tr(formats[format].name) : QString();
}

QString NMovieParameters::getExtension(MovieFormat format) {
    return isValid(format) ? QString::fromLatin1(formats[format].extension) : QString();
}

QString NMovieParameters::getCodec(MovieFormat format) {
    return isValid(format) ? QString::fromLatin1(formats[format].codec) : QString();
}

bool NMovieParameters::isValid(MovieFormat format) {
    return format >= AviMpeg4 && format <= AnimatedGif;
}

NMovieParameters::MovieFormat NMovieParameters::getFormatFromExt(const QString& extension) {
    if (extension == QLatin1String("mp4")) return Mp4H264;
    if (extension == QLatin1String("mov")) return MovH264;
    if (extension == QLatin1String("avi")) return AviMpeg4;
    if (extension == QLatin1String("flv")) return FlvFlashVideo;
    if (extension == QLatin1String("gif")) return AnimatedGif;
    return Mp4H264;
}
