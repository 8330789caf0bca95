#include "extractframesfromvideodlg.h"

#include <NMovieCompressor.h>
#include <NSaveFile.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>

#include "ncombobox.h"
#include "nmessagebox.h"
#include "nstyleicon.h"
#include "ntoolbutton.h"

namespace {

ExtractFramesFromVideoDlg::FolderChooser& folderChooser() {
    static ExtractFramesFromVideoDlg::FolderChooser chooser = [](QWidget* parent, const QString& caption,
                                                                 const QString& start) {
        return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
    };
    return chooser;
}

// ffmpeg in the program's folder, else the one on the PATH: the movie compressor's lookup.
QString ffmpegProgram() {
    return NMovieCompressor::findFfmpeg();
}

QString extensionOf(const QString& format) {
    return QStringLiteral(".") + format.toLower();
}

}  // namespace

struct ExtractFramesFromVideoDlg::Private {
    PrivateVideoInformation info;
    QString videoPath;
    NComboBox* format = nullptr;
    QLineEdit* folder = nullptr;
    QPushButton* ok = nullptr;
    NToolButton* browse = nullptr;
    QProgressBar* progress = nullptr;
    QPointer<QProcess> process;
    QStringList extracted;
    bool cancelled = false;
    bool error = false;
};

ExtractFramesFromVideoDlg::ExtractFramesFromVideoDlg(const QString& videoPath, QWidget* parent)
    : QDialog(parent), d(std::make_unique<Private>()) {
    d->videoPath = videoPath;
}

ExtractFramesFromVideoDlg::~ExtractFramesFromVideoDlg() {
    if (d->process) delete d->process.data();
}

void ExtractFramesFromVideoDlg::setFolderChooser(FolderChooser chooser) {
    folderChooser() = std::move(chooser);
}

void ExtractFramesFromVideoDlg::setInformation(const PrivateVideoInformation& info) {
    d->info = info;
}

QStringList ExtractFramesFromVideoDlg::extractedFiles() const {
    return d->extracted;
}

VideoInformation ExtractFramesFromVideoDlg::getExtractedFiles(const QString& videoPath, QWidget* parent) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    PrivateVideoInformation info;
    info.failed = true;
    getVideoInformation(videoPath, info);
    QApplication::restoreOverrideCursor();
    if (info.failed || info.frameCount <= 0) {
        NMessageBox::critical(parent, tr("Video Error"), tr("Failed to extract video information."),
                              QMessageBox::Ok);
        return {};
    }
    auto* dialog = new ExtractFramesFromVideoDlg(videoPath, parent);
    dialog->setInformation(info);
    dialog->setupUi();
    VideoInformation result;
    if (dialog->exec() == QDialog::Accepted)
        result = {dialog->d->extracted, info.frameCount, info.durationSeconds};
    delete dialog;
    return result;
}

void ExtractFramesFromVideoDlg::getVideoInformation(const QString& videoPath, PrivateVideoInformation& info) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ffmpegProgram(),
                  {QStringLiteral("-i"), videoPath, QStringLiteral("-f"), QStringLiteral("null"),
                   QStringLiteral("/dev/null")},
                  QIODevice::ReadWrite);
    for (;;) {
        const bool finished = process.waitForFinished(10000);
        if (!finished && process.error() != QProcess::Timedout) {
            info.failed = true;
            return;
        }
        const QString text = QString::fromUtf8(process.readAllStandardError());
        parseInformationLines(text.split(QLatin1Char('\n')), info);
        if (finished) return;
    }
}

int ExtractFramesFromVideoDlg::frameCountFromLine(const QString& line) {
    const qsizetype at = line.lastIndexOf(QStringLiteral("frame="));
    if (at < 0) return 0;
    const QStringList words = line.mid(at + 6).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return 0;
    bool ok = false;
    const int count = words.first().toInt(&ok, 10);
    return ok ? count : 0;
}

void ExtractFramesFromVideoDlg::parseInformationLines(const QStringList& lines,
                                                      PrivateVideoInformation& info) {
    static const QRegularExpression duration(
        QStringLiteral("^\\s*duration:\\s*(\\d+):(\\d\\d):(\\d\\d).(\\d+)"));
    for (const QString& raw : lines) {
        const QString line = raw.toLower().trimmed();
        const int count = frameCountFromLine(line);
        if (count > 0) info.frameCount = count;
        if (!line.contains(QStringLiteral("duration:")) && !line.startsWith(QStringLiteral("stream")))
            continue;
        info.failed = false;
        const QRegularExpressionMatch m = duration.match(line);
        if (m.hasMatch() && m.lastCapturedIndex() == 4) {
            const QString fraction = m.captured(4);
            info.durationSeconds = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 +
                                   m.captured(3).toDouble() +
                                   fraction.toDouble() / std::pow(10.0, fraction.size());
            QString text = m.captured(0).remove(QStringLiteral("duration:")).trimmed();
            if (text.startsWith(QStringLiteral("00:"))) text = text.mid(3);
            info.durationText = text;
        }
        for (const QString& part : line.split(QLatin1Char(','))) {
            if (!part.contains(QLatin1Char('x'))) continue;
            const QStringList pieces = part.split(QLatin1Char('x'));
            if (pieces.size() != 2) continue;
            bool okWidth = false, okHeight = false;
            const int width = pieces[0].trimmed().toInt(&okWidth);
            const QString second = pieces[1].trimmed();
            const QString heightWord = second.section(QLatin1Char(' '), 0, 0);
            heightWord.toInt(&okHeight);
            if (okWidth && okHeight && width != 0)
                info.resolution = QStringLiteral("%1x%2").arg(width).arg(heightWord);
        }
    }
}

void ExtractFramesFromVideoDlg::setupUi() {
    setWindowTitle(tr("Extract Video Frames"));
    auto* information = new QLabel(tr("Video Resolution: %1 / Duration: %2 / Frames: %3")
                                       .arg(d->info.resolution, d->info.durationText)
                                       .arg(d->info.frameCount),
                                   this);
    auto* formatRow = new QHBoxLayout;
    formatRow->setContentsMargins(0, 0, 0, 0);
    formatRow->addWidget(new QLabel(tr("Output Format:"), this));
    d->format = new NComboBox(this);
    d->format->addItem(QStringLiteral("PNG"));
    d->format->addItem(QStringLiteral("JPEG"));
    formatRow->addWidget(d->format);
    formatRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));
    auto* folderRow = new QHBoxLayout;
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->addWidget(new QLabel(tr("Output Folder:"), this));
    d->folder = new QLineEdit(
        QFileInfo(d->videoPath).absolutePath().replace(QLatin1Char('/'), QLatin1Char('\\')), this);
    folderRow->addWidget(d->folder);
    d->browse = new NToolButton(NToolButton::Flat, this);
    d->browse->setIcon(NStyleIcon(QStringLiteral(":ui/icons/folder")));
    folderRow->addWidget(d->browse);
    connect(d->folder, &QLineEdit::textChanged, this, &ExtractFramesFromVideoDlg::slotEnableDisableOk);
    connect(d->browse, &QToolButton::clicked, this, &ExtractFramesFromVideoDlg::slotBrowse);
    d->progress = new QProgressBar(this);
    d->progress->setMaximum(d->info.frameCount);
    d->progress->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    d->ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &ExtractFramesFromVideoDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExtractFramesFromVideoDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(information);
    layout->addLayout(formatRow);
    layout->addLayout(folderRow);
    layout->addWidget(d->progress);
    layout->addWidget(buttons);
    setMinimumWidth(sizeHint().width() * 5 / 4);
    slotEnableDisableOk();
}

void ExtractFramesFromVideoDlg::slotEnableDisableOk() {
    if (d->ok) d->ok->setEnabled(QDir(d->folder->text()).exists());
}

void ExtractFramesFromVideoDlg::slotBrowse() {
    const QString chosen = folderChooser()(this, tr("Select output folder"), d->folder->text());
    if (!chosen.isEmpty()) d->folder->setText(QString(chosen).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

void ExtractFramesFromVideoDlg::setControlsEnabled(bool enabled) {
    d->format->setEnabled(enabled);
    d->folder->setEnabled(enabled);
    d->ok->setEnabled(enabled);
    d->browse->setEnabled(enabled);
    if (enabled) {
        d->progress->setValue(0);
        d->progress->hide();
    }
}

void ExtractFramesFromVideoDlg::accept() {
    const QDateTime start = QDateTime::currentDateTime().addMSecs(-200);
    setControlsEnabled(false);
    d->cancelled = false;
    QString folder = d->folder->text();
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
    const QString extension = extensionOf(d->format->currentText());
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString baseName = QFileInfo(d->videoPath).baseName();
    if (baseName.isEmpty()) baseName = QStringLiteral("frame");
    if (!acceptPossibleOverwrite(folder, baseName)) {
        setControlsEnabled(true);
        return;
    }
    const QFileInfo target(folder);
    if (!target.isDir() || !target.isWritable()) {
        NMessageBox::critical(this, tr("Error"), tr("Failed to write in the selected directory."),
                              QMessageBox::Ok);
        setControlsEnabled(true);
        return;
    }
    // ffmpeg writes into a private folder (it would write over whatever has a frame's name); the
    // frames reach the chosen folder through the one writer.
    QTemporaryDir work;
    if (!work.isValid()) {
        NMessageBox::critical(this, tr("Error"),
                              tr("Could not create a temporary folder: %1").arg(work.errorString()),
                              QMessageBox::Ok);
        setControlsEnabled(true);
        return;
    }
    // ffmpeg reads "%" as the start of a directive; the real names keep theirs.
    QString escapedFolder = work.path() + QLatin1Char('/'), escapedBase = baseName;
    escapedFolder.replace(QLatin1Char('%'), QStringLiteral("%%"));
    escapedBase.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const QString pattern = escapedFolder + escapedBase + QStringLiteral("%01d") + extension;
    QPointer<ExtractFramesFromVideoDlg> self(this);
    if (extractFrames(pattern, work.path())) {
        if (!self) return;
        QString error;
        if (!placeFrames(work.path(), folder, &error)) {
            NMessageBox::critical(this, tr("Video extract failed"), error, QMessageBox::Ok);
            if (self) setControlsEnabled(true);
            return;
        }
        if (verifySaneExport(start, folder, baseName))
            QDialog::accept();
        else
            setControlsEnabled(true);
    } else if (self && !d->cancelled) {
        setControlsEnabled(true);
    }
}

bool ExtractFramesFromVideoDlg::placeFrames(const QString& from, const QString& folder, QString* error) {
    const QDir source(from), target(folder);
    for (const QString& name : source.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile frame(source.filePath(name));
        QString reason;
        if (!frame.open(QIODevice::ReadOnly)) {
            reason = frame.errorString();
        } else {
            const QByteArray bytes = frame.readAll();
            if (frame.error() != QFileDevice::NoError)
                reason = frame.errorString();
            else
                NSaveFile::save(target.filePath(name), bytes, &reason);
        }
        if (!reason.isEmpty()) {
            if (error)
                *error = tr("Could not write the frame %1: %2")
                             .arg(QDir::toNativeSeparators(target.filePath(name)), reason);
            return false;
        }
    }
    return true;
}

bool ExtractFramesFromVideoDlg::isCaseSensitiveFolder(const QString& path, const QStringList& entries) {
    for (int i = 0; i < entries.size(); ++i)
        for (int j = i + 1; j < entries.size(); ++j)
            if (entries[i] != entries[j] && entries[i].compare(entries[j], Qt::CaseInsensitive) == 0)
                return true;
    if (QFileInfo::exists(path.toLower()) && QFileInfo::exists(path.toUpper())) return false;
    return true;
}

bool ExtractFramesFromVideoDlg::acceptPossibleOverwrite(const QString& folder, const QString& baseName) {
    QString extension = extensionOf(d->format->currentText());
    QString base = baseName;
    const QStringList entries = QDir(folder).entryList();
    QStringList collected;
    bool decided = false, caseSensitive = true;
    for (const QString& entry : entries) {
        if (entry == QLatin1String(".") || entry == QLatin1String("..")) continue;
        if (!entry.toLower().endsWith(extension.toLower())) continue;
        if (!decided) {
            decided = true;
            caseSensitive = isCaseSensitiveFolder(folder + entry, entries);
            if (!caseSensitive) {
                extension = extension.toLower();
                base = base.toLower();
            }
        }
        const QString name = caseSensitive ? entry : entry.toLower();
        if (!name.startsWith(base) || !name.endsWith(extension)) continue;
        bool ok = false;
        const int n = name.mid(base.size(), name.size() - base.size() - extension.size()).toInt(&ok, 10);
        if (ok && n != 0 && n <= d->info.frameCount) collected.append(entry);
    }
    if (collected.isEmpty()) return true;
    QString text = tr("The following image files will be overwritten:");
    for (int i = 0; i < collected.size() && i < 8; ++i) text += QLatin1Char('\n') + collected[i];
    if (collected.size() > 8) text += QLatin1Char('\n') + tr("(and more ...)");
    text += QLatin1Char('\n') + tr("Continue?");
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return NMessageBox::question(this, QStringLiteral("Overwrite existing files?"), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool ExtractFramesFromVideoDlg::extractFrames(const QString& pattern, const QString& folder) {
    d->progress->show();
    repaint();
    auto* process = new QProcess;
    d->process = process;
    d->error = false;
    connect(
        process, &QProcess::errorOccurred, this,
        [this] {
            // The kill of a cancel is no failure to report.
            if (!d->cancelled) d->error = true;
        },
        Qt::DirectConnection);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setWorkingDirectory(folder);
    process->start(ffmpegProgram(), {QStringLiteral("-y"), QStringLiteral("-i"), d->videoPath, pattern},
                   QIODevice::ReadWrite);
    if (!process->waitForStarted(1000)) {
        NMessageBox::critical(this, tr("Error in video extract"), tr("Could not startup process"),
                              QMessageBox::Ok);
        delete process;
        return false;
    }
    QPointer<ExtractFramesFromVideoDlg> self(this);
    for (;;) {
        QApplication::processEvents();
        if (!self || !d->process) return false;
        if (d->cancelled) return false;
        // A quick ffmpeg may have ended while the events above were handled: waitForFinished()
        // then answers false at once, as for a time-out, and the loop would never end.
        bool finished = process->state() == QProcess::NotRunning || process->waitForFinished(5000) ||
                        process->state() == QProcess::NotRunning;
        if (d->cancelled) return false;
        if (d->error) {
            if (NMessageBox::warning(
                    this, tr("Error while exporting"),
                    tr("Failed to extract images.") + QLatin1Char('\n') + tr("Do you want to continue?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
                delete process;
                return false;
            }
            finished = true;
        }
        const QStringList lines = QString::fromUtf8(process->readAllStandardError()).split(QLatin1Char('\n'));
        if (!lines.isEmpty()) {
            const int count = frameCountFromLine(lines.last());
            if (d->progress->value() < count) d->progress->setValue(count);
        }
        if (!finished) continue;
        d->progress->setValue(d->progress->maximum());
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(30);
        delete process;
        return !self.isNull();
    }
}

bool ExtractFramesFromVideoDlg::verifySaneExport(const QDateTime& start, const QString& folder,
                                                 const QString& baseName) {
    const QString extension = extensionOf(d->format->currentText());
    int found = 0;
    for (int j = 1; j <= d->info.frameCount; ++j) {
        const QString path = folder + baseName + QString::number(j) + extension;
        const QFileInfo file(path);
        // Written by this run: modified after it started (an earlier run's image of the same day
        // does not count).
        if (file.exists() && file.lastModified() >= start) {
            d->extracted.append(path);
            ++found;
        }
    }
    if (found == d->info.frameCount) return true;
    if (found == 0) {
        NMessageBox::critical(this, tr("Video extract failed"), tr("Could not extract images to the folder"),
                              QMessageBox::Ok);
        return false;
    }
    return NMessageBox::question(
               this, tr("Frames missing"),
               tr("%1 of %2 frames were exported.\nContinue?").arg(found).arg(d->info.frameCount),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ExtractFramesFromVideoDlg::reject() {
    d->cancelled = true;
    if (d->process) d->process->kill();
    QDialog::reject();
}
