#include <NSettings.h>
#include <NSettingsIO.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "gallery_pages.h"
#include "globaleventfilter.h"
#include "ncolordialog.h"

// Shows the library's widgets the way the daylight program styles them.
//   nwidgets_gallery [--theme Dark|Light] [--page NAME] [--shot FILE]
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("Dark or Light."),
                                         QStringLiteral("theme"), QStringLiteral("Dark"));
    const QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("The page to show."),
                                        QStringLiteral("name"), QStringLiteral("basics"));
    const QCommandLineOption shotOption(QStringLiteral("shot"),
                                        QStringLiteral("Save the window's picture and exit."),
                                        QStringLiteral("file"));
    parser.addOptions({themeOption, pageOption, shotOption});
    parser.process(app);

    const QString theme = parser.value(themeOption);
    if (theme != QLatin1String("Dark") && theme != QLatin1String("Light")) {
        std::fprintf(stderr, "nwidgets_gallery: unknown theme %s (Dark or Light)\n", qPrintable(theme));
        return 2;
    }
    Q_INIT_RESOURCE(gallery);
    NSettings::backend() = std::make_shared<NSettingsIO>();
    GlobalEventFilter::instance();
    if (!applyGalleryTheme(theme)) {
        std::fprintf(stderr, "nwidgets_gallery: cannot read the %s style sheet\n", qPrintable(theme));
        return 1;
    }

    GalleryWindow window;
    if (!window.showPage(parser.value(pageOption))) {
        std::fprintf(stderr, "nwidgets_gallery: unknown page %s (%s)\n", qPrintable(parser.value(pageOption)),
                     qPrintable(window.pageNames().join(QStringLiteral(", "))));
        return 2;
    }
    window.show();
    // The docks page shows one of its pages torn out into a floating dock beside the window.
    if (parser.value(pageOption) == QLatin1String("docks")) {
        QCoreApplication::processEvents();
        window.docks()->tearOutExample();
    }
    // The colour page shows a swatch's colour dialog open under it.
    if (parser.value(pageOption) == QLatin1String("colour")) {
        QCoreApplication::processEvents();
        // Beside the window rather than over its swatches.
        if (QWidget* dialog = window.colour()->openDialogExample()) {
            const QRect frame = window.frameGeometry();
            dialog->move(frame.right() + 12, frame.top());
        }
    }

    if (parser.isSet(shotOption)) {
        const QString file = parser.value(shotOption);
        QPixmap picture;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            QCoreApplication::processEvents();
            picture = window.grab();
            // Floating windows of the page join the picture where they stand beside the window.
            QList<QWidget*> floating;
            QRect all = window.frameGeometry();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top == &window || !top->isVisible() || top->isHidden()) continue;
                floating << top;
                all |= top->geometry();
            }
            if (!floating.isEmpty()) {
                QPixmap canvas(all.size());
                canvas.fill(Qt::black);
                QPainter painter(&canvas);
                painter.drawPixmap(window.geometry().topLeft() - all.topLeft(), picture);
                for (QWidget* top : floating)
                    painter.drawPixmap(top->geometry().topLeft() - all.topLeft(), top->grab());
                painter.end();
                picture = canvas;
            }
        } else {
            // On a real display the picture is what the server shows, once the window is there.
            QDeadlineTimer deadline(10000);
            while (!(window.windowHandle() && window.windowHandle()->isExposed()) && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            window.repaint();
            QCoreApplication::processEvents();
            picture = window.screen()->grabWindow(window.winId());
        }
        if (picture.isNull() || !picture.save(file)) {
            std::fprintf(stderr, "nwidgets_gallery: cannot write %s\n", qPrintable(file));
            return 1;
        }
        return 0;
    }
    return app.exec();
}
