#include "nshortcuthandler.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "NSettings.h"
#include "globaleventfilter.h"
#include "naction.h"
#include "nhotkeys.h"
#include "nmouseshortcut.h"
#include "nshortcutconflicthandler.h"
#include "nshortcuttree.h"

namespace {

// The library's categories and fixed names, and the widget the shortcut system was initialised
// with (the parent of new conflict handlers).
GlobalShortcutSettings librarySettings;
QPointer<QWidget> systemWidget;

const QString group = QStringLiteral("shortcutSettings");
const QString materialPrefix = QStringLiteral("matXcopy");

enum Kind { ActionKind, ShortcutKind, MouseKind };

QString tr(const char* text) {
    return QCoreApplication::translate("NShortcutHandler", text);
}

QString portable(const QKeySequence& sequence) {
    return sequence.toString(QKeySequence::PortableText);
}

}  // namespace

struct NShortcutHandler::Private {
    struct Registered {
        QPointer<QObject> object;
        int kind;
        // The keys the registered object claims now (none for mouse actions and dead objects).
        // Read as lists: an empty QKeySequence allocates, and the checks read every object.
        QList<QKeySequence> keys() const {
            if (!object) return {};
            if (kind == ActionKind) {
                QAction* a = static_cast<NAction*>(object.data())->qAction();
                return a ? a->shortcuts() : QList<QKeySequence>();
            }
            if (kind == ShortcutKind) return static_cast<NShortcut*>(object.data())->keys();
            return {};
        }
        QKeySequence key() const {
            const QList<QKeySequence> all = keys();
            return all.isEmpty() ? QKeySequence() : all.first();
        }
        bool claims(const QKeySequence& sequence) const {
            const QList<QKeySequence> all = keys();
            return all.isEmpty() ? sequence.isEmpty() : all.first() == sequence;
        }
    };

    QMap<QString, Entry> table;
    QList<Registered> objects;
    QList<QPointer<NShortcutConflictHandler>> handlers;
    bool systemInitialized = false;
    bool batchUpdate = false;
};

NShortcutHandler* NShortcutHandler::globInstance = nullptr;

NShortcutHandler::NShortcutHandler() : d(std::make_unique<Private>()) {}

NShortcutHandler::~NShortcutHandler() {
    deleteConflictHandlers();
}

void NShortcutHandler::prepareInstance() {
    if (globInstance) return;
    // The conflict handlers pass unclaimed key presses back from the key state the application's
    // event filter keeps; it must be watching before the first key.
    GlobalEventFilter::instance();
    init(librarySettings);
    globInstance = new NShortcutHandler;
    globInstance->initLaterCreatedShortcuts();
}

NShortcutHandler* NShortcutHandler::instance() {
    if (globInstance) return globInstance;
    qWarning() << "NShortcutHandler::prepareInstance was not called.";
    prepareInstance();
    return globInstance;
}

void NShortcutHandler::destroy() {
    delete globInstance;
    globInstance = nullptr;
}

const GlobalShortcutSettings& NShortcutHandler::globalShortcutSettings() {
    return librarySettings;
}

void NShortcutHandler::init(GlobalShortcutSettings& settings) {
    settings = GlobalShortcutSettings();
    static const char* const categories[][2] = {
        {"cam", QT_TRANSLATE_NOOP("NShortcutHandler", "Camera")},
        {"cam#ctrl", QT_TRANSLATE_NOOP("NShortcutHandler", "Camera Control")},
        {"cam#view", QT_TRANSLATE_NOOP("NShortcutHandler", "Standard Views")},
        {"edit", QT_TRANSLATE_NOOP("NShortcutHandler", "Edit")},
        {"edit#geo", QT_TRANSLATE_NOOP("NShortcutHandler", "Add Geometry")},
        {"edit#light", QT_TRANSLATE_NOOP("NShortcutHandler", "Add Light")},
        {"env", QT_TRANSLATE_NOOP("NShortcutHandler", "Environment")},
        {"env#bGrnd", QT_TRANSLATE_NOOP("NShortcutHandler", "Background")},
        {"file", QT_TRANSLATE_NOOP("NShortcutHandler", "File")},
        {"gen", QT_TRANSLATE_NOOP("NShortcutHandler", "General")},
        {"if", QT_TRANSLATE_NOOP("NShortcutHandler", "Interface")},
        {"if#mouse", QT_TRANSLATE_NOOP("NShortcutHandler", "Mouse Settings")},
        {"mat", QT_TRANSLATE_NOOP("NShortcutHandler", "Materials")},
        {"mat#graph", QT_TRANSLATE_NOOP("NShortcutHandler", "Material Graph")},
        {"rt", QT_TRANSLATE_NOOP("NShortcutHandler", "Real-time")},
        {"ani", QT_TRANSLATE_NOOP("NShortcutHandler", "Animation")},
        {"matXcopy", QT_TRANSLATE_NOOP("NShortcutHandler", "Material Copy")},
    };
    for (const auto& c : categories) settings.categories.append({QString::fromLatin1(c[0]), tr(c[1])});
    settings.predefinedNames.clear();
    static const char* const names[][2] = {
        {"if.hFullScreenTggl", QT_TRANSLATE_NOOP("NShortcutHandler", "Full Screen")},
        {"if.iPresentationTggl", QT_TRANSLATE_NOOP("NShortcutHandler", "Presentation Mode")},
        {"if.kCoordLegendTggl", QT_TRANSLATE_NOOP("NShortcutHandler", "Coordinate Legend")},
        {"if.lGeometryTggl", QT_TRANSLATE_NOOP("NShortcutHandler", "Geometry View")},
        {"ani.tgglTimeLine", QT_TRANSLATE_NOOP("NShortcutHandler", "Animation Timeline")},
        {"env#bGrnd.shEnv", QT_TRANSLATE_NOOP("NShortcutHandler", "Show Lighting Environment")},
    };
    for (const auto& n : names) settings.predefinedNames.insert(QString::fromLatin1(n[0]), tr(n[1]));
    for (const auto& pair : std::as_const(settings.categories)) settings.categoryIds.insert(pair.first);
}

void NShortcutHandler::initLaterCreatedShortcuts() {
    const auto key = [this](const char* id, const char* name, const QKeySequence& sequence) {
        registerKeyShortcut(QString::fromLatin1(id), tr(name), sequence);
    };
    key("mat#graph.a_MatProperties", QT_TRANSLATE_NOOP("NShortcutHandler", "Material Properties"),
        QKeySequence(Qt::Key_Space));
    key("mat#graph.b_MatTexture", QT_TRANSLATE_NOOP("NShortcutHandler", "Materials and Textures"),
        QKeySequence(Qt::Key_M));
    key("mat#graph.c_Ribbon", QT_TRANSLATE_NOOP("NShortcutHandler", "Show/Hide Ribbon"),
        QKeySequence(Qt::Key_R));
    key("mat#graph.e_PreviewCol", QT_TRANSLATE_NOOP("NShortcutHandler", "Preview Color"),
        QKeySequence(Qt::Key_C));
    key("mat#graph.f_PreviewAlpha", QT_TRANSLATE_NOOP("NShortcutHandler", "Preview Alpha"),
        QKeySequence(Qt::Key_A));
    key("mat#graph.g_PreviewBump", QT_TRANSLATE_NOOP("NShortcutHandler", "Preview Bump"),
        QKeySequence(Qt::Key_B));
    key("mat#graph.h_StopPreview", QT_TRANSLATE_NOOP("NShortcutHandler", "Stop Preview"),
        QKeySequence(Qt::Key_X));
    registerShortcut(QStringLiteral("mat#graph.qClearSelection"),
                     tr(QT_TRANSLATE_NOOP("NShortcutHandler", "Clear Selection")), QString());
    key("mat#graph.qDuplicateSelection", QT_TRANSLATE_NOOP("NShortcutHandler", "Duplicate Selection"),
        QKeySequence());
    key("mat#graph.qSelectAllSelection", QT_TRANSLATE_NOOP("NShortcutHandler", "Select All"),
        QKeySequence(QKeySequence::SelectAll));
    key("mat.dMultiMatCycle", QT_TRANSLATE_NOOP("NShortcutHandler", "Cycle Sub-Materials"),
        QKeySequence(Qt::SHIFT | Qt::Key_B));
    key("mat#graph.d_ExecGeometryShaders", QT_TRANSLATE_NOOP("NShortcutHandler", "Execute Geometry Nodes"),
        QKeySequence(Qt::ALT | Qt::Key_G));
    key("mat#graph.d_GraphScreenshot", QT_TRANSLATE_NOOP("NShortcutHandler", "Save Graph Screenshot"),
        QKeySequence());
    key("edit#geo.aAddGrndPln", QT_TRANSLATE_NOOP("NShortcutHandler", "Add Ground Plane"),
        QKeySequence(Qt::CTRL | Qt::Key_G));
    for (int i = 0; i <= 9; ++i) {
        const int digit = (i + 1) % 10;
        registerKeyShortcut(QStringLiteral("edit#geo.model%1").arg(i),
                            tr(QT_TRANSLATE_NOOP("NShortcutHandler", "Model %1")).arg(digit),
                            QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)));
    }
}

QString NShortcutHandler::registerShortcut(QString id, QString text, QString defaultKeyText) {
    if (!id.contains(QLatin1Char('.'))) return defaultKeyText;
    if (defaultKeyText == portable(QKeySequence(Qt::Key_Escape))) defaultKeyText.clear();
    const QString category = id.left(id.lastIndexOf(QLatin1Char('.')));
    if (librarySettings.categoryIds.isEmpty() || !librarySettings.categoryIds.contains(category))
        return defaultKeyText;
    if (const auto named = librarySettings.predefinedNames.constFind(id);
        named != librarySettings.predefinedNames.cend())
        text = named.value();
    auto it = d->table.find(id);
    if (it == d->table.end()) {
        d->table.insert(id, Entry{defaultKeyText, defaultKeyText, text, 3});
        return defaultKeyText;
    }
    if (!d->systemInitialized && text.size() > it->name.size()) it->name = text;
    return it->current;
}

void NShortcutHandler::registerKeyShortcut(QString id, QString text, QKeySequence sequence) {
    registerShortcut(id, text, portable(sequence));
}

void NShortcutHandler::registerActionOrSetShortcut(NAction& action) {
    QAction* a = action.qAction();
    if (!a) return;
    const QString current = registerShortcut(action.id(), a->text(), portable(a->shortcut()));
    const QKeySequence sequence = QKeySequence::fromString(current, QKeySequence::PortableText);
    if (sequence != a->shortcut()) a->setShortcut(sequence);
    addRegisteredObject(&action, ActionKind);
}

void NShortcutHandler::registerOrChangeShortcut(NShortcut& shortcut) {
    const QString current = registerShortcut(shortcut.id(), shortcut.text(), portable(shortcut.key()));
    const QKeySequence sequence = QKeySequence::fromString(current, QKeySequence::PortableText);
    if (shortcut.id().startsWith(materialPrefix) && shortcut.text().isEmpty()) {
        const auto it = d->table.constFind(shortcut.id());
        if (it != d->table.cend()) shortcut.setText(it->name);
    }
    if (sequence != shortcut.key()) shortcut.setKey(sequence);
    addRegisteredObject(&shortcut, ShortcutKind);
}

void NShortcutHandler::registerOrChangeMouseAction(NMouseAction& action) {
    const QString exported = action.internalShortcutTxt();
    const QString current = registerShortcut(action.id(), action.text(), exported);
    if (current != exported) action.setShortcut(NMouseShortcut::buildFromExportedString(current));
    if (auto it = d->table.find(action.id()); it != d->table.end()) it->kind = int(action.getCategory());
    addRegisteredObject(&action, MouseKind);
}

void NShortcutHandler::addRegisteredObject(QObject* object, int kind) {
    if (d->objects.size() > 1000) {
        d->objects.removeIf([](const Private::Registered& r) { return r.object.isNull(); });
        if (d->objects.size() > 1000) qWarning() << "Clean limit (or other) issue in NShortcuthandler";
    }
    d->objects.append({object, kind});
    if (d->systemInitialized && !d->batchUpdate) checkNewObjectForConflicts(object);
}

bool NShortcutHandler::changeShortcut(QString id, QString keyText, bool applyNow) {
    auto it = d->table.find(id);
    if (it == d->table.end()) return false;
    it->current = keyText;
    if (applyNow) applyCurrentSettingsToShortcuts();
    return true;
}

void NShortcutHandler::applyCurrentSettingsToShortcuts() {
    const QList<Private::Registered> copy = d->objects;
    d->objects.clear();
    d->batchUpdate = true;
    for (const Private::Registered& r : copy) {
        if (!r.object) continue;
        if (r.kind == ActionKind) {
            auto* action = static_cast<NAction*>(r.object.data());
            if (action->qAction()) registerActionOrSetShortcut(*action);
        } else if (r.kind == ShortcutKind) {
            registerOrChangeShortcut(*static_cast<NShortcut*>(r.object.data()));
        } else {
            registerOrChangeMouseAction(*static_cast<NMouseAction*>(r.object.data()));
        }
    }
    d->batchUpdate = false;
    rebuildConflictHandlers();
}

QString NShortcutHandler::getShortcutInfo(const QString& id) {
    auto it = d->table.find(id);
    if (it == d->table.end()) it = d->table.insert(id, Entry{});
    return it->current;
}

bool NShortcutHandler::hasDefaultShortcut(const QString& id) const {
    const auto it = d->table.constFind(id);
    return it != d->table.cend() && it->current == it->defaultText;
}

QObject* NShortcutHandler::findShortcut(QString id) const {
    for (const Private::Registered& r : d->objects) {
        if (!r.object) continue;
        if (r.kind == ActionKind) {
            auto* action = static_cast<NAction*>(r.object.data());
            if (action->qAction() && action->id() == id) return action;
        } else if (r.kind == ShortcutKind) {
            if (static_cast<NShortcut*>(r.object.data())->id() == id) return r.object;
        } else if (static_cast<NMouseAction*>(r.object.data())->id() == id) {
            return r.object;
        }
    }
    return nullptr;
}

bool NShortcutHandler::hasEntry(const QString& id) const {
    return d->table.contains(id);
}

QString NShortcutHandler::shortcutName(const QString& id) const {
    return d->table.value(id).name;
}

QString NShortcutHandler::defaultShortcutText(const QString& id) const {
    return d->table.value(id).defaultText;
}

bool NShortcutHandler::isLivingNShortcut(const QAction& action) const {
    const QString id = action.property("iD").toString();
    if (id.isEmpty()) return false;
    for (const Private::Registered& r : d->objects)
        if (r.object && r.kind == ShortcutKind && static_cast<NShortcut*>(r.object.data())->id() == id)
            return true;
    return false;
}

int NShortcutHandler::shortcutKind(const QString& id) const {
    return d->table.value(id).kind;
}

QStringList NShortcutHandler::tableIds() const {
    return d->table.keys();
}

void NShortcutHandler::setCurrentKeyText(const QString& id, const QString& keyText,
                                         const QString& nameIfNew) {
    auto it = d->table.find(id);
    if (it == d->table.end()) it = d->table.insert(id, Entry{QString(), QString(), nameIfNew, 3});
    it->current = keyText;
}

// ---- import and export
//
// Both take the conflict handlers away while they work and always end with a rebuild: a
// handler's owners get their keys back when it goes, and two living commands on one key in one
// window would otherwise be an ambiguous Qt shortcut on which neither runs.

QString NShortcutHandler::exportShortcuts(QTreeWidget* tree) {
    deleteConflictHandlers();
    std::unique_ptr<Private> saved;
    if (tree) {
        saved = std::make_unique<Private>(*d);
        NShortcutGuiHelper::applyChanges(tree);
    }
    QJsonArray array;
    for (auto it = d->table.cbegin(); it != d->table.cend(); ++it) {
        QJsonObject entry;
        entry.insert(QStringLiteral("Id"), it.key());
        entry.insert(QStringLiteral("NHotkey"), it->current);
        entry.insert(QStringLiteral("Text"), it->name);
        entry.insert(QStringLiteral("XDefault"), it->defaultText);
        array.append(entry);
    }
    const ViewCtrl::Settings* preset = ViewCtrl::Settings::instance();
    QJsonObject presetObject;
    presetObject.insert(QStringLiteral("CameraMoveType"), int(preset->viewMode()));
    presetObject.insert(QStringLiteral("DollyEInf"), int(preset->dollyZoomInMode()));
    array.append(presetObject);
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    if (saved) {
        // The handlers the editor's temporary keys made go before the table comes back.
        deleteConflictHandlers();
        d = std::move(saved);
    }
    rebuildConflictHandlers();
    return text;
}

bool NShortcutHandler::importShortcuts(const QString& json, QTreeWidget* tree) {
    deleteConflictHandlers();
    const QJsonArray array = QJsonDocument::fromJson(json.toUtf8()).array();
    if (array.isEmpty()) {
        rebuildConflictHandlers();
        return false;
    }
    std::unique_ptr<Private> saved;
    if (tree) saved = std::make_unique<Private>(*d);
    for (const QString& id : NHotKeyMaterials::materialHotKeyIds()) {
        delete findShortcut(id);
        d->table.remove(id);
    }
    int viewMode = -1;
    int dollyMode = -1;
    int successes = 0;
    int failures = 0;
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        if (object.contains(QStringLiteral("CameraMoveType"))) {
            viewMode = object.value(QStringLiteral("CameraMoveType")).toInt();
            dollyMode = object.value(QStringLiteral("DollyEInf")).toInt();
            continue;
        }
        const QString id = object.value(QStringLiteral("Id")).toString();
        const QString keyText = object.value(QStringLiteral("NHotkey")).toString();
        if (changeShortcut(id, keyText, false)) {
            ++successes;
        } else if (id.startsWith(materialPrefix)) {
            registerKeyShortcut(id, NHotKeyMaterials::materialName(id), QKeySequence(keyText));
            ++successes;
        } else {
            qWarning().noquote().nospace() << "Import: unknown shortcut: " << id << " " << keyText << " "
                                           << object.value(QStringLiteral("Text")).toString() << " "
                                           << object.value(QStringLiteral("XDefault")).toString();
            ++failures;
        }
    }
    if (viewMode >= 0) {
        ViewCtrl::Settings* preset = ViewCtrl::Settings::instance();
        preset->setViewMode(ViewCtrl::ViewMode(viewMode));
        if (dollyMode >= 0) preset->setDollyZoomInMode(ViewCtrl::DollyMouseMode(dollyMode));
    }
    if (saved) {
        NShortcutGuiHelper::buildTree(tree);
        deleteConflictHandlers();
        d = std::move(saved);
    }
    rebuildConflictHandlers();
    return successes >= 2 && successes > failures;
}

bool NShortcutHandler::systemInitialized() const {
    return d->systemInitialized;
}

void NShortcutHandler::setSystemInitialized(QWidget* widget) {
    d->systemInitialized = true;
    systemWidget = widget;
}

QWidget* NShortcutHandler::initializedWidget() {
    return systemWidget;
}

bool NShortcutHandler::isConflictHandler(const QShortcut* shortcut) {
    return qobject_cast<const NShortcutConflictHandler*>(shortcut) != nullptr;
}

bool NShortcutHandler::activateConflictHandlerShortcut(const QKeySequence& sequence) {
    for (const QPointer<NShortcutConflictHandler>& handler : d->handlers) {
        if (handler && handler->key() == sequence) {
            handler->resolveAndActivate();
            return true;
        }
    }
    return false;
}

QString NShortcutHandler::settingsKey(const QString& id) {
    QString key = id;
    key.replace(QLatin1Char('.'), QStringLiteral("QQQ")).replace(QLatin1Char('#'), QStringLiteral("ZZZ"));
    return key;
}

void NShortcutHandler::storeSettings() {
    NSettings settings(group);
    for (auto it = d->table.cbegin(); it != d->table.cend(); ++it) {
        const QString key = settingsKey(it.key());
        settings.removeKey(key);
        settings.setValue(key, it->current, QString());
    }
    NSettings::save();
}

void NShortcutHandler::restoreSettings() {
    deleteConflictHandlers();
    d->batchUpdate = true;
    NSettings settings(group);
    const QStringList ids = d->table.keys();
    for (const QString& id : ids) {
        const QString key = settingsKey(id);
        if (!settings.hasKey(key)) continue;
        QString text = settings.value(key).toString();
        if (text.isEmpty() && id == QLatin1String("gen.aUndo")) {
            qWarning() << "No undo command set. Changed it to default.";
            text = portable(QKeySequence(QKeySequence::Undo));
            settings.setValue(key, text, QString());
        } else if (text.isEmpty() && id == QLatin1String("gen.bRedo")) {
            qWarning() << "No redo command set. Changed it to default.";
            text = portable(QKeySequence(QKeySequence::Redo));
            settings.setValue(key, text, QString());
        }
        changeShortcut(id, text, false);
    }
    const QStringList keys = settings.keys();
    for (const QString& key : keys) {
        const QString text = settings.value(key).toString();
        QString id = key;
        if (const qsizetype at = id.indexOf(QStringLiteral("QQQ")); at >= 0)
            id.replace(at, 3, QLatin1Char('.'));
        if (id.startsWith(materialPrefix) && !d->table.contains(id))
            registerKeyShortcut(id, NHotKeyMaterials::materialName(id),
                                QKeySequence::fromString(text, QKeySequence::NativeText));
    }
    d->batchUpdate = false;
    applyCurrentSettingsToShortcuts();
    ViewCtrl::Settings::instance()->restoreViewCamSettings();
}

void NShortcutHandler::resetAllOnlyCallThisFromAutoTests() {
    deleteConflictHandlers();
    d = std::make_unique<Private>();
    systemWidget = nullptr;
}

// ---- conflicts

namespace {

NShortcutConflictHandler* createConflictHandler(const NShortcutConflictHandler::Owner& a,
                                                const NShortcutConflictHandler::Owner& b) {
    if (!a.hasKeySequence() || !b.hasKeySequence() || a.keySequence() != b.keySequence() || a.sameObjects(b))
        return nullptr;
    if (a.scope() == b.scope() && a.id() != b.id())
        qDebug().noquote()
            << QStringLiteral("Will not be able to resolve conflicts for (%1, %2)").arg(a.text(), b.text());
    return new NShortcutConflictHandler(a, b);
}

}  // namespace

void NShortcutHandler::deleteConflictHandlers() {
    const QList<QPointer<NShortcutConflictHandler>> handlers = d->handlers;
    d->handlers.clear();
    for (const QPointer<NShortcutConflictHandler>& handler : handlers) delete handler.data();
}

void NShortcutHandler::rebuildConflictHandlers() {
    deleteConflictHandlers();
    // The objects grouped by the text of their key, groups in the order of their first object:
    // the pairwise walk over the list in order, without comparing every pair.
    QHash<QString, QList<qsizetype>> groups;
    QStringList order;
    for (qsizetype i = 0; i < d->objects.size(); ++i) {
        const QKeySequence key = d->objects[i].key();
        if (key.isEmpty()) continue;
        const QString text = portable(key);
        auto it = groups.find(text);
        if (it == groups.end()) {
            order << text;
            it = groups.insert(text, {});
        }
        it->append(i);
    }
    for (const QString& text : std::as_const(order)) {
        const QList<qsizetype>& members = groups[text];
        NShortcutConflictHandler* handler = nullptr;
        for (qsizetype m = 0; m < members.size() && !handler; ++m) {
            const NShortcutConflictHandler::Owner first(d->objects[members[m]].object);
            for (qsizetype n = m + 1; n < members.size(); ++n) {
                const NShortcutConflictHandler::Owner other(d->objects[members[n]].object);
                if (!handler) {
                    handler = createConflictHandler(first, other);
                    if (handler) d->handlers.append(handler);
                } else {
                    handler->addOwner(other);
                }
            }
        }
    }
}

void NShortcutHandler::checkNewObjectForConflicts(QObject* object) {
    if (d->handlers.size() >= 3001) {
        rebuildConflictHandlers();
        return;
    }
    const NShortcutConflictHandler::Owner owner(object);
    if (!owner.hasKeySequence()) return;
    const QKeySequence key = owner.keySequence();
    for (const QPointer<NShortcutConflictHandler>& handler : d->handlers) {
        if (handler && handler->key() == key) {
            handler->addOwner(owner);
            return;
        }
    }
    NShortcutConflictHandler* handler = nullptr;
    for (const Private::Registered& r : d->objects) {
        if (!r.object || !r.claims(key)) continue;
        const NShortcutConflictHandler::Owner other(r.object);
        if (other.sameObjects(owner)) continue;
        if (!handler)
            handler = createConflictHandler(owner, other);
        else
            handler->addOwner(other);
    }
    if (handler) d->handlers.append(handler);
}

bool NShortcutHandler::hasScopeConflictKey(QString id1, QString id2) const {
    QSet<QWidget*> first, second;
    for (const Private::Registered& r : d->objects) {
        if (!r.object || r.kind == MouseKind) continue;
        QString id;
        QWidget* scope = nullptr;
        if (r.kind == ActionKind) {
            auto* action = static_cast<NAction*>(r.object.data());
            id = action->id();
            scope = action->scope();
        } else {
            auto* shortcut = static_cast<NShortcut*>(r.object.data());
            id = shortcut->id();
            scope = shortcut->scope();
        }
        if (id == id1) first.insert(scope);
        if (id == id2) second.insert(scope);
    }
    const auto expand = [](const QSet<QWidget*>& set) {
        QSet<QWidget*> out = set;
        for (QWidget* w : set) {
            if (!w) continue;
            QWidget* current = w->window();
            out.insert(current);
            while (qobject_cast<QMenu*>(current) && current->parentWidget()) {
                QWidget* parent = current->parentWidget();
                out.insert(parent->window());
                current = parent;
            }
        }
        return out;
    };
    return expand(first).intersects(expand(second));
}

bool NShortcutHandler::hasScopeConflictMouse(QString id1, QString id2) const {
    auto* a = dynamic_cast<NMouseAction*>(findShortcut(id1));
    auto* b = dynamic_cast<NMouseAction*>(findShortcut(id2));
    return a && b && a->hasScopeOverLap(*b);
}

QWidget* shortcutScopeWidget(QWidget* widget) {
    while (widget && widget->parentWidget() && !qobject_cast<QDockWidget*>(widget) &&
           (qobject_cast<QMenu*>(widget) || !widget->isWindow()))
        widget = widget->parentWidget();
    return widget;
}

// ---- material hot keys (they change the registry's table)

QStringList NHotKeyMaterials::materialHotKeyIds() {
    QStringList ids;
    const auto& table = NShortcutHandler::instance()->d->table;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.key().startsWith(materialPrefix)) ids << it.key();
    return ids;
}

void NHotKeyMaterials::removeMatHotKey(QString id) {
    NShortcutHandler* registry = NShortcutHandler::instance();
    delete registry->findShortcut(id);
    if (!id.startsWith(materialPrefix)) return;
    registry->d->table.remove(id);
    NSettings(group).removeKey(NShortcutHandler::settingsKey(id));
}

void NHotKeyMaterials::renameMatHotKey(const QString& oldName, const QString& newName) {
    const QString oldId = materialShortcutId(oldName);
    const QString newId = materialShortcutId(newName);
    NShortcutHandler* registry = NShortcutHandler::instance();
    auto* shortcut = qobject_cast<NShortcut*>(registry->findShortcut(oldId));
    if (!shortcut) return;
    shortcut->setText(newName);
    shortcut->hardChangeId(newId);
    auto& table = registry->d->table;
    if (table.contains(newId)) {
        removeMatHotKey(oldId);
        return;
    }
    if (const auto it = table.constFind(oldId); it != table.cend()) {
        NShortcutHandler::Entry entry = it.value();
        entry.name = newName;
        table.insert(newId, entry);
    }
    table.remove(oldId);
    NSettings(group).removeKey(NShortcutHandler::settingsKey(oldId));
}
