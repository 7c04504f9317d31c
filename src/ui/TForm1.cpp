/*
 * Builds and runs the main window's list of backup sets. Construction wires up the pictures, the
 * list view, the context menu and the buttons, then restores the window's stored position. The
 * first show queues FormActivate, which rebuilds the list from the set file, one section per row.
 * Each row's status icon is worked out while events are pumped, so the window stays live and a
 * close during the walk ends it. Row i of the list and entry i of SetIds describe the same set,
 * and every command finds its set through the selected row's index. Keys and clicks on the list
 * reach the commands through an event filter.
 */
#include "ui/TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "platform/error.h"
#include "scan/shared_values.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "status/set_status.h"
#include "ui/anchors.h"
#include "ui/app_title.h"
#include "ui/artwork.h"
#include "ui/dialogs.h"
#include "ui/error_guard.h"
#include "ui/event_pump.h"
#include "ui/font_rule.h"

namespace arvento::ui {

namespace {

// Set by the constructor; a window being destroyed clears it only while it still points to that
// window, so a later window that replaced it keeps its place.
TForm1* g_mainForm = nullptr;

// Each row keeps its status icon index, 0 to 3, under this role on column 0. RowImageIndex reads a
// row's status back from it without walking the set again.
constexpr int kStatusRole = Qt::UserRole + 1;
// The Delete key reaches ListView1KeyDown as this code, the only key value that method acts on.
constexpr int kVkDelete = 46;

// Thrown out of a status walk when the window closes during a refresh.
struct RefreshAborted {};

// Set-file strings are bytes and are turned into display text with the platform's file-name
// encoding, the same decoding exploreKey uses for the path it opens.
QString shown(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Light grid lines between the cells of the report view.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the normal cell, then a lightened mid-tone line along its bottom and right edges. Save
    // and restore keep the pen change from reaching later painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid).lighter(125));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
    // Adds one pixel for the drawn bottom line and keeps every row at least 19 pixels tall: a
    // 16-pixel hint becomes 19, and a 22-pixel hint becomes 23.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height() + 1, 19));
        return size;
    }
};

// restorePosition reads this store and FormClose writes it, each through its own fresh object.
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
    // The value is read as text and trimmed before converting, so " 240 " gives 240. "abc", or a
    // number beyond 32 bits, throws an Error that names the key.
    const int value = store.value(name).toString().trimmed().toInt(&ok);
    if (!ok)
        throw Error("Invalid data type for '" + name.toStdString() + "'");
    return value;
}

} // namespace

TForm1* MainForm()
{
    return g_mainForm;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    // setupUi must come first because FormCreate uses the widgets and actions it makes. g_mainForm
    // is set before FormCreate, so MainForm already returns this window during setup.
    setupUi(this);
    g_mainForm = this;
    FormCreate();
}

TForm1::~TForm1()
{
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

void TForm1::FormCreate()
{
    SetIds.clear();
    ApplyFontRule(this);
    setWindowTitle(ApplicationTitle());

    // Pictures, drawn from the SVG artwork at the screen's scale.
    Image1->setPixmap(Picture(QStringLiteral(":/images/banner.svg"), QSize(500, 400)));
    // When the window grows taller than the picture, the band goes on in the
    // colour of its lower edge instead of leaving a bare strip.
    QPalette bannerPalette = Image1->palette();
    // The label paints this colour only because autoFillBackground is switched on two lines below;
    // without that, the palette change shows nothing.
    bannerPalette.setColor(QPalette::Window, QColor(0x0B, 0x23, 0x43));
    Image1->setPalette(bannerPalette);
    Image1->setAutoFillBackground(true);
    Image2->setPixmap(Picture(QStringLiteral(":/images/folder_warning.svg"), QSize(94, 96)));
    Image2->resize(94, 96);
    BitBtn1->setIcon(IconFrom(QStringLiteral(":/images/run_all.svg")));
    BitBtn3->setIcon(IconFrom(QStringLiteral(":/images/help.svg")));
    BitBtn4->setIcon(IconFrom(QStringLiteral(":/images/exit.svg")));
    // Raised to the top of their siblings' stacking order, so widgets created after them cannot
    // cover them.
    for (QPushButton* b : {BitBtn1, BitBtn3, BitBtn4})
        b->raise();

    // The order follows the SetStatus values 0 to 3, because SetRowImageIndex uses the status
    // itself as the index into ImageList1.
    const char* statusIcons[] = {"status_never", "status_missing", "status_notcurrent", "status_current"};
    for (int i = 0; i < 4; ++i)
        ImageList1[i] = IconFrom(QStringLiteral(":/images/%1.svg").arg(QLatin1String(statusIcons[i])));
    // This order fixes the ImageList3 indices used for the menu actions below; both explore items
    // share index 4.
    const char* menuIcons[] = {"menu_run", "menu_add", "menu_edit", "menu_remove", "menu_explore"};
    for (int i = 0; i < 5; ++i)
        ImageList3[i] = IconFrom(QStringLiteral(":/images/%1.svg").arg(QLatin1String(menuIcons[i])));

    // The list: report view, whole rows, one row at most, no sorting, no editing.
    ListView1->setIconSize(QSize(16, 16));
    ListView1->setItemDelegate(new GridDelegate(ListView1));
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->header()->setStretchLastSection(false);
    ListView1->setColumnWidth(0, 150);
    ListView1->setColumnWidth(1, 150);
    // Both the list and its viewport are filtered: key presses arrive at the list itself, while
    // mouse presses and double clicks arrive at its viewport.
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guard([&] { showPopupMenu(pos); });
    });

    // The context menu; every item is always enabled.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Runset1->setIcon(ImageList3[0]);
    Addtask1->setIcon(ImageList3[1]);
    Edittask1->setIcon(ImageList3[2]);
    Removetask1->setIcon(ImageList3[3]);
    ExploreSourceDirectory1->setIcon(ImageList3[4]);
    ExploreDestinationDirectory1->setIcon(ImageList3[4]);
    PopupMenu1->addAction(Runset1);
    QAction* n1 = PopupMenu1->addSeparator();
    n1->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addAction(Addtask1);
    PopupMenu1->addAction(Edittask1);
    PopupMenu1->addAction(Removetask1);
    QAction* n2 = PopupMenu1->addSeparator();
    n2->setObjectName(QStringLiteral("N2"));
    PopupMenu1->addAction(ExploreSourceDirectory1);
    PopupMenu1->addAction(ExploreDestinationDirectory1);
    connect(Removetask1, &QAction::triggered, this, Guarded(this, &TForm1::Removetask1Click));
    connect(ExploreSourceDirectory1, &QAction::triggered, this,
            Guarded(this, &TForm1::ExploreSourceDirectory1Click));
    connect(ExploreDestinationDirectory1, &QAction::triggered, this,
            Guarded(this, &TForm1::ExploreDestinationDirectory1Click));
    // Run set shares ListView1DblClick with the double click, so choosing it with no row selected
    // opens the add dialog.
    connect(Runset1, &QAction::triggered, this, Guarded(this, &TForm1::ListView1DblClick));
    connect(Addtask1, &QAction::triggered, this, Guarded(this, &TForm1::Addtask1Click));
    connect(Edittask1, &QAction::triggered, this, Guarded(this, &TForm1::Edittask1Click));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded(this, &TForm1::BitBtn1Click));
    connect(BitBtn3, &QPushButton::clicked, this, Guarded(this, &TForm1::BitBtn3Click));
    connect(BitBtn4, &QPushButton::clicked, this, Guarded(this, &TForm1::BitBtn4Click));

    // One centred panel with the credits line.
    StatusPanel = new QLabel(QStringLiteral("Arvento 2.3  \u00b7  \u00a9 2026 The Arvento developers"), StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setAlignment(Qt::AlignCenter);
    // A stretch factor of 1 gives the panel the bar's whole width, so its centred text sits in the
    // middle of the bar.
    StatusBar1->addWidget(StatusPanel, 1);

    // Labels size themselves to their text in the window's font, keeping their centre.
    const QPoint labelCentre = Label1->geometry().center();
    // adjustSize changes the width from the left edge, so the centre taken beforehand moves the
    // label back. For example, a label centred at 250 that becomes 120 wide ends up at x 190.
    Label1->adjustSize();
    Label1->move(labelCentre.x() - Label1->width() / 2, Label1->y());

    // Anchors: the banner follows the bottom, the sets box and its list stretch,
    // the hint keeps its centre at the same fraction of the box's width.
    formAnchors_ = new Anchors(this);
    formAnchors_->anchor(Image1, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
    formAnchors_->anchor(GroupBox1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    formAnchors_->anchor(StatusBar1, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    groupAnchors_ = new Anchors(GroupBox1);
    groupAnchors_->anchor(ListView1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    groupAnchors_->anchor(Label1, Qt::BottomEdge);

    // The designed size becomes the minimum, so the window can grow but never shrink below its
    // layout.
    setMinimumSize(size());
    ListView1->setFocus();

    // Runs under Guard because storedCoordinate throws on a malformed stored value.
    Guard([this] { restorePosition(); });
}

void TForm1::restorePosition()
{
    QSettings store = positionStore();
    // The store exists from the first start on, empty until the first close.
    const QString file = store.fileName();
    if (!QFileInfo::exists(file)) {
        // The folder is made first, because opening a file for writing does not create missing
        // folders. A failed open is passed over, and the defaults still apply.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile touch(file);
        if (touch.open(QIODevice::WriteOnly))
            touch.close();
    }
    // Top and left are applied in two separate moves, top first. A malformed top leaves the window
    // where it is; a malformed left comes after the stored top is already applied. normalPos_
    // records the restored place, which FormClose saves if the window is minimized.
    move(x(), storedCoordinate(store, QStringLiteral("top"), 100));
    move(storedCoordinate(store, QStringLiteral("left"), 100), y());
    normalPos_ = pos();
}

void TForm1::FormClose()
{
    // While the window is minimized, pos() need not be its normal place, so the last normal-state
    // position recorded by moveEvent is saved instead.
    const QPoint at = isMinimized() ? normalPos_ : pos();
    QSettings store = positionStore();
    store.setValue(QStringLiteral("top"), at.y());
    store.setValue(QStringLiteral("left"), at.x());
    store.sync();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show refreshes; hiding the window and showing it again keeps the list as it
    // is.
    if (!activated_) {
        activated_ = true;
        // After the window has painted, so the rows can be seen filling in.
        QTimer::singleShot(0, this, [this] { Guard([this] { FormActivate(); }); });
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Set before anything else. A refresh in progress then throws RefreshAborted from its pump and
    // unwinds, and RefreshSetList refuses to start from here on.
    closing_ = true;
    Guard([this] { FormClose(); });
    event->accept();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Only moves in the normal state are recorded, so maximizing or minimizing does not overwrite
    // the place saved on close.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        normalPos_ = pos();
}

void TForm1::FormActivate()
{
    SetIds.clear();
    RefreshSetList();
}

void TForm1::RefreshSetList()
{
    // Returns at once when a refresh starts inside another (through pumped events) or after
    // closing. Only cleanUp clears refreshing_.
    if (refreshing_ || closing_)
        return;
    refreshing_ = true;
    // The buttons stay hidden and the list disabled during the walk, so pumped events cannot start
    // a command on a half-built list.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BitBtn1->hide();
    BitBtn3->hide();
    BitBtn4->hide();
    ListView1->setEnabled(false);
    GroupBox1->setTitle(QStringLiteral("Sets - Calculating ..."));

    std::unique_ptr<ProfileFile> file;
    std::vector<std::string> sections;
    // Runs on every way out, in this order, also when an error escapes.
    auto cleanUp = [&] {
        file.reset();
        SetIds = sections;
        ListView1->setEnabled(true);
        BitBtn1->show();
        BitBtn3->show();
        BitBtn4->show();
        QApplication::restoreOverrideCursor();
        GroupBox1->setTitle(QStringLiteral("Sets"));
        ListView1->clearSelection();
        ListView1->setCurrentItem(nullptr);
        ListView1->setFocus();
        refreshing_ = false;
    };

    // Given to each status walk. It processes pending events, so rows can be seen filling in and
    // the window can be closed. A close becomes RefreshAborted, which the handler below turns into
    // a quiet end of the refresh.
    const Pump pump = [this] {
        PumpEvents();
        if (closing_)
            throw RefreshAborted {};
    };

    try {
        // The old rows go before the file is opened. If opening fails, the list stays empty and
        // sections is still empty, so cleanUp also empties SetIds.
        ListView1->clear();
        file = std::make_unique<ProfileFile>(setFilePath());
        sections = file->ReadSections();
        for (const std::string& id : sections) {
            SetChanged = 0;
            if (RefreshRowProbe)
                RefreshRowProbe(id);
            // The row is made before its values are read, so its index matches the section's
            // position in sections, which cleanUp copies into SetIds.
            auto* row = new QTreeWidgetItem(ListView1);
            CurrentSource = file->ReadString(id, "source", "");
            CurrentDestination = file->ReadString(id, "destination", "");
            CurrentFilter = file->ReadString(id, "filter", "");
            CurrentSubdirs = file->ReadString(id, "sub", "");
            row->setText(0, shown(file->ReadString(id, "setname", "")));
            // A set with no date reads as "not available", and that text is what the Last run
            // column shows.
            const std::string date = file->ReadString(id, "date", "not available");
            row->setText(1, shown(date));
            const SetStatus status = EvaluateSetStatus(
                SetValues {CurrentSource, CurrentDestination, CurrentFilter, CurrentSubdirs, date}, pump);
            SetRowImageIndex(ListView1->indexOfTopLevelItem(row), status);
            // A close seen after a row is finished stops the loop; the rows added so far remain.
            if (closing_)
                break;
        }
    } catch (const RefreshAborted&) {
        cleanUp();
        return;
    } catch (...) {
        // Any other error leaves the window usable again and is then passed on to the caller.
        cleanUp();
        throw;
    }
    cleanUp();
}

int TForm1::SelectedIndex() const
{
    // When several rows are selected, the first one counts.
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return -1;
    return ListView1->indexOfTopLevelItem(selected.first());
}

QString TForm1::SelectedCaption() const
{
    const int row = SelectedIndex();
    return row < 0 ? QString() : ListView1->topLevelItem(row)->text(0);
}

std::string TForm1::SelectedSetId() const
{
    const int row = SelectedIndex();
    // Empty when no row is selected, or when the selected row has no matching SetIds entry.
    if (row < 0 || row >= static_cast<int>(SetIds.size()))
        return {};
    return SetIds[static_cast<std::size_t>(row)];
}

void TForm1::SelectRow(int row)
{
    QTreeWidgetItem* item = ListView1->topLevelItem(row);
    if (!item)
        return;
    ListView1->setCurrentItem(item);
    // The selection is cleared after setCurrentItem, so exactly this row ends up selected,
    // whatever setCurrentItem selected on its own.
    ListView1->clearSelection();
    item->setSelected(true);
    ListView1->scrollToItem(item);
}

int TForm1::RowImageIndex(int row) const
{
    const QTreeWidgetItem* item = ListView1->topLevelItem(row);
    // A row whose icon was never set has no data under kStatusRole, and toInt then gives 0, the
    // NeverRun value. A row that does not exist gives -1.
    return item ? item->data(0, kStatusRole).toInt() : -1;
}

void TForm1::SetRowImageIndex(int row, int imageIndex)
{
    QTreeWidgetItem* item = ListView1->topLevelItem(row);
    // Values outside 0 to 3 leave the row as it is, so ImageList1 is never read out of range.
    if (!item || imageIndex < 0 || imageIndex > 3)
        return;
    item->setData(0, kStatusRole, imageIndex);
    item->setIcon(0, ImageList1[static_cast<std::size_t>(imageIndex)]);
}

void TForm1::SetRowLastRun(int row, const std::string& text)
{
    if (QTreeWidgetItem* item = ListView1->topLevelItem(row))
        item->setText(1, shown(text));
}

int TForm1::MessageLeft(int dx) const
{
    // frameGeometry includes the title bar and border, so offsets count from the window's outer
    // top-left. With the frame at x 300, MessageLeft(175) is 475.
    return frameGeometry().left() + dx;
}

int TForm1::MessageTop(int dy) const
{
    return frameGeometry().top() + dy;
}

void TForm1::showPopupMenu(const QPoint& viewportPos)
{
    // Positions arrive in viewport coordinates, either from the context-menu signal or from
    // visualItemRect.
    PopupMenu1->popup(ListView1->viewport()->mapToGlobal(viewportPos));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete)
            Guard([&] { ListView1KeyDown(kVkDelete, key->modifiers()); });
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier))) {
            // The keyboard's ways to the context menu.
            QTreeWidgetItem* current = ListView1->currentItem();
            // With no current item, the menu opens at the viewport's top-left.
            const QPoint at = current ? ListView1->visualItemRect(current).bottomLeft() : QPoint(0, 0);
            Guard([&] { showPopupMenu(at); });
            return true;
        }
    } else if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double click anywhere in the list: on a row it runs the set, on the
        // empty part (which the first click left without selection) it adds one.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Consumed, so the tree's own double-click handling does not also run.
            Guard([this] { ListView1DblClick(); });
            return true;
        }
    } else if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click on the empty part of the list clears the selection.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Not consumed: the list still handles the press, so pressing on a row selects it as
        // usual.
        if (!ListView1->itemAt(mouse->position().toPoint())) {
            ListView1->clearSelection();
            ListView1->setCurrentItem(nullptr);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::ListView1KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key == kVkDelete)
        Removetask1Click();
}

void TForm1::Removetask1Click()
{
    const int row = SelectedIndex();
    if (row < 0)
        return;
    // Only mrNo cancels; any other result goes on to the erasure.
    const int answer = MessageDlgPos(QStringLiteral("Are you sure ?"), DlgType::Information, mbYes | mbNo,
                                     MessageLeft(175), MessageTop(150));
    if (answer == mrNo)
        return;
    ProfileFile file(setFilePath());
    file.EraseSection(SetIds[static_cast<std::size_t>(row)]);
    // The row goes only once the erasure is on disk.
    file.flush();
    delete ListView1->takeTopLevelItem(row);
    // The row and its id are removed at the same index, keeping row i and SetIds[i] paired for the
    // rows after it.
    SetIds.erase(SetIds.begin() + row);
}

void TForm1::exploreKey(const char* key)
{
    const int row = SelectedIndex();
    if (row < 0)
        return;
    std::string path;
    {
        // The file object goes out of scope at the end of this block, before the desktop is asked
        // to open the path.
        ProfileFile file(setFilePath());
        path = file.ReadString(SetIds[static_cast<std::size_t>(row)], key, "");
    }
    // Opened by the desktop's own file manager; never a command line. An empty
    // or missing path gives no message from the program.
    if (path.empty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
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
    // close() passes through closeEvent, which saves the position and stops any refresh in
    // progress.
    close();
}

} // namespace arvento::ui
