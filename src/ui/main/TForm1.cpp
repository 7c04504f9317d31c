#include "ui/main/TForm1.h"
#include "ui_TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <variant>

#include "platform/at_exit.h"
#include "platform/error.h"
#include "present/main_commands.h"
#include "present/main_rows.h"
#include "sets/profile_file.h"
#include "status/set_status.h"
#include "status/status_check.h"
#include "ui/common/anchors.h"
#include "ui/common/app_title.h"
#include "ui/common/artwork.h"
#include "ui/common/dialogs.h"
#include "ui/common/enter_presses.h"
#include "ui/common/error_guard.h"
#include "ui/common/throttle.h"
#include "ui/common/font_rule.h"
#include "ui/common/path_text.h"
#include "ui/main/status_text.h"

namespace arvento::ui {

namespace {

// A row keeps its set's identifier and status beside its texts.
constexpr int kStatusRole = Qt::UserRole + 1;
constexpr int kSetIdRole = Qt::UserRole + 2;
// The date the row shows, as the set file holds it.
constexpr int kDateRole = Qt::UserRole + 3;

// Light grid lines between the cells of the report view.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid).lighter(125));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height() + 1, 19));
        return size;
    }
};

QSettings positionStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Arvento"),
                     QStringLiteral("Arvento"));
}

// A stored coordinate: absent -> def; present but not a 32-bit integer -> the
// error that names the value.
int storedCoordinate(QSettings& store, const QString& name, int def)
{
    if (!store.contains(name))
        return def;
    bool ok = false;
    const int value = store.value(name).toString().trimmed().toInt(&ok);
    if (!ok)
        throw Error("Invalid data type for '" + name.toStdString() + "'");
    return value;
}

} // namespace

TForm1::TForm1(SetFileLocation setFile, QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::TForm1Form>())
    , setFile_(std::move(setFile))
{
    ui_->setupUi(this);
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    ApplyFontRule(this);
    setWindowTitle(ApplicationTitle());

    // Pictures, drawn from the SVG artwork at the screen's scale.
    ui_->Image1->setPixmap(Picture(QStringLiteral(":/images/banner.svg"), QSize(500, 400)));
    // When the window grows taller than the picture, the band goes on in the
    // colour of its lower edge instead of leaving a bare strip.
    QPalette bannerPalette = ui_->Image1->palette();
    bannerPalette.setColor(QPalette::Window, QColor(0x0B, 0x23, 0x43));
    ui_->Image1->setPalette(bannerPalette);
    ui_->Image1->setAutoFillBackground(true);
    ui_->Image2->setPixmap(Picture(QStringLiteral(":/images/folder_warning.svg"), QSize(94, 96)));
    ui_->Image2->resize(94, 96);
    ui_->BitBtn1->setIcon(IconFrom(QStringLiteral(":/images/run_all.svg")));
    ui_->BitBtn3->setIcon(IconFrom(QStringLiteral(":/images/help.svg")));
    ui_->BitBtn4->setIcon(IconFrom(QStringLiteral(":/images/exit.svg")));
    for (QPushButton* b : {ui_->BitBtn1, ui_->BitBtn3, ui_->BitBtn4}) {
        b->raise();
        PressWithEnter(b);
    }

    const char* statusIcons[] = {"status_never", "status_missing", "status_notcurrent", "status_current"};
    for (int i = 0; i < 4; ++i)
        ImageList1[i] = IconFrom(QStringLiteral(":/images/%1.svg").arg(QLatin1String(statusIcons[i])));
    const char* menuIcons[] = {"menu_run", "menu_add", "menu_edit", "menu_remove", "menu_explore"};
    for (int i = 0; i < 5; ++i)
        ImageList3[i] = IconFrom(QStringLiteral(":/images/%1.svg").arg(QLatin1String(menuIcons[i])));

    // The list: report view, whole rows, one row at most, no sorting, no editing.
    ui_->ListView1->setIconSize(QSize(16, 16));
    ui_->ListView1->setItemDelegate(new GridDelegate(ui_->ListView1));
    ui_->ListView1->header()->setSectionsClickable(false);
    ui_->ListView1->header()->setSectionsMovable(false);
    ui_->ListView1->header()->setStretchLastSection(false);
    ui_->ListView1->setColumnWidth(0, 150);
    ui_->ListView1->setColumnWidth(1, 150);
    ui_->ListView1->installEventFilter(this);
    ui_->ListView1->viewport()->installEventFilter(this);
    connect(ui_->ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Guard([&] { showPopupMenu(pos); }); });

    // The context menu; every item is always enabled.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ui_->Runset1->setIcon(ImageList3[0]);
    ui_->Addtask1->setIcon(ImageList3[1]);
    ui_->Edittask1->setIcon(ImageList3[2]);
    ui_->Removetask1->setIcon(ImageList3[3]);
    ui_->ExploreSourceDirectory1->setIcon(ImageList3[4]);
    ui_->ExploreDestinationDirectory1->setIcon(ImageList3[4]);
    PopupMenu1->addAction(ui_->Runset1);
    QAction* n1 = PopupMenu1->addSeparator();
    n1->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addAction(ui_->Addtask1);
    PopupMenu1->addAction(ui_->Edittask1);
    PopupMenu1->addAction(ui_->Removetask1);
    QAction* n2 = PopupMenu1->addSeparator();
    n2->setObjectName(QStringLiteral("N2"));
    PopupMenu1->addAction(ui_->ExploreSourceDirectory1);
    PopupMenu1->addAction(ui_->ExploreDestinationDirectory1);
    connect(ui_->Removetask1, &QAction::triggered, this, Guarded(this, &TForm1::Removetask1Click));
    connect(ui_->ExploreSourceDirectory1, &QAction::triggered, this,
            Guarded(this, &TForm1::ExploreSourceDirectory1Click));
    connect(ui_->ExploreDestinationDirectory1, &QAction::triggered, this,
            Guarded(this, &TForm1::ExploreDestinationDirectory1Click));
    connect(ui_->Runset1, &QAction::triggered, this, Guarded(this, &TForm1::ListView1DblClick));
    connect(ui_->Addtask1, &QAction::triggered, this, Guarded(this, &TForm1::Addtask1Click));
    connect(ui_->Edittask1, &QAction::triggered, this, Guarded(this, &TForm1::Edittask1Click));
    connect(ui_->BitBtn1, &QPushButton::clicked, this, Guarded(this, &TForm1::BitBtn1Click));
    connect(ui_->BitBtn3, &QPushButton::clicked, this, Guarded(this, &TForm1::BitBtn3Click));
    connect(ui_->BitBtn4, &QPushButton::clicked, this, Guarded(this, &TForm1::BitBtn4Click));

    // One centred panel with the credits line.
    StatusPanel
        = new QLabel(QStringLiteral("Arvento 2.3  \u00b7  \u00a9 2026 The Arvento developers"), ui_->StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setAlignment(Qt::AlignCenter);
    ui_->StatusBar1->addWidget(StatusPanel, 1);

    // Labels size themselves to their text in the window's font, keeping their centre.
    const QPoint labelCentre = ui_->Label1->geometry().center();
    ui_->Label1->adjustSize();
    ui_->Label1->move(labelCentre.x() - ui_->Label1->width() / 2, ui_->Label1->y());

    // Anchors: the banner follows the bottom, the sets box and its list stretch,
    // the hint keeps its centre at the same fraction of the box's width.
    formAnchors_ = new Anchors(this);
    formAnchors_->anchor(ui_->Image1, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
    formAnchors_->anchor(ui_->GroupBox1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    formAnchors_->anchor(ui_->StatusBar1, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    groupAnchors_ = new Anchors(ui_->GroupBox1);
    groupAnchors_->anchor(ui_->ListView1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    groupAnchors_->anchor(ui_->Label1, Qt::BottomEdge);

    setMinimumSize(size());
    ui_->ListView1->setFocus();

    Guard([this] { restorePosition(); });
    Guard([this] { watchSetFile(); });
}

void TForm1::watchSetFile()
{
    setFileChanged_ = new QTimer(this);
    setFileChanged_->setSingleShot(true);
    connect(setFileChanged_, &QTimer::timeout, this, [this] { Guard([this] { takeSetFileChange(); }); });
    std::string file;
    try {
        file = setFile_.path();
    } catch (const Error&) {
        return; // the refresh reports it, once
    }
    setFileWatch_ = new QFileSystemWatcher(this);
    watchedPath_ = QFile::decodeName(QByteArray::fromStdString(file));
    connect(setFileWatch_, &QFileSystemWatcher::fileChanged, this, [this] {
        Guard([this] {
            // A change is renamed into place: the watch went with the old file.
            keepWatching();
            // A save comes as several notices; they are taken together.
            setFileChanged_->start(100);
        });
    });
    keepWatching();
}

void TForm1::keepWatching()
{
    // Also a set file that did not exist yet when the window opened.
    if (setFileWatch_ && !setFileWatch_->files().contains(watchedPath_) && QFileInfo::exists(watchedPath_))
        setFileWatch_->addPath(watchedPath_);
}

void TForm1::takeSetFileChange()
{
    // Not in the middle of a command, a refresh or another window: it is
    // taken once they are over.
    if (closing_)
        return;
    if (refreshing_ || busy_ > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        setFileChanged_->start(250);
        return;
    }
    std::vector<present::ShownRow> shown;
    for (int row = 0; row < ui_->ListView1->topLevelItemCount(); ++row)
        shown.push_back(
            {SetIdAt(row), ui_->ListView1->topLevelItem(row)->data(0, kDateRole).toByteArray().toStdString()});
    const std::vector<present::RowSet> changed = present::ChangedRows(shown, ProfileFile(setFile_.path()));
    for (const auto& [row, set] : changed)
        SetRowLastRun(row, set.date);
    recheckRows(changed);
}

void TForm1::restorePosition()
{
    QSettings store = positionStore();
    // The store exists from the first start on, empty until the first close.
    const QString file = store.fileName();
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile touch(file);
        if (touch.open(QIODevice::WriteOnly))
            touch.close();
    }
    // The layout's position stands until a stored coordinate replaces it, and
    // is set as explicitly as they are: a value that cannot be read leaves the
    // window there, not where a window manager would put an unplaced window.
    move(pos());
    move(x(), storedCoordinate(store, QStringLiteral("top"), 100));
    move(storedCoordinate(store, QStringLiteral("left"), 100), y());
    normalPos_ = pos();
}

void TForm1::FormClose()
{
    const QPoint at = isMinimized() ? normalPos_ : pos();
    QSettings store = positionStore();
    store.setValue(QStringLiteral("top"), at.y());
    store.setValue(QStringLiteral("left"), at.x());
    store.sync();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!activated_) {
        activated_ = true;
        // After the window has painted, so the rows can be seen filling in.
        QTimer::singleShot(0, this, [this] { Guard([this] { FormActivate(); }); });
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    // A walk the window waits for ends its wait now; one stuck on a drive
    // is left behind.
    wait_.Cancel();
    Guard([this] { FormClose(); });
    event->accept();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        normalPos_ = pos();
}

void TForm1::FormActivate()
{
    RefreshSetList();
}

void TForm1::RowRefreshing(const std::string&) {}

void TForm1::setBusy(bool busy)
{
    busy_ += busy ? 1 : -1;
    const present::BusyLook look = present::BusyLookFor(busy);
    if (look.waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A disabled control hands the keyboard focus on to the next one and
        // does not take it back when enabled again: the list gives it up for
        // the walk and takes it back after.
        ui_->ListView1->clearFocus();
    } else {
        QApplication::restoreOverrideCursor();
    }
    ui_->BitBtn1->setVisible(look.buttonsVisible);
    ui_->BitBtn3->setVisible(look.buttonsVisible);
    ui_->BitBtn4->setVisible(look.buttonsVisible);
    ui_->ListView1->setEnabled(look.listEnabled);
    ui_->GroupBox1->setTitle(QString::fromLatin1(look.groupTitle));
}

void TForm1::checkRows(const std::vector<std::pair<int, BackupSet>>& rows)
{
    if (rows.empty() || closing_)
        return;
    present::CheckRows(rows, wait_, leftBehind_,
                       [this](int row, const SetStatusReport& report) { SetRowStatus(row, report); });
}

void TForm1::RefreshSetList()
{
    if (refreshing_ || closing_)
        return;
    refreshing_ = true;
    // The rebuilt list keeps the keyboard on the set it was on.
    const std::string currentId = CurrentSetId();
    setBusy(true);

    // Runs on every way out, in this order, also when an error escapes.
    AtExit cleanUp([this, &currentId] {
        setBusy(false);
        ui_->ListView1->clearSelection();
        ui_->ListView1->setCurrentItem(nullptr);
        refreshing_ = false;
        focusList(currentId);
    });

    keepWatching();
    ui_->ListView1->clear();
    std::vector<std::pair<int, BackupSet>> rows;
    {
        const ProfileFile file(setFile_.path());
        for (const std::string& id : file.ReadSections()) {
            RowRefreshing(id);
            BackupSet set = ReadSet(file, id, kNeverRunDate);
            auto* row = new QTreeWidgetItem(ui_->ListView1);
            row->setData(0, kSetIdRole, QByteArray::fromStdString(id));
            row->setText(0, ShownPath(set.name));
            row->setText(1, ShownPath(set.date));
            row->setData(0, kDateRole, QByteArray::fromStdString(set.date));
            rows.emplace_back(ui_->ListView1->indexOfTopLevelItem(row), std::move(set));
        }
    }
    // The icons fill in row by row as their walks end.
    checkRows(rows);
}

int TForm1::SelectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = ui_->ListView1->selectedItems();
    if (selected.isEmpty())
        return -1;
    return ui_->ListView1->indexOfTopLevelItem(selected.first());
}

QString TForm1::SelectedCaption() const
{
    const int row = SelectedIndex();
    return row < 0 ? QString() : ui_->ListView1->topLevelItem(row)->text(0);
}

std::string TForm1::SetIdAt(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? ui_->ListView1->topLevelItem(row) : nullptr;
    return item ? item->data(0, kSetIdRole).toByteArray().toStdString() : std::string();
}

std::string TForm1::CurrentSetId() const
{
    QTreeWidgetItem* item = ui_->ListView1->currentItem();
    return item ? SetIdAt(ui_->ListView1->indexOfTopLevelItem(item)) : std::string();
}

void TForm1::focusList(const std::string& setId)
{
    QTreeWidget* list = ui_->ListView1;
    if (!setId.empty()) {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (SetIdAt(row) == setId) {
                // The keyboard's place only: the selection is not touched.
                list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::NoUpdate);
                break;
            }
        }
    }
    // Also while the window is not active yet (a modal window has just
    // closed): the focus is there when it is.
    list->setFocus(Qt::OtherFocusReason);
}

void TForm1::SelectRow(int row)
{
    QTreeWidgetItem* item = ui_->ListView1->topLevelItem(row);
    if (!item)
        return;
    ui_->ListView1->setCurrentItem(item);
    ui_->ListView1->clearSelection();
    item->setSelected(true);
    ui_->ListView1->scrollToItem(item);
}

int TForm1::RowImageIndex(int row) const
{
    const QTreeWidgetItem* item = ui_->ListView1->topLevelItem(row);
    return item ? item->data(0, kStatusRole).toInt() : -1;
}

void TForm1::SetRowImageIndex(int row, int imageIndex)
{
    QTreeWidgetItem* item = ui_->ListView1->topLevelItem(row);
    if (!item || imageIndex < 0 || imageIndex > 3)
        return;
    item->setData(0, kStatusRole, imageIndex);
    item->setIcon(0, ImageList1[static_cast<std::size_t>(imageIndex)]);
    // The icon in words, for a screen reader: the row reads as its name and status.
    item->setData(0, Qt::AccessibleTextRole, item->text(0) + QStringLiteral(", ") + StatusName(imageIndex));
}

void TForm1::SetRowStatus(int row, const SetStatusReport& report)
{
    QTreeWidgetItem* item = ui_->ListView1->topLevelItem(row);
    if (!item)
        return;
    SetRowImageIndex(row, report.status);
    const QString reason = StatusReasonText(report, QDateTime::currentDateTime());
    for (int column = 0; column < ui_->ListView1->columnCount(); ++column) {
        item->setToolTip(column, reason);
        item->setData(column, Qt::AccessibleDescriptionRole, reason);
    }
}

void TForm1::SetRowLastRun(int row, const std::string& text)
{
    if (QTreeWidgetItem* item = ui_->ListView1->topLevelItem(row)) {
        item->setText(1, ShownPath(text));
        item->setData(0, kDateRole, QByteArray::fromStdString(text));
    }
}

int TForm1::MessageLeft(int dx) const
{
    return frameGeometry().left() + dx;
}

int TForm1::MessageTop(int dy) const
{
    return frameGeometry().top() + dy;
}

void TForm1::showPopupMenu(const QPoint& viewportPos)
{
    PopupMenu1->popup(ui_->ListView1->viewport()->mapToGlobal(viewportPos));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->ListView1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete)
            Guard([&] { ListView1KeyDown(Qt::Key_Delete, key->modifiers()); });
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier))) {
            // The keyboard's ways to the context menu.
            QTreeWidgetItem* current = ui_->ListView1->currentItem();
            const QPoint at = current ? ui_->ListView1->visualItemRect(current).bottomLeft() : QPoint(0, 0);
            Guard([&] { showPopupMenu(at); });
            return true;
        }
    } else if (watched == ui_->ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double click anywhere in the list: on a row it runs the set, on the
        // empty part (which the first click left without selection) it adds one.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Guard([this] { ListView1DblClick(); });
            return true;
        }
    } else if (watched == ui_->ListView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click on the empty part of the list clears the selection.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!ui_->ListView1->itemAt(mouse->position().toPoint())) {
            ui_->ListView1->clearSelection();
            ui_->ListView1->setCurrentItem(nullptr);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::ListView1KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Delete)
        Removetask1Click();
}

void TForm1::exploreKey(const char* key)
{
    const int row = SelectedIndex();
    if (row < 0)
        return;
    const BackupSet set = readSet(row);
    const std::string& path = std::string_view(key) == "source" ? set.source : set.destination;
    // Opened by the desktop's own file manager; never a command line. An empty
    // or missing path gives no message from the program.
    if (path.empty())
        return;
    QDesktopServices::openUrl(LocalFileUrl(path));
}

void TForm1::ExploreSourceDirectory1Click()
{
    exploreKey("source");
}

void TForm1::ExploreDestinationDirectory1Click()
{
    exploreKey("destination");
}

void TForm1::BitBtn4Click()
{
    close();
}

} // namespace arvento::ui
