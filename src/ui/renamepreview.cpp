#include "ui/renamepreview.h"

#include "rename/planconflicts.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

enum Column { NowColumn, NewNameColumn, FolderColumn, ColumnCount };

QString lastName(const QString& path) {
    return QFileInfo(path).fileName();
}

/// A name or path as a row shows it: a control character in it (a newline from a tag) as its
/// picture, so the row keeps one line and nothing of the name is hidden.
QString shown(const QString& text) {
    QString result = QDir::toNativeSeparators(text);
    for (QChar& c : result) {
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7f)
            c = QChar(0x2421);
    }
    return result;
}

QString folderOf(const QString& path) {
    return QFileInfo(path).path();
}

/// The folder a row is read with: a file with its folder, a folder's rename with itself.
QString groupOf(const PlannedRename& rename) {
    return rename.kind == PlannedRename::Folder ? rename.oldPath : folderOf(rename.oldPath);
}

/// A disc or track number to sort by: files without one come after those with one.
int numberOrLast(int number) {
    return number > 0 ? number : INT_MAX;
}

/// The plan's indexes in the order a person reads them: folder by folder ("CD 2" after "CD 1",
/// "CD 10" after "CD 9"), a folder's files by disc, track and name, and a folder's own rename
/// after everything in it, so "The Wall/CD 1" and "The Wall/CD 2" come before "The Wall".
QList<int> readingOrder(const QList<PlannedRename>& plan) {
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Case twins are the same to the collator but are two entries: their bytes decide.
    auto compare = [&collator](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order : a.compare(b);
    };

    QList<QStringList> groups;
    QStringList names;
    groups.reserve(plan.size());
    names.reserve(plan.size());
    for (const PlannedRename& rename : plan) {
        groups.append(groupOf(rename).split(QLatin1Char('/'), Qt::SkipEmptyParts));
        names.append(lastName(rename.oldPath));
    }

    QList<int> order(plan.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QStringList& left = groups.at(a);
        const QStringList& right = groups.at(b);
        const qsizetype shared = std::min(left.size(), right.size());
        for (qsizetype i = 0; i < shared; ++i) {
            if (const int order = compare(left.at(i), right.at(i)); order != 0)
                return order < 0;
        }
        // What lies inside a folder comes before the folder's own rename.
        if (left.size() != right.size())
            return left.size() > right.size();
        const PlannedRename& x = plan.at(a);
        const PlannedRename& y = plan.at(b);
        if (x.kind != y.kind)
            return x.kind == PlannedRename::File;
        if (x.disc != y.disc)
            return numberOrLast(x.disc) < numberOrLast(y.disc);
        if (x.track != y.track)
            return numberOrLast(x.track) < numberOrLast(y.track);
        return compare(names.at(a), names.at(b)) < 0;
    });
    return order;
}

/// The other path of a conflict as a row shows it: beside the entry (or below its folder) the
/// name from there is enough, elsewhere the whole path.
QString otherPathText(const QString& path, const QString& folder) {
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return shown(path.startsWith(inside) ? path.mid(inside.size()) : path);
}

/// Red that reads on the list's background, light or dark.
QColor conflictColour(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128 ? QColor(255, 120, 120)
                                                           : QColor(190, 0, 0);
}

/// Keeps each column's share of the list's width as the dialog grows or shrinks; a column the
/// person drags keeps its new share. The last column shown takes what is left.
class ColumnShares : public QObject {
public:
    ColumnShares(QHeaderView* header, QList<double> shares)
        : QObject(header)
        , header(header)
        , shares(std::move(shares)) {
        header->setStretchLastSection(true);
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this,
                [this](int column, int, int size) { dragged(column, size); });
    }

    void apply() {
        const int width = header->width();
        const int last = lastShown();
        if (width <= 0 || last < 0)
            return;
        const QScopedValueRollback<bool> guard(applying, true);
        const double whole = shownShares();
        for (int column = 0; column < header->count(); ++column) {
            if (column != last && !header->isSectionHidden(column))
                header->resizeSection(column, qRound(width * shares.value(column) / whole));
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == header && event->type() == QEvent::Resize)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    int lastShown() const {
        for (int column = header->count() - 1; column >= 0; --column) {
            if (!header->isSectionHidden(column))
                return column;
        }
        return -1;
    }

    double shownShares() const {
        double sum = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (!header->isSectionHidden(column))
                sum += shares.value(column);
        }
        return sum;
    }

    // The share that makes the dragged column as wide as it is now, the others keeping theirs.
    void dragged(int column, int size) {
        const int width = header->width();
        if (applying || column == lastShown() || header->isSectionHidden(column) || size <= 0 ||
            width <= 0 || column >= shares.size())
            return;
        const double part = std::min(double(size) / width, 0.9);
        shares[column] = part * (shownShares() - shares.at(column)) / (1 - part);
    }

    QHeaderView* header;
    QList<double> shares;
    bool applying = false;
};

/// What a row shows of a conflict.
struct ConflictLook {
    PlannedRename::Conflict conflict = PlannedRename::Conflict::None;
    QString path;
    /// The clash is with a ticked entry or with what is on disk: the row cannot be ticked.
    bool blocked = false;

    bool operator==(const ConflictLook& other) const {
        return conflict == other.conflict && path == other.path && blocked == other.blocked;
    }
};

/// The rows of the dialog and the plan as the ticks make it.
class PreviewRows {
public:
    PreviewRows(const QList<PlannedRename>& plan, QTreeWidget* list, QLabel* count, QLabel* note)
        : working(plan)
        , whole(plan)
        , list(list)
        , count(count)
        , note(note)
        , looks(plan.size()) {
        // The conflicts of the whole plan, everything ticked, as the plan was handed over or,
        // where it came unmarked, as marking finds them: a row unticked for one of them stays
        // red while nothing ticked keeps it from being ticked.
        QList<PlannedRename> allTicked = plan;
        for (PlannedRename& rename : allTicked)
            rename.chosen = true;
        PlanConflicts::markConflicts(allTicked);
        for (int i = 0; i < whole.size(); ++i) {
            if (whole.at(i).conflict == PlannedRename::Conflict::None)
                whole[i] = allTicked.at(i);
        }

        QFont folderFont = list->font();
        folderFont.setBold(true);
        items.resize(plan.size());
        QList<QTreeWidgetItem*> rows;
        rows.reserve(plan.size());
        for (const int i : readingOrder(plan)) {
            const PlannedRename& rename = plan.at(i);
            auto* item = new QTreeWidgetItem;
            // Names come from tags and file systems: shown as they are, never as markup.
            item->setText(NowColumn, shown(lastName(rename.oldPath)));
            item->setText(NewNameColumn, shown(lastName(rename.newPath)));
            item->setText(FolderColumn, shown(folderOf(rename.oldPath)));
            item->setToolTip(NowColumn, shown(rename.oldPath));
            item->setToolTip(NewNameColumn, shown(rename.newPath));
            item->setToolTip(FolderColumn, shown(folderOf(rename.oldPath)));
            item->setData(NowColumn, Qt::UserRole, i);
            item->setCheckState(NowColumn, rename.chosen ? Qt::Checked : Qt::Unchecked);
            const bool folder = rename.kind == PlannedRename::Folder;
            item->setIcon(NowColumn, list->style()->standardIcon(folder ? QStyle::SP_DirIcon
                                                                        : QStyle::SP_FileIcon));
            if (folder) {
                for (int column = 0; column < ColumnCount; ++column)
                    item->setFont(column, folderFont);
            }
            items[i] = item;
            rows.append(item);
        }
        list->addTopLevelItems(rows);
        for (int i = 0; i < items.size(); ++i)
            show(i, ConflictLook{});
        refresh();
        ticks =
            QObject::connect(list, &QTreeWidget::itemChanged, list,
                             [this](QTreeWidgetItem* item, int column) { ticked(item, column); });
    }

    ~PreviewRows() { QObject::disconnect(ticks); }
    PreviewRows(const PreviewRows&) = delete;
    PreviewRows& operator=(const PreviewRows&) = delete;

    /// The ticks, in the plan's order.
    QList<bool> chosen() const {
        QList<bool> result;
        result.reserve(working.size());
        for (const PlannedRename& rename : working)
            result.append(rename.chosen);
        return result;
    }

private:
    void ticked(QTreeWidgetItem* item, int column) {
        // A reason line has no tick.
        if (updating || column != NowColumn || item->parent())
            return;
        const int i = item->data(NowColumn, Qt::UserRole).toInt();
        const bool tick = item->checkState(NowColumn) == Qt::Checked;
        if (tick == working.at(i).chosen)
            return;
        if (tick && looks.at(i).blocked) {
            const QScopedValueRollback<bool> guard(updating, true);
            item->setCheckState(NowColumn, Qt::Unchecked);
            return;
        }
        working[i].chosen = tick;
        refresh();
    }

    /// Marks the conflicts of the ticked plan again and shows them.
    void refresh() {
        // A ticked rename that clashes now (it lost the name it needed) is unticked; that may
        // take or free other names, so marking goes on until no ticked rename clashes.
        for (bool unticked = true; unticked;) {
            PlanConflicts::markConflicts(working);
            unticked = false;
            for (PlannedRename& rename : working) {
                if (rename.chosen && rename.conflict != PlannedRename::Conflict::None) {
                    rename.chosen = false;
                    unticked = true;
                }
            }
        }

        const QScopedValueRollback<bool> guard(updating, true);
        int conflicts = 0;
        int unticked = 0;
        for (int i = 0; i < working.size(); ++i) {
            const PlannedRename& now = working.at(i);
            ConflictLook look;
            if (now.conflict != PlannedRename::Conflict::None)
                look = {now.conflict, now.conflictPath, true};
            else if (!now.chosen && whole.at(i).conflict != PlannedRename::Conflict::None)
                look = {whole.at(i).conflict, whole.at(i).conflictPath, false};
            conflicts += look.conflict != PlannedRename::Conflict::None ? 1 : 0;
            unticked += now.chosen ? 0 : 1;
            const Qt::CheckState state = now.chosen ? Qt::Checked : Qt::Unchecked;
            if (items.at(i)->checkState(NowColumn) != state)
                items.at(i)->setCheckState(NowColumn, state);
            if (!(look == looks.at(i)))
                show(i, look);
        }

        note->setVisible(conflicts > 0);
        count->setText(QCoreApplication::translate(
                           "RenamePreview", "Planned renames: %1, conflicts: %2, unticked: %3")
                           .arg(working.size())
                           .arg(conflicts)
                           .arg(unticked));
    }

    // A conflict shows in red, its reason on a line of its own below the row, where it has
    // the list's whole width.
    void show(int i, const ConflictLook& look) {
        looks[i] = look;
        QTreeWidgetItem* item = items.at(i);
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        if (!look.blocked)
            flags |= Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        QTreeWidgetItem* reasonLine = item->childCount() > 0 ? item->child(0) : nullptr;
        if (look.conflict == PlannedRename::Conflict::None) {
            for (int column = 0; column < ColumnCount; ++column)
                item->setData(column, Qt::ForegroundRole, QVariant());
            delete reasonLine;
            return;
        }
        const QBrush red(conflictColour(list->palette()));
        for (int column = 0; column < ColumnCount; ++column)
            item->setForeground(column, red);
        if (!reasonLine) {
            reasonLine = new QTreeWidgetItem(item);
            reasonLine->setFlags(Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
            reasonLine->setFirstColumnSpanned(true);
            reasonLine->setIcon(NowColumn,
                                list->style()->standardIcon(QStyle::SP_MessageBoxWarning));
            reasonLine->setForeground(NowColumn, red);
            item->setExpanded(true);
        }
        PlannedRename marked = working.at(i);
        marked.conflict = look.conflict;
        const QString reason = PlanConflicts::conflictText(marked);
        reasonLine->setText(NowColumn,
                            QCoreApplication::translate("RenamePreview", "%1: %2")
                                .arg(reason, otherPathText(look.path, folderOf(marked.oldPath))));
        reasonLine->setToolTip(
            NowColumn,
            QCoreApplication::translate("RenamePreview", "%1: %2").arg(reason, shown(look.path)));
    }

    QList<PlannedRename> working;
    QList<PlannedRename> whole;
    QTreeWidget* list;
    QLabel* count;
    QLabel* note;
    QList<QTreeWidgetItem*> items;
    QList<ConflictLook> looks;
    QMetaObject::Connection ticks;
    bool updating = false;
};

} // namespace

struct RenamePreview::Open {
    QDialog* dialog = nullptr;
    std::unique_ptr<PreviewRows> rows;
    QList<PlannedRename> plan;
};

RenamePreview::RenamePreview(QWidget* parent)
    : parentWidget(parent) {}

RenamePreview::~RenamePreview() {
    close();
}

void RenamePreview::close() {
    if (!open)
        return;
    const std::unique_ptr<Open> closing = std::move(open);
    closing->dialog->disconnect(this);
    closing->rows.reset();
    delete closing->dialog;
}

void RenamePreview::finish(bool accepted) {
    if (!open)
        return;
    QList<PlannedRename> plan = open->plan;
    if (accepted) {
        const QList<bool> chosen = open->rows->chosen();
        for (int i = 0; i < plan.size(); ++i)
            plan[i].chosen = chosen.at(i);
    }
    const std::unique_ptr<Open> closing = std::move(open);
    closing->dialog->disconnect(this);
    closing->rows.reset();
    // Later: this runs in the dialog's own signal.
    closing->dialog->deleteLater();
    Q_EMIT answered(plan, accepted);
}

void RenamePreview::show(const QList<PlannedRename>& plan) {
    close();
    auto* dialogPointer = new QDialog(parentWidget);
    QDialog& dialog = *dialogPointer;
    dialog.setObjectName(QStringLiteral("renamePreview"));
    dialog.setWindowTitle(QCoreApplication::translate("RenamePreview", "Sonvel - New names"));
    dialog.setSizeGripEnabled(true);
    QSize size(1000, 600);
    if (const QScreen* screen =
            parentWidget ? parentWidget->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog.resize(size);

    auto* intro =
        new QLabel(QCoreApplication::translate(
                       "RenamePreview", "These files and folders will be renamed. Untick what "
                                        "should keep its name."),
                   &dialog);
    intro->setWordWrap(true);

    auto* list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("renameList"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    // Paths and names keep their start and their end: "…/The Wall/CD 1" stays apart from
    // "…/The Wall/CD 2", "Pink Floyd - …Flesh?.mp3" keeps its track and its kind.
    list->setTextElideMode(Qt::ElideMiddle);
    list->setColumnCount(ColumnCount);
    list->setHeaderLabels({QCoreApplication::translate("RenamePreview", "Now"),
                           QCoreApplication::translate("RenamePreview", "New name"),
                           QCoreApplication::translate("RenamePreview", "In folder")});
    // The reasons of conflicts are lines below their rows, which no person folds away.
    list->setItemsExpandable(false);
    new ColumnShares(list->header(), {0.3, 0.37, 0.33});

    auto* note = new QLabel(
        QCoreApplication::translate(
            "RenamePreview", "Names in red cannot be given as planned. Of two entries that would "
                             "get the same name, one may be ticked."),
        &dialog);
    note->setObjectName(QStringLiteral("conflictNote"));
    note->setWordWrap(true);
    auto* count = new QLabel(&dialog);
    count->setObjectName(QStringLiteral("renameCount"));

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* rename = buttons->addButton(QCoreApplication::translate("RenamePreview", "Rename"),
                                             QDialogButtonBox::AcceptRole);
    rename->setObjectName(QStringLiteral("renameButton"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    rename->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(intro);
    layout->addWidget(list);
    layout->addWidget(note);
    layout->addWidget(count);
    layout->addWidget(buttons);

    open = std::make_unique<Open>();
    open->dialog = dialogPointer;
    open->rows = std::make_unique<PreviewRows>(plan, list, count, note);
    open->plan = plan;
    connect(dialogPointer, &QDialog::finished, this,
            [this](int result) { finish(result == QDialog::Accepted); });
    // Window-modal, without a loop of its own: the run waits for the answer, not the call.
    dialog.open();
}
