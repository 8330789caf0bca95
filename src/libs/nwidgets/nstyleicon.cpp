#include "nstyleicon.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QVariant>
#include <cmath>

#include "iconcolortheme.h"

namespace {

QString readText(const QString& path, bool* opened = nullptr) {
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (opened) *opened = ok;
    if (!ok) return QString();
    return QString::fromUtf8(file.readAll());
}

}  // namespace

// --- StyleSvgIconEngine ---

StyleSvgIconEngine::StyleSvgIconEngine() = default;

StyleSvgIconEngine::StyleSvgIconEngine(const QString& file) : m_fileName(file) {
    if (!file.endsWith(QLatin1String(".svg")) && !file.endsWith(QLatin1String(".nsvg")))
        m_fileName += QLatin1String(".svg");
    m_svg = readText(m_fileName);
    if (m_svg.isEmpty()) {
        qWarning() << "Failed to load icon file" << file;
        return;
    }
    QSvgRenderer renderer(m_svg.toUtf8());
    m_defaultSize = renderer.defaultSize();
}

StyleSvgIconEngine::StyleSvgIconEngine(const StyleSvgIconEngine& other) = default;

StyleSvgIconEngine::~StyleSvgIconEngine() = default;

QSize StyleSvgIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    const QSize def = m_defaultSize.toSize();
    if (m_svg.isEmpty() || def.isEmpty()) return size;
    const qreal s = std::min(size.width() / m_defaultSize.width(), size.height() / m_defaultSize.height());
    return (m_defaultSize * s).toSize();
}

void StyleSvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    if (m_svg.isEmpty()) return;
    const QSize size = actualSize(rect.size(), mode, state);
    const QSize room = rect.size() - size;
    const QPoint offset(int(std::lround(room.width() / 2.0)), int(std::lround(room.height() / 2.0)));
    const QRect target(rect.topLeft() + offset, size);
    if (m_forceMode) mode = m_mode;
    if (m_forceState) state = m_state;
    const QString svg = IconColorTheme::instance().mapSvgToTheme(m_svg, mode, state, m_fileName);
    QSvgRenderer renderer(svg.toUtf8());
    renderer.render(painter, QRectF(target));
}

QPixmap StyleSvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pm;
}

QIconEngine* StyleSvgIconEngine::clone() const {
    return new StyleSvgIconEngine(*this);
}

QString StyleSvgIconEngine::iconName() {
    return m_fileName;
}

bool StyleSvgIconEngine::isNull() {
    return m_svg.isNull();
}

void StyleSvgIconEngine::virtual_hook(int id, void* data) {
    if (id == QIconEngine::IsNullHook) {
        *static_cast<bool*>(data) = m_svg.isNull();
        return;
    }
    QIconEngine::virtual_hook(id, data);
}

void StyleSvgIconEngine::pin(QIcon::Mode mode, QIcon::State state) {
    m_forceMode = true;
    m_mode = mode;
    m_forceState = true;
    m_state = state;
}

// --- NStyleIcon ---

NStyleIcon::NStyleIcon() : NStyleIcon(new StyleSvgIconEngine()) {}

NStyleIcon::NStyleIcon(const QString& file) : NStyleIcon(new StyleSvgIconEngine(file)) {}

NStyleIcon::NStyleIcon(StyleSvgIconEngine* engine) : QIcon(engine), m_engine(engine) {}

QString NStyleIcon::iconName() const {
    return m_engine ? m_engine->fileName() : QString();
}

NStyleIcon NStyleIcon::modeIcon(QIcon::Mode mode, QIcon::State state) const {
    auto* copy = m_engine ? new StyleSvgIconEngine(*m_engine) : new StyleSvgIconEngine();
    copy->pin(mode, state);
    return NStyleIcon(copy);
}

NStyleIcon NStyleIcon::active() const {
    return modeIcon(QIcon::Normal, QIcon::On);
}

NStyleIcon NStyleIcon::inactive() const {
    return modeIcon(QIcon::Normal, QIcon::Off);
}

NStyleIcon NStyleIcon::hover() const {
    return modeIcon(QIcon::Active, QIcon::Off);
}

NStyleIcon NStyleIcon::disabled() const {
    return modeIcon(QIcon::Disabled, QIcon::Off);
}

// --- NCombinedIconEngine ---

NCombinedIconEngine::~NCombinedIconEngine() = default;

const NCombinedIconEngine::Entry* NCombinedIconEngine::findBestMatch(QIcon::Mode mode,
                                                                     QIcon::State state) const {
    for (const auto& [m, s] : iconFallbackOrder(mode, state))
        for (const Entry& e : entries)
            if (e.mode == m && e.state == s) return &e;
    qWarning() << "NCombinedIconEngine::findBestMatch didn't find a match (mode:" << int(mode)
               << " ,state: " << int(state) << ")";
    return nullptr;
}

void NCombinedIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    const Entry* e = findBestMatch(mode, state);
    if (!e) {
        painter->fillRect(rect, Qt::gray);
        return;
    }
    e->icon.styleEngine()->paint(painter, rect, mode, state);
}

QSize NCombinedIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    const Entry* e = findBestMatch(mode, state);
    return e ? e->icon.styleEngine()->actualSize(size, mode, state) : size;
}

QPixmap NCombinedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    const Entry* e = findBestMatch(mode, state);
    return e ? e->icon.styleEngine()->pixmap(size, mode, state) : QPixmap();
}

QIconEngine* NCombinedIconEngine::clone() const {
    auto* copy = new NCombinedIconEngine();
    copy->entries = entries;
    return copy;
}

bool NCombinedIconEngine::isNull() {
    for (const Entry& e : entries)
        if (!e.icon.isNull()) return false;
    return true;
}

void NCombinedIconEngine::virtual_hook(int id, void* data) {
    if (id == QIconEngine::IsNullHook) {
        *static_cast<bool*>(data) = isNull();
        return;
    }
    QIconEngine::virtual_hook(id, data);
}

// --- NCombinedIcon ---

NCombinedIcon::NCombinedIcon() {
    createEngine();
}

void NCombinedIcon::createEngine() {
    m_engine = new NCombinedIconEngine();
    QIcon::operator=(QIcon(m_engine));
}

void NCombinedIcon::addIconForMode(const NStyleIcon& icon, QIcon::Mode mode, QIcon::State state) {
    for (NCombinedIconEngine::Entry& e : m_engine->entries) {
        if (e.mode == mode && e.state == state) {
            qDebug() << "NCombinedIcon - Unexpected icon override";
            e.icon = icon;
            return;
        }
    }
    m_engine->entries.append({icon, mode, state});
}

NStyleIcon NCombinedIcon::findBestMatch(QIcon::Mode mode, QIcon::State state) const {
    const NCombinedIconEngine::Entry* e = m_engine->findBestMatch(mode, state);
    return e ? e->icon : NStyleIcon();
}

NCombinedIcon NCombinedIcon::createFromBaseIconsAndNames(const QList<NStyleIcon>& icons) {
    NCombinedIcon combined;
    for (const NStyleIcon& icon : icons) {
        const QString name = icon.iconName();
        QIcon::Mode mode = QIcon::Normal;
        if (name.contains(QLatin1String("_selected")))
            mode = QIcon::Selected;
        else if (name.contains(QLatin1String("_disabled")))
            mode = QIcon::Disabled;
        else if (name.contains(QLatin1String("_hover")))
            mode = QIcon::Active;
        const QIcon::State state = name.contains(QLatin1String("_active")) ? QIcon::On : QIcon::Off;
        combined.addIconForMode(icon, mode, state);
    }
    return combined;
}

NCombinedIcon NCombinedIcon::iconForNSVG(const QString& path) {
    if (!QFile::exists(path)) qWarning() << "Icon file" << path << "was not found.";
    QString base = path;
    base.remove(QLatin1String(".nsvg"));
    const QString ext = QStringLiteral(".nsvg");

    struct Step {
        QStringList candidates;
        QIcon::Mode mode;
        QIcon::State state;
    };
    const Step steps[] = {
        {{base + QLatin1String("_inactive") + ext, base + ext, base}, QIcon::Normal, QIcon::Off},
        {{base + QLatin1String("_active") + ext}, QIcon::Normal, QIcon::On},
        {{base + QLatin1String("_hover") + ext}, QIcon::Active, QIcon::Off},
        {{base + QLatin1String("_active_hover") + ext}, QIcon::Active, QIcon::On},
        {{base + QLatin1String("_disabled") + ext}, QIcon::Disabled, QIcon::On},
        {{base + QLatin1String("_disabled") + ext}, QIcon::Disabled, QIcon::Off},
    };
    NCombinedIcon combined;
    for (const Step& step : steps) {
        for (const QString& candidate : step.candidates) {
            if (!QFile::exists(candidate)) continue;
            combined.addIconForMode(NStyleIcon(candidate), step.mode, step.state);
            break;
        }
    }
    return combined;
}

QIconEngine* NCombinedIcon::createEngineForNSVG(const QString& path) {
    const NCombinedIcon icon = iconForNSVG(path);
    const QList<NCombinedIconEngine::Entry>& entries = icon.m_engine->entries;
    if (entries.size() >= 2) return icon.m_engine->clone();
    if (entries.size() == 1) {
        if (!QFile::exists(path))
            qWarning() << "Only one icon mode found for " << path << "(basename was not found)";
        return entries.first().icon.styleEngine()->clone();
    }
    return nullptr;
}

QIconEngine* NCombinedIcon::createEngineForNSVGR(const QString& path) {
    if (!QFile::exists(path)) qWarning() << "Icon file" << path << "was not found.";
    bool opened = false;
    QString text = readText(path, &opened);
    if (!opened) return nullptr;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\t'));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) {
        qCritical() << "Icon" << path << "was invalid.";
        return nullptr;
    }
    const QString target = lines[0];
    if (!QFile::exists(target)) {
        qCritical() << "Icon file" << path << " refers to " << target << "which doesn't exists";
        return nullptr;
    }
    QIcon::Mode mode = QIcon::Normal;
    QIcon::State state = QIcon::Off;
    if (lines.size() > 1) {
        const QString& words = lines[1];
        if (words.contains(QLatin1String("selected")))
            mode = QIcon::Selected;
        else if (words.contains(QLatin1String("disabled")))
            mode = QIcon::Disabled;
        else if (words.contains(QLatin1String("hover")) && !words.contains(QLatin1String("normal")))
            mode = QIcon::Active;
        if (words.contains(QLatin1String("active")) && !words.contains(QLatin1String("inactive")))
            state = QIcon::On;
    }
    const NCombinedIcon family = iconForNSVG(target);
    const NCombinedIconEngine::Entry* best = family.m_engine->findBestMatch(mode, state);
    StyleSvgIconEngine pinned = best ? *best->icon.styleEngine() : StyleSvgIconEngine();
    pinned.pin(mode, state);
    return pinned.clone();
}

// --- HandleSvgInStyle ---

QIconEngine* HandleSvgInStyle::iconEngineForFile(const QString& path) {
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".nsvg"))) return NCombinedIcon::createEngineForNSVG(path);
    if (lower.endsWith(QLatin1String(".nsvgr"))) return NCombinedIcon::createEngineForNSVGR(path);
    qCritical() << "unexpected wrong call to HandleSvgInStyle::iconEngineForFile";
    return NCombinedIcon::createEngineForNSVG(path);
}

void HandleSvgInStyle::prepareHandleSvgIcons() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty("CreateIconEngineFunc",
                         QVariant::fromValue<CreateIconEngineFunc>(&iconEngineForFile));
}
