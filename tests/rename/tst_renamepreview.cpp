// The preview of a run's renames as a person reads and answers it, on a real tree: a double
// album in "CD 1"/"CD 2", a live album whose folder would get the studio album's name, a file
// whose new name is taken and a file that needs the name another one gives up. The rows come
// by folder, disc and track; a conflict is red, unticked, with its reason; ticks change what
// may be ticked; the answer goes back in the plan's own order. SONVEL_PREVIEW_SHOT=prefix
// saves pictures of the dialog, in the language of the locale.

#include "audiorun.h"
#include "base/catalogue.h"
#include "rename/planconflicts.h"
#include "ui/renamepreview.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeWidget>

#include <functional>

namespace {

enum Column { NowColumn, NewNameColumn, FolderColumn };

QString shotPrefix() {
    return qEnvironmentVariable("SONVEL_PREVIEW_SHOT");
}

void saveShot(QWidget* widget, const QString& name) {
    if (!shotPrefix().isEmpty())
        widget->grab().save(shotPrefix() + QLatin1Char('-') + name + QStringLiteral(".png"));
}

/// Opens the preview on plan and calls act on the dialog once it is open; the dialog is
/// cancelled after act unless act closed it. Returns the dialog's answer.
bool review(QList<PlannedRename>& plan, const std::function<void(QDialog&)>& act) {
    AudioRun::DialogWatch watch([&act](QDialog& dialog) {
        if (dialog.objectName() == QLatin1String("renamePreview"))
            act(dialog);
    });
    RenamePreview preview;
    QSignalSpy answered(&preview, &RenamePreview::answered);
    preview.show(plan);
    // The dialog opened without a loop of its own: the answer comes from this one.
    if (!answered.wait(60000))
        return false;
    const bool accepted = answered.at(0).at(1).toBool();
    if (accepted)
        plan = answered.at(0).at(0).value<QList<PlannedRename>>();
    return accepted;
}

QTreeWidget* listOf(QDialog& dialog) {
    return dialog.findChild<QTreeWidget*>(QStringLiteral("renameList"));
}

QString countOf(QDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("renameCount"))->text();
}

QString countText(int planned, int conflicts, int unticked) {
    return QCoreApplication::translate("RenamePreview",
                                       "Planned renames: %1, conflicts: %2, unticked: %3")
        .arg(planned)
        .arg(conflicts)
        .arg(unticked);
}

QString reasonText(const char* reason, const QString& other) {
    return QCoreApplication::translate("renameFiles", reason) + QStringLiteral(": ") + other;
}

/// The row of the entry that now has the path.
QTreeWidgetItem* rowOf(QTreeWidget* list, const QString& oldPath) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->toolTip(NowColumn) == QDir::toNativeSeparators(oldPath))
            return list->topLevelItem(i);
    }
    return nullptr;
}

/// The reason of the row's conflict, shown on a line below it; empty without one.
QString reasonOf(const QTreeWidgetItem* item) {
    return item->childCount() > 0 ? item->child(0)->text(NowColumn) : QString();
}

bool ticked(const QTreeWidgetItem* item) {
    return item->checkState(NowColumn) == Qt::Checked;
}

bool red(const QTreeWidgetItem* item) {
    const QVariant brush = item->data(NewNameColumn, Qt::ForegroundRole);
    const QColor colour = brush.value<QBrush>().color();
    return brush.isValid() && colour.red() > 150 && colour.red() > 2 * colour.green();
}

bool tickable(const QTreeWidgetItem* item) {
    return item->flags().testFlag(Qt::ItemIsEnabled) &&
           item->flags().testFlag(Qt::ItemIsUserCheckable);
}

/// Clicks the row's check box as a person does.
void clickTick(QTreeWidget* list, QTreeWidgetItem* item) {
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                      QStyleOptionViewItem::HasDecoration;
    option.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(16, 16);
    option.text = item->text(NowColumn);
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

} // namespace

class TestRenamePreview : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QTranslator translator;
    QTranslator toolkitTranslator;
    QString music;

    QString at(const QString& relative) const { return music + QLatin1Char('/') + relative; }

    void makeFile(const QString& relative) {
        QVERIFY(QDir().mkpath(QFileInfo(at(relative)).path()));
        QFile file(at(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    /// The plan the renamer makes of the tree, in the order it makes it, conflicts marked and
    /// unticked.
    QList<PlannedRename> plan() const {
        auto file = [this](const QString& from, const QString& to, int disc, int track) {
            PlannedRename rename;
            rename.oldPath = at(from);
            rename.newPath = QFileInfo(at(from)).path() + QLatin1Char('/') + to;
            rename.disc = disc;
            rename.track = track;
            return rename;
        };
        auto folder = [this](const QString& from, const QString& to) {
            PlannedRename rename;
            rename.kind = PlannedRename::Folder;
            rename.oldPath = at(from);
            rename.newPath = at(to);
            return rename;
        };
        QList<PlannedRename> made{
            folder("The Wall (live)", "Pink Floyd - The Wall"),
            folder("The Wall", "Pink Floyd - The Wall"),
            file("The Wall/CD 2/numb.mp3", "06 Comfortably Numb.mp3", 2, 6),
            file("The Wall/CD 1/thin ice.mp3", "03 The Thin Ice.mp3", 1, 3),
            file("The Wall (live)/flesh.mp3", "01 In the Flesh?.mp3", 1, 1),
            file("The Wall/CD 2/hey.mp3", "01 Hey You.mp3", 2, 1),
            file("Singles/c.mp3", "d.mp3", 0, 0),
            file("Singles/b.mp3", "c.mp3", 0, 0),
            file("Singles/a.mp3", "Pink Floyd - Money.mp3", 0, 0),
            file("The Wall/CD 1/flesh.mp3", "01 In the Flesh?.mp3", 1, 1),
        };
        PlanConflicts::markConflicts(made);
        for (PlannedRename& rename : made) {
            if (rename.conflict != PlannedRename::Conflict::None)
                rename.chosen = false;
        }
        return made;
    }

    static QStringList oldPaths(const QList<PlannedRename>& plan) {
        QStringList paths;
        for (const PlannedRename& rename : plan)
            paths << rename.oldPath;
        return paths;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(root.isValid());
        music = root.filePath(QStringLiteral("Music"));
        for (const char* name :
             {"The Wall/CD 1/flesh.mp3", "The Wall/CD 1/thin ice.mp3", "The Wall/CD 2/hey.mp3",
              "The Wall/CD 2/numb.mp3", "The Wall (live)/flesh.mp3", "Singles/a.mp3",
              "Singles/b.mp3", "Singles/c.mp3", "Singles/Pink Floyd - Money.mp3"})
            makeFile(QString::fromUtf8(name));
        // The pictures speak the language of the locale, as the program does.
        if (!shotPrefix().isEmpty()) {
            if (loadSonvelCatalogue(translator, QLocale::system().name()))
                QCoreApplication::installTranslator(&translator);
            if (loadToolkitCatalogue(toolkitTranslator, QLocale::system().name()))
                QCoreApplication::installTranslator(&toolkitTranslator);
        }
    }

    // Folder by folder, a double album's discs apart and in order, each folder's files by disc
    // and track, the album folder's rename after its discs; the plan keeps its order. A narrow
    // folder column still tells "CD 1" from "CD 2".
    void rowsInReadingOrder() {
        QList<PlannedRename> handed = plan();
        const QList<PlannedRename> before = handed;
        QStringList rows;
        QString cd1, cd2;
        review(handed, [&](QDialog& dialog) {
            QTreeWidget* list = listOf(dialog);
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                const QString folder = QDir::fromNativeSeparators(item->text(FolderColumn));
                QVERIFY2(folder == music || folder.startsWith(music + '/'), qPrintable(folder));
                rows << folder.mid(music.size()) + " | " + item->text(NowColumn) + " -> " +
                            item->text(NewNameColumn);
            }
            dialog.resize(520, dialog.height());
            QApplication::processEvents();
            const int width = list->columnWidth(FolderColumn) - 12;
            const QFontMetrics metrics = list->fontMetrics();
            cd1 = metrics.elidedText(rowOf(list, at("The Wall/CD 1/flesh.mp3"))->text(FolderColumn),
                                     list->textElideMode(), width);
            cd2 = metrics.elidedText(rowOf(list, at("The Wall/CD 2/hey.mp3"))->text(FolderColumn),
                                     list->textElideMode(), width);
        });
        if (QTest::currentTestFailed())
            return;
        const QStringList expected{
            "/Singles | a.mp3 -> Pink Floyd - Money.mp3",
            "/Singles | b.mp3 -> c.mp3",
            "/Singles | c.mp3 -> d.mp3",
            "/The Wall/CD 1 | flesh.mp3 -> 01 In the Flesh?.mp3",
            "/The Wall/CD 1 | thin ice.mp3 -> 03 The Thin Ice.mp3",
            "/The Wall/CD 2 | hey.mp3 -> 01 Hey You.mp3",
            "/The Wall/CD 2 | numb.mp3 -> 06 Comfortably Numb.mp3",
            " | The Wall -> Pink Floyd - The Wall",
            "/The Wall (live) | flesh.mp3 -> 01 In the Flesh?.mp3",
            " | The Wall (live) -> Pink Floyd - The Wall",
        };
        QCOMPARE(rows, expected);
        QCOMPARE(oldPaths(handed), oldPaths(before));

        QVERIFY2(cd1.contains(QChar(0x2026)), qPrintable(cd1));
        QVERIFY2(cd1.endsWith("CD 1") && cd2.endsWith("CD 2"), qPrintable(cd1 + " / " + cd2));
    }

    // The conflicts as the dialog opens and as ticks change them, the count line with them,
    // and the answer: Rename writes the ticks into the plan in its own order, Cancel leaves
    // the plan as it came.
    void conflictsFollowTheTicks_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Rename") << false;
        QTest::newRow("Cancel") << true;
    }
    void conflictsFollowTheTicks() {
        QFETCH(bool, cancel);
        QList<PlannedRename> handed = plan();
        const QList<PlannedRename> before = handed;
        const bool answer = review(handed, [&](QDialog& dialog) {
            QTreeWidget* list = listOf(dialog);
            auto* conflictNote = dialog.findChild<QLabel*>(QStringLiteral("conflictNote"));
            QTreeWidgetItem* taken = rowOf(list, at("Singles/a.mp3"));
            QTreeWidgetItem* studio = rowOf(list, at("The Wall"));
            QTreeWidgetItem* live = rowOf(list, at("The Wall (live)"));
            QTreeWidgetItem* needsC = rowOf(list, at("Singles/b.mp3"));
            QTreeWidgetItem* givesC = rowOf(list, at("Singles/c.mp3"));
            QTreeWidgetItem* numb = rowOf(list, at("The Wall/CD 2/numb.mp3"));
            QVERIFY(taken && studio && live && needsC && givesC && numb);

            // As it opens: the taken name cannot be ticked; either rival folder may be.
            QCOMPARE(countOf(dialog), countText(10, 3, 3));
            QVERIFY(conflictNote->isVisibleTo(&dialog));
            QVERIFY(!ticked(taken) && red(taken) && !tickable(taken));
            QCOMPARE(reasonOf(taken), reasonText("the name is taken", "Pink Floyd - Money.mp3"));
            QVERIFY(!ticked(studio) && red(studio) && tickable(studio));
            QCOMPARE(reasonOf(studio),
                     reasonText("two folders would get this name", "The Wall (live)"));
            QVERIFY(!ticked(live) && red(live) && tickable(live));
            QVERIFY(ticked(needsC) && !red(needsC) && ticked(numb) && !red(numb));
            QVERIFY(reasonOf(numb).isEmpty());
            saveShot(&dialog, "open");

            // The studio album gets the name: its rival can no longer be ticked.
            clickTick(list, studio);
            QVERIFY(ticked(studio) && !red(studio) && reasonOf(studio).isEmpty());
            QVERIFY(!ticked(live) && red(live) && !tickable(live));
            QCOMPARE(reasonOf(live), reasonText("two folders would get this name", "The Wall"));
            QCOMPARE(countOf(dialog), countText(10, 2, 2));
            saveShot(&dialog, "rival");
            clickTick(list, live);
            clickTick(list, taken);
            QVERIFY(!ticked(live) && !ticked(taken));
            // Ticked by other means, a blocked row is unticked again.
            live->setCheckState(NowColumn, Qt::Checked);
            QVERIFY(!ticked(live) && ticked(studio));

            // Unticked again, the studio album frees the name for either.
            clickTick(list, studio);
            QVERIFY(!ticked(studio) && red(studio) && tickable(live));
            QCOMPARE(countOf(dialog), countText(10, 3, 3));

            // c.mp3 keeps its name: b.mp3 cannot take it and is unticked; when c.mp3 goes
            // after all, b.mp3 may be ticked again.
            clickTick(list, givesC);
            QVERIFY(!ticked(givesC) && !red(givesC) && tickable(givesC));
            QVERIFY(!ticked(needsC) && red(needsC) && !tickable(needsC));
            QCOMPARE(reasonOf(needsC), reasonText("the name is taken", "c.mp3"));
            QCOMPARE(countOf(dialog), countText(10, 4, 5));
            clickTick(list, givesC);
            QVERIFY(ticked(givesC) && !ticked(needsC) && !red(needsC) && tickable(needsC));
            QCOMPARE(countOf(dialog), countText(10, 3, 4));

            // The live album gets the name; a track is left out.
            clickTick(list, needsC);
            clickTick(list, live);
            clickTick(list, numb);
            QVERIFY(ticked(needsC) && ticked(live) && !ticked(numb) && !tickable(studio));
            QCOMPARE(countOf(dialog), countText(10, 2, 3));
            dialog.findChild<QPushButton*>(cancel ? "cancelButton" : "renameButton")->click();
        });
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(answer, !cancel);
        QCOMPARE(oldPaths(handed), oldPaths(before));
        QStringList unticked;
        for (const PlannedRename& rename : std::as_const(handed)) {
            if (!rename.chosen)
                unticked << rename.oldPath.mid(music.size() + 1);
        }
        // In the plan's order: the studio folder comes before the tracks, a.mp3 near the end.
        const QStringList expected =
            cancel ? QStringList{"The Wall (live)", "The Wall", "Singles/a.mp3"}
                   : QStringList{"The Wall", "The Wall/CD 2/numb.mp3", "Singles/a.mp3"};
        QCOMPARE(unticked, expected);
    }

    // A name from a tag may hold a newline or a tab: the row shows each as its picture, on
    // one line, and the rest of the name with it.
    void controlCharactersShown() {
        QList<PlannedRename> handed{
            {PlannedRename::File, at("Singles/two\nlines.mp3"), at("Singles/tab\there\x7f.mp3")}};
        QString now, next;
        review(handed, [&](QDialog& dialog) {
            now = listOf(dialog)->topLevelItem(0)->text(NowColumn);
            next = listOf(dialog)->topLevelItem(0)->text(NewNameColumn);
        });
        QCOMPARE(now, QStringLiteral("two\u240Alines.mp3"));
        QCOMPARE(next, QStringLiteral("tab\u2409here\u2421.mp3"));
    }

    // Without a conflict there is no note of conflicts; the columns share the width as the
    // dialog grows, and a column the person widened keeps its larger share.
    void columnsShareTheWidth() {
        QList<PlannedRename> handed = plan();
        for (PlannedRename& rename : handed) {
            rename.chosen = true;
            rename.newPath = rename.oldPath + QStringLiteral(".new");
        }
        PlanConflicts::markConflicts(handed);
        QList<int> narrow, wide, widened;
        QString count;
        bool noteShown = true;
        review(handed, [&](QDialog& dialog) {
            QTreeWidget* list = listOf(dialog);
            count = countOf(dialog);
            noteShown = dialog.findChild<QLabel*>("conflictNote")->isVisibleTo(&dialog);
            const auto widths = [list] {
                QList<int> result;
                for (int column = NowColumn; column <= FolderColumn; ++column)
                    result << list->columnWidth(column);
                return result;
            };
            dialog.resize(600, 400);
            QApplication::processEvents();
            narrow = widths();
            dialog.resize(1200, 400);
            QApplication::processEvents();
            wide = widths();
            list->header()->resizeSection(NowColumn, wide.at(NowColumn) + 150);
            dialog.resize(1000, 400);
            QApplication::processEvents();
            dialog.resize(1200, 400);
            QApplication::processEvents();
            widened = widths();
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(count, countText(10, 0, 0));
        QVERIFY(!noteShown);
        for (int column = NowColumn; column <= FolderColumn; ++column) {
            QVERIFY2(wide.at(column) > narrow.at(column) * 3 / 2,
                     qPrintable(QStringLiteral("column %1: %2 then %3")
                                    .arg(column)
                                    .arg(narrow.at(column))
                                    .arg(wide.at(column))));
        }
        QVERIFY(qAbs(widened.at(NowColumn) - (wide.at(NowColumn) + 150)) <= 2);
        QVERIFY(widened.at(NewNameColumn) < wide.at(NewNameColumn));
    }
};

QTEST_MAIN(TestRenamePreview)
#include "tst_renamepreview.moc"
