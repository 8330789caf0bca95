#include <NSettings.h>
#include <NSettingsIO.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCommonStyle>
#include <QDir>
#include <QPainter>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOption>
#include <cstring>
#include <iostream>
#include <memory>

#include "nfontmetrics.h"
#include "test_support.h"
#include "vantorstyle.h"

namespace {

int printSpinGeometry() {
    QSpinBox spin;
    spin.show();
    std::cout << "ratio " << spin.devicePixelRatioF() << std::endl;
    VantorStyle style(new QCommonStyle);
    QStyleOption arrow;
    arrow.rect = QRect(10, 10, 12, 8);
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    std::cout << "arrow " << arrow.rect.left() << ' ' << arrow.rect.width();
    style.drawPrimitive(QStyle::PE_IndicatorSpinDown, &arrow, &painter, &spin);
    std::cout << ' ' << arrow.rect.left() << ' ' << arrow.rect.width() << std::endl;
    for (const char* base : {"Fusion", "Windows", ""}) {
        VantorStyle vantor(*base ? QStyleFactory::create(QString::fromLatin1(base)) : new QCommonStyle);
        for (int height : {16, 19, 20, 24, 40}) {
            spin.setFixedSize(80, height);
            QStyleOptionSpinBox option;
            option.initFrom(&spin);
            option.subControls = QStyle::SC_All;
            option.frame = true;
            const QRect b = vantor.baseStyle()->subControlRect(QStyle::CC_SpinBox, &option,
                                                               QStyle::SC_SpinBoxDown, &spin);
            const QRect v = vantor.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, &spin);
            std::cout << "down " << height << ' ' << b.top() << ' ' << v.top() << ' ' << b.height()
                      << std::endl;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // Child mode for checks that need another device pixel ratio (QT_SCALE_FACTOR) than ours.
    if (argc == 3 && std::strcmp(argv[1], "--print-adjusted-font-size") == 0) {
        QApplication app(argc, argv);
        std::cout << NFontMetrics::adjustFontSize(std::atoi(argv[2])) << std::endl;
        return 0;
    }

    // Child mode: spin-box geometry of the application style at the device pixel ratio of
    // QT_SCALE_FACTOR.
    if (argc == 2 && std::strcmp(argv[1], "--print-spin-geometry") == 0) {
        QApplication app(argc, argv);
        return printSpinGeometry();
    }

    QApplication app(argc, argv);
    // The widget settings live in an in-memory store for the whole run.
    NSettings::backend() = std::make_shared<NSettingsIO>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
