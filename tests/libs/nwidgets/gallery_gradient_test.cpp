#include <NGammaPolicy.h>
#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "gallery_pages.h"
#include "globaleventfilter.h"
#include "ncolordialog.h"
#include "ncolorwidget.h"
#include "nfileedits.h"
#include "ngradient.h"
#include "ngradientview.h"
#include "nparametergroup.h"
#include "test_support.h"
#include "theme_support.h"

namespace {

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

void moveTo(QWidget* w, QPoint p) {
    QMouseEvent event(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 6; ++i) moveTo(w, from + (to - from) * i / 6);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

class GalleryGradient : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        NSettings().removeKey(QStringLiteral("ui.galleryGlazingTable"));
        NGammaPolicy::get()->setGamma(1.0f);
        GlobalEventFilter::instance();
        ASSERT_TRUE(applyGalleryTheme(QString::fromLatin1(GetParam())));
        window = std::make_unique<GalleryWindow>();
        ASSERT_TRUE(window->showPage(QStringLiteral("gradient")));
        window->resize(640, 520);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        page = window->gradient();
    }
    void TearDown() override {
        window.reset();
        qApp->setStyleSheet(QString());
        NSettings().removeKey(QStringLiteral("ui.galleryGlazingTable"));
    }
    // The strip's colour at a location, read back from the display.
    QColor stripAt(float location) {
        NGradientDisplay* d = page->view->display();
        return d->grab().toImage().pixelColor(d->stopLocationToPixel(location),
                                              d->gradientRect().bottom() - 3);
    }

    TestResources resources{"gallery.rcc"};
    std::unique_ptr<GalleryWindow> window;
    GradientPage* page = nullptr;
};

TEST_P(GalleryGradient, EditedWithTheMouseAndTheColourDialog) {
    NGradient* g = page->gradient.get();
    NGradientDisplay* d = page->view->display();
    QSignalSpy changed(page->view, &NGradientView::gradientChanged);
    EXPECT_TRUE(page->table->horizontalHeader()->isSectionHidden(3));
    EXPECT_TRUE(page->group->details()->isVisible());
    EXPECT_EQ(page->file->filename(), QStringLiteral("sky.hdr"));

    // Drag the first colour stop to 0.4.
    NGradientStop first = g->colorStop(0);
    drag(d, d->stopHitRect(first).center(),
         QPoint(d->stopLocationToPixel(0.4f), d->stopHitRect(first).center().y()));
    EXPECT_NEAR(first.location(), 0.4f, 0.005f);
    EXPECT_EQ(g->selected(), first);
    EXPECT_GE(changed.count(), 1);

    // Its handle toward the right neighbour changes the slope out.
    d->repaint();
    const QRect handle = d->nextHandleRect();
    ASSERT_FALSE(handle.isEmpty());
    drag(d, handle.center(), QPoint(d->stopLocationToPixel(0.98f), handle.center().y()));
    EXPECT_FLOAT_EQ(first.slopeOut(), 0.0f);

    // A double click on the bar adds a stop with the colour there.
    const NColor there = g->computeColor(0.7f);
    QTest::mouseDClick(d, Qt::LeftButton, Qt::NoModifier, QPoint(d->stopLocationToPixel(0.7f), 50));
    ASSERT_EQ(g->colorStops(), 3);
    EXPECT_TRUE(near(toQColor(g->colorStop(1).color()), toQColor(there), 2));

    // A dropped colour on a marker recolours that stop.
    QMimeData green;
    green.setColorData(QColor(0, 200, 0));
    NGradientStop last = g->colorStop(2);
    const QPoint onLast = d->stopHitRect(last).center();
    QDragEnterEvent enter(onLast, Qt::CopyAction, &green, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d, &enter);
    QDropEvent drop(QPointF(onLast), Qt::CopyAction, &green, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d, &drop);
    EXPECT_TRUE(near(toQColor(last.color()), QColor(0, 200, 0), 1));

    // A double click on the selected colour stop opens the real colour dialog; its colour shows at once.
    g->setSelected(last);
    d->repaint();
    QTest::mouseDClick(d, Qt::LeftButton, Qt::NoModifier, d->stopHitRect(last).center());
    NColorDialog* dialog = page->view->colorWidget()->colorDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->hexEdit()->setText(QStringLiteral("ffcc00"));
    emit dialog->hexEdit()->editingFinished();
    // Next to the last stop (the bar's outline covers its very end).
    EXPECT_TRUE(near(stripAt(0.99f), QColor(0xff, 0xcc, 0x00), 12)) << stripAt(0.99f).name().toStdString();
    // The hue field redraws its square 50 ms after a hue change.
    QTest::qWait(120);
    const std::string look = GetParam();
    saveShot(*window, ("gallery_gradient_driven_" + look + ".png").c_str());
    saveShot(*dialog, ("gallery_gradient_dialog_" + look + ".png").c_str());
    dialog->accept();
}

TEST_P(GalleryGradient, TheGlazingTableKeepsItsColumnLayout) {
    // The page's rule hides the note column while nothing is stored.
    EXPECT_FALSE(page->header->isSectionHidden(1));
    EXPECT_TRUE(page->header->isSectionHidden(3));
    page->group->setOpen(true);
    QTest::qWait(20);
    // The user shows the notes and hides the thickness through the header's menu, and widens
    // the first column.
    std::unique_ptr<QMenu> menu(page->header->makeColumnMenu());
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[3]->text(), QStringLiteral("Note"));
    EXPECT_FALSE(menu->actions()[3]->isChecked());
    menu->actions()[3]->trigger();
    menu->actions()[1]->trigger();
    page->header->resizeSection(0, 140);
    EXPECT_FALSE(page->header->isSectionHidden(3));
    EXPECT_TRUE(page->header->isSectionHidden(1));
    EXPECT_FALSE(NSettings().hasKey(QStringLiteral("ui.galleryGlazingTable")));
    // Kept when the view goes, and brought back by the next gallery.
    window.reset();
    EXPECT_TRUE(NSettings().hasKey(QStringLiteral("ui.galleryGlazingTable")));
    window = std::make_unique<GalleryWindow>();
    ASSERT_TRUE(window->showPage(QStringLiteral("gradient")));
    page = window->gradient();
    EXPECT_TRUE(page->header->isSectionHidden(1));
    EXPECT_FALSE(page->header->isSectionHidden(3));
    EXPECT_EQ(page->header->sectionSize(0), 140);
}

INSTANTIATE_TEST_SUITE_P(Looks, GalleryGradient, ::testing::Values("Dark", "Light"));

}  // namespace
