#pragma once

#include <QFlags>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include "nwidgets_export.h"

// The single entry point of the library's modal message boxes. In GUI mode a call shows a box
// and returns the pressed button; in no-GUI mode it logs title and text, collects the text and
// returns the default button at once.
class NWIDGETS_EXPORT NMessageBox : public QObject {
    Q_OBJECT

public:
    enum Mode { Gui = 0, NoGui = 1 };
    enum Type { Information = 1, Warning = 2, Critical = 4 };
    Q_DECLARE_FLAGS(Types, Type)

    NMessageBox() = default;
    ~NMessageBox() override;

    static QMessageBox::StandardButton critical(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, int timeout = 0,
        const QString& detailedText = QString());
    static QMessageBox::StandardButton information(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, int timeout = 0,
        const QString& detailedText = QString());
    static QMessageBox::StandardButton question(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, int timeout = 0,
        const QString& detailedText = QString());
    static QMessageBox::StandardButton warning(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, int timeout = 0,
        const QString& detailedText = QString());

    static void setMode(Mode mode) { NMessageBox::mode = mode; }
    static Mode getMode() { return mode; }
    static bool noGui() { return mode == NoGui; }
    // The collected texts of the kinds asked for (information, warnings, critical, in this
    // order); empties every list.
    static QList<QString> getMessages(Types types);

    static Mode mode;
    static QMap<Type, QList<QString>> msgs;

private:
    static QMessageBox::StandardButton call(QMessageBox::Icon icon, QtMsgType level, Type type,
                                            QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, int timeout,
                                            const QString& detailedText);
    static QMessageBox::StandardButton exec(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, int timeout,
                                            const QString& detailedText);
    static void ensureTitleWidth(QMessageBox& box);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NMessageBox::Types)

// Switches the message-box mode for its lifetime and restores the mode it found.
class NWIDGETS_EXPORT NScopedMessageBoxMode {
public:
    explicit NScopedMessageBoxMode(NMessageBox::Mode mode);
    ~NScopedMessageBoxMode();
    NScopedMessageBoxMode(const NScopedMessageBoxMode&) = delete;
    NScopedMessageBoxMode& operator=(const NScopedMessageBoxMode&) = delete;

private:
    NMessageBox::Mode m_previous;
};
