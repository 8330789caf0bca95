#include "NMovieCompressor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "IProgressObserver.h"
#include "NMovieParameters.h"
#include "NSaveFile.h"

namespace {

constexpr int pollMilliseconds = 100;

QString lastLines(const QByteArray& text, int count) {
    QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n')).trimmed();
}

}  // namespace

NMovieCompressor::NMovieCompressor() : NMovieCompressor(nullptr) {}

NMovieCompressor::NMovieCompressor(IProgressObserver* observer, QObject* parent)
    : QObject(parent), observer_(observer), ffmpegPath_(findFfmpeg()) {}

NMovieCompressor::~NMovieCompressor() = default;

QString NMovieCompressor::findFfmpeg() {
    if (QCoreApplication::instance()) {
        const QFileInfo local(QDir(QCoreApplication::applicationDirPath()), QStringLiteral("ffmpeg"));
        if (local.isFile() && local.isExecutable()) return local.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString NMovieCompressor::errorString() {
    return error_;
}

bool NMovieCompressor::fail(const QString& error) {
    error_ = error;
    qWarning().noquote() << "Movie compression failed:" << error;
    if (observer_) observer_->close();
    return false;
}

bool NMovieCompressor::report(int percent) {
    if (!observer_) return true;
    return observer_->progress(percent) && !observer_->cancelled();
}

bool NMovieCompressor::moveOver(const QString& from, const QString& to, QString* error) {
    // Copied through the one writer, never renamed over the target: that would replace a device,
    // a pipe or a link, write over a read-only file and give the movie ffmpeg's permissions.
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    NSaveFile out(to);
    if (!out.open()) {
        *error = out.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (!out.write(chunk)) {
            *error = out.errorString();
            return false;
        }
    if (in.error() != QFileDevice::NoError) out.fail(in.errorString());
    if (out.commit()) return true;
    *error = out.errorString();
    return false;
}

bool NMovieCompressor::performCompression(const NMovieParameters& parameters) {
    error_.clear();
    const NMovieParameters::MovieFormat format = parameters.movieFormat();
    if (!NMovieParameters::isValid(format)) return fail(tr("Unknown movie format %1").arg(int(format)));
    if (parameters.movieName().isEmpty()) return fail(tr("No movie file name was given"));
    if (ffmpegPath_.isEmpty() || !QFileInfo(ffmpegPath_).isExecutable())
        return fail(
            tr("The program ffmpeg was not found in the program folder or on the PATH: "
               "movies need it (on Debian: apt install ffmpeg)"));

    if (observer_) {
        observer_->open(tr("Compressing movie"));
        observer_->setText(tr("Collecting frames"));
    }
    const QMap<int, QString> frames = parameters.frameMap();
    if (frames.isEmpty())
        return fail(tr("No frames were found for the pattern %1 in %2")
                        .arg(parameters.inputPattern(), QDir::toNativeSeparators(parameters.inputFolder())));

    QTemporaryDir work;
    if (!work.isValid()) return fail(tr("Could not create a temporary folder: %1").arg(work.errorString()));

    // ffmpeg reads a numbered sequence and stops at the first gap, so the frames are
    // numbered without gaps from the start number that its arguments name.
    const int start = parameters.firstFrame() != -1 ? parameters.firstFrame() : frames.firstKey();
    const QString suffix = QFileInfo(parameters.inputPattern()).suffix();
    int number = start;
    int copied = 0;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it, ++number) {
        const QString target = work.filePath(QString::number(number) + QLatin1Char('.') + suffix);
        if (!QFile::copy(it.value(), target))
            return fail(tr("Could not copy the frame %1").arg(QDir::toNativeSeparators(it.value())));
        ++copied;
        if (!report(copied * 30 / int(frames.size()))) return fail(tr("The movie compression was cancelled"));
    }

    const QString output = QStringLiteral("movie.") + NMovieParameters::getExtension(format);
    const QList<QList<QString>> runs = parameters.getFFMPEGArguments(frames, output);
    if (observer_) observer_->setText(tr("Compressing movie"));
    for (qsizetype run = 0; run < runs.size(); ++run) {
        QProcess ffmpeg;
        ffmpeg.setProgram(ffmpegPath_);
        ffmpeg.setArguments(runs[run]);
        ffmpeg.setWorkingDirectory(work.path());
        ffmpeg.setStandardInputFile(QProcess::nullDevice());
        ffmpeg.setProcessChannelMode(QProcess::SeparateChannels);
        ffmpeg.start();
        if (!ffmpeg.waitForStarted())
            return fail(tr("Could not start %1: %2")
                            .arg(QDir::toNativeSeparators(ffmpegPath_), ffmpeg.errorString()));
        QByteArray errors;
        while (!ffmpeg.waitForFinished(pollMilliseconds)) {
            errors += ffmpeg.readAllStandardError();
            ffmpeg.readAllStandardOutput();
            if (ffmpeg.state() == QProcess::NotRunning) break;
            if (observer_ &&
                (observer_->cancelled() || !observer_->progress(30 + int(70 * run / runs.size())))) {
                ffmpeg.kill();
                ffmpeg.waitForFinished(-1);
                return fail(tr("The movie compression was cancelled"));
            }
        }
        errors += ffmpeg.readAllStandardError();
        if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
            const QString details = lastLines(errors, 5);
            return fail(tr("ffmpeg failed with exit code %1%2")
                            .arg(ffmpeg.exitCode())
                            .arg(details.isEmpty() ? QString() : QStringLiteral(": ") + details));
        }
        if (!report(30 + int(70 * (run + 1) / runs.size())))
            return fail(tr("The movie compression was cancelled"));
    }

    const QString result = work.filePath(output);
    const QFileInfo made(result);
    if (!made.isFile() || made.size() == 0) return fail(tr("ffmpeg wrote no movie"));
    const QString target = QFileInfo(parameters.movieName()).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return fail(tr("Could not write the movie %1: its folder cannot be made")
                        .arg(QDir::toNativeSeparators(target)));
    QString reason;
    if (!moveOver(result, target, &reason))
        return fail(tr("Could not write the movie %1: %2").arg(QDir::toNativeSeparators(target), reason));
    if (observer_) observer_->close();
    return true;
}
