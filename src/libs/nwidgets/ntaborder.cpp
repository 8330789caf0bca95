#include "ntaborder.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QVariant>
#include <map>

#include "ntabwidgetdragdrophelper.h"

namespace {

const char* const tabOrderProperty = "TabOrder";
const char* const orgTabOrderProperty = "OrgTabOrder";

int tabOrderOf(const QObject* object) {
    return object ? object->property(tabOrderProperty).toInt() : 0;
}

}  // namespace

void storeOriginalTabOrder(QTabWidget* tabWidget) {
    if (!tabWidget) return;
    for (int i = 0; i < tabWidget->count(); ++i) tabWidget->widget(i)->setProperty(orgTabOrderProperty, i);
}

void setTabOrderProperty(QObject* object, int order) {
    if (object) object->setProperty(tabOrderProperty, order);
}

void resetTabOrder(QObject* object) {
    // An invalid value removes the dynamic property.
    if (object) object->setProperty(tabOrderProperty, object->property(orgTabOrderProperty));
}

bool isTabOrderChanged(QTabWidget* tabWidget) {
    if (!tabWidget) return false;
    for (int i = 0; i < tabWidget->count(); ++i) {
        const QWidget* page = tabWidget->widget(i);
        if (page->property(tabOrderProperty).toInt() != page->property(orgTabOrderProperty).toInt())
            return true;
    }
    return false;
}

void sortTabsByTabOrder(QTabWidget* tabWidget) {
    if (!tabWidget) return;
    QTabBar* bar = tabWidget->tabBar();
    for (int pass = 0; pass < 50 && tabWidget->count() > 0; ++pass) {
        bool swapped = false;
        const int count = tabWidget->count();
        for (int j = 0; j + 1 < count; ++j) {
            for (int k = j + 1; k < count; ++k) {
                if (tabOrderOf(tabWidget->widget(k)) < tabOrderOf(tabWidget->widget(j))) {
                    bar->moveTab(k, j);
                    bar->moveTab(j + 1, k);
                    swapped = true;
                }
            }
        }
        if (!swapped) break;
    }
}

void renumberTabOrderForMove(QTabWidget* tabWidget, int from, int to) {
    if (!tabWidget || from == to) return;
    QWidget* toPage = tabWidget->widget(to);
    QWidget* fromPage = tabWidget->widget(from);
    if (!toPage || !fromPage) return;
    const int m = tabOrderOf(toPage);
    const int s = tabOrderOf(fromPage);
    const int step = to < from ? 1 : -1;
    const int low = qMin(m, s);
    const int high = qMax(m, s);
    auto shift = [&](QObject* object) {
        const int order = tabOrderOf(object);
        if (object && order > low && order < high) setTabOrderProperty(object, order + step);
    };
    for (NDockWidgetFromTab* dock : dockWidgetsFromTabWidget(tabWidget)) shift(dock->contentsWidget());
    for (int i = 0; i < tabWidget->count(); ++i) shift(tabWidget->widget(i));
    setTabOrderProperty(toPage, m + step);
    setTabOrderProperty(fromPage, m);
}

QStringList collectTabOrderNames(QTabWidget* tabWidget) {
    if (!tabWidget) return {};
    std::multimap<int, QString> byOrder;
    // A later entry goes before the earlier ones of the same order.
    auto add = [&](const QObject* object) {
        const int order = tabOrderOf(object);
        byOrder.emplace_hint(byOrder.lower_bound(order), order, chopTrailingDigits(object->objectName()));
    };
    for (int i = 0; i < tabWidget->count(); ++i) add(tabWidget->widget(i));
    for (NDockWidgetFromTab* dock : dockWidgetsFromTabWidget(tabWidget))
        if (QWidget* contents = dock->contentsWidget()) add(contents);
    QStringList names;
    for (const auto& entry : byOrder) names << entry.second;
    return names;
}

QString chopTrailingDigits(const QString& name) {
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isDigit()) --end;
    return name.left(end);
}

QMainWindow* findMainWindow(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* main = qobject_cast<QMainWindow*>(w)) return main;
    return nullptr;
}

QDockWidget* findParentDockWidget(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(w)) return dock;
    return nullptr;
}

QList<NDockWidgetFromTab*> dockWidgetsFromTabWidget(QTabWidget* tabWidget) {
    QList<NDockWidgetFromTab*> docks;
    QMainWindow* main = findMainWindow(tabWidget);
    if (!main) return docks;
    for (QDockWidget* dock : main->findChildren<QDockWidget*>()) {
        auto* fromTab = qobject_cast<NDockWidgetFromTab*>(dock);
        if (fromTab && fromTab->originTabWidget() && fromTab->originTabWidget() == tabWidget)
            docks << fromTab;
    }
    return docks;
}

QSet<QWidget*> ancestorsUpToMainWindow(QWidget* widget) {
    QSet<QWidget*> set;
    for (QWidget* w = widget; w && w->parentWidget(); w = w->parentWidget()) {
        if (qobject_cast<QMainWindow*>(w)) break;
        set.insert(w);
    }
    return set;
}
