#include <NCoreUtils.h>
#include <NMimeTypes.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "nfileedits.h"
#include "ntoolbutton.h"

namespace {

TEST(FileEdit, RefusesSeparatorsAndWildcards) {
    NFileEdit edit;
    const QValidator* validator = edit.validator();
    ASSERT_NE(validator, nullptr);
    struct Case {
        const char* text;
        QValidator::State state;
    };
    for (const Case& c : {Case{"a/b", QValidator::Invalid}, Case{"a:b", QValidator::Invalid},
                          Case{"name?", QValidator::Invalid}, Case{"a\\b", QValidator::Invalid},
                          Case{"name.txt", QValidator::Acceptable}, Case{"", QValidator::Acceptable}}) {
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos), c.state) << c.text;
    }
    QTest::keyClicks(&edit, QStringLiteral("sky/dome.hdr"));
    EXPECT_EQ(edit.text(), QStringLiteral("skydome.hdr"));
}

// Records what the file browser was asked to show.
class RecordingLauncher : public vorn::FileBrowserLauncher {
public:
    bool showItems(const QStringList& fileUrls) override {
        items += fileUrls;
        return true;
    }
    bool openFolder(const QString& path) override {
        folders << path;
        return true;
    }
    QStringList items;
    QStringList folders;
};

QStringList texts(QMenu* menu) {
    QStringList out;
    for (QAction* action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

class FileDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        sky = dir.filePath(QStringLiteral("sky.hdr"));
        QFile file(sky);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#?RADIANCE\n");
    }
    QTemporaryDir dir;
    QString sky;
};

TEST_F(FileDisplay, ShowsTheNameAndOffersThePathOfRealFiles) {
    NFileNameDisplay display(QStringLiteral("Sky"), NFileNameDisplay::Open | NFileNameDisplay::Replace);
    EXPECT_EQ(display.findChildren<NToolButton*>().size(), 1);
    display.setFilename(sky);
    EXPECT_EQ(display.filename(), QStringLiteral("sky.hdr"));
    EXPECT_EQ(display.lineEdit()->toolTip(), QFileInfo(sky).absoluteFilePath());
    std::unique_ptr<QMenu> menu(display.makeContextMenu());
    EXPECT_EQ(texts(menu.get()),
              (QStringList{"Copy Path", "Show in Folder", "-", "Open", "Replace and retain size"}));

    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QFileInfo(sky).absoluteFilePath());
    auto launcher = std::make_shared<RecordingLauncher>();
    vorn::setFileBrowserLauncher(launcher);
    menu->actions()[1]->trigger();
    vorn::setFileBrowserLauncher(nullptr);
    EXPECT_EQ(launcher->items,
              QStringList{QUrl::fromLocalFile(QFileInfo(sky).absoluteFilePath()).toString()});

    display.setFilename(dir.filePath(QStringLiteral("gone.exr")));
    EXPECT_EQ(display.filename(), QStringLiteral("gone.exr"));
    EXPECT_TRUE(display.lineEdit()->toolTip().isEmpty());
    menu.reset(display.makeContextMenu());
    EXPECT_EQ(texts(menu.get()), (QStringList{"-", "Open", "Replace and retain size"}));
    display.clearFilename();
    EXPECT_TRUE(display.path().isEmpty());
    EXPECT_TRUE(display.filename().isEmpty());
}

TEST_F(FileDisplay, RemoveStaysUsableWhenTheRestIsOff) {
    NFileNameDisplay display(NFileNameDisplay::Open | NFileNameDisplay::Refresh | NFileNameDisplay::Remove);
    EXPECT_EQ(display.findChildren<NToolButton*>().size(), 3);
    QSignalSpy removed(&display, &NFileNameDisplay::removeClicked);
    display.setEnabled(false, true);
    EXPECT_FALSE(display.lineEdit()->isEnabled());
    EXPECT_FALSE(display.openAction()->isEnabled());
    EXPECT_FALSE(display.refreshAction()->isEnabled());
    EXPECT_TRUE(display.removeAction()->isEnabled());
    display.removeAction()->trigger();
    EXPECT_EQ(removed.count(), 1);
}

bool enters(QWidget* widget, const QMimeData& data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(widget, &enter);
    return enter.isAccepted();
}

QMimeData* urls(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> list;
    for (const QString& p : paths) list << QUrl::fromLocalFile(p);
    data->setUrls(list);
    return data;
}

TEST_F(FileDisplay, DropsOfTheRightKind) {
    NFileNameDisplay display(NFileNameDisplay::Open);
    display.setDropPattern(QStringLiteral("*.hdr *.exr"));
    EXPECT_TRUE(display.acceptDrops());
    std::unique_ptr<QMimeData> hdr(urls({QStringLiteral("/data/sky.HDR")}));
    std::unique_ptr<QMimeData> txt(urls({QStringLiteral("/data/notes.txt")}));
    std::unique_ptr<QMimeData> two(urls({QStringLiteral("/data/a.hdr"), QStringLiteral("/data/b.hdr")}));
    EXPECT_TRUE(enters(&display, *hdr));
    EXPECT_FALSE(enters(&display, *txt));
    EXPECT_FALSE(enters(&display, *two));
    display.setDropPattern(QString());
    EXPECT_TRUE(enters(&display, *txt));
    EXPECT_FALSE(enters(&display, *two));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/sky.hdr"))});
    EXPECT_FALSE(enters(&display, remote));

    for (const QString& type : {NMimeTypes::TEXTURE, NMimeTypes::ENVIRONMENT, NMimeTypes::BACKPLATE}) {
        QMimeData own;
        own.setData(type, NMimeTypes::encodePath(QStringLiteral("/maps/") + type.section('/', 1) + ".png"));
        EXPECT_TRUE(enters(&display, own)) << type.toStdString();
        QSignalSpy dropped(&display, &NFileNameDisplay::filenameDropped);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&display, &drop);
        ASSERT_EQ(dropped.count(), 1);
        EXPECT_EQ(dropped.last()[0].toString(), QStringLiteral("/maps/") + type.section('/', 1) + ".png");
        EXPECT_TRUE(display.filename().isEmpty());
    }
    QMimeData damaged;
    damaged.setData(NMimeTypes::TEXTURE, QByteArray("\xff\xff\x00", 3));
    EXPECT_TRUE(NMimeTypes::decodeTexture(&damaged).isEmpty());
    EXPECT_FALSE(enters(&display, damaged));
}

}  // namespace
