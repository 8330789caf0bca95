#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QSizeF>
#include <QString>

#include "nwidgets_export.h"

// An icon engine over one SVG file whose colours follow the icon colour theme: the text is
// mapped through the theme at every paint, so icons change with the theme without being
// rebuilt. Optionally pinned to one mode and state.
class NWIDGETS_EXPORT StyleSvgIconEngine : public QIconEngine {
public:
    // Reads `file`, with ".svg" appended when it ends in neither ".svg" nor ".nsvg".
    explicit StyleSvgIconEngine(const QString& file);
    // An engine without a file: paints nothing.
    StyleSvgIconEngine();
    StyleSvgIconEngine(const StyleSvgIconEngine& other);
    ~StyleSvgIconEngine() override;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString iconName() override;
    bool isNull() override;
    void virtual_hook(int id, void* data) override;

    // Paints `mode` and `state` whatever a request asks for.
    void pin(QIcon::Mode mode, QIcon::State state);
    const QString& fileName() const { return m_fileName; }
    const QString& svgText() const { return m_svg; }

private:
    QString m_svg;
    QSizeF m_defaultSize;
    QString m_fileName;
    bool m_forceMode = false;
    QIcon::Mode m_mode = QIcon::Normal;
    bool m_forceState = false;
    QIcon::State m_state = QIcon::Off;
};

// A QIcon on a StyleSvgIconEngine, with variants pinned to one mode and state. Copies share
// the engine.
class NWIDGETS_EXPORT NStyleIcon : public QIcon {
public:
    NStyleIcon();
    explicit NStyleIcon(const QString& file);
    NStyleIcon(const NStyleIcon& other) = default;
    NStyleIcon(NStyleIcon&& other) noexcept = default;
    NStyleIcon& operator=(const NStyleIcon& other) = default;
    NStyleIcon& operator=(NStyleIcon&& other) noexcept = default;

    QString iconName() const;
    StyleSvgIconEngine* styleEngine() const { return m_engine; }

    NStyleIcon active() const;    // Normal, On
    NStyleIcon inactive() const;  // Normal, Off
    NStyleIcon hover() const;     // Active, Off
    NStyleIcon disabled() const;  // Disabled, Off

private:
    explicit NStyleIcon(StyleSvgIconEngine* engine);
    NStyleIcon modeIcon(QIcon::Mode mode, QIcon::State state) const;

    StyleSvgIconEngine* m_engine = nullptr;
};

// An engine holding one NStyleIcon per mode and state, painting the best one for a request.
class NWIDGETS_EXPORT NCombinedIconEngine : public QIconEngine {
public:
    struct Entry {
        NStyleIcon icon;
        QIcon::Mode mode;
        QIcon::State state;
    };

    NCombinedIconEngine() = default;
    ~NCombinedIconEngine() override;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    bool isNull() override;
    void virtual_hook(int id, void* data) override;

    // The entry that answers a request (nearest mode and state first); null when there is none.
    const Entry* findBestMatch(QIcon::Mode mode, QIcon::State state) const;

    QList<Entry> entries;
};

class NWIDGETS_EXPORT NCombinedIcon : public QIcon {
public:
    NCombinedIcon();
    NCombinedIcon(const NCombinedIcon& other) = default;
    NCombinedIcon(NCombinedIcon&& other) noexcept = default;
    NCombinedIcon& operator=(const NCombinedIcon& other) = default;
    NCombinedIcon& operator=(NCombinedIcon&& other) noexcept = default;

    // Replaces an entry of exactly this mode and state, else appends one.
    void addIconForMode(const NStyleIcon& icon, QIcon::Mode mode, QIcon::State state);
    // The icon of the best entry, or an empty NStyleIcon.
    NStyleIcon findBestMatch(QIcon::Mode mode, QIcon::State state) const;
    NCombinedIconEngine* combinedEngine() const { return m_engine; }

    // Mode and state read from each icon's name ("_selected", "_disabled", "_hover"; "_active").
    static NCombinedIcon createFromBaseIconsAndNames(const QList<NStyleIcon>& icons);
    // Engines for ".nsvg" families and ".nsvgr" references; owned by the caller, null when
    // nothing usable was found.
    static QIconEngine* createEngineForNSVG(const QString& path);
    static QIconEngine* createEngineForNSVGR(const QString& path);

private:
    static NCombinedIcon iconForNSVG(const QString& path);
    void createEngine();

    NCombinedIconEngine* m_engine = nullptr;
};

// Makes icon engines for ".nsvg" and ".nsvgr" file names, and hands that function to code
// outside the library through the application property "CreateIconEngineFunc".
struct NWIDGETS_EXPORT HandleSvgInStyle {
    using CreateIconEngineFunc = QIconEngine* (*)(const QString&);

    static QIconEngine* iconEngineForFile(const QString& path);
    static void prepareHandleSvgIcons();
};

Q_DECLARE_METATYPE(HandleSvgInStyle::CreateIconEngineFunc)
